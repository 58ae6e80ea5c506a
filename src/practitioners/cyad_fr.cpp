/*
 * Enters one new practitioner. The constructor fills the sex and qualification lists, starts age
 * at "0" with a placeholder photo, connects the buttons, and has FormCreate set both dates to
 * today. A vehicle reaches the record only through suiButton3Click, which stores the pick in
 * vehicle_. Save checks the age, then both date boxes, and only then gathers every box through
 * readBoxes into one NewPractitioner for store_.add. The window closes with accept only after the
 * store call succeeds; any earlier refusal leaves the entries in place.
 */
#include "practitioners/cyad_fr.h"

#include "ui_cyad_fr.h"

#include "app/dmp.h"
#include "practitioners/placeholder.h"
#include "util/error.h"
#include "util/text.h"
#include "vehicles/image_fr.h"
#include "vehicles/slcl_fr.h"
#include "widgets/datebox.h"
#include "widgets/guard.h"
#include "widgets/msg.h"
#include "widgets/photobox.h"
#include "widgets/refusedbox.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>

namespace hb {

Tcyad_form::Tcyad_form(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tcyad_form>()), store_(ctx.dm)
{
    ui->setupUi(this);
    QFont title = ModalDialog::formFont();
    title.setPixelSize(24);
    title.setBold(true);
    ui->Label1->setFont(title);

    ui->suiComboBox1->addItems({u8("男"), u8("女")});
    ui->suiComboBox1->setCurrentIndex(0);
    ui->suiComboBox2->addItems(PractitionerStore::qualifications());
    // Index -1 plus empty edit text leaves no qualification chosen, so readBoxes reads an empty
    // qualification unless the user picks or types one.
    ui->suiComboBox2->setCurrentIndex(-1);
    ui->suiComboBox2->setEditText(QString());
    ui->suiEdit4->setText(QStringLiteral("0"));
    ui->cxImage1->setPicture(placeholderPhoto());

    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tcyad_form::suiButton1Click);
    onSignal(ui->suiButton2, &QPushButton::clicked, this, &Tcyad_form::suiButton2Click);
    onSignal(ui->suiButton3, &QPushButton::clicked, this, &Tcyad_form::suiButton3Click);
    onSignal(ui->cxImage1, &PhotoBox::doubleClicked, this, &Tcyad_form::cxImage1DblClick);
    guard(this, [this] { FormCreate(); });
}

Tcyad_form::~Tcyad_form() = default;

void Tcyad_form::FormCreate()
{
    ui->cxDateEdit1->setDate(QDate::currentDate());
    ui->cxDateEdit2->setDate(QDate::currentDate());
}

void Tcyad_form::suiButton3Click()
{
    // Only a vehicle picked here: one clicked earlier in another window is
    // not this practitioner's.
    if (std::optional<PickedVehicle> picked = pickVehicle(this, ctx_)) {
        vehicle_ = picked;
        ui->suiEdit1->setText(picked->plate);
    }
    // Focus moves to the archive-number box whether or not a vehicle was picked, including when
    // the picker was cancelled.
    ui->suiEdit11->setFocus();
}

NewPractitioner Tcyad_form::readBoxes() const
{
    NewPractitioner p;
    // With no vehicle picked, vehicleSerial and plate keep their default values in the
    // NewPractitioner.
    if (vehicle_) {
        p.vehicleSerial = vehicle_->serial;
        p.plate = vehicle_->plate;
    }
    p.archiveNumber = ui->suiEdit11->text();
    p.name = ui->suiEdit3->text();
    p.sex = ui->suiComboBox1->currentText();
    p.age = ui->suiEdit4->text();
    p.photo = ui->cxImage1->picture();
    p.idNumber = ui->suiEdit5->text();
    p.permitClass = ui->suiEdit6->text();
    p.qualification = ui->suiComboBox2->currentText();
    p.qualificationNumber = ui->suiEdit7->text();
    p.phone = ui->suiEdit8->text();
    p.address = ui->suiEdit9->text();
    p.remarks = ui->suiEdit10->text();
    p.validUntil = ui->cxDateEdit1->date();
    p.assessed = ui->cxDateEdit2->date();
    return p;
}

void Tcyad_form::suiButton1Click()
{
    // Checked before anything is written: a bad box stores nothing.
    const QString problem = PractitionerStore::ageProblem(ui->suiEdit4->text());
    if (!problem.isEmpty()) {
        msg::warning(this, problem);
        focusRefused(ui->suiEdit4);
        return;
    }
    // Each date box checks itself; when the first fails the second is not checked, and nothing is
    // saved.
    if (!ui->cxDateEdit1->check(this) || !ui->cxDateEdit2->check(this))
        return;
    // When guardSave reports failure the window stays open with every box as typed, so the user
    // can correct and save again.
    if (!guardSave(this, u8("从业人员信息没有保存。"), [this] { store_.add(readBoxes()); }))
        return;
    msg::info(this, u8("保存成功！"));
    accept();
}

void Tcyad_form::suiButton2Click()
{
    reject();
}

void Tcyad_form::cxImage1DblClick()
{
    // The image window works on the photo box itself, so a photo changed or removed there is what
    // readBoxes later reads.
    openModal<Timage_form>(this, ui->cxImage1);
}

} // namespace hb
