#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

#include <span>

class QWidget;

namespace hb {

// The boxes of a vehicle record, shared by the entry window and the edit
// window: which column each box feeds, how the entry window converts its
// text, what it starts with and what it keeps after a save. Both windows
// wire their boxes from this one table, by the boxes' object names.
namespace carfields {

// How the entry window turns a box into a column value.
enum class Entry {
    ArchiveNumber, // 档案号: digits only
    Text,          // as typed, without trimming
    Number,        // a decimal number with "."; empty or other text is refused
    Date,          // the date value of the date box
    BoxText,       // the displayed "yyyy-MM-dd" text of the date box
    Memo,          // all lines as one text
    Picture,       // JPEG bytes; an empty box leaves the column empty
};

// What the entry window's box holds when it is ready for the next vehicle.
enum class After {
    Keep,    // unchanged from the stored vehicle
    Reset,   // back to its start value (empty, "0", "0.00", no picture)
    Advance, // the archive number plus 1
};

// The pick list an entry combo box offers.
enum class List { None, Plates, Brands, Insurers, Colours };

struct Field {
    const char* column;   // carinfo column
    const char* label;    // how messages name the box
    const char* entryBox; // box of the entry window
    Entry entry;
    const char* start;    // start text of a text or number box
    After after;
    List list;
    int maxLength;        // 0: no limit
    const char* editBox;  // box of the edit window
    const char* alsoColumn = nullptr; // the entry writes the same value here too
    bool alsoOnEdit = false;          // and the edit window keeps alsoColumn in step with it
};

// Every label names one box: no two fields share one.
std::span<const Field> fields();

// True for a money column (kept to 1/10000, at most 1e11): its box takes the
// money rule.
bool isMoney(const Field& field);

// Data-dictionary categories of the pick lists; the colours are fixed.
QString category(List list);
QStringList colours();

// The empty date of a vehicle record.
QDate emptyDate();

// Text of a text, combo, memo or date box.
QString boxText(const QWidget* box);
// Fills a text, combo or memo box (not a user edit).
void setBoxText(QWidget* box, const QString& text);

// The value the entry window stores for a field; throws hb::Error naming the
// box's label when its text does not convert.
QVariant entryValue(const Field& field, const QWidget* box);

// A text of digits only (blanks around it allowed) read as a whole number;
// false for anything else, a sign or an overflow included.
bool parseWholeNumber(const QString& text, qlonglong* value);

} // namespace carfields

} // namespace hb
