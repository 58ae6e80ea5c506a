/*
 * Lists vehicles in a five-column grid, loading every vehicle on creation and the search for the
 * edit box text on each change. A click copies the row's serial, plate and owner into picked_ and
 * into the application state; a double-click does the same and then accepts. pickVehicle() runs
 * the picker modally and returns picked_, so the result is the latest click of that run.
 */
#include "vehicles/slcl_fr.h"

#include "ui_slcl_fr.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "data/query.h"
#include "widgets/datagrid.h"
#include "widgets/guard.h"
#include "util/text.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

namespace hb {

Tslcl_form::Tslcl_form(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tslcl_form>())
{
    ui->setupUi(this);
    QFont font = ModalDialog::formFont();
    QStringList families = font.families();
    // Putting MS Sans Serif first makes it the preferred family, with the form font's own families
    // kept as fallbacks.
    families.prepend(QStringLiteral("MS Sans Serif"));
    font.setFamilies(families);
    setFont(font);

    ADOQuery1 = new data::Query(ctx_.dm.DataBase, this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    DataGrid* grid = ui->cxGrid1;
    grid->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    grid->setQuery(ADOQuery1);
    QList<GridColumn> columns;
    for (const char* field : {"车号", "车型", "吨位", "姓名", "手机号"}) {
        GridColumn c;
        c.field = u8(field);
        columns << c;
    }
    grid->setColumns(columns);
    grid->setFooter({{u8("车号"), FooterCell::Count, {}}});
    grid->view()->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    onSignal(ui->suiEdit1, &QLineEdit::textChanged, this, &Tslcl_form::suiEdit1Change);
    onSignal(grid, &DataGrid::cellClicked, this, &Tslcl_form::cxGrid1DBTableView1CellClick);
    onSignal(grid, &DataGrid::cellDoubleClicked, this, &Tslcl_form::cxGrid1DBTableView1CellDblClick);
    guard(this, [this] { FormCreate(); });
}

Tslcl_form::~Tslcl_form() = default;

void Tslcl_form::FormCreate()
{
    picklist::load(*ADOQuery1, false);
}

void Tslcl_form::suiEdit1Change()
{
    picklist::load(*ADOQuery1, true, ui->suiEdit1->text());
}

void Tslcl_form::cxGrid1DBTableView1CellClick(int row)
{
    // A row outside the loaded records is ignored and the earlier pick stays; a double-click on
    // such a row still accepts with that earlier pick.
    if (row < 0 || row >= ADOQuery1->recordCount())
        return;
    ADOQuery1->setRow(row);
    picked_ = PickedVehicle{ADOQuery1->text(u8("序列号")), ADOQuery1->text(u8("车号")), ADOQuery1->text(u8("姓名"))};
    ctx_.state.PickedVehicleSerial = picked_->serial;
    ctx_.state.PickedVehiclePlate = picked_->plate;
    ctx_.state.PickedVehicleOwner = picked_->owner;
}

void Tslcl_form::cxGrid1DBTableView1CellDblClick(int row)
{
    cxGrid1DBTableView1CellClick(row);
    accept();
}

// The picker does not see keys before its controls.
bool Tslcl_form::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    return ModalDialog::eventFilter(watched, event);
}

// Esc and Enter are the window's own only while no control has the focus;
// otherwise the dialog's usual handling applies (Esc still closes).
bool Tslcl_form::FormKeyPress(QKeyEvent* event)
{
    QWidget* focus = focusWidget();
    // The window itself having the focus counts as no control having it.
    if (focus && focus != this)
        return false;
    return ModalDialog::FormKeyPress(event);
}

std::optional<PickedVehicle> pickVehicle(QWidget* opener, AppContext& ctx)
{
    // The picker lives on the stack and is destroyed on return; picked() is copied into the
    // returned optional before that.
    Tslcl_form picker(ctx, opener);
    execModal(&picker);
    return picker.picked();
}

} // namespace hb
