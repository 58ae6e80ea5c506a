#include "app/inifile.h"

#include "util/error.h"
#include "util/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hb {

namespace {

enum class Encoding { Gbk, Utf8, Utf16Le, Utf16Be };

const QByteArray Utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray Utf16LeBom = QByteArrayLiteral("\xFF\xFE");
const QByteArray Utf16BeBom = QByteArrayLiteral("\xFE\xFF");

// One line of the file: its bytes without the line end, the line end itself
// ("\r\n", "\n", "\r" in the file's encoding, or empty for a last line
// without one), the decoded text and what the text is, worked out once when
// the line is read or made.
struct Line {
    enum class Kind { Blank, Section, Key, Other };
    QByteArray bytes;
    QByteArray end;
    QString text;
    Kind kind = Kind::Other;
    QString name;  // of a section or key, trimmed
    QString value; // of a key, trimmed

    void setText(const QString& t);
};

// "[name]", "key=value", a blank line, or anything else (";comment").
void Line::setText(const QString& t)
{
    text = t;
    const QString trimmed = t.trimmed();
    name.clear();
    value.clear();
    if (trimmed.isEmpty()) {
        kind = Kind::Blank;
    } else if (trimmed.startsWith(u'[')) {
        kind = Kind::Section;
        const qsizetype close = trimmed.indexOf(u']');
        name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
    } else if (const qsizetype eq = trimmed.indexOf(u'='); eq >= 0 && !trimmed.startsWith(u';')) {
        kind = Kind::Key;
        name = trimmed.left(eq).trimmed();
        value = trimmed.mid(eq + 1).trimmed();
    } else {
        kind = Kind::Other;
    }
}

QByteArray encodeText(const QString& text, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Utf16Le: {
        QStringEncoder e(QStringConverter::Utf16LE);
        return e.encode(text);
    }
    case Encoding::Utf16Be: {
        QStringEncoder e(QStringConverter::Utf16BE);
        return e.encode(text);
    }
    case Encoding::Gbk:
        break;
    }
    return gbk::encode(text);
}

QString decodeText(const QByteArray& bytes, Encoding encoding)
{
    const auto keepBom = QStringConverter::Flag::ConvertInitialBom;
    switch (encoding) {
    case Encoding::Utf8:
        return QString::fromUtf8(bytes);
    case Encoding::Utf16Le: {
        QStringDecoder d(QStringConverter::Utf16LE, keepBom);
        return d.decode(bytes);
    }
    case Encoding::Utf16Be: {
        QStringDecoder d(QStringConverter::Utf16BE, keepBom);
        return d.decode(bytes);
    }
    case Encoding::Gbk:
        break;
    }
    return gbk::decode(bytes);
}

// Characters a UTF-8 settings file may hold besides ASCII: CJK characters,
// CJK punctuation and full-width forms. GBK bytes read as UTF-8 give Latin,
// IPA, Greek or Cyrillic letters instead.
bool cjk(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x2FDF)      // CJK and Kangxi radicals
           || (c >= 0x3000 && c <= 0x303F)   // CJK symbols and punctuation
           || (c >= 0x3400 && c <= 0x4DBF)   // ideographs, extension A
           || (c >= 0x4E00 && c <= 0x9FFF)   // unified ideographs
           || (c >= 0xF900 && c <= 0xFAFF)   // compatibility ideographs
           || (c >= 0xFE30 && c <= 0xFE4F)   // vertical CJK punctuation
           || (c >= 0xFF00 && c <= 0xFFEF)   // half-width and full-width forms
           || (c >= 0x20000 && c <= 0x3FFFF); // ideographs, extensions B and later
}

bool utf8WithoutMark(const QByteArray& bytes)
{
    if (!gbk::isUtf8(bytes))
        return false;
    bool nonAscii = false;
    for (const char32_t c : QString::fromUtf8(bytes).toUcs4()) {
        if (c < 0x80)
            continue;
        if (!cjk(c))
            return false;
        nonAscii = true;
    }
    // A plain ASCII file has no sign of UTF-8: it is the program's GBK.
    return nonAscii;
}

Encoding detect(const QByteArray& data, QByteArray* bom)
{
    for (const auto& [mark, encoding] : {std::pair{Utf8Bom, Encoding::Utf8}, std::pair{Utf16LeBom, Encoding::Utf16Le},
                                         std::pair{Utf16BeBom, Encoding::Utf16Be}}) {
        if (data.startsWith(mark)) {
            *bom = mark;
            return encoding;
        }
    }
    bom->clear();
    return utf8WithoutMark(data) ? Encoding::Utf8 : Encoding::Gbk;
}

// Splits at "\r\n", "\n" and "\r", reading the data in units of `width`
// bytes (1, or 2 for UTF-16); unit(i) gives the value of the unit at byte i.
// An odd byte at the end of UTF-16 data belongs to the last line.
template <typename Unit>
QList<std::pair<qsizetype, qsizetype>> lineSpans(qsizetype size, int width, Unit unit, QList<qsizetype>* ends)
{
    QList<std::pair<qsizetype, qsizetype>> spans; // [start, length)
    qsizetype start = 0;
    qsizetype i = 0;
    while (i + width <= size) {
        const auto u = unit(i);
        if (u != '\r' && u != '\n') {
            i += width;
            continue;
        }
        qsizetype endLength = width;
        if (u == '\r' && i + 2 * width <= size && unit(i + width) == '\n')
            endLength = 2 * width;
        spans.append({start, i - start});
        ends->append(endLength);
        i += endLength;
        start = i;
    }
    if (start < size) {
        spans.append({start, size - start});
        ends->append(0);
    }
    return spans;
}

struct Content {
    Encoding encoding = Encoding::Gbk;
    QByteArray bom;
    QList<Line> lines;
    QString eol = QStringLiteral("\r\n"); // line end for lines the program adds

    QByteArray encode(const QString& text) const { return encodeText(text, encoding); }

    QByteArray bytes() const
    {
        QByteArray data = bom;
        for (const Line& line : lines)
            data += line.bytes + line.end;
        return data;
    }
};

// One pass over the data: lines split on the bytes, texts decoded once for
// the whole file and split the same way.
Content parse(const QByteArray& data)
{
    Content c;
    c.encoding = detect(data, &c.bom);
    const QByteArray body = data.mid(c.bom.size());
    const uchar* p = reinterpret_cast<const uchar*>(body.constData());

    QList<qsizetype> ends;
    QList<std::pair<qsizetype, qsizetype>> spans;
    if (c.encoding == Encoding::Utf16Le)
        spans = lineSpans(body.size(), 2, [p](qsizetype i) { return char16_t(p[i] | p[i + 1] << 8); }, &ends);
    else if (c.encoding == Encoding::Utf16Be)
        spans = lineSpans(body.size(), 2, [p](qsizetype i) { return char16_t(p[i] << 8 | p[i + 1]); }, &ends);
    else
        spans = lineSpans(body.size(), 1, [p](qsizetype i) { return char16_t(p[i]); }, &ends);

    const QString text = decodeText(body, c.encoding);
    QList<qsizetype> textEnds;
    const auto textSpans = lineSpans(text.size(), 1, [&text](qsizetype i) { return text[i].unicode(); }, &textEnds);
    const bool sameSplit = textSpans.size() == spans.size();

    bool eolFound = false;
    c.lines.reserve(spans.size());
    for (qsizetype n = 0; n < spans.size(); ++n) {
        const auto [start, length] = spans[n];
        Line line;
        line.bytes = body.mid(start, length);
        line.end = body.mid(start + length, ends[n]);
        line.setText(sameSplit ? text.mid(textSpans[n].first, textSpans[n].second) : decodeText(line.bytes, c.encoding));
        if (!eolFound && !line.end.isEmpty()) {
            c.eol = decodeText(line.end, c.encoding);
            eolFound = true;
        }
        c.lines.append(std::move(line));
    }
    return c;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index range [first, last) of the body of the first section named section,
// or first == -1 when there is none.
std::pair<qsizetype, qsizetype> sectionBody(const Content& c, const QString& section)
{
    qsizetype first = -1;
    for (qsizetype i = 0; i < c.lines.size(); ++i) {
        if (c.lines[i].kind != Line::Kind::Section)
            continue;
        if (first >= 0)
            return {first, i};
        if (sameName(c.lines[i].name, section))
            first = i + 1;
    }
    return {first, c.lines.size()};
}

QString unquote(const QString& value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

// A value, key or section name as one line: line breaks and NUL become
// blanks, so that nothing written can start a new key or section.
QString oneLine(QString text)
{
    for (QChar& ch : text)
        if (ch == u'\r' || ch == u'\n' || ch == u'\0')
            ch = u' ';
    return text;
}

void setKey(Content& c, const QString& section, const QString& key, const QString& value)
{
    const auto [first, last] = sectionBody(c, section);

    // Line ends go between lines; a last line without one gets the file's.
    const auto insertAt = [&c](qsizetype at, const QString& text) {
        Line line;
        line.bytes = c.encode(text);
        line.end = c.encode(c.eol);
        line.setText(text);
        if (at > 0 && c.lines[at - 1].end.isEmpty()) {
            c.lines[at - 1].end = line.end;
            line.end.clear();
        }
        c.lines.insert(at, line);
    };

    if (first < 0) {
        insertAt(c.lines.size(), u'[' + section + u']');
        insertAt(c.lines.size(), key + u'=' + value);
        return;
    }
    for (qsizetype i = first; i < last; ++i) {
        Line& line = c.lines[i];
        if (line.kind == Line::Kind::Key && sameName(line.name, key)) {
            line.setText(line.name + u'=' + value); // the key keeps its spelling
            line.bytes = c.encode(line.text);
            return;
        }
    }
    qsizetype at = first;
    for (qsizetype i = first; i < last; ++i)
        if (c.lines[i].kind != Line::Kind::Blank)
            at = i + 1;
    insertAt(at, key + u'=' + value);
}

QString errnoText(int err)
{
    QString what;
    switch (err) {
    case ENOSPC: what = QStringLiteral("磁盘空间不足"); break;
    case EDQUOT: what = QStringLiteral("超出磁盘配额"); break;
    case EFBIG: what = QStringLiteral("文件超出允许的大小"); break;
    case EACCES:
    case EPERM: what = QStringLiteral("没有权限"); break;
    case EROFS: what = QStringLiteral("文件系统是只读的"); break;
    case EIO: what = QStringLiteral("读写设备出错"); break;
    default: what = QStringLiteral("系统错误"); break;
    }
    return QStringLiteral("%1（%2）").arg(what, QString::fromLocal8Bit(std::strerror(err)));
}

// What identifies one state of the file on disk.
struct Stamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    time_t sec = 0;
    long nsec = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const struct stat& st)
{
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

QString sizeProblem(qint64 size)
{
    return QStringLiteral("文件过大（%1 字节，最多 %2 字节）").arg(size).arg(IniFile::MaxFileSize);
}

// Looks at the file without opening it: "" when it is a usable regular file
// or missing (*exists false), otherwise what is wrong.
QString inspect(const QByteArray& native, struct stat* st, bool* exists)
{
    *exists = false;
    if (::stat(native.constData(), st) != 0) {
        const int err = errno;
        struct stat link;
        if ((err == ENOENT || err == ENOTDIR) && ::lstat(native.constData(), &link) == 0)
            return QStringLiteral("是指向不存在的文件的链接");
        if (err == ENOENT || err == ENOTDIR)
            return {};
        return QStringLiteral("无法读取：") + errnoText(err);
    }
    *exists = true;
    if (!S_ISREG(st->st_mode))
        return QStringLiteral("不是普通文件（可能是设备、管道、文件夹或指向它们的链接）");
    if (st->st_size > IniFile::MaxFileSize)
        return sizeProblem(st->st_size);
    return {};
}

// Reads a regular file of at most MaxFileSize bytes. The file is opened
// without blocking and checked again once open, so a file swapped for a
// FIFO or a device in the meantime is refused too.
QString readRegular(const QByteArray& native, QByteArray* data, Stamp* stamp)
{
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("无法读取：") + errnoText(errno);
    QString problem;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        problem = QStringLiteral("无法读取：") + errnoText(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = QStringLiteral("不是普通文件");
    } else {
        *stamp = stampOf(st);
        data->resize(qsizetype(qMin<qint64>(st.st_size, IniFile::MaxFileSize) + 1));
        qsizetype got = 0;
        while (got < data->size()) {
            const ssize_t n = ::read(fd, data->data() + got, size_t(data->size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                problem = QStringLiteral("无法读取：") + errnoText(errno);
                break;
            }
            if (n == 0)
                break;
            got += n;
            if (got == data->size() && got <= IniFile::MaxFileSize)
                data->resize(qMin<qsizetype>(data->size() * 2, IniFile::MaxFileSize + 1)); // the file grew
        }
        if (problem.isEmpty() && got > IniFile::MaxFileSize)
            problem = sizeProblem(got);
        data->truncate(got);
    }
    ::close(fd);
    return problem;
}

const QString LeftoverInfix = QStringLiteral(".tmp-");

} // namespace

struct IniFile::Cache {
    bool loaded = false;
    Stamp stamp;
    Content content;
    QString problem;
    int loads = 0;
};

IniFile::IniFile(const QString& path) : path_(path), cache_(std::make_unique<Cache>()) {}
IniFile::~IniFile() = default;
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

QString IniFile::path() const
{
    return path_;
}

void IniFile::refresh() const
{
    Cache& c = *cache_;
    const QByteArray native = QFile::encodeName(path_);
    struct stat st;
    bool exists = false;
    const QString problem = inspect(native, &st, &exists);
    const Stamp stamp = exists ? stampOf(st) : Stamp{};
    if (c.loaded && c.stamp == stamp && c.problem == problem)
        return;

    c.loaded = true;
    c.stamp = stamp;
    c.problem = problem;
    c.content = Content{};
    if (!exists || !problem.isEmpty())
        return;
    ++c.loads;
    QByteArray data;
    c.problem = readRegular(native, &data, &c.stamp);
    if (c.problem.isEmpty())
        c.content = parse(data);
}

QString IniFile::read(const QString& section, const QString& key) const
{
    refresh();
    const Content& c = cache_->content;
    const auto [first, last] = sectionBody(c, section);
    if (first < 0)
        return {};
    for (qsizetype i = first; i < last; ++i)
        if (c.lines[i].kind == Line::Kind::Key && sameName(c.lines[i].name, key))
            return unquote(c.lines[i].value);
    return {};
}

void IniFile::write(const QString& section, const QString& key, const QString& value)
{
    write(QList<Entry>{{section, key, value}});
}

void IniFile::write(const QList<Entry>& entries)
{
    refresh();
    if (!cache_->problem.isEmpty())
        fail(cache_->problem);
    const QFileInfo info(path_);
    if (info.exists() && !info.isWritable())
        fail(QStringLiteral("文件是只读的"));
    if (!QFileInfo(info.absolutePath()).isWritable())
        fail(QStringLiteral("所在目录不存在或不可写"));

    Content c = cache_->content;
    for (const Entry& e : entries)
        setKey(c, oneLine(e.section), oneLine(e.key), oneLine(e.value));
    QByteArray data = c.bytes();
    // A UTF-8 file that would no longer read as UTF-8 (a value with letters
    // outside CJK) keeps its encoding by gaining a byte-order mark.
    if (c.encoding == Encoding::Utf8 && c.bom.isEmpty() && !utf8WithoutMark(data)) {
        c.bom = Utf8Bom;
        data.prepend(Utf8Bom);
    }
    save(data);
    cache_->content = std::move(c);
}

QString IniFile::problem() const
{
    refresh();
    return cache_->problem;
}

void IniFile::fail(const QString& reason) const
{
    throw hb::Error(QStringLiteral("无法写入配置文件 %1：%2").arg(QDir::toNativeSeparators(path_), reason));
}

// Writes data to a new file beside the target and renames it over the
// target only when every byte is on the disk. On any failure the temporary
// file is removed and the target is untouched.
void IniFile::save(const QByteArray& data)
{
    QString target = path_;
    const QFileInfo info(path_);
    if (info.isSymLink() && info.isFile())
        target = info.canonicalFilePath(); // write through a link to a regular file
    const QByteArray native = QFile::encodeName(target);

    mode_t mode = 0;
    struct stat old;
    const bool existed = ::stat(native.constData(), &old) == 0;
    if (existed) {
        mode = old.st_mode & 07777;
    } else {
        mode = ::umask(0);
        ::umask(mode);
        mode = 0666 & ~mode;
    }

    QByteArray temp = native + QFile::encodeName(LeftoverInfix) + "XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        fail(errnoText(errno));
    const auto abandon = [&](int err) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.constData());
        fail(errnoText(err));
    };

    ::fchmod(fd, mode);
    if (existed && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Only possible for the owner or root; a file of another owner keeps
        // the writer's ownership.
    }
    const auto writeFn = io_.write ? io_.write : [](int f, const char* p, qint64 n) -> qint64 {
        return ::write(f, p, size_t(n));
    };
    const auto syncFn = io_.fsync ? io_.fsync : [](int f) { return ::fsync(f); };
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n = writeFn(fd, data.constData() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            abandon(errno);
        if (n == 0)
            abandon(ENOSPC);
        done += n;
    }
    if (syncFn(fd) != 0)
        abandon(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        abandon(errno);
    const int closing = fd;
    fd = -1;
    if (::close(closing) != 0)
        abandon(errno);
    if (::rename(temp.constData(), native.constData()) != 0)
        abandon(errno);

    // Make the rename itself durable.
    const int dir = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    cache_->stamp = stampOf(st);
    cache_->problem.clear();
    cache_->loaded = true;
}

void IniFile::removeLeftovers() const
{
    const QFileInfo info(path_);
    QDir dir = info.absoluteDir();
    const QString prefix = info.fileName() + LeftoverInfix;
    const QStringList names = dir.entryList({prefix + QStringLiteral("??????")},
                                            QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& name : names) {
        const QFileInfo leftover(dir.filePath(name));
        if (leftover.isFile() || leftover.isSymLink())
            QFile::remove(leftover.filePath());
    }
}

int IniFile::loads() const
{
    return cache_->loads;
}

void IniFile::setIo(Io io)
{
    io_ = std::move(io);
}

} // namespace hb
