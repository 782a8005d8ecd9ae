#pragma once
// The program's preferences: sections of named integer and string values in
// the INI file Orvenna/Quorvel.conf of the user's configuration folder.
// Section and value names are used exactly as the program spells them; every
// read gives the caller's default when the value is absent or unreadable.
// The file is rewritten only when a write or a delete changes what it holds.

#include <QtCore/QString>

class CProfile
{
public:
    // The settings file (in Qt's test mode, inside the test folder).
    static QString GetFilePath();

    static int GetInt(const QString& section, const QString& name, int defaultValue);
    static QString GetString(const QString& section, const QString& name,
                             const QString& defaultValue = QString());
    // True when the value was stored in the file.
    static bool WriteInt(const QString& section, const QString& name, int value);
    static bool WriteString(const QString& section, const QString& name, const QString& value);
    // Removes one value, or a whole section with everything in it.
    static bool DeleteValue(const QString& section, const QString& name);
    static bool DeleteSection(const QString& section);
};

// Gathers the changes made while it lives into one write of the settings
// file, made when the outermost group ends (or at End, which says whether
// the file took them). A start-up that changes several values thus writes
// the file once.
class CProfileWriteGroup
{
public:
    CProfileWriteGroup();
    ~CProfileWriteGroup();
    CProfileWriteGroup(const CProfileWriteGroup&) = delete;
    CProfileWriteGroup& operator=(const CProfileWriteGroup&) = delete;

    bool End();

private:
    bool m_bEnded = false;
};
