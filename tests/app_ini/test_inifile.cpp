#include "app/inifile.h"
#include "util/error.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// GB18030 bytes written out by hand, so the fixtures do not depend on the
// converter under test.
const QByteArray GbkCompany = QByteArrayLiteral("\xBB\xF5\xD4\xCB\xB9\xAB\xCB\xBE"); // 货运公司
const QByteArray GbkBeijing = QByteArrayLiteral("\xB1\xB1\xBE\xA9");                // 北京
const QByteArray GbkShanghai = QByteArrayLiteral("\xC9\xCF\xBA\xA3");               // 上海
const QByteArray GbkComment = QByteArrayLiteral("; \xC9\xE8\xD6\xC3");              // ; 设置
const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");

QByteArray u8(const char16_t* text)
{
    return QString::fromUtf16(text).toUtf8();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString file(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void read_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        const QByteArray user = "[userinfo]\r\nSkin=Blue\r\nName = Li Ming  \r\n";
        QTest::newRow("key case") << user << "userinfo" << "skin" << "Blue";
        QTest::newRow("section case") << user << "USERINFO" << "Skin" << "Blue";
        QTest::newRow("trimmed") << user << "userinfo" << "name" << "Li Ming";
        QTest::newRow("missing section") << user << "db" << "Skin" << "";
        QTest::newRow("missing key") << user << "userinfo" << "Color" << "";
        QTest::newRow("other section's key") << QByteArray("[a]\nx=1\n[b]\ny=2\n") << "a" << "y" << "";
        QTest::newRow("first section wins") << QByteArray("[a]\nk=1\n[A]\nk=2\n") << "a" << "k" << "1";
        QTest::newRow("first key wins") << QByteArray("[a]\nk=1\nK=2\n") << "a" << "K" << "1";
        QTest::newRow("after first equals") << QByteArray("[net]\nurl=http://h/?a=b\n") << "net" << "url" << "http://h/?a=b";
        QTest::newRow("quotes stripped") << QByteArray("[a]\nk=\" x \"\n") << "a" << "k" << " x ";
        QTest::newRow("lone quote kept") << QByteArray("[a]\nk=\"x\n") << "a" << "k" << "\"x";
        QTest::newRow("empty value") << QByteArray("[a]\nk=\nj=2\n") << "a" << "k" << "";
        QTest::newRow("comment not a key") << QByteArray("[a]\n;k=1\n") << "a" << ";k" << "";
        QTest::newRow("no final newline") << QByteArray("[a]\r\nk=end") << "a" << "k" << "end";
        QTest::newRow("spaced header") << QByteArray("  [ a ]  \nk=1\n") << "a" << "k" << "1";
        QTest::newRow("ascii with bom") << Bom + "[a]\r\nk=1\r\n" << "a" << "k" << "1";
        QTest::newRow("gbk") << "[company]\r\nName=" + GbkCompany + "\r\n" << "company" << "name"
                             << QStringLiteral("货运公司");
        QTest::newRow("utf-8") << u8(u"[company]\nName=货运公司\n") << "company" << "NAME"
                               << QStringLiteral("货运公司");
        QTest::newRow("utf-8 bom") << Bom + u8(u"[单位]\r\n名称=货运\r\n") << QStringLiteral("单位")
                                   << QStringLiteral("名称") << QStringLiteral("货运");
    }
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

        const QByteArray head = "; settings\r\n\r\n[userinfo]\r\nName=x\r\n";
        const QByteArray tail = "\r\n; other\r\n[db]\r\nSkin=keep\r\nPath=a\r\n";
        QTest::newRow("replace keeps the rest") << head + "skin = Blue\r\nExtra=1\r\n" + tail
            << "USERINFO" << "Skin" << "Red" << head + "skin=Red\r\nExtra=1\r\n" + tail;
        QTest::newRow("first key only") << QByteArray("[a]\r\nk=1\r\nK=2\r\n") << "a" << "k" << "9"
                                        << QByteArray("[a]\r\nk=9\r\nK=2\r\n");
        QTest::newRow("first section only") << QByteArray("[a]\r\nk=1\r\n[a]\r\nk=2\r\n") << "a" << "k" << "9"
                                            << QByteArray("[a]\r\nk=9\r\n[a]\r\nk=2\r\n");
        QTest::newRow("append key after last line") << QByteArray("[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n")
            << "a" << "z" << "3" << QByteArray("[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n");
        QTest::newRow("append key to empty section") << QByteArray("[a]\r\n\r\n[b]\r\n") << "a" << "z" << "3"
                                                     << QByteArray("[a]\r\nz=3\r\n\r\n[b]\r\n");
        QTest::newRow("append key at end of file") << QByteArray("[a]\r\nx=1\r\n") << "A" << "y" << "2"
                                                   << QByteArray("[a]\r\nx=1\r\ny=2\r\n");
        QTest::newRow("append section") << QByteArray("[a]\r\nx=1\r\n") << "c" << "k" << "v"
                                        << QByteArray("[a]\r\nx=1\r\n[c]\r\nk=v\r\n");
        QTest::newRow("no final newline") << QByteArray("[a]\r\nx=1") << "a" << "y" << "2"
                                          << QByteArray("[a]\r\nx=1\r\ny=2");
        QTest::newRow("new section, no final newline") << QByteArray("[a]\r\nx=1") << "b" << "y" << "2"
                                                       << QByteArray("[a]\r\nx=1\r\n[b]\r\ny=2");
        QTest::newRow("lf kept on replace") << QByteArray("[a]\nx=1\ny=2\n") << "a" << "x" << "5"
                                            << QByteArray("[a]\nx=5\ny=2\n");
        QTest::newRow("lf kept on append") << QByteArray("[a]\nx=1\n") << "b" << "y" << "2"
                                           << QByteArray("[a]\nx=1\n[b]\ny=2\n");
        QTest::newRow("empty file") << QByteArray() << "a" << "k" << "v" << QByteArray("[a]\r\nk=v\r\n");
        QTest::newRow("gbk stays gbk")
            << GbkComment + "\r\n[company]\r\nName=" + GbkCompany + "\r\nAddr=" + GbkBeijing + "\r\n"
            << "company" << "Addr" << QStringLiteral("上海")
            << GbkComment + "\r\n[company]\r\nName=" + GbkCompany + "\r\nAddr=" + GbkShanghai + "\r\n";
        QTest::newRow("ascii becomes gbk") << QByteArray("[company]\r\nName=x\r\n") << "company" << "Name"
            << QStringLiteral("货运公司") << "[company]\r\nName=" + GbkCompany + "\r\n";
        QTest::newRow("utf-8 stays utf-8") << u8(u"; 设置\n[company]\nName=货运公司\nAddr=北京\n")
            << "company" << "addr" << QStringLiteral("上海")
            << u8(u"; 设置\n[company]\nName=货运公司\nAddr=上海\n");
        QTest::newRow("utf-8 bom kept") << Bom + u8(u"[company]\r\nName=货运公司\r\n")
            << "company" << "Tel" << QStringLiteral("电话1")
            << Bom + u8(u"[company]\r\nName=货运公司\r\nTel=电话1\r\n");
    }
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
        QFile::remove(path);
        IniFile ini(path);
        ini.write(QStringLiteral("company"), QStringLiteral("Name"), QStringLiteral("货运公司"));
        QCOMPARE(readBytes(path), "[company]\r\nName=" + GbkCompany + "\r\n");
        ini.write(QStringLiteral("userinfo"), QStringLiteral("Skin"), QStringLiteral("Blue"));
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
        const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ExeOwner
                              | QFileDevice::ExeUser;
        if (lockFile)
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser));
        if (lockDir)
            QVERIFY(QFile::setPermissions(locked.path(), readOnly));
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(locked.path(), dirPerms);
            QFile::setPermissions(path, filePerms);
        });

        // Permissions mean nothing to root: find out by trying.
        QFile probeFile(path);
        QFile probeDir(locked.filePath(QStringLiteral("probe")));
        if (probeFile.open(QIODevice::Append) && (!lockDir || probeDir.open(QIODevice::WriteOnly)))
            QSKIP("permissions are not enforced for this user");
        probeFile.close();

        try {
            IniFile(path).write(QStringLiteral("userinfo"), QStringLiteral("Skin"), QStringLiteral("Red"));
            QFAIL("no hb::Error thrown");
        } catch (const hb::Error& e) {
            QVERIFY2(e.text().contains(path), qPrintable(e.text()));
            QVERIFY2(e.text().contains(QStringLiteral("无法写入配置文件")), qPrintable(e.text()));
        }
        QCOMPARE(readBytes(path), before);
        QCOMPARE(QDir(locked.path()).entryList(QDir::Files), QStringList{QStringLiteral("config.ini")});
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
