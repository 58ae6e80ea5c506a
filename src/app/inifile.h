#pragma once
#include "platform/fileops.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace hb {

// The settings file config.ini, read and written like the Windows profile
// functions: names are case-insensitive, the first section or key of a name
// wins, and a write changes only the line of its key, keeping every other
// byte of the file.
//
// Encoding: a file with a byte-order mark is UTF-8 or UTF-16 (LE or BE) as the
// mark says; a file without one is UTF-8 when it is valid UTF-8 and holds,
// besides ASCII, only CJK characters, CJK punctuation and full-width forms;
// any other file is GBK (GB18030). A write keeps the encoding and the mark.
//
// The file is read from disk once and its parsed form kept; it is read again
// only when it changed on disk (another program wrote it). A file that is not
// a regular file (a FIFO, a device, a directory, a link to one of these), or
// larger than MaxFileSize, is never opened for reading and never written:
// it reads as empty and problem() says why.
class IniFile {
public:
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    // The calls through which a save writes its bytes and syncs them,
    // replaceable so that tests can make a save fail as on a full disk (a
    // negative result with errno set on error).
    using Io = platform::WriteHooks;

    struct Entry {
        QString section;
        QString key;
        QString value;
    };

    explicit IniFile(const QString& path);
    ~IniFile();
    IniFile(IniFile&&) noexcept;
    IniFile& operator=(IniFile&&) noexcept;

    QString path() const;

    // Value of key in section, "" when the file, section or key is missing
    // or the file cannot be used.
    QString read(const QString& section, const QString& key) const;

    // Sets key in section, adding the key, the section or the file as needed.
    // The new file is written beside the old one and then takes its place, so
    // the old file stays whole when the write fails. Line breaks (and NUL) in
    // a value become blanks: a value is always one line and cannot add keys
    // or sections. Throws hb::Error naming the file and the reason when the
    // file cannot be written; the file is then unchanged.
    void write(const QString& section, const QString& key, const QString& value);

    // Sets several keys in one save: all of them are written or none.
    void write(const QList<Entry>& entries);

    // Why the file cannot be used (not a regular file, too large, unreadable),
    // "" when it can or when it does not exist. Looks at the file on disk.
    QString problem() const;

    // Removes temporary files that an interrupted save left beside the file
    // (named like the file followed by ".tmp-" and six characters).
    void removeLeftovers() const;

    // How often the file was read from disk; for tests of the parsed copy.
    int loads() const;

    // Replaces the system calls of a save (tests only); an empty Io restores
    // the real ones.
    void setIo(Io io);

private:
    struct Cache;
    void refresh() const;
    [[noreturn]] void fail(const QString& reason) const;
    void save(const QByteArray& data);

    QString path_;
    Io io_;
    std::unique_ptr<Cache> cache_;
};

} // namespace hb
