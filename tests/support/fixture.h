#pragma once
#include "app/appstate.h"
#include "app/dmp.h"
#include "testserver.h"
#include "widgets/msg.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <memory>

class QDialog;

namespace hb {

// A temporary program directory with a fresh DB.mdb and config.ini, a data
// module on it and an application state; removed afterwards.
class ProgramDirFixture {
public:
    ProgramDirFixture();
    ~ProgramDirFixture();

    QString dir() const { return tmp_.path(); }
    QString file(const QString& name) const;
    AppState state;
    TDM& dm() { return *dm_; }
    AppContext& ctx() { return ctx_; }
    StartupReport startup; // what DataModuleCreate reported

    // SQL on the fixture's database.
    void exec(const QString& sql);
    QVariant scalar(const QString& sql);
    int count(const QString& table, const QString& where = QString());
    // Makes writes fail as a full disk or a broken connection would: a
    // trigger named `name` refuses `event` ("before insert on YW_SMS",
    // "before update of 未收金额 on DM_CWGL"), only for rows where `when`
    // holds ("new.类别='从业人员'") when it is given, with the message.
    void refuseWrites(const QString& name, const QString& event, const QString& message, const QString& when = QString());
    // The events of the operation log, in the order they were written.
    QStringList logged();
    // Copies the shipped report templates into the program directory.
    void installReports();

private:
    QTemporaryDir tmp_;
    // On the test server: the fixture's own database, named in config.ini.
    std::unique_ptr<test::ServerDatabase> server_;
    std::unique_ptr<TDM> dm_;
    AppContext ctx_;
};

// Answers message boxes, input boxes and file dialogs from a script and
// records what they showed; works windows that a command opens modally.
class ModalDriver {
public:
    ModalDriver();
    ~ModalDriver();

    // Answers used in order; when none is left, questions get "确定" (true)
    // and inputs and files are cancelled.
    void answer(const QVariant& value) { answers_ << value; }
    QList<msg::Prompt> shown;
    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }

    // Handlers for windows opened with execModal, used in order; the handler
    // works the window and returns its result. Without one the window is
    // rejected at once.
    void onModal(std::function<int(QDialog*)> handler) { modals_ << std::move(handler); }
    QStringList modalsOpened; // object names of the windows opened

private:
    QList<QVariant> answers_;
    QList<std::function<int(QDialog*)>> modals_;
};

} // namespace hb
