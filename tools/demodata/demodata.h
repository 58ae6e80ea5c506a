#pragma once
#include <QByteArray>
#include <QDate>

namespace hb {

namespace data {
class Database;
}

// Fills a database with realistic records for demonstrations and benchmarks.
namespace demodata {

struct Options {
    int vehicles = 200;
    // Every n-th vehicle gets its three photos; 0 = none, 1 = all.
    int photoEvery = 5;
    // Approximate size of one photo in bytes.
    int photoBytes = 30 * 1024;
    bool practitioners = true;
    bool accounts = true;
    QDate today = QDate::currentDate();
    unsigned seed = 20261212;
    int firstArchiveNumber = 10000;
};

struct Result {
    int vehicles = 0;
    int practitioners = 0;
    int accounts = 0;
    int payments = 0;
    int nextArchiveNumber = 0;
};

// Adds the records in one transaction (nothing is added on failure).
// Throws data::DataError.
Result fill(data::Database& db, const Options& options);

// A JPEG picture of about the given size, different for every variant.
QByteArray samplePhoto(int variant, int bytes);

} // namespace demodata

} // namespace hb
