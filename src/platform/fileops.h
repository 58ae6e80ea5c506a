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

// What a path is, found without opening it (a FIFO never blocks here).
FileKind fileKind(const std::string& path);
// Size of a regular file in bytes, -1 when it is not one or cannot be read.
std::int64_t fileSize(const std::string& path);
// True when a file can be created in the folder (tried, then removed).
bool folderWritable(const std::string& folder);

// Makes a file's contents durable.
Status syncFile(const std::string& path);
// Makes the entries of a folder durable (a rename or creation in it).
Status syncFolder(const std::string& folder);

// Puts source in place of target in one step (the target may exist and may
// be open elsewhere where the system allows it), then syncs the folder.
// On failure both files are as they were.
Status replaceFile(const std::string& source, const std::string& target);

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
