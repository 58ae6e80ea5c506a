#include "app/inifile.h"

#include "util/error.h"
#include "util/gbk.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace {

const QByteArray Utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// One line of the file: its bytes without the line end, the line end itself
// ("\r\n", "\n" or "" for a last line without one) and the decoded text.
struct Line {
    QByteArray bytes;
    QByteArray end;
    QString text;
};

struct Content {
    QList<Line> lines;
    bool utf8 = false;
    QByteArray eol = QByteArrayLiteral("\r\n");

    QByteArray encode(const QString& text) const { return utf8 ? text.toUtf8() : gbk::encode(text); }
    QString decode(const QByteArray& bytes) const { return utf8 ? QString::fromUtf8(bytes) : gbk::decode(bytes); }
};

Content parse(const QByteArray& data)
{
    Content c;
    c.utf8 = gbk::isUtf8(data) && std::any_of(data.begin(), data.end(), [](char b) { return b & 0x80; });
    bool eolFound = false;
    qsizetype pos = 0;
    while (pos < data.size()) {
        const qsizetype nl = data.indexOf('\n', pos);
        Line line;
        if (nl < 0) {
            line.bytes = data.mid(pos);
            pos = data.size();
        } else {
            const bool cr = nl > pos && data[nl - 1] == '\r';
            line.bytes = data.mid(pos, nl - pos - (cr ? 1 : 0));
            line.end = cr ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
            if (!eolFound) {
                c.eol = line.end;
                eolFound = true;
            }
            pos = nl + 1;
        }
        QByteArray forText = line.bytes;
        if (c.lines.isEmpty() && c.utf8 && forText.startsWith(Utf8Bom))
            forText.remove(0, Utf8Bom.size());
        line.text = c.decode(forText);
        c.lines.append(line);
    }
    return c;
}

// Whether text is a "[name]" line; gives the trimmed name.
bool sectionLine(const QString& text, QString* name)
{
    const QString t = text.trimmed();
    if (!t.startsWith(u'['))
        return false;
    const qsizetype close = t.indexOf(u']');
    *name = t.mid(1, close < 0 ? -1 : close - 1).trimmed();
    return true;
}

// Whether text is a "key=value" line; gives the trimmed key and value.
bool keyLine(const QString& text, QString* key, QString* value)
{
    const QString t = text.trimmed();
    const qsizetype eq = t.indexOf(u'=');
    if (t.startsWith(u';') || t.startsWith(u'[') || eq < 0)
        return false;
    *key = t.left(eq).trimmed();
    *value = t.mid(eq + 1).trimmed();
    return true;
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
    QString name;
    for (qsizetype i = 0; i < c.lines.size(); ++i) {
        if (!sectionLine(c.lines[i].text, &name))
            continue;
        if (first >= 0)
            return {first, i};
        if (sameName(name, section))
            first = i + 1;
    }
    return {first, c.lines.size()};
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString unquote(const QString& value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

IniFile::IniFile(const QString& path) : path_(path) {}

QString IniFile::path() const
{
    return path_;
}

QString IniFile::read(const QString& section, const QString& key) const
{
    const Content c = parse(readAll(path_));
    const auto [first, last] = sectionBody(c, section);
    if (first < 0)
        return {};
    QString k, v;
    for (qsizetype i = first; i < last; ++i)
        if (keyLine(c.lines[i].text, &k, &v) && sameName(k, key))
            return unquote(v);
    return {};
}

void IniFile::write(const QString& section, const QString& key, const QString& value)
{
    const auto fail = [this](const QString& reason) {
        throw hb::Error(QStringLiteral("无法写入配置文件 %1：%2").arg(path_, reason));
    };

    const QFileInfo info(path_);
    if (info.exists() && !info.isWritable())
        fail(QStringLiteral("文件是只读的"));
    if (!QFileInfo(info.absolutePath()).isWritable())
        fail(QStringLiteral("所在目录不存在或不可写"));

    Content c = parse(readAll(path_));
    const auto [first, last] = sectionBody(c, section);

    // Line ends go between lines; a last line without one gets the file's.
    const auto insertAt = [&c](qsizetype at, const QString& text) {
        Line line{c.encode(text), c.eol, text};
        if (at > 0 && c.lines[at - 1].end.isEmpty()) {
            c.lines[at - 1].end = c.eol;
            line.end.clear();
        }
        c.lines.insert(at, line);
    };

    bool done = false;
    if (first >= 0) {
        QString k, v;
        for (qsizetype i = first; i < last && !done; ++i) {
            Line& line = c.lines[i];
            if (keyLine(line.text, &k, &v) && sameName(k, key)) {
                line.text = k + u'=' + value;
                line.bytes = c.encode(line.text);
                done = true;
            }
        }
        if (!done) {
            qsizetype at = first;
            for (qsizetype i = first; i < last; ++i)
                if (!c.lines[i].text.trimmed().isEmpty())
                    at = i + 1;
            insertAt(at, key + u'=' + value);
        }
    } else {
        insertAt(c.lines.size(), u'[' + section + u']');
        insertAt(c.lines.size(), key + u'=' + value);
    }

    QByteArray data;
    for (const Line& line : c.lines)
        data += line.bytes + line.end;

    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(reason);
    }
    if (!file.commit())
        fail(file.errorString());
}
