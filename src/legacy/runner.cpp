/*
 * Runs an import tool as a child process and turns its run into an ImportOutcome. importToolPath
 * finds the tool and isAccessFile checks a file's opening bytes. runImport polls the child's
 * output, restarts a silence timer on each tab-separated progress line, passes that line to the
 * caller's callback, and keeps every other line as the report or the error text. A user's cancel
 * or too long a silence kills the child. Any run that did not end normally with code 0 has its
 * temporary database files removed beside the target.
 */
#include "legacy/runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

namespace hb::legacy {

QString importToolPath()
{
    const QDir dir(QCoreApplication::applicationDirPath());
    // The executable beside the program is tried before the one in its tools folder.
    for (const QString& p : {dir.filePath(QStringLiteral("haulbook-import")), dir.filePath(QStringLiteral("tools/haulbook-import"))})
        if (QFileInfo(p).isExecutable())
            return p;
    // When neither is executable, the tools path is still returned, so starting it fails and the
    // error message names that path.
    return dir.filePath(QStringLiteral("tools/haulbook-import"));
}

bool isAccessFile(const QString& path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    // A file shorter than 64 bytes reads fewer bytes and simply fails the signature test.
    const QByteArray head = f.read(64);
    return head.contains("Standard Jet DB") || head.contains("Standard ACE DB");
}

namespace {

// The temporary database of a stopped child and its journal: "<name>.tmp-XXXXXX[-journal]".
void removeLeftovers(const QString& target)
{
    QFileInfo t(target);
    // A folder target stands for the DB.mdb database inside it.
    if (t.isDir())
        t = QFileInfo(QDir(target).filePath(QStringLiteral("DB.mdb")));
    const QString prefix = t.fileName() + QStringLiteral(".tmp-");
    const QDir dir = t.dir();
    for (const QString& name : dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        // The six characters after the prefix are the random part; rest is what follows them. For
        // "DB.mdb.tmp-a1b2c3-journal" the prefix is 11 characters, so mid(17) gives "-journal".
        const QString rest = name.mid(prefix.size() + 6);
        // Without this size check, a short name such as "DB.mdb.tmp-ab" would give an empty rest
        // and be removed as a temporary database.
        if (name.size() >= prefix.size() + 6 &&
            (rest.isEmpty() || rest == QStringLiteral("-journal") || rest == QStringLiteral("-wal") || rest == QStringLiteral("-shm")))
            QFile::remove(dir.filePath(name));
    }
}

} // namespace

ImportOutcome runImport(const QString& accessFile, const QString& target, const ImportRunOptions& options)
{
    ImportOutcome out;
    QProcess child;
    child.setProgram(options.tool.isEmpty() ? importToolPath() : options.tool);
    child.setArguments({QStringLiteral("--machine"), accessFile, target});
    // The reading library's warnings on a damaged file can be endless.
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start();
    if (!child.waitForStarted(30000)) {
        out.message = QStringLiteral("无法启动导入程序 %1：%2").arg(child.program(), child.errorString());
        return out;
    }
    QStringList lines;
    QByteArray pending;
    QElapsedTimer quiet;
    quiet.start();
    bool hung = false, cancelled = false;
    // An incomplete last line stays in pending until its newline arrives. Progress lines count as
    // activity even when they are malformed, but only a line with three fields reaches the
    // callback.
    const auto take = [&] {
        pending += child.readAllStandardOutput();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(nl));
            pending.remove(0, nl + 1);
            if (line.startsWith(QStringLiteral("进度\t"))) {
                quiet.restart();
                const QStringList f = line.split(QLatin1Char('\t'));
                if (f.size() == 3 && options.progress && !options.progress(f[1], f[2].toLongLong()))
                    cancelled = true;
            } else {
                lines << line;
            }
        }
    };
    while (child.state() != QProcess::NotRunning) {
        // The 100 ms wait lets the loop check for a cancel and for silence even while the child
        // writes nothing.
        child.waitForReadyRead(100);
        take();
        if (cancelled || quiet.elapsed() > options.silenceMs) {
            // hung marks only the silence case; a user's cancel is reported as a cancel.
            hung = !cancelled;
            child.kill();
            child.waitForFinished(30000);
            break;
        }
    }
    // Drains the output written between the last read and the child's exit.
    take();
    const bool finished = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if ((cancelled || hung) && finished) {
        // It completed before it could be stopped: the new database is in place.
        cancelled = hung = false;
    }
    // A killed, crashed or failing child may leave its temporary database behind.
    if (!finished)
        removeLeftovers(target);
    if (cancelled) {
        out.message = QStringLiteral("导入已取消，原有数据没有改变。");
    } else if (hung) {
        out.message = QStringLiteral("Access 数据库文件已损坏：读取 %1 秒没有进展，已停止。原有数据没有改变。").arg(options.silenceMs / 1000);
    } else if (child.exitStatus() == QProcess::CrashExit) {
        out.message = QStringLiteral("Access 数据库文件已损坏：读取时导入程序异常退出。原有数据没有改变。");
    } else if (child.exitCode() != 0) {
        // The tool's non-progress lines are its explanation; with none, the exit code is the only
        // reason given.
        const QString reason = lines.isEmpty() ? QStringLiteral("导入程序出错（退出码 %1）").arg(child.exitCode()) : lines.join(QLatin1Char('\n'));
        out.message = reason + QStringLiteral("\n原有数据没有改变。");
    } else {
        out.ok = true;
        out.report = lines;
    }
    return out;
}

} // namespace hb::legacy
