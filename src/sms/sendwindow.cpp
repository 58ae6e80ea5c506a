/*
 * Builds the shared send window and wires its controls. Ticked grid rows are imported into the
 * recipient box, and the template window fills the message box. The send button passes both boxes
 * to sendAndRecord with the account and password from the application state. send() sets sending_
 * and locks the controls until the request is over, so done() and further clicks do nothing
 * meanwhile. An edit of the recipient box re-enables the send button that a send leaves disabled.
 */
#include "sms/sendwindow.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "data/query.h"
#include "sms/gateway.h"
#include "sms/sending.h"
#include "sms/slmsg_fr.h"
#include "widgets/datagrid.h"
#include "widgets/guard.h"
#include "widgets/msg.h"
#include "util/text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace hb {

namespace {

// Auto-default is off, so a focused button does not become the default that Enter would press.
QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(u8(caption), parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// Adds line to the end of a multi-line box as a line of its own.
void appendLine(QPlainTextEdit* box, const QString& line)
{
    // Rebuilds the whole text so an empty box gets no leading line break: an empty box plus one
    // number holds just that number. Each call fires textChanged, which re-enables the send
    // button.
    const QString text = box->toPlainText();
    box->setPlainText(text.isEmpty() ? line : text + u'\n' + line);
}

const char* const Waiting = "状态：待发送";
const char* const Sending = "状态：正在发送，请稍候…";

} // namespace

// kind_ is kept by reference, so the kind passed in must outlive the window.
SendWindow::SendWindow(AppContext& ctx, const SendWindowKind& kind, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), kind_(kind), store_(ctx.dm.DataBase, kind), timeoutMs_(sms::DefaultTimeoutMs)
{
    setObjectName(kind_.className);
    setWindowTitle(kind_.caption);
    // Created before buildControls, which binds the grid to it.
    ADOQuery1 = new data::Query(ctx_.dm.DataBase, this);
    buildControls();

    onSignal(suiCheckBox1, &QCheckBox::clicked, this, &SendWindow::suiCheckBox1Click);
    onSignal(suiButton1, &QPushButton::clicked, this, &SendWindow::suiButton1Click);
    onSignal(suiButton2, &QPushButton::clicked, this, &SendWindow::suiButton2Click);
    onSignal(suiButton3, &QPushButton::clicked, this, &SendWindow::suiButton3Click);
    onSignal(suiButton4, &QPushButton::clicked, this, &SendWindow::suiButton4Click);
    onSignal(suiButton5, &QPushButton::clicked, this, &SendWindow::suiButton5Click);
    connect(suiButton6, &QPushButton::clicked, this, &SendWindow::reject);
    onSignal(suiMemo1, &QPlainTextEdit::textChanged, this, &SendWindow::suiMemo1Change);

    // Opened last, once the grid is bound to the query.
    guard(this, [this] { store_.open(*ADOQuery1); });
}

SendWindow::~SendWindow() = default;

void SendWindow::buildControls()
{
    setFixedSize(730, 583);

    suiCheckBox1 = new QCheckBox(u8("全选"), this);
    suiCheckBox1->setObjectName(QStringLiteral("suiCheckBox1"));
    suiButton1 = button(this, "suiButton1", "导入");
    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("cxGrid1"));
    grid_->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    grid_->setQuery(ADOQuery1);
    grid_->setColumns({GridColumn{u8("选择"), {}, {}, true, 40}, GridColumn{kind_.secondColumn, {}, {}, false, 0},
                       GridColumn{u8("姓名"), {}, {}, false, 0}, GridColumn{u8("手机号"), {}, {}, false, 0}});
    grid_->setCheckEditable(true);
    // The text columns share the width.
    grid_->view()->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Set after the Stretch for all sections, which would otherwise override it, so the tick
    // column alone keeps a fixed width.
    grid_->view()->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    auto* left = new QVBoxLayout;
    auto* leftTop = new QHBoxLayout;
    leftTop->addWidget(suiCheckBox1);
    leftTop->addStretch();
    leftTop->addWidget(suiButton1);
    left->addLayout(leftTop);
    left->addWidget(grid_, 1);

    auto* label1 = new QLabel(kind_.recipientLabel, this);
    label1->setObjectName(QStringLiteral("Label1"));
    suiButton2 = button(this, "suiButton2", "清空");
    suiMemo1 = new QPlainTextEdit(this);
    suiMemo1->setObjectName(QStringLiteral("suiMemo1"));
    auto* label2 = new QLabel(u8("短信内容"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    suiButton3 = button(this, "suiButton3", "插入短信");
    suiMemo2 = new QPlainTextEdit(this);
    suiMemo2->setObjectName(QStringLiteral("suiMemo2"));
    auto* middle = new QGridLayout;
    middle->addWidget(label1, 0, 0);
    middle->addWidget(suiButton2, 0, 1);
    middle->addWidget(suiMemo1, 1, 0, 1, 2);
    middle->addWidget(label2, 2, 0);
    middle->addWidget(suiButton3, 2, 1);
    middle->addWidget(suiMemo2, 3, 0, 1, 2);
    middle->setRowStretch(1, 3);
    middle->setRowStretch(3, 2);

    auto* label3 = new QLabel(u8("手动添加："), this);
    label3->setObjectName(QStringLiteral("Label3"));
    suiEdit1 = new QLineEdit(this);
    suiEdit1->setObjectName(QStringLiteral("suiEdit1"));
    suiEdit1->setMaxLength(11);
    suiButton4 = button(this, "suiButton4", "添加");
    suiButton5 = button(this, "suiButton5", "开始发送");
    Label4 = new QLabel(u8(Waiting), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    suiButton6 = button(this, "suiButton6", "退出");
    auto* right = new QVBoxLayout;
    right->addWidget(label3);
    right->addWidget(suiEdit1);
    right->addWidget(suiButton4);
    right->addSpacing(30);
    right->addWidget(suiButton5);
    right->addWidget(Label4);
    right->addStretch();
    right->addWidget(suiButton6);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 5);
    columns->addLayout(middle, 3);
    columns->addLayout(right, 2);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // recipientList turns every line break into a comma, so a blank line between numbers adds an
    // empty item; the note asks for none.
    auto* note = new QLabel(
        u8("注：一个手机号码一行，支持复制过来的，不要有多余的空格或符号，不要有空白的换行否则将多计一条"), StatusBar1);
    note->setObjectName(QStringLiteral("StatusNote"));
    StatusBar1->addWidget(note, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addLayout(columns, 1);
    layout->addWidget(StatusBar1);
}

void SendWindow::done(int result)
{
    // The gateway's pause before sending keeps the window alive, so a close can arrive mid-send.
    // Returning here lets sendAndRecord finish and write the history row before the query is
    // closed.
    if (sending_)
        return; // closes when the gateway has answered
    ADOQuery1->close();
    ModalDialog::done(result);
}

void SendWindow::suiCheckBox1Click(bool ticked)
{
    store_.markAll(*ADOQuery1, ticked);
}

void SendWindow::suiButton1Click()
{
    // Emptied first, so importing replaces what the box held; each number the store returns goes
    // in as its own line.
    suiMemo1->clear();
    const QStringList numbers = store_.importSelected(*ADOQuery1);
    for (const QString& number : numbers)
        appendLine(suiMemo1, number);
}

void SendWindow::suiButton2Click()
{
    suiMemo1->clear();
}

void SendWindow::suiButton3Click()
{
    openModal<Tslmsg_form>(this, ctx_);
    // The box is cleared even when the template window was left without a pick; PickedTemplateText
    // is not reset here, so it then still holds the last pick, if any.
    suiMemo2->clear();
    // The picked text as one line: the box ends with a line break.
    if (!ctx_.state.PickedTemplateText.isEmpty())
        suiMemo2->setPlainText(ctx_.state.PickedTemplateText + u'\n');
    if (suiButton5->isEnabled())
        suiButton5->setFocus();
}

void SendWindow::suiButton4Click()
{
    appendLine(suiMemo1, suiEdit1->text());
    suiEdit1->clear();
}

void SendWindow::suiMemo1Change()
{
    // Ignored during a send, so the send button stays disabled and the sending status is not
    // replaced.
    if (sending_)
        return;
    suiButton5->setEnabled(true);
    Label4->setText(u8(Waiting));
}

void SendWindow::suiButton5Click()
{
    if (sending_)
        return;
    // The raw text is checked, so a box holding only blanks passes.
    if (suiMemo2->toPlainText().isEmpty() || suiMemo1->toPlainText().isEmpty()) {
        msg::warning(this, u8("待发人员或者短信内容为空，请检查！"));
        return;
    }
    // Disabled before the send; finish does not re-enable it, only a later edit of the recipients
    // does.
    suiButton5->setEnabled(false);
    send();
}

// The button stays disabled in every outcome until the recipients change,
// so the same list is not sent twice by repeated clicks.
void SendWindow::send()
{
    const QString recipients = suiMemo1->toPlainText();
    const QString message = suiMemo2->toPlainText();
    const QString before = Label4->text();
    // Nothing the window offers may run while the request is under way.
    const QList<QWidget*> controls{suiCheckBox1, grid_, suiButton1, suiButton2, suiButton3, suiButton4, suiButton6,
                                   suiEdit1};
    sending_ = true;
    suiMemo1->setReadOnly(true);
    suiMemo2->setReadOnly(true);
    for (QWidget* c : controls)
        c->setEnabled(false);
    Label4->setText(u8(Sending));
    // Runs on every way out, the rethrow included, so the controls never stay locked after a
    // failure.
    const auto finish = [&](const QString& status) {
        sending_ = false;
        suiMemo1->setReadOnly(false);
        suiMemo2->setReadOnly(false);
        for (QWidget* c : controls)
            c->setEnabled(true);
        Label4->setText(status);
    };
    sms::SendReport report;
    try {
        sms::Gateway gateway(ctx_.dm.settings());
        gateway.setTimeout(timeoutMs_);
        // Without a history no store is passed, so no row is written and recordError stays empty.
        report = sms::sendAndRecord(gateway, kind_.writesHistory ? &store_ : nullptr, ctx_.state.gatewayAccount,
                                    ctx_.state.gatewayPassword, recipients, message);
    } catch (const sms::Refused& refused) {
        finish(before);
        msg::warning(this, refused.text());
        return;
    } catch (...) {
        finish(before);
        throw;
    }
    finish(report.status);
    if (!report.recordError.isEmpty())
        msg::error(this, u8("发送记录没有保存：\n") + report.recordError);
    for (const QString& warning : report.warnings)
        msg::warning(this, warning);
}

} // namespace hb
