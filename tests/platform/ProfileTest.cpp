/*
 * Exercises the CProfile settings store against a real INI file on disk: its location, its answers
 * for missing or malformed values, exact round trips, deletion, and when the file is rewritten.
 * The tests go through CProfile's static calls and, where the file itself matters, prepare or
 * inspect it directly with QFile, stat or QSettings. They share one file, so the fixture removes
 * it around each test, and runs in parallel on the same folder would disturb one another.
 */
#include "TestSupport.h"

#include "platform/Profile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Every test starts without a settings file.
class ProfileTest : public ::testing::Test
{
protected:
    // remove returns false when there is no file, which is normal here, so the result is not
    // checked.
    void SetUp() override { QFile::remove(CProfile::GetFilePath()); }
    void TearDown() override { QFile::remove(CProfile::GetFilePath()); }
};

} // namespace

TEST_F(ProfileTest, FileLivesInTheTestFolderUnderTheCompanyName)
{
    const QString path = CProfile::GetFilePath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Orvenna/Quorvel.conf"))) << path.toStdString();
    // Test mode keeps the user's own settings out of reach.
    EXPECT_TRUE(path.contains(QStringLiteral(".qttest"))) << path.toStdString();
}

TEST_F(ProfileTest, AbsentValuesGiveTheCallersDefault)
{
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("RecoverySave"), 5000), 5000);
    EXPECT_EQ(CProfile::GetString(QStringLiteral("Settings"), QStringLiteral("Printer"), QStringLiteral("x")),
              QStringLiteral("x"));
    // Without a default argument the result is a null QString, not merely an empty one, so a
    // caller can tell an absent value from a present one.
    EXPECT_TRUE(CProfile::GetString(QStringLiteral("Settings"), QStringLiteral("Printer")).isNull());
}

TEST_F(ProfileTest, ValuesRoundTripWithTheirNamesExactly)
{
    struct Case {
        QString section, name, value;
    };
    // The samples carry characters with a meaning in INI syntax: quotes, commas, a semicolon, an
    // equals sign, a backslash and a percent sign, besides non-ASCII text, a colon in a name and
    // blanks in a section.
    const Case strings[] = {
        {QStringLiteral("Settings"), QStringLiteral("Font:Commenatry"), QStringLiteral("\"Times New Roman\",12,400,0")},
        {QStringLiteral("Settings"), QStringLiteral("Margins"), QStringLiteral("1000,750,1000,750")},
        {QStringLiteral("Recent Layout List"), QStringLiteral("File1"), QStringLiteral("/home/a b/Layout;1.pbn")},
        {QStringLiteral("FindDialog"), QStringLiteral("FindString"), QStringLiteral("K\u2660 = caf\u00e9 \\n %1")},
        {QStringLiteral("FindDialog"), QStringLiteral("Empty"), QString()},
    };
    for (const Case& c : strings)
        ASSERT_TRUE(CProfile::WriteString(c.section, c.name, c.value)) << c.name.toStdString();
    ASSERT_TRUE(CProfile::WriteInt(QStringLiteral("Colors"), QStringLiteral("Margin"), 0x8080FF));
    ASSERT_TRUE(CProfile::WriteInt(QStringLiteral("Debug"), QStringLiteral("ParseAlert"), -7));
    ASSERT_TRUE(QFileInfo::exists(CProfile::GetFilePath()));

    // The default differs from each stored value, so a lost entry shows up. This matters most for
    // "Empty", which would otherwise pass unwritten. QString's == treats null and empty as equal,
    // so either may come back.
    for (const Case& c : strings)
        EXPECT_EQ(CProfile::GetString(c.section, c.name, QStringLiteral("default")), c.value) << c.name.toStdString();
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Colors"), QStringLiteral("Margin"), 0), 0x8080FF);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Debug"), QStringLiteral("ParseAlert"), 0), -7);
    // Names are exact: another case is another value.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Debug"), QStringLiteral("parsealert"), 3), 3);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("debug"), QStringLiteral("ParseAlert"), 3), 3);
}

TEST_F(ProfileTest, HandEditedValuesAreReadSafely)
{
    const QString path = CProfile::GetFilePath();
    // This test writes the file by hand before any CProfile write, and opening a QFile does not
    // create missing folders.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Settings]\n"
               "Margins=1000, 500,1000,500\n"
               "EventSpacing=twelve\n"
               "GutterLines= 1 \n"
               "Huge=99999999999999999999\n"
               "Colour=4294967295\n");
    // Closing flushes QFile's buffer; the reads below could otherwise miss the text.
    file.close();

    // An unquoted list reads back as its items joined by commas (the INI
    // reader drops the blanks around each item).
    EXPECT_EQ(CProfile::GetString(QStringLiteral("Settings"), QStringLiteral("Margins")),
              QStringLiteral("1000,500,1000,500"));
    // Text that is not a number gives the caller's default, 4, rather than 0.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("EventSpacing"), 4), 4);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("GutterLines"), 0), 1);
    // Twenty nines exceed even 64 bits, so the default is returned instead of a clamped or wrapped
    // number. 4294967295 below is 2^32 - 1, which still fits in 32 bits: all bits set, hence -1 as
    // a signed int.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("Huge"), 9), 9);
    // A double word written unsigned reads as the same 32 bits.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("Colour"), 0), -1);
}

TEST_F(ProfileTest, DeleteRemovesOneValueOrASection)
{
    CProfile::WriteInt(QStringLiteral("Workspace"), QStringLiteral("A"), 1);
    CProfile::WriteInt(QStringLiteral("Workspace"), QStringLiteral("B"), 2);
    CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("Printer"), 3);

    ASSERT_TRUE(CProfile::DeleteValue(QStringLiteral("Workspace"), QStringLiteral("A")));
    // A held 1, so getting the default 0 means the entry is gone.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Workspace"), QStringLiteral("A"), 0), 0);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Workspace"), QStringLiteral("B"), 0), 2);

    // B is still present at this point, so the section has something to lose; the value under
    // "Settings" must survive.
    ASSERT_TRUE(CProfile::DeleteSection(QStringLiteral("Workspace")));
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Workspace"), QStringLiteral("B"), 0), 0);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("Printer"), 0), 3);
}

TEST_F(ProfileTest, TheFileIsWrittenOnlyForAChangeAndOnceForAGroup)
{
    const QString path = CProfile::GetFilePath();
    // Every write puts a new file in place: its inode tells a rewrite.
    auto inode = [&] {
        struct stat info {};
        // A failed stat gives 0, which the ASSERT_NE below rejects; otherwise two failures would
        // compare equal and pass for an untouched file.
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    ASSERT_TRUE(CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("RecoverySave"), 5000));
    ASSERT_TRUE(CProfile::WriteString(QStringLiteral("Settings"), QStringLiteral("ProductVersion"), QStringLiteral("6.0")));
    // Taken after both setup writes, as each of them changes the file and so may change the inode.
    const ino_t written = inode();
    ASSERT_NE(written, ino_t(0));

    // What the file holds already, or lacks already: untouched.
    EXPECT_TRUE(CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("RecoverySave"), 5000));
    EXPECT_TRUE(CProfile::WriteString(QStringLiteral("Settings"), QStringLiteral("ProductVersion"), QStringLiteral("6.0")));
    // Deleting something that does not exist counts as success, yet must not cause a write.
    EXPECT_TRUE(CProfile::DeleteValue(QStringLiteral("Settings"), QStringLiteral("WindowRect")));
    EXPECT_TRUE(CProfile::DeleteSection(QStringLiteral("Workspace")));
    EXPECT_EQ(inode(), written);

    // A group's changes wait for its end and go in one write.
    {
        CProfileWriteGroup group;
        EXPECT_TRUE(CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("RecoverySave"), 7000));
        EXPECT_TRUE(CProfile::DeleteValue(QStringLiteral("Settings"), QStringLiteral("ProductVersion")));
        {
            // Groups nest: the end of the inner one leaves its change pending with the outer one,
            // as the unchanged inode below shows.
            CProfileWriteGroup inner;
            EXPECT_TRUE(CProfile::WriteString(QStringLiteral("Colors"), QStringLiteral("Margin"), QStringLiteral("1")));
        }
        EXPECT_EQ(inode(), written);
        // Reads see the group's values meanwhile.
        EXPECT_EQ(CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("RecoverySave"), 0), 7000);
        // Ended explicitly because End reports whether the write succeeded, which a destructor
        // cannot return.
        EXPECT_TRUE(group.End());
    }
    EXPECT_NE(inode(), written);
    // Reads the file through QSettings rather than CProfile's getters, since those also answered
    // from the group before anything was written.
    QSettings file(path, QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("Settings/RecoverySave")).toString(), QStringLiteral("7000"));
    EXPECT_FALSE(file.contains(QStringLiteral("Settings/ProductVersion")));
    EXPECT_EQ(file.value(QStringLiteral("Colors/Margin")).toString(), QStringLiteral("1"));
}
