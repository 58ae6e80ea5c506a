// What start-up does with config.ini and the file names it holds: a file
// that cannot be used is reported and left alone, bad skin and background
// names are ignored with a message, and a failed first save leaves no file.
#include "app/appstate.h"
#include "app/dmp.h"
#include "util/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>

using namespace hb;

namespace {

// Opening WriteOnly truncates the file. Returns true only when every byte was written.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Returns an empty array when the file cannot be opened.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Joins messages with line breaks so that a failing QVERIFY2 prints the whole report.
QString joined(const QStringList& list)
{
    return list.join(QLatin1Char('\n'));
}

} // namespace

class TestStartupSettings : public QObject {
    Q_OBJECT

private slots:
    // A config.ini that is no settings file: start-up does not block on it,
    // says what is wrong, runs with the defaults and does not overwrite it.
    void unusableSettingsFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("directory") << "directory";
        QTest::newRow("larger than 1 MiB") << "huge";
        QTest::newRow("dangling link") << "dangling";
    }
    void unusableSettingsFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("config.ini"));
        QByteArray huge;
        if (kind == u"fifo") {
            // Opening a FIFO for reading blocks until a writer appears, so this row shows that
            // start-up does not wait on one.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        } else if (kind == u"zero") {
            // Through this link the file reads as endless zero bytes.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == u"directory") {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("config.ini")));
        } else if (kind == u"dangling") {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.ini")), path));
        } else {
            // MaxFileSize 'x's plus the header lines make the file longer than
            // IniFile::MaxFileSize. Its bh=77 must therefore not be used.
            huge = "[UserInfo]\r\nbh=77\r\ngs=" + QByteArray(IniFile::MaxFileSize, 'x') + "\r\n";
            QVERIFY(writeBytes(path, huge));
        }

        AppState state;
        TDM dm(dir.path(), state);
        const StartupReport report = dm.DataModuleCreate();
        // Exactly one error is expected, and it names the path of the unusable file.
        QVERIFY2(report.errors.size() == 1, qPrintable(joined(report.errors)));
        QVERIFY2(report.errors[0].contains(QStringLiteral("无法使用")), qPrintable(report.errors[0]));
        QVERIFY2(report.errors[0].contains(path), qPrintable(report.errors[0]));
        // The defaults apply: archiveNumber is "10000" and the company name is empty.
        QCOMPARE(state.archiveNumber, QStringLiteral("10000"));
        QCOMPARE(state.companyName, QString());

        // A later save through the same settings object is refused with an hb::Error instead of
        // replacing the file.
        QVERIFY_THROWS_EXCEPTION(hb::Error, dm.settings().write(QStringLiteral("UserInfo"), QStringLiteral("bh"),
                                                                 QStringLiteral("10001")));
        const QFileInfo after(path);
        if (kind == u"huge")
            QCOMPARE(readBytes(path), huge);
        else if (kind == u"directory")
            QVERIFY(after.isDir());
        else
            QVERIFY(after.isSymLink() || !after.isFile());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("gone.ini"))));
    }

    // Skin and background names are plain file names in the program folder
    // (Style/ for skins); anything else is ignored with a message.
    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain name") << "blue.ssk" << true;
        QTest::newRow("chinese name") << QStringLiteral("蓝色 皮肤.ssk") << true;
        QTest::newRow("missing file") << "absent.ssk" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("up and out") << "../../../dev/zero" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("folder part") << "sub/blue.ssk" << false;
        QTest::newRow("backslash") << "..\\blue.ssk" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("link to a device") << "zero.ssk" << false;
        QTest::newRow("folder") << "folder.ssk" << false;
        QTest::newRow("control character") << "blue\t.ssk" << false;
    }
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QDir program(dir.path());
        // A directory named folder.ssk exists in both Style/ and the program folder, so the
        // "folder" row is rejected for both names.
        QVERIFY(program.mkpath(QStringLiteral("Style/folder.ssk")));
        QVERIFY(program.mkdir(QStringLiteral("folder.ssk")));
        // Both folders get the same files, so each name is judged by its form, not by which folder
        // lacks it.
        for (const QString& folder : {dir.path(), program.filePath(QStringLiteral("Style"))}) {
            QVERIFY(writeBytes(folder + QStringLiteral("/blue.ssk"), "QWidget { color: blue; }"));
            QVERIFY(writeBytes(folder + QStringLiteral("/蓝色 皮肤.ssk"), "QWidget { color: blue; }"));
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/zero.ssk")));
        }
        QVERIFY(writeBytes(program.filePath(QStringLiteral("config.ini")),
                           gbk::encode(QStringLiteral("[UserInfo]\r\nskin=%1\r\nbj=%1\r\nbh=5\r\n").arg(name))));

        AppState state;
        TDM dm(dir.path(), state);
        const StartupReport report = dm.DataModuleCreate();
        // The background name is copied from the bj key into state before backgroundFile() is
        // asked for.
        state.background = dm.settings().read(QStringLiteral("UserInfo"), QStringLiteral("bj"));
        QCOMPARE(state.archiveNumber, QStringLiteral("5"));
        if (accepted) {
            QVERIFY2(report.errors.isEmpty(), qPrintable(joined(report.errors)));
            const QString skin = name.isEmpty() ? QString() : program.filePath(QStringLiteral("Style/") + name);
            QCOMPARE(report.skinFile, skin);
            QCOMPARE(dm.backgroundFile(), name.isEmpty() ? QString() : program.filePath(name));
        } else {
            // A rejected name gives two messages, the skin first and then the background. Each
            // ends by saying the name was ignored, and both paths stay empty.
            QCOMPARE(report.errors.size(), 2);
            QVERIFY2(report.errors[0].startsWith(QStringLiteral("皮肤文件")), qPrintable(report.errors[0]));
            QVERIFY2(report.errors[1].startsWith(QStringLiteral("背景图片")), qPrintable(report.errors[1]));
            for (const QString& error : report.errors)
                QVERIFY2(error.endsWith(QStringLiteral("已忽略。")), qPrintable(error));
            QCOMPARE(report.skinFile, QString());
            QCOMPARE(dm.backgroundFile(), QString());
        }
    }

    // A first start on a full disk: the error is reported, no empty
    // config.ini is left, and the run uses the defaults.
    void newSettingsOnFullDisk()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        AppState state;
        TDM dm(dir.path(), state);
        IniFile::Io full;
        // Every write fails with ENOSPC and writes nothing.
        full.write = [](const char*, std::int64_t) -> std::int64_t {
            errno = ENOSPC;
            return -1;
        };
        // The Io is set before DataModuleCreate, so the very first save of config.ini meets the
        // full disk.
        dm.settings().setIo(full);
        const StartupReport report = dm.DataModuleCreate();
        QVERIFY2(joined(report.errors).contains(QStringLiteral("磁盘空间不足")), qPrintable(joined(report.errors)));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("config.ini"))));
        QCOMPARE(state.archiveNumber, QStringLiteral("10000"));
        // The pattern also matches temporary names beside config.ini, and Hidden is included, so
        // no partial file of the failed save is left.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("config.ini*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    // Temporary files of an interrupted save are gone after the next start.
    void leftoversRemovedAtStart()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("config.ini")), "[UserInfo]\r\nbh=12\r\n"));
        // A truncated temporary file, as left by an interrupted save.
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("config.ini.tmp-a1B2c3")), "[UserInfo]\r\nbh"));
        AppState state;
        TDM dm(dir.path(), state);
        const StartupReport report = dm.DataModuleCreate();
        // Start-up reports no error, reads bh from config.ini and removes the temporary file.
        QVERIFY2(report.errors.isEmpty(), qPrintable(joined(report.errors)));
        QCOMPARE(state.archiveNumber, QStringLiteral("12"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("config.ini.tmp-a1B2c3"))));
    }
};

QTEST_GUILESS_MAIN(TestStartupSettings)
#include "test_startup_settings.moc"
