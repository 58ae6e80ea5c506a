#include "vehicles/carinfo_edit.h"

#include "ui_carinfo_edit.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "data/query.h"
#include "vehicles/carfields.h"
#include "vehicles/image_fr.h"
#include "widgets/binder.h"
#include "widgets/datebox.h"
#include "widgets/guard.h"
#include "widgets/msg.h"
#include "widgets/photobox.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace hb {

Tcarinfo_edit::Tcarinfo_edit(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tcarinfo_edit>()), store_(ctx.dm)
{
    ui->setupUi(this);
    ADOQuery1 = new data::Query(ctx_.dm.DataBase, this);
    DataSource1 = new Binder(ADOQuery1, this);

    for (const carfields::Field& f : carfields::fields()) {
        QWidget* b = findChild<QWidget*>(QString::fromUtf8(f.editBox));
        const QString column = QString::fromUtf8(f.column);
        // Messages name the box as the entry window does: the tractor's and
        // the trailer's boxes apart.
        if (b)
            b->setAccessibleName(QString::fromUtf8(f.label));
        if (auto* d = qobject_cast<DateBox*>(b))
            DataSource1->bind(d, column);
        else if (auto* e = qobject_cast<QLineEdit*>(b))
            DataSource1->bind(e, column);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(b))
            DataSource1->bind(m, column);
        else if (auto* p = qobject_cast<PhotoBox*>(b))
            DataSource1->bind(p, column);
        else
            qFatal("vehicle edit window: no box %s", f.editBox);
    }

    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tcarinfo_edit::suiButton1Click);
    onSignal(ui->suiButton2, &QPushButton::clicked, this, &Tcarinfo_edit::suiButton2Click);
    onSignal(ui->cxDBImage1, &PhotoBox::doubleClicked, this, &Tcarinfo_edit::cxDBImage1DblClick);
    onSignal(ui->cxDBImage2, &PhotoBox::doubleClicked, this, &Tcarinfo_edit::cxDBImage2DblClick);
    onSignal(ui->cxDBImage3, &PhotoBox::doubleClicked, this, &Tcarinfo_edit::cxDBImage3DblClick);
    guard(this, [this] { FormCreate(); });
}

Tcarinfo_edit::~Tcarinfo_edit() = default;

void Tcarinfo_edit::FormCreate()
{
    openRecord();
    // Decided once: a user who may not change records cannot change the
    // boxes, the photos included.
    if (ctx_.state.readOnly())
        DataSource1->setReadOnly(true);
}

void Tcarinfo_edit::openRecord()
{
    VehicleStore::openRecord(*ADOQuery1, ctx_.state.SelectedSerial);
    DataSource1->load();
}

void Tcarinfo_edit::suiButton1Click()
{
    if (!DataSource1->isModified()) {
        DataSource1->cancel();
        accept();
        return;
    }
    // The record may have been deleted since the window opened: then there is
    // nothing to change, and the user is told so instead of seeing a save.
    if (!ADOQuery1->isActive() || ADOQuery1->eof() || !store_.isStored(ADOQuery1->text(QStringLiteral("序列号")))) {
        DataSource1->cancel();
        msg::warning(this, QStringLiteral("找不到这辆车的档案（可能已被删除），修改没有保存！"));
        accept();
        return;
    }
    // A box its column cannot take is named, and gets the focus with its
    // text selected for the correction.
    if (!DataSource1->check(this))
        return;
    // The row and its log entry are saved together or not at all.
    bool posted = false;
    if (!guardSave(this, QStringLiteral("车辆信息没有保存。"), [this, &posted] {
            store_.saveEdit(*ADOQuery1, [this, &posted] {
                const bool changed = DataSource1->post();
                posted = true;
                return changed;
            });
        })) {
        // A value the database refused leaves the input in the boxes; a
        // failure after the row was written shows the record as stored.
        if (posted)
            openRecord();
        return;
    }
    accept();
}

void Tcarinfo_edit::suiButton2Click()
{
    reject();
}

void Tcarinfo_edit::viewPicture(PhotoBox* box)
{
    openModal<Timage_form>(this, box);
}

void Tcarinfo_edit::cxDBImage1DblClick()
{
    viewPicture(ui->cxDBImage1);
}

void Tcarinfo_edit::cxDBImage2DblClick()
{
    viewPicture(ui->cxDBImage2);
}

void Tcarinfo_edit::cxDBImage3DblClick()
{
    viewPicture(ui->cxDBImage3);
}

} // namespace hb
