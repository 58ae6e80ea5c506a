/*
 * Reads Access 2000 (Jet 4) files through mdbtools. checkJetFile tests the header, the version
 * value and a page-aligned size before the library opens the file, and the constructor then
 * requires MSysObjects in the catalog. tables() and columns() come from the library's catalog and
 * table definitions. readRows fetches each row with the library, splits it into fields and
 * converts each field by column type to a QVariant. It reads memo and OLE long values itself
 * through PageReader, which holds one aligned run of 16 pages. Rows go to deliver one at a time in
 * the same reused JetRow, until deliver returns false.
 */
#include "legacy/accessfile.h"

#include "legacy/convert.h"
#include "platform/fileops.h"
#include "util/error.h"

#include <QFile>

#include <cstring>

// The library's header opens glib inside extern "C": glib comes first.
#include <glib.h>
#include <mdbtools.h>

namespace hb::legacy {

namespace {

constexpr int PageSize = 4096;

// Reads n little-endian bytes and sign-extends from the top bit. The bytes FF FF with n = 2 give
// −1, and 01 00 give 1.
qint64 le(const unsigned char* p, int n)
{
    quint64 v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    // The n < 8 test keeps the shift below 64 bits; eight bytes already fill the value.
    if (n < 8 && (v >> (8 * n - 1)) & 1)
        v |= ~quint64(0) << (8 * n);
    return qint64(v);
}

double stored(const unsigned char* p, int n)
{
    // memcpy copies the raw bytes into the float or double without an unaligned or aliasing read.
    if (n == 4) {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    double d;
    std::memcpy(&d, p, 8);
    return d;
}

JetKind kindOf(int type)
{
    switch (type) {
    case MDB_BOOL: return JetKind::Bool;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT: return JetKind::Integer;
    case MDB_MONEY: return JetKind::Money;
    case MDB_FLOAT:
    case MDB_DOUBLE: return JetKind::Real;
    case MDB_DATETIME: return JetKind::DateTime;
    case MDB_TEXT:
    case MDB_MEMO: return JetKind::Text;
    case MDB_OLE: return JetKind::Binary;
    default: return JetKind::Other;
    }
}

QString damaged()
{
    return QStringLiteral("Access 数据库文件已损坏，无法读取");
}

} // namespace

void checkJetFile(const QString& path)
{
    const std::string p = path.toStdString();
    if (platform::fileKind(p) != platform::FileKind::Regular)
        throw Error(QStringLiteral("找不到 Access 数据库文件：%1").arg(path));
    const std::int64_t size = platform::fileSize(p);
    QFile f(path);
    if (size < 0 || !f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("不能读取文件：%1").arg(path));
    const QByteArray head = f.read(32);
    // The prefix length 19 is given explicitly because it begins with zero bytes, which would end
    // a C string.
    if (head.size() < 32 || !head.startsWith(QByteArray("\x00\x01\x00\x00Standard Jet DB", 19)))
        throw Error(QStringLiteral("所选文件不是 Access 数据库：%1").arg(path));
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    // The four-byte value at 0x14 must be 1; any other file is refused with the Access 2000
    // message.
    if (le(h + 0x14, 4) != 1)
        throw Error(QStringLiteral("所选文件不是 Access 2000（Jet 4）格式的数据库，请先用 Access 转换为 2000 格式"));
    // At least three whole pages: 12288 bytes passes, while 12289 or 8192 fail.
    if (size < 3 * PageSize || size % PageSize != 0)
        throw Error(QStringLiteral("Access 数据库文件不完整（长度 %1 字节不是整页），文件已损坏").arg(size));
}

namespace {

// The pages of long values, read from the file in aligned runs of pages
// (the pieces of a long value mostly lie next to each other) without the
// library's copies of each page; only the last run is held.
class PageReader {
public:
    bool open(const QString& path)
    {
        file_.setFileName(path);
        size_ = file_.size();
        return file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // The page, or null when the file has no such page or cannot be read.
    const uchar* page(qint64 number)
    {
        // The page must end inside the file; negative numbers are refused.
        if (number < 0 || (number + 1) * PageSize > size_)
            return nullptr;
        if (number < first_ || number >= first_ + count_) {
            // Page 37 loads the run from page 32, with at most 16 pages and fewer at the file's
            // end.
            first_ = number / Run * Run;
            count_ = int(std::min<qint64>(Run, size_ / PageSize - first_));
            buffer_.resize(qsizetype(count_) * PageSize);
            if (!file_.seek(first_ * PageSize) || file_.read(buffer_.data(), buffer_.size()) != buffer_.size()) {
                // With count_ at 0, the next call reads the run again.
                count_ = 0;
                return nullptr;
            }
        }
        // The pointer stays valid only until a call loads another run.
        return reinterpret_cast<const uchar*>(buffer_.constData()) + (number - first_) * PageSize;
    }

private:
    static constexpr int Run = 16;
    QFile file_;
    qint64 size_ = 0;
    QByteArray buffer_;
    qint64 first_ = 0;
    int count_ = 0;
};

} // namespace

struct AccessFile::Handle {
    MdbHandle* mdb = nullptr;
    PageReader pages;
};

AccessFile::AccessFile(const QString& path) : h_(std::make_unique<Handle>())
{
    checkJetFile(path);
    const QByteArray name = QFile::encodeName(path);
    h_->mdb = mdb_open(name.constData(), MDB_NOFLAGS);
    // A missing handle or a catalog that cannot be read counts as a damaged file.
    if (!h_->mdb || !mdb_read_catalog(h_->mdb, MDB_TABLE))
        throw Error(damaged());
    if (!h_->pages.open(path))
        throw Error(QStringLiteral("不能读取文件：%1").arg(path));
    // Every Access file lists its own catalog among the tables; a catalog
    // without it could not be read (pages missing or damaged).
    bool catalogListed = false;
    for (unsigned i = 0; i < h_->mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(h_->mdb->catalog, i));
        catalogListed = catalogListed || std::strcmp(e->object_name, "MSysObjects") == 0;
    }
    if (!catalogListed)
        throw Error(damaged());
}

AccessFile::~AccessFile()
{
    if (h_->mdb)
        mdb_close(h_->mdb);
}

QStringList AccessFile::tables() const
{
    QStringList out;
    for (unsigned i = 0; i < h_->mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(h_->mdb->catalog, i));
        // Only user tables are listed; the library's system tables, MSysObjects among them, are
        // left out.
        if (e->object_type == MDB_TABLE && !mdb_is_system_table(e))
            out << QString::fromUtf8(e->object_name);
    }
    return out;
}

namespace {

MdbTableDef* openTable(MdbHandle* mdb, const QString& table)
{
    QByteArray name = table.toUtf8();
    MdbTableDef* t = mdb_read_table_by_name(mdb, name.data(), MDB_TABLE);
    if (!t || !mdb_read_columns(t))
        throw Error(QStringLiteral("Access 数据库的表“%1”无法读取，文件已损坏").arg(table));
    return t;
}

// Frees the table definition on every exit from the scope, throws included.
struct TableGuard {
    MdbTableDef* t;
    ~TableGuard() { mdb_free_tabledef(t); }
};

// The bytes of row `row` of page `page` (a long-value page), as the library
// finds a row: from its offset to the offset of the row before it (the
// page's end for the first). False when the page or the row is not there.
bool pageRow(PageReader& pages, quint32 pgRow, const uchar** bytes, int* length)
{
    // The reference holds the page in its upper 24 bits and the row in its low 8: 0x0503 means
    // page 5, row 3. Page 0 is refused.
    const qint64 page = pgRow >> 8;
    const int row = int(pgRow & 0xff);
    const uchar* p = page > 0 ? pages.page(page) : nullptr;
    if (!p)
        return false;
    // The row count sits at offset 12, and the two-byte row offsets follow from 14.
    const int rows = int(le(p + 12, 2) & 0xffff);
    if (row >= rows || 14 + 2 * rows > PageSize)
        return false;
    // Offsets are masked to 13 bits, dropping the flag bits above them.
    const int start = int(le(p + 14 + 2 * row, 2) & 0x1fff);
    // Row i ends where row i − 1 starts.
    const int end = row == 0 ? PageSize : int(le(p + 12 + 2 * row, 2) & 0x1fff);
    // A row must start after the offset table and lie inside the page.
    if (start < 14 + 2 * rows || end > PageSize || start > end)
        return false;
    *bytes = p + start;
    *length = end - start;
    return true;
}

// A long value (memo, long binary) from its 12-byte reference in the row.
QByteArray longValue(PageReader& pages, const unsigned char* ref, int size, const QString& table)
{
    if (size < 12)
        throw Error(damaged());
    // The low 30 bits give the length. Bit 31 means the data follows inline after the 12 bytes,
    // and bit 30 means one page row. Otherwise the value is a chain in which each piece begins
    // with the 4-byte reference of the next.
    const quint32 head = quint32(le(ref, 4));
    const quint32 length = head & 0x3fffffff;
    if (head & 0x80000000u)
        return QByteArray(reinterpret_cast<const char*>(ref + 12), std::min<int>(int(length), size - 12));
    quint32 pgRow = quint32(le(ref + 4, 4));
    QByteArray out;
    // The reservation is capped at 64 MiB, so a damaged length cannot reserve more.
    out.reserve(int(std::min<quint32>(length, 64u << 20)));
    const bool single = head & 0x40000000u;
    int pieces = 0;
    while (pgRow != 0) {
        const uchar* p = nullptr;
        int len = 0;
        if (!pageRow(pages, pgRow, &p, &len))
            throw Error(QStringLiteral("Access 数据库的表“%1”中有损坏的长数据，文件已损坏").arg(table));
        if (single) {
            out.append(reinterpret_cast<const char*>(p), qsizetype(len));
            break;
        }
        // More than 65536 pieces are taken as a damaged or looping chain.
        if (len < 4 || ++pieces > 1 << 16)
            throw Error(QStringLiteral("Access 数据库的表“%1”中有损坏的长数据，文件已损坏").arg(table));
        pgRow = quint32(le(p, 4));
        out.append(reinterpret_cast<const char*>(p + 4), qsizetype(len - 4));
        // Reading stops once the length is passed, and the extra bytes are cut off below.
        if (quint32(out.size()) > length)
            break;
    }
    if (quint32(out.size()) > length)
        out.truncate(qsizetype(length));
    return out;
}

} // namespace

std::vector<JetColumn> AccessFile::columns(const QString& table) const
{
    MdbTableDef* t = openTable(h_->mdb, table);
    TableGuard g{t};
    std::vector<JetColumn> out;
    for (unsigned i = 0; i < t->num_cols; ++i) {
        auto* c = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
        out.push_back({QString::fromUtf8(c->name), kindOf(c->col_type)});
    }
    return out;
}

void AccessFile::readRows(const QString& table, const std::function<bool(const JetRow&)>& deliver) const
{
    MdbHandle* mdb = h_->mdb;
    MdbTableDef* t = openTable(mdb, table);
    TableGuard g{t};
    const unsigned n = t->num_cols;
    // Holds 256 spare entries beyond the column count, and at least one column's worth when there
    // are none.
    std::vector<MdbField> fields(std::max(n, 1u) + 256);
    std::vector<MdbColumn*> cols(n);
    for (unsigned i = 0; i < n; ++i)
        cols[i] = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
    mdb_rewind_table(t);
    JetRow row(n);
    while (mdb_fetch_row(t)) {
        int start = 0;
        size_t size = 0;
        // cur_row is one past the row just fetched, and the row's bytes are found again from it. A
        // row larger than a page counts as damage.
        if (t->cur_row < 1 || mdb_find_row(mdb, int(t->cur_row) - 1, &start, &size) || size > size_t(PageSize))
            throw Error(damaged());
        const int got = mdb_crack_row(t, start & 0x1fff, size, fields.data());
        // The count of columns the row holds; a row stored before columns
        // were added holds fewer, and the library gives the others as NULL.
        if (got <= 0)
            throw Error(QStringLiteral("Access 数据库的表“%1”中有损坏的行，文件已损坏").arg(table));
        for (unsigned i = 0; i < n; ++i) {
            const MdbField& f = fields[i];
            MdbColumn* c = cols[i];
            QVariant& v = row[i];
            // A Bool is held in the null flag alone: the value is true when the field is not null.
            if (c->col_type == MDB_BOOL) {
                v = QVariant(!f.is_null);
                continue;
            }
            // Any other null, missing or negative-size field becomes a null QVariant.
            if (f.is_null || !f.value || f.siz < 0) {
                v = QVariant();
                continue;
            }
            const auto* p = static_cast<const unsigned char*>(f.value);
            switch (c->col_type) {
            // A field shorter than its type gives null instead of a read past its bytes.
            case MDB_BYTE: v = f.siz >= 1 ? QVariant(qint64(p[0])) : QVariant(); break;
            case MDB_INT: v = f.siz >= 2 ? QVariant(le(p, 2)) : QVariant(); break;
            case MDB_LONGINT: v = f.siz >= 4 ? QVariant(le(p, 4)) : QVariant(); break;
            // Money is returned as the raw 64-bit integer, without any scaling.
            case MDB_MONEY: v = f.siz >= 8 ? QVariant(le(p, 8)) : QVariant(); break;
            case MDB_FLOAT: v = f.siz >= 4 ? QVariant(stored(p, 4)) : QVariant(); break;
            case MDB_DOUBLE:
            // A datetime is returned as its stored double, unconverted.
            case MDB_DATETIME: v = f.siz >= 8 ? QVariant(stored(p, 8)) : QVariant(); break;
            case MDB_TEXT: v = jetText(reinterpret_cast<const char*>(p), f.siz); break;
            case MDB_MEMO: {
                const QByteArray b = longValue(h_->pages, p, f.siz, table);
                v = jetText(b.constData(), int(b.size()));
                break;
            }
            case MDB_OLE: v = longValue(h_->pages, p, f.siz, table); break;
            default: v = QVariant(); break;
            }
        }
        // The same row object is refilled for the next row, so deliver must copy what it keeps.
        if (!deliver(row))
            return;
    }
}

} // namespace hb::legacy
