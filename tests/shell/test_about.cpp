// The about box names the data folder in use, so that a user of an installed
// program can find config.ini, DB.mdb and the backups.
#include "fixture.h"
#include "shell/about_fr.h"

#include <QDir>
#include <QLabel>
#include <QTest>

using namespace hb;

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void namesTheDataFolder()
    {
        ProgramDirFixture fx;
        Tabout_form about(fx.ctx());
        auto* folder = about.findChild<QLabel*>(QStringLiteral("dataFolder"));
        QVERIFY(folder);
        QCOMPARE(folder->text(), QStringLiteral("数据文件夹：") + QDir::toNativeSeparators(fx.dm().programDir()));
        QVERIFY(fx.dm().programDir().startsWith(QDir(fx.dir()).absolutePath()));
    }
};

QTEST_MAIN(TestAbout)
#include "test_about.moc"
