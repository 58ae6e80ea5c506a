#pragma once
#include <QString>

// The settings file config.ini, read and written like the Windows profile
// functions: names are case-insensitive, the first section or key of a name
// wins, and a write changes only the line of its key, keeping every other
// byte of the file. The file is GBK unless it is already UTF-8.
class IniFile {
public:
    explicit IniFile(const QString& path);

    QString path() const;

    // Value of key in section, "" when the file, section or key is missing.
    QString read(const QString& section, const QString& key) const;

    // Sets key in section, adding the key, the section or the file as needed.
    // Throws hb::Error when the file cannot be written.
    void write(const QString& section, const QString& key, const QString& value);

private:
    QString path_;
};
