#include "data/query.h"

#include "data/dialect.h"
#include "data/packedrow.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <sqlite3.h>

namespace data {
namespace {

QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

double roundMoney(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

QDate parseDate(const char* s, int n)
{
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

// Binds one value; the caller owns the statement.
void bindValue(sqlite3_stmt* st, int i, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::QDate:
        sqlite3_bind_text(st, i, v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8().constData(), -1, SQLITE_TRANSIENT);
        return;
    case QMetaType::QDateTime:
        sqlite3_bind_text(st, i, v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8().constData(), -1, SQLITE_TRANSIENT);
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        if (b.isEmpty())
            sqlite3_bind_null(st, i);
        else
            sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, i, roundMoney(v.toDouble()));
        return;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        sqlite3_bind_int64(st, i, v.toLongLong());
        return;
    default:
        sqlite3_bind_text(st, i, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        return;
    }
}

struct Statement {
    sqlite3_stmt* st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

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
    params_.insert(key, value);
}

void Query::clearParams()
{
    params_.clear();
}

void Query::bindAll(void* stmt)
{
    auto* st = static_cast<sqlite3_stmt*>(stmt);
    const int n = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= n; ++i) {
        const char* raw = sqlite3_bind_parameter_name(st, i);
        if (!raw)
            throw DataError(QStringLiteral("语句中有未命名的参数"));
        const QString name = QString::fromUtf8(raw + 1).toLower();
        const auto it = params_.constFind(name);
        if (it == params_.constEnd())
            throw DataError(QStringLiteral("参数 %1 没有赋值").arg(QString::fromUtf8(raw)));
        bindValue(st, i, *it);
    }
}

// Expands stars and picture columns of real tables so that pictures are read
// on demand, and adds the rowid of every table of the FROM list.
QString Query::prepareSelect(const QString& sqlText)
{
    sources_.clear();
    const QString sql = dialect::rewriteFunctions(sqlText);
    dialect::Select s = dialect::parseSelect(sql);
    if (!s.valid)
        return sql;
    if (s.distinct || s.tail.contains(QRegularExpression(QStringLiteral("\\bgroup\\s+by\\b"), QRegularExpression::CaseInsensitiveOption)))
        return dialect::buildSelect(s);

    struct Ref {
        QString table, alias;
        QList<ColumnInfo> cols;
    };
    QList<Ref> refs;
    for (const auto& t : dialect::fromTables(s.from)) {
        Ref r{t.name, t.alias, db_->columns(t.name)};
        if (r.cols.isEmpty())
            return dialect::buildSelect(s); // a subquery, a view or an unknown table
        refs << r;
    }
    if (refs.isEmpty())
        return dialect::buildSelect(s);

    auto qualifier = [](const Ref& r) { return quoted(r.alias.isEmpty() ? r.table : r.alias); };
    auto findRef = [&refs](const QString& q) -> int {
        for (int i = 0; i < refs.size(); ++i)
            if (refs[i].alias.compare(q, Qt::CaseInsensitive) == 0
                || (refs[i].alias.isEmpty() && refs[i].table.compare(q, Qt::CaseInsensitive) == 0)
                || refs[i].table.compare(q, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    auto imageColumn = [](const Ref& r, const QString& c) {
        for (const auto& ci : r.cols)
            if (ci.name.compare(c, Qt::CaseInsensitive) == 0)
                return ci.kind == ColumnKind::Image ? ci.name : QString();
        return QString();
    };

    static const QRegularExpression colRef(
        QStringLiteral("^(?:([\\w]+)\\.)?([\\w]+)(?:\\s+(?:as\\s+)?([\\w]+))?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QStringList items;
    for (const QString& item : dialect::splitTopLevel(s.list)) {
        const bool star = item == QLatin1String("*");
        const bool tableStar = item.endsWith(QLatin1String(".*"));
        if (star || tableStar) {
            QList<int> which;
            if (star) {
                for (int i = 0; i < refs.size(); ++i)
                    which << i;
            } else {
                const int k = findRef(item.chopped(2).trimmed());
                if (k < 0)
                    return dialect::buildSelect(s);
                which << k;
            }
            for (int k : which)
                for (const auto& c : refs[k].cols)
                    items << (c.kind == ColumnKind::Image
                                  ? QStringLiteral("length(%1.%2) AS %3").arg(qualifier(refs[k]), quoted(c.name), quoted(QStringLiteral("__image_%1_").arg(k) + c.name))
                                  : qualifier(refs[k]) + QLatin1Char('.') + quoted(c.name));
            continue;
        }
        const auto m = colRef.match(item);
        if (m.hasMatch()) {
            int k = m.captured(1).isEmpty() ? (refs.size() == 1 ? 0 : -1) : findRef(m.captured(1));
            if (k < 0 && m.captured(1).isEmpty())
                for (int i = 0; i < refs.size() && k < 0; ++i)
                    if (!imageColumn(refs[i], m.captured(2)).isEmpty())
                        k = i;
            if (k >= 0) {
                const QString img = imageColumn(refs[k], m.captured(2));
                if (!img.isEmpty()) {
                    const QString name = m.captured(3).isEmpty() ? img : m.captured(3);
                    items << QStringLiteral("length(%1.%2) AS %3").arg(qualifier(refs[k]), quoted(img), quoted(QStringLiteral("__image_%1_").arg(k) + name));
                    continue;
                }
            }
        }
        items << item;
    }
    for (int k = 0; k < refs.size(); ++k) {
        items << QStringLiteral("%1.rowid AS \"__rowid_%2\"").arg(qualifier(refs[k])).arg(k);
        sources_.push_back({refs[k].table});
    }
    s.list = items.join(QStringLiteral(", "));
    return dialect::buildSelect(s);
}

void Query::open()
{
    close();
    const QString text = prepareSelect(sql_);
    Statement st;
    const QByteArray utf8 = text.toUtf8();
    if (sqlite3_prepare_v2(db_->handle(), utf8.constData(), -1, &st.st, nullptr) != SQLITE_OK) {
        sources_.clear();
        db_->raise();
    }
    if (!st.st || sqlite3_column_count(st.st) == 0) {
        sources_.clear();
        throw DataError(QStringLiteral("该语句不返回记录集"));
    }
    bindAll(st.st);

    const int n = sqlite3_column_count(st.st);
    std::vector<int> rowidCol(sources_.size(), -1);
    for (int i = 0; i < n; ++i) {
        QString name = QString::fromUtf8(sqlite3_column_name(st.st, i));
        Column c;
        c.physical = i;
        if (name.startsWith(QLatin1String("__rowid_"))) {
            rowidCol[size_t(name.mid(8).toInt())] = i;
            continue;
        }
        if (name.startsWith(QLatin1String("__image_"))) {
            const int us = name.indexOf(QLatin1Char('_'), 8);
            c.source = name.mid(8, us - 8).toInt();
            c.name = name.mid(us + 1);
            c.origin = c.name;
            c.kind = ColumnKind::Image;
            c.lazyImage = true;
            for (const auto& ci : db_->columns(sources_[size_t(c.source)].table))
                if (ci.name.compare(c.name, Qt::CaseInsensitive) == 0)
                    c.origin = ci.name;
        } else if (name.startsWith(QLatin1String("__"))) {
            continue;
        } else {
            c.name = name;
            const char* decl = sqlite3_column_decltype(st.st, i);
            c.kind = decl ? kindOfDeclaredType(QString::fromUtf8(decl)) : ColumnKind::Text;
            c.money = decl && QByteArray(decl).toUpper().contains("MONEY");
            const char* table = sqlite3_column_table_name(st.st, i);
            const char* origin = sqlite3_column_origin_name(st.st, i);
            if (table && origin) {
                const QString t = QString::fromUtf8(table);
                for (size_t k = 0; k < sources_.size(); ++k)
                    if (sources_[k].table.compare(t, Qt::CaseInsensitive) == 0) {
                        c.source = int(k);
                        break;
                    }
                c.origin = QString::fromUtf8(origin);
            }
        }
        if (!byName_.contains(c.name.toLower()))
            byName_.insert(c.name.toLower(), int(visible_.size()));
        visible_.push_back(c);
    }

    const size_t cols = visible_.size();
    for (;;) {
        const int rc = sqlite3_step(st.st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            const QString msg = QString::fromUtf8(sqlite3_errmsg(db_->handle()));
            rows_.clear();
            visible_.clear();
            byName_.clear();
            sources_.clear();
            throw DataError(msg);
        }
        Row r;
        PackedRowBuilder cells{int(cols)};
        for (size_t j = 0; j < cols; ++j)
            readCell(st.st, visible_[j].physical, visible_[j], cells);
        r.cells = cells.take();
        r.rowids.resize(sources_.size(), 0);
        for (size_t k = 0; k < sources_.size(); ++k)
            if (rowidCol[k] >= 0 && sqlite3_column_type(st.st, rowidCol[k]) != SQLITE_NULL)
                r.rowids[k] = sqlite3_column_int64(st.st, rowidCol[k]);
        rows_.push_back(std::move(r));
    }
    emit aboutToReset();
    active_ = true;
    cur_ = 0;
    emit reset();
    emit rowChanged(cur_);
}

void Query::readCell(void* stmt, int i, const Column& c, PackedRowBuilder& out) const
{
    auto* st = static_cast<sqlite3_stmt*>(stmt);
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        out.null();
        break;
    case SQLITE_INTEGER:
        if (c.lazyImage)
            out.pictureSize(sqlite3_column_int64(st, i));
        else if (c.kind == ColumnKind::Real)
            out.real(double(sqlite3_column_int64(st, i)));
        else
            out.integer(sqlite3_column_int64(st, i));
        break;
    case SQLITE_FLOAT:
        out.real(sqlite3_column_double(st, i));
        break;
    case SQLITE_TEXT: {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        const int len = sqlite3_column_bytes(st, i);
        if (c.kind == ColumnKind::Date) {
            // A text that is no date is shown as it is stored.
            const QDate d = parseDate(t, len);
            if (d.isValid())
                out.date(d);
            else
                out.text(t, len);
        } else if (c.kind == ColumnKind::DateTime) {
            out.dateTime(t, len);
        } else {
            out.text(t, len);
        }
        break;
    }
    case SQLITE_BLOB:
        out.blob(sqlite3_column_blob(st, i), sqlite3_column_bytes(st, i));
        break;
    }
}

std::vector<QVariant> Query::unpack(const Row& r) const
{
    std::vector<QVariant> values(visible_.size());
    for (size_t j = 0; j < values.size(); ++j)
        values[j] = PackedRow::value(r.cells, int(j));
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
    const QByteArray utf8 = dialect::translate(sql_).toUtf8();
    const char* tail = utf8.constData();
    sqlite3* h = db_->handle();
    int changed = 0;
    bool schemaChange = false;
    while (tail && *tail) {
        Statement st;
        const char* next = nullptr;
        if (sqlite3_prepare_v2(h, tail, -1, &st.st, &next) != SQLITE_OK)
            db_->raise();
        tail = next;
        if (!st.st)
            continue; // blanks or a comment
        bindAll(st.st);
        const int before = sqlite3_total_changes(h);
        int rc;
        while ((rc = sqlite3_step(st.st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            db_->raise();
        changed += sqlite3_total_changes(h) - before;
        const QString head = QString::fromUtf8(sqlite3_sql(st.st)).trimmed().left(6).toLower();
        schemaChange = schemaChange || head == QLatin1String("alter ") || head == QLatin1String("create") || head == QLatin1String("drop t");
    }
    if (schemaChange)
        db_->forgetSchema();
    return changed;
}

void Query::close()
{
    if (!active_ && rows_.empty() && visible_.empty())
        return;
    emit aboutToReset();
    active_ = false;
    rows_.clear();
    visible_.clear();
    byName_.clear();
    sources_.clear();
    imageCache_.clear();
    cur_ = 0;
    state_ = State::Browse;
    buffer_.clear();
    emit reset();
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
    if (!PackedRow::isPictureSize(r.cells, col))
        return PackedRow::value(r.cells, col); // no picture, or one set by a post
    const qint64 rowid = r.rowids[size_t(c.source)];
    const QString key = QStringLiteral("%1:%2:%3").arg(c.source).arg(rowid).arg(col);
    auto it = imageCache_.constFind(key);
    if (it != imageCache_.constEnd())
        return *it;
    Statement st;
    const QByteArray sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                               .arg(quoted(c.origin), quoted(sources_[size_t(c.source)].table))
                               .toUtf8();
    if (sqlite3_prepare_v2(db_->handle(), sql.constData(), -1, &st.st, nullptr) != SQLITE_OK)
        db_->raise();
    sqlite3_bind_int64(st.st, 1, rowid);
    QByteArray bytes;
    const int rc = sqlite3_step(st.st);
    if (rc == SQLITE_ROW && sqlite3_column_type(st.st, 0) == SQLITE_BLOB)
        bytes = QByteArray(static_cast<const char*>(sqlite3_column_blob(st.st, 0)), sqlite3_column_bytes(st.st, 0));
    else if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        db_->raise();
    if (bytes.isEmpty())
        return QVariant();
    imageCache_.insert(key, bytes);
    return bytes;
}

QVariant Query::value(int row, int col) const
{
    if (row < 0 || row >= recordCount() || col < 0 || col >= columnCount())
        return QVariant();
    if (visible_[size_t(col)].lazyImage)
        return loadImage(row, col);
    return PackedRow::value(rows_[size_t(row)].cells, col);
}

qint64 Query::imageSize(int row, int col) const
{
    if (row < 0 || row >= recordCount() || col < 0 || col >= columnCount())
        return 0;
    qint64 bytes = 0;
    const QByteArray& cells = rows_[size_t(row)].cells;
    if (PackedRow::isPictureSize(cells, col, &bytes))
        return bytes;
    const QVariant v = PackedRow::value(cells, col);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray().size() : 0;
}

void Query::setRow(int row)
{
    if (state_ != State::Browse)
        post();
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

QString Query::displayText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (std::fabs(d) < 1e15 && d == std::floor(d))
            return QString::number(qlonglong(d));
        QString s = QString::number(d, 'f', 4);
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
        return s;
    }
    case QMetaType::QByteArray:
        return QString();
    default:
        return v.toString();
    }
}

QString Query::text(const QString& name) const
{
    return displayText(field(name));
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
    if (state_ != State::Browse)
        return;
    if (eof())
        throw DataError(QStringLiteral("没有可编辑的记录"));
    buffer_ = unpack(rows_[size_t(cur_)]);
    changed_ = QBitArray(columnCount());
    state_ = State::Edit;
    emit stateChanged();
}

void Query::append()
{
    checkBrowse("新增");
    if (sources_.size() != 1)
        throw DataError(QStringLiteral("该数据集不能新增记录"));
    buffer_.assign(size_t(columnCount()), QVariant());
    changed_ = QBitArray(columnCount());
    state_ = State::Insert;
    emit stateChanged();
}

QVariant Query::normalise(const Column& c, const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    const bool emptyText = v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty();
    switch (c.kind) {
    case ColumnKind::Text:
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::Double)
            return displayText(v);
        return v.toString();
    case ColumnKind::Date:
        if (emptyText)
            return QVariant();
        if (v.typeId() == QMetaType::QDate)
            return v;
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().date();
        {
            const QDate d = QDate::fromString(v.toString().trimmed(), QStringLiteral("yyyy-MM-dd"));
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
            const QDateTime d = QDateTime::fromString(v.toString().trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!d.isValid())
                throw DataError(QStringLiteral("“%1”不是有效的时间（%2）").arg(v.toString(), c.name));
            return d;
        }
    case ColumnKind::Integer: {
        if (emptyText)
            return QVariant();
        bool ok = false;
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
        if (!ok)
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
    const QVariant v = normalise(c, value);
    const QVariant old = field(name);
    const bool same = (old.isNull() && v.isNull()) || (!old.isNull() && !v.isNull() && old == v);
    buffer_[size_t(i)] = v;
    if (!same || state_ == State::Insert)
        changed_.setBit(i, changed_.testBit(i) || !same || !v.isNull());
}

void Query::refetchRow(Row& r, int source)
{
    QStringList cols;
    std::vector<size_t> which;
    for (size_t j = 0; j < visible_.size(); ++j)
        if (visible_[j].source == source && !visible_[j].origin.isEmpty()) {
            cols << (visible_[j].lazyImage ? QStringLiteral("length(%1)").arg(quoted(visible_[j].origin)) : quoted(visible_[j].origin));
            which.push_back(j);
        }
    if (cols.isEmpty())
        return;
    Statement st;
    const QByteArray sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                               .arg(cols.join(QStringLiteral(", ")), quoted(sources_[size_t(source)].table))
                               .toUtf8();
    if (sqlite3_prepare_v2(db_->handle(), sql.constData(), -1, &st.st, nullptr) != SQLITE_OK)
        db_->raise();
    sqlite3_bind_int64(st.st, 1, r.rowids[size_t(source)]);
    if (sqlite3_step(st.st) != SQLITE_ROW)
        return;
    PackedRowBuilder fresh(int(which.size()));
    for (size_t k = 0; k < which.size(); ++k)
        readCell(st.st, int(k), visible_[which[k]], fresh);
    const QByteArray read = fresh.take();
    std::vector<QVariant> values = unpack(r);
    for (size_t k = 0; k < which.size(); ++k)
        values[which[k]] = PackedRow::value(read, int(k));
    r.cells = pack(values);
}

void Query::post()
{
    requireActive();
    if (state_ == State::Browse)
        return;
    sqlite3* h = db_->handle();
    if (state_ == State::Edit) {
        Row& r = rows_[size_t(cur_)];
        // Group the changed columns by the table they belong to.
        QHash<int, std::vector<int>> bySource;
        for (int i = 0; i < columnCount(); ++i) {
            if (!changed_.testBit(i))
                continue;
            const Column& c = visible_[size_t(i)];
            if (c.source < 0 || c.origin.isEmpty() || r.rowids[size_t(c.source)] == 0)
                throw DataError(QStringLiteral("字段“%1”不能修改").arg(c.name));
            bySource[c.source].push_back(i);
        }
        const bool own = bySource.size() > 1 && sqlite3_get_autocommit(h);
        if (own)
            db_->begin();
        try {
            for (auto it = bySource.cbegin(); it != bySource.cend(); ++it) {
                QStringList sets;
                for (int i : it.value())
                    sets << quoted(visible_[size_t(i)].origin) + QStringLiteral(" = ?");
                Statement st;
                const QByteArray sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                           .arg(quoted(sources_[size_t(it.key())].table), sets.join(QStringLiteral(", ")))
                                           .toUtf8();
                if (sqlite3_prepare_v2(h, sql.constData(), -1, &st.st, nullptr) != SQLITE_OK)
                    db_->raise();
                int p = 1;
                for (int i : it.value())
                    bindValue(st.st, p++, buffer_[size_t(i)]);
                sqlite3_bind_int64(st.st, p, r.rowids[size_t(it.key())]);
                if (sqlite3_step(st.st) != SQLITE_DONE)
                    db_->raise();
            }
            if (own)
                db_->commit();
        } catch (...) {
            if (own)
                db_->rollback();
            throw;
        }
        std::vector<QVariant> values = unpack(r);
        for (int i = 0; i < columnCount(); ++i)
            if (changed_.testBit(i)) {
                values[size_t(i)] = buffer_[size_t(i)];
                if (visible_[size_t(i)].lazyImage)
                    imageCache_.clear();
            }
        r.cells = pack(values);
        state_ = State::Browse;
        buffer_.clear();
        emit stateChanged();
        emit rowUpdated(cur_);
        return;
    }

    // Insert: one table only.
    QStringList cols, marks;
    std::vector<int> which;
    for (int i = 0; i < columnCount(); ++i) {
        const Column& c = visible_[size_t(i)];
        if (!changed_.testBit(i))
            continue;
        if (c.source != 0 || c.origin.isEmpty())
            throw DataError(QStringLiteral("字段“%1”不能修改").arg(c.name));
        cols << quoted(c.origin);
        marks << QStringLiteral("?");
        which.push_back(i);
    }
    Statement st;
    const QString table = quoted(sources_[0].table);
    const QByteArray sql = (cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                           : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))))
                               .toUtf8();
    if (sqlite3_prepare_v2(h, sql.constData(), -1, &st.st, nullptr) != SQLITE_OK)
        db_->raise();
    int p = 1;
    for (int i : which)
        bindValue(st.st, p++, buffer_[size_t(i)]);
    if (sqlite3_step(st.st) != SQLITE_DONE)
        db_->raise();
    Row r;
    r.cells = pack(buffer_);
    r.rowids.assign(1, sqlite3_last_insert_rowid(h));
    refetchRow(r, 0);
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
    for (size_t k = 0; k < r.rowids.size() && source < 0; ++k)
        if (r.rowids[k] != 0)
            source = int(k);
    if (source < 0)
        throw DataError(QStringLiteral("该数据集不能删除记录"));
    Statement st;
    const QByteArray sql = QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(sources_[size_t(source)].table)).toUtf8();
    if (sqlite3_prepare_v2(db_->handle(), sql.constData(), -1, &st.st, nullptr) != SQLITE_OK)
        db_->raise();
    sqlite3_bind_int64(st.st, 1, r.rowids[size_t(source)]);
    if (sqlite3_step(st.st) != SQLITE_DONE)
        db_->raise();
    emit aboutToReset();
    rows_.erase(rows_.begin() + cur_);
    imageCache_.clear();
    if (cur_ >= recordCount())
        cur_ = std::max(0, recordCount() - 1);
    emit reset();
    emit rowChanged(cur_);
}

bool Query::locate(const QString& column, const QVariant& value)
{
    const int col = requireColumn(column);
    const QString want = displayText(value);
    for (int i = 0; i < recordCount(); ++i)
        if (displayText(this->value(i, col)) == want) {
            setRow(i);
            return true;
        }
    return false;
}

} // namespace data
