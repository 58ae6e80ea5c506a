// The Access import of an office's file: vehicles with three photos each,
// as many practitioners and accounts, three payments per account, the users.
// Written by the Jet writer, then
// - the floor: every row and column of the file read through libmdb and
//   thrown away (the long values, memo and photo, read whole);
// - ours: the import tool run as a child process into a program folder, as
//   the program and a user at a terminal run it;
// - for reference, the floor's reading with every value also written into a
//   new SQLite file in the simplest way: what the import cannot do without
//   (the photos alone are some 2 GB to write at 20,000 vehicles).
// Prints the time of each (the best of the runs, in turn), the import's
// peak memory (its largest resident size) and the longest time between two
// of its progress reports (from its start to its end).
//
//   bench_legacy_import [vehicles=20000] [work folder=/tmp] [keep]
// keep: the Access file is left in the work folder (its path is printed).
#include "floor.h"
#include "server.h"
#include "officefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

// The library's header opens glib inside extern "C": glib comes first.
#include <glib.h>
#include <mdbtools.h>

using namespace hb;

namespace {

QTextStream out(stdout);

// Every row of every user table through libmdb's own reading: rows fetched,
// memo and long binary columns bound and read whole. With a target, every
// value is also written, as libmdb gives it (text, or the long binary's
// bytes), into a table of untyped columns of a new SQLite file: no journal,
// no syncs but one at the end, one transaction, one thread. That is the
// least any import into SQLite does with this file.
int floorRead(const QString& file, const QString& target = {})
{
    MdbHandle* mdb = mdb_open(QFile::encodeName(file).constData(), MDB_NOFLAGS);
    if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE))
        return -1;
    mdb_set_bind_size(mdb, 1 << 20);
    sqlite3* out = nullptr;
    if (!target.isEmpty()) {
        QFile::remove(target);
        if (sqlite3_open(QFile::encodeName(target).constData(), &out) != SQLITE_OK)
            return -1;
        sqlite3_exec(out, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr, nullptr);
    }
    int rows = 0;
    qint64 sink = 0;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type != MDB_TABLE || mdb_is_system_table(e))
            continue;
        MdbTableDef* t = mdb_read_table(e);
        if (!t || !mdb_read_columns(t))
            return -1;
        mdb_rewind_table(t);
        std::vector<std::vector<char>> bound(t->num_cols);
        std::vector<int> lengths(t->num_cols);
        for (unsigned c = 0; c < t->num_cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, c));
            // As large as the bind size: libmdb writes up to that much.
            if (col->col_type == MDB_OLE || col->col_type == MDB_MEMO || out) {
                bound[c].resize(1 << 20);
                mdb_bind_column(t, int(c) + 1, bound[c].data(), &lengths[c]);
            }
        }
        sqlite3_stmt* insert = nullptr;
        if (out) {
            QStringList cols, params;
            for (unsigned c = 0; c < t->num_cols; ++c) {
                cols << QStringLiteral("c%1").arg(c);
                params << QStringLiteral("?");
            }
            sqlite3_exec(out, QStringLiteral("CREATE TABLE t%1 (%2)").arg(i).arg(cols.join(QLatin1Char(','))).toUtf8().constData(),
                         nullptr, nullptr, nullptr);
            sqlite3_prepare_v2(out, QStringLiteral("INSERT INTO t%1 VALUES (%2)").arg(i).arg(params.join(QLatin1Char(','))).toUtf8().constData(),
                               -1, &insert, nullptr);
        }
        std::vector<void*> owned;
        while (mdb_fetch_row(t)) {
            ++rows;
            for (unsigned c = 0; c < t->num_cols; ++c) {
                auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, c));
                if (col->col_type == MDB_OLE && lengths[c] > 0) {
                    size_t size = 0;
                    void* value = mdb_ole_read_full(mdb, col, &size);
                    sink += qint64(size);
                    if (insert) {
                        sqlite3_bind_blob64(insert, int(c) + 1, value, size, SQLITE_STATIC);
                        owned.push_back(value);
                    } else {
                        free(value);
                    }
                } else {
                    sink += lengths[c];
                    if (insert)
                        sqlite3_bind_text(insert, int(c) + 1, bound[c].data(), lengths[c], SQLITE_STATIC);
                }
            }
            if (insert) {
                sqlite3_step(insert);
                sqlite3_reset(insert);
                for (void* v : owned)
                    free(v);
                owned.clear();
            }
        }
        sqlite3_finalize(insert);
        mdb_free_tabledef(t);
    }
    mdb_close(mdb);
    if (out) {
        const bool written = sqlite3_exec(out, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(out);
        const int fd = open(QFile::encodeName(target).constData(), O_RDONLY);
        const bool synced = fd >= 0 && fsync(fd) == 0;
        if (fd >= 0)
            close(fd);
        QFile::remove(target);
        if (!written || !synced)
            return -1;
    }
    return sink >= 0 ? rows : -1;
}

double cpuMs(const timeval& user, const timeval& system)
{
    return (user.tv_sec + system.tv_sec) * 1e3 + (user.tv_usec + system.tv_usec) / 1e3;
}

// The processor time of this process so far.
double ownCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return cpuMs(u.ru_utime, u.ru_stime);
}

struct Run {
    double ms = 0;
    double cpuMs = 0;         // the child's processor time (user and system)
    int rows = 0;             // the rows the import reported per table, summed
    long peakKb = 0;          // the child's largest resident size
    double longestGapMs = 0;  // between two reports (start and end included)
    bool ok = false;
};

Run importOnce(const QString& file, const QString& folder)
{
    Run r;
    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        return r;
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFd[1], 1);
        close(pipeFd[0]);
        close(pipeFd[1]);
        const QByteArray tool(HB_IMPORT_TOOL), a = QFile::encodeName(file), b = QFile::encodeName(folder);
        execl(tool.constData(), tool.constData(), "--machine", a.constData(), b.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFd[1]);
    FILE* in = fdopen(pipeFd[0], "r");
    QHash<QString, int> lastRows;
    double last = 0;
    char* line = nullptr;
    size_t cap = 0;
    while (getline(&line, &cap, in) > 0) {
        const QString l = QString::fromUtf8(line).trimmed();
        if (!l.startsWith(QStringLiteral("进度\t")))
            continue;
        const double now = clock.nsecsElapsed() / 1e6;
        r.longestGapMs = std::max(r.longestGapMs, now - last);
        last = now;
        const QStringList f = l.split(QLatin1Char('\t'));
        lastRows[f.value(1)] = f.value(2).toInt();
    }
    free(line);
    fclose(in);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.ms = clock.nsecsElapsed() / 1e6;
    r.longestGapMs = std::max(r.longestGapMs, r.ms - last);
    r.peakKb = usage.ru_maxrss;
    r.cpuMs = cpuMs(usage.ru_utime, usage.ru_stime);
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && QFileInfo::exists(QDir(folder).filePath(QStringLiteral("DB.mdb")));
    for (int n : std::as_const(lastRows))
        r.rows += n;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::Arguments args(argc, argv);
    const int vehicles = args.number(1, 20000);
    QTemporaryDir dir(args.workFolder(2));
    dir.setAutoRemove(args.text(3, QString()) != QStringLiteral("keep"));

    test::jet::OfficeSize size;
    size.vehicles = size.practitioners = size.accounts = vehicles;
    const QString file = dir.filePath(QStringLiteral("office.mdb"));
    QElapsedTimer t;
    t.start();
    if (!test::jet::writeFile(file, test::jet::officeTables(size))) {
        out << "cannot write " << file << "\n";
        return 1;
    }
    out << QStringLiteral("%1 vehicles (%2 photos of %3 KB), %1 practitioners, %1 accounts, %4 payments: %5 MB written in %6 s\n")
               .arg(vehicles)
               .arg(vehicles * size.photosPerVehicle)
               .arg(size.photoBytes / 1024)
               .arg(vehicles * size.paymentsPerAccount)
               .arg(QFileInfo(file).size() / 1e6, 0, 'f', 0)
               .arg(t.elapsed() / 1000.0, 0, 'f', 1);
    if (!dir.autoRemove())
        out << "kept: " << file << "\n";
    out.flush();

    const int runs = vehicles >= 10000 ? 2 : 3;
    Run best;
    best.ms = 1e18;
    long peakKb = 0;
    double longestGap = 0, floorCpu = 1e18, oursCpu = 1e18;
    int folderNo = 0;
    const auto ours = [&] {
        const QString folder = dir.filePath(QStringLiteral("program%1").arg(folderNo++));
        QDir().mkpath(folder);
        const Run r = importOnce(file, folder);
        QDir(folder).removeRecursively();
        if (!r.ok) {
            out << "the import failed\n";
            return -1;
        }
        peakKb = std::max(peakKb, r.peakKb);
        oursCpu = std::min(oursCpu, r.cpuMs);
        longestGap = std::max(longestGap, r.longestGapMs);
        return r.rows;
    };
    int rows = 0;
    const auto floor = [&] {
        const double before = ownCpuMs();
        const int n = floorRead(file);
        floorCpu = std::min(floorCpu, ownCpuMs() - before);
        return n;
    };
    const bench::Pair p = bench::compare(runs, floor, [] {}, ours, &rows);
    bench::print(out, QStringLiteral("import (target ratio 1.5)"), rows, p.floorMs, p.oursMs);
    out << QStringLiteral("processor time: floor %1 ms | ours %2 ms | ratio %3 (a busy machine stretches the times above, not these)\n")
               .arg(floorCpu, 0, 'f', 0)
               .arg(oursCpu, 0, 'f', 0)
               .arg(oursCpu / floorCpu, 0, 'f', 2);
    // The same reading with the writing of every value.
    double writeFloorMs = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer w;
        w.start();
        if (floorRead(file, dir.filePath(QStringLiteral("written.sqlite"))) < 0) {
            out << "the reference write failed\n";
            return 1;
        }
        writeFloorMs = std::min(writeFloorMs, double(w.nsecsElapsed()) / 1e6);
    }
    out << QStringLiteral("for reference: reading and writing every value into SQLite in one thread %1 ms | ours %2 ms | ratio %3\n")
               .arg(writeFloorMs, 0, 'f', 0)
               .arg(p.oursMs, 0, 'f', 0)
               .arg(p.oursMs / writeFloorMs, 0, 'f', 2);
    out << QStringLiteral("peak memory of the import %1 MB (target under 200 MB) | longest time without a progress report %2 ms (target 500 ms)\n")
               .arg(peakKb / 1024.0, 0, 'f', 0)
               .arg(longestGap, 0, 'f', 0);
    return 0;
}
