// POSIX implementation of the file calls.
#include "platform/fileops.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace hb::platform {

namespace {

// Also used with this module's negative codes, which errorText turns into text of its own.
Status fail(int err)
{
    return {err, errorText(err)};
}

// For "a/b" this gives "a", for "b" it gives ".", and for "/b" it gives "/".
std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The modification time is flattened to nanoseconds: 2 s and 5 ns give 2000000005.
FileStamp stampOf(const struct stat& st)
{
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size),
            std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// A new, empty file "<target>.tmp-XXXXXX"; fd -1 on failure.
int makeTempBeside(const std::string& target, std::string* temp)
{
    // mkostemp needs a writable, NUL-terminated buffer whose last six characters are X; it
    // replaces them in place. The name is copied to *temp only when a file was made.
    std::vector<char> name(target.begin(), target.end());
    const std::string suffix = std::string(TempInfix) + "XXXXXX";
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back('\0');
    // O_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        *temp = name.data();
    return fd;
}

// A temporary file beside target with target's permissions and (where the
// process may) owner; a new target gets what the umask gives.
// Opens a regular file for reading without blocking (a FIFO put in its
// place is never waited on) and checks it once open; -1 with *failed set
// when it cannot be opened or is not a regular file.
int openRegular(const std::string& path, struct stat* st, Status* failed)
{
    // O_NOCTTY keeps a terminal device opened here from becoming the process's controlling
    // terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *failed = fail(errno);
        return -1;
    }
    // fstat on the descriptor checks the object actually opened, not whatever the path names by
    // now.
    if (::fstat(fd, st) != 0) {
        const int err = errno;
        ::close(fd);
        *failed = fail(err);
        return -1;
    }
    if (!S_ISREG(st->st_mode)) {
        ::close(fd);
        *failed = fail(NotRegularFile);
        return -1;
    }
    return fd;
}

int makeTempLike(const std::string& target, std::string* temp)
{
    struct stat old;
    // Only a regular file counts as existing. A missing target, or a folder at that name, gets the
    // default a new file would get.
    const bool existed = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    mode_t mode = 0;
    if (existed) {
        mode = old.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is set to 0 and restored at once. A
        // umask of 022 gives mode 0644.
        mode = ::umask(0);
        ::umask(mode);
        mode = 0666 & ~mode;
    }
    const int fd = makeTempBeside(target, temp);
    if (fd < 0)
        return fd;
    ::fchmod(fd, mode);
    if (existed && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Only the owner or root may; another owner's file keeps the writer's.
    }
    return fd;
}

// Loops over partial writes and retries EINTR. A write of zero bytes is reported as ENOSPC, so the
// loop ends with an errno instead of spinning. With a hook set, the descriptor is not used.
bool writeAll(int fd, const char* data, std::int64_t size, const WriteHooks& hooks)
{
    std::int64_t done = 0;
    while (done < size) {
        const std::int64_t n = hooks.write ? hooks.write(data + done, size - done)
                                           : ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// Retries fsync when a signal interrupts it; any other failure is returned with errno set.
int syncFd(int fd)
{
    int rc;
    do
        rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    return rc;
}

} // namespace

std::string errorText(int error)
{
    // 0 gives the empty text a Status has when ok. The negative codes are this module's own;
    // anything else is an errno.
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
    struct stat st;
    // stat follows links, so a missing target is then checked with lstat: a link that is itself
    // present sets danglingLink. Other errors are recorded, and kind stays Missing.
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        struct stat link;
        if (err == ENOENT || err == ENOTDIR)
            info.danglingLink = ::lstat(path.c_str(), &link) == 0;
        else
            info.error = err;
        return info;
    }
    info.stamp = stampOf(st);
    if (S_ISREG(st.st_mode)) {
        info.kind = FileKind::Regular;
        info.size = st.st_size;
    } else if (S_ISDIR(st.st_mode)) {
        info.kind = FileKind::Directory;
    } else {
        info.kind = FileKind::Other;
    }
    // access checks write permission with the process's real user and group IDs.
    info.writable = ::access(path.c_str(), W_OK) == 0;
    return info;
}

FileKind fileKind(const std::string& path)
{
    return fileInfo(path).kind;
}

std::int64_t fileSize(const std::string& path)
{
    const FileInfo info = fileInfo(path);
    return info.kind == FileKind::Regular ? info.size : -1;
}

bool folderWritable(const std::string& folder)
{
    std::string temp;
    // Writability is tested by creating a real temporary file under a ".write-test" name and
    // removing it.
    const int fd = makeTempBeside(folder + "/.write-test", &temp);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(temp.c_str());
    return true;
}

void dropFromCache(const std::string& path)
{
    // Dirty pages are written out first, because POSIX_FADV_DONTNEED leaves unwritten pages in the
    // cache. No result is checked.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

Status readFile(const std::string& path, std::int64_t maxSize, std::string* bytes, FileStamp* stamp)
{
    bytes->clear();
    struct stat st;
    Status status;
    const int fd = openRegular(path, &st, &status);
    if (fd < 0)
        return status;
    if (stamp)
        *stamp = stampOf(st);
    // Up to one byte past the limit, so that a file that grew is seen.
    const std::int64_t limit = maxSize + 1;
    // The buffer starts at min(size, maxSize) + 1 and doubles while full, up to limit, so a file
    // that grew after fstat is still caught. With maxSize 100 and size 10 it goes 11, 22, 44, 88,
    // 101; reading 101 bytes ends the loop with FileTooLarge.
    bytes->resize(size_t(std::min<std::int64_t>(st.st_size, maxSize) + 1));
    std::int64_t got = 0;
    while (got < std::int64_t(bytes->size())) {
        const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - size_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            status = fail(errno);
            break;
        }
        if (n == 0)
            break;
        got += n;
        if (got == std::int64_t(bytes->size()) && got < limit)
            bytes->resize(size_t(std::min<std::int64_t>(got * 2, limit)));
    }
    ::close(fd);
    bytes->resize(size_t(got));
    // A read error takes precedence over FileTooLarge. Either way, *bytes keeps what was read.
    if (status && got > maxSize)
        status = fail(FileTooLarge);
    return status;
}

Status syncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    const int rc = syncFd(fd);
    // errno is saved before close can overwrite it.
    const int err = errno;
    ::close(fd);
    return rc == 0 ? Status{} : fail(err);
}

Status syncFolder(const std::string& folder)
{
    // O_DIRECTORY makes a path that is no folder fail here.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    const int rc = syncFd(fd);
    const int err = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; that is not a failed save.
    return rc == 0 || err == EINVAL ? Status{} : fail(err);
}

Status replaceFile(const std::string& source, const std::string& target)
{
    // rename replaces the target in one step only within one file system; the temporary files made
    // beside target keep it there.
    if (::rename(source.c_str(), target.c_str()) != 0)
        return fail(errno);
    // The file is in place: a folder that cannot be synced does not undo
    // that, and a failure reported now would say the target is unchanged.
    syncFolder(folderOf(target));
    return {};
}

Status removeFile(const std::string& path)
{
    // A file that is already gone counts as removed.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return fail(errno);
    return {};
}

Status createTempBeside(const std::string& target, std::string* temp)
{
    const int fd = makeTempLike(target, temp);
    if (fd < 0)
        return fail(errno);
    // The file is closed because the caller writes it by name. A failed close removes it.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp->c_str());
        return fail(err);
    }
    return {};
}

Status commitReplacing(const std::string& temp, const std::string& target)
{
    // temp is synced before the rename, so target never names unsynced data. A failed sync or
    // rename leaves temp under its own name, and it is removed.
    Status status = syncFile(temp);
    if (status)
        status = replaceFile(temp, target);
    if (!status)
        ::unlink(temp.c_str());
    return status;
}

std::string narrowPathFor(const std::string& path)
{
    // POSIX names are byte strings, so the UTF-8 path serves a narrow-character C library as it
    // is.
    return path;
}

// Closes a synced temporary file and puts it in place of target; on failure
// the temporary file is removed and target is as it was.
static Status closeAndPlace(int fd, const std::string& temp, const std::string& target)
{
    // A failed close is treated as a failed write: the temporary file is dropped and target is
    // untouched.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail(err);
    }
    const Status placed = replaceFile(temp, target);
    if (!placed)
        ::unlink(temp.c_str());
    return placed;
}

Status copyFileReplacing(const std::string& source, const std::string& target,
                         const std::function<bool(std::int64_t, std::int64_t)>& progress)
{
    struct stat st;
    Status opened;
    // Opened through openRegular, so a FIFO or device at the source path is refused rather than
    // read.
    const int in = openRegular(source, &st, &opened);
    if (in < 0)
        return opened;
    std::string temp;
    const int out = makeTempLike(target, &temp);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return fail(err);
    }
    // The copy has the source's permissions, not the owner-only ones of a
    // new temporary file.
    ::fchmod(out, st.st_mode & 07777);
    const auto abandon = [&](Status status) {
        ::close(in);
        ::close(out);
        ::unlink(temp.c_str());
        return status;
    };
    // Copies in 1 MiB blocks. The total passed to progress is the size fstat gave at opening; done
    // can pass it if the source grows.
    std::vector<char> block(1 << 20);
    std::int64_t done = 0;
    for (;;) {
        const ssize_t n = ::read(in, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return abandon(fail(errno));
        if (n == 0)
            break;
        if (!writeAll(out, block.data(), n, {}))
            return abandon(fail(errno));
        done += n;
        // A callback that returns false removes the partial copy and yields ECANCELED with the
        // text "stopped".
        if (progress && !progress(done, st.st_size))
            return abandon({ECANCELED, "stopped"});
    }
    // The copy is synced before it is closed and renamed, so target never names an incomplete
    // file.
    if (syncFd(out) != 0)
        return abandon(fail(errno));
    ::close(in);
    return closeAndPlace(out, temp, target);
}

Status writeFileReplacing(const std::string& target, const std::string& bytes, const WriteHooks& hooks)
{
    std::string temp;
    const int fd = makeTempLike(target, &temp);
    if (fd < 0)
        return fail(errno);
    const auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(err);
    };
    if (!writeAll(fd, bytes.data(), std::int64_t(bytes.size()), hooks))
        return abandon(errno);
    // The test hooks replace both the write and the sync; copyFileReplacing passes none.
    if ((hooks.sync ? hooks.sync() : syncFd(fd)) != 0)
        return abandon(errno);
    return closeAndPlace(fd, temp, target);
}

int removeTempLeftovers(const std::string& target)
{
    const std::string folder = folderOf(target);
    const auto slash = target.find_last_of('/');
    // The prefix is the target's last path component plus the infix: for "/d/x.db" it is
    // "x.db.tmp-", so only 15-character names match.
    const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + TempInfix;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Only the prefix plus six characters matches, so names with a further suffix, such as a
        // "-journal" file, are left alone.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        // lstat makes a link count as itself and be removed without following it. Folders and
        // other kinds are skipped.
        if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace hb::platform
