/*
 * Runs the new-vehicle entry window from the shared carfields table. The constructor and
 * FormCreate set up every box by its object name. readBoxes turns all the boxes into one
 * NewVehicle, and the add button hands it to VehicleStore. After each stored vehicle the window
 * shows the next archive number, keeps it in the application state and resets the boxes marked
 * Reset, so one open window can take vehicle after vehicle. A box that does not convert, or a
 * store that refuses, is reported with WrongData and leaves the typed input in place.
 */
#include "vehicles/carinfo_add.h"

#include "ui_carinfo_add.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "util/error.h"
#include "vehicles/carfields.h"
#include "vehicles/dictionarystore.h"
#include "vehicles/image_fr.h"
#include "widgets/datebox.h"
#include "widgets/guard.h"
#include "widgets/msg.h"
#include "widgets/photobox.h"
#include "widgets/refusedbox.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>

namespace hb {

using carfields::Entry;
using carfields::Field;
using carfields::List;

namespace {
const QString WrongData = QStringLiteral("添加的数据有误，请检查！");
}

Tcarinfo_add::Tcarinfo_add(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tcarinfo_add>()), store_(ctx.dm)
{
    ui->setupUi(this);

    // Each field's box is found by its object name, and box() throws when one is missing, so the
    // table and the form must name the same boxes. maxLength reaches only line edits and the line
    // edit of a combo box; other boxes ignore it.
    for (const Field& f : carfields::fields()) {
        QWidget* b = box(f.entryBox);
        if (f.maxLength > 0) {
            if (auto* e = qobject_cast<QLineEdit*>(b))
                e->setMaxLength(f.maxLength);
            else if (auto* c = qobject_cast<QComboBox*>(b))
                c->lineEdit()->setMaxLength(f.maxLength);
        }
        if (f.list == List::Colours) {
            auto* c = qobject_cast<QComboBox*>(b);
            // The colour list is fixed, so it is filled once here, while the dictionary lists come
            // from the database in fillPickLists.
            c->addItems(carfields::colours());
        }
        // Only text and number boxes get a start text here; for example, a number field whose
        // start is "0.00" shows that text before anything is typed.
        if (f.entry == Entry::Text || f.entry == Entry::Number)
            carfields::setBoxText(b, QString::fromUtf8(f.start));
    }

    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tcarinfo_add::suiButton1Click);
    onSignal(ui->suiButton2, &QPushButton::clicked, this, &Tcarinfo_add::suiButton2Click);
    onSignal(ui->cxImage1, &PhotoBox::doubleClicked, this, &Tcarinfo_add::cxImage1DblClick);
    onSignal(ui->cxImage2, &PhotoBox::doubleClicked, this, &Tcarinfo_add::cxImage2DblClick);
    onSignal(ui->cxImage3, &PhotoBox::doubleClicked, this, &Tcarinfo_add::cxImage3DblClick);
    guard(this, [this] { FormCreate(); });
}

Tcarinfo_add::~Tcarinfo_add() = default;

// Throws instead of returning null, so every caller may use the result without a check.
QWidget* Tcarinfo_add::box(const char* name) const
{
    auto* b = findChild<QWidget*>(QString::fromUtf8(name));
    if (!b)
        throw hb::Error(QStringLiteral("录入窗口缺少输入框 %1").arg(QString::fromUtf8(name)));
    return b;
}

void Tcarinfo_add::FormCreate()
{
    // Both the items and the edit text are cleared, so the pick lists below are added to empty
    // boxes.
    for (QComboBox* c : {ui->suiComboBox1, ui->suiComboBox3, ui->suiComboBox2, ui->suiComboBox4}) {
        c->clear();
        c->setEditText(QString());
    }
    fillPickLists();
    // Both date kinds start at the record's empty date, not at today.
    for (const Field& f : carfields::fields())
        if (f.entry == Entry::Date || f.entry == Entry::BoxText)
            qobject_cast<DateBox*>(box(f.entryBox))->setDate(carfields::emptyDate());
    // The store chooses the number to offer, given the one the application state kept from the
    // last save.
    ui->suiEdit0->setText(store_.offeredArchiveNumber(ctx_.state.archiveNumber));
}

void Tcarinfo_add::fillPickLists()
{
    // Colours are left out because their list is fixed. Each dictionary category is read once and
    // added to every field that uses that list.
    for (List list : {List::Plates, List::Brands, List::Insurers}) {
        const QStringList names = DictionaryStore::pickList(ctx_.dm.DataBase, carfields::category(list));
        for (const Field& f : carfields::fields())
            if (f.list == list) {
                auto* c = qobject_cast<QComboBox*>(box(f.entryBox));
                // Adding items to an empty editable combo box makes the first item current, which
                // replaces the edit text; saving and restoring it keeps what was typed.
                const QString typed = c->currentText();
                c->addItems(names);
                carfields::setBoxText(c, typed);
            }
    }
}

bool Tcarinfo_add::readBoxes(NewVehicle* vehicle)
{
    // Every box is converted before anything is written: a box that does not
    // convert stores nothing.
    for (const Field& f : carfields::fields()) {
        QWidget* b = box(f.entryBox);
        QVariant v;
        try {
            v = carfields::entryValue(f, b);
        } catch (const hb::Error& e) {
            msg::error(this, WrongData + QStringLiteral("\n") + e.text());
            focusRefused(b);
            return false;
        }
        // The archive number goes into vehicle->number, not into the column list.
        if (f.entry == Entry::ArchiveNumber) {
            vehicle->number = v.toLongLong();
            continue;
        }
        vehicle->values.emplace_back(QString::fromUtf8(f.column), v);
        // A field with alsoColumn adds two pairs that carry the same converted value.
        if (f.alsoColumn)
            vehicle->values.emplace_back(QString::fromUtf8(f.alsoColumn), v);
    }
    vehicle->plate = ui->suiComboBox1->currentText();
    vehicle->trailerPlate = ui->suiComboBox3->currentText();
    return true;
}

void Tcarinfo_add::suiButton1Click()
{
    // Only these two boxes are required here. Any other empty box still goes through conversion,
    // where a Number field refuses empty text.
    if (ui->suiEdit1->text().isEmpty() || ui->suiEdit3->text().isEmpty()) {
        msg::warning(this, QStringLiteral("信息没有填写完整，不能进行添加！"));
        return;
    }
    NewVehicle vehicle;
    if (!readBoxes(&vehicle))
        return;
    AddedVehicle added;
    try {
        // On failure nothing moves on: the boxes and the offered number stay as they are, so the
        // user can correct them and press again.
        added = store_.add(vehicle);
    } catch (const hb::Error& e) {
        msg::error(this, WrongData + QStringLiteral("\n") + e.text() + QStringLiteral("\n车辆信息没有保存。"));
        return;
    }

    // The vehicle is stored: from here on the window moves on to the next
    // vehicle whatever happens, so that pressing "添加" again cannot store it twice.
    ui->suiEdit0->setText(QString::number(added.next));
    // The application state keeps the number as the box's text, and FormCreate offers it from
    // there.
    ctx_.state.archiveNumber = ui->suiEdit0->text();
    // A non-empty counterProblem still means the vehicle was stored. The warning gives its archive
    // number before the problem text.
    if (added.counterProblem.isEmpty())
        msg::info(this, QStringLiteral("车辆信息添加完毕！"));
    else
        msg::warning(this, QStringLiteral("车辆信息已添加（档案号 %1）。\n").arg(added.number) + added.counterProblem);
    // The Advance field was already set from added.next above, and Keep fields are left alone, so
    // only Reset fields change here.
    resetBoxes();
    ui->suiEdit1->setFocus();
}

void Tcarinfo_add::resetBoxes()
{
    for (const Field& f : carfields::fields()) {
        if (f.after != carfields::After::Reset)
            continue;
        QWidget* b = box(f.entryBox);
        if (auto* p = qobject_cast<PhotoBox*>(b))
            p->setPicture(QByteArray());
        else
            carfields::setBoxText(b, QString::fromUtf8(f.start));
    }
}

void Tcarinfo_add::suiButton2Click()
{
    close();
}

void Tcarinfo_add::cxImage1DblClick()
{
    // Each photo double-click opens the same picture window on its own box.
    openModal<Timage_form>(this, ui->cxImage1);
}

void Tcarinfo_add::cxImage2DblClick()
{
    openModal<Timage_form>(this, ui->cxImage2);
}

void Tcarinfo_add::cxImage3DblClick()
{
    openModal<Timage_form>(this, ui->cxImage3);
}

} // namespace hb
