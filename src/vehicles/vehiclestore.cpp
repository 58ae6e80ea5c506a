#include "vehicles/vehiclestore.h"

#include "app/dmp.h"
#include "data/keyedrows.h"
#include "data/query.h"
#include "util/error.h"
#include "util/pub.h"
#include "util/text.h"
#include "vehicles/carfields.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace hb {

namespace {

QString plates(const char* event, const QString& plate, const QString& trailerPlate)
{
    return u8(event) + plate + u8(" 挂车号：") + trailerPlate;
}

} // namespace

VehicleStore::VehicleStore(TDM& dm) : dm_(dm)
{
}

AddedVehicle VehicleStore::add(const NewVehicle& vehicle)
{
    if (const QString problem = archiveNumberProblem(vehicle.number); !problem.isEmpty())
        throw hb::Error(problem);
    AddedVehicle added;
    added.number = vehicle.number;
    {
        // The row and its log entry are stored together or not at all.
        data::Transaction transaction(dm_.DataBase);
        // Another PC adding at the same moment waits here, so that the
        // serial and the archive number checked below are still free when
        // the row is stored.
        dm_.DataBase.lock(data::Database::WriteLock::Vehicles);
        if (dm_.DataBase.isServer() && numberInUse(vehicle.number)) {
            added.number = nextArchiveNumber(vehicle.number);
            added.counterProblem = u8("档案号 %1 已被其他用户使用，本车的档案号为 %2。\n").arg(vehicle.number).arg(added.number);
        }
        added.serial = newSerial();
        data::Query row(dm_.DataBase);
        row.add(QStringLiteral("select top 1 * from carinfo"));
        row.open();
        row.append();
        row.setField(u8("序列号"), added.serial);
        row.setField(u8("编号"), added.number);
        for (const auto& [column, value] : vehicle.values)
            row.setField(column, value);
        row.post();
        dm_.writeLog(plates("新增车辆信息，车号：", vehicle.plate, vehicle.trailerPlate));
        transaction.commit();
    }
    // The vehicle is stored: whatever happens to the counter, the next
    // vehicle gets a number above it.
    added.counterProblem += advanceCounter();
    try {
        added.next = nextArchiveNumber(added.number + 1);
    } catch (const hb::Error& e) {
        added.next = added.number + 1;
        added.counterProblem += e.text();
    }
    return added;
}

QString VehicleStore::advanceCounter()
{
    IniFile& settings = dm_.settings();
    const QString counter = settings.read(QStringLiteral("UserInfo"), QStringLiteral("bh"));
    qlonglong fileNumber = 0;
    if (!carfields::parseWholeNumber(counter, &fileNumber))
        return u8("配置文件 config.ini 中的档案号计数器 bh（“%1”）不是整数，没有更新。").arg(counter);
    try {
        settings.write(QStringLiteral("UserInfo"), QStringLiteral("bh"), QString::number(fileNumber + 1));
    } catch (const hb::Error& e) {
        return u8("配置文件 config.ini 中的档案号计数器 bh 没有更新：") + e.text();
    }
    return QString();
}

qlonglong VehicleStore::largestNumber(bool* any)
{
    // Only numbers the program can continue from: one stored beyond them
    // (through the SQL console) is no base for the next.
    data::Query q(dm_.DataBase);
    q.add(QStringLiteral("select max(编号) as 最大 from carinfo where 编号 < :last"));
    q.setParam(QStringLiteral("last"), LastArchiveNumber);
    q.open();
    const QVariant v = q.field(u8("最大"));
    *any = !v.isNull();
    return v.toLongLong();
}

bool VehicleStore::numberInUse(qlonglong number)
{
    data::Query q(dm_.DataBase);
    q.add(QStringLiteral("select count(*) as 数量 from carinfo where 编号 = :n"));
    q.setParam(QStringLiteral("n"), number);
    q.open();
    return q.field(u8("数量")).toLongLong() > 0;
}

qlonglong VehicleStore::nextArchiveNumber(qlonglong offered)
{
    offered = std::clamp(offered, qlonglong(0), LastArchiveNumber - 1);
    bool any = false;
    const qlonglong largest = largestNumber(&any);
    const qlonglong candidate = any ? std::max(offered, largest + 1) : offered;
    if (candidate < LastArchiveNumber && !numberInUse(candidate))
        return candidate;
    // The numbers above are taken: the first free one from the offered
    // number on, so that no number in use is offered.
    if (!numberInUse(offered))
        return offered;
    data::Query q(dm_.DataBase);
    q.add(QStringLiteral("select min(a.编号 + 1) as 下一个 from carinfo a where a.编号 >= :from and a.编号 < :last - 1 "
                         "and not exists (select 1 from carinfo b where b.编号 = a.编号 + 1)"));
    q.setParam(QStringLiteral("from"), offered);
    q.setParam(QStringLiteral("last"), LastArchiveNumber);
    q.open();
    const QVariant free = q.field(u8("下一个"));
    if (free.isNull())
        throw hb::Error(u8("档案号已用完（最大为 %1），请在“档案号”中填写一个没有用过的号码。").arg(LastArchiveNumber - 1));
    return free.toLongLong();
}

QString VehicleStore::archiveNumberProblem(qlonglong number)
{
    if (number < 0 || number >= LastArchiveNumber)
        return u8("档案号：“%1”超出范围，请填写小于 %2 的整数，以便后面的车辆接着编号。")
            .arg(number)
            .arg(LastArchiveNumber);
    return QString();
}

QString VehicleStore::offeredArchiveNumber(const QString& offered)
{
    qlonglong n = 0;
    if (carfields::parseWholeNumber(offered, &n))
        return QString::number(nextArchiveNumber(n));
    bool any = false;
    const qlonglong largest = largestNumber(&any);
    return any ? QString::number(nextArchiveNumber(largest + 1)) : offered;
}

void VehicleStore::openRecord(data::Query& record, const QString& serial)
{
    record.close();
    record.clear();
    record.clearParams();
    record.add(QStringLiteral("select * from carinfo where 序列号=:xh"));
    record.setParam(QStringLiteral("xh"), serial);
    record.open();
}

std::optional<VehicleName> VehicleStore::find(const QString& serial)
{
    qint64 rowid = 0;
    return find(serial, &rowid);
}

// The first vehicle stored with the serial (a serial is a key, but a database
// brought in from elsewhere may hold it twice) and its rowid.
std::optional<VehicleName> VehicleStore::find(const QString& serial, qint64* rowid)
{
    const auto row = vehicles().first(serial, {u8("车号"), u8("挂车号"), u8("姓名")});
    if (!row)
        return std::nullopt;
    *rowid = row->rowid;
    return VehicleName{serial, row->texts[0], row->texts[1], row->texts[2]};
}

bool VehicleStore::isStored(const QString& serial)
{
    return find(serial).has_value();
}

bool VehicleStore::remove(const QString& serial)
{
    data::Transaction transaction(dm_.DataBase);
    qint64 rowid = 0;
    const std::optional<VehicleName> vehicle = find(serial, &rowid);
    if (!vehicle)
        return false;
    // Logged before the row goes, in the same transaction: a failing entry
    // stops the deletion. One row goes, the one named, even if another row
    // carries the same serial.
    dm_.writeLog(plates("删除车辆信息，车号：", vehicle->plate, vehicle->trailerPlate));
    vehicles().removeRow(rowid);
    transaction.commit();
    return true;
}

bool VehicleStore::saveEdit(data::Query& record, const std::function<bool()>& post)
{
    data::Transaction transaction(dm_.DataBase);
    // Columns that follow another one (挂靠到期 follows 挂靠到期日期, 借款日期
    // follows 消费贷款日期) take its new value when the edit changed it, in
    // the same transaction.
    std::vector<std::pair<const carfields::Field*, QVariant>> followed;
    for (const carfields::Field& f : carfields::fields())
        if (f.alsoOnEdit && record.isActive() && !record.eof())
            followed.emplace_back(&f, record.value(record.row(), record.columnIndex(u8(f.column))));
    if (!post())
        return false;
    for (const auto& [f, before] : followed) {
        const QVariant now = record.field(u8(f->column));
        if (now == before)
            continue;
        record.edit();
        try {
            record.setField(u8(f->alsoColumn), now);
            record.post();
        } catch (...) {
            record.cancel();
            throw;
        }
    }
    dm_.writeLog(plates("编辑车辆信息，车号：", record.text(u8("车号")), record.text(u8("挂车号"))));
    transaction.commit();
    return true;
}

QStringList VehicleStore::batchDateColumns()
{
    return {u8("行车证年审日期"), u8("营运证年审日期"), u8("二级维护日期"), u8("下次到期日期"), u8("到期时间"),
            u8("到期日期"), u8("罐体检验日期"), u8("罐体下次检验日期"), u8("行车证年审日期挂"), u8("营运证年审日期挂"),
            u8("二级维护日期挂"), u8("下次到期日期挂"), u8("到期时间挂"), u8("到期日期挂")};
}

int VehicleStore::selectedCount()
{
    data::Query q(dm_.DataBase);
    q.add(QStringLiteral("select count(*) as 数量 from carinfo where 选择=1 "));
    q.open();
    return int(q.field(u8("数量")).toLongLong());
}

int VehicleStore::setSelectedDate(const QString& column, const QDate& date)
{
    if (!batchDateColumns().contains(column))
        throw hb::Error(u8("批量修改不能设置字段“%1”").arg(column));
    data::Query q(dm_.DataBase);
    q.add(QStringLiteral("update carinfo set ") + column + QStringLiteral("=:rq where 选择=1"));
    q.setParam(QStringLiteral("rq"), date);
    return q.execute();
}

QString VehicleStore::deleteQuestion(const VehicleName& vehicle)
{
    return u8("是否要删除此车信息？\n车号：%1（业户：%2）").arg(vehicle.plate, vehicle.owner);
}

data::KeyedRows VehicleStore::vehicles() const
{
    return data::KeyedRows(dm_.DataBase, QStringLiteral("carinfo"));
}

QString VehicleStore::newSerial()
{
    // A serial that another vehicle already has is drawn again, so that the
    // serial stays a key.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
    return vehicles().freshSerial([&day] { return day + pub::RandomLetters(4); });
}

} // namespace hb
