/*
 * Builds the template window: a grid of category and message rows, and boxes to add a template. A
 * double-click on a listed row writes its message to PickedTemplateText and accepts the window.
 * Adding stores the template and reopens the query so the grid shows it. Exit rejects without
 * touching PickedTemplateText.
 */
#include "sms/slmsg_fr.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "data/query.h"
#include "sms/smsstore.h"
#include "widgets/datagrid.h"
#include "widgets/guard.h"
#include "widgets/msg.h"
#include "util/text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hb {

Tslmsg_form::Tslmsg_form(AppContext& ctx, QWidget* parent) : ModalDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("Tslmsg_form"));
    setWindowTitle(u8("选择信息 双击表格栏选中"));
    setFixedSize(587, 437);

    // Created before the grid, which is bound to it.
    ADOQuery1 = new data::Query(ctx_.dm.DataBase, this);
    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("cxGrid1"));
    grid_->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    grid_->setQuery(ADOQuery1);
    grid_->setColumns({GridColumn{u8("类别"), {}, {}, false, 0}, GridColumn{u8("信息"), {}, {}, false, 0}});
    grid_->view()->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    auto* label1 = new QLabel(u8("类别："), this);
    auto* label2 = new QLabel(u8("信息："), this);
    suiEdit1 = new QLineEdit(this);
    suiEdit1->setObjectName(QStringLiteral("suiEdit1"));
    suiMemo1 = new QPlainTextEdit(this);
    suiMemo1->setObjectName(QStringLiteral("suiMemo1"));
    suiMemo1->setMaximumHeight(90);
    suiButton1 = new QPushButton(u8("添加"), this);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    suiButton2 = new QPushButton(u8("退出"), this);
    suiButton2->setObjectName(QStringLiteral("suiButton2"));
    // Auto-default is off, so Enter is left to FormKeyPress instead of pressing a focused button.
    for (QPushButton* b : {suiButton1, suiButton2})
        b->setAutoDefault(false);

    auto* boxes = new QGridLayout;
    boxes->addWidget(label1, 0, 0);
    boxes->addWidget(suiEdit1, 0, 1);
    boxes->addWidget(label2, 1, 0, Qt::AlignTop);
    boxes->addWidget(suiMemo1, 1, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(suiButton1);
    buttons->addWidget(suiButton2);
    buttons->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(boxes, 1);
    bottom->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(bottom);

    onSignal(grid_, &DataGrid::cellDoubleClicked, this, &Tslmsg_form::cxGrid1DBTableView1DblClick);
    onSignal(suiButton1, &QPushButton::clicked, this, &Tslmsg_form::suiButton1Click);
    onSignal(suiButton2, &QPushButton::clicked, this, &Tslmsg_form::suiButton2Click);

    // Opened last, once the grid is bound to the query.
    guard(this, [this] { templates::open(*ADOQuery1); });
}

bool Tslmsg_form::FormKeyPress(QKeyEvent* event)
{
    // Return and keypad Enter both move focus on; every other key goes to ModalDialog's handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return true;
    }
    return ModalDialog::FormKeyPress(event);
}

void Tslmsg_form::cxGrid1DBTableView1DblClick(int row)
{
    // A double-click outside the listed rows picks nothing and leaves the window open.
    if (row < 0 || row >= ADOQuery1->recordCount())
        return;
    // The row is made current first, so the message is read from the clicked row.
    ADOQuery1->setRow(row);
    ctx_.state.PickedTemplateText = ADOQuery1->text(u8("信息"));
    accept();
}

// A missing category or message keeps what was typed, so that the user can
// complete it; after a stored template the message box is emptied for the
// next one and the category stays.
void Tslmsg_form::suiButton1Click()
{
    if (suiEdit1->text().isEmpty() || suiMemo1->toPlainText().isEmpty()) {
        msg::error(this, u8("信息没有输入完整，不能保存！"));
        suiEdit1->setFocus();
        return;
    }
    templates::add(ctx_.dm.DataBase, suiEdit1->text(), suiMemo1->toPlainText());
    // Reopened after the insert, so the grid lists the new template.
    templates::open(*ADOQuery1);
    suiMemo1->clear();
    suiEdit1->setFocus();
}

void Tslmsg_form::suiButton2Click()
{
    reject();
}

} // namespace hb
