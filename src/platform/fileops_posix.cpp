// POSIX implementation of the file calls.
#include "platform/fileops.h"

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

Status fail(int err)
{
    return {err, std::strerror(err)};
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// A new, empty file "<target>.tmp-XXXXXX"; fd -1 on failure.
int makeTempBeside(const std::string& target, std::string* temp)
{
    std::vector<char> name(target.begin(), target.end());
    const std::string suffix = std::string(TempInfix) + "XXXXXX";
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        *temp = name.data();
    return fd;
}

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

} // namespace

FileKind fileKind(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return FileKind::Missing;
    if (S_ISREG(st.st_mode))
        return FileKind::Regular;
    if (S_ISDIR(st.st_mode))
        return FileKind::Directory;
    return FileKind::Other;
}

std::int64_t fileSize(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

bool folderWritable(const std::string& folder)
{
    std::string temp;
    const int fd = makeTempBeside(folder + "/.write-test", &temp);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(temp.c_str());
    return true;
}

Status syncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    return rc == 0 ? Status{} : fail(err);
}

Status syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; that is not a failed save.
    return rc == 0 || err == EINVAL ? Status{} : fail(err);
}

Status replaceFile(const std::string& source, const std::string& target)
{
    if (::rename(source.c_str(), target.c_str()) != 0)
        return fail(errno);
    return syncFolder(folderOf(target));
}

Status copyFileReplacing(const std::string& source, const std::string& target,
                         const std::function<bool(std::int64_t, std::int64_t)>& progress)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return fail(errno);
    struct stat st;
    if (::fstat(in, &st) != 0) {
        const int err = errno;
        ::close(in);
        return fail(err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(in);
        return fail(EINVAL);
    }
    std::string temp;
    const int out = makeTempBeside(target, &temp);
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
        if (progress && !progress(done, st.st_size))
            return abandon({ECANCELED, "stopped"});
    }
    if (::fsync(out) != 0)
        return abandon(fail(errno));
    ::close(in);
    if (::close(out) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail(err);
    }
    const Status placed = replaceFile(temp, target);
    if (!placed)
        ::unlink(temp.c_str());
    return placed;
}

Status writeFileReplacing(const std::string& target, const std::string& bytes, const WriteHooks& hooks)
{
    struct stat old;
    const bool existed = ::stat(target.c_str(), &old) == 0;
    mode_t mode = 0;
    if (existed) {
        mode = old.st_mode & 07777;
    } else {
        mode = ::umask(0);
        ::umask(mode);
        mode = 0666 & ~mode;
    }
    std::string temp;
    const int fd = makeTempBeside(target, &temp);
    if (fd < 0)
        return fail(errno);
    const auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(err);
    };
    ::fchmod(fd, mode);
    if (existed && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Only the owner or root may; another owner's file keeps the writer's.
    }
    if (!writeAll(fd, bytes.data(), std::int64_t(bytes.size()), hooks))
        return abandon(errno);
    if ((hooks.sync ? hooks.sync() : ::fsync(fd)) != 0)
        return abandon(errno);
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

int removeTempLeftovers(const std::string& target)
{
    const std::string folder = folderOf(target);
    const auto slash = target.find_last_of('/');
    const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + TempInfix;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace hb::platform
