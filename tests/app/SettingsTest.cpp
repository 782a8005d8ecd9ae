/*
 * Checks how the application reads, upgrades and removes its stored settings, and how colours,
 * fonts and program folders follow from them. The tests write entries through CProfile, call the
 * application object of the fixture or a free function, and then read back the profile or the
 * object's fields. Order matters within a test, because a call can leave an entry or a flag that
 * changes what the next call does. Tests that go through several cases delete the profile file
 * first, so that one case does not feed the next.
 */
#include "AppTestSupport.h"

#include "document/AppServices.h"
#include "platform/Exceptions.h"

#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

using SettingsTest = CAppTest;

namespace {

// Absence is recognised by a null string. Entries written as numbers are looked up as text too, so
// the same check serves both kinds.
bool HasValue(const char* section, const char* name)
{
    return !CProfile::GetString(QString::fromLatin1(section), QString::fromLatin1(name)).isNull();
}

// Points XDG_CONFIG_DIRS at a folder of the test's own for its lifetime.
class CScopedMachineFolder
{
public:
    // The old value is read in the initialiser list, before the body replaces the variable.
    CScopedMachineFolder()
        : m_saved(qgetenv("XDG_CONFIG_DIRS")), m_hadValue(qEnvironmentVariableIsSet("XDG_CONFIG_DIRS"))
    {
        qputenv("XDG_CONFIG_DIRS", m_dir.path().toLocal8Bit());
    }
    ~CScopedMachineFolder()
    {
        // A variable that was not set is removed again, since an empty value is not the same as
        // none.
        if (m_hadValue)
            qputenv("XDG_CONFIG_DIRS", m_saved);
        else
            qunsetenv("XDG_CONFIG_DIRS");
    }
    void SetValue(const QString& key, const QString& value)
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("Orvenna")));
        // The settings object is local, so its destructor writes the file before this method
        // returns and the next lookup can see the new value. The part of the key before the slash
        // becomes the section.
        QSettings settings(m_dir.filePath(QStringLiteral("Orvenna/Quorvel.conf")), QSettings::IniFormat);
        settings.setValue(key, value);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
    bool m_hadValue;
};

} // namespace

TEST(Version, ParseVersion)
{
    // A version packs into four 16-bit fields, the major number highest, so versions compare as
    // plain integers: 5.30 has 0x1E in its second field and ranks above 5.9. A fifth part is
    // dropped, 65537 wraps to 1, and text without a usable major and minor number gives 0.
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"6.0", 0x0006000000000000ULL},
        {"5.1.3", 0x0005000100030000ULL},
        {"5.1.2.9", 0x0005000100020009ULL},
        {"5.30", 0x0005001E00000000ULL},
        {"1.2.3.4.5", 0x0001000200030004ULL},
        {" 5. 8.99", 0x0005000800630000ULL},
        {"65537.2", 0x0001000200000000ULL},
        {"5", 0},
        {"", 0},
        {"five.one", 0},
    };
    for (auto [text, value] : cases)
        EXPECT_EQ(ParseVersion(QString::fromLatin1(text)), value) << text;
}

TEST_F(SettingsTest, VersionFromTheBuild)
{
    // A new version number has to be changed here and also in the upgrade test below, which
    // expects 6.0 to be stored.
    EXPECT_EQ(app.GetVersionString(), QStringLiteral("6.0"));
    EXPECT_EQ(app.GetVersionTitle(), QStringLiteral("Quorvel Version 6.0"));
}

TEST_F(SettingsTest, UpgradeDeletesWhatOlderVersionsWrote)
{
    struct Case {
        const char* stored;     // null: absent
        bool before513;
        bool before59;
        bool before531;
    };
    const Case cases[] = {
        {nullptr, true, true, true},
        {"5.1.2.9", true, true, true},
        {"5.1.3", false, true, true},
        {"5.8.99", false, true, true},
        {"5.30", false, false, true},
        {"5.31", false, false, false},
        {"6.0", false, false, false},
    };
    const QString settings = QStringLiteral("Settings");
    for (const Case& c : cases) {
        // The previous round left 6.0 as the stored version, which would hide the absent case.
        QFile::remove(CProfile::GetFilePath());
        if (c.stored)
            CProfile::WriteString(settings, QStringLiteral("ProductVersion"), QString::fromLatin1(c.stored));
        for (const char* name : {"FontFace", "ViewPBN", "WindowRect", "HTMLPath", "PDFPath", "Printer"})
            CProfile::WriteString(settings, QString::fromLatin1(name), QStringLiteral("x"));
        CProfile::WriteInt(QStringLiteral("PageSetup"), QStringLiteral("Margins"), 1);
        CProfile::WriteString(QStringLiteral("Workspace"), QStringLiteral("Toolbars"), QStringLiteral("t"));
        CProfile::WriteString(QStringLiteral("Workspace"), QStringLiteral("WindowPlacement"), QStringLiteral("0,0,800,600"));
        CProfile::WriteString(QStringLiteral("WorkspaceEmbedded"), QStringLiteral("Toolbars"), QStringLiteral("t"));

        app.UpgradeSettings(false);

        const char* label = c.stored ? c.stored : "absent";
        EXPECT_EQ(HasValue("Settings", "FontFace"), !c.before513) << label;
        EXPECT_EQ(HasValue("Settings", "ViewPBN"), !c.before513) << label;
        EXPECT_EQ(HasValue("PageSetup", "Margins"), !c.before513) << label;
        EXPECT_EQ(HasValue("Settings", "WindowRect"), !c.before59) << label;
        EXPECT_EQ(HasValue("Settings", "HTMLPath"), !c.before531) << label;
        EXPECT_EQ(HasValue("Settings", "PDFPath"), !c.before531) << label;
        // No limit applies to this entry; it shows that the cleanup removes named values and not
        // the whole section.
        EXPECT_TRUE(HasValue("Settings", "Printer")) << label;
        // Window layouts go at every change of version; the placement stays.
        const bool changed = QByteArray(label) != "6.0";
        EXPECT_EQ(HasValue("Workspace", "Toolbars"), !changed) << label;
        EXPECT_EQ(HasValue("WorkspaceEmbedded", "Toolbars"), !changed) << label;
        EXPECT_EQ(CProfile::GetString(QStringLiteral("Workspace"), QStringLiteral("WindowPlacement")),
                  QStringLiteral("0,0,800,600")) << label;
        // The current version is stored after the cleanup, so the next start finds nothing to
        // upgrade.
        EXPECT_EQ(CProfile::GetString(settings, QStringLiteral("ProductVersion")), QStringLiteral("6.0")) << label;
    }
}

TEST_F(SettingsTest, IgnoringTheStoredVersionCleansUpAsOnAFirstStart)
{
    CProfile::WriteString(QStringLiteral("Settings"), QStringLiteral("ProductVersion"), QStringLiteral("6.0"));
    CProfile::WriteString(QStringLiteral("Settings"), QStringLiteral("FontFace"), QStringLiteral("x"));
    // With true, the stored 6.0 is disregarded and the result is 0, which ranks below all the
    // limits. FontFace, deleted only for versions before 5.1.3, therefore goes.
    EXPECT_EQ(app.UpgradeSettings(true), 0u);
    EXPECT_FALSE(HasValue("Settings", "FontFace"));
}

TEST_F(SettingsTest, AutoUpdateCheckFallsBackToTheMachineFileOnce)
{
    CScopedMachineFolder machine;
    // With no entry in either file the answer is 0, and nothing is written for the user. A stored
    // 0 here would block the machine value set next.
    EXPECT_EQ(app.IsAutoUpdateCheckEnabled(), 0);
    EXPECT_FALSE(HasValue("Settings", "AutoUpdateCheck"));

    machine.SetValue(QStringLiteral("Settings/AutoUpdateCheck"), QStringLiteral("1"));
    EXPECT_EQ(app.IsAutoUpdateCheckEnabled(), 1);
    // Copied to the user, whose copy wins from then on.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("AutoUpdateCheck"), -1), 1);
    machine.SetValue(QStringLiteral("Settings/AutoUpdateCheck"), QStringLiteral("0"));
    EXPECT_EQ(app.IsAutoUpdateCheckEnabled(), 1);

    CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("AutoUpdateCheck"), 0);
    machine.SetValue(QStringLiteral("Settings/AutoUpdateCheck"), QStringLiteral("1"));
    // The user's 0 is a real answer, not a missing one, so the machine's 1 must not replace it.
    EXPECT_EQ(app.IsAutoUpdateCheckEnabled(), 0);
}

TEST_F(SettingsTest, UnregisterKeepsWhatPreservePreferencesAsks)
{
    auto fill = [](int preserve) {
        QFile::remove(CProfile::GetFilePath());
        for (const char* section : {"Debug", "Settings", "Recent File List", "Colors", "HandRecordTitles"})
            CProfile::WriteInt(QString::fromLatin1(section), QStringLiteral("Value"), 1);
        // A negative argument leaves the entry out, which lets the tests cover a profile without
        // it.
        if (preserve >= 0)
            CProfile::WriteInt(QStringLiteral("Uninstall"), QStringLiteral("PreservePreferences"), preserve);
    };

    // With 1, the Colors and HandRecordTitles sections survive while the general settings, the
    // debug values and the recent files go. The entry that asked for this is removed as well.
    fill(1);
    EXPECT_TRUE(app.Unregister());
    EXPECT_FALSE(HasValue("Debug", "Value"));
    EXPECT_FALSE(HasValue("Settings", "Value"));
    EXPECT_FALSE(HasValue("Recent File List", "Value"));
    EXPECT_FALSE(HasValue("Uninstall", "PreservePreferences"));
    EXPECT_TRUE(HasValue("Colors", "Value"));
    EXPECT_TRUE(HasValue("HandRecordTitles", "Value"));

    for (int preserve : {2, -1}) {     // -1: absent, which means 2
        // With 2, the sections stay and just the request itself is removed.
        fill(preserve);
        EXPECT_TRUE(app.Unregister());
        EXPECT_FALSE(HasValue("Uninstall", "PreservePreferences"));
        EXPECT_TRUE(HasValue("Settings", "Value"));
        EXPECT_TRUE(HasValue("Debug", "Value"));
    }

    // With 0, the profile file itself is deleted, not merely emptied.
    fill(0);
    EXPECT_TRUE(app.Unregister());
    EXPECT_FALSE(QFile::exists(CProfile::GetFilePath()));
}

TEST_F(SettingsTest, ColoursFromTheProfile)
{
    CProfile::WriteInt(QStringLiteral("Colors"), QStringLiteral("Margin"), 0x123456);
    CProfile::WriteInt(QStringLiteral("Colors"), QStringLiteral("Spade"), 0x654321);   // not a profile colour
    CProfile::WriteInt(QStringLiteral("ScoreTable"), QStringLiteral("ShadeBack"), 0x010203);
    // This colour has no profile entry, so loading must put the default back over the value in
    // memory.
    app.m_colors[COLOR_CLUB] = 0xFFFFFF;

    // With false the profile entries are applied, including the shade kept in the ScoreTable
    // section.
    app.LoadColorSettings(false);
    EXPECT_EQ(app.m_colors[0], 0x123456u);
    EXPECT_EQ(app.m_colors[COLOR_SPADE], GetDefaultColor(COLOR_SPADE));
    EXPECT_EQ(app.m_colors[COLOR_CLUB], GetDefaultColor(COLOR_CLUB));
    EXPECT_EQ(app.m_colors[COLOR_SCORE_SHADE_BACK], 0x010203u);

    // With true the shade returns to its default although its profile entry is still there.
    app.LoadColorSettings(true);
    EXPECT_EQ(app.m_colors[COLOR_SCORE_SHADE_BACK], GetDefaultColor(COLOR_SCORE_SHADE_BACK));

    app.m_colors[5] = 0x00FF00;
    app.SaveColorSetting(5);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Colors"), QStringLiteral("CheckLine"), 0), 0x00FF00);
    // Index 5 is stored under the name CheckLine. Index 6 cannot be saved to the profile, so it is
    // refused with an exception.
    EXPECT_THROW(app.SaveColorSetting(6), CInvalidArgException);
}

TEST_F(SettingsTest, MonospaceFaceIsChosenOnce)
{
    // fonts-liberation2 makes Courier New resolve through its metric alias.
    EXPECT_TRUE(FontFaceResolves(QStringLiteral("Liberation Mono")));
    EXPECT_FALSE(FontFaceResolves(QStringLiteral("No Such Face Qv")));
    EXPECT_FALSE(FontFaceResolves(QString()));
    const QString face = app.GetMonospaceFont();
    EXPECT_EQ(face, QStringLiteral("Courier New"));
    EXPECT_TRUE(app.m_dwAppFlags & AF_MONOSPACE_CHOSEN);
    // Replacing the remembered face while the flag is set proves that the second call returns the
    // stored name and does not choose again.
    app.m_strMonospaceFace = QStringLiteral("kept");
    EXPECT_EQ(app.GetMonospaceFont(), QStringLiteral("kept"));
}

TEST_F(SettingsTest, FoldersOfOutsidePrograms)
{
    // Without a configured directory the program path is empty rather than a relative
    // Binaries/bigdealx.
    EXPECT_EQ(GetBigDealPath(true), QString());
    CProfile::WriteString(QStringLiteral("Settings"), QStringLiteral("BigDealDirectory"), QStringLiteral("/opt/bigdeal/"));
    EXPECT_EQ(GetBigDealPath(false), QStringLiteral("/opt/bigdeal/"));
    // False returns the directory as it was stored; true appends the program's place below it,
    // without doubling the slash already at the end.
    EXPECT_EQ(GetBigDealPath(true), QStringLiteral("/opt/bigdeal/Binaries/bigdealx"));
    // No entry exists yet, so this is the built-in default; the entry written next overrides it.
    EXPECT_EQ(GetGibDirectory(), QStringLiteral("/opt/GIB"));
    CProfile::WriteString(QStringLiteral("Settings"), QStringLiteral("GibDirectory"), QStringLiteral("/srv/gib"));
    EXPECT_EQ(GetGibDirectory(), QStringLiteral("/srv/gib"));
    EXPECT_TRUE(GetLogoDirectory().endsWith(QStringLiteral("/QVLogoImages"))) << GetLogoDirectory().toStdString();
}
