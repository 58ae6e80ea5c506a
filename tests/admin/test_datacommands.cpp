// The data clear and restore commands of the main window as the user works
// them: the code or password box, the question, the file dialog, and what is
// left in the database, config.ini and the backup folder.
#include "admin/adminstore.h"
#include "fixture.h"
#include "shell/commands.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace hb;

Q_DECLARE_METATYPE(QList<QVariant>)

namespace {
int backupCount(ProgramDirFixture& fx)
{
    return int(QDir(fx.file(QStringLiteral("备份"))).entryList(QDir::Files).size());
}
} // namespace

class TestDataCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    QString bh() { return fx->dm().settings().read(QStringLiteral("UserInfo"), QStringLiteral("bh")); }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        fx->state.password = QStringLiteral("pw");
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号) values ('OLD',10005)"));
        fx->dm().settings().write(QStringLiteral("UserInfo"), QStringLiteral("bh"), QStringLiteral("10006"));
    }
    void cleanup() { fx.reset(); }

    void clear_data()
    {
        QTest::addColumn<QList<QVariant>>("answers");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong code") << QList<QVariant>{QStringLiteral("Quokka")} << false << "口令不对，历史信息清除失败！";
        QTest::newRow("code with a blank") << QList<QVariant>{QStringLiteral("quokka ")} << false << "口令不对，历史信息清除失败！";
        QTest::newRow("cancelled") << QList<QVariant>{QVariant()} << false << "口令不对，历史信息清除失败！";
        QTest::newRow("question cancelled") << QList<QVariant>{QStringLiteral("quokka"), false} << false
                                            << "是否要清空车辆、业户记录和历史短信数据？";
        QTest::newRow("cleared") << QList<QVariant>{QStringLiteral("quokka"), true} << true << "历史记录清空完毕！";
    }
    void clear()
    {
        QFETCH(QList<QVariant>, answers);
        QFETCH(bool, cleared);
        QFETCH(QString, message);
        ModalDriver driver;
        for (const QVariant& a : answers)
            driver.answer(a);
        commands::run(QStringLiteral("N13"), nullptr, fx->ctx());
        QCOMPARE(driver.lastText(), message);
        QCOMPARE(fx->count(QStringLiteral("carinfo")), cleared ? 0 : 1);
        QCOMPARE(bh(), cleared ? QStringLiteral("10000") : QStringLiteral("10006"));
        QCOMPARE(backupCount(*fx), cleared ? 1 : 0);
    }

    void restore_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("file"); // 0 cancelled, 1 good, 2 not a database
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << "pw " << 1 << true << "口令不对，数据恢复失败！";
        QTest::newRow("file cancelled") << "pw" << 0 << true << "";
        QTest::newRow("question cancelled") << "pw" << 1 << false << "这天的数据吗？";
        QTest::newRow("not a database") << "pw" << 2 << true << "不是本程序的数据库";
        QTest::newRow("good file") << "pw" << 1 << true << "数据恢复成功！";
    }
    void restore()
    {
        QFETCH(QString, password);
        QFETCH(int, file);
        QFETCH(bool, confirm);
        QFETCH(QString, message);
        QString path = fx->file(QStringLiteral("day.mdb"));
        if (file == 1) {
            QVERIFY(QFile::copy(AdminStore(fx->dm()).backup(), path));
            QDir(fx->file(QStringLiteral("备份"))).removeRecursively();
        } else if (file == 2) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(5000, 'z'));
        }
        fx->exec(QStringLiteral("update carinfo set 序列号='NEW'"));
        ModalDriver driver;
        driver.answer(password);
        driver.answer(file == 0 ? QVariant() : QVariant(path));
        driver.answer(confirm);
        commands::run(QStringLiteral("N14"), nullptr, fx->ctx());
        const bool restored = message == QStringLiteral("数据恢复成功！");
        for (const msg::Prompt& p : driver.shown) // the question has the warning icon
            QCOMPARE(p.warningIcon, p.text.contains(QStringLiteral("这天的数据吗？")));
        if (message.isEmpty())
            QCOMPARE(driver.shown.last().kind, msg::Kind::OpenFile);
        else
            QVERIFY2(driver.lastText().contains(message), qPrintable(driver.lastText()));
        QVERIFY(fx->dm().DataBase.isOpen());
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("序列号='OLD'")), restored ? 1 : 0);
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("序列号='NEW'")), restored ? 0 : 1);
        QCOMPARE(backupCount(*fx), restored ? 1 : 0);
        // the log goes on writing on the connection in use
        const int logged = fx->count(QStringLiteral("LOG"));
        fx->dm().writeLog(QStringLiteral("恢复之后"));
        QCOMPARE(fx->count(QStringLiteral("LOG")), logged + 1);
    }
};

QTEST_MAIN(TestDataCommands)
#include "test_datacommands.moc"
