#pragma once
#include <QString>
#include <QStringList>

namespace hb {

namespace data {
class Query;
}

// The two statements of the practitioner list window. The window, its export
// and the practitioner benchmark all load them from here, so that they run
// exactly the same query.
namespace cyrylist {

enum class Statement {
    Full,   // every practitioner, unordered
    Search, // by name, qualification certificate number or plate
};

// The lines of a statement's text. The search takes its pattern as the named
// parameter ":t" (see pattern()).
QStringList lines(Statement statement);

// The text anywhere in the column: "%" and "_" typed by the user stay
// wildcards, a quote is an ordinary character.
QString pattern(const QString& searchText);

// Closes the query, gives it the statement (and the pattern for the search)
// and opens it.
void load(data::Query& query, Statement statement, const QString& searchText = QString());

} // namespace cyrylist

} // namespace hb
