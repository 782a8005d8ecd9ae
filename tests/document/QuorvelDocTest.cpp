/*
 * Drives a document object through creation, editing, opening, saving and layout defaults, and
 * checks both its own fields and what it asked of its surroundings. Documents depend on global
 * state: the first one alive becomes g_pDoc and the current game host, later ones are secondary,
 * and the installed fake host and reporter record hints, selector calls and messages. Documents
 * are locals of the tests, so they begin after the fixture and end before it. The settings file is
 * shared as well, and is removed before and after each test.
 */
#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "document/QuorvelDoc.h"
#include "platform/Profile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <new>
#include <sys/resource.h>

namespace {

// A document with a recording host, a reporter, and a settings file that
// starts empty.
class QuorvelDocTest : public ::testing::Test
{
protected:
    QuorvelDocTest() { QFile::remove(CProfile::GetFilePath()); }
    ~QuorvelDocTest() override { QFile::remove(CProfile::GetFilePath()); }

    // ASSERT macros return from the function they stand in, so it has to return void, and a
    // failure here ends only this helper: the test goes on. The bytes are in the file on return
    // because the QFile is closed when it goes out of scope.
    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    CRecordingReporter m_reporter;
    CFakeDocumentHost m_host;
    QTemporaryDir m_dir;
};

// In PBN an Event that starts with ## also holds for the games after it. The second board has no
// Event of its own, so it must read "Club Night", without the two signs.
const char kTwoBoards[] =
    "% PBN 2.1\r\n"
    "[Event \"##Club Night\"]\r\n"
    "[Board \"1\"]\r\n"
    "[Deal \"N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32\"]\r\n"
    "\r\n"
    "[Board \"2\"]\r\n";

} // namespace

TEST_F(QuorvelDocTest, FirstDocumentIsMainLaterOnesSecondary)
{
    // A document still alive from elsewhere would make the one below secondary and the checks
    // after it meaningless.
    ASSERT_EQ(g_pDoc, nullptr);
    {
        CQuorvelDoc main;
        EXPECT_EQ(g_pDoc, &main);
        EXPECT_FALSE(main.IsSecondary());
        EXPECT_EQ(CPBNGameHost::Current(), &main);
        {
            const int lookups = m_host.selectorLookups;
            const int fills = m_host.selectorFills;
            CQuorvelDoc second;
            EXPECT_TRUE(second.IsSecondary());
            EXPECT_EQ(g_pDoc, &main);
            EXPECT_EQ(CPBNGameHost::Current(), &main);
            second.NewGame();
            second.RefillBoardCombo();
            second.SetCurrentBoard(0, SCB_SELECT);
            second.OnNewDocument();
            // The selector belongs to the main document.
            EXPECT_EQ(m_host.selectorLookups, lookups);
            EXPECT_EQ(m_host.selectorFills, fills);
            EXPECT_EQ(second.m_nCurGame, 0);
            ASSERT_FALSE(m_host.hintDocs.empty());
            // The selector is spared but the views are not: the secondary document still sends its
            // hints, with itself as their document.
            EXPECT_EQ(m_host.hintDocs.back(), &second);
        }
        EXPECT_EQ(g_pDoc, &main);
    }
    EXPECT_EQ(g_pDoc, nullptr);
    EXPECT_EQ(CPBNGameHost::Current(), nullptr);
}

TEST_F(QuorvelDocTest, ModificationCountersAndStamps)
{
    CQuorvelDoc doc;
    EXPECT_FALSE(doc.IsModified());
    doc.m_dwDocFlags |= DF_STATS_CURRENT;
    const int schedules = m_host.recoverySchedules;
    doc.SetModifiedFlag();
    doc.SetModifiedFlag();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.m_nModCount, 2);
    // The count tells how many changes there were, while the stamp names the present state, which
    // RestoreModStamp further down moves back and forth past the saved one.
    EXPECT_EQ(doc.m_nModStamp, 2);
    EXPECT_EQ(doc.m_nSavedModStamp, 0);
    EXPECT_FALSE(doc.m_dwDocFlags & DF_STATS_CURRENT);
    EXPECT_EQ(m_host.recoverySchedules, schedules + 2);

    doc.SetModifiedFlag(false);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.m_nSavedModStamp, 2);

    // Suspended tracking changes neither the counters nor the flag.
    doc.m_dwDocFlags |= DF_NO_TRACKING;
    doc.SetModifiedFlag();
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.m_nModCount, 2);
    EXPECT_EQ(doc.m_nModStamp, 2);
    doc.m_dwDocFlags &= ~DF_NO_TRACKING;

    // A change, then undone back to the saved stamp: not modified; redone:
    // modified again. The count never goes down.
    doc.SetModifiedFlag();
    EXPECT_EQ(doc.m_nModStamp, 3);
    doc.RestoreModStamp(2);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.m_nModCount, 3);
    doc.RestoreModStamp(3);
    EXPECT_TRUE(doc.IsModified());

    // The counter stops at its limit instead of wrapping to used stamps.
    doc.m_nModCount = INT_MAX;
    doc.SetModifiedFlag();
    EXPECT_EQ(doc.m_nModCount, INT_MAX);
    EXPECT_EQ(doc.m_nModStamp, INT_MAX);

    doc.DeleteContents();
    EXPECT_EQ(doc.m_nModCount, 0);
    EXPECT_EQ(doc.m_nModStamp, 0);
    EXPECT_EQ(doc.m_nSavedModStamp, 0);
}

TEST_F(QuorvelDocTest, BoardsAreAddedInsertedAndLookedUp)
{
    CQuorvelDoc doc;
    CPBNGame* a = doc.NewGame();
    CPBNGame* c = doc.NewGame();
    doc.SetCurrentBoard(1, SCB_INDEX_ONLY);
    // The index goes in as the place for the new board and comes out as the place after it: 1
    // becomes 2, so repeated calls with the same variable insert boards in order.
    int at = 1;
    CPBNGame* b = doc.NewGame(&at);
    EXPECT_EQ(at, 2);
    ASSERT_EQ(doc.GetGameCount(), 3);
    EXPECT_EQ(doc.GetGame(0), a);
    EXPECT_EQ(doc.GetGame(1), b);
    EXPECT_EQ(doc.GetGame(2), c);
    EXPECT_EQ(doc.GetGame(3), nullptr);
    EXPECT_EQ(doc.GetGame(-1), nullptr);
    // The current board keeps its index in step with its place.
    EXPECT_EQ(doc.m_pCurGame, c);
    EXPECT_EQ(doc.m_nCurGame, 2);

    // A place past the end is brought back to it: with three boards 99 means index 3, and 4 comes
    // out.
    at = 99;
    CPBNGame* d = doc.NewGame(&at);
    EXPECT_EQ(doc.GetGame(3), d);
    EXPECT_EQ(at, 4);

    for (int i = 3; i >= 0; --i)
        EXPECT_EQ(doc.IndexOfGame(doc.GetGame(i)), i);
    CPBNGame stranger;
    EXPECT_EQ(doc.IndexOfGame(&stranger), -1);
    EXPECT_EQ(doc.IndexOfGame(nullptr), -1);
}

TEST_F(QuorvelDocTest, SetCurrentBoardClampsSelectsAndTellsTheHost)
{
    CQuorvelDoc doc;
    for (int i = 0; i < 10; ++i)
        doc.NewGame();

    // The call returns the index that was current before, here -1 because adding boards selects
    // none, and 1000 is limited to the last of the ten boards, 9.
    EXPECT_EQ(doc.SetCurrentBoard(1000, SCB_SELECT, HINT_LOADED), -1);
    EXPECT_EQ(doc.m_nCurGame, 9);
    EXPECT_EQ(doc.m_pCurGame, doc.GetGame(9));
    EXPECT_EQ(m_host.selectorCurrent, 9);
    EXPECT_EQ(m_host.hints.back(), 0x20000u | 0x2000u | 0x4000u | 0x8000u);
    // Selected without a selection: the caret at the end of the Final Commentary.
    EXPECT_EQ(doc.m_selection.m_nSection, 8);
    // INT_MAX means the end of the text, whatever its length, and anchor and caret being equal
    // means that nothing is marked.
    EXPECT_EQ(doc.m_selection.m_nAnchor, INT_MAX);
    EXPECT_EQ(doc.m_selection.m_nCaret, INT_MAX);
    EXPECT_EQ(doc.m_selection.m_nOrigin, INT_MAX);
    EXPECT_EQ(doc.m_selection.m_nNote, -1);

    CTextSelection given;
    given.m_nSection = 5;
    given.m_nAnchor = 2;
    given.m_nCaret = 4;
    doc.m_dwDocFlags |= DF_VALIDATING_ALL;
    // The cast is needed because 0x80000000 does not fit in an int as it stands. The call returns
    // 9, the board left behind, and takes over the given selection as it is instead of putting the
    // caret at the end.
    EXPECT_EQ(doc.SetCurrentBoard(3, SCB_NAVIGATE | static_cast<int>(0x80000000u), 0, &given), 9);
    EXPECT_EQ(m_host.hints.back(), 0x2000u | 0x10000u);
    EXPECT_EQ(doc.m_selection, given);
    EXPECT_FALSE(doc.m_dwDocFlags & DF_VALIDATING_ALL);

    const std::size_t updates = m_host.hints.size();
    // The index -5 becomes -1, which means no current board. SCB_INDEX_ONLY changes the index and
    // the pointer but sends no hint, as the unchanged count shows.
    EXPECT_EQ(doc.SetCurrentBoard(-5, SCB_INDEX_ONLY), 3);
    EXPECT_EQ(doc.m_nCurGame, -1);
    EXPECT_EQ(doc.m_pCurGame, nullptr);
    EXPECT_EQ(m_host.hints.size(), updates);

    // Without a board there is no text to put the caret in, so the positions are -1 and the
    // section falls back to 0.
    doc.SetCurrentBoard(-1, SCB_SELECT);
    EXPECT_EQ(doc.m_selection.m_nAnchor, -1);
    EXPECT_EQ(doc.m_selection.m_nCaret, -1);
    EXPECT_EQ(doc.m_selection.m_nSection, 0);

    // Without a selector the document notes that it has none.
    m_host.hasSelector = false;
    doc.SetCurrentBoard(2, SCB_SELECT);
    EXPECT_TRUE(doc.m_dwDocFlags & DF_NO_SELECTOR);
    m_host.hasSelector = true;
    // Refilling looks for the selector anew: once it is found the flag is dropped, all ten labels
    // are filled in and board 2 is marked as current.
    doc.RefillBoardCombo();
    EXPECT_FALSE(doc.m_dwDocFlags & DF_NO_SELECTOR);
    EXPECT_EQ(m_host.selectorLabels.size(), 10);
    EXPECT_EQ(m_host.selectorCurrent, 2);
}

TEST_F(QuorvelDocTest, ConstructionReadsTheProfile)
{
    // The settings must be in the file before the document is made, since its constructor is what
    // reads them.
    CProfile::WriteInt(QStringLiteral("Debug"), QStringLiteral("ParseAlert"), 1);
    CProfile::WriteInt(QStringLiteral("HandRecordTitles"), QStringLiteral("Compatibility"), 1);
    CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("HidePlayedCards"), 1);
    CProfile::WriteString(QStringLiteral("FindDialog"), QStringLiteral("FindString"), QStringLiteral("\\S AK"));
    CProfile::WriteInt(QStringLiteral("FindDialog"), QStringLiteral("FindFlags"), 6);
    CQuorvelDoc doc;
    EXPECT_EQ(doc.m_dwDocFlags & (DF_PARSE_ALERTS | DF_TITLES_COMPAT | DF_HIDE_PLAYED),
              DF_PARSE_ALERTS | DF_TITLES_COMPAT | DF_HIDE_PLAYED);
    EXPECT_EQ(doc.m_strFindString, QStringLiteral("\\S AK"));
    EXPECT_EQ(doc.m_nFindFlags, 6);
    EXPECT_EQ(doc.m_nFindFlagsQV, 0);

    // A secondary document takes the alert settings, not the main one's.
    CQuorvelDoc second;
    EXPECT_TRUE(second.m_dwDocFlags & DF_PARSE_ALERTS);
    EXPECT_FALSE(second.m_dwDocFlags & DF_HIDE_PLAYED);
    EXPECT_TRUE(second.m_strFindString.isEmpty());
}

TEST_F(QuorvelDocTest, LayoutDefaultsFromTheProfileOrBuiltIn)
{
    CQuorvelDoc doc;
    // Exactly four numbers are accepted, with blanks around them; three, five or a letter among
    // them give 1000 on all sides, not a mix of read and default margins. The same document runs
    // through all cases, so the 1000s also show that the margins of the case before are replaced.
    const struct {
        const char* margins;
        CInchRect expected;
    } cases[] = {
        {"500,750,1250,2000", {500, 750, 1250, 2000}},
        {" 500 , 750 ,1250, 2000 ", {500, 750, 1250, 2000}},
        {"500,750,1250", {1000, 1000, 1000, 1000}},
        {"500,750,1250,2000,9", {1000, 1000, 1000, 1000}},
        {"500,x,1250,2000", {1000, 1000, 1000, 1000}},
        {"", {1000, 1000, 1000, 1000}},
    };
    for (const auto& c : cases) {
        CProfile::WriteString(QStringLiteral("Settings"), QStringLiteral("Margins"), QString::fromUtf8(c.margins));
        doc.LoadLayoutDefaults(true, false);
        EXPECT_EQ(doc.m_rcMargins, c.expected) << c.margins;
        EXPECT_EQ(doc.m_rcDefaultMargins, c.expected) << c.margins;
    }

    CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("GutterLines"), 1);
    CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("EventSpacing"), 3);
    CProfile::WriteInt(QStringLiteral("ScoreTable"), QStringLiteral("FixedPitch"), 1);
    CProfile::WriteInt(QStringLiteral("ScoreTable"), QStringLiteral("Shade"), 0);
    CProfile::WriteInt(QStringLiteral("Colors"), QStringLiteral("Margin"), 0x123456);
    // The bits and fields set here to odd values must be replaced by the load, not merged with it.
    // GutterLines 1 turns on both gutter options and Shade 0 takes away the shading; centering and
    // the border are on although nothing was written for them.
    doc.m_dwOptions = 0xFFFFFFFF;
    doc.m_nLayoutKind = 18;
    doc.m_nGutterWidth = 7;
    doc.m_nParaIndent = 4;
    doc.m_strTitleLogo = QStringLiteral("logo.png");
    m_host.SetColor(COLOR_SPADE, 0x0000FF);
    m_host.SetLandscape(true);
    doc.LoadLayoutDefaults(true, false);
    EXPECT_EQ(doc.m_dwOptions, QVO_CENTER | QVO_GUTTERH | QVO_GUTTERV | QVO_STFIXEDPITCH | QVO_STBORDER);
    EXPECT_EQ(doc.m_nEventSpacing, 3);
    EXPECT_EQ(doc.m_nParaIndent, 0);
    EXPECT_EQ(doc.m_nLayoutKind, 1);
    EXPECT_EQ(doc.m_nGutterWidth, 500);
    EXPECT_TRUE(doc.m_strTitleLogo.isEmpty());
    EXPECT_EQ(m_host.GetColor(COLOR_MARGIN), 0x123456u);
    EXPECT_EQ(m_host.GetColor(COLOR_SPADE), 0u);
    EXPECT_FALSE(m_host.IsLandscape());

    // Without the profile: the built-in defaults.
    doc.LoadLayoutDefaults(false, false);
    // The settings file still holds the values written above, so these results show that it is not
    // consulted.
    EXPECT_EQ(doc.m_dwOptions, QVO_CENTER | QVO_STBORDER | QVO_STSHADE);
    EXPECT_EQ(doc.m_nEventSpacing, 0);
    EXPECT_EQ(doc.m_rcMargins, (CInchRect{1000, 1000, 1000, 1000}));
    EXPECT_EQ(m_host.GetColor(COLOR_MARGIN), GetDefaultColor(COLOR_MARGIN));
}

TEST_F(QuorvelDocTest, VirtualPrinterKeepsThePaperUntilTheDocumentIsReset)
{
    CQuorvelDoc doc;
    // What a file says of its paper is kept without a printer.
    EXPECT_TRUE(m_host.SetPaperInfo(CPaperInfo{9, 2100, 2970}));
    EXPECT_EQ(m_host.GetPaperInfo(), (CPaperInfo{9, 2100, 2970}));
    EXPECT_FALSE(m_host.SetPaperInfo(CPaperInfo{9, 0, 0}));
    EXPECT_EQ(m_host.GetPaperInfo(), (CPaperInfo{9, 2100, 2970}));
    // A new document goes back to the stored paper, with nothing of the
    // last one's left.
    doc.ResetDocument();
    EXPECT_EQ(m_host.GetPaperInfo(), CPaperInfo());

    // A secondary document (a paste, an embedding) leaves the program's
    // printer and colours as the main document's file set them.
    m_host.SetPaperInfo(CPaperInfo{9, 2100, 2970});
    m_host.SetLandscape(true);
    m_host.SetColor(COLOR_HEART, 0x00FF00);
    {
        // It is secondary because doc is still alive; its reset and its clearing must touch
        // neither paper, orientation nor colour.
        CQuorvelDoc second;
        second.ResetDocument();
        second.DeleteContents();
    }
    EXPECT_EQ(m_host.GetPaperInfo(), (CPaperInfo{9, 2100, 2970}));
    EXPECT_TRUE(m_host.IsLandscape());
    EXPECT_EQ(m_host.GetColor(COLOR_HEART), 0x00FF00u);
}

TEST_F(QuorvelDocTest, HostDefaultsStandAlone)
{
    // A plain host, not the recording one of the fixture: the answers checked here are the base
    // class's own.
    CDocumentHost host;
    EXPECT_EQ(host.GetVersionTitle(), QStringLiteral("Quorvel Version 6.0"));
    EXPECT_TRUE(host.GetSettingsFilePath().endsWith(QStringLiteral("/Orvenna/Quorvel/QVSettings.pbn")))
        << host.GetSettingsFilePath().toStdString();
    // Qt's test mode for standard paths puts .qttest into the path, so the tests stay away from
    // the user's own settings.
    EXPECT_TRUE(host.GetSettingsFilePath().contains(QStringLiteral(".qttest")));
    EXPECT_FALSE(host.FindBoardSelector());
    EXPECT_EQ(host.GetEditingLayout(), nullptr);
    // Red is in the low byte, green in the next and blue in the third: 207, 226, 243.
    EXPECT_EQ(host.GetColor(COLOR_NAVBAR_BACK), 207u | (226u << 8) | (243u << 16));
    EXPECT_EQ(GetColorName(COLOR_SCORE_SHADE_BACK), QStringLiteral("ScoreShadeBackground"));
    // COLOR_COUNT is not a colour itself: its name is empty, but asking for its value throws.
    EXPECT_TRUE(GetColorName(COLOR_COUNT).isEmpty());
    EXPECT_THROW(host.GetColor(COLOR_COUNT), CInvalidArgException);
}

// Each role is installed on its own: a dialog host installed over the
// fixture's host takes that role alone, and every role goes back to the host
// installed before when its installer ends.
TEST_F(QuorvelDocTest, HostRolesAreInstalledOneByOne)
{
    CDialogHost dialogs;
    {
        const ScopedDialogHost scope(dialogs);
        EXPECT_EQ(&CDialogHost::Current(), &dialogs);
        EXPECT_EQ(&CFrameHost::Current(), static_cast<CFrameHost*>(&m_host));
        EXPECT_EQ(&CAppServices::Current(), static_cast<CAppServices*>(&m_host));
        // Constructing a fake host installs it for its roles, here also over the dialog host. It
        // ends before scope does, the reverse of the order they were made in, so each puts back
        // the host it had covered.
        CFakeDocumentHost inner;
        EXPECT_EQ(&CDialogHost::Current(), static_cast<CDialogHost*>(&inner));
        EXPECT_EQ(&CViewHost::Current(), static_cast<CViewHost*>(&inner));
        EXPECT_EQ(&CPrinterHost::Current(), static_cast<CPrinterHost*>(&inner));
    }
    EXPECT_EQ(&CDialogHost::Current(), static_cast<CDialogHost*>(&m_host));
    EXPECT_EQ(&CViewHost::Current(), static_cast<CViewHost*>(&m_host));
    EXPECT_EQ(&CPrinterHost::Current(), static_cast<CPrinterHost*>(&m_host));
}

TEST_F(QuorvelDocTest, SaveAndLoadFailuresAreReportedWithTheirTexts)
{
    CQuorvelDoc doc;
    const QString path = QStringLiteral("/some/folder/hands.pbn");
    const struct {
        // Holding the errors as exception_ptr lets one table mix types; rethrowing gives the
        // document the real type behind the std::exception reference, by which the text is chosen.
        std::exception_ptr error;
        bool saving;
        const char* text;   // null: no message
    } cases[] = {
        {std::make_exception_ptr(CUserException()), false, nullptr},
        {std::make_exception_ptr(CArchiveException(CArchiveException::endOfFile, path)), false,
         "hands.pbn\nUnexpected file format."},
        {std::make_exception_ptr(CArchiveException(CArchiveException::badSchema, path)), true,
         "hands.pbn\nUnexpected file format."},
        {std::make_exception_ptr(CArchiveException(CArchiveException::genericException, path)), false,
         "Failed to open document."},
        {std::make_exception_ptr(CArchiveException(CArchiveException::genericException, path)), true,
         "Failed to save document."},
        {std::make_exception_ptr(CFileException(CFileException::fileNotFound, 0, path)), false,
         "/some/folder/hands.pbn was not found."},
        {std::make_exception_ptr(std::bad_alloc()), true, "Failed to save document."},
    };
    // CUserException brings up no message. Archive errors about the format name the file without
    // its folder, a file not found gives the whole path, and errors with no text of their own use
    // the one for saving or opening that is passed in.
    for (const auto& c : cases) {
        m_reporter.messages.clear();
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception& e) {
            doc.ReportSaveLoadException(path, e, c.saving,
                                        c.saving ? IDS_FAILED_TO_SAVE_DOC : IDS_FAILED_TO_OPEN_DOC);
        }
        if (!c.text) {
            EXPECT_TRUE(m_reporter.messages.empty());
            continue;
        }
        ASSERT_EQ(m_reporter.messages.size(), 1u) << c.text;
        EXPECT_EQ(m_reporter.messages[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(m_reporter.messages[0].type & MB_ICONMASK, MB_ICONERROR);
    }
}

TEST_F(QuorvelDocTest, NewDocumentHasOneEmptyBoardSelected)
{
    CQuorvelDoc doc;
    doc.NewGame();
    doc.SetModifiedFlag();
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_EQ(doc.GetGameCount(), 1);
    EXPECT_EQ(doc.GetGame(0)->GetTagValue(TAG_DEAL), QStringLiteral("N:... ... ... ..."));
    EXPECT_EQ(doc.m_nCurGame, 0);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.m_nModStamp, 0);
    EXPECT_TRUE(m_host.hints.back() & HINT_LOADED);
    EXPECT_EQ(m_host.selectorLabels.size(), 1);
    ASSERT_FALSE(m_host.recoverySaves.empty());
    EXPECT_TRUE(m_host.recoverySaves.back());
}

TEST_F(QuorvelDocTest, OpenSaveAndReopen)
{
    const QString path = m_dir.filePath(QStringLiteral("club.pbn"));
    WriteFile(path, kTwoBoards);
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path)) << (m_reporter.messages.empty() ? "" : m_reporter.messages[0].text.toStdString());
    ASSERT_EQ(doc.GetGameCount(), 2);
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_FALSE(doc.m_dwDocFlags & DF_OPENING);
    EXPECT_EQ(doc.GetTagValue(TAG_EVENT, 1), QStringLiteral("Club Night"));

    doc.GetGame(1)->SetTagValue(TAG_SITE, QStringLiteral("Oslo"), true);
    doc.SetModifiedFlag();
    const QString copy = m_dir.filePath(QStringLiteral("copy.pbn"));
    m_host.hints.clear();
    ASSERT_TRUE(doc.OnSaveDocument(copy));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.m_nSavedModStamp, doc.m_nModStamp);
    ASSERT_FALSE(m_host.hints.empty());
    EXPECT_EQ(m_host.hints.back(), HINT_SAVED);
    ASSERT_FALSE(m_host.recoverySaves.empty());
    EXPECT_FALSE(m_host.recoverySaves.back());
    EXPECT_TRUE(m_reporter.messages.empty());

    // The copy is read by another document, so the value must come from the file and not from
    // memory.
    CQuorvelDoc second;
    ASSERT_TRUE(second.LoadFile(copy));
    ASSERT_EQ(second.GetGameCount(), 2);
    EXPECT_EQ(second.GetGame(1)->GetTagValue(TAG_SITE), QStringLiteral("Oslo"));
    const QByteArray saved = ReadWholeFile(copy);
    EXPECT_FALSE(saved.endsWith('\0'));
}

TEST_F(QuorvelDocTest, OpenFailureIsReportedAndLeavesTheDocumentEmpty)
{
    CQuorvelDoc doc;
    // The board is there so that a failed open can be seen to empty the document: the old contents
    // are not put back.
    doc.NewGame();
    const QString missing = m_dir.filePath(QStringLiteral("missing.pbn"));
    EXPECT_FALSE(doc.OnOpenDocument(missing));
    EXPECT_EQ(doc.GetGameCount(), 0);
    EXPECT_FALSE(doc.m_dwDocFlags & DF_OPENING);
    ASSERT_EQ(m_reporter.messages.size(), 1u);
    EXPECT_TRUE(m_reporter.messages[0].text.contains(QStringLiteral("missing.pbn was not found")));

    m_reporter.messages.clear();
    EXPECT_FALSE(doc.LoadFile(missing));
    ASSERT_EQ(m_reporter.messages.size(), 1u);
    EXPECT_TRUE(m_reporter.messages[0].text.contains(QStringLiteral("missing.pbn")));
}

TEST_F(QuorvelDocTest, FailedSaveKeepsTheOldFileAndTheModifiedState)
{
    const QString path = m_dir.filePath(QStringLiteral("keep.pbn"));
    const QByteArray old = "% old file\r\n";
    WriteFile(path, old);

    CQuorvelDoc doc;
    // Fifty names of 42 characters alone make 2100 bytes, well above the limit of 512 set below.
    for (int i = 0; i < 50; ++i) {
        CPBNGame* game = doc.NewGame();
        game->SetTagValue(TAG_EVENT, QStringLiteral("A long event name that makes the file grow"), true);
    }
    doc.SetModifiedFlag();

    // A file size limit below the document's size makes every write fail
    // part way, as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default the system ends a process that writes past the limit; with the signal ignored the
    // write returns an error instead, which the save can handle.
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard one stays, so the old value can be set again
    // afterwards.
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved_ok = doc.OnSaveDocument(path);
    // Both are put back before any check can leave the test, as later tests and the output of the
    // test program would otherwise run under the small limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_NE(doc.m_nSavedModStamp, doc.m_nModStamp);
    EXPECT_EQ(ReadWholeFile(path), old);
    ASSERT_EQ(m_reporter.messages.size(), 1u);
    EXPECT_EQ(m_reporter.messages[0].type & MB_ICONMASK, MB_ICONERROR);
    // Nothing left behind beside the file.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.pbn")});

    // A folder that does not exist: reported, nothing written.
    m_reporter.messages.clear();
    EXPECT_FALSE(doc.SaveFile(m_dir.filePath(QStringLiteral("no/such/folder.pbn"))));
    EXPECT_EQ(m_reporter.messages.size(), 1u);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(QuorvelDocTest, LayoutInvalidationFollowsTheFontSlot)
{
    CQuorvelDoc doc;
    CPBNGame* a = doc.NewGame();
    CPBNGame* b = doc.NewGame();
    a->SetTagValue(TAG_AUCTION, QStringLiteral("N"), true);
    a->AddNoteLine(TAG_AUCTION, QStringLiteral("1:strong"));
    ASSERT_NE(a->GetNote(TAG_AUCTION, 0), nullptr);
    // Marks everything as laid out by hand, so that a 0 found after a call shows what that call
    // cleared. Only a has a note, hence the single line for it after the loop.
    auto layAllOut = [&] {
        for (CPBNGame* game : {a, b}) {
            game->EventLayout().m_nLaidOut = 1;
            game->DiagramLayout().m_nLaidOut = 1;
            for (auto& layout : game->CommentaryLayouts())
                layout.m_nLaidOut = 1;
            for (auto& measured : game->m_measured)
                measured.m_bValid = 1;
        }
        a->GetNote(TAG_AUCTION, 0)->m_layout.m_nLaidOut = 1;
    };

    layAllOut();
    // Slot 1 reaches the diagram, the note and the measured sizes of the one game given; its event
    // and commentary stay.
    doc.InvalidateFontLayouts(1, *a);
    EXPECT_EQ(a->DiagramLayout().m_nLaidOut, 0);
    EXPECT_EQ(a->GetNote(TAG_AUCTION, 0)->m_layout.m_nLaidOut, 0);
    EXPECT_EQ(a->EventLayout().m_nLaidOut, 1);
    EXPECT_EQ(a->CommentaryLayouts()[2].m_nLaidOut, 1);
    EXPECT_EQ(a->m_measured[0].m_bValid, 0);
    EXPECT_EQ(b->m_measured[0].m_bValid, 1);

    layAllOut();
    // The game passed is the one left out; slot 3 clears the commentary of the other but not its
    // event.
    doc.InvalidateOtherLayouts(3, a);
    EXPECT_EQ(a->CommentaryLayouts()[0].m_nLaidOut, 1);
    EXPECT_EQ(b->CommentaryLayouts()[0].m_nLaidOut, 0);
    EXPECT_EQ(b->EventLayout().m_nLaidOut, 1);

    layAllOut();
    doc.InvalidateAllLayouts();
    for (CPBNGame* game : {a, b}) {
        EXPECT_EQ(game->EventLayout().m_nLaidOut, 0);
        EXPECT_EQ(game->DiagramLayout().m_nLaidOut, 0);
        EXPECT_EQ(game->CommentaryLayouts()[3].m_nLaidOut, 0);
        EXPECT_EQ(game->m_measured[1].m_bValid, 0);
    }

    layAllOut();
    doc.ClearCachedLayoutSizes();
    EXPECT_EQ(b->m_measured[1].m_bValid, 0);
    EXPECT_EQ(b->EventLayout().m_nLaidOut, 1);
}
