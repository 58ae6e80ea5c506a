/*
 * Holds the rows of one select in memory for views to browse and lets them edit, append and delete
 * rows, writing each change back by row id. open runs fill, which asks the database for a select
 * plan that adds hidden columns after the visible ones, a row id per source table and, with
 * versions, the server's xmin. fill turns them into visible_, sources_ and rows_. On the server
 * the rows stay pending in the statement's result until cellsOf copies them into packed cells.
 * edit and append fill buffer_, setField normalises values into it and marks changed_, and post or
 * remove send UPDATE, INSERT or DELETE, checking xmin so another user's change is refused.
 * Row-list changes are bracketed by aboutToReset and reset.
 */
#include "data/query.h"

#include "data/dialect.h"
#include "data/display.h"
#include "data/packedrow.h"
#include "data/statement.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>
#include <sqlite3.h>

namespace hb {

namespace data {
namespace {

// A save or delete of a row that another user changed (or deleted) since it
// was read, on the database server.
QString changedElsewhere()
{
    return QStringLiteral("该记录已被其他用户修改，请重新打开后再修改。");
}

QString quoted(const QString& name)
{
    // Double quotes inside the name are doubled, so a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QDate parseDate(const char* s, int n)
{
    // Reads only the leading YYYY-MM-DD and ignores any time after it. A non-digit makes num
    // return -1, and an impossible month or day gives an invalid QDate through the constructor.
    if (n >= 10 && s[4] == '-' && s[7] == '-') {
        auto num = [s](int from, int len) {
            int v = 0;
            for (int i = from; i < from + len; ++i) {
                if (s[i] < '0' || s[i] > '9')
                    return -1;
                v = v * 10 + (s[i] - '0');
            }
            return v;
        };
        const int y = num(0, 4), m = num(5, 2), d = num(8, 2);
        if (y >= 0 && m >= 0 && d >= 0)
            return QDate(y, m, d);
    }
    return QDate();
}

// Copies one result cell into the packed row, by the column's kind.
void readCell(const Statement& st, int i, ColumnKind kind, bool pictureSize, PackedRowBuilder& out)
{
    // Chooses by the type stored in the cell first, then by the column's kind. A lazy picture
    // column holds a byte count that loadImage later recognises, and integers read in a Real
    // column become doubles.
    switch (st.cellType(i)) {
    case CellType::Null:
        out.null();
        break;
    case CellType::Integer:
        if (pictureSize)
            out.pictureSize(st.int64(i));
        else if (kind == ColumnKind::Real)
            out.real(double(st.int64(i)));
        else
            out.integer(st.int64(i));
        break;
    case CellType::Real:
        out.real(st.real(i));
        break;
    case CellType::Text: {
        int len = 0;
        const char* t = st.textData(i, &len);
        if (kind == ColumnKind::Date) {
            // A text that is no date is shown as it is stored.
            const QDate d = parseDate(t, len);
            if (d.isValid())
                out.date(d);
            else
                out.text(t, len);
        } else if (kind == ColumnKind::DateTime) {
            out.dateTime(t, len);
        } else {
            out.text(t, len);
        }
        break;
    }
    case CellType::Blob: {
        const QByteArray b = st.blob(i);
        out.blob(b.constData(), int(b.size()));
        break;
    }
    }
}

} // namespace

Query::Query(Database& db, QObject* parent) : QObject(parent), db_(&db)
{
    connect(&db, &Database::closing, this, &Query::close);
}

Query::~Query() = default;

void Query::clear()
{
    sql_.clear();
}

void Query::add(const QString& line)
{
    if (!sql_.isEmpty())
        sql_ += QLatin1String("\r\n");
    sql_ += line;
}

void Query::setSql(const QString& sql)
{
    sql_ = sql;
}

void Query::setParam(const QString& name, const QVariant& value)
{
    QString key = name.toLower();
    if (key.startsWith(QLatin1Char(':')))
        key.remove(0, 1);
    requireFinite(value, QStringLiteral("参数“%1”").arg(name));
    params_.insert(key, value);
}

void Query::clearParams()
{
    params_.clear();
}

void Query::bindParams(Statement& st) const
{
    const int n = st.parameterCount();
    for (int i = 1; i <= n; ++i) {
        const QString raw = st.parameterName(i);
        if (raw.isEmpty())
            throw DataError(QStringLiteral("语句中有未命名的参数"));
        const auto it = params_.constFind(raw.mid(1).toLower());
        if (it == params_.constEnd())
            throw DataError(QStringLiteral("参数 %1 没有赋值").arg(raw));
        st.bind(i, *it);
    }
}

// The rows are replaced in one reset of the views that show them; a
// statement that fails leaves the query closed.
void Query::openBounded(int keep, qint64* total, bool* interrupted)
{
    // keep_ = -1 means no bound, and it is restored on both the normal and the failing path.
    keep_ = std::max(0, keep);
    seen_ = 0;
    interrupted_ = false;
    try {
        open();
    } catch (...) {
        keep_ = -1;
        throw;
    }
    keep_ = -1;
    *total = seen_;
    *interrupted = interrupted_;
}

void Query::open()
{
    // aboutToReset comes before drop so views stop reading rows that are about to be freed.
    emit aboutToReset();
    drop();
    try {
        fill();
    } catch (...) {
        // Drops whatever fill built before failing, so the query is left closed and empty.
        drop();
        emit reset();
        throw;
    }
    active_ = true;
    cur_ = 0;
    emit reset();
    emit rowChanged(cur_);
}

void Query::fill()
{
    Database& db = *db_;
    dialect::SelectPlan plan = db.selectPlan(sql_);
    std::optional<Statement> prepared;
    int n = 0;
    // On the server a select of the program's tables is run at once: its
    // result tells the columns, where asking for them first would cost two
    // more trips to the server. Anything else is described before it runs.
    bool ran = false, firstRow = false;
    try {
        // Only a plan with plan.visible >= 0 is retried below; any other failure propagates.
        prepared.emplace(Statement::reused(db, plan.sql));
        if (db.isServer() && plan.visible >= 0) {
            bindParams(*prepared);
            // The first row's answer is saved for the next lambda, because stepping again would
            // skip that row.
            firstRow = prepared->step();
            ran = true;
        }
        n = prepared->columnCount();
    } catch (const DataError&) {
        if (plan.visible < 0)
            throw;
        // The rows cannot be written back (a view, a table without row ids):
        // run the statement as written.
        plan = dialect::planSelect(sql_, [](const QString&) { return QList<dialect::TableColumn>(); });
        prepared.emplace(db, plan.sql);
        ran = false;
        n = prepared->columnCount();
    }
    Statement& st = *prepared;
    // n is 0 when the statement produces no result columns.
    if (st.isEmpty() || n == 0)
        throw DataError(QStringLiteral("该语句不返回记录集"));
    if (!ran)
        bindParams(st);

    // Hidden columns are known by their position: the visible ones first,
    // then a row id per source, then what "top" adds.
    const int perSource = plan.versions ? 2 : 1;
    // With 5 result columns, 2 sources and versions on, shown is 5 - 2*2 = 1 visible column.
    const int shown = std::max(0, n - perSource * int(plan.sources.size()) - plan.trailing);
    if (plan.visible >= 0 && plan.visible != shown)
        plan.pictures.clear(); // not expected; no guessing which column is a picture
    for (const auto& src : plan.sources)
        sources_.push_back({src.table, src.rowid});
    // Maps each visible column to its picture, if any; pictures outside the visible range are
    // ignored.
    std::vector<const dialect::LazyPicture*> pictureAt(size_t(shown), nullptr);
    for (const auto& p : plan.pictures)
        if (p.column >= 0 && p.column < shown)
            pictureAt[size_t(p.column)] = &p;

    for (int i = 0; i < shown; ++i) {
        Column c;
        c.physical = i;
        c.name = st.columnName(i);
        // A picture's source and origin come from the plan, not from the statement's metadata.
        if (const dialect::LazyPicture* p = pictureAt[size_t(i)]) {
            c.source = p->source;
            c.origin = p->origin;
            c.kind = ColumnKind::Image;
            c.lazyImage = true;
        } else {
            const QString decl = st.declaredType(i);
            c.kind = decl.isEmpty() ? ColumnKind::Text : kindOfDeclaredType(decl);
            c.money = decl.contains(QLatin1String("MONEY"), Qt::CaseInsensitive);
            const QString t = st.tableName(i);
            const QString origin = st.originName(i);
            if (!t.isEmpty() && !origin.isEmpty()) {
                // The first source whose table name matches, ignoring case, is the column's
                // source.
                for (size_t k = 0; k < sources_.size(); ++k)
                    if (sources_[k].table.compare(t, Qt::CaseInsensitive) == 0) {
                        c.source = int(k);
                        break;
                    }
                c.origin = origin;
            }
        }
        // With duplicate names the first column wins name lookups; later ones are reachable only
        // by index.
        if (!byName_.contains(c.name.toLower()))
            byName_.insert(c.name.toLower(), int(visible_.size()));
        visible_.push_back(c);
    }

    const size_t cols = visible_.size();
    const size_t sources = sources_.size();
    PackedRowBuilder cells{int(cols)};
    // The server has sent every row: the values stay in its result until
    // they are asked for (cellsOf); the keys and versions are taken now.
    const bool pending = db.isServer();
    qint64 stepped = 0;
    // The first call returns the answer saved when the statement ran; later calls step.
    const auto next = [&] {
        if (!ran)
            return st.step();
        ran = false; // the first row was stepped to when the statement ran
        return firstRow;
    };
    for (;;) {
        try {
            if (!next())
                break;
        } catch (const DataError&) {
            // A bounded open stopped by its progress handler keeps its rows.
            if (keep_ < 0 || db.isServer() || (sqlite3_errcode(db.handle()) & 0xff) != SQLITE_INTERRUPT)
                throw;
            interrupted_ = true;
            break;
        }
        ++seen_;
        // Reserves once, at the first row, when the statement knows its row count.
        if (stepped++ == 0 && st.rowsKnown() > 0) // room for every row kept, in one allocation
            rows_.reserve(size_t(keep_ >= 0 ? std::min<qint64>(keep_, st.rowsKnown()) : st.rowsKnown()));
        // Rows beyond keep_ still add to seen_, so openBounded reports the full total.
        if (keep_ >= 0 && qint64(rows_.size()) >= keep_)
            continue; // counted, not kept
        Row r;
        if (pending) {
            // Within the server's result, the row's index is its step number minus one.
            r.pending = int(stepped - 1);
        } else {
            for (size_t j = 0; j < cols; ++j)
                readCell(st, visible_[j].physical, visible_[j].kind, visible_[j].lazyImage, cells);
            r.cells = cells.take();
        }
        // A NULL row id stays 0, which postEdit and remove treat as no row in that table.
        r.rowids.resize(sources, 0);
        for (size_t k = 0; k < sources; ++k)
            if (!st.isNull(shown + int(k)))
                r.rowids[k] = st.int64(shown + int(k));
        if (plan.versions) {
            r.versions.resize(sources);
            for (size_t k = 0; k < sources; ++k)
                r.versions[k] = st.isNull(shown + int(sources + k)) ? -1 : st.int64(shown + int(sources + k));
        }
        rows_.push_back(std::move(r));
    }
    // The result is held while rows still wait in it; otherwise the statement is handed back
    // through keep.
    if (pending && !rows_.empty()) {
        pendingResult_ = std::move(prepared);
        pendingRows_ = qint64(rows_.size());
    } else {
        st.keep(plan.sql);
    }
}

const QByteArray& Query::cellsOf(const Row& r) const
{
    // A pending row is copied out on first access. When pendingRows_ reaches 0 the result is
    // released.
    if (r.pending >= 0) {
        Statement& result = *pendingResult_;
        // moveTo sets the row directly without stepping, so rows may be read in any order.
        result.moveTo(r.pending);
        PackedRowBuilder cells{int(visible_.size())};
        for (const Column& c : visible_)
            readCell(result, c.physical, c.kind, c.lazyImage, cells);
        r.cells = cells.take();
        r.pending = -1;
        if (--pendingRows_ == 0)
            pendingResult_.reset(); // every row copied out: the result is let go
    }
    return r.cells;
}

std::vector<QVariant> Query::unpack(const Row& r) const
{
    std::vector<QVariant> values(visible_.size());
    for (size_t j = 0; j < values.size(); ++j)
        values[j] = PackedRow::value(cellsOf(r), int(j));
    return values;
}

QByteArray Query::pack(const std::vector<QVariant>& values) const
{
    PackedRowBuilder cells(int(values.size()));
    for (size_t j = 0; j < values.size(); ++j)
        cells.variant(values[j], visible_[j].lazyImage);
    return cells.take();
}

int Query::execute()
{
    close();
    // The whole text is translated once; Statement::next takes one statement at a time and
    // advances tail past it.
    const QByteArray utf8 = dialect::translate(sql_).toUtf8();
    const char* tail = utf8.constData();
    int changed = 0;
    bool schemaChange = false;
    while (tail && *tail) {
        Statement st = Statement::next(*db_, &tail);
        if (st.isEmpty())
            continue; // blanks or a comment
        bindParams(st);
        st.run();
        changed += int(st.changes());
        // Compares the first six characters: "drop t" matches drop table, but other drop
        // statements do not. The schema is forgotten once, after all statements ran.
        const QString head = st.sql().trimmed().left(6).toLower();
        schemaChange = schemaChange || head == QLatin1String("alter ") || head == QLatin1String("create") || head == QLatin1String("drop t");
    }
    if (schemaChange)
        db_->forgetSchema();
    return changed;
}

void Query::close()
{
    // Nothing open means no signals are sent.
    if (!active_ && rows_.empty() && visible_.empty())
        return;
    emit aboutToReset();
    drop();
    emit reset();
}

void Query::drop()
{
    // drop sends no signals; open and close bracket it with aboutToReset and reset.
    active_ = false;
    rows_.clear();
    pendingResult_.reset();
    pendingRows_ = 0;
    visible_.clear();
    byName_.clear();
    sources_.clear();
    imageCache_.clear();
    cur_ = 0;
    state_ = State::Browse;
    buffer_.clear();
}

QString Query::columnName(int col) const
{
    return visible_.at(size_t(col)).name;
}

ColumnKind Query::columnKind(int col) const
{
    return visible_.at(size_t(col)).kind;
}

bool Query::isMoney(int col) const
{
    return visible_.at(size_t(col)).money;
}

int Query::columnIndex(const QString& name) const
{
    // Lookup ignores case; -1 when no column has the name.
    return byName_.value(name.toLower(), -1);
}

QStringList Query::columnNames() const
{
    QStringList names;
    for (const auto& c : visible_)
        names << c.name;
    return names;
}

QVariant Query::loadImage(int row, int col) const
{
    const Row& r = rows_[size_t(row)];
    const Column& c = visible_[size_t(col)];
    const QByteArray& cells = cellsOf(r);
    // A lazy column holds a size marker until the picture is fetched. Any other value, null or
    // bytes set by a post, is returned directly.
    if (!PackedRow::isPictureSize(cells, col))
        return PackedRow::value(cells, col); // no picture, or one set by a post
    const SourceTable& src = sources_[size_t(c.source)];
    const qint64 rowid = r.rowids[size_t(c.source)];
    // The key is source, row id and column, so the same picture in another row is fetched
    // separately.
    const QString key = QStringLiteral("%1:%2:%3").arg(c.source).arg(rowid).arg(col);
    auto it = imageCache_.constFind(key);
    if (it != imageCache_.constEnd())
        return *it;
    Statement st(*db_, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(quoted(c.origin), quoted(src.table), src.rowid));
    st.bindInt64(1, rowid);
    const QByteArray bytes = st.step() ? st.blob(0) : QByteArray();
    // A missing or empty picture gives null and is not cached, so it is asked for again next time.
    if (bytes.isEmpty())
        return QVariant();
    imageCache_.insert(key, bytes);
    return bytes;
}

QVariant Query::value(int row, int col) const
{
    // Out-of-range indexes give an invalid QVariant instead of throwing.
    if (row < 0 || row >= recordCount() || col < 0 || col >= columnCount())
        return QVariant();
    if (visible_[size_t(col)].lazyImage)
        return loadImage(row, col);
    return PackedRow::value(cellsOf(rows_[size_t(row)]), col);
}

double Query::number(int row, int col) const
{
    if (row < 0 || row >= recordCount() || col < 0 || col >= columnCount() || visible_[size_t(col)].lazyImage)
        return 0;
    const Row& r = rows_[size_t(row)];
    // A pending row is read straight from the result and left there. Text and other cells fall
    // through to cellsOf, which copies the row.
    if (r.pending >= 0) {
        // A column sum reads one number of every row: straight from the
        // server's result, the row left there.
        Statement& result = *pendingResult_;
        result.moveTo(r.pending);
        const Column& c = visible_[size_t(col)];
        switch (result.cellType(c.physical)) {
        case CellType::Null: return 0;
        case CellType::Integer: return double(result.int64(c.physical));
        case CellType::Real: return result.real(c.physical);
        default: break;
        }
    }
    return PackedRow::number(cellsOf(r), col);
}

qint64 Query::imageSize(int row, int col) const
{
    if (row < 0 || row >= recordCount() || col < 0 || col >= columnCount())
        return 0;
    qint64 bytes = 0;
    const QByteArray& cells = cellsOf(rows_[size_t(row)]);
    // The size marker answers without fetching the picture.
    if (PackedRow::isPictureSize(cells, col, &bytes))
        return bytes;
    const QVariant v = PackedRow::value(cells, col);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray().size() : 0;
}

void Query::setRow(int row)
{
    // A pending edit is posted first; if posting throws, the cursor does not move.
    if (state_ != State::Browse)
        post();
    // With 5 rows, setRow(9) gives 4; with no rows, the row is 0.
    row = std::clamp(row, 0, std::max(0, recordCount() - 1));
    if (row == cur_)
        return;
    cur_ = row;
    emit rowChanged(cur_);
}

void Query::first()
{
    setRow(0);
}

void Query::next()
{
    if (state_ != State::Browse)
        post();
    // cur_ may reach recordCount(), one past the last row, and no rowChanged is sent for that
    // position.
    if (cur_ < recordCount()) {
        ++cur_;
        if (cur_ < recordCount())
            emit rowChanged(cur_);
    }
}

void Query::prior()
{
    setRow(cur_ - 1);
}

void Query::last()
{
    setRow(recordCount() - 1);
}

void Query::requireActive() const
{
    if (!active_)
        throw DataError(QStringLiteral("数据集没有打开"));
}

int Query::requireColumn(const QString& name) const
{
    requireActive();
    const int i = columnIndex(name);
    if (i < 0)
        throw DataError(QStringLiteral("找不到字段“%1”").arg(name));
    return i;
}

QVariant Query::field(const QString& name) const
{
    const int i = requireColumn(name);
    // While editing, reads come from the buffer. A lazy picture not yet loaded still holds its
    // size marker, so it is fetched.
    if (state_ != State::Browse) {
        const QVariant& v = buffer_[size_t(i)];
        if (visible_[size_t(i)].lazyImage && !v.isNull() && v.typeId() != QMetaType::QByteArray)
            return loadImage(cur_, i);
        return v;
    }
    if (eof())
        return QVariant();
    return value(cur_, i);
}

QString Query::text(const QString& name) const
{
    return display::text(field(name));
}

bool Query::isNull(const QString& name) const
{
    return field(name).isNull();
}

void Query::checkBrowse(const char* what) const
{
    requireActive();
    if (state_ != State::Browse)
        throw DataError(QStringLiteral("数据集正在编辑，不能%1").arg(QString::fromUtf8(what)));
}

void Query::edit()
{
    requireActive();
    // Calling edit while already editing keeps the current buffer.
    if (state_ != State::Browse)
        return;
    if (eof())
        throw DataError(QStringLiteral("没有可编辑的记录"));
    buffer_ = unpack(rows_[size_t(cur_)]);
    // All change bits start clear, so only fields set afterwards are written.
    changed_ = QBitArray(columnCount());
    state_ = State::Edit;
    emit stateChanged();
}

void Query::append()
{
    checkBrowse("新增");
    // Appending needs exactly one source table, the only table an insert can target.
    if (sources_.size() != 1)
        throw DataError(QStringLiteral("该数据集不能新增记录"));
    buffer_.assign(size_t(columnCount()), QVariant());
    changed_ = QBitArray(columnCount());
    state_ = State::Insert;
    emit stateChanged();
}

QVariant Query::normalise(const Column& c, const QVariant& v) const
{
    // Converts a value to what the column stores. In Date, DateTime, Integer and Real columns,
    // blank text becomes null, and text that fails to parse throws with the column's name.
    if (!v.isValid() || v.isNull())
        return QVariant();
    const bool emptyText = v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty();
    switch (c.kind) {
    case ColumnKind::Text:
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::Double)
            return display::text(v);
        return v.toString();
    case ColumnKind::Date:
        if (emptyText)
            return QVariant();
        if (v.typeId() == QMetaType::QDate)
            return v;
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().date();
        {
            const QDate d = display::parseDate(v.toString().trimmed());
            if (!d.isValid())
                throw DataError(QStringLiteral("“%1”不是有效的日期（%2）").arg(v.toString(), c.name));
            return d;
        }
    case ColumnKind::DateTime:
        if (emptyText)
            return QVariant();
        if (v.typeId() == QMetaType::QDateTime)
            return v;
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().startOfDay();
        {
            const QDateTime d = display::parseDateTime(v.toString().trimmed());
            if (!d.isValid())
                throw DataError(QStringLiteral("“%1”不是有效的时间（%2）").arg(v.toString(), c.name));
            return d;
        }
    case ColumnKind::Integer: {
        if (emptyText)
            return QVariant();
        bool ok = false;
        // The value is read through its text, so a double 2.5 gives "2.5", which is not an integer
        // and throws.
        const qlonglong n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw DataError(QStringLiteral("“%1”不是有效的整数（%2）").arg(v.toString(), c.name));
        return n;
    }
    case ColumnKind::Real: {
        if (emptyText)
            return QVariant();
        if (v.typeId() == QMetaType::Double)
            return roundMoney(v.toDouble());
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(d)) // "inf" and "nan" read as numbers
            throw DataError(QStringLiteral("“%1”不是有效的数值（%2）").arg(v.toString(), c.name));
        return roundMoney(d);
    }
    case ColumnKind::Image: {
        const QByteArray b = v.toByteArray();
        return b.isEmpty() ? QVariant() : QVariant(b);
    }
    }
    return v;
}

void Query::setField(const QString& name, const QVariant& value)
{
    const int i = requireColumn(name);
    if (state_ == State::Browse)
        throw DataError(QStringLiteral("数据集不在编辑状态"));
    const Column& c = visible_[size_t(i)];
    requireFinite(value, QStringLiteral("字段“%1”").arg(c.name));
    const QVariant v = normalise(c, value);
    // In edit or insert state old comes from the buffer, not from the stored row.
    const QVariant old = field(name);
    const bool same = (old.isNull() && v.isNull()) || (!old.isNull() && !v.isNull() && old == v);
    buffer_[size_t(i)] = v;
    // A set bit stays set. In Insert a non-null value is marked even when equal, while setting
    // NULL on a new row leaves the bit clear, so the column is left out and takes its default.
    if (!same || state_ == State::Insert)
        changed_.setBit(i, changed_.testBit(i) || !same || !v.isNull());
}

// Reads back the stored values of one source's columns, plus xmin on the server, so defaults and
// server-side changes show. Pictures are read as their length() only.
void Query::refetchRow(Row& r, int source)
{
    QStringList cols;
    std::vector<size_t> which;
    for (size_t j = 0; j < visible_.size(); ++j)
        if (visible_[j].source == source && !visible_[j].origin.isEmpty()) {
            cols << (visible_[j].lazyImage ? QStringLiteral("length(%1)").arg(quoted(visible_[j].origin)) : quoted(visible_[j].origin));
            which.push_back(j);
        }
    const bool versions = db_->isServer();
    if (versions)
        cols << QStringLiteral("CAST(xmin AS TEXT)");
    if (cols.isEmpty())
        return;
    const SourceTable& src = sources_[size_t(source)];
    Statement st(*db_, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(cols.join(QStringLiteral(", ")), quoted(src.table), src.rowid));
    st.bindInt64(1, r.rowids[size_t(source)]);
    if (!st.step())
        return;
    if (versions) {
        r.versions.resize(sources_.size(), -1);
        // The version is the extra column placed after the visible ones.
        r.versions[source] = st.isNull(int(which.size())) ? -1 : st.int64(int(which.size()));
    }
    PackedRowBuilder fresh(int(which.size()));
    for (size_t k = 0; k < which.size(); ++k)
        readCell(st, int(k), visible_[which[k]].kind, visible_[which[k]].lazyImage, fresh);
    const QByteArray read = fresh.take();
    // Only the refetched columns are replaced; the rest keep their current values.
    std::vector<QVariant> values = unpack(r);
    for (size_t k = 0; k < which.size(); ++k)
        values[which[k]] = PackedRow::value(read, int(k));
    r.cells = pack(values);
}

QString Query::versionCondition(const Row& r, int source) const
{
    // The condition applies only when a version was read for that source.
    return size_t(source) < size_t(r.versions.size()) && r.versions[source] >= 0 ? QStringLiteral(" AND CAST(xmin AS TEXT) = ?")
                                                                                       : QString();
}

void Query::bindVersion(Statement& st, int p, const Row& r, int source) const
{
    if (!versionCondition(r, source).isEmpty())
        st.bind(p, QString::number(r.versions[source]));
}

void Query::post()
{
    requireActive();
    // In Browse state post does nothing.
    if (state_ == State::Edit)
        postEdit();
    else if (state_ == State::Insert)
        postInsert();
}

void Query::postEdit()
{
    Row& r = rows_[size_t(cur_)];
    // Group the changed columns by the table they belong to.
    QHash<int, std::vector<int>> bySource;
    for (int i = 0; i < columnCount(); ++i) {
        if (!changed_.testBit(i))
            continue;
        const Column& c = visible_[size_t(i)];
        // Every changed column is checked before any statement is sent, so a column that cannot be
        // written aborts the whole post.
        if (c.source < 0 || c.origin.isEmpty() || r.rowids[size_t(c.source)] == 0)
            throw DataError(QStringLiteral("字段“%1”不能修改").arg(c.name));
        bySource[c.source].push_back(i);
    }
    // A row of a join reaches several tables: all of them or none.
    QHash<int, qint64> newVersions;
    std::optional<Transaction> transaction;
    // A single table is one statement and needs no transaction.
    if (bySource.size() > 1)
        transaction.emplace(*db_);
    for (auto it = bySource.cbegin(); it != bySource.cend(); ++it) {
        const SourceTable& src = sources_[size_t(it.key())];
        QStringList sets;
        for (int i : it.value())
            sets << quoted(visible_[size_t(i)].origin) + QStringLiteral(" = ?");
        const QString version = versionCondition(r, it.key());
        Statement st(*db_, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?%4")
                               .arg(quoted(src.table), sets.join(QStringLiteral(", ")), src.rowid, version)
                               + (version.isEmpty() ? QString() : QStringLiteral(" RETURNING CAST(xmin AS TEXT)")));
        int p = 1;
        for (int i : it.value())
            st.bind(p++, buffer_[size_t(i)]);
        // Parameter order matches the text: the set values, then the row id, then the version at p
        // + 1.
        st.bindInt64(p, r.rowids[size_t(it.key())]);
        if (version.isEmpty()) {
            st.run();
            continue;
        }
        bindVersion(st, p + 1, r, it.key());
        // No returned row means the id or version matched nothing: the row was changed or deleted
        // by someone else.
        if (!st.step())
            throw DataError(changedElsewhere(), true);
        newVersions.insert(it.key(), st.isNull(0) ? -1 : st.int64(0));
    }
    if (transaction)
        transaction->commit();
    // Versions are updated only after every statement succeeded and the transaction committed.
    for (auto it = newVersions.cbegin(); it != newVersions.cend(); ++it)
        r.versions[it.key()] = it.value();
    std::vector<QVariant> values = unpack(r);
    for (int i = 0; i < columnCount(); ++i)
        if (changed_.testBit(i)) {
            values[size_t(i)] = buffer_[size_t(i)];
            // The whole image cache is cleared, since its entries are keyed by row and column and
            // may now be stale.
            if (visible_[size_t(i)].lazyImage)
                imageCache_.clear();
        }
    r.cells = pack(values);
    state_ = State::Browse;
    buffer_.clear();
    emit stateChanged();
    emit rowUpdated(cur_);
}

// Insert: one table only.
void Query::postInsert()
{
    QStringList cols, marks;
    std::vector<int> which;
    for (int i = 0; i < columnCount(); ++i) {
        const Column& c = visible_[size_t(i)];
        if (!changed_.testBit(i))
            continue;
        // Only columns of the first and only source can be inserted.
        if (c.source != 0 || c.origin.isEmpty())
            throw DataError(QStringLiteral("字段“%1”不能修改").arg(c.name));
        cols << quoted(c.origin);
        marks << QStringLiteral("?");
        which.push_back(i);
    }
    const QString table = quoted(sources_[0].table);
    // The server gives the new row's key back with the insert.
    const QString returning = db_->isServer() ? QStringLiteral(" RETURNING ") + sources_[0].rowid : QString();
    Statement st(*db_, (cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                       : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))))
                           + returning);
    int p = 1;
    for (int i : which)
        st.bind(p++, buffer_[size_t(i)]);
    Row r;
    if (db_->isServer()) {
        // The server returns the new id through RETURNING; SQLite gives it as the connection's
        // last inserted row id.
        r.rowids = {st.step() ? st.int64(0) : 0};
    } else {
        st.run();
        r.rowids = {sqlite3_last_insert_rowid(db_->handle())};
    }
    // The buffer is packed first, then the refetch replaces the table's columns with what was
    // stored.
    r.cells = pack(buffer_);
    refetchRow(r, 0);
    // The row count changes, so views get a full reset.
    emit aboutToReset();
    rows_.push_back(std::move(r));
    cur_ = recordCount() - 1;
    state_ = State::Browse;
    buffer_.clear();
    emit reset();
    emit stateChanged();
    emit rowChanged(cur_);
}

void Query::cancel()
{
    if (state_ == State::Browse)
        return;
    // The buffer is discarded and rowUpdated lets views show the stored values again.
    state_ = State::Browse;
    buffer_.clear();
    emit stateChanged();
    emit rowUpdated(cur_);
}

void Query::remove()
{
    requireActive();
    if (state_ != State::Browse)
        cancel();
    if (eof())
        throw DataError(QStringLiteral("没有可删除的记录"));
    Row& r = rows_[size_t(cur_)];
    int source = -1;
    // Deletes from the first source that has a row id; in a join, only that table's row goes.
    for (qsizetype k = 0; k < r.rowids.size() && source < 0; ++k)
        if (r.rowids[k] != 0)
            source = int(k);
    if (source < 0)
        throw DataError(QStringLiteral("该数据集不能删除记录"));
    const SourceTable& src = sources_[size_t(source)];
    Statement st(*db_, QStringLiteral("DELETE FROM %1 WHERE %2 = ?%3").arg(quoted(src.table), src.rowid, versionCondition(r, source)));
    st.bindInt64(1, r.rowids[size_t(source)]);
    bindVersion(st, 2, r, source);
    st.run();
    // With a version check, zero deleted rows means the row was changed or deleted elsewhere;
    // without one it is not detected.
    if (!versionCondition(r, source).isEmpty() && st.changes() == 0)
        throw DataError(changedElsewhere(), true);
    emit aboutToReset();
    rows_.erase(rows_.begin() + cur_);
    imageCache_.clear();
    // Deleting the last row moves the cursor back to the new last row, or 0 if none are left.
    if (cur_ >= recordCount())
        cur_ = std::max(0, recordCount() - 1);
    emit reset();
    emit rowChanged(cur_);
}

bool Query::locate(const QString& column, const QVariant& value)
{
    const int col = requireColumn(column);
    // Values are compared by their display text, so 1 and "1" match. The scan is linear, and lazy
    // picture columns are fetched from the database.
    const QString want = display::text(value);
    for (int i = 0; i < recordCount(); ++i)
        if (display::text(this->value(i, col)) == want) {
            setRow(i);
            return true;
        }
    return false;
}

// Replaces the select list with *. For example, "select a, (select max(b) from t) m from u"
// becomes "select * from u", since the inner from is inside parentheses. Without a leading select
// or a top-level from, the text is returned unchanged.
QString selectingAllColumns(const QString& sql)
{
    // The select list runs from "select" to the first "from" outside
    // parentheses, so a column computed by a subquery does not end it.
    static const QRegularExpression head(QStringLiteral("^\\s*select\\s+"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(sql);
    if (!m.hasMatch())
        return sql;
    const qsizetype start = m.capturedEnd(0);
    int depth = 0;
    QChar quote;
    for (qsizetype i = start; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // Inside quotes, every character up to the matching closing quote is skipped, so a from
        // inside a string does not end the list.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (depth == 0 && i > start && sql[i - 1].isSpace() && i + 5 <= sql.size()
                   && QStringView(sql).mid(i, 4).compare(QLatin1String("from"), Qt::CaseInsensitive) == 0
                   && (i + 4 == sql.size() || sql[i + 4].isSpace())) {
            // The spaces before from are kept out of the list, and the space before from starts
            // the kept tail.
            qsizetype end = i - 1;
            while (end > start && sql[end - 1].isSpace())
                --end;
            return sql.left(start) + u'*' + sql.mid(end);
        }
    }
    return sql;
}

void openAllColumns(const Query& list, Query& out)
{
    out.close();
    out.clearParams();
    out.setSql(selectingAllColumns(list.sql()));
    // The keys are already lowercase without the colon, and setParam accepts them again as they
    // are.
    for (auto it = list.params().cbegin(); it != list.params().cend(); ++it)
        out.setParam(it.key(), it.value());
    out.open();
}

QString searchPattern(const QString& searchText)
{
    // Matches the text anywhere in a LIKE comparison.
    return QLatin1Char('%') + searchText + QLatin1Char('%');
}

void openLines(Query& query, const QStringList& lines, const std::optional<QString>& searchText)
{
    query.clear();
    query.clearParams();
    for (const QString& line : lines)
        query.add(line);
    if (searchText)
        query.setParam(QStringLiteral("t"), searchPattern(*searchText));
    query.open();
}

} // namespace data

} // namespace hb
