/*
 * Builds the tables of a legacy office database for the Jet writer, with values that can be
 * computed again at any time. officeTables takes each schema table whose since is 1. When the
 * table has a key column, it puts it first as a Long. Each schema kind is mapped to a Jet type,
 * and madeCount comes from OfficeSize, or 20 for tables not named there. Rows are never stored:
 * each table's made lambda builds row i on demand through valueOf, and only carinfo gets pictures
 * from officePhoto.
 */
#include "officefile.h"

#include "data/schema.h"

#include <QRandomGenerator>

#include <cstring>

namespace hb::test::jet {

using data::schema::Kind;

namespace {

// Date and DateTime both store a day number; any kind not listed falls to Text.
Type typeOf(Kind k)
{
    switch (k) {
    case Kind::Memo: return Type::Memo;
    case Kind::Date:
    case Kind::DateTime: return Type::DateTime;
    case Kind::Number: return Type::Double;
    case Kind::Money: return Type::Money;
    case Kind::Flag: return Type::Bool;
    case Kind::Integer: return Type::Long;
    case Kind::Image: return Type::Ole;
    default: return Type::Text;
    }
}

// The value of column c (of the given kind) in row i of a table.
QVariant valueOf(const QString& table, const QString& column, Kind kind, int c, qint64 i)
{
    // A value depends only on table, column, kind, column index c and row index i, so every call
    // gives the same row; e.g. Number with i=2, c=1 gives (26+1)%10000+0.5 = 27.5.
    switch (kind) {
    case Kind::Date: return double(40000 + (i * 7 + c) % 5000);
    case Kind::DateTime: return double(40000 + (i * 7 + c) % 5000) + double((i * 37 + c) % 86400) / 86400.0;
    case Kind::Number: return double((i * 13 + c) % 10000) + 0.5;
    case Kind::Money: return qint64((i * 12345 + c * 7) % 1000000000);
    case Kind::Flag: return (i + c) % 2 == 0;
    case Kind::Integer: return 10000 + i;
    case Kind::Memo:
        // Rows with i % 100 == 7 get a note of at least 8 characters repeated 300 times, at least
        // 4800 bytes of UTF-16, more than a page row holds, so the writer chains it over
        // long-value pages.
        return i % 100 == 7 ? QStringLiteral("第%1行的长备注。").arg(i).repeated(300) : QStringLiteral("%1备注%2").arg(table).arg(i);
    // Image columns are filled by the made lambda, not here.
    case Kind::Image: return QVariant();
    default: break;
    }
    // Row 0 gets all '1' rights and every other row all '0'.
    if (column == QStringLiteral("权限"))
        return QString(data::schema::RightsLength - 1, QLatin1Char(i == 0 ? '1' : '0'));
    if (column == QStringLiteral("助记码"))
        return i == 0 ? QStringLiteral("admin") : QStringLiteral("u%1").arg(i);
    if (column == QStringLiteral("序列号"))
        return QStringLiteral("%1-%2").arg(table.left(6)).arg(i, 7, 10, QLatin1Char('0'));
    // Parent serials use i/3, so rows 3, 4 and 5 all point at serial 0000001.
    if (column == QStringLiteral("上级序列号") || column == QStringLiteral("车序列号"))
        return QStringLiteral("%1-%2").arg(column == QStringLiteral("车序列号") ? QStringLiteral("carinf") : QStringLiteral("DM_CWG"))
            .arg(i / 3, 7, 10, QLatin1Char('0'));
    return QStringLiteral("%1%2").arg(column.left(2)).arg(i);
}

} // namespace

// Seeded random bytes framed by FF D8 FF and FF D9, with each inner FF D9 pair broken by zeroing
// its second byte, so the last two bytes are the only end marker.
QByteArray jpegLike(int size, quint32 seed)
{
    QByteArray b(size, '\0');
    QRandomGenerator gen(seed);
    for (int i = 0; i + 4 <= size; i += 4) {
        const quint32 v = gen.generate();
        std::memcpy(b.data() + i, &v, 4);
    }
    b[0] = char(0xff), b[1] = char(0xd8), b[2] = char(0xff);
    for (int i = 3; i < size - 2; ++i)
        if (uchar(b[i]) == 0xff && uchar(b[i + 1]) == 0xd9)
            b[i + 1] = 0x00;
    b[size - 2] = char(0xff), b[size - 1] = char(0xd9);
    return b;
}

QByteArray officePicture(const OfficeSize& size, qint64 vehicle, int column)
{
    // Sixteen base pictures (seeds 1 to 16) are cached per thread and rebuilt only when photoBytes
    // changes.
    static thread_local int bytes = -1;
    static thread_local std::vector<QByteArray> base;
    if (bytes != size.photoBytes) {
        base.clear();
        for (quint32 s = 0; s < 16; ++s)
            base.push_back(jpegLike(size.photoBytes, s + 1));
        bytes = size.photoBytes;
    }
    QByteArray p = base[size_t((vehicle * 3 + column) % 16)];
    // The vehicle's number inside, in bytes below 0x80 (no marker made).
    for (int k = 0; k < 4 && 16 + k < p.size() - 2; ++k)
        p[16 + k] = char(((vehicle >> (7 * k)) & 0x7f));
    // Written without a size check, so photoBytes must be above 20.
    p[20] = char(column);
    return p;
}

QByteArray officePhoto(const OfficeSize& size, qint64 vehicle, int column)
{
    const QByteArray p = officePicture(size, vehicle, column);
    // One photo in five is wrapped as an OLE package; e.g. vehicle 3, column 2 gives 5 % 5 == 0.
    return (vehicle + column) % 5 == 0 ? oleWrapped(p) : p;
}

std::vector<Table> officeTables(const OfficeSize& size)
{
    std::vector<Table> out;
    for (const data::schema::TableDef& def : data::schema::tables()) {
        if (def.since != 1)
            continue;
        const QString name = QString::fromUtf8(def.name);
        std::vector<Column> cols;
        std::vector<Kind> kinds;
        if (def.keyColumn) {
            cols.push_back({QString::fromUtf8(def.keyColumn), Type::Long});
            kinds.push_back(Kind::Integer);
        }
        for (const data::schema::Col& c : def.cols) {
            cols.push_back({QString::fromUtf8(c.name), typeOf(c.kind), 50});
            kinds.push_back(c.kind);
        }
        Table t(name, cols);
        if (name == QStringLiteral("carinfo"))
            t.madeCount = size.vehicles;
        else if (name == QStringLiteral("DM_CYRY"))
            t.madeCount = size.practitioners;
        else if (name == QStringLiteral("DM_CWGL"))
            t.madeCount = size.accounts;
        else if (name == QStringLiteral("DM_CWMX"))
            t.madeCount = qint64(size.accounts) * size.paymentsPerAccount;
        else if (name == QStringLiteral("USERS"))
            t.madeCount = size.users;
        else
            t.madeCount = 20;
        const int photos = name == QStringLiteral("carinfo") ? size.photosPerVehicle : 0;
        // Captures by value so the generator outlives this loop; photo counts image columns seen
        // so far, so only the first photosPerVehicle of them get a picture and the rest stay NULL.
        t.made = [size, name, cols, kinds, photos](qint64 i) {
            Row r(cols.size());
            int photo = 0;
            for (size_t c = 0; c < cols.size(); ++c) {
                if (kinds[c] == Kind::Image)
                    r[c] = photo < photos ? QVariant(officePhoto(size, i, photo)) : QVariant();
                else
                    r[c] = valueOf(name, cols[c].name, kinds[c], int(c), i);
                photo += kinds[c] == Kind::Image ? 1 : 0;
            }
            return r;
        };
        out.push_back(std::move(t));
    }
    return out;
}

} // namespace hb::test::jet
