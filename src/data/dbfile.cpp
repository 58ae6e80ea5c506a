/*
 * Reads an SQLite database file's header, the rollback journal beside it and a small run-marker
 * text file without opening the database through the engine, and decides whether a leftover hot
 * journal belongs to the file. readJournal finds the page-1 image saved in the journal.
 * parseHeader turns that image, and the file's own first bytes, into Header values. journalBelongs
 * compares the two, falling back on the identity and change counter the marker recorded.
 * setAsideForeignJournal chains these steps and, when the journal does not belong, moves the
 * journal and the marker into a backup folder.
 */
#include "data/dbfile.h"

#include "platform/fileops.h"
#include "util/error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hb {

namespace data::dbfile {

namespace {

// Reads b[at..at+3] as a big-endian 32-bit value. The caller must make sure all four bytes are
// there.
quint32 be32(const QByteArray& b, int at)
{
    return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) | (quint32(quint8(b[at + 2])) << 8)
         | quint32(quint8(b[at + 3]));
}

bool powerOfTwoIn(quint32 v, quint32 low, quint32 high)
{
    // v & (v - 1) clears the lowest set bit, so it is zero only for powers of two. With low 512,
    // for example, 4096 passes and 3000 fails. The range test also keeps 0 out, which the bit test
    // alone would let through.
    return v >= low && v <= high && (v & (v - 1)) == 0;
}

std::string local(const QString& path)
{
    // File names are converted to the local 8-bit encoding that the platform layer takes.
    return QFile::encodeName(path).toStdString();
}

// A regular file opened for reading; never a FIFO or a device.
bool openRegular(QFile& f)
{
    // The kind is checked before open, so open only ever runs on a regular file.
    return platform::fileKind(local(f.fileName())) == platform::FileKind::Regular && f.open(QIODevice::ReadOnly);
}

const char JournalMagic[8] = {char(0xd9), char(0xd5), char(0x05), char(0xf9), char(0x20), char(0xa1), char(0x63), char(0xd7)};
const QByteArray MarkerTag = QByteArrayLiteral("haulbook-run");

QString freeName(const QString& folder, const QString& name)
{
    // Returns the first name in folder that does not exist yet: name, then name-2, name-3 and so
    // on.
    QString path = QDir(folder).filePath(name);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1-%2").arg(name).arg(n));
    return path;
}

} // namespace

std::optional<Header> parseHeader(const QByteArray& b)
{
    // The bytes must begin with the SQLite header text and hold at least the 100-byte header.
    if (b.size() < 100 || !b.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return std::nullopt;
    Header h;
    // The page size is stored big-endian in bytes 16–17. The value 1 stands for 65536, which does
    // not fit in 16 bits. Any size that is not a power of two from 512 to 65536 rejects the
    // header.
    const quint32 size = (quint32(quint8(b[16])) << 8) | quint32(quint8(b[17]));
    h.pageSize = size == 1 ? 65536 : size;
    if (!powerOfTwoIn(h.pageSize, 512, 65536))
        return std::nullopt;
    h.changeCounter = be32(b, 24);
    h.pages = be32(b, 28);
    // The page count is trusted only when it is non-zero and the field at offset 92 equals the
    // change counter.
    h.pagesValid = h.pages > 0 && be32(b, 92) == h.changeCounter;
    h.identity = be32(b, 68);
    return h;
}

std::optional<Header> readHeader(const QString& file)
{
    QFile f(file);
    if (!openRegular(f))
        return std::nullopt;
    // A file shorter than 100 bytes yields a short array, which parseHeader rejects.
    return parseHeader(f.read(100));
}

QString journalOf(const QString& file)
{
    return file + QStringLiteral("-journal");
}

QString markerOf(const QString& file)
{
    return file + QStringLiteral("-run");
}

Marker readMarker(const QString& file)
{
    QFile f(markerOf(file));
    Marker m;
    // A missing marker gives present false. A marker that exists but is malformed gives present
    // true with identity and counter 0, and journalBelongs never treats that as naming the file.
    if (!openRegular(f))
        return m;
    m.present = true;
    // At most 200 bytes are read and whitespace is collapsed. For example, "haulbook-run 1a2b 37"
    // gives identity 0x1a2b and change counter 37. A wrong tag or fewer than three words leaves
    // both parse flags false.
    const QList<QByteArray> words = f.read(200).simplified().split(' ');
    bool okId = false;
    bool okCount = false;
    if (words.size() >= 3 && words[0] == MarkerTag) {
        m.identity = words[1].toUInt(&okId, 16);
        m.changeCounter = words[2].toUInt(&okCount);
    }
    if (!okId || !okCount)
        m.identity = m.changeCounter = 0;
    return m;
}

void writeMarker(const QString& file, quint32 identity, quint32 changeCounter)
{
    // Uses the layout readMarker expects: the tag, the identity in hex, the counter in decimal,
    // then a newline.
    const QByteArray text = MarkerTag + ' ' + QByteArray::number(identity, 16) + ' ' + QByteArray::number(changeCounter) + '\n';
    const platform::Status s = platform::writeFileReplacing(local(markerOf(file)), text.toStdString());
    if (!s)
        throw Error(QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(markerOf(file)), QString::fromLocal8Bit(s.message.c_str())));
}

void removeMarker(const QString& file)
{
    // A missing marker is no error here. The folder is synced so that the removal reaches the
    // disk.
    QFile::remove(markerOf(file));
    platform::syncFolder(local(QFileInfo(file).absolutePath()));
}

Journal readJournal(const QString& file)
{
    Journal j;
    QFile f(journalOf(file));
    if (!openRegular(f))
        return j;
    const qint64 size = f.size();
    qint64 at = 0;
    // Each part of the journal: a header padded to the sector size, then
    // records of page number, page and checksum.
    for (int part = 0; part < 1000 && at + 28 <= size; ++part) {
        if (!f.seek(at))
            break;
        const QByteArray head = f.read(28);
        if (head.size() < 28 || !head.startsWith(QByteArray(JournalMagic, 8)))
            break;
        // A valid first part header is enough to call the journal hot.
        if (part == 0)
            j.hot = true;
        // The record count is at offset 8, the sector size at 20 and the page size at 24. A sector
        // or page size out of range ends the scan.
        quint32 records = be32(head, 8);
        const quint32 sector = be32(head, 20);
        const quint32 pageSize = be32(head, 24);
        if (!powerOfTwoIn(sector, 32, 65536) || !powerOfTwoIn(pageSize, 512, 65536))
            break;
        const qint64 recordSize = qint64(pageSize) + 8;
        qint64 pos = at + sector;
        // A count of all ones means the count was not filled in, so as many whole records as fit
        // are taken instead. For example, 10000 bytes left with 4096-byte pages gives 10000 / 4104
        // = 2 records.
        if (records == 0xffffffffu)
            records = quint32(std::max<qint64>(0, (size - pos) / recordSize));
        for (quint32 i = 0; i < records && pos + recordSize <= size; ++i, pos += recordSize) {
            if (!f.seek(pos))
                break;
            const QByteArray number = f.read(4);
            // Only page 1 matters. Its first 100 bytes follow the 4-byte page number and hold the
            // file header as it stood when the journal began. The first page-1 record found ends
            // the scan.
            if (number.size() == 4 && be32(number, 0) == 1) {
                j.firstPage = parseHeader(f.read(100));
                return j;
            }
        }
        // The next part starts at the next sector boundary. With 512-byte sectors, pos 1300 rounds
        // up to 1536.
        at = (pos + sector - 1) / sector * sector;
    }
    return j;
}

bool journalBelongs(const Journal& journal, const std::optional<Header>& file, const Marker& marker)
{
    // With no readable header in the file there is nothing to match, so the journal is treated as
    // foreign.
    if (!file)
        return false;
    const bool markerNamesFile = marker.present && marker.identity != 0 && marker.identity == file->identity;
    if (journal.firstPage) {
        // The header the transaction began from: the same file has the same
        // identity (or the new one its marker announced) and either that
        // change counter or the next.
        const Header& before = *journal.firstPage;
        const bool same = before.identity == file->identity || markerNamesFile;
        // For example, a saved counter of 41 accepts a file at 41 or 42 but not one at 40 or 43.
        // The page size must match as well.
        const bool reachable = file->changeCounter == before.changeCounter || file->changeCounter == before.changeCounter + 1;
        return same && reachable && before.pageSize == file->pageSize;
    }
    // Without page 1 only the marker can tell: the file the program was
    // writing carries its identity and has counted at least as far; a copy
    // made before (a backup, which starts counting afresh) has not.
    return markerNamesFile && file->changeCounter >= marker.changeCounter;
}

QString setAsideForeignJournal(const QString& file, const QString& backups)
{
    const Journal journal = readJournal(file);
    // When there is no hot journal, or the journal belongs to the file, everything stays in place
    // and the message is empty.
    if (!journal.hot)
        return {};
    const Marker marker = readMarker(file);
    if (journalBelongs(journal, readHeader(file), marker))
        return {};
    if (!QDir().mkpath(backups))
        throw Error(QStringLiteral("无法建立备份文件夹 %1").arg(QDir::toNativeSeparators(backups)));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The new names keep the file's base name and suffix with the time stamp between them. For
    // book.db, the journal becomes book-<stamp>.db-journal, because the part after the file name
    // is carried over. freeName adds -2, -3 and so on if that name is taken.
    const QString base = QFileInfo(file).completeBaseName() + QLatin1Char('-') + stamp + QLatin1Char('.') + QFileInfo(file).suffix();
    QStringList moved;
    for (const QString& from : {journalOf(file), markerOf(file)}) {
        // Only regular files are moved, so a missing marker is simply skipped.
        if (platform::fileKind(local(from)) != platform::FileKind::Regular)
            continue;
        const QString to = freeName(backups, base + from.mid(file.size()));
        const platform::Status s = platform::replaceFile(local(from), local(to));
        if (!s)
            throw Error(QStringLiteral("无法把 %1 移到 %2：%3")
                            .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), QString::fromLocal8Bit(s.message.c_str())));
        moved << QDir::toNativeSeparators(to);
    }
    // The folder is synced once, after both moves, so that the renames reach the disk.
    platform::syncFolder(local(QFileInfo(file).absolutePath()));
    return QStringLiteral("数据库 %1 旁有一个上次程序中断时留下的日志文件，但它不属于现在的数据库文件（数据库文件可能已被换成备份）。"
                          "为了不损坏现在的数据库，没有使用这个日志，已把它移到：\n%2\n数据库文件本身没有改动。")
        .arg(QDir::toNativeSeparators(file), moved.join(QLatin1Char('\n')));
}

} // namespace data::dbfile

} // namespace hb
