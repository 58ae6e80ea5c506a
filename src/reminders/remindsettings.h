#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace hb {

class IniFile;
struct ReminderKind;

// The settings of the automatic reminders, config.ini section [Remind]:
//   enabled=1        the scheduled command sends at all (default 0: off)
//   hour=8           it sends only from this hour of the day on (0-23)
//   cx1=1            a kind is on (default 1); the key is the kind's id
//   cx1_days=7       days ahead of its due date an owner is texted (0-365)
//   cx1_text=...     the message, with the fields {车号} {姓名} {日期} {种类} {公司}
// The kind ids are those of the reminder windows: cx1 cx2 cx4 cx5 cx9 cx7
// cx10 cx11 cx12.
struct RemindKindSettings {
    QString id;        // cx1 ...
    bool on = true;
    int leadDays = 7;
    QString text;
};

struct RemindSettings {
    bool enabled = false;
    int hour = 8;
    QList<RemindKindSettings> kinds; // in the order of the reminder menu

    // The settings of a kind id, nullptr when unknown.
    const RemindKindSettings* kind(const QString& id) const;
    RemindKindSettings* kind(const QString& id);
};

namespace remind {

inline constexpr int DefaultLeadDays = 7;
inline constexpr int DefaultHour = 8;
inline constexpr int MaxLeadDays = 365;

// The fields a message text may use.
QStringList fieldNames();
// The message a kind sends when config.ini names none: the vehicle kinds name
// the plate, the practitioner kinds the person.
QString defaultText(const ReminderKind& kind);
// The id of a reminder kind (Tcx1_form -> cx1).
QString kindId(const ReminderKind& kind);
// The reminder kind of an id, nullptr when none.
const ReminderKind* kindOfId(const QString& id);

// Reads [Remind]; every value that is missing takes its default. Values that
// cannot be used (a negative or too large lead time, an hour past 23, a text
// naming a field that does not exist, a flag that is neither 0 nor 1) are
// listed in *problems, one Chinese sentence each, and their default is used.
RemindSettings read(const IniFile& settings, QStringList* problems);

// Checks the values as the settings window would store them; the problems in
// Chinese, empty when all can be stored.
QStringList check(const RemindSettings& settings);

// Writes every value of [Remind] in one save (all or nothing); other
// sections and keys are kept. Throws hb::Error when the file cannot be
// written.
void write(IniFile& settings, const RemindSettings& values);

// The fields of a text that are not known ("{车牌}"), in order of appearance.
QStringList unknownFields(const QString& text);

// A message with its fields filled in.
struct MessageFields {
    QString plate;    // {车号}
    QString name;     // {姓名}
    QString dates;    // {日期}
    QString kind;     // {种类}
    QString company;  // {公司}
};
QString fill(const QString& text, const MessageFields& fields);

} // namespace remind

} // namespace hb
