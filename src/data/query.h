#pragma once
#include "data/database.h"
#include "data/statement.h"

#include <QBitArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVarLengthArray>
#include <QVariant>

#include <optional>
#include <vector>

namespace hb {

namespace data {

class PackedRowBuilder;
class Statement;

// A statement with named parameters and, once opened, a static snapshot of its
// rows with a current row. Rows of real tables can be edited, appended and
// deleted; the change reaches the table row at once. Picture columns of real
// tables are read from the file only when a value is asked for.
class Query : public QObject {
    Q_OBJECT
public:
    enum class State { Browse, Edit, Insert };

    explicit Query(Database& db, QObject* parent = nullptr);
    ~Query() override;

    Database& database() const { return *db_; }

    // Statement text: lines are joined with line breaks.
    void clear();
    void add(const QString& line);
    void setSql(const QString& sql);
    QString sql() const { return sql_; }

    // Named parameter (":name" in the text, matched without regard to case).
    // QDate/QDateTime become "yyyy-MM-dd"/"yyyy-MM-dd HH:mm:ss", QByteArray a
    // binary value (empty: no value), doubles are kept to four decimals, a
    // text is stored whole (a NUL character included). An infinite number or
    // NaN throws DataError.
    void setParam(const QString& name, const QVariant& value);
    void clearParams();
    const QHash<QString, QVariant>& params() const { return params_; }

    // Runs a statement that returns rows; a statement without a result set
    // fails without being run. Positions on the first row. An open query
    // need not be closed first: its rows are replaced in one reset.
    void open();
    // open() for a statement typed by hand, which may return rows without
    // end: keeps only the first `keep` rows and counts the others; *total
    // gets the rows read. Interrupted by a ProgressScope, it keeps the rows
    // read so far and sets *interrupted instead of failing.
    void openBounded(int keep, qint64* total, bool* interrupted);
    // Runs statements that return no rows; returns the rows changed.
    int execute();
    void close();
    bool isActive() const { return active_; }
    // Throws DataError("数据集没有打开") when the query is closed.
    void requireActive() const;

    // Result.
    int recordCount() const { return int(rows_.size()); }
    int columnCount() const { return int(visible_.size()); }
    QString columnName(int col) const;
    ColumnKind columnKind(int col) const;
    // A number column declared as money (shown with two decimals).
    bool isMoney(int col) const;
    int columnIndex(const QString& name) const; // -1 when absent
    QStringList columnNames() const;
    QVariant value(int row, int col) const;     // Date -> QDate, DateTime -> QDateTime
    double number(int row, int col) const;      // value(row, col).toDouble(), for sums
    // Picture size in bytes without reading it (0: no picture).
    qint64 imageSize(int row, int col) const;

    // Current row.
    int row() const { return cur_; }
    void setRow(int row);
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return cur_ >= recordCount() || rows_.empty(); }
    bool bof() const { return cur_ <= 0; }

    // Fields of the current row (or of the edit buffer); unknown names throw.
    QVariant field(const QString& name) const;
    QString text(const QString& name) const; // as display::text shows it
    bool isNull(const QString& name) const;

    // Editing of the current row.
    State state() const { return state_; }
    void edit();
    void append();
    // Converts the value to the column's kind; a value the column cannot take
    // (an infinite number or NaN included) throws DataError.
    void setField(const QString& name, const QVariant& value);
    bool isModified() const { return state_ != State::Browse && changed_.count(true) > 0; }
    void post();
    void cancel();
    void remove();

    // First row whose column equals value exactly; makes it current.
    bool locate(const QString& column, const QVariant& value);

signals:
    void aboutToReset();     // the rows are about to change wholesale
    void reset();            // opened, closed, a row appended or removed
    void rowChanged(int row);   // the current row moved (also right after open)
    void rowUpdated(int row);   // a posted edit changed a row's values
    void stateChanged();

private:
    void fill();   // runs the statement into the emptied query
    void drop();   // empties the query without telling the views
    struct Column {
        QString name;
        ColumnKind kind = ColumnKind::Text;
        int physical = -1;    // column of the statement's result
        int source = -1;      // table the value comes from, -1: computed
        QString origin;       // column name in that table
        bool lazyImage = false;
        bool money = false;
    };
    struct Row {
        // The values, see PackedRow; read through cellsOf(), which takes a
        // row still waiting in the server's result (pending >= 0) out of it.
        mutable QByteArray cells;
        mutable int pending = -1;   // the row of pendingResult_, -1: in cells
        QVarLengthArray<qint64, 2> rowids; // one per source table, 0 when unknown
        // The row version (xmin) per source table as read, on the database
        // server (-1 when not known; empty on the embedded engine): a save
        // of a row changed since then is refused.
        QVarLengthArray<qint64, 1> versions;
    };

    QVariant normalise(const Column& c, const QVariant& v) const;
    QVariant loadImage(int row, int col) const;
    const QByteArray& cellsOf(const Row& r) const;
    std::vector<QVariant> unpack(const Row& r) const;
    QByteArray pack(const std::vector<QVariant>& values) const;
    void bindParams(Statement& st) const;
    void postEdit();
    void postInsert();
    int requireColumn(const QString& name) const;
    void refetchRow(Row& r, int source);
    // The version condition of a write to a source's row ("" when the row
    // versions are not kept) and its value.
    QString versionCondition(const Row& r, int source) const;
    void bindVersion(Statement& st, int p, const Row& r, int source) const;
    void checkBrowse(const char* what) const;

    QPointer<Database> db_;
    QString sql_;
    int keep_ = -1; // a bounded open: rows kept (-1: all)
    qint64 seen_ = 0;
    bool interrupted_ = false;
    QHash<QString, QVariant> params_;
    bool active_ = false;
    std::vector<Column> visible_;
    QHash<QString, int> byName_;
    struct SourceTable {
        QString table;
        QString rowid; // the name by which the table's row id is reached
    };
    std::vector<SourceTable> sources_;
    std::vector<Row> rows_;
    // On the database server, the result the rows were read from: a row's
    // values are copied out of it when they are first asked for, so that a
    // long list costs at its open little more than the server's sending.
    mutable std::optional<Statement> pendingResult_;
    mutable qint64 pendingRows_ = 0; // rows still in it
    mutable QHash<QString, QByteArray> imageCache_; // "source:rowid:column"
    int cur_ = 0;
    State state_ = State::Browse;
    std::vector<QVariant> buffer_;
    QBitArray changed_;
};

// The pattern a search text is matched with by "like": the text anywhere in
// the column. "%" and "_" typed by the user stay wildcards; a quote is an
// ordinary character.
QString searchPattern(const QString& searchText);

// The statement with its select list (from the leading "select" to the
// first "from") replaced by "*".
QString selectingAllColumns(const QString& sql);

// Opens out on list's statement selecting every column, with list's
// parameters: the same rows in the same order, with all their columns.
void openAllColumns(const Query& list, Query& out);

// Closes the query, gives it the lines of a list's statement and opens it;
// with a search text, that text's pattern is bound as ":t".
void openLines(Query& query, const QStringList& lines, const std::optional<QString>& searchText = std::nullopt);

} // namespace data

} // namespace hb
