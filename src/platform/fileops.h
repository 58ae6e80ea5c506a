#pragma once
// The program's one door to the operating system's file calls. Paths are
// UTF-8 byte strings; on Windows they are converted to wide characters here
// and nowhere else. Nothing in this module uses Qt, so it builds and is
// tested on its own (also cross-built for Windows).
#include <cstdint>
#include <functional>
#include <string>

namespace hb::platform {

// The outcome of one call: ok, or the system's error number and its text.
struct Status {
    int error = 0;       // 0: ok; otherwise errno (POSIX) or a mapped Win32 error
    std::string message; // the system's words for the error, empty when ok
    explicit operator bool() const { return error == 0; }
};

enum class FileKind {
    Missing,   // nothing there (or a link to nothing)
    Regular,   // a regular file (or a link to one)
    Directory, // a folder (or a link to one)
    Other,     // FIFO, device, socket: never opened by the program
};

// Errors of this module that are not the system's (Status::error < 0).
inline constexpr int NotRegularFile = -1; // the path is a folder, FIFO, device...
inline constexpr int FileTooLarge = -2;   // larger than the caller's limit

// What identifies one state of a file on disk: it changes when the file is
// written or replaced.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0; // the file index on Windows
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// What a path is, found without opening it for reading (a FIFO never blocks
// here).
struct FileInfo {
    FileKind kind = FileKind::Missing;
    bool danglingLink = false; // Missing, but a link to nothing is there
    int error = 0;             // errno when the path could not be looked at (not for "missing")
    std::int64_t size = -1;    // of a regular file
    bool writable = false;     // the process may write the file (or folder)
    FileStamp stamp;           // of an existing file
};
FileInfo fileInfo(const std::string& path);

// What a path is, found without opening it (a FIFO never blocks here).
FileKind fileKind(const std::string& path);
// Size of a regular file in bytes, -1 when it is not one or cannot be read.
std::int64_t fileSize(const std::string& path);
// True when a file can be created in the folder (tried, then removed).
bool folderWritable(const std::string& folder);

// Reads a regular file of at most maxSize bytes. The file is opened without
// blocking and checked again once open, so a FIFO or device put in its place
// is refused too (NotRegularFile); a larger file gives FileTooLarge with
// *bytes holding maxSize + 1 bytes. *stamp (if given) is the state read.
Status readFile(const std::string& path, std::int64_t maxSize, std::string* bytes, FileStamp* stamp = nullptr);

// Asks the system to forget the cached pages of a file (for benchmarks of
// a cold start); the file is unchanged. Best effort.
void dropFromCache(const std::string& path);

// Makes a file's contents durable.
Status syncFile(const std::string& path);
// Makes the entries of a folder durable (a rename or creation in it).
Status syncFolder(const std::string& folder);

// Puts source in place of target in one step (the target may exist and may
// be open elsewhere where the system allows it), then syncs the folder (as
// far as the file system can; once the file is in place that counts as
// done). On failure both files are as they were.
Status replaceFile(const std::string& source, const std::string& target);

// Creates a new, empty file "<target>.tmp-XXXXXX" beside target, with the
// permissions target has (or a new file would get), for a writer that
// cannot write through writeFileReplacing (a library given a file name).
// *temp is its path.
Status createTempBeside(const std::string& target, std::string* temp);

// Finishes what createTempBeside began: syncs temp, puts it in place of
// target in one step and syncs the folder. On failure temp is removed and
// target is as it was.
Status commitReplacing(const std::string& temp, const std::string& target);

// A name under which a C library that opens files with a narrow-character
// name (fopen) reaches the existing file at path: the path itself on POSIX;
// on Windows the path when it is ASCII, otherwise its short (8.3) name.
// Empty when there is none (the file is then better written elsewhere).
std::string narrowPathFor(const std::string& path);

// Removes a file; a missing one is not an error.
Status removeFile(const std::string& path);

// The system's words for an error number of a Status (English or the
// system's language).
std::string errorText(int error);

// Copies a file to a new name beside target's folder, synced, with the
// source's permissions; the copy
// never exists under target's name until it is complete. progress(done,
// total) is called after each block; returning false stops the copy (the
// partial file is removed, the Status says the copy was stopped).
Status copyFileReplacing(const std::string& source, const std::string& target,
                         const std::function<bool(std::int64_t, std::int64_t)>& progress = {});

// Writing hooks for tests (a full disk, a failing sync); empty ones call the
// system.
struct WriteHooks {
    std::function<std::int64_t(const char* data, std::int64_t size)> write; // bytes written, -1 with errno set
    std::function<int()> sync;                                               // 0 ok, -1 with errno set
};

// Writes bytes to a temporary file beside target, syncs it, renames it over
// target and syncs the folder. Any failure removes the temporary file and
// leaves target as it was. An existing target keeps its permissions.
Status writeFileReplacing(const std::string& target, const std::string& bytes, const WriteHooks& hooks = {});

// The infix of temporary files made beside a target ("<name>.tmp-XXXXXX"),
// so that a later start can find and remove leftovers of a killed write.
inline constexpr const char* TempInfix = ".tmp-";
// Removes leftovers "<name>.tmp-*" of target; returns how many were removed.
int removeTempLeftovers(const std::string& target);

} // namespace hb::platform
