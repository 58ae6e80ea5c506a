#pragma once
#include <QString>
#include <QStringList>

namespace hb {

namespace data {
class Query;
}

// A vehicle taken in the vehicle picker.
struct PickedVehicle {
    QString serial; // 序列号
    QString plate;  // 车号
    QString owner;  // 姓名
};

// The two statements of the vehicle picker. The picker and the practitioner
// benchmark load them from here, so that they run exactly the same query.
namespace picklist {

// The lines of the statement: every vehicle, or (searched) those whose plate
// or owner holds the text, bound as the named parameter ":t".
QStringList lines(bool searched);

// Closes the query, gives it the statement and opens it: every vehicle, or
// the search for the text ("%" and "_" stay wildcards, a quote is an
// ordinary character; an empty text lists the vehicles with a plate or an
// owner).
void load(data::Query& query, bool searched, const QString& searchText = QString());

} // namespace picklist

} // namespace hb
