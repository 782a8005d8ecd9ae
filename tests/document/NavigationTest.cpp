/*
 * Drives a document through changes of its current board, lookup and labelling of its boards, the
 * check for gaps among the dealt numbers, and the navigation commands. Boards come either from
 * generated PBN text or from NewGame; a test then calls the document and compares its public
 * members with what the recording host and reporter saw. Host counters run on for the whole test,
 * so tests reset them or compare differences around the call of interest. Table-driven tests share
 * one document across rows and empty it, or set its state again, before each row. The settings
 * file is shared between tests, and label tests write IndexByPosition to it before the call that
 * has to see it.
 */
#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "document/QuorvelDoc.h"
#include "platform/Profile.h"

#include <QtCore/QFile>
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Four hands of 13 cards starting with North, suits in the order spades, hearts, diamonds, clubs;
// together they use each of the 52 cards once.
constexpr char kFullDeal[] = "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32";
// Only North's hand is given; a hyphen stands for a hand that is not specified.
constexpr char kPartialDeal[] = "N:AKQJ.AKQ.AKQ.AKQ - - -";

// One board of a test document: its Board, Section and Room values (null:
// no such tag), whether its deal is partial, whether a command made it.
struct CBoardSpec {
    // Goes into the tag as written, so it can hold text that is no number, such as "X" or "12
    // (2)". Null leaves the tag out, while an empty string would write an empty tag.
    const char* board = nullptr;
    const char* section = nullptr;
    const char* room = nullptr;
    // Picks kPartialDeal. After a board "2", a partial board read from a file becomes "B.2 p.2"
    // instead of "B.3".
    bool partial = false;
    // Sets QVF_MADE_BY_COMMAND, which makes a partial board count as a board of its own: after "7"
    // it is "B.8", not "B.7 p.2".
    bool madeByCommand = false;
};

// A document with a recording host and reporter, and a settings file that
// starts empty.
class NavigationTest : public ::testing::Test
{
protected:
    // The members are constructed before this body runs, so it is the previous test's destructor
    // that clears the file ahead of m_doc's construction. Removing it at both ends also covers a
    // test that a failed ASSERT ends before it writes a setting back.
    NavigationTest() { QFile::remove(CProfile::GetFilePath()); }
    ~NavigationTest() override { QFile::remove(CProfile::GetFilePath()); }

    // Reads the boards as a file would give them.
    void ReadBoards(const std::vector<CBoardSpec>& specs)
    {
        // Each board becomes one PBN game: an Event tag opens it and the empty line after Deal
        // ends it.
        QString text = QStringLiteral("% PBN 2.1\r\n");
        for (const CBoardSpec& spec : specs) {
            text += QStringLiteral("[Event \"\"]\r\n");
            if (spec.section)
                text += QStringLiteral("[Section \"%1\"]\r\n").arg(QLatin1String(spec.section));
            if (spec.board)
                text += QStringLiteral("[Board \"%1\"]\r\n").arg(QLatin1String(spec.board));
            if (spec.room)
                text += QStringLiteral("[Room \"%1\"]\r\n").arg(QLatin1String(spec.room));
            text += QStringLiteral("[Deal \"%1\"]\r\n\r\n").arg(QLatin1String(spec.partial ? kPartialDeal : kFullDeal));
        }
        m_text = text;
        // The count is checked before m_games is indexed by spec below. A failed ASSERT leaves
        // only this helper; the calling test goes on.
        ASSERT_EQ(m_doc.ReadPbn(m_text, nullptr, 0), int(specs.size()));
        // PBN text built here has no tag for this flag, so it is set on the boards after the read.
        // Labels have to be built after this point to take it into account.
        for (std::size_t i = 0; i < specs.size(); ++i)
            if (specs[i].madeByCommand)
                m_doc.m_games[i]->m_dwFlags |= QVF_MADE_BY_COMMAND;
    }

    void AddBoards(int count)
    {
        for (int i = 0; i < count; ++i)
            m_doc.NewGame();
    }

    // Rebuilds one kind of label and reads the field that belongs to it: m_strAnchorName for
    // anchors, m_strLabel for display. The two kinds number their duplicates separately, so one
    // cannot be derived from the other.
    QStringList Labels(bool anchorNames)
    {
        m_doc.BuildBoardLabels(anchorNames, true);
        QStringList labels;
        for (const auto& game : m_doc.m_games)
            labels << (anchorNames ? game->m_strAnchorName : game->m_strLabel);
        return labels;
    }

    // Members are built in this order and destroyed in reverse, so the reporter and the host exist
    // before m_doc and outlive it.
    CRecordingReporter m_reporter;
    CFakeDocumentHost m_host;
    CQuorvelDoc m_doc;
    // Keeps the text passed to ReadPbn alive after ReadBoards returns.
    QString m_text;
};

// ---- SetCurrentBoard ---------------------------------------------------------

TEST_F(NavigationTest, SetCurrentBoardClampsTheIndex)
{
    // With ten boards the valid results run from -1, no board, to 9. Anything above is cut to 9
    // and anything below to -1.
    AddBoards(10);
    const struct {
        int index;
        int expected;
    } cases[] = {{1000, 9}, {10, 9}, {9, 9}, {4, 4}, {0, 0}, {-1, -1}, {-5, -1}, {INT_MIN, -1}, {INT_MAX, 9}};
    for (const auto& c : cases) {
        // Read before the call, because SetCurrentBoard returns the index it replaces. Each row
        // starts from where the row before it ended: the second one starts at 9.
        const int previous = m_doc.m_nCurGame;
        EXPECT_EQ(m_doc.SetCurrentBoard(c.index, SCB_SELECT), previous) << c.index;
        EXPECT_EQ(m_doc.m_nCurGame, c.expected) << c.index;
        // The pointer has to follow the index, for -1 as well, where both sides must agree that
        // there is no board.
        EXPECT_EQ(m_doc.m_pCurGame, m_doc.GetGame(c.expected)) << c.index;
    }
}

TEST_F(NavigationTest, SetCurrentBoardInAnEmptyDocumentSelectsNone)
{
    // With no boards the highest index is itself -1, so even 0 ends as no selection.
    for (int index : {0, 5, -1}) {
        m_doc.SetCurrentBoard(index, SCB_SELECT);
        EXPECT_EQ(m_doc.m_nCurGame, -1);
        EXPECT_EQ(m_doc.m_pCurGame, nullptr);
        EXPECT_EQ(m_doc.m_selection.m_nAnchor, -1);
        EXPECT_EQ(m_doc.m_selection.m_nCaret, -1);
    }
}

// The mode decides which side effects follow a change of board. SCB_SELECT adds 0x8000 to the view
// hint and SCB_NAVIGATE adds 0x10000, both on top of 0x2000. The top bit of the mode drops 0x4000,
// so a plain SCB_SELECT sends 0xE000 and one with that bit sends 0xA000. The caller's extra hint
// is merged in, but it does not cause an update in a mode that sends none.
TEST_F(NavigationTest, SetCurrentBoardModesAndHints)
{
    AddBoards(3);
    const struct {
        int mode;
        unsigned extraHint;
        std::optional<unsigned> hint;   // none: no view update
        // Separate from selectionApplied because mode 4 moves the selector yet leaves the text
        // selection alone.
        bool selectorSelected;
        bool selectionApplied;
    } cases[] = {
        {SCB_SELECT, 0, 0x2000 | 0x8000 | 0x4000, true, true},
        {SCB_SELECT, 0x40000, 0x40000 | 0x2000 | 0x8000 | 0x4000, true, true},
        {SCB_NAVIGATE, 0, 0x2000 | 0x10000 | 0x4000, true, true},
        {int(0x80000000u) | SCB_SELECT, 0, 0x2000 | 0x8000, true, true},
        {int(0x80000000u) | SCB_NAVIGATE, 0x20000, 0x20000 | 0x2000 | 0x10000, true, true},
        {SCB_INDEX_ONLY, 0x40000, std::nullopt, false, false},
        {4, 0x40000, std::nullopt, true, false},
    };
    // The targets run 1, 2, 0, 1 and so on, so each row after the first asks for a board other
    // than the one the row before left current.
    int target = 0;
    for (const auto& c : cases) {
        target = (target + 1) % 3;
        m_host.hints.clear();
        m_host.frameMessages.clear();
        // These counters are not reset between rows, so their values are kept here and only the
        // differences are checked.
        const int selects = m_host.selectorSelects;
        const int schedules = m_host.recoverySchedules;
        const int closes = m_host.validationReportCloses;
        const int stateUpdates = m_host.commandStateUpdates;
        // Set again for each row, since applying a selection clears it and the next row would
        // otherwise have nothing to observe.
        m_doc.m_dwDocFlags |= DF_VALIDATING_ALL;
        CTextSelection marker;
        // An anchor that no row produces: an applied selection gives INT_MAX, so a surviving 77
        // shows that the selection was not touched.
        marker.m_nAnchor = 77;
        m_doc.m_selection = marker;

        m_doc.SetCurrentBoard(target, c.mode, c.extraHint);

        SCOPED_TRACE(c.mode);
        EXPECT_EQ(m_doc.m_nCurGame, target);
        if (c.hint) {
            ASSERT_EQ(m_host.hints.size(), 1u);
            EXPECT_EQ(m_host.hints[0], *c.hint);
        } else {
            EXPECT_TRUE(m_host.hints.empty());
        }
        EXPECT_EQ(m_host.selectorSelects - selects, c.selectorSelected ? 1 : 0);
        if (c.selectorSelected) {
            EXPECT_EQ(m_host.selectorCurrent, target);
        }
        // The recovery save is armed in every mode.
        EXPECT_GE(m_host.recoverySchedules - schedules, 1);
        // Closing the validation report, refreshing the command states and clearing
        // DF_VALIDATING_ALL go together with applying the selection. The modes that only move the
        // index or the selector do none of them.
        EXPECT_EQ(m_host.validationReportCloses - closes, c.selectionApplied ? 1 : 0);
        EXPECT_EQ(m_host.commandStateUpdates - stateUpdates, c.selectionApplied ? 1 : 0);
        EXPECT_EQ((m_doc.m_dwDocFlags & DF_VALIDATING_ALL) != 0, !c.selectionApplied);
        if (c.selectionApplied) {
            // An empty status message; the caret at the end of the Final Commentary.
            EXPECT_EQ(m_host.frameMessages, QStringList{QString()});
            // Only the last kind is compared, because frameMessageKinds is not cleared between
            // rows as frameMessages is.
            EXPECT_EQ(m_host.frameMessageKinds.back(), 3);
            EXPECT_EQ(m_doc.m_selection.m_nSection, 8);
            // The end of the text is stored as INT_MAX and is not cut to the actual length here.
            EXPECT_EQ(m_doc.m_selection.m_nAnchor, INT_MAX);
            EXPECT_EQ(m_doc.m_selection.m_nCaret, INT_MAX);
            EXPECT_EQ(m_doc.m_selection.m_nOrigin, INT_MAX);
            EXPECT_EQ(m_doc.m_selection.m_nNote, -1);
            EXPECT_EQ(m_doc.m_selection.m_nHeadingSeat, -1);
        } else {
            EXPECT_TRUE(m_host.frameMessages.isEmpty());
            EXPECT_EQ(m_doc.m_selection, marker);
        }
    }
}

TEST_F(NavigationTest, SetCurrentBoardTakesAGivenSelection)
{
    AddBoards(2);
    CTextSelection selection;
    selection.m_nAnchor = 3;
    selection.m_nCaret = 7;
    selection.m_nSection = 2;
    selection.m_nNote = 1;
    // A selection passed in is stored field for field in place of the default caret at the end of
    // the Final Commentary.
    m_doc.SetCurrentBoard(1, SCB_SELECT, 0, &selection);
    EXPECT_EQ(m_doc.m_selection, selection);

    // Without a board a given selection is not used.
    m_doc.SetCurrentBoard(-1, SCB_SELECT, 0, &selection);
    EXPECT_EQ(m_doc.m_selection.m_nAnchor, -1);
    EXPECT_EQ(m_doc.m_selection.m_nCaret, -1);
}

TEST_F(NavigationTest, MissingSelectorIsRemembered)
{
    AddBoards(2);
    // Without a selector the board still changes, but the document sets DF_NO_SELECTOR and
    // GetBoardCombo yields nothing.
    m_host.hasSelector = false;
    m_doc.SetCurrentBoard(1, SCB_SELECT);
    EXPECT_TRUE(m_doc.m_dwDocFlags & DF_NO_SELECTOR);
    EXPECT_FALSE(m_doc.GetBoardCombo());

    m_host.hasSelector = true;
    // The refill is what finds the selector again and clears the flag.
    m_doc.RefillBoardCombo();
    EXPECT_FALSE(m_doc.m_dwDocFlags & DF_NO_SELECTOR);
    EXPECT_TRUE(m_doc.GetBoardCombo());
}

// ---- IndexOfGame -------------------------------------------------------------

TEST_F(NavigationTest, IndexOfGameFindsBoardsInAnyOrder)
{
    AddBoards(6);
    EXPECT_EQ(m_doc.IndexOfGame(nullptr), -1);
    CPBNGame stranger;
    EXPECT_EQ(m_doc.IndexOfGame(&stranger), -1);
    // The order covers steps forward, the same board twice, steps back and jumps, so a position
    // remembered from the last lookup is tried from each direction.
    for (int i : {0, 1, 2, 3, 4, 5, 5, 3, 0, 4, 1})
        EXPECT_EQ(m_doc.IndexOfGame(m_doc.m_games[std::size_t(i)].get()), i);
    // Asked again now that lookups have filled the cache: a board outside the document must still
    // give -1.
    EXPECT_EQ(m_doc.IndexOfGame(&stranger), -1);
}

TEST_F(NavigationTest, IndexOfGameCacheStaysInsideAShrunkenList)
{
    AddBoards(10);
    // The cache remembers the last board; the list then loses its tail.
    ASSERT_EQ(m_doc.IndexOfGame(m_doc.m_games[9].get()), 9);
    // Clears the current board first, as shrinking the list destroys the boards from index 3 on
    // and m_pCurGame must not be left pointing at one of them. SCB_INDEX_ONLY does so without a
    // view update.
    m_doc.SetCurrentBoard(-1, SCB_INDEX_ONLY);
    m_doc.m_games.resize(3);
    // The remembered position 9 now lies past the end of a list of three, so the search has to
    // bring it back into range before reading there.
    for (int i : {0, 2, 1})
        EXPECT_EQ(m_doc.IndexOfGame(m_doc.m_games[std::size_t(i)].get()), i);

    // Another document's lookups do not disturb this one's.
    CQuorvelDoc other;
    // Leaves the other document's last lookup at 19. A position shared between documents would
    // send the next search in m_doc far past its three boards.
    for (int i = 0; i < 20; ++i)
        other.NewGame();
    EXPECT_EQ(other.IndexOfGame(other.m_games[19].get()), 19);
    EXPECT_EQ(m_doc.IndexOfGame(m_doc.m_games[2].get()), 2);
    EXPECT_EQ(m_doc.IndexOfGame(other.m_games[19].get()), -1);
}

// ---- Labels ------------------------------------------------------------------

TEST_F(NavigationTest, BoardLabels)
{
    // A board with no Board tag gets "B." and a number one above what the label before it reads
    // as; a label that reads as no number, such as "X", restarts at "B.1". Numbers too large for
    // int stop at 2147483647, so the next counted board cannot go higher: it repeats
    // "B.2147483647" and gets " (2)" as a duplicate.
    const struct {
        const char* name;
        std::vector<CBoardSpec> boards;
        // Section and board number are joined, and the room follows after a space with its own
        // trailing spaces removed. A duplicate gets the next free count: with "12 (2)" already
        // present, two boards "12" become "12" and "12 (3)".
        QStringList display;
        // Anchor names start with "Board" and lose spaces and parentheses, and a duplicate is
        // marked with a colon. "12 (2)" therefore becomes "Board122", which leaves "Board12:2"
        // free for the second "12" although its display label is "12 (3)".
        QStringList anchors;
    } cases[] = {
        {"a board without a number continues the count",
         {{"1"}, {"2"}, {}, {"4"}},
         {"1", "2", "B.3", "4"},
         {"Board1", "Board2", "BoardB.3", "Board4"}},
        {"a partial deal read from a file is a further page",
         {{"1"}, {"2"}, {nullptr, nullptr, nullptr, true}, {"4"}},
         {"1", "2", "B.2 p.2", "4"},
         {"Board1", "Board2", "BoardB.2p.2", "Board4"}},
        {"after a further page a full deal is the next board",
         {{"1"}, {"2"}, {nullptr, nullptr, nullptr, true}, {}},
         {"1", "2", "B.2 p.2", "B.3"},
         {"Board1", "Board2", "BoardB.2p.2", "BoardB.3"}},
        {"pages count on",
         {{}, {nullptr, nullptr, nullptr, true}, {nullptr, nullptr, nullptr, true}, {}},
         {"B.1", "B.1 p.2", "B.1 p.3", "B.2"},
         {"BoardB.1", "BoardB.1p.2", "BoardB.1p.3", "BoardB.2"}},
        {"a partial board made by a command is the next board",
         {{"7"}, {nullptr, nullptr, nullptr, true, true}},
         {"7", "B.8"},
         {"Board7", "BoardB.8"}},
        {"duplicates are numbered",
         {{"12"}, {"12"}, {"12"}},
         {"12", "12 (2)", "12 (3)"},
         {"Board12", "Board12:2", "Board12:3"}},
        {"a suffix already taken is skipped",
         {{"12 (2)"}, {"12"}, {"12"}},
         {"12 (2)", "12", "12 (3)"},
         {"Board122", "Board12", "Board12:2"}},
        {"section and room",
         {{"12", "A"}, {"12", "A", "Closed"}, {"12", "B", "Open  "}},
         {"A12", "A12 Closed", "B12 Open"},
         {"BoardA12", "BoardA12Closed", "BoardB12Open"}},
        {"a room after a counted label",
         {{"3", nullptr, "Open"}, {nullptr, nullptr, "Open"}},
         {"3 Open", "B.4 Open"},
         {"Board3Open", "BoardB.4Open"}},
        {"a label that reads no number starts again at 1",
         {{"X"}, {}},
         {"X", "B.1"},
         {"BoardX", "BoardB.1"}},
        {"numbers past the int range saturate",
         {{"99999999999999999999"}, {}, {"B.99999999999 p.99999999999"}, {nullptr, nullptr, nullptr, true}, {}},
         {"99999999999999999999", "B.2147483647", "B.99999999999 p.99999999999", "B.2147483647 p.2147483647",
          "B.2147483647 (2)"},
         {"Board99999999999999999999", "BoardB.2147483647", "BoardB.99999999999p.99999999999",
          "BoardB.2147483647p.2147483647", "BoardB.2147483647:2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_doc.DeleteContents();
        ReadBoards(c.boards);
        // Anchor names first: they must not depend on display labels built before.
        EXPECT_EQ(Labels(true), c.anchors);
        EXPECT_EQ(Labels(false), c.display);
    }
}

// Many copies of one label among labels that look like its numbered copies:
// each copy takes the next count that no label has, display and anchor
// names alike, and a taken label counts its own copies.
TEST_F(NavigationTest, ManyCopiesSkipTakenCounts)
{
    // These stand before the copies of "5". Four of them occupy the display counts 3, 4, 7 and
    // 100, "5 (3) (2)" looks like a copy of "5 (3)", and "5:4" occupies an anchor count.
    const std::vector<std::string> taken = {"5 (3)", "5 (4)", "5 (7)", "5 (100)", "5 (3) (2)", "5:4"};
    // Large enough for the counting to run past 100, the highest count taken.
    constexpr int kCopies = 500;
    std::vector<CBoardSpec> boards;
    QStringList display;
    QStringList anchors = {"Board53", "Board54", "Board57", "Board5100", "Board532", "Board5:4"};
    // Bound by reference so that c_str() points into the strings of taken, which live until the
    // test ends; the specs keep only the pointer.
    for (const std::string& label : taken) {
        boards.push_back({label.c_str()});
        display << QString::fromStdString(label);
    }
    // Skipping four counts, the 500 display labels end at "5 (504)".
    for (int n = 1, made = 0; made < kCopies; ++n) {
        if (n == 3 || n == 4 || n == 7 || n == 100)
            continue;
        boards.push_back({"5"});
        display << (n == 1 ? QStringLiteral("5") : QStringLiteral("5 (%1)").arg(n));
        ++made;
    }
    // Among the anchor names only count 4 is taken, by "Board5:4". This loop therefore gives 499
    // names, and the 500th is Board5:501, added after it.
    for (int n = 1; n <= kCopies; ++n) {
        if (n != 4)
            anchors << (n == 1 ? QStringLiteral("Board5") : QStringLiteral("Board5:%1").arg(n));
    }
    anchors << QStringLiteral("Board5:%1").arg(kCopies + 1);
    // "5 (3)" and "5 (3) (2)" both exist, so two more copies continue at (3) and (4). Their
    // anchors start at :2, because "5 (3) (2)" became "Board532" and does not stand in the way.
    boards.push_back({"5 (3)"});
    boards.push_back({"5 (3)"});
    display << "5 (3) (3)" << "5 (3) (4)";
    anchors << "Board53:2" << "Board53:3";

    ReadBoards(boards);
    EXPECT_EQ(Labels(true), anchors);
    EXPECT_EQ(Labels(false), display);
}

TEST_F(NavigationTest, IndexByPositionNumbersBoardsInOrder)
{
    ReadBoards({{"12"}, {"12"}, {}});
    // With the setting on, labels come from the position alone, so the two boards "12" need no
    // duplicate count.
    ASSERT_TRUE(CProfile::WriteInt(QStringLiteral("Debug"), QStringLiteral("IndexByPosition"), 1));
    QStringList labels;
    m_doc.GetBoardLabels(labels);
    EXPECT_EQ(labels, (QStringList{"# 1", "# 2", "# 3"}));

    ASSERT_TRUE(CProfile::WriteInt(QStringLiteral("Debug"), QStringLiteral("IndexByPosition"), 0));
    // The same list is passed again and must be replaced, not extended. The third board is now
    // "B.13", counting on from the 12 of the label before it.
    m_doc.GetBoardLabels(labels);
    EXPECT_EQ(labels, (QStringList{"12", "12 (2)", "B.13"}));
}

TEST_F(NavigationTest, GetBoardLabelLeavesOutAloneOutOfRange)
{
    ReadBoards({{"5"}});
    m_doc.BuildBoardLabels(false, true);
    QString out = QStringLiteral("kept");
    // With a single board, 1 is the first index past the end. The caller's string has to come back
    // unchanged in each of these cases.
    for (int index : {-1, 1, INT_MAX}) {
        m_doc.GetBoardLabel(out, index);
        EXPECT_EQ(out, QStringLiteral("kept"));
    }
    m_doc.GetBoardLabel(out, 0);
    EXPECT_EQ(out, QStringLiteral("5"));
}

TEST_F(NavigationTest, RefillBoardComboFillsTheSelector)
{
    ReadBoards({{"1"}, {"1"}, {}});
    // SCB_INDEX_ONLY leaves the selector as it is, so the position checked below can only come
    // from the refill.
    m_doc.SetCurrentBoard(1, SCB_INDEX_ONLY);
    // Set by hand, so that the refill has a flag to clear.
    m_doc.m_dwDocFlags |= DF_NO_SELECTOR;
    m_doc.RefillBoardCombo();
    EXPECT_EQ(m_host.selectorLabels, (QStringList{"1", "1 (2)", "B.2"}));
    EXPECT_EQ(m_host.selectorCurrent, 1);
    EXPECT_FALSE(m_doc.m_dwDocFlags & DF_NO_SELECTOR);
    EXPECT_EQ(m_host.waitCursorBegins, 0);

    m_doc.SetCurrentBoard(-1, SCB_INDEX_ONLY);
    m_doc.RefillBoardCombo();
    EXPECT_EQ(m_host.selectorCurrent, -1);

    m_host.hasSelector = false;
    m_doc.RefillBoardCombo();
    EXPECT_TRUE(m_doc.m_dwDocFlags & DF_NO_SELECTOR);
}

// Without a selector to fill, the labels are made when something reads them,
// and follow every change of the boards made before the read.
TEST_F(NavigationTest, LabelsWithoutASelectorAreMadeWhenRead)
{
    // Has to come before ReadBoards, because reading already looks for the selector and sets the
    // flag when there is none.
    m_host.hasSelector = false;
    ReadBoards({{"1"}, {"1"}, {}});
    EXPECT_TRUE(m_doc.m_dwDocFlags & DF_NO_SELECTOR);
    // Reading the field directly does not build labels; going through GetBoardLabel does.
    EXPECT_TRUE(m_doc.GetGame(0)->m_strLabel.isEmpty());

    QString label;
    m_doc.GetBoardLabel(label, 1);
    EXPECT_EQ(label, QStringLiteral("1 (2)"));

    m_doc.GetGame(2)->SetTagValue(TAG_BOARD, QStringLiteral("7"), false);
    // With no selector the refill only notes that the labels are out of date; the next read makes
    // them anew. The third board had been "B.2".
    m_doc.RefillBoardCombo();
    m_doc.GetBoardLabel(label, 2);
    EXPECT_EQ(label, QStringLiteral("7"));

    // Renaming the first board frees the plain "1", so the second one loses its "(2)".
    // GetNewPbnText has to bring labels up to date just as GetBoardLabel does.
    m_doc.GetGame(0)->SetTagValue(TAG_BOARD, QStringLiteral("4"), false);
    m_doc.RefillBoardCombo();
    std::vector<CGameData> data;
    m_doc.GetNewPbnText(data);
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[0].m_strLabel, QStringLiteral("4"));
    EXPECT_EQ(data[1].m_strLabel, QStringLiteral("1"));

    // The Debug setting in force at the change decides the labels.
    ASSERT_TRUE(CProfile::WriteInt(QStringLiteral("Debug"), QStringLiteral("IndexByPosition"), 1));
    m_doc.RefillBoardCombo();
    // The setting is turned off between the refill and the read, yet the label is still "# 3": the
    // value is taken at the refill and kept for the later build.
    ASSERT_TRUE(CProfile::WriteInt(QStringLiteral("Debug"), QStringLiteral("IndexByPosition"), 0));
    m_doc.GetBoardLabel(label, 2);
    EXPECT_EQ(label, QStringLiteral("# 3"));
    EXPECT_TRUE(m_host.selectorLabels.isEmpty());
}

TEST_F(NavigationTest, RefillingManyBoardsShowsTheWaitCursor)
{
    // The two sides of the limit: 100 boards refill without the wait cursor, 101 with it.
    for (int boards : {100, 101}) {
        m_doc.DeleteContents();
        AddBoards(boards);
        // Reset after the boards are added, so that only the refill counts.
        m_host.waitCursorBegins = 0;
        m_doc.RefillBoardCombo();
        EXPECT_EQ(m_host.waitCursorBegins, boards > 100 ? 1 : 0) << boards;
        // Depth 0 means that each begin was matched by an end.
        EXPECT_EQ(m_host.waitCursorDepth, 0) << boards;
        EXPECT_EQ(m_host.selectorLabels.size(), boards);
    }
}

// Boards inserted one after another at one place, as Generate Random Boards
// shows them: after each one the selector and the boards' labels are what a
// full rebuild gives (copies, continued "B." counts and all), while the
// selector is filled once and then only changed.
TEST_F(NavigationTest, BoardsInsertedOneByOneLabelAsAFullRebuild)
{
    const CBoardSpec partial{nullptr, nullptr, nullptr, true};
    const struct {
        const char* name;
        std::vector<CBoardSpec> boards;
        // Index of the board that the first new one follows; the later ones go in after each
        // other.
        int insertAfter;
        std::vector<CBoardSpec> inserted;
        bool byPosition;
        // In the counted case the new "9" shifts what comes after it: the untagged and the partial
        // insert become "B.10" and "B.11", and the old untagged board becomes "B.12". The old
        // partial board follows as "B.12 p.2", still a page because it was read from text.
        QStringList expected;   // the labels at the end
    } cases[] = {
        {"appended, copies of new and old labels",
         {{"1"}, {"2"}},
         1,
         {{"3"}, {"1"}, {"1 (2)"}, {"1"}, {}, {"2"}},
         false,
         {"1", "2", "3", "1 (2)", "1 (2) (2)", "1 (3)", "B.2", "2 (2)"}},
        {"inserted before boards that become copies",
         {{"1"}, {"2"}, {"3"}, {"2 (2)"}},
         0,
         {{"2"}, {"3"}, {"2"}},
         false,
         {"1", "2", "3", "2 (2)", "2 (3)", "3 (2)", "2 (2) (2)"}},
        // A board a command made is a board of its own, partial or not.
        {"counted labels after the place follow the new boards",
         {{"5", "A"}, {}, partial, {nullptr, nullptr, "Open"}},
         0,
         {{"9"}, {}, partial},
         false,
         {"A5", "9", "B.10", "B.11", "B.12", "B.12 p.2", "B.13 Open"}},
        {"labels by position",
         {{"1"}, {"2"}},
         0,
         {{"7"}, {"8"}},
         true,
         {"# 1", "# 2", "# 3", "# 4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_doc.DeleteContents();
        ASSERT_TRUE(CProfile::WriteInt(QStringLiteral("Debug"), QStringLiteral("IndexByPosition"), c.byPosition));
        ReadBoards(c.boards);
        // Reset after the read, so that work done on the selector while reading is left out.
        m_host.selectorFills = 0;
        m_host.selectorSplices = 0;
        int at = c.insertAfter + 1;
        for (const CBoardSpec& spec : c.inserted) {
            // Kept because NewGame moves at on through the pointer, while the refill needs the
            // place the board went to.
            const int index = at;
            CPBNGame& game = *m_doc.NewGame(&at);
            const std::pair<int, const char*> tags[] = {{TAG_SECTION, spec.section}, {TAG_BOARD, spec.board}, {TAG_ROOM, spec.room}};
            for (const auto& [tag, value] : tags)
                if (value)
                    game.SetTagValue(tag, QString::fromLatin1(value), true);
            game.SetDeal(QString::fromLatin1(spec.partial ? kPartialDeal : kFullDeal));
            m_doc.ParseGameFlags(game, 4);
            // Called once tags, deal and flags are set, since the label depends on all of them.
            m_doc.RefillBoardComboInserted(index);
            // The labels and the selector's contents are copied before Labels, which rebuilds
            // m_strLabel in place and would cover up a wrong incremental result.
            QStringList made;
            for (const auto& board : m_doc.m_games)
                made << board->m_strLabel;
            const QStringList shown = m_host.selectorLabels;
            const QStringList full = Labels(false);
            EXPECT_EQ(made, full) << index;
            EXPECT_EQ(shown, full) << index;
        }
        EXPECT_EQ(m_host.selectorLabels, c.expected);
        // The first insert fills the whole selector and starts the run, and each later one is a
        // splice: six inserts give one fill and five splices.
        EXPECT_EQ(m_host.selectorFills, 1);
        EXPECT_EQ(m_host.selectorSplices, int(c.inserted.size()) - 1);
        // Ends the run so that the next row's first insert starts with a fill of its own.
        m_doc.EndBoardInsertRun();
    }
    ASSERT_TRUE(CProfile::WriteInt(QStringLiteral("Debug"), QStringLiteral("IndexByPosition"), 0));
}

// A board the run cannot follow (elsewhere, after the run ended, after a
// full refill) fills the whole selector again.
TEST_F(NavigationTest, AnInsertedBoardOutsideTheRunRefillsTheSelector)
{
    ReadBoards({{"1"}, {"2"}, {"3"}});
    const auto insert = [this](int index, const char* board) {
        // A copy for NewGame to change, so that index still names the new board's place in the
        // refill call.
        int at = index;
        m_doc.NewGame(&at)->SetTagValue(TAG_BOARD, QString::fromLatin1(board), true);
        m_doc.RefillBoardComboInserted(index);
    };
    m_host.selectorFills = 0;
    insert(1, "4");
    // Directly after the last insert, so it continues the run without another fill.
    insert(2, "5");
    EXPECT_EQ(m_host.selectorFills, 1);
    insert(0, "6");        // not after the last one
    EXPECT_EQ(m_host.selectorFills, 2);
    // Follows the board just put at 0, which had started a new run.
    insert(1, "7");
    EXPECT_EQ(m_host.selectorFills, 2);
    // The full refill is itself the third fill and also ends the run, so the next insert at 2
    // makes the fourth.
    m_doc.RefillBoardCombo();
    insert(2, "8");
    EXPECT_EQ(m_host.selectorFills, 4);
    m_doc.EndBoardInsertRun();
    // Place 3 would follow on from 2, but the run was ended explicitly, so the selector is filled
    // again.
    insert(3, "1");
    EXPECT_EQ(m_host.selectorFills, 5);
    EXPECT_EQ(m_host.selectorLabels, (QStringList{"6", "7", "8", "1", "1 (2)", "4", "5", "2", "3"}));
}

// ---- Dealt boards and the hand-record check ------------------------------------

TEST_F(NavigationTest, DealtBoardNumbersAreSixteenBitAndSorted)
{
    // Only whole numbers that fit 16 bits count, up to 65535. Too large a value is dropped, not
    // wrapped: 70000 would otherwise turn up as 4464 and 65536 as 0. The partial board 3 is not
    // counted as dealt, and the trailing space in "4 " does no harm.
    ReadBoards({{"5"}, {"70000"}, {"65535"}, {"65536"}, {"2"}, {"-1"}, {"99999999999999999999"},
                {"3", nullptr, nullptr, true}, {"4 "}});
    std::vector<std::uint16_t> numbers;
    m_doc.GetDealtBoardNumbers(numbers);
    EXPECT_EQ(numbers, (std::vector<std::uint16_t>{2, 4, 5, 65535}));
}

TEST_F(NavigationTest, CheckHandRecords)
{
    // Checks the numbers from 1 to the highest dealt one, whatever the order of the boards and
    // however often one occurs. In the row with 3, 70000 and a partial 5, the highest dealt number
    // is 3, so 1 and 2 are reported but 4 is not.
    const struct {
        std::vector<CBoardSpec> boards;
        QString message;    // empty: nothing reported
    } cases[] = {
        {{{"1"}, {"2"}, {"5"}}, "Missing hand record for boards: 3, 4"},
        {{{"5"}, {"2"}, {"1"}}, "Missing hand record for boards: 3, 4"},
        {{{"2"}, {"3"}}, "Missing hand record for board: 1"},
        {{{"1"}, {"2"}, {"3"}}, QString()},
        {{{"1"}, {"1"}, {"2"}}, QString()},
        // Boards past the highest dealt number are never reported; numbers
        // too large for a board number are left out.
        {{{"3"}, {"70000"}, {"5", nullptr, nullptr, true}}, "Missing hand record for boards: 1, 2"},
        {{{"2"}, {"4"}, {"6"}}, "Missing hand record for boards: 1, 3, 5"},
    };
    // The same text goes to the frame's message line when the main view is visible and to the
    // reporter otherwise, never to both.
    for (bool visible : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.message.toStdString());
            m_doc.DeleteContents();
            ReadBoards(c.boards);
            m_host.mainViewVisible = visible;
            // Emptied after the read, so that only what CheckHandRecords reports is left to
            // compare.
            m_host.frameMessages.clear();
            m_host.frameMessageKinds.clear();
            m_reporter.messages.clear();
            m_doc.CheckHandRecords();
            if (c.message.isEmpty()) {
                EXPECT_TRUE(m_host.frameMessages.isEmpty());
                EXPECT_TRUE(m_reporter.messages.empty());
            } else if (visible) {
                EXPECT_EQ(m_host.frameMessages, QStringList{c.message});
                EXPECT_EQ(m_host.frameMessageKinds, std::vector<int>{2});
                EXPECT_TRUE(m_reporter.messages.empty());
            } else {
                ASSERT_EQ(m_reporter.messages.size(), 1u);
                EXPECT_EQ(m_reporter.messages[0].text, c.message);
                EXPECT_EQ(m_reporter.messages[0].type, 0x4030u);
                EXPECT_EQ(m_reporter.messages[0].helpId, -98057);
                EXPECT_TRUE(m_host.frameMessages.isEmpty());
            }
        }
    }
}

// ---- Navigation commands --------------------------------------------------------

enum class ENav { Next, Prev, First, Last };

TEST_F(NavigationTest, NavigationCommands)
{
    // Ctrl turns Next into a jump to the last board and Prev into a jump to the first. With no
    // current board, Next and First go to 0 and Last to 9, while Prev has nothing to go back to.
    // An embedded document stays where it is for all four commands.
    const struct {
        int boards;
        int current;
        bool embedded;
        ENav command;
        bool ctrl;
        int expected;   // the current board after the command
    } cases[] = {
        {10, 3, false, ENav::Next, false, 4},
        {10, 9, false, ENav::Next, false, 9},
        {10, 3, false, ENav::Next, true, 9},
        {10, 9, false, ENav::Next, true, 9},
        {10, -1, false, ENav::Next, false, 0},
        {10, 3, false, ENav::Prev, false, 2},
        {10, 0, false, ENav::Prev, false, 0},
        {10, 5, false, ENav::Prev, true, 0},
        {10, 0, false, ENav::Prev, true, 0},
        {10, -1, false, ENav::Prev, false, -1},
        {10, 5, false, ENav::First, false, 0},
        {10, 0, false, ENav::First, false, 0},
        {10, -1, false, ENav::First, false, 0},
        {10, 5, false, ENav::Last, false, 9},
        {10, 9, false, ENav::Last, false, 9},
        {10, -1, false, ENav::Last, false, 9},
        {1, 0, false, ENav::Next, false, 0},
        {1, 0, false, ENav::Last, false, 0},
        {0, -1, false, ENav::Next, true, -1},
        {0, -1, false, ENav::Prev, true, -1},
        {0, -1, false, ENav::First, false, -1},
        {0, -1, false, ENav::Last, false, -1},
        {10, 3, true, ENav::Next, false, 3},
        {10, 3, true, ENav::Next, true, 3},
        {10, 3, true, ENav::Prev, false, 3},
        {10, 3, true, ENav::Prev, true, 3},
        {10, 3, true, ENav::First, false, 3},
        {10, 3, true, ENav::Last, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "boards " << c.boards << " current " << c.current << " embedded "
                                        << c.embedded << " command " << int(c.command) << " ctrl " << c.ctrl);
        m_doc.DeleteContents();
        AddBoards(c.boards);
        // Places the start without sending a view update; the hints are then cleared so that only
        // the command's own remain.
        m_doc.SetCurrentBoard(c.current, SCB_INDEX_ONLY);
        m_host.embedded = c.embedded;
        m_host.hints.clear();

        CCmdUI state;
        switch (c.command) {
        case ENav::Next:
            // The state is asked for before the command runs, because the command changes the
            // current board it depends on. From 8 of 10, for example, Next would already be
            // disabled afterwards.
            m_doc.OnUpdateNextBoard(state);
            m_doc.OnNextBoard(c.ctrl);
            break;
        case ENav::Prev:
            m_doc.OnUpdatePrevBoard(state);
            m_doc.OnPrevBoard(c.ctrl);
            break;
        case ENav::First:
            m_doc.OnUpdateFirstBoard(state);
            m_doc.OnFirstBoard();
            break;
        case ENav::Last:
            m_doc.OnUpdateLastBoard(state);
            m_doc.OnLastBoard();
            break;
        }
        const bool moved = c.expected != c.current;
        EXPECT_EQ(m_doc.m_nCurGame, c.expected);
        // The update handler enables exactly the commands that act.
        EXPECT_EQ(state.m_bEnabled, moved);
        if (moved) {
            // A move sends exactly one update, carrying the 0x10000 bit that SCB_NAVIGATE sets.
            ASSERT_EQ(m_host.hints.size(), 1u);
            EXPECT_TRUE(m_host.hints[0] & 0x10000u);
        } else {
            EXPECT_TRUE(m_host.hints.empty());
        }
    }
}

TEST_F(NavigationTest, GoToBoard)
{
    AddBoards(10);
    m_doc.SetCurrentBoard(0, SCB_INDEX_ONLY);
    // The offset from the first id is the zero-based board index, so + 7 selects the eighth board.
    m_doc.OnGoToBoard(CQuorvelDoc::ID_GOTO_BOARD_FIRST + 7);
    EXPECT_EQ(m_doc.m_nCurGame, 7);
    ASSERT_FALSE(m_host.hints.empty());
    EXPECT_TRUE(m_host.hints.back() & 0x10000u);
    m_doc.OnGoToBoard(CQuorvelDoc::ID_GOTO_BOARD_FIRST);
    EXPECT_EQ(m_doc.m_nCurGame, 0);

    // Items for boards the document no longer has, and ids outside the range.
    const int first = CQuorvelDoc::ID_GOTO_BOARD_FIRST;
    const int last = CQuorvelDoc::ID_GOTO_BOARD_LAST;
    // These ids must be ignored, not clamped. SetCurrentBoard alone would turn index 10 into 9 and
    // index -1 into no board, so the handler has to check the range before calling it.
    for (int id : {first + 10, last, first - 1, last + 1}) {
        m_doc.OnGoToBoard(id);
        EXPECT_EQ(m_doc.m_nCurGame, 0) << id;
    }
}

} // namespace
