#pragma once
#include <QString>
#include <QStringList>

class QObject;

namespace hb {

namespace data {
class Database;
class Query;
}

// The rules of the data dictionary (table DM_ZD): the pick lists of the
// vehicle entry window, one list per category. The store owns the list the
// dictionary window shows: one category's entries, with at most one pending
// change (a renamed or an added entry) until it is saved.
class DictionaryStore {
public:
    // The list query is created as a child of owner (the window that shows it).
    DictionaryStore(data::Database& db, QObject* owner);

    // The root of the category tree and the categories below it, in order.
    static QString rootName();
    static QStringList categories();

    // The trimmed names of one category, in stored order, as pick lists offer
    // them.
    static QStringList pickList(data::Database& db, const QString& category);

    data::Query& list() const { return *list_; }
    bool isLoaded() const;
    // Lists one category; a pending change is dropped.
    void load(const QString& category);

    // Stores the pending change first, then appends an entry "新名称" of the
    // category, pending until saved. Throws hb::Error when nothing is listed.
    void add(const QString& category);
    // Stores the pending change; false when there was none.
    bool save();

    // The name shown in a row of the list (the pending text in the row being
    // added or edited); empty for a row that is not listed.
    QString nameAt(int row) const;
    // The row being added, shown after the stored rows; -1 when none.
    int pendingRow() const;

    enum class Removal { Deleted, Dropped, NothingToDelete };
    // Deletes the entry in that row of the list, and that one only; the row
    // being added is dropped instead (no stored entry goes).
    Removal remove(int row);

private:
    data::Query* list_;
};

} // namespace hb
