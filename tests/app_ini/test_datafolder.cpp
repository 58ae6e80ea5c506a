// Which folder the program keeps its data in: the executable's folder when
// it is writable, otherwise the user's own folder under the XDG data home,
// filled on the first start with the report templates and skins of the
// installed program.
#include "app/datafolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace hb;

namespace {

// Makes the parent folders first. The result is true only when the file opens and every byte is
// written. The result of mkpath is not checked, so a failed mkpath shows up as a failed open.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty array, so a content check fails instead of stopping the
    // test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// chooseDataFolder picks the data path from the program folder, XDG_DATA_HOME and the home folder.
// prepareDataFolder fills that path from the install folder and reports what went wrong.
class TestDataFolder : public QObject {
    Q_OBJECT
private slots:
    void writableExeFolderIsUsed();
    void otherwiseTheUsersFolder_data();
    void otherwiseTheUsersFolder();
    void readOnlyExeFolderMovesToUsersFolder();
    void firstStartCopiesTemplatesAndSkins();
    void laterStartsKeepTheUsersFiles();
    void folderThatCannotBeMadeIsReported();
};

void TestDataFolder::writableExeFolderIsUsed()
{
    QTemporaryDir exe;
    QTemporaryDir home;
    // The arguments are the program folder, the XDG data home and the home folder, in that order.
    const DataFolder f = chooseDataFolder(exe.path(), home.path() + "/xdg", home.path());
    QCOMPARE(f.path, QDir(exe.path()).absolutePath());
    QVERIFY(!f.perUser);
    // The check leaves nothing behind in the program folder.
    QVERIFY(QDir(exe.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

void TestDataFolder::otherwiseTheUsersFolder_data()
{
    QTest::addColumn<QString>("xdg");
    QTest::addColumn<QString>("expected"); // relative to the home folder
    QTest::newRow("XDG_DATA_HOME set") << QStringLiteral("@/data") << QStringLiteral("data/haulbook");
    QTest::newRow("XDG_DATA_HOME unset") << QString() << QStringLiteral(".local/share/haulbook");
    // A relative XDG_DATA_HOME is not used, as the XDG base directory rules treat relative paths
    // as invalid. The default ~/.local/share applies instead.
    QTest::newRow("XDG_DATA_HOME relative is ignored") << QStringLiteral("data") << QStringLiteral(".local/share/haulbook");
    QTest::newRow("trailing slash") << QStringLiteral("@/data/") << QStringLiteral("data/haulbook");
}

void TestDataFolder::otherwiseTheUsersFolder()
{
    QFETCH(QString, xdg);
    QFETCH(QString, expected);
    QTemporaryDir home;
    xdg.replace(QLatin1Char('@'), home.path());
    // A folder in which nothing can be created, even by root: it does not exist.
    const QString exe = home.path() + "/no such folder";
    // A program folder that does not exist counts as not writable.
    const DataFolder f = chooseDataFolder(exe, xdg, home.path());
    QCOMPARE(f.path, QDir(home.path()).absoluteFilePath(expected));
    QVERIFY(f.perUser);
    QVERIFY(!QFileInfo::exists(f.path)); // choosing creates nothing
}

void TestDataFolder::readOnlyExeFolderMovesToUsersFolder()
{
    // Root ignores permission bits, so the read-only folder would still look writable.
    if (::geteuid() == 0)
        QSKIP("root writes into read-only folders; the missing folder case covers the rule");
    QTemporaryDir exe;
    QTemporaryDir home;
    // Read and execute for the owner only, so nothing can be created inside.
    QVERIFY(QFile::setPermissions(exe.path(), QFile::ReadOwner | QFile::ExeOwner));
    const DataFolder f = chooseDataFolder(exe.path(), QString(), home.path());
    // Write access comes back before the checks, so QTemporaryDir can remove the folder even if a
    // check below fails and returns early.
    QFile::setPermissions(exe.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(f.path, home.path() + "/.local/share/haulbook");
    QVERIFY(f.perUser);
}

void TestDataFolder::firstStartCopiesTemplatesAndSkins()
{
    QTemporaryDir install;
    QTemporaryDir home;
    QVERIFY(writeBytes(install.path() + "/Report/车辆档案.fr3", "<report/>"));
    QVERIFY(writeBytes(install.path() + "/Style/blue.qss", "QWidget{}"));
    QVERIFY(writeBytes(install.path() + "/Style/pictures/bg.png", "png"));
    // A file outside Report and Style must stay behind.
    QVERIFY(writeBytes(install.path() + "/other.txt", "not copied"));
    const QString data = home.path() + "/.local/share/haulbook";

    const DataFolderSetup setup = prepareDataFolder(install.path(), data);
    QVERIFY2(setup.problems.isEmpty(), qPrintable(setup.problems.join('\n')));
    QVERIFY(setup.created);
    QCOMPARE(readBytes(data + "/Report/车辆档案.fr3"), QByteArray("<report/>"));
    QCOMPARE(readBytes(data + "/Style/blue.qss"), QByteArray("QWidget{}"));
    QCOMPARE(readBytes(data + "/Style/pictures/bg.png"), QByteArray("png"));
    QVERIFY(!QFileInfo::exists(data + "/other.txt"));
    // The install folder is left as it was.
    QCOMPARE(QDir(install.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 3);
}

void TestDataFolder::laterStartsKeepTheUsersFiles()
{
    QTemporaryDir install;
    QTemporaryDir data;
    QVERIFY(writeBytes(install.path() + "/Report/a.fr3", "shipped a"));
    QVERIFY(writeBytes(install.path() + "/Report/b.fr3", "shipped b"));
    // The user's edited a.fr3 is already in place. Only b.fr3, missing from the data folder, gets
    // copied.
    QVERIFY(writeBytes(data.path() + "/Report/a.fr3", "edited by the user"));
    QVERIFY(writeBytes(data.path() + "/DB.mdb", "data"));

    const DataFolderSetup setup = prepareDataFolder(install.path(), data.path());
    QVERIFY(setup.problems.isEmpty());
    // created stays false because the data folder existed beforehand.
    QVERIFY(!setup.created);
    QCOMPARE(readBytes(data.path() + "/Report/a.fr3"), QByteArray("edited by the user"));
    QCOMPARE(readBytes(data.path() + "/Report/b.fr3"), QByteArray("shipped b")); // new in this version
    QCOMPARE(readBytes(data.path() + "/DB.mdb"), QByteArray("data"));
}

void TestDataFolder::folderThatCannotBeMadeIsReported()
{
    QTemporaryDir install;
    QTemporaryDir home;
    QVERIFY(writeBytes(install.path() + "/Report/a.fr3", "a"));
    // A plain file named .local stops the folders from being made. This gives exactly one problem,
    // which names the target path.
    QVERIFY(writeBytes(home.path() + "/.local", "a file where the folder should be"));
    const DataFolderSetup setup = prepareDataFolder(install.path(), home.path() + "/.local/share/haulbook");
    QVERIFY(!setup.created);
    QCOMPARE(setup.problems.size(), 1);
    QVERIFY(setup.problems.first().contains("/.local/share/haulbook"));
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "test_datafolder.moc"
