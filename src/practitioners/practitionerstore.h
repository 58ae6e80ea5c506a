#pragma once
#include "vehicles/picklist.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hb {

class TDM;
namespace data {
class KeyedRows;
class Query;
}

// A stored practitioner as a question or a message names him.
struct PractitionerName {
    QString serial;        // 序列号
    QString name;          // 姓名
    QString archiveNumber; // 档案号
};

// What the entry window hands over for a new practitioner.
struct NewPractitioner {
    QString vehicleSerial; // 车序列号: the vehicle picked in the entry window, empty when none
    QString plate;         // 所驾车号
    QString archiveNumber; // 档案号
    QString name;          // 姓名
    QString sex;           // 性别
    QString age;           // 年龄 as typed, see ageProblem()
    QByteArray photo;      // 照片 as JPEG; empty: no photo
    QString idNumber;      // 身份证号, also stored as 驾驶证号
    QString permitClass;   // 驾驶证类别
    QString qualification; // 从业资格
    QString qualificationNumber; // 从业资格证号
    QString phone;         // 电话
    QString address;       // 地址
    QString remarks;       // 备注
    QDate validUntil;      // 从业资格有效期; null: no date
    QDate assessed;        // 诚信考核日期; null: no date
};

// The rules of the practitioner register (table DM_CYRY): storing a new
// practitioner, deleting one, saving an edit, and the transfer of every
// practitioner into the SMS send list. Windows read their boxes, call here
// and show the result.
class PractitionerStore {
public:
    explicit PractitionerStore(TDM& dm);

    // The kinds of qualification the boxes offer.
    static QStringList qualifications();

    // The age rule: a whole number from 0 to 150. Empty when text follows it,
    // else the message for the user naming the box "年龄".
    static QString ageProblem(const QString& text);

    // Stores the practitioner with a new serial of 12 capital letters and the
    // log entry "增加从业人员：… 信息成功" in one transaction; returns the
    // serial. Throws hb::Error and stores nothing when the age breaks the age
    // rule or any of it fails.
    QString add(const NewPractitioner& practitioner);

    // The stored practitioner with this serial (the first stored when a
    // database from elsewhere holds the serial twice).
    std::optional<PractitionerName> find(const QString& serial);
    bool isStored(const QString& serial);

    // Writes the log entry "删除从业人员：… 信息成功", then deletes the one
    // practitioner find() names, in one transaction; false (nothing written)
    // when no such practitioner is stored. The vehicle stays.
    bool remove(const QString& serial);

    // The deletion question of the list, naming the practitioner.
    static QString deleteQuestion(const PractitionerName& practitioner);

    // Opens the record query of the edit window on the practitioner with this
    // serial (no row when none is stored).
    static void openRecord(data::Query& record, const QString& serial);

    // Saves an edited record: post() writes the boxes' pending change into the
    // record's row; a vehicle picked in the edit window then sets 车序列号 and
    // 所驾车号. Both in one transaction: a failure stores neither.
    void saveEdit(data::Query& record, const std::function<void()>& post, const std::optional<PickedVehicle>& vehicle);

    // Empties the SMS send list DM_DXB and fills it with one unselected entry
    // of kind "从业人员" per practitioner (empty plate, name, 电话), in one
    // transaction: when the filling fails the previous send list stays.
    // Returns the entries made.
    int fillSendList();

    // A serial that no stored practitioner has yet: 12 random capitals.
    QString newSerial();
    data::KeyedRows practitioners() const;

private:
    std::optional<PractitionerName> find(const QString& serial, qint64* rowid);

    TDM& dm_;
};

} // namespace hb
