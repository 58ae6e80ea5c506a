#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace hb {

class TDM;
namespace data {
class KeyedRows;
class Query;
}

// A stored vehicle as a question or a message names it to the user.
struct VehicleName {
    QString serial;       // 序列号
    QString plate;        // 车号
    QString trailerPlate; // 挂车号
    QString owner;        // 姓名
};

// What the entry window hands over for a new vehicle.
struct NewVehicle {
    qlonglong number = 0; // 编号, the archive number
    std::vector<std::pair<QString, QVariant>> values; // column and value, 编号 and 序列号 excepted
    QString plate;        // the plate boxes' texts as typed, for the log entry
    QString trailerPlate;
};

// What storing a new vehicle did.
struct AddedVehicle {
    QString serial;
    qlonglong number = 0; // the archive number stored
    qlonglong next = 0;   // the archive number the next vehicle is offered
    QString counterProblem; // empty: the counter bh in config.ini advanced
};

// The rules of the vehicle archive: storing a new vehicle, the archive
// numbers, deleting one vehicle, saving an edit with its log entry and the
// batch date update. Windows read their boxes, call here and show the result.
class VehicleStore {
public:
    explicit VehicleStore(TDM& dm);

    // Stores the vehicle with a new serial, its archive number and the log
    // entry "新增车辆信息…" in one transaction (throws hb::Error and stores
    // nothing when any of it fails, or when archiveNumberProblem() refuses
    // the number). Then advances the counter bh in
    // config.ini; a counter that cannot advance is reported in the result,
    // the vehicle stays stored.
    AddedVehicle add(const NewVehicle& vehicle);

    // Archive numbers of vehicles are below this (the box takes 18 digits):
    // every number the program hands out or stores can be counted on from
    // without overflow.
    static constexpr qlonglong LastArchiveNumber = 999999999999999999LL;

    // The archive number to offer: the offered number, but never below the
    // largest stored 编号 plus one, so that a number stored before the counter
    // could advance (a crash, a kill) is not handed out again. Never a number
    // in use: when the numbers above are taken (one at LastArchiveNumber or
    // beyond was stored through the SQL console), the first free number from
    // the offered one on. Throws hb::Error when no number is free.
    qlonglong nextArchiveNumber(qlonglong offered);
    // Empty when a new vehicle may take this archive number; else the
    // message: numbers from LastArchiveNumber on are refused,
    // since the next vehicle could not continue from them.
    static QString archiveNumberProblem(qlonglong number);
    // The same for the text of the application state's number; a text that is
    // no whole number stays as it is unless vehicles are stored.
    QString offeredArchiveNumber(const QString& offered);

    // Opens the record query of the edit window on the vehicle with this
    // serial (no row when none is stored).
    static void openRecord(data::Query& record, const QString& serial);

    // The stored vehicle with this serial, if there is one (the first stored
    // when a database from elsewhere holds the serial twice).
    std::optional<VehicleName> find(const QString& serial);
    bool isStored(const QString& serial);

    // Deletes the one vehicle find() names and writes the log entry
    // "删除车辆信息…" in one transaction; false when no such vehicle is
    // stored (nothing written). The vehicle's practitioners stay.
    bool remove(const QString& serial);

    // Saves an edited record: post() writes the pending change into the
    // record's row and says whether a value changed; then the log entry
    // "编辑车辆信息…" names the saved row's plates. Both happen in one
    // transaction; false when nothing changed (nothing logged). A changed
    // affiliation end 挂靠到期日期 is copied into 挂靠到期, a changed loan date
    // 消费贷款日期 into 借款日期, in that transaction.
    bool saveEdit(data::Query& record, const std::function<bool()>& post);

    // The date columns the batch update sets, tractor then trailer.
    static QStringList batchDateColumns();
    // The number of vehicles selected (选择 = 1).
    int selectedCount();
    // Sets one of batchDateColumns() of every selected vehicle; returns the
    // rows changed. Throws hb::Error for any other column.
    int setSelectedDate(const QString& column, const QDate& date);

    // The deletion question of the vehicle list, naming the vehicle.
    static QString deleteQuestion(const VehicleName& vehicle);

    // A serial that no stored vehicle has yet: today's yyMMdd and four
    // random capital letters.
    QString newSerial();
    data::KeyedRows vehicles() const;

private:
    std::optional<VehicleName> find(const QString& serial, qint64* rowid);
    qlonglong largestNumber(bool* any);
    bool numberInUse(qlonglong number);
    QString advanceCounter();

    TDM& dm_;
};

} // namespace hb
