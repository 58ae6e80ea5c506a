/*
 * A dialog for editing named lists, one list per category. The left tree holds a root item with
 * one child per entry of DictionaryStore::categories(). Clicking a category loads its list into
 * store_, whose query the grid shows. The buttons add an entry, save, remove the highlighted
 * entry, or close the dialog. The grid can only be set up after setQuery, and entries are picked
 * by row through the GridSelection.
 */
#include "vehicles/zd_fr.h"

#include "ui_zd_fr.h"

#include "app/dmp.h"
#include "data/query.h"
#include "widgets/datagrid.h"
#include "widgets/gridselection.h"
#include "widgets/guard.h"
#include "widgets/msg.h"
#include "util/text.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace hb {

Tzd_form::Tzd_form(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tzd_form>()), store_(ctx.dm.DataBase, this)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);

    // The tree is two levels deep: the root item and the category items under it.
    auto* root = new QTreeWidgetItem(ui->tv1, {DictionaryStore::rootName()});
    for (const QString& category : DictionaryStore::categories())
        new QTreeWidgetItem(root, {category});

    DataGrid* grid = ui->cxGrid1;
    grid->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    // setQuery must come before setColumns and setFooter, because the grid creates its model in
    // setQuery and those calls use it.
    grid->setQuery(&store_.list());
    GridColumn name{u8("名称"), {}, {}, false, 0};
    name.editable = true;
    // The grid has a single column. It is made editable here, and the triggers below let a double
    // click, a click on a selected cell or a key press start the edit, since DataGrid turns all
    // edit triggers off.
    grid->setColumns({name});
    // The footer shows the number of rows under the name column.
    grid->setFooter({{u8("名称"), FooterCell::Count, {}}});
    grid->view()->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->view()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                  | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);

    // Entries are known by their row: two may have the same name.
    selection_ = new GridSelection(grid, QString());

    onSignal(ui->tv1, &QTreeWidget::itemClicked, this, &Tzd_form::tv1Click);
    onSignal(ui->SpeedButton1, &QPushButton::clicked, this, &Tzd_form::SpeedButton1Click);
    onSignal(ui->SpeedButton2, &QPushButton::clicked, this, &Tzd_form::SpeedButton2Click);
    onSignal(ui->SpeedButton3, &QPushButton::clicked, this, &Tzd_form::SpeedButton3Click);
    onSignal(ui->SpeedButton4, &QPushButton::clicked, this, &Tzd_form::SpeedButton4Click);

    // Called once at construction so the tree opens fully expanded.
    FormActivate();
}

Tzd_form::~Tzd_form() = default;

void Tzd_form::FormActivate()
{
    ui->tv1->expandAll();
}

void Tzd_form::tv1Click(QTreeWidgetItem* node)
{
    // Only an item whose parent is the root, that is a category, loads a list. Clicking the root
    // does nothing.
    if (node && node->parent() && !node->parent()->parent())
        store_.load(node->text(0));
}

void Tzd_form::SpeedButton1Click()
{
    // Adding needs a loaded category; otherwise the user gets a warning and nothing is added.
    if (!store_.isLoaded()) {
        msg::warning(this, u8("请先在左边选择一个类别！"));
        return;
    }
    QTreeWidgetItem* node = ui->tv1->currentItem();
    // The new entry gets the current tree item's text, or an empty string when no item is current.
    store_.add(node ? node->text(0) : QString());
    QAbstractItemView* view = ui->cxGrid1->view();
    // Puts the current cell on the last row of the view and focuses the grid so the user can type
    // at once.
    view->setCurrentIndex(view->model()->index(view->model()->rowCount() - 1, 0));
    view->setFocus();
}

void Tzd_form::SpeedButton2Click()
{
    // The info message appears only if save returns without throwing.
    store_.save();
    msg::info(this, u8("数据保存成功！"));
}

void Tzd_form::SpeedButton3Click()
{
    // The entry highlighted, named in the question, and no other.
    const int row = selection_->row();
    // The selection is demanded only when the list shows something: rows in the query or a pending
    // row. With an empty or unloaded list, remove(-1) runs after the question and reports that
    // nothing can be deleted.
    const bool listed = store_.isLoaded() && (store_.list().recordCount() > 0 || store_.pendingRow() >= 0);
    if (row < 0 && listed) {
        msg::warning(this, u8("请先选择要删除的名称！"));
        return;
    }
    QString question = u8("确定要删除此名称的数据吗？");
    // The entry's name is added to the question only when a row is highlighted.
    if (row >= 0)
        question += u8("\n名称：") + store_.nameAt(row);
    if (!msg::ask(this, question))
        return;
    if (store_.remove(row) == DictionaryStore::Removal::NothingToDelete)
        msg::warning(this, u8("没有数据可供删除！"));
}

void Tzd_form::SpeedButton4Click()
{
    close();
}

} // namespace hb
