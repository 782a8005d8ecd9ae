// Undo and redo over the outside PBN files: each snapshot kind with a change
// on each board; Undo gives back the bytes written before the change, Redo
// those after it; the modified flag follows the saved stamp; a restore that
// fails at any point, or a snapshot that does not hold what its kind says,
// leaves the document and both stacks as they were.

#include "FakeDocumentHost.h"
#include "FixedWriterClock.h"
#include "TestSupport.h"

#include "document/PBNWriter.h"
#include "document/QuorvelDoc.h"
#include "platform/Profile.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>
#include <new>

namespace {

// Throws std::bad_alloc from the n-th call (counted from arming) of the
// host's notifications, which a restore makes at every stage: resetting,
// reading (the selector refill), selecting, updating the views, refreshing.
class CFailingHost : public CFakeDocumentHost
{
public:
    void Arm(int n)
    {
        m_nCalls = 0;
        m_nFailAt = n;
        failed = false;
    }
    void Disarm() { m_nFailAt = 0; }

    void OnUpdateAllViews(CQuorvelDoc& doc, unsigned hint) override
    {
        Tick();
        CFakeDocumentHost::OnUpdateAllViews(doc, hint);
    }
    bool FindBoardSelector() override
    {
        Tick();
        return CFakeDocumentHost::FindBoardSelector();
    }
    void FillBoardSelector(const QStringList& labels, int current) override
    {
        Tick();
        CFakeDocumentHost::FillBoardSelector(labels, current);
    }
    void ScheduleRecoverySave() override
    {
        Tick();
        CFakeDocumentHost::ScheduleRecoverySave();
    }
    void RefreshSourceWindows() override
    {
        Tick();
        CFakeDocumentHost::RefreshSourceWindows();
    }
    void UpdateCommandStates() override
    {
        Tick();
        CFakeDocumentHost::UpdateCommandStates();
    }

    bool failed = false;

private:
    void Tick()
    {
        if (m_nFailAt > 0 && ++m_nCalls == m_nFailAt) {
            failed = true;
            m_nFailAt = 0;
            throw std::bad_alloc();
        }
    }

    int m_nCalls = 0;
    int m_nFailAt = 0;
};

// The whole document as the writer writes it for a snapshot (every display
// bit kept), in UTF-8 so that a failure shows the lines that differ.
std::string Written(CQuorvelDoc& doc)
{
    CTextStore store;
    store.SetPurposeFlags(0x1);
    doc.WriteDocument(store);
    const QByteArray bytes = store.GetBuffer();
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2).toStdString();
}

// What a failed step must leave alone.
struct CDocState
{
    bool operator==(const CDocState&) const = default;

    std::string bytes;
    int current = -1;
    CTextSelection selection;
    bool modified = false;
    int stamp = 0;
    QStringList undoLabels;
    QStringList redoLabels;
    QStringList selectorLabels;
};

// Readable failures: the written text as text, field by field.
void PrintTo(const CDocState& state, std::ostream* os)
{
    *os << "current " << state.current << ", caret " << state.selection.m_nCaret << ", modified "
        << state.modified << ", stamp " << state.stamp << ", undo [" << state.undoLabels.join(u',').toStdString()
        << "], redo [" << state.redoLabels.join(u',').toStdString() << "], selector "
        << state.selectorLabels.size() << " labels, text:\n"
        << state.bytes;
}

CDocState StateOf(CQuorvelDoc& doc, const CFakeDocumentHost& host)
{
    CDocState state;
    state.bytes = Written(doc);
    state.current = doc.m_nCurGame;
    state.selection = doc.m_selection;
    state.modified = doc.IsModified();
    state.stamp = doc.m_nModStamp;
    for (const CTextStore& step : doc.m_undo)
        state.undoLabels << step.GetLabel();
    for (const CTextStore& step : doc.m_redo)
        state.redoLabels << step.GetLabel();
    state.selectorLabels = host.selectorLabels;
    EXPECT_EQ(doc.m_pCurGame, doc.GetGame(doc.m_nCurGame));
    return state;
}

// The outside files the tests run over.
QStringList UndoTestFiles()
{
    QStringList files = TestDataFiles(QStringLiteral("pbn-real"), {QStringLiteral(".pbn")});
    for (const QString& path : TestDataFiles(QStringLiteral("pbn-conformance"), {QStringLiteral(".pbn")}))
        if (QFileInfo(path).fileName().startsWith(QLatin1String("correct_")))
            files << path;
    return files;
}

// A change of the part of the document a snapshot kind covers, made on a
// board (kinds 1 and 2) or the header (kind 3).
struct CChange
{
    const char* name;
    int kind;
    std::function<void(CQuorvelDoc&, int)> apply;
};

CTextSelection CaretAt(int position, int section)
{
    CTextSelection selection;
    selection.m_nAnchor = position;
    selection.m_nCaret = position;
    selection.m_nSection = section;
    selection.m_nOrigin = position;
    return selection;
}

const CChange kChanges[] = {
    // The whole document: the board goes, and a header value changes.
    {"delete board, new margins", CQuorvelDoc::SNAP_DOCUMENT,
     [](CQuorvelDoc& doc, int board) {
         doc.m_games.erase(doc.m_games.begin() + board);
         doc.m_rcMargins.left += 250;
         doc.RefillBoardCombo();
         doc.SetCurrentBoard(board, SCB_SELECT, 0, nullptr);
     }},
    // The board: a tag value, a commentary and the display flags.
    {"edit board", CQuorvelDoc::SNAP_BOARD,
     [](CQuorvelDoc& doc, int board) {
         CPBNGame& game = *doc.GetGame(board);
         game.SetTagValue(TAG_EVENT, QStringLiteral("Changed \u00e9v\u00e9nement"), true);
         game.SetCommentary(TAG_PLAY, game.GetCommentary(TAG_PLAY) + QStringLiteral(" and a new line \u2660"),
                            false);
         game.m_dwFlags ^= 0x4;
         doc.SetSelection(CaretAt(3, 8));
     }},
    // The header alone, as the page footer and print setup change it.
    {"edit header", CQuorvelDoc::SNAP_HEADER,
     [](CQuorvelDoc& doc, int) {
         doc.m_rcMargins.top += 500;
         doc.m_dwOptions ^= QVO_JUSTIFY;
         doc.m_pageFooter.m_dwFlags ^= CPageFooterData::PFF_FIRST_PAGE;
         doc.m_pageFooter.SetText(CPageFooterData::KIND_ALL, 1, QStringLiteral("Page &p \u00e9"));
         doc.m_nLayoutKind = 4;
     }},
};

class UndoTest : public ::testing::Test
{
protected:
    UndoTest() { QFile::remove(CProfile::GetFilePath()); }
    ~UndoTest() override { QFile::remove(CProfile::GetFilePath()); }

    // Opens a file into the document; the test fails when it cannot.
    void Open(const QString& path)
    {
        m_doc.DeleteContents();
        ASSERT_TRUE(m_doc.OnOpenDocument(path)) << path.toStdString();
        ASSERT_GT(m_doc.GetGameCount(), 0);
        ASSERT_FALSE(m_doc.IsModified());
    }

    // A command's calling order: snapshot of the current board, push, change,
    // modified.
    void Command(const CChange& change, int board, const QString& label)
    {
        CTextStore store;
        m_doc.MakeSnapshot(store, label, change.kind, board);
        m_doc.PushUndo(store);
        change.apply(m_doc, board);
        m_doc.SetModifiedFlag();
    }

    CRecordingReporter m_reporter;
    CFixedWriterClock m_clock;
    CFailingHost m_host;
    CQuorvelDoc m_doc;
};

} // namespace

TEST_F(UndoTest, EachKindOnEachBoardUndoesAndRedoesToTheBytes)
{
    const QStringList files = UndoTestFiles();
    ASSERT_GE(files.size(), 7);
    for (const QString& path : files) {
        Open(path);
        for (const CChange& change : kChanges) {
            // A header step does not depend on the board: the first and the last.
            const int count = m_doc.GetGameCount();
            const int step = change.kind == CQuorvelDoc::SNAP_HEADER ? std::max(1, count - 1) : 1;
            for (int board = 0; board < count; board += step) {
                SCOPED_TRACE(QStringLiteral("%1, %2, board %3")
                                 .arg(QFileInfo(path).fileName(), QLatin1String(change.name))
                                 .arg(board)
                                 .toStdString());
                m_doc.SetCurrentBoard(board, SCB_SELECT, 0, nullptr);
                m_doc.SetSelection(CaretAt(1, 3));
                const CDocState before = StateOf(m_doc, m_host);

                Command(change, board, QStringLiteral("&Change"));
                const CDocState after = StateOf(m_doc, m_host);
                ASSERT_NE(after.bytes, before.bytes);
                EXPECT_TRUE(after.modified);
                EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Change"));

                m_doc.OnEditUndo();
                const CDocState undone = StateOf(m_doc, m_host);
                ASSERT_EQ(undone.bytes, before.bytes);
                EXPECT_FALSE(undone.modified);
                EXPECT_EQ(undone.stamp, before.stamp);
                if (change.kind != CQuorvelDoc::SNAP_HEADER) {
                    EXPECT_EQ(undone.current, board);
                    EXPECT_EQ(undone.selection, before.selection);
                }
                EXPECT_EQ(undone.selectorLabels, before.selectorLabels);
                EXPECT_TRUE(m_doc.m_undo.empty());
                ASSERT_EQ(m_doc.m_redo.size(), 1u);

                m_doc.OnEditRedo();
                const CDocState redone = StateOf(m_doc, m_host);
                ASSERT_EQ(redone.bytes, after.bytes);
                EXPECT_TRUE(redone.modified);
                EXPECT_EQ(redone.stamp, after.stamp);
                EXPECT_EQ(redone.selectorLabels, after.selectorLabels);
                m_doc.OnEditUndo();
            }
        }
    }
}

TEST_F(UndoTest, ModifiedFollowsTheSavedStamp)
{
    Open(TestDataPath(QStringLiteral("pbn-real/Schiphol.pbn")));
    const CChange& edit = kChanges[1];
    Command(edit, 0, QStringLiteral("First"));
    Command(edit, 0, QStringLiteral("Second"));
    m_doc.SetModifiedFlag(false);   // saved here
    EXPECT_FALSE(m_doc.IsModified());

    struct CMove {
        bool redo;
        bool modified;
    };
    const CMove moves[] = {{false, true}, {false, true}, {true, true}, {true, false}, {false, true}};
    m_host.undoRedoTips.clear();
    for (const CMove& move : moves) {
        move.redo ? m_doc.OnEditRedo() : m_doc.OnEditUndo();
        EXPECT_EQ(m_doc.IsModified(), move.modified);
    }
    // The button's tip pops up while its stack still holds a step.
    const int undo = CQuorvelDoc::ID_EDIT_UNDO;
    const int redo = CQuorvelDoc::ID_EDIT_REDO;
    EXPECT_EQ(m_host.undoRedoTips, (std::vector<int>{undo, redo, undo}));
    // A new command after an undo empties the redo stack and is modified
    // even though its stamp is new.
    Command(edit, 0, QStringLiteral("Third"));
    EXPECT_TRUE(m_doc.m_redo.empty());
    EXPECT_TRUE(m_doc.IsModified());
    m_doc.OnEditUndo();
    EXPECT_TRUE(m_doc.IsModified());
}

TEST_F(UndoTest, FailureAtAnyStageOfTheRestoreChangesNothing)
{
    const QString files[] = {QStringLiteral("pbn-real/ruter71.pbn"), QStringLiteral("pbn-conformance/correct_10.pbn")};
    for (const QString& file : files) {
        Open(TestDataPath(file));
        for (const CChange& change : kChanges) {
            const int board = m_doc.GetGameCount() / 2;
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(file, QLatin1String(change.name)).toStdString());
            m_doc.SetCurrentBoard(board, SCB_SELECT, 0, nullptr);
            const std::string original = Written(m_doc);
            Command(change, board, QStringLiteral("Change"));
            const std::string changed = Written(m_doc);

            for (bool redo : {false, true}) {
                int failures = 0;
                for (int n = 1; n < 200; ++n) {
                    const CDocState before = StateOf(m_doc, m_host);
                    m_host.Arm(n);
                    try {
                        redo ? m_doc.OnEditRedo() : m_doc.OnEditUndo();
                    } catch (const std::bad_alloc&) {
                    }
                    m_host.Disarm();
                    if (!m_host.failed) {
                        EXPECT_EQ(Written(m_doc), redo ? changed : original);
                        break;
                    }
                    ++failures;
                    ASSERT_EQ(StateOf(m_doc, m_host), before) << "failing at call " << n;
                }
                EXPECT_GT(failures, 3);
            }
            m_doc.OnEditUndo();
            ASSERT_EQ(Written(m_doc), original);
        }
    }
}

TEST_F(UndoTest, SnapshotNotHoldingWhatItsKindSaysIsRefused)
{
    Open(TestDataPath(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn")));
    const int board = 2;
    m_doc.SetCurrentBoard(board, SCB_SELECT, 0, nullptr);

    struct CCase {
        const char* name;
        std::function<void(CQuorvelDoc&, CTextStore&)> make;
    };
    const CCase cases[] = {
        {"board step holding the whole document",
         [](CQuorvelDoc& doc, CTextStore& s) {
             doc.MakeSnapshot(s, QStringLiteral("Bad"), CQuorvelDoc::SNAP_DOCUMENT, 2);
             s.SetKind(CQuorvelDoc::SNAP_BOARD);
         }},
        {"board step at an index past the end",
         [](CQuorvelDoc& doc, CTextStore& s) {
             doc.MakeSnapshot(s, QStringLiteral("Bad"), CQuorvelDoc::SNAP_BOARD, 2);
             s.SetBoardIndex(doc.GetGameCount());
         }},
        {"board step at index -1",
         [](CQuorvelDoc& doc, CTextStore& s) {
             doc.MakeSnapshot(s, QStringLiteral("Bad"), CQuorvelDoc::SNAP_BOARD, 2);
             s.SetBoardIndex(-1);
         }},
        {"header step holding a board",
         [](CQuorvelDoc& doc, CTextStore& s) {
             doc.MakeSnapshot(s, QStringLiteral("Bad"), CQuorvelDoc::SNAP_BOARD, 2);
             s.SetKind(CQuorvelDoc::SNAP_HEADER);
         }},
        {"unknown kind",
         [](CQuorvelDoc& doc, CTextStore& s) {
             doc.MakeSnapshot(s, QStringLiteral("Bad"), CQuorvelDoc::SNAP_BOARD, 2);
             s.SetKind(4);
         }},
        {"text not in UTF-16",
         [](CQuorvelDoc&, CTextStore& s) {
             s.SetKind(CQuorvelDoc::SNAP_HEADER);
             s.SetCodePage(65001);
             s.OpenMemory();
             s.Write(QStringLiteral("% PBN 2.1\r\n"));
             s.Close();
         }},
        {"store never closed",
         [](CQuorvelDoc&, CTextStore& s) {
             s.SetKind(CQuorvelDoc::SNAP_HEADER);
             s.OpenMemory();
             s.Write(QStringLiteral("% PBN 2.1\r\n"));
         }},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTextStore bad;
        c.make(m_doc, bad);
        // The document moves on after the snapshot: the header and the board
        // both differ from what the snapshot holds.
        kChanges[1].apply(m_doc, board);
        kChanges[2].apply(m_doc, 0);
        m_doc.SetModifiedFlag();

        const CDocState before = StateOf(m_doc, m_host);
        EXPECT_ANY_THROW(m_doc.RestoreSnapshot(bad, false));
        EXPECT_EQ(StateOf(m_doc, m_host), before);

        // Through the stack: the step stays where it was.
        m_doc.m_undo.push_back(bad);
        const CDocState stacked = StateOf(m_doc, m_host);
        EXPECT_ANY_THROW(m_doc.OnEditUndo());
        EXPECT_EQ(StateOf(m_doc, m_host), stacked);
        m_doc.m_undo.pop_back();
    }
}

TEST_F(UndoTest, SelectionAndBoardPlacement)
{
    Open(TestDataPath(QStringLiteral("pbn-conformance/correct_20.pbn")));
    const int last = m_doc.GetGameCount() - 1;

    // A whole-document step whose board no longer exists selects the last one.
    CTextStore store;
    m_doc.MakeSnapshot(store, QStringLiteral("Append"), CQuorvelDoc::SNAP_DOCUMENT, last + 3);
    EXPECT_EQ(store.GetSelectionBefore().m_nNote, -1);
    EXPECT_EQ(store.GetSelectionBefore().m_nCaret, 0);
    m_doc.PushUndo(store);
    m_doc.SetCurrentBoard(0, SCB_SELECT, 0, nullptr);
    m_doc.OnEditUndo();
    EXPECT_EQ(m_doc.m_nCurGame, last);

    // Typing in one step: the selection after follows the caret, and Redo
    // puts it back; Undo the selection before.
    m_doc.SetCurrentBoard(1, SCB_SELECT, 0, nullptr);
    m_doc.SetSelection(CaretAt(4, 8));
    Command(kChanges[1], 1, QStringLiteral("Typing"));
    m_doc.SetSelection(CaretAt(9, 8));
    m_doc.RefreshUndoSelection(QStringLiteral("Other"));
    EXPECT_EQ(m_doc.m_undo.back().GetSelectionAfter(), CaretAt(4, 8));
    m_doc.RefreshUndoSelection(QStringLiteral("Typing"));
    EXPECT_EQ(m_doc.m_undo.back().GetSelectionAfter(), CaretAt(9, 8));
    m_doc.SetCurrentBoard(0, SCB_SELECT, 0, nullptr);
    m_doc.OnEditUndo();
    EXPECT_EQ(m_doc.m_nCurGame, 1);
    EXPECT_EQ(m_doc.m_selection, CaretAt(4, 8));
    m_doc.SetCurrentBoard(0, SCB_SELECT, 0, nullptr);
    m_doc.OnEditRedo();
    EXPECT_EQ(m_doc.m_nCurGame, 1);
    EXPECT_EQ(m_doc.m_selection, CaretAt(9, 8));

    // A redo board index, once set, is where Redo goes.
    m_doc.OnEditUndo();
    m_doc.m_redo.back().SetRedoBoardIndex(2);
    m_doc.OnEditRedo();
    EXPECT_EQ(m_doc.m_nCurGame, 2);

    // A board step leaves what its header did not mention.
    Command(kChanges[1], 1, QStringLiteral("Edit"));
    m_doc.m_strTitleLogo = QStringLiteral("logo.png");
    m_doc.OnEditUndo();
    EXPECT_EQ(m_doc.m_strTitleLogo, QStringLiteral("logo.png"));
}

TEST_F(UndoTest, UserWordsFollowTheStep)
{
    Open(TestDataPath(QStringLiteral("pbn-real/Schiphol.pbn")));
    CTextStore store;
    m_doc.MakeSnapshot(store, QStringLiteral("Add Word"), CQuorvelDoc::SNAP_HEADER, 0);
    store.AddUserWord(QStringLiteral("Zia"));
    m_doc.PushUndo(store);
    m_host.userWords = QStringList{QStringLiteral("Zia")};

    const QStringList none;
    const QStringList zia{QStringLiteral("Zia")};
    m_doc.OnEditUndo();
    EXPECT_EQ(m_host.userWords, none);
    m_doc.OnEditRedo();
    EXPECT_EQ(m_host.userWords, zia);
    m_doc.OnEditUndo();
    EXPECT_EQ(m_host.userWords, none);
}

TEST_F(UndoTest, MenuTextAndEnabling)
{
    Open(TestDataPath(QStringLiteral("pbn-real/Schiphol.pbn")));
    enum { NONE, UNDO, REDO };
    struct CCase {
        int id;
        int stack;          // which stack holds the step "Board Paste"
        bool menu;
        bool inPlace;
        const char* text;
        const char* expected;
        bool enabled;
    };
    const int undo = CQuorvelDoc::ID_EDIT_UNDO;
    const int redo = CQuorvelDoc::ID_EDIT_REDO;
    const CCase cases[] = {
        {undo, NONE, true, false, "&Undo\tCtrl+Z", "&Undo", false},
        {undo, UNDO, true, false, "&Undo\tCtrl+Z", "&Undo Board Paste", true},
        {undo, UNDO, true, false, "&Undo Card Swap", "&Undo Board Paste", true},
        {undo, UNDO, true, false, "Edit Undo", "Undo Board Paste", true},
        {undo, UNDO, true, true, "&Undo\tCtrl+Z", "&Undo Board Paste\tCtrl+Z", true},
        {undo, UNDO, true, true, "&Undo", "&Undo Board Paste", true},
        {undo, REDO, true, false, "&Undo\tCtrl+Z", "&Undo", false},
        {redo, REDO, true, true, "&Redo\tCtrl+Y", "&Redo Board Paste\tCtrl+Y", true},
        {redo, UNDO, true, false, "&Redo\tCtrl+Y", "&Redo", false},
        {redo, REDO, false, false, "Redo", "Redo", true},   // a toolbar button keeps its text
        {CQuorvelDoc::ID_EDIT_UNDO + 5, UNDO, true, false, "Other", "Other", false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.text);
        m_doc.ClearUndoStacks();
        if (c.stack != NONE) {
            CTextStore store;
            m_doc.MakeSnapshot(store, QStringLiteral("Board &Paste"), CQuorvelDoc::SNAP_HEADER, 0);
            m_doc.PushUndo(store);
            if (c.stack == REDO)
                m_doc.OnEditUndo();
        }
        m_host.inPlaceActive = c.inPlace;
        CCmdUI cmdUI(c.id, c.menu, QString::fromUtf8(c.text));
        cmdUI.m_bEnabled = !c.enabled;
        m_doc.OnUpdateEditUndoRedo(cmdUI);
        EXPECT_EQ(cmdUI.m_strText, QString::fromUtf8(c.expected));
        EXPECT_EQ(cmdUI.m_bEnabled, c.enabled);
    }

    // With the undo stack empty Undo does nothing; a new document empties
    // both stacks.
    m_doc.ClearUndoStacks();
    const std::string bytes = Written(m_doc);
    m_doc.OnEditUndo();
    EXPECT_EQ(Written(m_doc), bytes);
    Command(kChanges[1], 0, QStringLiteral("Edit"));
    m_doc.DeleteContents();
    EXPECT_TRUE(m_doc.m_undo.empty());
    EXPECT_TRUE(m_doc.m_redo.empty());
    EXPECT_TRUE(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO).isNull());
}
