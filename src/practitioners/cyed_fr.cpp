/*
 * Edits one stored practitioner in data-bound boxes. The constructor builds a query on the
 * application database and a Binder that ties each box to a named column. FormCreate then has
 * openRecord load the row whose serial is in ctx_.state.SelectedSerial, and it locks the boxes and
 * the vehicle button for a read-only user. On save, nothing changed means success without a
 * database call. Otherwise the row must still exist, a changed age must pass ageProblem and the
 * binder's own checks must pass. Then store_.saveEdit runs the binder's post together with the
 * vehicle picked here, if any.
 */
#include "practitioners/cyed_fr.h"

#include "ui_cyed_fr.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "data/query.h"
#include "util/error.h"
#include "util/text.h"
#include "vehicles/image_fr.h"
#include "vehicles/slcl_fr.h"
#include "widgets/binder.h"
#include "widgets/datebox.h"
#include "widgets/guard.h"
#include "widgets/msg.h"
#include "widgets/photobox.h"
#include "widgets/refusedbox.h"

#include <QComboBox>
#include <QLineEdit>

namespace hb {

Tcyed_form::Tcyed_form(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tcyed_form>()), store_(ctx.dm)
{
    ui->setupUi(this);
    QFont title = ModalDialog::formFont();
    title.setPixelSize(24);
    title.setBold(true);
    ui->Label1->setFont(title);
    ui->suiDBComboBox2->addItems(PractitionerStore::qualifications());
    // The box bound to 电话 takes at most 11 characters.
    ui->suiDBEdit7->setMaxLength(11);

    ADOQuery1 = new data::Query(ctx_.dm.DataBase, this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    DataSource1 = new Binder(ADOQuery1, this);
    DataSource1->bind(ui->suiDBEdit1, u8("档案号"));
    DataSource1->bind(ui->suiDBEdit2, u8("姓名"));
    DataSource1->bind(ui->suiDBComboBox1, u8("性别"));
    DataSource1->bind(ui->suiDBEdit3, u8("年龄"));
    DataSource1->bind(ui->suiDBEdit4, u8("身份证号"));
    DataSource1->bind(ui->suiDBEdit5, u8("驾驶证类别"));
    DataSource1->bind(ui->suiDBComboBox2, u8("从业资格"));
    DataSource1->bind(ui->suiDBEdit6, u8("从业资格证号"));
    DataSource1->bind(ui->suiDBEdit7, u8("电话"));
    DataSource1->bind(ui->suiDBEdit8, u8("地址"));
    DataSource1->bind(ui->suiDBEdit9, u8("备注"));
    DataSource1->bind(ui->cxDBDateEdit1, u8("从业资格有效期"));
    DataSource1->bind(ui->cxDBDateEdit2, u8("诚信考核日期"));
    DataSource1->bind(ui->cxDBImage1, u8("照片"));

    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tcyed_form::suiButton1Click);
    onSignal(ui->suiButton2, &QPushButton::clicked, this, &Tcyed_form::suiButton2Click);
    onSignal(ui->suiButton3, &QPushButton::clicked, this, &Tcyed_form::suiButton3Click);
    onSignal(ui->cxDBImage1, &PhotoBox::doubleClicked, this, &Tcyed_form::cxDBImage1DblClick);
    guard(this, [this] { FormCreate(); });
}

Tcyed_form::~Tcyed_form() = default;

void Tcyed_form::FormCreate()
{
    openRecord();
    // A user who may not change records changes no box, no photo and not
    // the vehicle either.
    if (ctx_.state.readOnly()) {
        DataSource1->setReadOnly(true);
        ui->suiButton3->setEnabled(false);
    }
}

void Tcyed_form::openRecord()
{
    PractitionerStore::openRecord(*ADOQuery1, ctx_.state.SelectedSerial);
    DataSource1->load();
    // A vehicle picked in this window wins over the stored 所驾车号, so a reload after a failed save
    // still shows the pick; with no row found the box is empty.
    ui->suiEdit1->setText(vehicle_ ? vehicle_->plate
                                   : (ADOQuery1->eof() ? QString() : ADOQuery1->text(u8("所驾车号"))));
}

void Tcyed_form::suiButton3Click()
{
    if (std::optional<PickedVehicle> picked = pickVehicle(this, ctx_)) {
        vehicle_ = picked;
        ui->suiEdit1->setText(picked->plate);
    }
    ui->suiDBEdit1->setFocus();
}

void Tcyed_form::suiButton1Click()
{
    // No changed box and no picked vehicle: reported as saved without touching the database.
    if (!DataSource1->isModified() && !vehicle_) {
        msg::info(this, u8("保存成功！"));
        accept();
        return;
    }
    // The record may have been deleted since the window opened.
    if (ADOQuery1->eof() || !store_.isStored(ADOQuery1->text(u8("序列号")))) {
        msg::warning(this, u8("找不到这个从业人员的档案（可能已被删除），修改没有保存！"));
        return;
    }
    // Age is checked only when that field was edited, so a stored age that fails the rule does not
    // block saving other fields.
    if (DataSource1->modifiedFields().contains(u8("年龄"))) {
        const QString problem = PractitionerStore::ageProblem(ui->suiDBEdit3->text());
        if (!problem.isEmpty()) {
            msg::warning(this, problem);
            focusRefused(ui->suiDBEdit3);
            return;
        }
    }
    if (!DataSource1->check(this))
        return;
    // The boxes and the vehicle are saved together or not at all.
    bool posted = false;
    // posted becomes true only after DataSource1->post returns inside saveEdit; after a failure it
    // tells whether the row had already been written.
    if (!guardSave(this, u8("从业人员信息没有保存。"), [this, &posted] {
            store_.saveEdit(*ADOQuery1, [this, &posted] {
                DataSource1->post();
                posted = true;
            }, vehicle_);
        })) {
        // A value the database refused leaves the input in the boxes; a
        // failure after the row was written shows the record as stored.
        if (posted)
            openRecord();
        return;
    }
    msg::info(this, u8("保存成功！"));
    accept();
}

void Tcyed_form::suiButton2Click()
{
    reject();
}

void Tcyed_form::cxDBImage1DblClick()
{
    openModal<Timage_form>(this, ui->cxDBImage1);
}

} // namespace hb
