#pragma once
// Paths handed to the platform module (src/platform/), which takes UTF-8.
#include <QString>

#include <string>

namespace hb {

inline std::string platformPath(const QString& path)
{
    return path.toStdString();
}

} // namespace hb
