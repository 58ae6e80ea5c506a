#include "shell/settingsfiles.h"

#include "platform/fileops.h"
#include "util/error.h"
#include "util/platformpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hb {

namespace settingsfiles {

namespace {

QByteArray contents(const QString& path, QString* problem)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *problem = f.errorString();
        return {};
    }
    return f.readAll();
}

} // namespace

Adoption plan(const QString& picked, const QString& folder)
{
    const QFileInfo source(picked);
    Adoption a;
    a.name = source.fileName();
    a.target = QDir(folder).absoluteFilePath(a.name);
    const QFileInfo target(a.target);
    if (!target.exists()) {
        a.copy = true;
        return a;
    }
    if (source.canonicalFilePath() == target.canonicalFilePath())
        return a;
    QString problem;
    const bool same = source.size() == target.size() && contents(picked, &problem) == contents(a.target, &problem);
    a.copy = !same;
    a.replaces = !same;
    return a;
}

void copy(const QString& picked, const Adoption& adoption)
{
    const auto fail = [&](const QString& reason) {
        throw Error(QStringLiteral("文件“%1”无法复制到“%2”：%3").arg(picked, adoption.target, reason));
    };
    if (!QDir().mkpath(QFileInfo(adoption.target).absolutePath()))
        fail(QStringLiteral("无法建立文件夹"));
    // Copied beside the target, synced, then put in place in one step; a
    // chosen path that is no regular file (a FIFO, a device) is refused
    // without being opened.
    const platform::Status copied = platform::copyFileReplacing(platformPath(picked), platformPath(adoption.target));
    if (copied.error == platform::NotRegularFile)
        fail(QStringLiteral("不是普通文件"));
    if (!copied)
        fail(QString::fromStdString(copied.message));
}

} // namespace settingsfiles

} // namespace hb
