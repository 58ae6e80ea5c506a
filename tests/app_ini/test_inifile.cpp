/*
 * Tests for IniFile. Each case writes exact bytes to a temporary file, then drives IniFile through
 * reads, writes, problem(), setIo(), removeLeftovers() and loads(). It compares both the returned
 * strings and the whole file's bytes with hand-built expectations. The _data slots supply rows
 * that the matching test slot takes with QFETCH. The file helpers use QFile directly, so fixtures
 * and checks never pass through IniFile's own parsing or encoding. The failure cases make a save
 * fail through replaced Io callbacks, file permissions or a process file-size limit. They then
 * check that the old bytes stay and that no extra file remains in the directory.
 */
#include "app/inifile.h"
#include "util/error.h"
#include "util/gbk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

using namespace hb;

namespace {

// GB18030 bytes written out by hand, so the fixtures do not depend on the
// converter under test.
const QByteArray GbkCompany = QByteArrayLiteral("\xBB\xF5\xD4\xCB\xB9\xAB\xCB\xBE"); // 货运公司
const QByteArray GbkBeijing = QByteArrayLiteral("\xB1\xB1\xBE\xA9");                // 北京
const QByteArray GbkShanghai = QByteArrayLiteral("\xC9\xCF\xBA\xA3");               // 上海
const QByteArray GbkComment = QByteArrayLiteral("; \xC9\xE8\xD6\xC3");              // ; 设置
// The UTF-8 byte-order mark, prefixed to fixtures to check that a marked file is read and that its
// mark survives a write.
const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// Converts a UTF-16 literal to UTF-8 bytes, so UTF-8 fixtures can be spelled with readable text in
// the source.
QByteArray u8(const char16_t* text)
{
    return QString::fromUtf16(text).toUtf8();
}

// Opening WriteOnly truncates, so each call replaces whatever an earlier row left under the same
// name. Returns true only when every byte was written, which the callers check with QVERIFY.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare equal here. Tests that must tell them apart use filesIn or QFile::exists.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// text in one of the encodings a settings file can have.
QByteArray encoded(const QString& text, const QString& encoding)
{
    if (encoding == u"gbk")
        return gbk::encode(text);
    if (encoding == u"utf-8")
        return text.toUtf8();
    if (encoding == u"utf-8 bom")
        return Bom + text.toUtf8();
    // Every name that does not start with "utf-16le" gets big-endian order. For example, "utf-16be
    // without mark" gives le false and mark false.
    const bool le = encoding.startsWith(u"utf-16le");
    // Only names ending in "without mark" leave out the byte-order mark.
    const bool mark = !encoding.endsWith(u"without mark");
    if (encoding.startsWith(u"utf-32")) {
        QStringEncoder e(le ? QStringConverter::Utf32LE : QStringConverter::Utf32BE);
        // The mark is chosen here to match the byte order of the encoder, and it is added in front
        // only when mark is true.
        const QByteArray bom = le ? QByteArrayLiteral("\xFF\xFE\x00\x00") : QByteArrayLiteral("\x00\x00\xFE\xFF");
        return (mark ? bom : QByteArray()) + QByteArray(e.encode(text));
    }
    // Any name other than gbk, utf-8, "utf-8 bom" or one starting with utf-32 falls through to
    // UTF-16.
    QStringEncoder e(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    const QByteArray bom = le ? QByteArrayLiteral("\xFF\xFE") : QByteArrayLiteral("\xFE\xFF");
    return (mark ? bom : QByteArray()) + QByteArray(e.encode(text));
}

// Every file in dir, so that a test can see that no temporary file is left.
QStringList filesIn(const QString& dir)
{
    // System and Hidden are included so that a dot-file or special file left by a save still shows
    // up. Sorting by name keeps the comparison with a literal list stable.
    return QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

private:
    // One directory for the whole run. Tests that reuse a name such as read.ini overwrite the
    // previous test's file.
    QTemporaryDir dir_;
    QString file(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

private slots:
    // Runs before every other slot. If the temporary directory could not be made, the run fails
    // here rather than in each test.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void read_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        // Uses CRLF line ends, mixed-case section and keys, blanks around "=", and trailing blanks
        // after the value. The rows below show that lookup ignores case on both names and that the
        // value is trimmed.
        const QByteArray user = "[userinfo]\r\nSkin=Blue\r\nName = Li Ming  \r\n";
        QTest::newRow("key case") << user << "userinfo" << "skin" << "Blue";
        QTest::newRow("section case") << user << "USERINFO" << "Skin" << "Blue";
        QTest::newRow("trimmed") << user << "userinfo" << "name" << "Li Ming";
        QTest::newRow("missing section") << user << "db" << "Skin" << "";
        QTest::newRow("missing key") << user << "userinfo" << "Color" << "";
        QTest::newRow("other section's key") << QByteArray("[a]\nx=1\n[b]\ny=2\n") << "a" << "y" << "";
        // Two sections differ only in case. The lookup takes the first one, so "2" is never seen.
        QTest::newRow("first section wins") << QByteArray("[a]\nk=1\n[A]\nk=2\n") << "a" << "k" << "1";
        QTest::newRow("first key wins") << QByteArray("[a]\nk=1\nK=2\n") << "a" << "K" << "1";
        // Only the first "=" splits key from value, so the "=" inside the query string stays in
        // the value.
        QTest::newRow("after first equals") << QByteArray("[net]\nurl=http://h/?a=b\n") << "net" << "url" << "http://h/?a=b";
        // Matching outer quotes are removed and the blanks inside them are kept. Row 105 shows
        // that a lone opening quote stays in the value.
        QTest::newRow("quotes stripped") << QByteArray("[a]\nk=\" x \"\n") << "a" << "k" << " x ";
        QTest::newRow("lone quote kept") << QByteArray("[a]\nk=\"x\n") << "a" << "k" << "\"x";
        QTest::newRow("empty value") << QByteArray("[a]\nk=\nj=2\n") << "a" << "k" << "";
        // A line starting with ';' is a comment, so ";k" is never found as a key.
        QTest::newRow("comment not a key") << QByteArray("[a]\n;k=1\n") << "a" << ";k" << "";
        QTest::newRow("no final newline") << QByteArray("[a]\r\nk=end") << "a" << "k" << "end";
        QTest::newRow("spaced header") << QByteArray("  [ a ]  \nk=1\n") << "a" << "k" << "1";
        QTest::newRow("ascii with bom") << Bom + "[a]\r\nk=1\r\n" << "a" << "k" << "1";
        // GBK bytes with no mark decode to the same text that the UTF-8 rows read.
        QTest::newRow("gbk") << "[company]\r\nName=" + GbkCompany + "\r\n" << "company" << "name"
                             << QStringLiteral("货运公司");
        QTest::newRow("utf-8") << u8(u"[company]\nName=货运公司\n") << "company" << "NAME"
                               << QStringLiteral("货运公司");
        QTest::newRow("utf-8 bom") << Bom + u8(u"[单位]\r\n名称=货运\r\n") << QStringLiteral("单位")
                                   << QStringLiteral("名称") << QStringLiteral("货运");
    }
    // Every row rewrites read.ini and reads it with a fresh IniFile, so no parsed copy carries
    // over between rows.
    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString path = file("read.ini");
        QVERIFY(writeBytes(path, content));
        QCOMPARE(IniFile(path).read(section, key), expected);
    }

    void readMissingFile()
    {
        const IniFile ini(file("absent.ini"));
        QCOMPARE(ini.path(), file("absent.ini"));
        QCOMPARE(ini.read(QStringLiteral("userinfo"), QStringLiteral("skin")), QString());
        QVERIFY(!QFile::exists(file("absent.ini")));
    }

    // Each row gives the whole file before and after one write.
    void write_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        // A comment, a blank line and another section surround the changed line. The rows can then
        // check that every byte outside that line is kept.
        const QByteArray head = "; settings\r\n\r\n[userinfo]\r\nName=x\r\n";
        const QByteArray tail = "\r\n; other\r\n[db]\r\nSkin=keep\r\nPath=a\r\n";
        // The line keeps the file's spelling "skin", not the requested "Skin". The blanks around
        // "=" are dropped when the line is rewritten.
        QTest::newRow("replace keeps the rest") << head + "skin = Blue\r\nExtra=1\r\n" + tail
            << "USERINFO" << "Skin" << "Red" << head + "skin=Red\r\nExtra=1\r\n" + tail;
        QTest::newRow("first key only") << QByteArray("[a]\r\nk=1\r\nK=2\r\n") << "a" << "k" << "9"
                                        << QByteArray("[a]\r\nk=9\r\nK=2\r\n");
        QTest::newRow("first section only") << QByteArray("[a]\r\nk=1\r\n[a]\r\nk=2\r\n") << "a" << "k" << "9"
                                            << QByteArray("[a]\r\nk=9\r\n[a]\r\nk=2\r\n");
        // The new key goes after the section's last line that is not blank, so the blank line that
        // separates it from [b] stays in place.
        QTest::newRow("append key after last line") << QByteArray("[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n")
            << "a" << "z" << "3" << QByteArray("[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n");
        // In a section with no keys, the new key follows the header directly.
        QTest::newRow("append key to empty section") << QByteArray("[a]\r\n\r\n[b]\r\n") << "a" << "z" << "3"
                                                     << QByteArray("[a]\r\nz=3\r\n\r\n[b]\r\n");
        QTest::newRow("append key at end of file") << QByteArray("[a]\r\nx=1\r\n") << "A" << "y" << "2"
                                                   << QByteArray("[a]\r\nx=1\r\ny=2\r\n");
        QTest::newRow("append section") << QByteArray("[a]\r\nx=1\r\n") << "c" << "k" << "v"
                                        << QByteArray("[a]\r\nx=1\r\n[c]\r\nk=v\r\n");
        // The added line is separated with the file's CRLF. Like the original, the file ends
        // without a final line break.
        QTest::newRow("no final newline") << QByteArray("[a]\r\nx=1") << "a" << "y" << "2"
                                          << QByteArray("[a]\r\nx=1\r\ny=2");
        QTest::newRow("new section, no final newline") << QByteArray("[a]\r\nx=1") << "b" << "y" << "2"
                                                       << QByteArray("[a]\r\nx=1\r\n[b]\r\ny=2");
        QTest::newRow("lf kept on replace") << QByteArray("[a]\nx=1\ny=2\n") << "a" << "x" << "5"
                                            << QByteArray("[a]\nx=5\ny=2\n");
        QTest::newRow("lf kept on append") << QByteArray("[a]\nx=1\n") << "b" << "y" << "2"
                                           << QByteArray("[a]\nx=1\n[b]\ny=2\n");
        // An empty file gives no line-end style to copy, so the written lines end in CRLF.
        QTest::newRow("empty file") << QByteArray() << "a" << "k" << "v" << QByteArray("[a]\r\nk=v\r\n");
        QTest::newRow("gbk stays gbk")
            << GbkComment + "\r\n[company]\r\nName=" + GbkCompany + "\r\nAddr=" + GbkBeijing + "\r\n"
            << "company" << "Addr" << QStringLiteral("上海")
            << GbkComment + "\r\n[company]\r\nName=" + GbkCompany + "\r\nAddr=" + GbkShanghai + "\r\n";
        // The file had only ASCII, and a Chinese value makes it GBK, with no mark.
        QTest::newRow("ascii becomes gbk") << QByteArray("[company]\r\nName=x\r\n") << "company" << "Name"
            << QStringLiteral("货运公司") << "[company]\r\nName=" + GbkCompany + "\r\n";
        QTest::newRow("utf-8 stays utf-8") << u8(u"; 设置\n[company]\nName=货运公司\nAddr=北京\n")
            << "company" << "addr" << QStringLiteral("上海")
            << u8(u"; 设置\n[company]\nName=货运公司\nAddr=上海\n");
        // "é" is added beside Chinese text, and the expected bytes gain the UTF-8 mark. A UTF-8
        // file without a mark keeps none in row 177.
        QTest::newRow("utf-8 gains a mark for other letters") << u8(u"[company]\nName=货运公司\n")
            << "company" << "Name" << QStringLiteral("Café 货运")
            << Bom + u8(u"[company]\nName=Café 货运\n");
        // A file using bare CR line ends keeps them when a line is replaced.
        QTest::newRow("cr line ends kept") << QByteArray("[a]\rx=1\ry=2\r") << "a" << "y" << "3"
                                           << QByteArray("[a]\rx=1\ry=3\r");
        QTest::newRow("utf-8 bom kept") << Bom + u8(u"[company]\r\nName=货运公司\r\n")
            << "company" << "Tel" << QStringLiteral("电话1")
            << Bom + u8(u"[company]\r\nName=货运公司\r\nTel=电话1\r\n");
    }
    // The whole file is compared byte for byte. Then the same object must read back the value it
    // wrote, which checks its in-memory copy as well as the disk.
    void write()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        const QString path = file("write.ini");
        QVERIFY(writeBytes(path, before));
        IniFile ini(path);
        ini.write(section, key, value);
        QCOMPARE(readBytes(path), after);
        QCOMPARE(ini.read(section, key), value);
    }

    void writeCreatesFile()
    {
        const QString path = file("new.ini");
        // dir_ is shared across tests, so any earlier new.ini is removed to make the first write
        // really create the file.
        QFile::remove(path);
        IniFile ini(path);
        ini.write(QStringLiteral("company"), QStringLiteral("Name"), QStringLiteral("货运公司"));
        // A new file gets CRLF line ends and GBK for Chinese text.
        QCOMPARE(readBytes(path), "[company]\r\nName=" + GbkCompany + "\r\n");
        ini.write(QStringLiteral("userinfo"), QStringLiteral("Skin"), QStringLiteral("Blue"));
        // After a second section is appended, both values still read back, and key lookups still
        // ignore case.
        QCOMPARE(ini.read(QStringLiteral("company"), QStringLiteral("name")), QStringLiteral("货运公司"));
        QCOMPARE(ini.read(QStringLiteral("userinfo"), QStringLiteral("skin")), QStringLiteral("Blue"));
    }

    void writeFailure_data()
    {
        QTest::addColumn<bool>("lockDir");
        QTest::addColumn<bool>("lockFile");
        QTest::newRow("read-only file") << false << true;
        QTest::newRow("read-only directory") << true << false;
    }
    void writeFailure()
    {
        QFETCH(bool, lockDir);
        QFETCH(bool, lockFile);
        QTemporaryDir locked;
        QVERIFY(locked.isValid());
        const QString path = locked.filePath(QStringLiteral("config.ini"));
        const QByteArray before = "[userinfo]\r\nSkin=Blue\r\n";
        QVERIFY(writeBytes(path, before));

        const auto dirPerms = QFile::permissions(locked.path());
        const auto filePerms = QFile::permissions(path);
        // The directory keeps its execute bits, so config.ini inside it can still be reached and
        // read, but no entry can be added or removed.
        const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ExeOwner
                              | QFileDevice::ExeUser;
        if (lockFile)
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser));
        if (lockDir)
            QVERIFY(QFile::setPermissions(locked.path(), readOnly));
        // Restores both permissions on every exit, including an early return from QVERIFY or
        // QSKIP, so QTemporaryDir can delete the directory. The permissions are captured before
        // either lock is applied.
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(locked.path(), dirPerms);
            QFile::setPermissions(path, filePerms);
        });

        // Permissions mean nothing to root: find out by trying.
        QFile probeFile(path);
        QFile probeDir(locked.filePath(QStringLiteral("probe")));
        // For the read-only file row, lockDir is false, so only the append probe decides. For the
        // directory row, the file is writable and the probe file in the directory decides. If both
        // succeed, permissions are not enforced and the row is skipped.
        if (probeFile.open(QIODevice::Append) && (!lockDir || probeDir.open(QIODevice::WriteOnly)))
            QSKIP("permissions are not enforced for this user");
        probeFile.close();

        try {
            // In the read-only directory row, config.ini itself stays writable, so the throw
            // expected here can come only from the directory.
            IniFile(path).write(QStringLiteral("userinfo"), QStringLiteral("Skin"), QStringLiteral("Red"));
            QFAIL("no hb::Error thrown");
        } catch (const hb::Error& e) {
            QVERIFY2(e.text().contains(path), qPrintable(e.text()));
            QVERIFY2(e.text().contains(QStringLiteral("无法写入配置文件")), qPrintable(e.text()));
        }
        // After the refusal, the bytes are unchanged and config.ini is the only file, so nothing
        // of a partial save is left.
        QCOMPARE(readBytes(path), before);
        QCOMPARE(QDir(locked.path()).entryList(QDir::Files), QStringList{QStringLiteral("config.ini")});
    }

    // GBK names whose bytes are also valid UTF-8 (石薛 read as UTF-8 is
    // "ʯѦ"), and the same names in UTF-8 and UTF-16 files (also UTF-16
    // without a byte-order mark, which once read as empty and got GBK lines
    // added): each reads back as written, and a write keeps the file's
    // encoding and mark.
    void encodings_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("name");
        const QString names[] = {QStringLiteral("石薛"), QStringLiteral("谢郑"), QStringLiteral("叶魏陆"),
                                 QStringLiteral("货运公司"), QStringLiteral("石薛（运输）公司，【一部】")};
        // Seven encodings times five names gives 35 rows, each named after its encoding and name.
        for (const char* encoding : {"gbk", "utf-8", "utf-8 bom", "utf-16le", "utf-16be", "utf-16le without mark",
                                     "utf-16be without mark"})
            for (const QString& name : names)
                QTest::addRow("%s %s", encoding, qPrintable(name)) << QString::fromLatin1(encoding) << name;
    }
    void encodings()
    {
        QFETCH(QString, encoding);
        QFETCH(QString, name);
        const QString path = file("encoding.ini");
        const QString before = QStringLiteral("; settings\r\n[UserInfo]\r\ngs=%1\r\nbh=10000\r\n").arg(name);
        QVERIFY(writeBytes(path, encoded(before, encoding)));
        // Confirms that this fixture holds the GBK bytes described in the comment above, so the
        // row really tests bytes that are ambiguous with UTF-8.
        if (encoding == u"gbk" && name == u"石薛")
            QVERIFY(readBytes(path).contains("gs=\xCA\xAF\xD1\xA6\r\n")); // the fixture is GBK

        IniFile ini(path);
        // The section and key are asked in a different case from the file's "UserInfo" and "gs".
        QCOMPARE(ini.read(QStringLiteral("userinfo"), QStringLiteral("GS")), name);
        ini.write(QStringLiteral("UserInfo"), QStringLiteral("bh"), QStringLiteral("10001"));
        ini.write(QStringLiteral("UserInfo"), QStringLiteral("ys"), QStringLiteral("陆路"));
        const QString after = QStringLiteral("; settings\r\n[UserInfo]\r\ngs=%1\r\nbh=10001\r\nys=陆路\r\n").arg(name);
        // The expected text is encoded the same way as the fixture. Equal bytes prove that one
        // replace and one append kept both the encoding and the mark.
        QCOMPARE(readBytes(path), encoded(after, encoding));

        // A fresh object parses the written file from disk, not from the copy kept by ini.
        const IniFile again(path);
        QCOMPARE(again.read(QStringLiteral("UserInfo"), QStringLiteral("gs")), name);
        QCOMPARE(again.read(QStringLiteral("UserInfo"), QStringLiteral("ys")), QStringLiteral("陆路"));
    }

    // A file in UTF-32 is refused with a reason instead of reading as empty;
    // a save refuses too and never adds lines in another encoding.
    void unusableEncodingRefused_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("reason");
        for (const char* encoding : {"utf-32le", "utf-32be", "utf-32le without mark", "utf-32be without mark"})
            QTest::newRow(encoding) << QString::fromLatin1(encoding) << QStringLiteral("UTF-32");
    }
    void unusableEncodingRefused()
    {
        QFETCH(QString, encoding);
        QFETCH(QString, reason);
        // A directory of its own, so filesIn lists only what this test and the save attempt
        // produced.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("config.ini"));
        const QByteArray before = encoded(QStringLiteral("[UserInfo]\r\ngs=货运公司\r\nbh=10000\r\n"), encoding);
        QVERIFY(writeBytes(path, before));

        IniFile ini(path);
        // The refusal is reported by problem() as soon as the object is built, before any read or
        // write.
        QVERIFY2(ini.problem().contains(reason), qPrintable(ini.problem()));
        QCOMPARE(ini.read(QStringLiteral("UserInfo"), QStringLiteral("bh")), QString());
        try {
            ini.write(QStringLiteral("UserInfo"), QStringLiteral("bh"), QStringLiteral("10001"));
            QFAIL("the refused file was written");
        } catch (const hb::Error& e) {
            QVERIFY2(e.text().contains(QStringLiteral("无法写入配置文件")), qPrintable(e.text()));
            QVERIFY2(e.text().contains(reason), qPrintable(e.text()));
        }
        // The refused save changes no byte and leaves no temporary file behind.
        QCOMPARE(readBytes(path), before);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("config.ini")});
    }

    // A value is written on one line: its line breaks become blanks, so it
    // cannot start a section or a key of its own.
    void valuesStayOnOneLine_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("lf") << QStringLiteral("a\n[ServerInfo]\nskin=x") << QStringLiteral("a [ServerInfo] skin=x");
        // Each CR and each LF becomes its own blank, so CRLF leaves two blanks, as in "a
        // [ServerInfo]".
        QTest::newRow("crlf") << QStringLiteral("a\r\n[ServerInfo]\r\nskin=x")
                              << QStringLiteral("a  [ServerInfo]  skin=x");
        QTest::newRow("cr") << QStringLiteral("a\r[ServerInfo]\rskin=x") << QStringLiteral("a [ServerInfo] skin=x");
        // The length 21 is given explicitly because the embedded NULs would otherwise end the
        // string at "a".
        QTest::newRow("nul") << QString::fromUtf16(u"a\0[ServerInfo]\0skin=x", 21)
                             << QStringLiteral("a [ServerInfo] skin=x");
    }
    void valuesStayOnOneLine()
    {
        QFETCH(QString, value);
        QFETCH(QString, stored);
        const QString path = file("oneline.ini");
        QVERIFY(writeBytes(path, "[UserInfo]\r\ngs=old\r\nbh=1\r\n"));
        IniFile ini(path);
        ini.write(QStringLiteral("UserInfo"), QStringLiteral("gs"), value);
        // Every stored value here is ASCII, so toLatin1 gives exactly the bytes expected in the
        // file.
        QCOMPARE(readBytes(path), "[UserInfo]\r\ngs=" + stored.toLatin1() + "\r\nbh=1\r\n");
        const IniFile again(path);
        QCOMPARE(again.read(QStringLiteral("UserInfo"), QStringLiteral("gs")), stored);
        // The text after each break does not create a ServerInfo section or a skin key, in either
        // section.
        QCOMPARE(again.read(QStringLiteral("ServerInfo"), QStringLiteral("skin")), QString());
        QCOMPARE(again.read(QStringLiteral("UserInfo"), QStringLiteral("skin")), QString());
    }

    // A save that fails part-way (full disk, device error) throws, names the
    // file and the reason, and leaves the old file, or no file, behind.
    // The failure comes from replaced write and fsync calls, because
    // permissions do not stop root and a size-limited file system needs a
    // mount.
    void failedSaveKeepsFile_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("acceptBytes"); // bytes written before the failure
        QTest::addColumn<int>("writeErrno");  // 0: write returns 0
        QTest::addColumn<int>("syncErrno");   // fsync fails with this, 0: succeeds
        QTest::addColumn<QString>("reason");
        const QString full = QStringLiteral("磁盘空间不足");
        QTest::newRow("full at once") << true << 0 << ENOSPC << 0 << full;
        QTest::newRow("full part-way") << true << 10 << ENOSPC << 0 << full;
        // Write accepts 5 bytes, then returns 0 without an error code. The expected reason is
        // still the full-disk message.
        QTest::newRow("write gives nothing") << true << 5 << 0 << 0 << full;
        QTest::newRow("quota") << true << 3 << EDQUOT << 0 << QStringLiteral("超出磁盘配额");
        // 1<<20 bytes is more than any save here needs, so every write succeeds and only the
        // failing sync stops the save.
        const int all = 1 << 20;
        QTest::newRow("flush fails") << true << all << 0 << EIO << QStringLiteral("读写设备出错");
        QTest::newRow("flush finds disk full") << true << all << 0 << ENOSPC << full;
        QTest::newRow("new file, full") << false << 0 << ENOSPC << 0 << full;
        QTest::newRow("new file, full part-way") << false << 8 << ENOSPC << 0 << full;
        QTest::newRow("new file, flush fails") << false << all << 0 << EIO << QStringLiteral("读写设备出错");
    }
    void failedSaveKeepsFile()
    {
        QFETCH(bool, existing);
        QFETCH(int, acceptBytes);
        QFETCH(int, writeErrno);
        QFETCH(int, syncErrno);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("config.ini"));
        const QByteArray before = gbk::encode(QStringLiteral("[UserInfo]\r\ngs=石薛\r\nbh=10000\r\n"));
        if (existing)
            QVERIFY(writeBytes(path, before));

        IniFile ini(path);
        QCOMPARE(ini.read(QStringLiteral("UserInfo"), QStringLiteral("bh")), existing ? QStringLiteral("10000") : QString());
        qint64 budget = acceptBytes;
        IniFile::Io io;
        // Gives out up to budget bytes per call and lowers budget by what it gave. Once budget is
        // spent, it sets errno to writeErrno and returns -1, or returns 0 when writeErrno is 0.
        // For example, with acceptBytes 10, a call for 30 bytes returns 10 and the next call
        // fails.
        io.write = [&budget, writeErrno](const char*, std::int64_t size) -> std::int64_t {
            if (budget <= 0) {
                errno = writeErrno;
                return writeErrno ? -1 : 0;
            }
            const qint64 n = qMin<qint64>(size, budget);
            budget -= n;
            return n;
        };
        // sync is replaced only for rows with a sync error. Otherwise the field is left unset in
        // io.
        if (syncErrno)
            io.sync = [syncErrno] { errno = syncErrno; return -1; };
        ini.setIo(io);

        try {
            // Two changes go in one save, and the checks below require that neither of them
            // reaches disk.
            ini.write({{QStringLiteral("UserInfo"), QStringLiteral("bh"), QStringLiteral("10001")},
                       {QStringLiteral("UserInfo"), QStringLiteral("gs"), QStringLiteral("新名称")}});
            QFAIL("the failed save reported success");
        } catch (const hb::Error& e) {
            QVERIFY2(e.text().contains(QStringLiteral("无法写入配置文件")), qPrintable(e.text()));
            QVERIFY2(e.text().contains(QDir::toNativeSeparators(path)), qPrintable(e.text()));
            QVERIFY2(e.text().contains(reason), qPrintable(e.text()));
        }
        // New-file rows must leave no file at all. Existing-file rows must keep only config.ini
        // with its old bytes.
        QCOMPARE(filesIn(dir.path()), existing ? QStringList{QStringLiteral("config.ini")} : QStringList{});
        if (existing)
            QCOMPARE(readBytes(path), before);
        // The failed save also leaves the object's parsed copy unchanged, so it still reads the
        // old value.
        QCOMPARE(ini.read(QStringLiteral("UserInfo"), QStringLiteral("bh")), existing ? QStringLiteral("10000") : QString());

        // Once the disk has room again the same object saves normally.
        ini.setIo({});
        ini.write(QStringLiteral("UserInfo"), QStringLiteral("bh"), QStringLiteral("10002"));
        QCOMPARE(IniFile(path).read(QStringLiteral("UserInfo"), QStringLiteral("bh")), QStringLiteral("10002"));
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("config.ini")});
    }

    // The same on a real limit of the operating system: a process limit on
    // file size makes the kernel refuse the bytes past it, as a full disk
    // does. A buffered save that renamed its empty temporary file over the
    // original emptied the file here.
    void fileSizeLimitKeepsFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("config.ini"));
        const QByteArray before = "[UserInfo]\r\nbh=10000\r\n";
        QVERIFY(writeBytes(path, before));
        IniFile ini(path);
        QCOMPARE(ini.read(QStringLiteral("UserInfo"), QStringLiteral("bh")), QStringLiteral("10000"));

        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Exceeding RLIMIT_FSIZE sends SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write fails instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 16;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The exception is caught into variables rather than checked inside the try. A failing
        // QVERIFY returns from the slot, and it must not do so before the limit and the handler
        // are restored.
        bool thrown = false;
        QString text;
        try {
            ini.write(QStringLiteral("UserInfo"), QStringLiteral("gs"), QStringLiteral("货运公司"));
        } catch (const hb::Error& e) {
            thrown = true;
            text = e.text();
        }
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY2(thrown, "the failed save reported success");
        QVERIFY2(text.contains(QStringLiteral("文件超出允许的大小")), qPrintable(text));
        QCOMPARE(readBytes(path), before);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("config.ini")});
    }

    // Temporary files of a save that was cut short (power loss) go at the
    // next start; other files beside config.ini stay.
    void leftoversRemoved()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("config.ini"));
        QVERIFY(writeBytes(path, "[a]\r\nk=1\r\n"));
        // The expected list shows that only the two names with six letters or digits after
        // "config.ini.tmp-" are removed. Five characters after the dash, a .bak file, another base
        // name, or an extra extension are all kept.
        for (const char* name : {"config.ini.tmp-Ab12Cd", "config.ini.tmp-zzzzzz", "config.ini.tmp-short",
                                 "config.ini.bak", "other.ini.tmp-Ab12Cd", "config.ini.tmp-Ab12Cd.txt"})
            QVERIFY(writeBytes(dir.filePath(QString::fromLatin1(name)), "x"));
        IniFile(path).removeLeftovers();
        QCOMPARE(filesIn(dir.path()), (QStringList{"config.ini", "config.ini.bak", "config.ini.tmp-Ab12Cd.txt",
                                                   "config.ini.tmp-short", "other.ini.tmp-Ab12Cd"}));
        // config.ini itself is untouched by the cleanup.
        QCOMPARE(IniFile(path).read(QStringLiteral("a"), QStringLiteral("k")), QStringLiteral("1"));
    }

    // The file is read from disk once, however many keys are read; the
    // program's own writes keep the parsed copy; a change made by another
    // program is seen.
    void parsedOnce()
    {
        const QString path = file("once.ini");
        QByteArray content = "[UserInfo]\r\n";
        for (int i = 0; i < 16; ++i)
            content += "k" + QByteArray::number(i) + "=v" + QByteArray::number(i) + "\r\n";
        QVERIFY(writeBytes(path, content));
        IniFile ini(path);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(ini.read(QStringLiteral("UserInfo"), QStringLiteral("k%1").arg(i)), QStringLiteral("v%1").arg(i));
        // loads() counts disk reads: 16 lookups cost one load.
        QCOMPARE(ini.loads(), 1);
        ini.write(QStringLiteral("UserInfo"), QStringLiteral("k3"), QStringLiteral("new"));
        QCOMPARE(ini.read(QStringLiteral("UserInfo"), QStringLiteral("k3")), QStringLiteral("new"));
        QCOMPARE(ini.read(QStringLiteral("UserInfo"), QStringLiteral("k4")), QStringLiteral("v4"));
        // The write updates the parsed copy, and the reads after it do not reload the file.
        QCOMPARE(ini.loads(), 1);

        // Rewriting the file behind the object's back makes the next read load it again. k3 takes
        // the new value, k4 is gone, and loads() becomes 2.
        QVERIFY(writeBytes(path, "[UserInfo]\r\nk3=from another program\r\n"));
        QCOMPARE(ini.read(QStringLiteral("UserInfo"), QStringLiteral("k3")), QStringLiteral("from another program"));
        QCOMPARE(ini.read(QStringLiteral("UserInfo"), QStringLiteral("k4")), QString());
        QCOMPARE(ini.loads(), 2);
    }
};

// A test runner that needs no GUI application object.
QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
