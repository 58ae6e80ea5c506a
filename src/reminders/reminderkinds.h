#pragma once
#include <QList>
#include <QString>

namespace hb {

// A date column a reminder tests, with the names of the parameters that take
// the lower and the upper bound of the range.
struct TestedDate {
    QString column;
    QString low;  // parameter taking today − 365
    QString high; // parameter taking today + 7 or + 30
};

// A column of a reminder's grid: the field it shows, its heading (empty: the
// field name) and display format (empty: as the value shows itself).
struct ReminderColumn {
    QString field;
    QString caption;
    QString format;
};

// One kind of reminder: everything by which the nine reminder windows differ.
// The listing and the transfer statements are built from the source table,
// the tested dates and the ordering, so that both always test the same
// conditions.
struct ReminderKind {
    QString windowClass;     // Tcx1_form ...; the window's object name
    QString menuItem;        // the main-menu item whose command opens the window
    QString toolbarButton;   // caption of its toolbar button, empty when none
    QString caption;         // window caption
    QString title;           // title label
    QString transferCaption; // caption of the first button (the transfer)
    QString table;           // carinfo or DM_CYRY
    QList<TestedDate> tested;
    QString orderBy;         // empty: rows as the database returns them
    QString category;        // 类别 of the send-list rows
    QString plateColumn;     // read into 车号 of the send list
    QString nameColumn;      // read into 姓名
    QString mobileColumn;    // read into 手机号
    QList<ReminderColumn> columns;
    bool fitColumns = true;  // columns share the grid width; false: own widths
    QString templateFile;    // print template under Report/
    QString sheetTitle;      // spreadsheet sheet title; empty: no export

    // The kind's short id, used by the automatic reminders (Tcx1_form: cx1).
    QString id() const;
    // Every tested column within its pair of parameters, joined with "or".
    QString conditions() const;
    // The computed column 已通知: the day a notice of the automatic reminders
    // went out about one of the record's current due dates, NULL when none.
    QString notifiedSql() const;
    // The fields the listing reads: the record's key and the grid's columns
    // (the print and the export read every column again). A vehicle record
    // has some ninety columns; reading only these keeps the listing quick.
    QString selectList() const;
    // The listing statement.
    QString selectSql() const;
    // The list before the first listing: every record of the table.
    QString plainSelectSql() const;
    // The select that fills the send list: 0, category, plate, name, mobile.
    QString transferSelectSql() const;
    bool exports() const { return !sheetTitle.isEmpty(); }
};

// The reminder kinds in the order of their menu.
const QList<ReminderKind>& reminderKinds();

// The kind of a window class (Tcx1_form ...) or of a menu item (N19 ...);
// nullptr when none.
const ReminderKind* reminderKindOfClass(const QString& windowClass);
const ReminderKind* reminderKindOfMenuItem(const QString& menuItem);

} // namespace hb
