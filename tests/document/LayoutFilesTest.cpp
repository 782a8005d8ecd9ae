// Layout files: a layout written and read back is the same layout; a layout
// file that holds boards is never overwritten without a warning, whatever
// other files (the default layout) were written or read meanwhile; a read
// that fails says so; the recent list; the save-file dialog of the exports.

#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "document/PBNWriter.h"
#include "document/QuorvelDoc.h"
#include "platform/Profile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs a real CQuorvelDoc against a fake host, a recording reporter and a temporary folder, and
// checks what its layout commands do to fields, files, profile entries, dialogs and messages. Each
// test starts from a new document with an empty undo stack, calls load, save, reset or prompt
// methods in turn, and then compares the document and the recorded calls. The profile and the
// settings file, which holds the saved default layout, lie outside the document and would carry
// over from test to test, so the fixture deletes both before and after. Steps within a test build
// on each other, so their order matters.
class CFixedClock : public CWriterClock
{
public:
    // The explicit UTC offset of 0 makes this the same instant on every machine, whatever its
    // local time zone.
    QDateTime Now() const override { return QDateTime(QDate(2025, 3, 1), QTime(12, 0, 0), Qt::OffsetFromUTC, 0); }

private:
    // The initialiser runs once the CWriterClock base is complete, and the member is destroyed
    // before that base, so the scope lies wholly within the clock's life.
    ScopedWriterClock m_scope{*this};
};

// One header that sets margins and one board. The four margins all differ, from each other and
// from the built-in 1000, so a swapped side or a layout that was not read shows up.
const char kBoards[] = "% PBN 2.1\r\n%Margins 111,222,333,444\r\n\r\n"
                       "[Event \"Club\"]\r\n[Board \"1\"]\r\n[Deal \"N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 "
                       "765.876.876.7654 432.5432.5432.32\"]\r\n\r\n";

class LayoutFilesTest : public ::testing::Test
{
protected:
    LayoutFilesTest()
    {
        // Both files must go before OnNewDocument runs, because a new document takes its layout
        // from a saved default if there is one.
        QFile::remove(CProfile::GetFilePath());
        QFile::remove(m_host.GetSettingsFilePath());
        m_doc.OnNewDocument();
        // Tests count undo steps from zero, so nothing from the set-up may remain on the stacks.
        m_doc.ClearUndoStacks();
    }
    ~LayoutFilesTest() override
    {
        // Members outlive the destructor body, so the host can still be asked for its path here.
        QFile::remove(CProfile::GetFilePath());
        QFile::remove(m_host.GetSettingsFilePath());
    }

    // Builds a name only; no file is made. The files a test puts there vanish with m_dir.
    QString Path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    // A failed ASSERT leaves only this helper, not the test that called it. The file is closed
    // when the helper returns, so the document can open it at once.
    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        // The settings folder of a fresh home does not exist yet.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        // Opened without the Text flag, so the CR LF pairs of kBoards reach the disk unchanged.
        // The warning test later compares the file byte for byte.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Sets a layout that differs from every default.
    void SetOddLayout()
    {
        // Four different values again, so that no two sides can be exchanged unnoticed.
        m_doc.m_rcMargins = CInchRect{750, 500, 1250, 600};
        m_doc.m_nLayoutKind = 9;
        m_doc.m_nGutterWidth = 300;
        m_doc.m_nGutterHeight = 400;
        // An assignment, not an OR: every option bit not named here is switched off.
        m_doc.m_dwOptions = QVO_GUTTERH | QVO_PAGEHEADER | QVO_JUSTIFY | QVO_STSHADE;
        m_doc.m_nEventSpacing = 7;
        m_doc.m_nShowBoardLabels = 1;
        // The accented letter gives the file a character outside ASCII; the test expects it as the
        // UTF-8 bytes C3 A9.
        m_doc.m_pageFooter.SetText(0, 1, QStringLiteral("Page \u00e9"));
        m_doc.m_strTitleLogo = QStringLiteral("logo.png");
        // The text holds a backslash followed by the letter n, not a line break.
        m_doc.m_strTitleBoxText = QStringLiteral("Welcome\\nto the club");
        // Set only so that the test can see that such lines stay out of a layout file.
        m_doc.m_unknownHeaderLines = QStringList{QStringLiteral("%Unknown kept line")};
    }

    CFixedClock m_clock;
    CRecordingReporter m_reporter;
    CFakeDocumentHost m_host;
    CQuorvelDoc m_doc;
    QTemporaryDir m_dir;
};

// Writes the layout, resets the document, reads the file and writes it again. Comparing the two
// files covers the fields that have no check of their own here.
TEST_F(LayoutFilesTest, ALayoutWrittenAndReadBackIsTheSameLayout)
{
    SetOddLayout();
    const QString first = Path("layout.pbn");
    ASSERT_TRUE(m_doc.SaveLayoutFile(first));
    const QByteArray bytes = ReadWholeFile(first);
    EXPECT_TRUE(bytes.startsWith("% PBN 2.1\r\n% EXPORT\r\n%Content-type: text/x-pbn; charset=UTF-8\r\n"));
    EXPECT_TRUE(bytes.contains("%Margins 750,500,1250,600\r\n"));
    EXPECT_TRUE(bytes.contains("%HRTitleLogo \"logo.png\"\r\n"));
    EXPECT_TRUE(bytes.contains("Page \xc3\xa9"));        // UTF-8
    EXPECT_FALSE(bytes.contains("Unknown kept line"));
    // Every PBN tag opens with a square bracket, so its absence shows that no board was written.
    EXPECT_FALSE(bytes.contains('['));
    EXPECT_EQ(m_host.frameMessages.last(), QStringLiteral("Layout Saved"));

    // Back to the built-in layout, then the file again.
    m_doc.OnLoadFactoryDefaultLayout();
    // Proves the reset took effect; otherwise the values checked after the load could simply be
    // those still in memory.
    EXPECT_EQ(m_doc.m_rcMargins, (CInchRect{1000, 1000, 1000, 1000}));
    EXPECT_EQ(m_doc.m_nLayoutKind, 1);
    EXPECT_TRUE(m_doc.m_strLayoutPath.isEmpty());
    m_doc.m_unknownHeaderLines.clear();
    ASSERT_TRUE(m_doc.LoadLayoutFile(first));
    EXPECT_EQ(m_doc.m_strLayoutPath, first);
    // A load sets the default margins along with the current ones.
    EXPECT_EQ(m_doc.m_rcDefaultMargins, (CInchRect{750, 500, 1250, 600}));
    EXPECT_EQ(m_doc.GetGameCount(), 1);
    EXPECT_FALSE(m_doc.m_dwDocFlags & DF_LAYOUT_HAD_BOARDS);
    const QString second = Path("again.pbn");
    ASSERT_TRUE(m_doc.SaveLayoutFile(second));
    // Any field lost or altered on the way in would make the second file differ from the first.
    EXPECT_EQ(ReadWholeFile(second), bytes);

    // One undo step, labelled; undoing it gives back the factory layout.
    ASSERT_EQ(m_doc.m_undo.size(), 2u);
    EXPECT_EQ(m_doc.m_undo.back().GetLabel(), QStringLiteral("Load Layout"));
    // The two steps are the factory reset and the load; the saves added none. One undo therefore
    // lands on the factory layout, not on the odd one.
    m_doc.OnEditUndo();
    EXPECT_EQ(m_doc.m_rcMargins, (CInchRect{1000, 1000, 1000, 1000}));
    EXPECT_EQ(m_doc.m_nLayoutKind, 1);
    EXPECT_TRUE(m_reporter.messages.empty());
}

// DF_LAYOUT_HAD_BOARDS describes the file at m_strLayoutPath. It is set by the load, outlasts work
// on the default layout, and is cleared only once that file has been overwritten.
TEST_F(LayoutFilesTest, SaveWarnsBeforeOverwritingALayoutFileWithBoards)
{
    const QString path = Path("boards.pbn");
    WriteFile(path, kBoards);
    ASSERT_TRUE(m_doc.LoadLayoutFile(path));
    EXPECT_EQ(m_doc.GetGameCount(), 1);     // the file's board is not added
    EXPECT_EQ(m_doc.m_rcMargins, (CInchRect{111, 222, 333, 444}));
    EXPECT_TRUE(m_doc.m_dwDocFlags & DF_LAYOUT_HAD_BOARDS);

    // Saving the default layout, and a reset reading it, say nothing about
    // the file at the layout path: the warning stays.
    m_doc.SaveLayoutAsDefault();
    // The margins checked after OnNewDocument come from this file; without it they would be 1000.
    ASSERT_TRUE(QFile::exists(m_host.GetSettingsFilePath()));
    EXPECT_EQ(m_doc.m_strLayoutPath, path);
    m_doc.OnNewDocument();
    EXPECT_EQ(m_doc.m_rcMargins, (CInchRect{111, 222, 333, 444}));     // from the default layout
    EXPECT_TRUE(m_doc.m_dwDocFlags & DF_LAYOUT_HAD_BOARDS);

    // Cancel (also the default answer) keeps the boards.
    m_reporter.answers = {IDCANCEL};
    m_doc.OnSaveLayout();
    // Exactly one message also shows that the load, the default save and the new document asked
    // nothing.
    ASSERT_EQ(m_reporter.messages.size(), 1u);
    EXPECT_EQ(m_reporter.messages[0].text,
              QStringLiteral("The loaded layout file, %1, contains one or more boards.\r\n\r\nIf the layout is re-saved "
                             "to this file, those boards will be lost.\r\n")
                  .arg(path));
    // The second of the two buttons is Cancel, so pressing Enter without reading keeps the boards.
    EXPECT_EQ(m_reporter.messages[0].type, unsigned(MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2 | MB_HELP));
    EXPECT_EQ(m_reporter.messages[0].helpId, -98014);
    EXPECT_EQ(ReadWholeFile(path), QByteArray(kBoards));

    // OK overwrites; the file then holds no boards and the next save asks nothing.
    m_reporter.answers = {IDOK};
    m_doc.OnSaveLayout();
    EXPECT_FALSE(ReadWholeFile(path).contains("[Board"));
    EXPECT_FALSE(m_doc.m_dwDocFlags & DF_LAYOUT_HAD_BOARDS);
    m_doc.OnSaveLayout();
    // One question was cancelled and one accepted; the third save adds none.
    EXPECT_EQ(m_reporter.messages.size(), 2u);
}

// The reverse of the test above: here the default layout holds the board and the file at the
// layout path does not.
TEST_F(LayoutFilesTest, ReadingTheDefaultLayoutWithBoardsDoesNotMakeTheLayoutFileWarn)
{
    WriteFile(m_host.GetSettingsFilePath(), kBoards);
    const QString path = Path("plain.pbn");
    ASSERT_TRUE(m_doc.SaveLayoutFile(path));
    ASSERT_TRUE(m_doc.LoadLayoutFile(path));
    EXPECT_FALSE(m_doc.m_dwDocFlags & DF_LAYOUT_HAD_BOARDS);
    m_doc.OnNewDocument();
    m_doc.OnLoadDefaultLayout();
    // Set by hand because LoadLayoutFile would judge the flag afresh. This way the save meets the
    // flag just as the default layout's read left it.
    m_doc.m_strLayoutPath = path;
    EXPECT_FALSE(m_doc.m_dwDocFlags & DF_LAYOUT_HAD_BOARDS);
    m_doc.OnSaveLayout();
    EXPECT_TRUE(m_reporter.messages.empty());
}

TEST_F(LayoutFilesTest, ALoadThatFailsReturnsFalseAndKeepsTheLayoutPath)
{
    const QString good = Path("good.pbn");
    ASSERT_TRUE(m_doc.SaveLayoutFile(good));
    ASSERT_TRUE(m_doc.LoadLayoutFile(good));
    // The baseline for showing that a failed load adds no undo step.
    const std::size_t steps = m_doc.m_undo.size();

    // Not there: the open error, no undo step.
    EXPECT_FALSE(m_doc.LoadLayoutFile(Path("missing.pbn")));
    ASSERT_EQ(m_reporter.messages.size(), 1u);
    EXPECT_EQ(m_reporter.messages[0].type, unsigned(MB_ICONERROR));
    EXPECT_EQ(m_doc.m_undo.size(), steps);

    // Opens but cannot be read (larger than any text): reported, false, the
    // layout path and its flag stay.
    const QString huge = Path("huge.pbn");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The cast comes before the addition, since INT_MAX + 2 would overflow an int. The inner
        // block closes the file before the document opens it.
        ASSERT_TRUE(file.resize(qint64(INT_MAX) + 2));
    }
    EXPECT_FALSE(m_doc.LoadLayoutFile(huge));
    EXPECT_EQ(m_reporter.messages.size(), 2u);
    EXPECT_EQ(m_doc.m_strLayoutPath, good);
    EXPECT_FALSE(m_doc.m_dwDocFlags & DF_LAYOUT_HAD_BOARDS);

    // ReadLayoutFile itself marks an unreadable file as one with boards.
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString error;
    // Called directly, the read sets the flag even though it fails, while the failed
    // LoadLayoutFile above left it clear. LoadLayoutFile thus has to keep the old flag when the
    // read fails, or a good layout path would begin to warn.
    EXPECT_FALSE(m_doc.ReadLayoutFile(file, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_LE(error.size(), 512);
    EXPECT_TRUE(m_doc.m_dwDocFlags & DF_LAYOUT_HAD_BOARDS);
}

TEST_F(LayoutFilesTest, LoadAndSaveDialogs)
{
    // Load without a path asks; cancel changes nothing.
    CProfile::WriteString(QStringLiteral("Board Layout"), QStringLiteral("LayoutLoadPath"), Path("last.pbn"));
    // The fake host's answer has not been set yet, and it counts as a cancelled dialog.
    EXPECT_FALSE(m_doc.LoadLayoutFile(QString()));
    ASSERT_EQ(m_host.fileDialogs.size(), 1u);
    EXPECT_TRUE(m_host.fileDialogs[0].m_bOpen);
    EXPECT_EQ(m_host.fileDialogs[0].m_strTitle, QStringLiteral("Load Layout..."));
    EXPECT_EQ(m_host.fileDialogs[0].m_strFilter, QStringLiteral("PBN Files (*.pbn)|*.pbn|All Files (*.*)|*.*||"));
    // The dialog opens on the path stored in the profile, not on an empty name.
    EXPECT_EQ(m_host.fileDialogs[0].m_strInitialPath, Path("last.pbn"));
    EXPECT_TRUE(m_doc.m_undo.empty());

    // Save As: the chosen file becomes the layout file and the newest recent entry.
    const QString chosen = Path("chosen.pbn");
    // Accepted, with the chosen path and error code 0.
    m_host.fileDialogAnswer = CFileDialogResult{true, chosen, 0};
    m_doc.OnSaveLayoutAs();
    EXPECT_EQ(m_host.fileDialogs.back().m_strTitle, QStringLiteral("Save Layout As"));
    EXPECT_FALSE(m_host.fileDialogs.back().m_bOpen);
    EXPECT_EQ(m_host.fileDialogs.back().m_strDefaultExtension, QStringLiteral("pbn"));
    EXPECT_TRUE(QFile::exists(chosen));
    EXPECT_EQ(m_doc.m_strLayoutPath, chosen);
    EXPECT_EQ(CProfile::GetString(QStringLiteral("Board Layout"), QStringLiteral("LayoutSavePath")), chosen);
    EXPECT_EQ(CProfile::GetString(QStringLiteral("Recent Layout List"), QStringLiteral("File1")), chosen);

    // F10 with a layout path writes there without asking.
    const std::size_t dialogs = m_host.fileDialogs.size();
    m_doc.OnSaveLayout();
    // An unchanged count means no dialog was opened.
    EXPECT_EQ(m_host.fileDialogs.size(), dialogs);
}

TEST_F(LayoutFilesTest, SaveAsDefaultRemovesTheOlderProfileDefaults)
{
    const QString settings = QStringLiteral("Settings");
    CProfile::WriteString(settings, QStringLiteral("Margins"), QStringLiteral("500,500,500,500"));
    CProfile::WriteInt(settings, QStringLiteral("SuitRender3"), 1);
    CProfile::WriteString(settings, QStringLiteral("Font:Commenatry"), QStringLiteral("x"));
    CProfile::WriteInt(QStringLiteral("ScoreTable"), QStringLiteral("Shade"), 0);
    // Shares the section with the old layout entries but is no part of a layout, so it has to
    // survive the save.
    CProfile::WriteInt(settings, QStringLiteral("InitDocFolder"), 1);
    m_doc.m_rcMargins = CInchRect{600, 700, 800, 900};
    m_doc.SaveLayoutAsDefault();
    // Saving the default does not turn the settings file into the current layout file.
    EXPECT_TRUE(m_doc.m_strLayoutPath.isEmpty());
    // The fallback -7 is none of the numbers stored above, so getting it back tells a removed
    // entry from a stored one. A fallback of 0 would hide a Shade entry left in place.
    for (const char* name : {"Margins", "SuitRender3", "Font:Commenatry"})
        EXPECT_EQ(CProfile::GetInt(settings, QLatin1String(name), -7), -7) << name;
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("ScoreTable"), QStringLiteral("Shade"), -7), -7);
    EXPECT_EQ(CProfile::GetInt(settings, QStringLiteral("InitDocFolder"), -7), 1);

    // A new document starts from the saved default; Factory Default ignores it.
    m_doc.OnNewDocument();
    EXPECT_EQ(m_doc.m_rcMargins, (CInchRect{600, 700, 800, 900}));
    m_doc.OnLoadFactoryDefaultLayout();
    EXPECT_EQ(m_doc.m_rcMargins, (CInchRect{1000, 1000, 1000, 1000}));
    m_doc.OnLoadDefaultLayout();
    EXPECT_EQ(m_doc.m_rcMargins, (CInchRect{600, 700, 800, 900}));
    EXPECT_EQ(m_doc.m_undo.back().GetLabel(), QStringLiteral("Load Default Layout"));
    EXPECT_TRUE(m_reporter.messages.empty());

    // Without the file: the profile defaults, no message.
    QFile::remove(m_host.GetSettingsFilePath());
    m_doc.OnLoadDefaultLayout();
    // The result is 1000 and not the 500 written at the start, because saving the default removed
    // the profile's Margins entry.
    EXPECT_EQ(m_doc.m_rcMargins, (CInchRect{1000, 1000, 1000, 1000}));
    EXPECT_TRUE(m_reporter.messages.empty());
}

// Loads more files than the list can hold, to check its length, its order and its copy in the
// profile.
TEST_F(LayoutFilesTest, RecentLayoutList)
{
    QStringList paths;
    for (int i = 0; i < 17; ++i) {
        paths.append(Path(qPrintable(QStringLiteral("layout%1.pbn").arg(i))));
        ASSERT_TRUE(m_doc.SaveLayoutFile(paths.back()));
        ASSERT_TRUE(m_doc.LoadLayoutFile(paths.back()));
    }
    ASSERT_TRUE(m_doc.LoadLayoutFile(paths[10]));     // again: moves to the front
    // A reference, so the later checks see the list as each load changes it.
    CRecentFileList& recent = m_doc.GetRecentLayouts();
    ASSERT_EQ(recent.GetCount(), 15);
    EXPECT_EQ(recent.GetEntry(0), paths[10]);
    EXPECT_EQ(recent.GetEntry(1), paths[16]);
    // After the loop the list runs from 16 down to 2, with 0 and 1 pushed out. Moving 10 to the
    // front gives 10, 16, 15 and so on, without a second 10, and still ends with 2.
    EXPECT_EQ(recent.GetEntry(14), paths[2]);
    EXPECT_EQ(CProfile::GetString(QStringLiteral("Recent Layout List"), QStringLiteral("File15")), paths[2]);
    // Profile names count from 1, so entry 14 is File15 and nothing may be stored beyond it.
    EXPECT_EQ(CProfile::GetString(QStringLiteral("Recent Layout List"), QStringLiteral("File16")), QString());

    // An entry loads and moves to the front; the update handler shows the
    // shortened entry.
    m_doc.OnRecentLayout(CQuorvelDoc::ID_RECENT_LAYOUT_FIRST + 1);
    EXPECT_EQ(m_doc.m_strLayoutPath, paths[16]);
    // The former front entry moves down one place.
    EXPECT_EQ(recent.GetEntry(1), paths[10]);
    CCmdUI item(CQuorvelDoc::ID_RECENT_LAYOUT_FIRST, true);
    m_doc.OnUpdateRecentLayout(item);
    EXPECT_TRUE(item.m_bEnabled);
    EXPECT_TRUE(item.m_strText.startsWith(QStringLiteral("&1 ")));
    EXPECT_TRUE(item.m_strText.endsWith(QStringLiteral("layout16.pbn")));
    // Three characters for the "&1 " prefix and 30 for the path, the limit also used in the
    // AbbreviatePath checks below.
    EXPECT_LE(item.m_strText.size(), 33);

    // During start-up (command-line layouts) nothing is remembered.
    m_host.startupFinished = false;
    ASSERT_TRUE(m_doc.LoadLayoutFile(paths[0]));
    // The load itself succeeds, but paths[0], which had dropped off the list, does not come back.
    EXPECT_EQ(recent.GetEntry(0), paths[16]);

    // 27 characters fit within 30, so the path is returned as it is.
    EXPECT_EQ(AbbreviatePath(QStringLiteral("/home/user/a/b/c/layout.pbn"), 30), QStringLiteral("/home/user/a/b/c/layout.pbn"));
    // 39 characters are too many. Only the first folder and the file name stay, which makes 20,
    // although "/home/user/.../summer.pbn" with its 25 would fit too.
    EXPECT_EQ(AbbreviatePath(QStringLiteral("/home/user/layouts/club/2024/summer.pbn"), 30),
              QStringLiteral("/home/.../summer.pbn"));
    // The file name is never cut: it has 38 characters and is returned whole, so a result can
    // exceed the limit.
    EXPECT_EQ(AbbreviatePath(QStringLiteral("/home/a-very-long-file-name-for-a-layout.pbn"), 30),
              QStringLiteral("a-very-long-file-name-for-a-layout.pbn"));
}

TEST_F(LayoutFilesTest, PromptForFileProposesTheNameInTheRememberedFolder)
{
    const QString docFolder = m_dir.filePath(QStringLiteral("docs"));
    const QString briFolder = m_dir.filePath(QStringLiteral("bri"));
    // Only the folder of the remembered path is used; the name old.bri must not be proposed.
    CProfile::WriteString(QStringLiteral("Format"), QStringLiteral("Pathbri"), briFolder + QStringLiteral("/old.bri"));
    struct Case {
        const char* documentPath;
        int initDocFolder;
        bool shift;
        QString expected;
    };
    // InitDocFolder and Shift cancel each other: exactly one of them selects the document's
    // folder, none or both the remembered one. Only the last extension is replaced, so week.12.pbn
    // becomes week.12.bri. A document without a path has no folder, which leaves the bare
    // Untitled.bri.
    const Case cases[] = {
        {"docs/club.pbn", 0, false, briFolder + QStringLiteral("/club.bri")},
        {"docs/club.pbn", 1, false, docFolder + QStringLiteral("/club.bri")},
        {"docs/club.pbn", 0, true, docFolder + QStringLiteral("/club.bri")},
        {"docs/club.pbn", 1, true, briFolder + QStringLiteral("/club.bri")},
        {"docs/week.12.pbn", 0, false, briFolder + QStringLiteral("/week.12.bri")},
        {"", 0, false, briFolder + QStringLiteral("/Untitled.bri")},
        {"", 1, false, QStringLiteral("Untitled.bri")},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since all rows share the same checks.
        SCOPED_TRACE(std::string(c.documentPath) + " " + std::to_string(c.initDocFolder) + (c.shift ? " shift" : ""));
        m_doc.SetPathName(*c.documentPath ? m_dir.filePath(QLatin1String(c.documentPath)) : QString());
        CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("InitDocFolder"), c.initDocFolder);
        m_host.shiftDown = c.shift;
        // Emptied for each row so that the count of one and index 0 refer to this call.
        m_host.fileDialogs.clear();
        // A leftover value, to show that a cancelled prompt empties the caller's string.
        QString path = QStringLiteral("stale");
        EXPECT_FALSE(m_doc.PromptForFile(path, QStringLiteral("Export BRI"), QStringLiteral("bri"),
                                         QStringLiteral("BRI Files")));
        EXPECT_TRUE(path.isEmpty());
        ASSERT_EQ(m_host.fileDialogs.size(), 1u);
        EXPECT_EQ(m_host.fileDialogs[0].m_strInitialPath, c.expected);
        EXPECT_EQ(m_host.fileDialogs[0].m_strTitle, QStringLiteral("Export BRI"));
        EXPECT_EQ(m_host.fileDialogs[0].m_strFilter, QStringLiteral("BRI Files (*.bri)|*.bri|All Files (*.*)|*.*||"));
        EXPECT_FALSE(m_host.fileDialogs[0].m_bOpen);
    }
    // Cancelling is no error: none of the rows reported anything.
    EXPECT_TRUE(m_reporter.messages.empty());

    // OK: the path, remembered for the format.
    const QString chosen = m_dir.filePath(QStringLiteral("out/new.bri"));
    m_host.fileDialogAnswer = CFileDialogResult{true, chosen, 0};
    QString path;
    EXPECT_TRUE(m_doc.PromptForFile(path, QStringLiteral("t"), QStringLiteral("bri"), QStringLiteral("d")));
    EXPECT_EQ(path, chosen);
    // The whole path is stored, under "Path" followed by the extension.
    EXPECT_EQ(CProfile::GetString(QStringLiteral("Format"), QStringLiteral("Pathbri")), chosen);

    // A failed dialog is reported with its code.
    m_host.fileDialogAnswer = CFileDialogResult{false, QString(), 0x3003};
    EXPECT_FALSE(m_doc.PromptForFile(path, QStringLiteral("t"), QStringLiteral("bri"), QStringLiteral("d")));
    // The string still held the path accepted before, so a failure clears it just as a cancel
    // does.
    EXPECT_TRUE(path.isEmpty());
    ASSERT_EQ(m_reporter.messages.size(), 1u);
    // The code is shown as eight hexadecimal digits, padded with zeros: 0x3003 becomes 0x00003003.
    EXPECT_EQ(m_reporter.messages[0].text, QStringLiteral("Common dialog error 0x00003003"));
}

} // namespace
