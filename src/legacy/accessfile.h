#pragma once
// Reading a Jet 4 (Access) file through libmdb. Only the import tool's child
// process uses this: a damaged file can make the library loop or crash.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace hb::legacy {

// What a stored value is, as the file holds it.
enum class JetKind { Bool, Integer, Money, Real, DateTime, Text, Binary, Other };

struct JetColumn {
    QString name;
    JetKind kind = JetKind::Other;
};

// One value of a row: invalid QVariant for NULL; bool (Bool), qint64
// (Integer, and Money in ten-thousandths), double (Real, DateTime: the stored
// day number), QString (Text, Memo), QByteArray (Binary).
using JetRow = std::vector<QVariant>;

// Checks the first page without the library; throws hb::Error with the
// reason for the user when the file is not a Jet 4 database or is cut short.
void checkJetFile(const QString& path);

class AccessFile {
public:
    // Throws hb::Error when the file cannot be opened as an Access database.
    explicit AccessFile(const QString& path);
    ~AccessFile();
    AccessFile(const AccessFile&) = delete;
    AccessFile& operator=(const AccessFile&) = delete;

    // The user tables (not the system tables), in the file's order.
    QStringList tables() const;
    std::vector<JetColumn> columns(const QString& table) const;
    // Calls row() for each row of the table in stored order; row() returning
    // false stops. Throws hb::Error when the table cannot be read.
    void readRows(const QString& table, const std::function<bool(const JetRow&)>& row) const;

private:
    struct Handle;
    std::unique_ptr<Handle> h_;
};

} // namespace hb::legacy
