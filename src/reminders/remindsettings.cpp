/*
 * Reads, checks and writes the [Remind] section of config.ini and fills message templates. read
 * walks the reminder kinds in their list order and takes each kind's flag, lead days and text from
 * keys named after its id. Every unusable value becomes one Chinese sentence in *problems, and its
 * default is kept in its place. check applies the same limits to values from a window before write
 * stores them. fieldNames is the single list of placeholders used by unknownFields and fill, and
 * fill pairs it by index with its values.
 */
#include "reminders/remindsettings.h"

#include "app/inifile.h"
#include "reminders/reminderkinds.h"

#include <QRegularExpression>

namespace hb {

namespace {

// Every key read or written here lives in this section.
const QString Section = QStringLiteral("Remind");

// "1"/"0" as a flag; any other text is a problem.
bool readFlag(const IniFile& ini, const QString& key, bool fallback, QStringList* problems)
{
    // A missing or empty value takes the fallback silently, and only other text is reported;
    // surrounding whitespace is ignored, so " 1 " counts as on.
    const QString v = ini.read(Section, key).trimmed();
    if (v.isEmpty())
        return fallback;
    if (v == QLatin1String("1"))
        return true;
    if (v == QLatin1String("0"))
        return false;
    if (problems)
        *problems << QStringLiteral("[Remind] %1=%2 应为 1（开）或 0（关），按 %3 处理").arg(key, v, fallback ? "1" : "0");
    return fallback;
}

// Text that toInt cannot parse, or a number outside [low, high], is reported with the allowed
// range and replaced by fallback; e.g. hour=24 against 0-23 gives a problem and 8.
int readNumber(const IniFile& ini, const QString& key, int fallback, int low, int high, const QString& what,
               QStringList* problems)
{
    const QString v = ini.read(Section, key).trimmed();
    if (v.isEmpty())
        return fallback;
    bool ok = false;
    const int n = v.toInt(&ok);
    if (ok && n >= low && n <= high)
        return n;
    if (problems)
        *problems << QStringLiteral("[Remind] %1=%2 不是 %3 到 %4 之间的整数（%5），按 %6 处理")
                         .arg(key, v)
                         .arg(low)
                         .arg(high)
                         .arg(what)
                         .arg(fallback);
    return fallback;
}

QString unknownFieldProblem(const QString& key, const QStringList& unknown)
{
    return QStringLiteral("%1 中的 %2 不是可用的字段（可用的字段：%3）")
        .arg(key, unknown.join(QStringLiteral("、")), remind::fieldNames().join(QStringLiteral("、")));
}

} // namespace

// Ids compare case-insensitively, so "CX1" finds cx1; the pointer returned points into kinds.
const RemindKindSettings* RemindSettings::kind(const QString& id) const
{
    for (const RemindKindSettings& k : kinds)
        if (k.id.compare(id, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

RemindKindSettings* RemindSettings::kind(const QString& id)
{
    // The non-const overload reuses the const search and casts the result back.
    return const_cast<RemindKindSettings*>(std::as_const(*this).kind(id));
}

namespace remind {

// The order matters: fill pairs each name with the value at the same index.
QStringList fieldNames()
{
    return {QStringLiteral("{车号}"), QStringLiteral("{姓名}"), QStringLiteral("{日期}"), QStringLiteral("{种类}"),
            QStringLiteral("{公司}")};
}

QString defaultText(const ReminderKind& kind)
{
    // A kind whose table is DM_CYRY, compared case-insensitively, gets the text without the plate;
    // every other kind names {车号}.
    if (kind.table.compare(QLatin1String("DM_CYRY"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("{姓名}您好：您的{种类}日期为{日期}，请及时办理。{公司}");
    return QStringLiteral("{姓名}您好：{车号}的{种类}日期为{日期}，请及时办理。{公司}");
}

QString kindId(const ReminderKind& kind)
{
    return kind.id();
}

// The id is trimmed and compared case-insensitively, so " CX4" finds the same kind as "cx4".
const ReminderKind* kindOfId(const QString& id)
{
    for (const ReminderKind& k : reminderKinds())
        if (kindId(k).compare(id.trimmed(), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

QStringList unknownFields(const QString& text)
{
    // Any brace pair without nested braces counts as a field; e.g. "{车牌}" is reported once however
    // often it appears, while "{车号}" is known.
    static const QRegularExpression field(QStringLiteral("\\{[^{}]*\\}"));
    const QStringList known = fieldNames();
    QStringList unknown;
    for (auto it = field.globalMatch(text); it.hasNext();) {
        const QString f = it.next().captured(0);
        if (!known.contains(f) && !unknown.contains(f))
            unknown << f;
    }
    return unknown;
}

RemindSettings read(const IniFile& ini, QStringList* problems)
{
    RemindSettings s;
    // enabled defaults to off, and each kind's flag to on.
    s.enabled = readFlag(ini, QStringLiteral("enabled"), false, problems);
    s.hour = readNumber(ini, QStringLiteral("hour"), DefaultHour, 0, 23, QStringLiteral("发送时刻"), problems);
    for (const ReminderKind& k : reminderKinds()) {
        RemindKindSettings ks;
        ks.id = kindId(k);
        ks.on = readFlag(ini, ks.id, true, problems);
        ks.leadDays = readNumber(ini, ks.id + QStringLiteral("_days"), DefaultLeadDays, 0, MaxLeadDays,
                                 QStringLiteral("提前天数"), problems);
        // An empty text, or one naming any unknown field, falls back to the kind's default text,
        // so every kind holds a non-empty text after read.
        ks.text = ini.read(Section, ks.id + QStringLiteral("_text")).trimmed();
        const QStringList unknown = unknownFields(ks.text);
        if (!unknown.isEmpty()) {
            if (problems)
                *problems << unknownFieldProblem(QStringLiteral("[Remind] ") + ks.id + QStringLiteral("_text"), unknown)
                                 + QStringLiteral("，按默认短信内容处理");
            ks.text.clear();
        }
        if (ks.text.isEmpty())
            ks.text = defaultText(k);
        // One entry per known kind, in reminderKinds order, whether or not config.ini names it.
        s.kinds << ks;
    }
    return s;
}

// Unlike read, check changes nothing and also reports an empty text; each problem names the kind's
// caption, or the raw id when the id is unknown.
QStringList check(const RemindSettings& s)
{
    QStringList problems;
    if (s.hour < 0 || s.hour > 23)
        problems << QStringLiteral("发送时刻应在 0 到 23 点之间");
    for (const RemindKindSettings& k : s.kinds) {
        const ReminderKind* kind = kindOfId(k.id);
        const QString name = kind ? kind->caption : k.id;
        if (k.leadDays < 0 || k.leadDays > MaxLeadDays)
            problems << QStringLiteral("%1的提前天数应在 0 到 %2 天之间").arg(name).arg(MaxLeadDays);
        if (k.text.trimmed().isEmpty())
            problems << QStringLiteral("%1的短信内容不能为空").arg(name);
        const QStringList unknown = unknownFields(k.text);
        if (!unknown.isEmpty())
            problems << unknownFieldProblem(name + QStringLiteral("的短信内容"), unknown);
    }
    return problems;
}

void write(IniFile& ini, const RemindSettings& s)
{
    QList<IniFile::Entry> entries;
    // Every key is written even when it equals its default, so the saved section is complete.
    entries << IniFile::Entry{Section, QStringLiteral("enabled"), s.enabled ? QStringLiteral("1") : QStringLiteral("0")};
    entries << IniFile::Entry{Section, QStringLiteral("hour"), QString::number(s.hour)};
    for (const RemindKindSettings& k : s.kinds) {
        entries << IniFile::Entry{Section, k.id, k.on ? QStringLiteral("1") : QStringLiteral("0")};
        entries << IniFile::Entry{Section, k.id + QStringLiteral("_days"), QString::number(k.leadDays)};
        entries << IniFile::Entry{Section, k.id + QStringLiteral("_text"), k.text};
    }
    ini.write(entries);
}

// Scans left to right: at each "{" the names are tried in order and the first one starting there
// is replaced, otherwise one character is copied. E.g. "{姓名}您好" with name "{车号}" gives "{车号}您好";
// an unknown "{x}" is copied as it stands.
QString fill(const QString& text, const MessageFields& f)
{
    // One pass, so that a value holding "{姓名}" is not filled in again.
    const QStringList names = fieldNames();
    const QString values[] = {f.plate, f.name, f.dates, f.kind, f.company};
    QString out;
    qsizetype i = 0;
    out.reserve(text.size() + 32);
    while (i < text.size()) {
        bool matched = false;
        // The brace is tested in the loop condition, so a character other than "{" costs one
        // comparison.
        for (qsizetype k = 0; k < names.size() && text[i] == u'{'; ++k) { // every field begins with "{"
            if (QStringView(text).mid(i).startsWith(names[k])) {
                out += values[k];
                i += names[k].size();
                matched = true;
                break;
            }
        }
        if (!matched)
            out += text[i++];
    }
    return out;
}

} // namespace remind

} // namespace hb
