/*
 * Chooses the folder that holds the program's data and seeds a per-user folder from the install
 * folder. chooseDataFolder takes the executable's folder when it is writable, and otherwise a
 * haulbook folder under the XDG data home. prepareDataFolder creates the chosen folder and then
 * walks Report and Style recursively through copyMissing, copying only files the target lacks.
 * Failures are gathered as Chinese messages in a problems list instead of being thrown, so one
 * failed copy does not stop the rest.
 */
#include "app/datafolder.h"

#include "platform/fileops.h"

#include <QDir>
#include <QFileInfo>

namespace hb {

namespace {

// Platform calls take native separators as a UTF-8 std::string.
std::string native(const QString& path)
{
    return QDir::toNativeSeparators(path).toUtf8().toStdString();
}

// Copies the regular files of from/ that to/ lacks; sub-folders are copied
// the same way.
void copyMissing(const QString& from, const QString& to, QStringList& problems)
{
    // A source that is missing or is not a folder copies nothing and adds no problem.
    if (platform::fileKind(native(from)) != platform::FileKind::Directory)
        return;
    if (!QDir().mkpath(to)) {
        problems << QStringLiteral("无法建立文件夹 %1。").arg(QDir::toNativeSeparators(to));
        return;
    }
    const QDir source(from);
    // Hidden entries are included so that dot files are copied too; sorting by name keeps the
    // order stable.
    const QStringList names = source.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                               QDir::Name);
    for (const QString& name : names) {
        const QString src = source.absoluteFilePath(name);
        const QString dst = QDir(to).absoluteFilePath(name);
        const platform::FileKind kind = platform::fileKind(native(src));
        // Entries that are neither a folder nor a regular file are skipped, and so is a regular
        // file whose target already exists.
        if (kind == platform::FileKind::Directory) {
            copyMissing(src, dst, problems);
        } else if (kind == platform::FileKind::Regular
                   && platform::fileKind(native(dst)) == platform::FileKind::Missing) {
            const platform::Status st = platform::copyFileReplacing(native(src), native(dst));
            if (!st)
                problems << QStringLiteral("无法复制 %1 到 %2：%3")
                                .arg(QDir::toNativeSeparators(src), QDir::toNativeSeparators(dst),
                                     QString::fromStdString(st.message));
        }
    }
}

} // namespace

DataFolder chooseDataFolder(const QString& exeDir, const QString& xdgDataHome, const QString& home)
{
    const QString exe = QDir(exeDir).absolutePath();
    if (platform::folderWritable(native(exe)))
        return {exe, false};
    // The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
    const QString base = !xdgDataHome.isEmpty() && QDir::isAbsolutePath(xdgDataHome)
                             ? xdgDataHome
                             : QDir(home).absoluteFilePath(QStringLiteral(".local/share"));
    // For example, an empty xdgDataHome with home "/home/u" gives "/home/u/.local/share/haulbook".
    return {QDir::cleanPath(QDir(base).absoluteFilePath(QStringLiteral("haulbook"))), true};
}

DataFolderSetup prepareDataFolder(const QString& installDir, const QString& dataDir)
{
    DataFolderSetup setup;
    if (platform::fileKind(native(dataDir)) != platform::FileKind::Directory) {
        // If mkpath fails, the function returns at once and nothing is copied.
        if (!QDir().mkpath(dataDir)) {
            setup.problems << QStringLiteral("无法建立数据文件夹 %1。").arg(QDir::toNativeSeparators(dataDir));
            return setup;
        }
        setup.created = true;
    }
    for (const QString& sub : {QStringLiteral("Report"), QStringLiteral("Style")})
        copyMissing(QDir(installDir).absoluteFilePath(sub), QDir(dataDir).absoluteFilePath(sub), setup.problems);
    return setup;
}

} // namespace hb
