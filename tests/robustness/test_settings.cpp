// config.ini files that a damaged disk, another program or a hostile user
// can leave behind: none of them may hang the program, read without limit,
// or be turned into something else by the next write.
#include "app/inifile.h"
#include "util/error.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace hb;

namespace {

const QByteArray Gbk = QByteArrayLiteral("\xCA\xAF\xD1\xA6"); // 石薛 in GBK, also valid UTF-8

// Returns false when the file cannot be opened or fewer bytes are written than given; callers wrap
// it in QVERIFY, so a row never goes on with a half-written file.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, which then fails the comparison with the expected
// bytes instead of throwing.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The byte-order mark is put in front here because the encoder is built with default flags and so
// writes none itself, which leaves each expected file with exactly one mark: FF FE for
// little-endian, FE FF for big-endian.
QByteArray utf16(const QString& text, bool le)
{
    QStringEncoder e(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return (le ? QByteArrayLiteral("\xFF\xFE") : QByteArrayLiteral("\xFE\xFF")) + QByteArray(e.encode(text));
}

QByteArray garbage()
{
    // A fixed seed gives the same 4096 bytes on every run, so a failing row can be repeated
    // exactly; each byte comes from bounded(256), that is 0 to 255.
    QRandomGenerator random(20261212);
    QByteArray bytes(4096, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(random.bounded(256));
    bytes[0] = '\x01'; // no byte-order mark by chance
    return bytes;
}

} // namespace

class TestSettingsRobustness : public QObject {
    Q_OBJECT

private slots:
    // Each row: how the file is made, the company name it reads as, whether
    // it is refused as a settings file, and the whole file after setting
    // bh to 20000 (empty: only checked to keep the old bytes in front).
    void hostileFiles_data()
    {
        QTest::addColumn<QString>("special");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("gs");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QByteArray>("after");

        const QString name = QStringLiteral("石薛");
        // The special rows carry no content because hostileFiles makes the file itself; gs is
        // empty and refused is true, so these rows end in the refused branch and never use
        // "after".
        QTest::newRow("fifo") << "fifo" << QByteArray() << "" << true << QByteArray();
        QTest::newRow("link to /dev/zero") << "zero" << QByteArray() << "" << true << QByteArray();
        QTest::newRow("64 MiB line") << "huge" << QByteArray() << "" << true << QByteArray();
        // Sized to stay under the limit after the write: the header, "gs=" and the line end add 17
        // bytes, giving MaxFileSize - 47, and the appended "bh=20000\r\n" adds 10 more, giving
        // MaxFileSize - 37.
        const QByteArray longValue(IniFile::MaxFileSize - 64, 'x');
        QTest::newRow("long line under the limit") << "" << "[UserInfo]\r\ngs=" + longValue + "\r\n"
            << QString::fromLatin1(longValue) << false << "[UserInfo]\r\ngs=" + longValue + "\r\nbh=20000\r\n";
        QTest::newRow("utf-16le")
            << "" << utf16(QStringLiteral("[UserInfo]\r\ngs=石薛\r\nbh=1\r\n"), true) << name << false
            << utf16(QStringLiteral("[UserInfo]\r\ngs=石薛\r\nbh=20000\r\n"), true);
        QTest::newRow("utf-16be")
            << "" << utf16(QStringLiteral("[UserInfo]\ngs=石薛\n"), false) << name << false
            << utf16(QStringLiteral("[UserInfo]\ngs=石薛\nbh=20000\n"), false);
        // The trailing "x" cannot form a whole UTF-16 unit; the expected bytes show the new key
        // written before it and the stray byte kept at the very end.
        QTest::newRow("utf-16le, odd last byte")
            << "" << utf16(QStringLiteral("[UserInfo]\r\ngs=石薛\r\n"), true) + "x" << name << false
            << utf16(QStringLiteral("[UserInfo]\r\ngs=石薛\r\nbh=20000\r\n"), true) + "x";
        // The length is given because the literal holds a NUL, which would otherwise end the text
        // after "a"; 22 bytes is 12 for the header line, 7 for "x=a\0b\r\n" and 3 for "gs=".
        const QByteArray withNul = QByteArray("[UserInfo]\r\nx=a\0b\r\ngs=", 22) + Gbk;
        QTest::newRow("nul bytes") << "" << withNul + "\r\n" << name << false << withNul + "\r\nbh=20000\r\n";
        QTest::newRow("invalid gbk") << "" << "[UserInfo]\r\nx=\x81\xFF\x80\r\ngs=" + Gbk + "\r\n" << name << false
                                     << "[UserInfo]\r\nx=\x81\xFF\x80\r\ngs=" + Gbk + "\r\nbh=20000\r\n";
        // Bare CR line ends are kept in the rewrite, and the existing bh=1 is changed in place
        // rather than added again.
        QTest::newRow("cr line ends") << "" << "[UserInfo]\rgs=" + Gbk + "\rbh=1\r" << name << false
                                      << "[UserInfo]\rgs=" + Gbk + "\rbh=20000\r";
        // A file holding only the UTF-8 mark keeps the mark, and the new section follows it.
        QTest::newRow("lone utf-8 bom") << "" << QByteArray("\xEF\xBB\xBF") << "" << false
                                        << QByteArray("\xEF\xBB\xBF[UserInfo]\r\nbh=20000\r\n");
        // A lone UTF-16 mark makes the whole rewritten file UTF-16LE, mark included.
        QTest::newRow("lone utf-16 bom") << "" << QByteArray("\xFF\xFE") << "" << false
                                         << utf16(QStringLiteral("[UserInfo]\r\nbh=20000\r\n"), true);
        QTest::newRow("binary garbage") << "" << garbage() << "" << false << QByteArray();
    }
    void hostileFiles()
    {
        QFETCH(QString, special);
        QFETCH(QByteArray, content);
        QFETCH(QString, gs);
        QFETCH(bool, refused);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("config.ini"));
        // Opening a FIFO for reading blocks until a writer appears, so this row only passes if
        // IniFile returns with a problem instead of waiting.
        if (special == u"fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        } else if (special == u"zero") {
            // The link points at an endless stream of zero bytes; reading it without a limit would
            // never end.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (special == u"huge") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[UserInfo]\r\ngs=");
            // Resizing pads the file with zero bytes up to 64 MiB, so everything after "gs=" is a
            // single line of NULs.
            QVERIFY(f.resize(64 * 1024 * 1024)); // one line of NUL bytes
        } else {
            QVERIFY(writeBytes(path, content));
        }

        IniFile ini(path);
        QCOMPARE(ini.read(QStringLiteral("UserInfo"), QStringLiteral("gs")), gs);
        QCOMPARE(!ini.problem().isEmpty(), refused);

        // For a refused file, the write must throw, and the path must stay as it was: still a link
        // or still not one, the same size, and no temporary or second file left in the folder.
        // QDir::System makes the FIFO count in that check.
        if (refused) {
            const QFileInfo before(path);
            QVERIFY_THROWS_EXCEPTION(hb::Error, ini.write(QStringLiteral("UserInfo"), QStringLiteral("bh"),
                                                          QStringLiteral("20000")));
            const QFileInfo now(path);
            QCOMPARE(now.isSymLink(), before.isSymLink());
            QCOMPARE(now.size(), before.size());
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 1);
            return;
        }
        ini.write(QStringLiteral("UserInfo"), QStringLiteral("bh"), QStringLiteral("20000"));
        const QByteArray written = readBytes(path);
        // Rows with empty "after" can only require that the old bytes stay in front of whatever
        // was appended.
        if (after.isEmpty())
            QVERIFY(written.startsWith(content));
        else
            QCOMPARE(written, after);
        // A fresh IniFile reads the written bytes back, so the check covers what is on disk and
        // not a value the first object kept in memory.
        const IniFile again(path);
        QCOMPARE(again.read(QStringLiteral("UserInfo"), QStringLiteral("bh")), QStringLiteral("20000"));
        QCOMPARE(again.read(QStringLiteral("UserInfo"), QStringLiteral("gs")), gs);
    }
};

QTEST_GUILESS_MAIN(TestSettingsRobustness)
#include "test_settings.moc"
