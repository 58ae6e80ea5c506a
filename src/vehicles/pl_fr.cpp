/*
 * Sets one date column of the selected vehicles per button press. The constructor pairs each date
 * box with its button, column and message in rows_ and connects every button to update(). It also
 * hooks the two maintenance boxes, so that leaving one fills its next due date. FormCreate() then
 * shows today in every box and the selected count.
 */
#include "vehicles/pl_fr.h"

#include "ui_pl_fr.h"

#include "app/dmp.h"
#include "widgets/datebox.h"
#include "widgets/guard.h"
#include "widgets/msg.h"
#include "widgets/onexit.h"
#include "util/text.h"

#include <QDate>

namespace hb {

Tpl_form::Tpl_form(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tpl_form>()), store_(ctx.dm)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Tpl_form"));

    // The columns here match batchDateColumns() one by one; a column missing there makes
    // setSelectedDate() throw hb::Error instead of updating.
    rows_ = {
        {ui->cxDateEdit3, ui->suiButton10, u8("行车证年审日期"), u8("行车证审验日期更新成功！")},
        {ui->cxDateEdit1, ui->suiButton11, u8("营运证年审日期"), u8("营运证审验日期更新成功！")},
        {ui->cxDateEdit2, ui->suiButton12, u8("二级维护日期"), u8("二级维护日期更新成功！")},
        {ui->cxDateEdit8, ui->suiButton13, u8("下次到期日期"), u8("二级维护日期更新成功！")},
        {ui->cxDateEdit18, ui->suiButton18, u8("到期时间"), u8("交强险到期日期更新成功！")},
        {ui->cxDateEdit19, ui->suiButton19, u8("到期日期"), u8("商业险到期时间更新成功！")},
        {ui->cxDateEdit4, ui->suiButton4, u8("罐体检验日期"), u8("罐体检测日期更新成功！")},
        {ui->cxDateEdit9, ui->suiButton21, u8("罐体下次检验日期"), u8("罐体检测日期更新成功！")},
        {ui->cxDateEdit10, ui->suiButton1, u8("行车证年审日期挂"), u8("行车证审验日期更新成功！")},
        {ui->cxDateEdit11, ui->suiButton2, u8("营运证年审日期挂"), u8("营运证审验日期更新成功！")},
        {ui->cxDateEdit12, ui->suiButton3, u8("二级维护日期挂"), u8("二级维护日期更新成功！")},
        {ui->cxDateEdit16, ui->suiButton14, u8("下次到期日期挂"), u8("二级维护日期更新成功！")},
        {ui->cxDateEdit21, ui->suiButton23, u8("到期时间挂"), u8("交强险到期日期更新成功！")},
        {ui->cxDateEdit22, ui->suiButton7, u8("到期日期挂"), u8("商业险到期时间更新成功！")},
    };
    for (const Row& row : rows_)
        connect(row.button, &QPushButton::clicked, this, [this, row] { guard(this, [&] { update(row); }); });
    onExit(ui->cxDateEdit2, [this] { cxDateEdit2Exit(); });
    onExit(ui->cxDateEdit12, [this] { cxDateEdit12Exit(); });
    onSignal(ui->suiButton5, &QPushButton::clicked, this, &Tpl_form::suiButton5Click);

    guard(this, [this] { FormCreate(); });
}

Tpl_form::~Tpl_form() = default;

void Tpl_form::FormCreate()
{
    for (const Row& row : rows_)
        row.box->setDate(QDate::currentDate());
    ui->Label5->setText(u8("本次选中") + QString::number(store_.selectedCount()) + u8("条记录。"));
}

int Tpl_form::maintenanceCycle() const
{
    return ui->cxSpinEdit1->value();
}

void Tpl_form::update(const Row& row)
{
    // A date box holding no real date changes no vehicle.
    if (!row.box->check(this))
        return;
    if (row.box->isEmpty()) {
        msg::warning(this, row.box->label() + u8("：请先填写日期！"));
        return;
    }
    // The update covers every vehicle with 选择 = 1 at this moment, not only the count shown when
    // the window opened.
    store_.setSelectedDate(row.column, row.box->date());
    msg::info(this, row.message);
}

void Tpl_form::cxDateEdit2Exit()
{
    const QDate maintained = ui->cxDateEdit2->date();
    if (maintained.isValid())
        ui->cxDateEdit8->setDate(maintained.addDays(30 * maintenanceCycle()));
}

void Tpl_form::cxDateEdit12Exit()
{
    const QDate maintained = ui->cxDateEdit12->date();
    if (maintained.isValid())
        ui->cxDateEdit16->setDate(maintained.addDays(30 * maintenanceCycle()));
}

void Tpl_form::suiButton5Click()
{
    close();
}

} // namespace hb
