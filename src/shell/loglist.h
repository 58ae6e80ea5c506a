#pragma once

namespace hb {

namespace data {
class Query;
}

// The two statements of the operation log viewer.
namespace loglist {

enum class Statement {
    Recent, // the 100 newest entries (with every entry of the 100th's day)
    All,    // every entry, newest first
};

// Closes the query, gives it the statement and opens it.
void load(data::Query& query, Statement statement);

} // namespace loglist

} // namespace hb
