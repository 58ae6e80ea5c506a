/*
 * Keeps the data dictionary window's list query and builds the pick lists over table DM_ZD. Every
 * read goes through select(), which rebuilds a query for one 类别. add(), save() and remove() track
 * the single pending change through the query's state, and pendingRow() and nameAt() turn that
 * state into rows of the shown list.
 */
#include "vehicles/dictionarystore.h"

#include "data/display.h"
#include "data/query.h"
#include "util/error.h"
#include "util/text.h"

namespace hb {

namespace {
// Clearing the text and the parameters first lets the same query be reopened for another category
// without the earlier statement or binding staying on it.
void select(data::Query& q, const QString& category)
{
    q.close();
    q.clear();
    q.clearParams();
    q.add(QStringLiteral("select * from DM_ZD where 类别=:lb"));
    q.setParam(QStringLiteral("lb"), category);
    q.open();
}
} // namespace

DictionaryStore::DictionaryStore(data::Database& db, QObject* owner) : list_(new data::Query(db, owner))
{
    list_->setObjectName(QStringLiteral("ADOQuery1"));
}

QString DictionaryStore::rootName()
{
    return u8("数据字典");
}

QStringList DictionaryStore::categories()
{
    return {u8("车牌号码"), u8("车辆厂牌"), u8("保险公司")};
}

QStringList DictionaryStore::pickList(data::Database& db, const QString& category)
{
    // A query of its own, so filling a pick list leaves the window's list and its pending change
    // alone.
    data::Query q(db);
    select(q, category);
    QStringList names;
    for (q.first(); !q.eof(); q.next())
        names << q.text(u8("名称")).trimmed();
    return names;
}

bool DictionaryStore::isLoaded() const
{
    return list_->isActive();
}

void DictionaryStore::load(const QString& category)
{
    select(*list_, category);
}

void DictionaryStore::add(const QString& category)
{
    if (!isLoaded())
        throw hb::Error(u8("请先在左边选择一个类别！"));
    save();
    list_->append();
    list_->setField(u8("类别"), category);
    list_->setField(u8("名称"), u8("新名称"));
}

bool DictionaryStore::save()
{
    // Browse means nothing is pending; an Edit or an Insert is posted.
    if (!isLoaded() || list_->state() == data::Query::State::Browse)
        return false;
    list_->post();
    return true;
}

int DictionaryStore::pendingRow() const
{
    // The appended row comes after the stored ones: with three stored entries, the pending row is
    // 3.
    return isLoaded() && list_->state() == data::Query::State::Insert ? list_->recordCount() : -1;
}

QString DictionaryStore::nameAt(int row) const
{
    if (!isLoaded() || row < 0)
        return QString();
    if (row == pendingRow() || (row == list_->row() && list_->state() == data::Query::State::Edit))
        return list_->text(u8("名称"));
    if (row >= list_->recordCount())
        return QString();
    return data::display::text(list_->value(row, list_->columnIndex(u8("名称"))));
}

DictionaryStore::Removal DictionaryStore::remove(int row)
{
    if (isLoaded() && row >= 0 && row == pendingRow()) {
        list_->cancel();
        return Removal::Dropped;
    }
    if (!isLoaded() || row < 0 || row >= list_->recordCount())
        return Removal::NothingToDelete;
    list_->setRow(row); // stores a pending rename of another row first
    list_->remove();
    return Removal::Deleted;
}

} // namespace hb
