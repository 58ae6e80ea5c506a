// Win32 implementation of the file calls. Paths arrive in UTF-8 and go to
// the system as wide characters; error codes are mapped to errno values so
// that callers read one set of numbers on every system.
#include "platform/fileops.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace hb::platform {

namespace {

std::wstring widen(const std::string& utf8)
{
    // An empty input returns at once, so the system call is never asked to convert zero bytes.
    // Otherwise the first call, with no buffer, returns the exact count of wide characters, and
    // the second fills a string of that size; the explicit length means no terminator is counted.
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& wide)
{
    // Mirror of widen: the first call sizes the UTF-8 string, the second fills it, and empty input
    // returns empty without a call.
    if (wide.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

int errnoOf(DWORD code)
{
    // Several Win32 codes fold into one errno. Sharing and lock violations read as EACCES, like
    // access denied, and ERROR_INVALID_NAME reads as ENAMETOOLONG; any code not listed reads as
    // EIO.
    switch (code) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_FILE_TOO_LARGE: return EFBIG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME: return ENAMETOOLONG;
    case ERROR_OPERATION_ABORTED: return ECANCELED;
    default: return EIO;
    }
}

std::string systemWords(DWORD code)
{
    wchar_t* buffer = nullptr;
    // The system allocates the wide buffer, which is released with LocalFree below; the text is in
    // the default language, with inserts left unexpanded.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer)
        LocalFree(buffer);
    // Trailing line breaks, spaces and periods are cut, so "Access is denied.\r\n" becomes "Access
    // is denied"; with no text at all the result is "Windows error " followed by the code.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    return text.empty() ? "Windows error " + std::to_string(code) : narrow(text);
}

// The outcome of the last failed Win32 call; errno is set too, so that the
// callers of write hooks read the same thing.
Status lastError()
{
    // GetLastError is read before errnoOf or systemWords make any call that could overwrite it.
    const DWORD code = GetLastError();
    const int err = errnoOf(code);
    errno = err;
    return {err, systemWords(code)};
}

Status fail(int err)
{
    // The text comes from errorText, so the program's own codes NotRegularFile and FileTooLarge
    // get their own words rather than strerror's.
    return {err, errorText(err)};
}

std::string folderOf(const std::string& path)
{
    // A root keeps its separator so it stays a root: "/a" gives "/", "C:\a" gives "C:\", "C:\d\f"
    // gives "C:\d", and a bare name gives ".".
    const auto slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return ".";
    if (slash == 0 || (slash == 2 && path[1] == ':'))
        return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    // Everything after the last slash or backslash, the whole path when there is none; "dir\"
    // gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Owns one Win32 handle and closes it on destruction; copying is deleted, so one owner closes it
// once. INVALID_HANDLE_VALUE marks it empty, which is also what CreateFileW returns on failure, so
// a failed open gives an empty Handle. release hands the handle out unclosed; reset closes the old
// one first.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE h)
    {
        close();
        h_ = h;
    }
    HANDLE release()
    {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }
    bool close()
    {
        // An empty handle counts as closed. Otherwise the handle is cleared whether CloseHandle
        // succeeds or not, so a second close never closes again; callers that wrote check the
        // result.
        if (!valid())
            return true;
        const bool ok = CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

// Others may read, write, delete or rename a file this side holds open, so probing or syncing a
// file held elsewhere does not fail on sharing.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FileStamp stampOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    // Each high and low pair is joined into 64 bits: volume serial and file index identify the
    // file, then size and last write time. FILETIME counts 100-nanosecond steps, so ticks * 100 is
    // nanoseconds; 3 ticks gives 300.
    const std::int64_t ticks = std::int64_t(std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime);
    return {info.dwVolumeSerialNumber, std::uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow,
            std::int64_t(std::uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow), ticks * 100};
}

// A new, empty file "<target>.tmp-XXXXXX" open for writing.
HANDLE makeTempBeside(const std::string& target, std::string* temp)
{
    // 62 characters; sizeof counts the terminating null, so sizeof letters - 1 keeps each index in
    // 0..61.
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    // The seed mixes three sources so that processes starting together still draw different names.
    std::mt19937 random(device() ^ GetCurrentProcessId() ^ DWORD(GetTickCount64()));
    // Up to 100 names are tried: CREATE_NEW refuses an existing name, so no existing file is ever
    // opened or truncated. Only an "exists" failure tries again; any other error returns at once
    // with the system error left for lastError.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = target + TempInfix;
        for (int i = 0; i < 6; ++i)
            name += letters[random() % (sizeof letters - 1)];
        // While this handle is open others may read or delete the file but not write to it.
        const HANDLE h = CreateFileW(widen(name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                     nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            *temp = name;
            return h;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    // After 100 collisions the error is set by hand, so the caller's lastError reads EEXIST.
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// Writes every byte; false with errno set on failure.
bool writeAll(HANDLE h, const char* data, std::int64_t size, const WriteHooks& hooks)
{
    std::int64_t done = 0;
    // With hooks.write set, every byte goes through the hook, which is retried on EINTR and fails
    // with its own errno on any other negative result; otherwise WriteFile writes directly.
    while (done < size) {
        std::int64_t n = 0;
        if (hooks.write) {
            n = hooks.write(data + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
        } else {
            DWORD wrote = 0;
            // WriteFile takes a DWORD count, so pieces are capped at 1 << 30 bytes; a 3 GiB buffer
            // goes out in three writes, or more if some are short.
            const DWORD chunk = DWORD(std::min<std::int64_t>(size - done, 1 << 30));
            if (!WriteFile(h, data + done, chunk, &wrote, nullptr)) {
                lastError();
                return false;
            }
            n = wrote;
        }
        // A write of zero bytes counts as a full disk, so the loop cannot spin forever without
        // progress.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// Opens an existing path for reading, following links; FILE_TYPE_DISK only.
Status openRegular(const std::string& path, Handle* handle, BY_HANDLE_FILE_INFORMATION* info)
{
    const std::wstring wide = widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // The attribute test rejects a plain folder early; when the attributes cannot be read it goes
    // on and lets CreateFileW report the error.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail(NotRegularFile);
    Handle h(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid())
        return lastError();
    // GetFileType keeps out pipes, consoles and other devices; the second folder test below sees
    // the object the path finally names.
    if (GetFileType(h.get()) != FILE_TYPE_DISK)
        return fail(NotRegularFile);
    if (!GetFileInformationByHandle(h.get(), info))
        return lastError();
    if (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return fail(NotRegularFile);
    // Ownership moves to the caller only on success; on every early return the local Handle closes
    // the file.
    handle->reset(h.release());
    return {};
}

} // namespace

std::string errorText(int error)
{
    // Zero gives empty text, the program's two codes get their own words, and anything else is
    // strerror's text.
    switch (error) {
    case 0: return {};
    case NotRegularFile: return "not a regular file";
    case FileTooLarge: return "file too large";
    default: return std::strerror(error);
    }
}

FileInfo fileInfo(const std::string& path)
{
    FileInfo info;
    const std::wstring wide = widen(path);
    // Device and pipe names are never files of the program.
    if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0 || path.rfind("\\\\?\\pipe", 0) == 0) {
        info.kind = FileKind::Other;
        return info;
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A missing path or a bad name is not an error here: the FileInfo is returned with its
    // defaults and error unset; other failures record their errno.
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD code = GetLastError();
        const int err = errnoOf(code);
        if (err != ENOENT && code != ERROR_INVALID_NAME)
            info.error = err;
        return info;
    }
    // Follow a link (the attributes above are of the link itself).
    Handle h(CreateFileW(wide.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid()) {
        const int err = errnoOf(GetLastError());
        // The entry exists but its target cannot be found: a reparse point in that state is
        // reported as a dangling link, not as an error.
        if (err == ENOENT && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            info.danglingLink = true;
        else
            info.error = err;
        return info;
    }
    BY_HANDLE_FILE_INFORMATION byHandle;
    // Objects other than disk files, and files whose information cannot be read, are reported as
    // Other.
    if (GetFileType(h.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(h.get(), &byHandle)) {
        info.kind = FileKind::Other;
        return info;
    }
    // The stamp describes the followed target, not the link.
    info.stamp = stampOf(byHandle);
    if (byHandle.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        info.kind = FileKind::Directory;
        info.writable = true; // a folder's read-only mark does not stop writing in it
    } else {
        info.kind = FileKind::Regular;
        info.size = info.stamp.size;
        info.writable = !(byHandle.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    }
    return info;
}

FileKind fileKind(const std::string& path)
{
    return fileInfo(path).kind;
}

std::int64_t fileSize(const std::string& path)
{
    const FileInfo info = fileInfo(path);
    // -1 for anything not regular, a missing path or a failed lookup included.
    return info.kind == FileKind::Regular ? info.size : -1;
}

bool folderWritable(const std::string& folder)
{
    std::string temp;
    // Writability is proved by making and deleting a real file named the folder, "/.write-test",
    // TempInfix and six letters; any failure, 100 collisions included, reads as not writable, and
    // the delete's result is not checked.
    const HANDLE h = makeTempBeside(folder + "/.write-test", &temp);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    DeleteFileW(widen(temp).c_str());
    return true;
}

void dropFromCache(const std::string& path)
{
    // Windows keeps no per-file cache that a program may drop; opening the
    // file unbuffered once flushes what it wrote, which is all a benchmark
    // of a cold start can ask for here.
    const HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
    // A file that cannot be opened is passed over without any report.
    if (h == INVALID_HANDLE_VALUE)
        return;
    FlushFileBuffers(h);
    CloseHandle(h);
}

Status readFile(const std::string& path, std::int64_t maxSize, std::string* bytes, FileStamp* stamp)
{
    bytes->clear();
    Handle h;
    BY_HANDLE_FILE_INFORMATION info;
    if (Status opened = openRegular(path, &h, &info); !opened)
        return opened;
    if (stamp)
        *stamp = stampOf(info);
    // At most maxSize + 1 bytes are read; the extra byte is how a too-large file is seen. The
    // buffer starts at the size read at open, capped at maxSize, plus one, so a file that grew
    // since then fills it and it doubles up to the limit. With maxSize 10: a 4-byte file gets a
    // 5-byte buffer and ends at 4 bytes; one that grew to 9 fills 5, grows to 10 and ends at 9; a
    // 20-byte file stops at 11 and fails with FileTooLarge, keeping those 11 bytes.
    const std::int64_t limit = maxSize + 1;
    bytes->resize(size_t(std::min<std::int64_t>(stampOf(info).size, maxSize) + 1));
    std::int64_t got = 0;
    Status status;
    while (got < std::int64_t(bytes->size())) {
        DWORD n = 0;
        if (!ReadFile(h.get(), bytes->data() + got, DWORD(bytes->size() - size_t(got)), &n, nullptr)) {
            status = lastError();
            break;
        }
        if (n == 0)
            break;
        got += n;
        if (got == std::int64_t(bytes->size()) && got < limit)
            bytes->resize(size_t(std::min<std::int64_t>(got * 2, limit)));
    }
    bytes->resize(size_t(got));
    // A read error keeps its own status; FileTooLarge replaces only a success.
    if (status && got > maxSize)
        status = fail(FileTooLarge);
    return status;
}

Status syncFile(const std::string& path)
{
    // FlushFileBuffers needs a handle with write access, so the file is opened for writing though
    // nothing is written.
    Handle h(CreateFileW(widen(path).c_str(), GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid())
        return lastError();
    if (!FlushFileBuffers(h.get()))
        return lastError();
    return {};
}

Status syncFolder(const std::string&)
{
    // Windows keeps no folder to sync: the entries are made durable by the
    // write-through move in replaceFile.
    return {};
}

Status replaceFile(const std::string& source, const std::string& target)
{
    const std::wstring from = widen(source);
    const std::wstring to = widen(target);
    // A virus scanner or indexer may hold the target for a moment.
    for (int attempt = 0;; ++attempt) {
        // The move replaces the target in one step, and write-through makes it return only once
        // the move is on disk. Only sharing, lock and access-denied failures are retried: six
        // tries at most, 40 ms apart, about 200 ms of waiting in all.
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return {};
        const DWORD code = GetLastError();
        if (attempt >= 5 || (code != ERROR_SHARING_VIOLATION && code != ERROR_LOCK_VIOLATION && code != ERROR_ACCESS_DENIED))
            return lastError();
        Sleep(40);
    }
}

Status removeFile(const std::string& path)
{
    if (!DeleteFileW(widen(path).c_str())) {
        const DWORD code = GetLastError();
        // A missing file or folder counts as removed, so removing twice succeeds.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return {};
        return lastError();
    }
    return {};
}

Status createTempBeside(const std::string& target, std::string* temp)
{
    // The empty file is closed at once and its name left in *temp; it stays on disk until the
    // caller commits or removes it.
    const HANDLE h = makeTempBeside(target, temp);
    if (h == INVALID_HANDLE_VALUE)
        return lastError();
    CloseHandle(h);
    return {};
}

Status commitReplacing(const std::string& temp, const std::string& target)
{
    // The temp is flushed before it is moved over the target, and on either failure it is deleted;
    // the target changes only if the move succeeds.
    Status status = syncFile(temp);
    if (status)
        status = replaceFile(temp, target);
    if (!status)
        DeleteFileW(widen(temp).c_str());
    return status;
}

std::string narrowPathFor(const std::string& path)
{
    // Returns a path made only of ASCII bytes: the path itself when already ASCII, else its short
    // form when that is ASCII, else empty.
    const auto ascii = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    if (ascii(path))
        return path;
    const std::wstring wide = widen(path);
    // The first call returns the buffer size needed, terminator included; the second returns the
    // length without it, so a result not below n is not used.
    const DWORD n = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (n == 0)
        return {};
    std::wstring shortName(n, L'\0');
    const DWORD got = GetShortPathNameW(wide.c_str(), shortName.data(), n);
    if (got == 0 || got >= n)
        return {};
    shortName.resize(got);
    const std::string result = narrow(shortName);
    return ascii(result) ? result : std::string();
}

Status copyFileReplacing(const std::string& source, const std::string& target,
                         const std::function<bool(std::int64_t, std::int64_t)>& progress)
{
    Handle in;
    BY_HANDLE_FILE_INFORMATION info;
    if (Status opened = openRegular(source, &in, &info); !opened)
        return opened;
    // The total is the size read at open and is passed to progress after every block; a false from
    // progress cancels with ECANCELED.
    const std::int64_t total = stampOf(info).size;
    std::string temp;
    Handle out(makeTempBeside(target, &temp));
    if (!out.valid())
        return lastError();
    // Closes the temp before deleting it and passes the status through, so each failure returns in
    // one line and leaves no temp behind.
    const auto abandon = [&](Status status) {
        out.close();
        DeleteFileW(widen(temp).c_str());
        return status;
    };
    std::vector<char> block(1 << 20);
    std::int64_t done = 0;
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(in.get(), block.data(), DWORD(block.size()), &n, nullptr))
            return abandon(lastError());
        if (n == 0)
            break;
        // Empty hooks make writeAll use WriteFile; it reports failure through errno, which fail
        // turns into a Status.
        if (!writeAll(out.get(), block.data(), n, {}))
            return abandon(fail(errno));
        done += n;
        if (progress && !progress(done, total))
            return abandon({ECANCELED, "stopped"});
    }
    if (!FlushFileBuffers(out.get()))
        return abandon(lastError());
    // Both files are closed before the move; only the temp's close result is checked, as it holds
    // the written data.
    in.close();
    if (!out.close())
        return abandon(lastError());
    const Status placed = replaceFile(temp, target);
    if (!placed)
        DeleteFileW(widen(temp).c_str());
    return placed;
}

Status writeFileReplacing(const std::string& target, const std::string& bytes, const WriteHooks& hooks)
{
    std::string temp;
    Handle h(makeTempBeside(target, &temp));
    if (!h.valid())
        return lastError();
    // Failures from the hooks and from lastError both arrive as errno; fail turns that into a
    // Status whose text comes from errorText.
    const auto abandon = [&](int err) {
        h.close();
        DeleteFileW(widen(temp).c_str());
        return fail(err);
    };
    if (!writeAll(h.get(), bytes.data(), std::int64_t(bytes.size()), hooks))
        return abandon(errno);
    // A sync hook, when given, replaces FlushFileBuffers; a nonzero result fails the write.
    if (hooks.sync) {
        if (hooks.sync() != 0)
            return abandon(errno);
    } else if (!FlushFileBuffers(h.get())) {
        // Called only for its side effect of setting errno from the system error.
        lastError();
        return abandon(errno);
    }
    if (!h.close()) {
        lastError();
        return abandon(errno);
    }
    const Status placed = replaceFile(temp, target);
    if (!placed)
        DeleteFileW(widen(temp).c_str());
    return placed;
}

int removeTempLeftovers(const std::string& target)
{
    const std::string folder = folderOf(target);
    // Only names made by makeTempBeside match: the target's name, TempInfix, then exactly six
    // characters. The wildcard search may return longer names too, which the length test below
    // rejects, and folders are skipped.
    const std::string prefix = nameOf(target) + TempInfix;
    // A separator is added only when the folder does not already end in one, so "C:\" is not
    // doubled.
    const std::string sep = folder.empty() || folder.back() == '/' || folder.back() == '\\' ? "" : "\\";
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(widen(folder + sep + prefix + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int removed = 0;
    do {
        const std::string name = narrow(found.cFileName);
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0
            || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        if (DeleteFileW(widen(folder + sep + name).c_str()))
            ++removed;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The count of files actually deleted; an unreadable folder or no match gives 0.
    return removed;
}

} // namespace hb::platform
