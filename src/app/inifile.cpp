#include "app/inifile.h"

#include "platform/fileops.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/platformpath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <optional>
#include <utility>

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

// UTF-32 (with or without a mark): every unit of four bytes is a code point
// with a zero high byte. Text in UTF-16, GBK or UTF-8 never looks like that.
bool utf32(const QByteArray& data)
{
    if (data.startsWith(QByteArrayLiteral("\xFF\xFE\x00\x00")) || data.startsWith(QByteArrayLiteral("\x00\x00\xFE\xFF")))
        return true;
    if (data.isEmpty() || data.size() % 4 != 0)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    bool le = true;
    bool be = true;
    for (qsizetype i = 0; i < data.size() && (le || be); i += 4) {
        const quint32 l = p[i] | p[i + 1] << 8 | p[i + 2] << 16 | quint32(p[i + 3]) << 24;
        const quint32 b = quint32(p[i]) << 24 | p[i + 1] << 16 | p[i + 2] << 8 | p[i + 3];
        le = le && l != 0 && l <= 0x10FFFF;
        be = be && b != 0 && b <= 0x10FFFF;
    }
    return le || be;
}

// Zero bytes at even and at odd offsets.
std::pair<qsizetype, qsizetype> zeros(const QByteArray& data)
{
    qsizetype odd = 0;
    qsizetype even = 0;
    for (qsizetype i = 0; i < data.size(); ++i)
        if (data[i] == '\0')
            ++(i % 2 ? odd : even);
    return {even, odd};
}

// UTF-16 without a mark, told by where its zero bytes stand: the ASCII of
// section and key names and line ends has a zero high byte, at odd offsets
// in little endian and at even ones in big endian (a few characters such as
// 一 U+4E00 put one on the other side). GBK and UTF-8 text has no zero byte
// but a stray one.
std::optional<Encoding> utf16WithoutMark(const QByteArray& data)
{
    // At least one unit in eight must have a zero high byte: a stray NUL in
    // a GBK file does not make it UTF-16.
    const auto [even, odd] = zeros(data);
    const qsizetype units = data.size() / 2;
    if (odd > 4 * even && odd * 8 >= units)
        return Encoding::Utf16Le;
    if (even > 4 * odd && even * 8 >= units)
        return Encoding::Utf16Be;
    return std::nullopt;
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
    if (const auto utf16 = utf16WithoutMark(data))
        return *utf16;
    return utf8WithoutMark(data) ? Encoding::Utf8 : Encoding::Gbk;
}

// Why a file's encoding cannot be read and written back, "" when it can.
QString encodingProblem(const QByteArray& data)
{
    if (utf32(data))
        return QStringLiteral("文件是 UTF-32 编码，程序不能读写这种编码；请把它另存为 GBK、UTF-8 或 UTF-16 编码");
    QByteArray bom;
    const Encoding encoding = detect(data, &bom);
    const auto [even, odd] = zeros(data);
    if (encoding != Encoding::Utf16Le && encoding != Encoding::Utf16Be && (even + odd) * 8 >= data.size() && even + odd > 0)
        return QStringLiteral("文件的编码无法识别（含有大量空字节）；请把它另存为 GBK、UTF-8 或 UTF-16 编码");
    return {};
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

// The reason of a failed call in Chinese, with the system's own words.
QString reasonText(const platform::Status& status)
{
    QString what;
    switch (status.error) {
    case ENOSPC: what = QStringLiteral("磁盘空间不足"); break;
#ifdef EDQUOT
    case EDQUOT: what = QStringLiteral("超出磁盘配额"); break;
#endif
    case EFBIG: what = QStringLiteral("文件超出允许的大小"); break;
    case EACCES:
    case EPERM: what = QStringLiteral("没有权限"); break;
    case EROFS: what = QStringLiteral("文件系统是只读的"); break;
    case EIO: what = QStringLiteral("读写设备出错"); break;
    case EISDIR: what = QStringLiteral("同名的文件夹已存在"); break;
    default: what = QStringLiteral("系统错误"); break;
    }
    return QStringLiteral("%1（%2）").arg(what, QString::fromStdString(status.message));
}

QString sizeProblem(qint64 size)
{
    return QStringLiteral("文件过大（%1 字节，最多 %2 字节）").arg(size).arg(IniFile::MaxFileSize);
}

// Looks at the file without opening it: "" when it is a usable regular file
// or missing, otherwise what is wrong.
QString inspect(const platform::FileInfo& info)
{
    if (info.danglingLink)
        return QStringLiteral("是指向不存在的文件的链接");
    if (info.error)
        return QStringLiteral("无法读取：") + reasonText({info.error, platform::errorText(info.error)});
    if (info.kind == platform::FileKind::Missing || info.kind == platform::FileKind::Regular) {
        if (info.size > IniFile::MaxFileSize)
            return sizeProblem(info.size);
        return {};
    }
    return QStringLiteral("不是普通文件（可能是设备、管道、文件夹或指向它们的链接）");
}

// Reads a regular file of at most MaxFileSize bytes; a file swapped for a
// FIFO or a device in the meantime is refused without blocking.
QString readRegular(const std::string& path, QByteArray* data, platform::FileStamp* stamp)
{
    std::string bytes;
    const platform::Status read = platform::readFile(path, IniFile::MaxFileSize, &bytes, stamp);
    *data = QByteArray::fromStdString(bytes);
    if (read)
        return {};
    if (read.error == platform::NotRegularFile)
        return QStringLiteral("不是普通文件");
    if (read.error == platform::FileTooLarge)
        return sizeProblem(qint64(bytes.size()));
    return QStringLiteral("无法读取：") + reasonText(read);
}

} // namespace

struct IniFile::Cache {
    bool loaded = false;
    bool exists = false;
    platform::FileStamp stamp;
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
    const std::string native = platformPath(path_);
    const platform::FileInfo info = platform::fileInfo(native);
    const QString problem = inspect(info);
    const bool exists = info.kind != platform::FileKind::Missing;
    if (c.loaded && c.exists == exists && c.stamp == info.stamp && c.problem == problem)
        return;

    c.loaded = true;
    c.exists = exists;
    c.stamp = info.stamp;
    c.problem = problem;
    c.content = Content{};
    if (!exists || !problem.isEmpty())
        return;
    ++c.loads;
    QByteArray data;
    c.problem = readRegular(native, &data, &c.stamp);
    if (c.problem.isEmpty())
        c.problem = encodingProblem(data);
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
    const platform::FileInfo file = platform::fileInfo(platformPath(path_));
    if (file.kind != platform::FileKind::Missing && !file.writable)
        fail(QStringLiteral("文件是只读的"));
    const platform::FileInfo folder = platform::fileInfo(platformPath(QFileInfo(path_).absolutePath()));
    if (folder.kind != platform::FileKind::Directory || !folder.writable)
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

// Writes data to a new file beside the target and puts it in place of the
// target only when every byte is on the disk. On any failure the temporary
// file is removed and the target is untouched.
void IniFile::save(const QByteArray& data)
{
    QString target = path_;
    const QFileInfo info(path_);
    if (info.isSymLink() && info.isFile())
        target = info.canonicalFilePath(); // write through a link to a regular file
    const std::string native = platformPath(target);
    const platform::Status written = platform::writeFileReplacing(native, data.toStdString(), io_);
    if (!written)
        fail(reasonText(written));
    const platform::FileInfo now = platform::fileInfo(native);
    cache_->exists = now.kind != platform::FileKind::Missing;
    cache_->stamp = now.stamp;
    cache_->problem.clear();
    cache_->loaded = true;
}

void IniFile::removeLeftovers() const
{
    platform::removeTempLeftovers(platformPath(QFileInfo(path_).absoluteFilePath()));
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
