#pragma once
#include <QString>
#include <QStringList>

namespace hb {

namespace data {
class Query;
}

// The five statements of the vehicle list window. The window, the print and
// export of the list and the vehicle list benchmark all load them from here,
// so that they run exactly the same query.
namespace carlist {

enum class Statement {
    Basic,        // the list as the window opens
    AfterEntry,   // after the entry window closes: unordered
    Joined,       // vehicles with their practitioners
    Search,       // the basic view searched by one text
    JoinedSearch, // the joined view searched by one text
};

// The lines of a statement's text. The searches take the search pattern as
// the named parameter ":t" (see pattern()).
QStringList lines(Statement statement);

// The pattern a search text is matched with: the text anywhere in the column.
// "%" and "_" typed by the user stay wildcards; a quote is an ordinary
// character.
QString pattern(const QString& searchText);

// Closes the query, gives it the statement (and the search pattern for the
// searches) and opens it.
void load(data::Query& query, Statement statement, const QString& searchText = QString());

} // namespace carlist

} // namespace hb
