#pragma once
#include <QString>

namespace hb {

// A file the settings name (skin, background picture) must lie in its folder,
// because only its name is stored. These bring a file picked elsewhere there.
namespace settingsfiles {

struct Adoption {
    QString name;      // the name to store
    QString target;    // where the file must be
    bool copy = false; // false: it is there already (the same file or the same bytes)
    bool replaces = false; // a different file of that name is there
};

Adoption plan(const QString& picked, const QString& folder);

// Copies the picked file to the target in one step (a crash leaves the old
// file or the new one, never half of one). Throws hb::Error naming the file
// and the reason; the target is then unchanged.
void copy(const QString& picked, const Adoption& adoption);

} // namespace settingsfiles

} // namespace hb
