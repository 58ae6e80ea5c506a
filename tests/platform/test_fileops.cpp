// Tests of the platform module. A plain C++ program without Qt, so that it
// is also cross-built for Windows and run under wine (scripts/test). Each
// case reports its failed checks; the last line is the summary, and the
// exit code is non-zero when any check failed.
#include "platform/encoding.h"
#include "platform/fileops.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace hb::platform;

namespace {

// Total of failed checks across all cases; main compares it before and after each case to decide
// whether that case passed.
int failedChecks = 0;

// Only failures print. Each one raises the count and names the file, line and check text, so a
// passing case stays silent.
void report(bool ok, const char* what, const char* file, int line)
{
    if (ok)
        return;
    ++failedChecks;
    std::cout << "  FAIL " << file << ":" << line << ": " << what << "\n";
}

// The condition is printed as written in the source, so a failed CHECK shows the expression
// itself, not its value.
#define CHECK(cond) report(static_cast<bool>(cond), #cond, __FILE__, __LINE__)
// Each side is evaluated once and bound by reference, so an argument with side effects, such as a
// call to writeFileReplacing, runs only once. On a mismatch both values go through describe, and
// the do/while(0) makes the macro act as one statement after an unbraced if.
#define CHECK_EQ(a, b)                                                                                               \
    do {                                                                                                             \
        const auto& va = (a);                                                                                        \
        const auto& vb = (b);                                                                                        \
        if (!(va == vb)) {                                                                                           \
            std::ostringstream s;                                                                                    \
            s << #a " == " #b " (" << describe(va) << " vs " << describe(vb) << ")";                                 \
            report(false, s.str().c_str(), __FILE__, __LINE__);                                                      \
        }                                                                                                            \
    } while (0)

// Printable ASCII is kept as is and every other byte becomes \xNN, so a UTF-8 mismatch stays
// readable on any console: "中" shows as "\xE4\xB8\xAD".
std::string describe(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}
// Lists each string quoted and escaped, for comparing folder listings from namesIn.
std::string describe(const std::vector<std::string>& v)
{
    std::string out = "{";
    for (const auto& s : v) {
        out += ' ';
        out += describe(s);
    }
    out += " }";
    return out;
}
// Fallback for any other type that has an operator<<, such as sizes and error numbers.
template <typename T>
std::string describe(const T& v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}
// The kind's value indexes the four names, so they must stay in the enum's order.
std::string describe(FileKind k)
{
    static const char* names[] = {"Missing", "Regular", "Directory", "Other"};
    return names[int(k)];
}

// Building the path from char8_t makes std::filesystem read the bytes as UTF-8 on every system, so
// Chinese names reach Windows as the right wide characters rather than through the narrow code
// page.
fs::path pathOf(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Of(const fs::path& p)
{
    // The generic form uses '/' on every system, so paths and names compare equal to strings
    // joined with "/" on Windows too.
    const std::u8string s = p.generic_u8string();
    return std::string(s.begin(), s.end());
}

// Binary mode and truncation make the file hold exactly these bytes, with no newline conversion on
// Windows.
void put(const std::string& path, const std::string& bytes)
{
    std::ofstream out(pathOf(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string get(const std::string& path)
{
    // A missing or unreadable file yields an empty string, because the stream never produces a
    // character.
    std::ifstream in(pathOf(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder)
{
    // Sorting makes the expected lists independent of directory order. The order is bytewise, so
    // "DB.mdb" precedes "big" (0x44 < 0x62) and "备份" precedes "车辆" (0xE5 < 0xE8).
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(pathOf(folder)))
        names.push_back(utf8Of(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh folder for one case, removed afterwards.
struct Folder {
    std::string path;
    explicit Folder(const std::string& name)
    {
        // The name joins the case name with a counter that starts at the process id times 100, so
        // cases in one run and concurrent runs get different folders. Anything left under the same
        // name by an earlier run is removed first.
        const fs::path p = fs::temp_directory_path() / pathOf("hb-platform-" + name + "-" + std::to_string(counter()));
        fs::remove_all(p);
        fs::create_directories(p);
        path = utf8Of(p);
    }
    ~Folder()
    {
        // The error_code overload keeps the destructor from throwing while a failed case unwinds.
        std::error_code ec;
        fs::remove_all(pathOf(path), ec);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
    // With process id 4321 the first call returns 432101, the next 432102.
    static int counter()
    {
#ifdef _WIN32
        static int n = int(GetCurrentProcessId()) * 100;
#else
        static int n = int(::getpid()) * 100;
#endif
        return ++n;
    }
};

// Fails each write as a full disk does, after `budget` bytes.
WriteHooks fullDisk(std::int64_t budget)
{
    // The budget is shared, so every copy of the hooks that writeFileReplacing makes draws on the
    // same count.
    auto left = std::make_shared<std::int64_t>(budget);
    WriteHooks hooks;
    hooks.write = [left](const char*, std::int64_t size) -> std::int64_t {
        if (*left <= 0) {
            errno = ENOSPC;
            return -1;
        }
        // A write gets at most the bytes still allowed. With a budget of 5 and 22 bytes to write,
        // the first call returns 5 and any later call returns -1 with ENOSPC.
        const std::int64_t n = std::min(size, *left);
        *left -= n;
        return n;
    };
    return hooks;
}

// ---- cases ----

void replaceOverExisting()
{
    Folder dir("existing");
    const std::string target = dir.file("config.ini");
    put(target, "old contents\r\n");
    const FileInfo before = fileInfo(target);
    CHECK_EQ(before.kind, FileKind::Regular);
    // "old contents\r\n" is 12 characters plus CR LF.
    CHECK_EQ(before.size, std::int64_t(14));

    const Status written = writeFileReplacing(target, "new contents, longer than before\r\n");
    CHECK(written);
    CHECK_EQ(written.message, std::string());
    CHECK_EQ(get(target), std::string("new contents, longer than before\r\n"));
    // Only the target is left, so the replace leaves no temporary file beside it.
    CHECK_EQ(namesIn(dir.path), std::vector<std::string>{"config.ini"});
    // A changed stamp shows the file was really rewritten, not only compared.
    CHECK(!(fileInfo(target).stamp == before.stamp));

    // The plain one-step replace of one file by another.
    put(dir.file("other"), "other");
    CHECK(replaceFile(dir.file("other"), target));
    CHECK_EQ(get(target), std::string("other"));
    CHECK_EQ(namesIn(dir.path), std::vector<std::string>{"config.ini"});
}

void replaceOverOpenFile()
{
    Folder dir("open");
    const std::string target = dir.file("report.pdf");
    put(target, "old");
#ifdef _WIN32
    // Windows replaces a file held open only where the holder allows it and
    // the file system can; otherwise the replace fails with a reason and
    // both files are as they were. The holder keeps reading the old bytes
    // either way, and once it lets go the replace succeeds.
    for (const DWORD share : {DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE), DWORD(FILE_SHARE_READ)}) {
        put(target, "old");
        HANDLE h = CreateFileW(pathOf(target).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        CHECK(h != INVALID_HANDLE_VALUE);
        const Status s = writeFileReplacing(target, "new");
        char buf[8] = {};
        DWORD n = 0;
        ReadFile(h, buf, sizeof buf, &n, nullptr);
        CloseHandle(h);
        CHECK_EQ(std::string(buf, n), std::string("old"));
        // Sharing only for reading must refuse the replace with EACCES. With full sharing the
        // replace may fail or succeed, and both outcomes are accepted.
        if (share == FILE_SHARE_READ || !s) {
            CHECK(!s);
            CHECK_EQ(s.error, EACCES);
            CHECK(!s.message.empty());
            CHECK_EQ(get(target), std::string("old"));
        } else {
            CHECK_EQ(get(target), std::string("new"));
        }
        CHECK_EQ(namesIn(dir.path), std::vector<std::string>{"report.pdf"});
        // Once the handle is closed, the same replace must succeed.
        CHECK(writeFileReplacing(target, "newer"));
        CHECK_EQ(get(target), std::string("newer"));
    }
#else
    // The reader is opened before the replace and still reads "old" afterwards, so the new bytes
    // must go into a different file that takes the name, not into the one already open.
    std::ifstream reader(pathOf(target), std::ios::binary);
    CHECK(reader.is_open());
    const Status s = writeFileReplacing(target, "new");
    CHECK(s);
    const std::string seen(std::istreambuf_iterator<char>(reader), {});
    CHECK_EQ(seen, std::string("old"));
    CHECK_EQ(get(target), std::string("new"));
    CHECK_EQ(namesIn(dir.path), std::vector<std::string>{"report.pdf"});
#endif
}

void chineseFileName()
{
    Folder dir("cjk");
    const std::string folder = dir.file("货运资料");
    fs::create_directories(pathOf(folder));
    const std::string target = folder + "/车辆清单.xlsx";
    // Raw UTF-8 bytes, so the test does not depend on the compiler's source character set.
    const std::string bytes = "\xE4\xB8\xAD\xE6\x96\x87 data"; // "中文 data"

    CHECK(writeFileReplacing(target, bytes));
    CHECK_EQ(fileKind(target), FileKind::Regular);
    CHECK_EQ(fileSize(target), std::int64_t(bytes.size()));
    std::string read;
    CHECK(readFile(target, 1024, &read));
    CHECK_EQ(read, bytes);
    CHECK_EQ(namesIn(folder), std::vector<std::string>{"车辆清单.xlsx"});

    // A library given a narrow name (fopen) writes a temporary file that is
    // then put in place.
    std::string temp;
    CHECK(createTempBeside(target, &temp));
    // createTempBeside must have made the file already, so the narrow name refers to an existing
    // file that fopen can open for writing.
    const std::string narrow = narrowPathFor(temp);
    CHECK(!narrow.empty());
    if (std::FILE* f = std::fopen(narrow.c_str(), "wb")) {
        std::fputs("written by a C library", f);
        CHECK(std::fclose(f) == 0);
    } else {
        CHECK(!"fopen of the narrow name failed");
    }
    // commitReplacing puts the externally written temporary in the target's place and leaves no
    // temporary name behind.
    CHECK(commitReplacing(temp, target));
    CHECK_EQ(get(target), std::string("written by a C library"));
    CHECK_EQ(namesIn(folder), std::vector<std::string>{"车辆清单.xlsx"});

    // Copy to and from Chinese names, and leftovers found under them.
    CHECK(copyFileReplacing(target, folder + "/备份.xlsx"));
    CHECK_EQ(get(folder + "/备份.xlsx"), std::string("written by a C library"));
    // The name follows the temporary pattern that removeTempLeftovers looks for beside the target.
    // The backup copy does not match it and stays.
    put(target + ".tmp-Ab12Cd", "left by a killed save");
    CHECK_EQ(removeTempLeftovers(target), 1);
    CHECK_EQ(namesIn(folder), (std::vector<std::string>{"备份.xlsx", "车辆清单.xlsx"}));
}

void fullDiskKeepsTarget()
{
    struct Case {
        const char* name;
        bool existing;
        std::int64_t budget;
        bool syncFails;
        int error;
    };
    // A budget of 1 MiB never runs out for these short contents, so in the sync cases only the
    // sync hook fails, with EIO.
    const Case cases[] = {
        {"existing, full at once", true, 0, false, ENOSPC},
        {"existing, full part-way", true, 5, false, ENOSPC},
        {"existing, sync fails", true, 1 << 20, true, EIO},
        {"new file, full at once", false, 0, false, ENOSPC},
        {"new file, sync fails", false, 1 << 20, true, EIO},
    };
    for (const Case& c : cases) {
        std::cout << "  - " << c.name << "\n";
        Folder dir("full");
        const std::string target = dir.file("config.ini");
        if (c.existing)
            put(target, "[UserInfo]\r\nbh=10000\r\n");
        WriteHooks hooks = fullDisk(c.budget);
        if (c.syncFails)
            hooks.sync = [] {
                errno = EIO;
                return -1;
            };
        const Status s = writeFileReplacing(target, "[UserInfo]\r\nbh=10001\r\n", hooks);
        CHECK(!s);
        CHECK_EQ(s.error, c.error);
        CHECK(!s.message.empty());
        // Whatever fails, the folder holds only what was there before: no temporary, and for a new
        // file no file at all.
        CHECK_EQ(namesIn(dir.path), c.existing ? std::vector<std::string>{"config.ini"} : std::vector<std::string>{});
        if (c.existing)
            CHECK_EQ(get(target), std::string("[UserInfo]\r\nbh=10000\r\n"));
        // With room again the same write succeeds.
        CHECK(writeFileReplacing(target, "again"));
        CHECK_EQ(get(target), std::string("again"));
    }
#ifndef _WIN32
    // A real refusal by the system: a limit on file size makes the kernel
    // refuse the bytes past it as a full disk does.
    Folder dir("fsize");
    const std::string target = dir.file("DB.mdb");
    put(target, "small");
    // The large source is written before the limit is lowered.
    put(dir.file("big"), std::string(64 * 1024, 'x'));
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of killing the test
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Limits this process's files to 4096 bytes, far below the 64 KiB that both calls try to
    // write.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const Status wrote = writeFileReplacing(target, std::string(64 * 1024, 'y'));
    const Status copied = copyFileReplacing(dir.file("big"), target);
    // The limit is restored before any check, so later file writes in this and later cases are not
    // cut off.
    setrlimit(RLIMIT_FSIZE, &old);
    CHECK_EQ(wrote.error, EFBIG);
    CHECK_EQ(copied.error, EFBIG);
    CHECK_EQ(get(target), std::string("small"));
    CHECK_EQ(namesIn(dir.path), (std::vector<std::string>{"DB.mdb", "big"}));
#endif
}

void folderIsNoFile()
{
    Folder dir("folder");
    const std::string sub = dir.file("config.ini");
    fs::create_directories(pathOf(sub));
    put(sub + "/inside", "kept");
    CHECK_EQ(fileKind(sub), FileKind::Directory);
    // fileSize gives -1 for anything that is not a regular file.
    CHECK_EQ(fileSize(sub), std::int64_t(-1));
    std::string bytes;
    CHECK_EQ(readFile(sub, 1024, &bytes).error, NotRegularFile);
    CHECK_EQ(copyFileReplacing(sub, dir.file("copy")).error, NotRegularFile);
    // A replace onto a folder must fail without touching the folder or what is inside it.
    const Status s = writeFileReplacing(sub, "text");
    CHECK(!s);
    CHECK(!s.message.empty());
    CHECK_EQ(fileKind(sub), FileKind::Directory);
    CHECK_EQ(get(sub + "/inside"), std::string("kept"));
    CHECK_EQ(namesIn(dir.path), (std::vector<std::string>{"config.ini"}));
    CHECK(folderWritable(dir.path));
    // A folder that does not exist counts as not writable.
    CHECK(!folderWritable(dir.file("missing")));
}

void fifoIsNeverOpened()
{
#ifdef _WIN32
    // Windows keeps pipes out of folders; a named pipe path is refused
    // without connecting to it.
    const std::string name = "\\\\.\\pipe\\hb-platform-test-" + std::to_string(Folder::counter());
    // The pipe server is created so that the name exists. readFile must refuse it and leave the
    // output empty.
    HANDLE pipe = CreateNamedPipeW(pathOf(name).c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
    CHECK(pipe != INVALID_HANDLE_VALUE);
    CHECK_EQ(fileKind(name), FileKind::Other);
    std::string bytes;
    CHECK(!readFile(name, 1024, &bytes));
    CHECK(bytes.empty());
    CloseHandle(pipe);
#else
    Folder dir("fifo");
    const std::string fifo = dir.file("config.ini");
    // A FIFO under the target's name, the kind of path a config read could meet.
    CHECK(::mkfifo(fifo.c_str(), 0600) == 0);
    // Each of these would block for ever if it opened the FIFO for reading
    // without O_NONBLOCK; none writes a byte into it.
    CHECK_EQ(fileKind(fifo), FileKind::Other);
    CHECK_EQ(fileSize(fifo), std::int64_t(-1));
    std::string bytes;
    CHECK_EQ(readFile(fifo, 1024, &bytes).error, NotRegularFile);
    CHECK_EQ(copyFileReplacing(fifo, dir.file("copy")).error, NotRegularFile);
    CHECK_EQ(namesIn(dir.path), (std::vector<std::string>{"config.ini"}));
    // A device: /dev/full is no source and no file kind the program reads.
    CHECK_EQ(fileKind("/dev/full"), FileKind::Other);
    // Copying from /dev/full would never end if it were treated as a file, so the kind check must
    // refuse it before any bytes are read.
    CHECK_EQ(copyFileReplacing("/dev/full", dir.file("copy")).error, NotRegularFile);
    CHECK_EQ(namesIn(dir.path), (std::vector<std::string>{"config.ini"}));
#endif
}

void readLimitsAndStamps()
{
    Folder dir("read");
    const std::string path = dir.file("config.ini");
    CHECK_EQ(fileKind(path), FileKind::Missing);
    std::string bytes;
    // A missing file reports ENOENT, not a generic failure.
    CHECK_EQ(readFile(path, 10, &bytes).error, ENOENT);
    put(path, "0123456789");
    FileStamp stamp;
    // The limit is inclusive: exactly 10 bytes with a limit of 10 read fine, and the stamp
    // returned matches fileInfo's.
    CHECK(readFile(path, 10, &bytes, &stamp));
    CHECK_EQ(bytes, std::string("0123456789"));
    CHECK(stamp == fileInfo(path).stamp);
    put(path, "0123456789A");
    // One byte over the limit gives FileTooLarge. The check after it expects the buffer to hold
    // all 11 bytes even so.
    const Status tooLarge = readFile(path, 10, &bytes);
    CHECK_EQ(tooLarge.error, FileTooLarge);
    CHECK_EQ(bytes.size(), size_t(11));
    CHECK(removeFile(path));
    // A second remove of the same path must still succeed.
    CHECK(removeFile(path)); // missing is not an error
    CHECK_EQ(fileKind(path), FileKind::Missing);
}

void copyStopsCleanly()
{
    Folder dir("copy");
    const std::string source = dir.file("backup.mdb");
    const std::string target = dir.file("DB.mdb");
    // 3 << 20 is 3 MiB, larger than the 2 MiB at which the callback stops.
    put(source, std::string(3 << 20, 'n'));
    put(target, "current");
    std::vector<std::int64_t> seen;
    const Status stopped = copyFileReplacing(source, target, [&seen](std::int64_t done, std::int64_t total) {
        seen.push_back(done);
        // Returning false stops the copy. The callback continues while fewer than 2 MiB are done
        // and stops at the first report at or past it, so exactly two reports are expected. A
        // total of 0 stops at once.
        return total > 0 && done < (2 << 20);
    });
    // A stopped copy reports ECANCELED and leaves the target and the folder as they were.
    CHECK_EQ(stopped.error, ECANCELED);
    CHECK_EQ(get(target), std::string("current"));
    CHECK_EQ(namesIn(dir.path), (std::vector<std::string>{"DB.mdb", "backup.mdb"}));
    CHECK_EQ(seen.size(), size_t(2));
    CHECK(copyFileReplacing(source, target));
    CHECK_EQ(fileSize(target), std::int64_t(3 << 20));
}

void leftoversRemoved()
{
    Folder dir("leftovers");
    const std::string target = dir.file("config.ini");
    for (const char* name : {"config.ini", "config.ini.tmp-Ab12Cd", "config.ini.tmp-zzzzzz", "config.ini.tmp-short",
                             "other.ini.tmp-Ab12Cd", "config.ini.tmp-Ab12Cd.txt"})
        put(dir.file(name), "x");
    // Only the target's name plus ".tmp-" plus exactly six letters or digits counts. "Ab12Cd" and
    // "zzzzzz" go, while "short" (five), a ".txt" suffix and another file's name stay.
    CHECK_EQ(removeTempLeftovers(target), 2);
    CHECK_EQ(namesIn(dir.path), (std::vector<std::string>{"config.ini", "config.ini.tmp-Ab12Cd.txt", "config.ini.tmp-short",
                                                           "other.ini.tmp-Ab12Cd"}));
}

#ifndef _WIN32
void permissionsKept()
{
    Folder dir("mode");
    const std::string target = dir.file("config.ini");
    put(target, "old");
    ::chmod(target.c_str(), 0640);
    CHECK(writeFileReplacing(target, "new"));
    struct stat st;
    CHECK(::stat(target.c_str(), &st) == 0);
    CHECK_EQ(int(st.st_mode & 07777), 0640);
    std::string temp;
    // The temporary already carries the target's mode before commit, so the file never appears
    // under the name with other permissions.
    CHECK(createTempBeside(target, &temp));
    CHECK(::stat(temp.c_str(), &st) == 0);
    CHECK_EQ(int(st.st_mode & 07777), 0640);
    CHECK(commitReplacing(temp, target));
    // A new file gets the usual default through the umask: 0666 without the bits in 027 is 0640.
    // The old mask is restored right after.
    const mode_t mask = ::umask(027);
    CHECK(writeFileReplacing(dir.file("new.ini"), "x"));
    ::umask(mask);
    CHECK(::stat(dir.file("new.ini").c_str(), &st) == 0);
    CHECK_EQ(int(st.st_mode & 07777), 0640);
}
#endif

void encodingConversion()
{
    // "中文" in GB18030 is D6 D0 CE C4; U+20000 needs its four-byte form.
    CHECK_EQ(utf8ToGb18030("\xE4\xB8\xAD\xE6\x96\x87"), std::string("\xD6\xD0\xCE\xC4"));
    CHECK_EQ(gb18030ToUtf8("\xD6\xD0\xCE\xC4"), std::string("\xE4\xB8\xAD\xE6\x96\x87"));
    CHECK_EQ(gb18030ToUtf8("[UserInfo]\r\ngs=\xCA\xAF\xD1\xA6"), std::string("[UserInfo]\r\ngs=\xE7\x9F\xB3\xE8\x96\x9B"));
    CHECK_EQ(utf8ToGb18030("\xF0\xA0\x80\x80"), std::string("\x95\x32\x82\x36"));
    CHECK_EQ(gb18030ToUtf8("\x95\x32\x82\x36"), std::string("\xF0\xA0\x80\x80"));
    // Empty input gives empty output in both directions.
    CHECK_EQ(utf8ToGb18030(""), std::string());
    CHECK_EQ(gb18030ToUtf8("ascii only"), std::string("ascii only"));
    // A byte that is no GB18030 becomes U+FFFD; the text around it stays.
    const std::string broken = gb18030ToUtf8("a\xFF" "b");
    CHECK(broken.find("\xEF\xBF\xBD") != std::string::npos);
    CHECK_EQ(broken.front(), 'a');
    CHECK_EQ(broken.back(), 'b');
}

} // namespace

int main()
{
    // Each case runs in order with its name. The permissions case exists only off Windows.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"replaceOverExisting", replaceOverExisting},
        {"replaceOverOpenFile", replaceOverOpenFile},
        {"chineseFileName", chineseFileName},
        {"fullDiskKeepsTarget", fullDiskKeepsTarget},
        {"folderIsNoFile", folderIsNoFile},
        {"fifoIsNeverOpened", fifoIsNeverOpened},
        {"readLimitsAndStamps", readLimitsAndStamps},
        {"copyStopsCleanly", copyStopsCleanly},
        {"leftoversRemoved", leftoversRemoved},
#ifndef _WIN32
        {"permissionsKept", permissionsKept},
#endif
        {"encodingConversion", encodingConversion},
    };
#ifdef _WIN32
    const char* system = "Windows";
#else
    const char* system = "POSIX";
#endif
    std::cout << "platform tests (" << system << ")\n";
    int passed = 0;
    int failed = 0;
    for (const auto& [name, run] : cases) {
        // A case passes when it adds no failed checks.
        const int before = failedChecks;
        try {
            run();
        } catch (const std::exception& e) {
            report(false, e.what(), name, 0);
        }
        const bool ok = failedChecks == before;
        std::cout << (ok ? "PASS   " : "FAIL!  ") << name << "\n";
        (ok ? passed : failed)++;
    }
    std::cout << "platform: " << passed << " passed, " << failed << " failed\n";
    // Non-zero when any case failed, so a script running the binary under wine sees the failure.
    return failed == 0 ? 0 : 1;
}
