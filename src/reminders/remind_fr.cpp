/*
 * Builds the automatic-reminder settings dialog: a grid of kinds loaded from the settings, a
 * filled-in example of the current kind's message, the list of what the next run would send, and
 * the scheduler lines for the program folder. loadSettings fills the boxes, and every move or edit
 * in the grid redraws the example. refreshNext and saveClick both read the boxes back through
 * typed() and stop on any problem remind::check reports, so nothing is listed or written from
 * unusable settings. The send list comes from NoticeStore::due for today, so due dates that
 * already have a recorded notice do not appear in it.
 */
#include "reminders/remind_fr.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "reminders/noticestore.h"
#include "reminders/reminderkinds.h"
#include "reminders/txjl_fr.h"
#include "widgets/guard.h"
#include "widgets/msg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace hb {

namespace {

// Column indexes of kindsGrid_; the values must match the order of the four header labels set in
// the constructor.
enum KindColumn { KindName, KindOn, KindDays, KindText };

// Returns a new item the user cannot edit; the table owns it once it is passed to setItem.
QTableWidgetItem* readOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

// The multi-argument arg fills %1 with the command and %2 with the native program folder for cron,
// %3 with the native command plus .exe and %4 with the folder again for schtasks, whose /tr value
// needs the inner escaped quotes around paths with spaces.
QString Tremind_form::scheduleText(const QString& programDir, const QString& command)
{
    const QString dir = QDir::toNativeSeparators(programDir);
    return QStringLiteral("cron（每天 8:30）：\n30 8 * * * \"%1\" \"%2\" >/dev/null 2>&1\n\n"
                          "systemd（用户定时器，见 README）：\nsystemctl --user enable --now haulbook-remind.timer\n\n"
                          "Windows 任务计划：\nschtasks /create /tn \"货运车辆自动提醒\" /sc daily /st 08:30 /tr \"\\\"%3\\\" \\\"%4\\\"\"")
        .arg(command, dir, QDir::toNativeSeparators(command) + QStringLiteral(".exe"), dir);
}

Tremind_form::Tremind_form(AppContext& ctx, QWidget* parent) : ModalDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("Tremind_form"));
    setWindowTitle(QStringLiteral("自动提醒"));
    resize(980, 680);

    enabledBox_ = new QCheckBox(QStringLiteral("开启自动提醒（由计划任务每天运行 haulbook-remind）"), this);
    enabledBox_->setObjectName(QStringLiteral("enabledBox"));
    hourBox_ = new QSpinBox(this);
    hourBox_->setObjectName(QStringLiteral("hourBox"));
    hourBox_->setRange(0, 23);
    hourBox_->setSuffix(QStringLiteral(" 点以后发送"));

    kindsGrid_ = new QTableWidget(0, 4, this);
    kindsGrid_->setObjectName(QStringLiteral("kindsGrid"));
    kindsGrid_->setHorizontalHeaderLabels({QStringLiteral("提醒种类"), QStringLiteral("开启"), QStringLiteral("提前天数"),
                                           QStringLiteral("短信内容（可用 {车号} {姓名} {日期} {种类} {公司}）")});
    kindsGrid_->horizontalHeader()->setSectionResizeMode(KindText, QHeaderView::Stretch);
    kindsGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    kindsGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    kindsGrid_->verticalHeader()->hide();

    previewLabel_ = new QLabel(this);
    previewLabel_->setObjectName(QStringLiteral("previewLabel"));
    previewLabel_->setWordWrap(true);

    nextLabel_ = new QLabel(this);
    nextLabel_->setObjectName(QStringLiteral("nextLabel"));
    nextGrid_ = new QTableWidget(0, 6, this);
    nextGrid_->setObjectName(QStringLiteral("nextGrid"));
    nextGrid_->setHorizontalHeaderLabels({QStringLiteral("类别"), QStringLiteral("车号"), QStringLiteral("姓名"),
                                          QStringLiteral("手机号"), QStringLiteral("到期日期"), QStringLiteral("短信内容")});
    nextGrid_->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    nextGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    nextGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    nextGrid_->verticalHeader()->hide();

    scheduleBox_ = new QPlainTextEdit(this);
    scheduleBox_->setObjectName(QStringLiteral("scheduleBox"));
    scheduleBox_->setReadOnly(true);
    scheduleBox_->setMaximumHeight(110);
    // The command path comes from the running executable's folder, while the folder handed to the
    // command is ctx_.dm.programDir().
    const QString tool = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tools/haulbook-remind"));
    scheduleBox_->setPlainText(scheduleText(ctx_.dm.programDir(), tool));

    saveButton_ = new QPushButton(QStringLiteral("保存"), this);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    refreshButton_ = new QPushButton(QStringLiteral("刷新发送清单"), this);
    refreshButton_->setObjectName(QStringLiteral("refreshButton"));
    historyButton_ = new QPushButton(QStringLiteral("提醒记录"), this);
    historyButton_->setObjectName(QStringLiteral("historyButton"));
    closeButton_ = new QPushButton(QStringLiteral("退出"), this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));

    auto* top = new QHBoxLayout;
    top->addWidget(enabledBox_);
    top->addStretch();
    top->addWidget(hourBox_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(refreshButton_);
    buttons->addWidget(historyButton_);
    buttons->addStretch();
    buttons->addWidget(saveButton_);
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(kindsGrid_, 3);
    layout->addWidget(previewLabel_);
    layout->addWidget(nextLabel_);
    layout->addWidget(nextGrid_, 4);
    layout->addWidget(new QLabel(QStringLiteral("计划任务（复制到调度程序中）："), this));
    layout->addWidget(scheduleBox_);
    layout->addLayout(buttons);

    onSignal(saveButton_, &QPushButton::clicked, this, &Tremind_form::saveClick);
    onSignal(refreshButton_, &QPushButton::clicked, this, &Tremind_form::refreshNext);
    onSignal(historyButton_, &QPushButton::clicked, this, &Tremind_form::historyClick);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    // Both a move to another cell and any edit of an item redraw the example, so it follows the
    // typed text and lead days.
    connect(kindsGrid_, &QTableWidget::currentCellChanged, this, [this] { showPreview(); });
    connect(kindsGrid_, &QTableWidget::itemChanged, this, [this] { showPreview(); });

    // Settings are loaded before the first listing because refreshNext reads the settings back
    // from the boxes, not from the file.
    guard(this, [this] {
        loadSettings();
        refreshNext();
    });
}

void Tremind_form::loadSettings()
{
    QStringList problems;
    // remind::read puts what it could not use into problems; the boxes still show the returned
    // settings, which the warning below calls the defaults.
    const RemindSettings s = remind::read(ctx_.dm.settings(), &problems);
    enabledBox_->setChecked(s.enabled);
    hourBox_->setValue(s.hour);
    // With the grid's signals blocked, setting items does not fire itemChanged for every cell; the
    // single showPreview call at the end draws the example instead.
    const QSignalBlocker quiet(kindsGrid_);
    kindsGrid_->setRowCount(int(s.kinds.size()));
    for (int r = 0; r < s.kinds.size(); ++r) {
        const RemindKindSettings& k = s.kinds[r];
        const ReminderKind* kind = remind::kindOfId(k.id);
        kindsGrid_->setItem(r, KindName, readOnlyItem(kind ? kind->caption : k.id));
        // The kind id is kept in the name cell's UserRole, because the visible text is the caption
        // whenever kindOfId knows the id; typed() and showPreview read the id from here.
        kindsGrid_->item(r, KindName)->setData(Qt::UserRole, k.id);
        // The on cell is read-only but checkable: it is toggled by its checkbox and cannot take
        // typed text.
        auto* on = readOnlyItem(QString());
        on->setFlags(on->flags() | Qt::ItemIsUserCheckable);
        on->setCheckState(k.on ? Qt::Checked : Qt::Unchecked);
        kindsGrid_->setItem(r, KindOn, on);
        kindsGrid_->setItem(r, KindDays, new QTableWidgetItem(QString::number(k.leadDays)));
        kindsGrid_->setItem(r, KindText, new QTableWidgetItem(k.text));
    }
    kindsGrid_->resizeColumnsToContents();
    kindsGrid_->horizontalHeader()->setSectionResizeMode(KindText, QHeaderView::Stretch);
    // The blocker is still active here, so selecting this cell fires no currentCellChanged; with
    // no rows the current row stays -1 and showPreview clears the label.
    kindsGrid_->setCurrentCell(0, KindText);
    if (!problems.isEmpty())
        msg::warning(this, QStringLiteral("config.ini 中自动提醒的设置有误，已按默认值显示：\n") + problems.join(u'\n'));
    showPreview();
}

// Reads every row back in display order and expects all four items to exist, as loadSettings
// creates them.
RemindSettings Tremind_form::typed(QStringList* problems) const
{
    RemindSettings s;
    s.enabled = enabledBox_->isChecked();
    s.hour = hourBox_->value();
    for (int r = 0; r < kindsGrid_->rowCount(); ++r) {
        RemindKindSettings k;
        k.id = kindsGrid_->item(r, KindName)->data(Qt::UserRole).toString();
        k.on = kindsGrid_->item(r, KindOn)->checkState() == Qt::Checked;
        bool ok = false;
        // The trimmed text is parsed, so " 30 " reads as 30; an empty cell fails the parse.
        k.leadDays = kindsGrid_->item(r, KindDays)->text().trimmed().toInt(&ok);
        if (!ok)
            k.leadDays = -1; // reported by the check below
        k.text = kindsGrid_->item(r, KindText)->text().trimmed();
        s.kinds << k;
    }
    // With a null problems pointer no check runs and the settings come back unchecked.
    if (problems)
        *problems << remind::check(s);
    return s;
}

void Tremind_form::showPreview()
{
    const int r = kindsGrid_->currentRow();
    // No current row, or a row without its text item, leaves the example empty.
    if (r < 0 || !kindsGrid_->item(r, KindText)) {
        previewLabel_->clear();
        return;
    }
    const ReminderKind* kind = remind::kindOfId(kindsGrid_->item(r, KindName)->data(Qt::UserRole).toString());
    const QString text = kindsGrid_->item(r, KindText)->text();
    // Placeholders that remind::unknownFields rejects replace the example with a note naming them,
    // joined by 、.
    const QStringList unknown = remind::unknownFields(text);
    if (!unknown.isEmpty()) {
        previewLabel_->setText(QStringLiteral("示例：短信内容中的 %1 不是可用的字段").arg(unknown.join(QStringLiteral("、"))));
        return;
    }
    // The example due date is today plus the row's lead days; a cell that does not parse counts as
    // 0 days, so lead days 30 gives today + 30 and "abc" gives today.
    const QDate due = QDate::currentDate().addDays(kindsGrid_->item(r, KindDays)->text().toInt());
    // The values go in the order of the placeholders named in the header: plate, name, date,
    // category (empty when the id names no kind), company.
    previewLabel_->setText(QStringLiteral("示例：")
                           + remind::fill(text, {QStringLiteral("冀A12345"), QStringLiteral("张三"),
                                                 due.toString(QStringLiteral("yyyy-MM-dd")),
                                                 kind ? kind->category : QString(), ctx_.state.companyName}));
}

// Lists what a run today would send with the settings as typed, not as saved, so changes can be
// checked before saving.
void Tremind_form::refreshNext()
{
    QStringList problems;
    RemindSettings s = typed(&problems);
    // Unusable settings empty the list and show the problems in the label instead of querying the
    // database.
    if (!problems.isEmpty()) {
        nextGrid_->setRowCount(0);
        nextLabel_->setText(QStringLiteral("设置有误，无法列出下次发送的提醒：") + problems.join(QStringLiteral("；")));
        return;
    }
    // onlyKinds is left empty, so due() covers every kind that is switched on.
    const DuePlan plan = NoticeStore(ctx_.dm.DataBase).due(s, QDate::currentDate(), ctx_.state.companyName);
    nextGrid_->setRowCount(int(plan.send.size()));
    for (int r = 0; r < plan.send.size(); ++r) {
        const DueNotice& n = plan.send[r];
        // The category cell falls back to the raw kind id when the notice has no known kind.
        const QStringList cells{n.kind ? n.kind->category : n.kindId, n.plate, n.name, n.mobile, n.datesText(), n.message};
        for (int c = 0; c < cells.size(); ++c)
            nextGrid_->setItem(r, c, readOnlyItem(cells[c]));
    }
    nextGrid_->resizeColumnsToContents();
    nextGrid_->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    // %2 is empty when nothing was skipped; otherwise it counts the notices left out because the
    // mobile number is not 11 digits.
    nextLabel_->setText(QStringLiteral("下次运行将发送 %1 条短信%2：")
                            .arg(plan.send.size())
                            .arg(plan.skipped.isEmpty() ? QString()
                                                        : QStringLiteral("（另有 %1 条因手机号不是 11 位数字而跳过）")
                                                              .arg(plan.skipped.size())));
}

// Writes only settings that pass remind::check; on any problem nothing is written and the warning
// lists them.
void Tremind_form::saveClick()
{
    QStringList problems;
    const RemindSettings s = typed(&problems);
    if (!problems.isEmpty()) {
        msg::warning(this, QStringLiteral("自动提醒设置有误，没有保存：\n") + problems.join(u'\n'));
        return;
    }
    remind::write(ctx_.dm.settings(), s); // throws with the file's name when it cannot be written
    // The list is refreshed from the boxes just saved, before the confirmation shows.
    refreshNext();
    msg::info(this, QStringLiteral("自动提醒设置已保存！"));
}

void Tremind_form::historyClick()
{
    // The notice history opens as a modal window over this dialog.
    openModal<Ttxjl_form>(this, ctx_);
}

} // namespace hb
