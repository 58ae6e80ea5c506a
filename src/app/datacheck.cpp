#include "app/datacheck.h"

#include "app/dmp.h"
#include "util/error.h"

#include <QDate>

namespace hb {

DataCheck::DataCheck(TDM& dm, QObject* parent) : QObject(parent), dm_(dm), due_(dm.DataBase.uncleanEnd())
{
    connect(&check_, &data::IntegrityCheck::finished, this, &DataCheck::onFinished);
    // A save that waits for the file makes the check give way at once.
    dm_.DataBase.setGiveWay([this] { check_.giveWay(); });
    // The connection closes for a restore: the file checked is going.
    connect(&dm_.DataBase, &data::Database::closing, &check_, &data::IntegrityCheck::stop);
    retry_.setSingleShot(true);
    retry_.setInterval(60 * 1000);
    connect(&retry_, &QTimer::timeout, this, &DataCheck::startIfDue);
    daily_.setInterval(60 * 60 * 1000);
    connect(&daily_, &QTimer::timeout, this, &DataCheck::startIfDue);
    daily_.start();
}

DataCheck::~DataCheck()
{
    dm_.DataBase.setGiveWay(nullptr);
    check_.stop();
}

bool DataCheck::checkedToday() const
{
    return dm_.settings().read(section(), key()) == QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

bool DataCheck::startIfDue()
{
    if (check_.isRunning())
        return true;
    if (!dm_.DataBase.isOpen() || (!due_ && checkedToday()))
        return false;
    check_.start(dm_.DataBase.fileName());
    return true;
}

void DataCheck::onFinished(const data::IntegrityResult& result)
{
    using Outcome = data::IntegrityResult::Outcome;
    if (result.outcome == Outcome::NotDone) {
        retry_.start();
    } else {
        due_ = false;
        if (result.outcome == Outcome::Whole) {
            try {
                dm_.settings().write(section(), key(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
            } catch (const hb::Error&) {
                // config.ini cannot be written: the check runs again at the next start
            }
        } else {
            emit faultFound(result);
        }
    }
    emit checked(result);
}

void DataCheck::repairIndexes()
{
    {
        data::Transaction t(dm_.DataBase);
        dm_.DataBase.exec(QStringLiteral("REINDEX"));
        t.commit();
    }
    due_ = true;
    startIfDue();
}

} // namespace hb
