#pragma once
// The database file on disk, looked at without the engine: its header, the
// rollback journal beside it and the run marker that says which file the
// program is writing. Nothing here opens the file for writing.
#include <QString>
#include <QtGlobal>

#include <optional>

namespace hb {

namespace data::dbfile {

// The fields of the 100-byte header of an SQLite file that tell files apart.
struct Header {
    quint32 pageSize = 0;
    quint32 changeCounter = 0; // raised by every committed transaction
    quint32 pages = 0;         // size in pages, when valid
    bool pagesValid = false;   // the size field is kept up to date
    quint32 identity = 0;      // the program's identity of the file (0: none yet)
};

// The header of an SQLite file; nothing when the file is missing, shorter
// than a header or no SQLite file.
std::optional<Header> readHeader(const QString& file);
// The same from the first bytes of a page-1 image.
std::optional<Header> parseHeader(const QByteArray& bytes);

// The name of the rollback journal of a database file.
QString journalOf(const QString& file);
// The name of the run marker of a database file: present while the program
// has the file open for writing, holding the file's identity; a marker found
// at start-up means the last run did not end cleanly.
QString markerOf(const QString& file);

struct Marker {
    bool present = false;
    quint32 identity = 0;      // the identity the file was given for the run (0: unreadable)
    quint32 changeCounter = 0; // the file's change counter when the run began
};
Marker readMarker(const QString& file);
// Writes the marker (beside, synced, renamed); throws hb::Error when it
// cannot be written.
void writeMarker(const QString& file, quint32 identity, quint32 changeCounter);
void removeMarker(const QString& file);

// What a rollback journal beside a database file holds.
struct Journal {
    bool hot = false;                 // it would be rolled back into the file
    std::optional<Header> firstPage;  // the header as it was when the journal began, when it holds page 1
};
// Reads the journal of a database file; hot is false when there is none or
// it holds nothing that would be rolled back.
Journal readJournal(const QString& file);

// Whether a hot journal belongs to the database file beside it: the header
// the journal saved shows the same identity (or the one in the marker) and
// a change counter the file can have reached from it; a journal without page
// 1 belongs only when the marker names the file's identity and the file has
// counted at least as far as when the marker was written. A journal that
// cannot be shown to belong does not.
bool journalBelongs(const Journal& journal, const std::optional<Header>& file, const Marker& marker);

// A hot journal that does not belong to the file, and the marker beside it,
// are moved into the folder backups (made if needed) under names with the
// time. Returns what the user must be told, empty when nothing was moved.
// Throws hb::Error when a file cannot be moved; the files are then as they
// were.
QString setAsideForeignJournal(const QString& file, const QString& backups);

} // namespace data::dbfile

} // namespace hb
