#pragma once

namespace hb {

class IniFile;
namespace data {
class Database;
}

// The vehicle numbering (UserInfo/bh in config.ini) restarts at 10000 after
// the data clear. The clear records that in the database inside its own
// transaction (markNumberingReset), so a clear that was committed always
// restarts the numbering, even when the program ends before config.ini is
// written: applyNumberingReset turns the record into bh = 10000 and removes
// it; the clear calls it after its commit and start-up calls it again.

// Records the reset; call inside the clear's transaction.
void markNumberingReset(data::Database& db);

// Writes bh = 10000 when a reset is recorded, then removes the record. True
// when it wrote. Throws hb::Error when config.ini cannot be written (the
// record stays for the next start); a database that cannot be written keeps
// its record and the settings are written all the same.
bool applyNumberingReset(data::Database& db, IniFile& settings);

} // namespace hb
