#include "jetwriter.h"

#include <QDate>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace hb::test::jet {

namespace {

constexpr int PageSize = 4096;
constexpr int DataHeader = 14;     // type, flags, free space, owner, unknown, row count
constexpr int MaxRowBytes = PageSize - DataHeader - 2;
constexpr int InlineLimit = 64;    // long values up to this size stay in the row
constexpr int TdefColumnsStart = 63;
constexpr int ColumnEntry = 25;
constexpr int InlineMapBytes = 64;                  // the size Jet 4 gives a table's inline usage map
constexpr int InlineMapPages = (InlineMapBytes - 5) * 8; // pages it reaches from its first
constexpr int MapPageBits = (PageSize - 4) * 8;     // pages a usage map page covers

void put16(QByteArray& b, int at, int v)
{
    b[at] = char(v & 0xff);
    b[at + 1] = char((v >> 8) & 0xff);
}

void put32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}

void append16(QByteArray& b, int v)
{
    b.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
}

void append32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

void append64(QByteArray& b, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

QByteArray ucs2(const QString& s)
{
    QByteArray b;
    for (QChar c : s)
        append16(b, c.unicode());
    return b;
}

bool isFixed(Type t)
{
    return t == Type::Bool || t == Type::Long || t == Type::Money || t == Type::Double || t == Type::DateTime;
}

int fixedSize(Type t)
{
    switch (t) {
    case Type::Bool: return 1;
    case Type::Long: return 4;
    default: return 8;
    }
}

// RC4 over the masked area of the header page.
void rc4(unsigned char* data, int n, const unsigned char* key, int keyLen)
{
    std::array<unsigned char, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % keyLen]) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (int k = 0, i = 0, j = 0; k < n; ++k) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[k] ^= s[(s[i] + s[j]) & 0xff];
    }
}

// A page of rows (data or long values); rows are placed from the page's end.
struct RowPage {
    int number = 0;
    quint32 owner = 0; // the table definition's page; long-value pages say "LVAL"
    bool lval = false;
    std::vector<QByteArray> rows;
    int used = 0;

    int freeSpace() const { return PageSize - DataHeader - used - 2 * int(rows.size()); }
    bool fits(int n) const { return freeSpace() >= n + 2; }
    int add(const QByteArray& row)
    {
        rows.push_back(row);
        used += row.size();
        return int(rows.size()) - 1;
    }
    QByteArray bytes() const
    {
        QByteArray p(PageSize, '\0');
        p[0] = 0x01;
        p[1] = 0x01;
        put16(p, 2, freeSpace());
        if (lval)
            std::memcpy(p.data() + 4, "LVAL", 4);
        else
            put32(p, 4, owner);
        put16(p, 12, int(rows.size()));
        int end = PageSize;
        for (size_t i = 0; i < rows.size(); ++i) {
            const int start = end - rows[i].size();
            std::memcpy(p.data() + start, rows[i].constData(), size_t(rows[i].size()));
            put16(p, DataHeader + 2 * int(i), start);
            end = start;
        }
        return p;
    }
};

// Where finished pages go: each at its place in the file, in any order.
class PageSink {
public:
    virtual ~PageSink() = default;
    virtual void put(qint64 number, const QByteArray& page) = 0;
};

class MemorySink : public PageSink {
public:
    QByteArray bytes;
    void put(qint64 number, const QByteArray& page) override
    {
        const qint64 end = (number + 1) * PageSize;
        if (bytes.size() < end)
            bytes.resize(end, '\0');
        std::memcpy(bytes.data() + number * PageSize, page.constData(), PageSize);
    }
};

struct WriteFailed {};

class FileSink : public PageSink {
public:
    explicit FileSink(QFile& file) : file_(file) {}
    void put(qint64 number, const QByteArray& page) override
    {
        if (!file_.seek(number * PageSize) || file_.write(page) != PageSize)
            throw WriteFailed{};
    }

private:
    QFile& file_;
};

class Writer {
public:
    explicit Writer(PageSink& sink) : sink_(sink) {}
    void run(const std::vector<Table>& userTables);

private:
    static constexpr size_t OpenLongPages = 4;
    PageSink& sink_;
    int pages_ = 0;              // pages numbered so far
    RowPage data_;               // the open data page of the table being written (number 0: none)
    std::vector<RowPage> long_;  // the long-value pages still taking rows
    int newPage() { return pages_++; }
    void flush(const RowPage& p) { sink_.put(p.number, p.bytes()); }
    quint32 putData(quint32 owner, const QByteArray& row, std::vector<int>& pages);
    quint32 putLong(const QByteArray& row);
    QByteArray longValue(const QByteArray& data);
    QByteArray row(const Table& t, const Row& values);
    QByteArray tdef(const Table& t, bool system, qint64 rows, quint32 usedMap, quint32 freeMap);
    QByteArray usageMap(const std::vector<int>& pages);
};

// A table's rows fill its data pages in order, so that they are read back in
// the order written.
quint32 Writer::putData(quint32 owner, const QByteArray& row, std::vector<int>& pages)
{
    if (row.size() > MaxRowBytes)
        throw std::runtime_error("row too long for a page");
    if (data_.number == 0 || !data_.fits(int(row.size()))) {
        if (data_.number != 0)
            flush(data_);
        data_ = RowPage();
        data_.number = newPage();
        data_.owner = owner;
        pages.push_back(data_.number);
    }
    const int r = data_.add(row);
    return (quint32(data_.number) << 8) | quint32(r);
}

// Long values share a few open pages; the fullest goes out when none has room.
quint32 Writer::putLong(const QByteArray& row)
{
    if (row.size() > MaxRowBytes)
        throw std::runtime_error("row too long for a page");
    auto page = std::find_if(long_.begin(), long_.end(), [&row](const RowPage& p) { return p.fits(int(row.size())); });
    if (page == long_.end()) {
        if (long_.size() >= OpenLongPages) {
            const auto fullest = std::min_element(long_.begin(), long_.end(),
                                                  [](const RowPage& a, const RowPage& b) { return a.freeSpace() < b.freeSpace(); });
            flush(*fullest);
            long_.erase(fullest);
        }
        RowPage p;
        p.number = newPage();
        p.lval = true;
        long_.push_back(p);
        page = long_.end() - 1;
    }
    const int r = page->add(row);
    return (quint32(page->number) << 8) | quint32(r);
}

// The 12-byte reference to a long value and, for a short one, its bytes.
QByteArray Writer::longValue(const QByteArray& data)
{
    QByteArray h;
    const quint32 n = quint32(data.size());
    if (data.size() <= InlineLimit) {
        append32(h, n | 0x80000000u);
        append32(h, 0);
        append32(h, 0);
        return h + data;
    }
    if (data.size() <= MaxRowBytes) {
        const quint32 at = putLong(data);
        append32(h, n | 0x40000000u);
        append32(h, at);
        append32(h, 0);
        return h;
    }
    // A chain of pieces, each a row starting with the address of the next;
    // written from the last so that each knows its successor.
    const int piece = MaxRowBytes - 4;
    std::vector<QByteArray> pieces;
    for (int i = 0; i < data.size(); i += piece)
        pieces.push_back(data.mid(i, piece));
    quint32 next = 0;
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        QByteArray r;
        append32(r, next);
        r += *it;
        next = putLong(r);
    }
    append32(h, n);
    append32(h, next);
    append32(h, 0);
    return h;
}

QByteArray Writer::row(const Table& t, const Row& values)
{
    // A row shorter than the columns is one stored before the later columns
    // were added: it holds only its own.
    const int n = int(std::min(t.columns.size(), values.size()));
    QByteArray fixed;
    std::vector<QByteArray> var;
    QByteArray mask((n + 7) / 8, '\0');
    for (int c = 0; c < n; ++c) {
        const Column& col = t.columns[size_t(c)];
        const QVariant v = values[size_t(c)];
        const bool present = v.isValid() && !v.isNull();
        if (isFixed(col.type)) {
            QByteArray f(fixedSize(col.type), '\0');
            bool set = present;
            if (present) {
                QByteArray b;
                switch (col.type) {
                case Type::Bool: set = v.toBool(); b = QByteArray(1, '\0'); break;
                case Type::Long: append32(b, quint32(qint32(v.toLongLong()))); break;
                case Type::Money: append64(b, quint64(v.toLongLong())); break;
                default: {
                    const double d = v.toDouble();
                    quint64 bits = 0;
                    std::memcpy(&bits, &d, 8);
                    append64(b, bits);
                }
                }
                f = b;
            }
            fixed += f;
            if (set)
                mask[c / 8] = char(mask[c / 8] | (1 << (c % 8)));
        } else {
            QByteArray b;
            if (present) {
                switch (col.type) {
                case Type::Text: b = ucs2(v.toString()); break;
                case Type::Memo: b = longValue(ucs2(v.toString())); break;
                default: b = longValue(v.toByteArray()); break;
                }
                mask[c / 8] = char(mask[c / 8] | (1 << (c % 8)));
            }
            var.push_back(b);
        }
    }
    QByteArray r;
    append16(r, n);
    r += fixed;
    std::vector<int> offsets;
    for (const QByteArray& v : var) {
        offsets.push_back(r.size());
        r += v;
    }
    offsets.push_back(r.size()); // the end of the variable data
    for (auto it = offsets.rbegin(); it != offsets.rend(); ++it)
        append16(r, *it);
    append16(r, int(var.size()));
    r += mask;
    return r;
}

QByteArray Writer::tdef(const Table& t, bool system, qint64 rows, quint32 usedMap, quint32 freeMap)
{
    const int n = int(t.columns.size());
    int vars = 0;
    for (const Column& c : t.columns)
        vars += isFixed(c.type) ? 0 : 1;
    QByteArray p(TdefColumnsStart, '\0');
    p[0] = 0x02;
    p[1] = 0x01;
    put32(p, 16, quint32(rows));
    p[40] = system ? 0x53 : 0x4e;
    put16(p, 41, n);
    put16(p, 43, vars);
    put16(p, 45, n);
    put32(p, 47, 0);
    put32(p, 51, 0);
    put32(p, 55, usedMap);
    put32(p, 59, freeMap);
    int fixedAt = 0, varNo = 0;
    for (int c = 0; c < n; ++c) {
        const Column& col = t.columns[size_t(c)];
        QByteArray e(ColumnEntry, '\0');
        e[0] = char(col.type);
        put16(e, 5, c);
        put16(e, 9, c);
        int len = 0;
        if (isFixed(col.type)) {
            put16(e, 7, 0);
            put16(e, 21, fixedAt);
            len = fixedSize(col.type);
            fixedAt += len;
            e[15] = char(0x01 | 0x02);
        } else {
            put16(e, 7, varNo++);
            e[15] = 0x02;
            if (col.type == Type::Text) {
                len = 2 * col.size;
                put16(e, 11, 0x0409); // general sort order
            }
        }
        put16(e, 23, len);
        p += e;
    }
    for (const Column& col : t.columns) {
        const QByteArray name = ucs2(col.name);
        append16(p, name.size());
        p += name;
    }
    if (p.size() > PageSize)
        throw std::runtime_error("table definition does not fit a page");
    put32(p, 8, quint32(p.size() - 8));
    put16(p, 2, PageSize - p.size());
    p.resize(PageSize, '\0');
    return p;
}

// The pages of a table (ascending): an inline map (its first page, then one
// bit per page from there) when they lie within its reach, otherwise a list of
// usage map pages, the k-th holding a bit for each of the pages from k times
// the bits a page holds. The usage map pages are written here.
QByteArray Writer::usageMap(const std::vector<int>& pages)
{
    if (pages.empty() || pages.back() - pages.front() < InlineMapPages) {
        const int first = pages.empty() ? 0 : pages.front();
        QByteArray m(InlineMapBytes, '\0');
        put32(m, 1, quint32(first));
        for (int p : pages)
            m[5 + (p - first) / 8] = char(m[5 + (p - first) / 8] | (1 << ((p - first) % 8)));
        return m;
    }
    const int count = pages.back() / MapPageBits + 1;
    QByteArray m(1 + 4 * count, '\0');
    m[0] = 0x01;
    size_t i = 0;
    for (int k = 0; k < count; ++k) {
        if (i == pages.size() || pages[i] / MapPageBits != k)
            continue; // no page of the table in this stretch
        QByteArray bits(PageSize, '\0');
        bits[0] = 0x05;
        bits[1] = 0x01;
        for (; i < pages.size() && pages[i] / MapPageBits == k; ++i) {
            const int b = pages[i] % MapPageBits;
            bits[4 + b / 8] = char(bits[4 + b / 8] | (1 << (b % 8)));
        }
        const int number = newPage();
        sink_.put(number, bits);
        put32(m, 1 + 4 * k, quint32(number));
    }
    return m;
}

QByteArray headerPage()
{
    QByteArray p(PageSize, '\0');
    p[1] = 0x01;
    std::memcpy(p.data() + 4, "Standard Jet DB", 15);
    put32(p, 0x14, 1); // Jet 4
    // The masked area: code page, no encryption key, language.
    put16(p, 0x3c, 1252);
    put32(p, 0x3e, 0);
    put16(p, 0x6e, 0x0409);
    const unsigned char key[4] = {0xc7, 0xda, 0x39, 0x6b};
    rc4(reinterpret_cast<unsigned char*>(p.data()) + 0x18, 128, key, 4);
    return p;
}

void Writer::run(const std::vector<Table>& userTables)
{
    constexpr int MapPage = 1, CatalogPage = 2;
    pages_ = 3; // header, usage maps, catalog definition
    std::vector<int> tdefPages;
    for (size_t i = 0; i < userTables.size(); ++i)
        tdefPages.push_back(newPage());

    Table catalog{QStringLiteral("MSysObjects"),
                  {{QStringLiteral("Id"), Type::Long}, {QStringLiteral("ParentId"), Type::Long},
                   {QStringLiteral("Name"), Type::Text, 128}, {QStringLiteral("Type"), Type::Long},
                   {QStringLiteral("Flags"), Type::Long}, {QStringLiteral("LvProp"), Type::Ole}},
                  {}};
    catalog.rows.push_back({CatalogPage, 0, QStringLiteral("MSysObjects"), 1, qint64(0x80000002u)});
    for (size_t i = 0; i < userTables.size(); ++i)
        catalog.rows.push_back({tdefPages[i], 0, userTables[i].name, 1, 0});

    std::vector<const Table*> all{&catalog};
    std::vector<int> owners{CatalogPage};
    for (size_t i = 0; i < userTables.size(); ++i) {
        all.push_back(&userTables[i]);
        owners.push_back(tdefPages[i]);
    }
    // Table after table, each row as it is made: its long values into the
    // long-value pages, then the row into the table's data pages.
    std::vector<std::vector<int>> dataPages(all.size());
    for (size_t t = 0; t < all.size(); ++t) {
        const Table& table = *all[t];
        for (const Row& r : table.rows)
            putData(quint32(owners[t]), row(table, r), dataPages[t]);
        for (qint64 i = 0; i < table.madeCount; ++i)
            putData(quint32(owners[t]), row(table, table.made(i)), dataPages[t]);
        if (data_.number != 0)
            flush(data_);
        data_ = RowPage();
    }
    for (const RowPage& p : long_)
        flush(p);
    long_.clear();

    // The usage maps on page 1 (and on further pages when they do not fit),
    // then the table definitions that point at them.
    RowPage maps;
    maps.number = MapPage;
    for (size_t t = 0; t < all.size(); ++t) {
        const QByteArray used = usageMap(dataPages[t]);
        const QByteArray free = usageMap({});
        if (!maps.fits(int(used.size() + free.size()) + 2)) {
            flush(maps);
            maps = RowPage();
            maps.number = newPage();
        }
        const int usedRow = maps.add(used);
        const int freeRow = maps.add(free);
        sink_.put(owners[t], tdef(*all[t], t == 0, all[t]->rowCount(), (quint32(maps.number) << 8) | quint32(usedRow),
                                  (quint32(maps.number) << 8) | quint32(freeRow)));
    }
    flush(maps);
    sink_.put(0, headerPage());
}

} // namespace

QByteArray write(const std::vector<Table>& tables)
{
    MemorySink sink;
    Writer(sink).run(tables);
    return sink.bytes;
}

bool writeFile(const QString& path, const std::vector<Table>& tables)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    FileSink sink(f);
    try {
        Writer(sink).run(tables);
    } catch (const WriteFailed&) {
        return false;
    }
    return f.flush();
}

double dayNumber(int year, int month, int day, int hour, int minute, int second)
{
    const qint64 days = QDate(1899, 12, 30).daysTo(QDate(year, month, day));
    const double time = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before the base day the sign of the whole number is the day's, and the
    // time of day is added as a positive fraction after it.
    return days >= 0 ? double(days) + time : double(days) - time;
}

QByteArray oleWrapped(const QByteArray& picture)
{
    QByteArray h;
    append16(h, 0x1c15); // OLE object header
    append16(h, 47);     // header size
    append32(h, 2);      // embedded
    append16(h, 8);      // name length
    append16(h, 20);     // class length
    append16(h, 0xffff);
    append16(h, 0xffff);
    append32(h, 0xffffffffu);
    h += QByteArray("Package\0", 8);
    h += QByteArray("Package\0", 8);
    h.resize(47, '\0');
    // The OLE 1.0 stream that carries the file.
    append32(h, 0x0501);
    append32(h, 2);
    append32(h, 8);
    h += QByteArray("Package\0", 8);
    append32(h, 0);
    append32(h, 0);
    append32(h, quint32(picture.size() + 40));
    append16(h, 2);
    h += QByteArray("photo.jpg\0", 10);
    h += QByteArray("C:\\photo.jpg\0", 13);
    append32(h, quint32(picture.size()));
    return h + picture + QByteArray(12, '\x01');
}

} // namespace hb::test::jet
