#pragma once
#include "util/progress.h"

#include <QString>
#include <functional>
#include <memory>

namespace hb {

class TDM;
namespace data {
class Database;
class Query;
}

// One user's fields as the user editor shows them.
struct UserFields {
    QString code;       // 助记码
    QString name;       // 姓名
    QString sex;        // 性别
    QString department; // 部门
    QString post;       // 岗位
    QString mayEdit;    // 修改档案
};

enum class PasswordChange { NoUser, WrongOld, Mismatch, Changed };

// What the data clear did besides emptying the tables.
struct ClearResult {
    QString backup;  // the copy of the data before the clear
    QString warning; // why the numbering could not be restarted now ("" when it was)
};

// The user table, the rights, the schema upgrade, the SQL console and the
// whole-database commands, without any window. Every change happens
// completely or not at all; database errors throw data::DataError.
class AdminStore {
public:
    explicit AdminStore(TDM& dm) : dm_(dm) {}

    static bool isProtected(const QString& code) { return code == QLatin1String("admin"); }
    // A user as questions and captions name it: "小王（wang）".
    static QString userLabel(const QString& name, const QString& code);
    static QString deleteQuestion(const QString& name, const QString& code);

    UserFields user(const QString& serial) const;
    QString rightsOf(const QString& code) const;
    // New user with an empty password and no rights; gives its serial (three
    // letters, drawn again while another user has them).
    QString addUser(const UserFields& u);
    // Writes the fields whose text differs from the stored one (a NULL reads
    // as the empty text), so that an untouched save changes nothing. False
    // when no row has this serial (deleted meanwhile).
    bool updateUser(const QString& serial, const UserFields& u);
    bool deleteUser(const QString& serial);
    // Rows changed.
    int clearPassword(const QString& code);
    int saveRights(const QString& code, const QString& rights);
    PasswordChange changePassword(const QString& code, const QString& oldPassword,
                                  const QString& newPassword, const QString& confirmation);

    // Adds 修改档案 and fills it: "允许" for admin, "不允许" for the others.
    // False, with nothing changed, when the column is already there.
    bool upgrade();
    // Every vehicle loses its three photos; the file is then compacted.
    void clearPhotos();

    // Runs a console statement: a statement returning rows gives them, any
    // other runs in a transaction and gives none. Throws the engine's error.
    std::unique_ptr<data::Query> runStatement(const QString& sql);

    // The long commands below report their progress through progress (see
    // util/progress.h); each may be stopped until it changes the database,
    // and then throws Cancelled with nothing changed and no backup left.

    // A copy of the data in 备份/DB-yyyyMMdd-HHmmss.mdb of the program folder
    // (see data/backups.h): of the open database through the engine, or of
    // DB.mdb byte for byte when start-up could not open it. Gives its path.
    QString backup(const Progress& progress = {});
    static QString accessCode() { return QStringLiteral("quokka"); }
    // Backup, then the deletes and the record that the numbering restarts in
    // one transaction, then bh = 10000 (start-up writes it if this cannot).
    ClearResult clearData(const Progress& progress = {});
    // Replaces DB.mdb by the chosen file: the file is checked where it is,
    // without writing to it (read-only, its write-ahead log included); the
    // current data is backed up; the file is copied beside DB.mdb, synced,
    // and renamed over it. Works also when start-up could not open DB.mdb.
    // On a database server the checked copy replaces the server's data
    // instead, in one transaction.
    // Throws with the reason, naming the chosen file, and leaves the current
    // data in place on any failure. Gives the backup's path.
    QString restore(const QString& file, const Progress& progress = {});
    // An Access (Jet 4) file of the program's layout is imported first, by
    // the import tool in a child process, into a new database beside DB.mdb,
    // which then takes the same checked way. The import's report goes into
    // the operation log of the new data.
    // The import tool to use (tests); empty: the one beside the program.
    void setImportTool(const QString& tool) { importTool_ = tool; }

private:
    data::Database& db() const;
    QString restoreAccess(const QString& file, const Progress& progress);
    void restoreIntoServer(const QString& temp, const Progress& progress, const std::function<void()>& dropBackup);
    TDM& dm_;
    QString importTool_;
};

} // namespace hb
