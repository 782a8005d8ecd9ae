// The All Boards window: its sorts, its commands (each one labelled undo
// step), boards dragged within the list and dropped onto it, the insertion
// bar, the modal loop and the progress window of Double Dummy All Boards.

#include "ExpectDialogs.h"
#include "TestSupport.h"

#include "app/dialogs/AllBoardsProgress.h"
#include "app/dialogs/AllBoardsTool.h"
#include "app/dialogs/BoardPartDialogs.h"
#include "document/AllBoards.h"
#include "document/DataSource.h"
#include "document/InsertBoards.h"
#include "document/PBNWriter.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "platform/Profile.h"
#include "publish/HtmlDocument.h"
#include "view/QuorvelView.h"
#include "view/ViewDocumentHost.h"
#include "widgets/Balloon.h"
#include "widgets/DialogRunner.h"
#include "widgets/DropMenu.h"
#include "widgets/SizeBox.h"

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

#include <climits>

namespace {

// Two writes of the same document give the same bytes: the same date.
class CFixedClock : public CWriterClock
{
public:
    // Writing a document asks this clock for the time, so the undo test can compare bytes written
    // before and after its steps without the moment of writing making a difference.
    QDateTime Now() const override { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); }
};

// The boards built by BoardsText share this one deal. The first hand belongs to North, which is
// why ColumnSortsAndTheirTies expects exactly its text in the North column. Change the two
// together.
const char kDeal[] = "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32";

// One board for BoardsText. The fields are plain pointers to string literals and are read as
// Latin-1. An empty score still writes a Score tag, with an empty value.
struct CBoardSpec
{
    const char* board;
    const char* score;
    const char* event;
};

// Builds the text of a small PBN document for Load and for the data of drags. Dealer,
// vulnerability, contract and declarer are the same for each board, so a test that expects a
// change in one of them starts from N, None, 3NT and S. The blank line after the Score tag
// separates one game from the next.
QString BoardsText(std::initializer_list<CBoardSpec> boards)
{
    QString text = QStringLiteral("% PBN 2.1\r\n");
    for (const CBoardSpec& spec : boards) {
        // The four values go into one arg call, which replaces the markers in a single pass.
        // Chained calls would search the values already inserted for markers again.
        text += QStringLiteral("[Event \"%1\"]\r\n[Board \"%2\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n"
                               "[Deal \"%3\"]\r\n[Contract \"3NT\"]\r\n[Declarer \"S\"]\r\n[Score \"%4\"]\r\n\r\n")
                    .arg(QLatin1String(spec.event), QLatin1String(spec.board), QLatin1String(kDeal),
                         QLatin1String(spec.score));
    }
    return text;
}

// The Board values of the document in order, joined by blanks.
std::string DocumentBoards(CQuorvelDoc& doc)
{
    QStringList boards;
    for (int i = 0; i < doc.GetGameCount(); ++i)
        boards.append(doc.GetGame(i)->GetTagValue(TAG_BOARD));
    return boards.join(u' ').toStdString();
}

// The Board column of the list, top to bottom.
std::string ListedBoards(const CAllBoardsModel& model)
{
    QStringList boards;
    for (int row = 0; row < model.rowCount(); ++row)
        boards.append(model.data(model.index(row, AB_COL_BOARD), Qt::DisplayRole).toString());
    return boards.join(u' ').toStdString();
}

// The document as it would be written.
QByteArray Written(CQuorvelDoc& doc, const QString& path)
{
    // This function returns a value, so the fatal ASSERT macros, which return void, cannot be used
    // here. After a failed save or open the test goes on, with the failure recorded.
    EXPECT_TRUE(doc.SaveFile(path));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Fixture with one document, its main view and an All Boards frame over both. A test calls Load
// first, then works through Form and List, calls Settle when the list has to catch up with the
// document, and compares DocumentBoards with ListedBoards. Frame and view are declared after the
// document, so they are destroyed before it.
class AllBoardsTool : public ::testing::Test
{
protected:
    CFixedClock m_clock;
    // Declared after the clock it refers to: members are destroyed in reverse order, so the scope
    // ends while the clock still exists.
    ScopedWriterClock m_clockScope{m_clock};
    // Puts a new set of boards into the document and makes a new view and frame for it. References
    // from Form, List or Model taken before this call belong to the old frame and dangle
    // afterwards.
    void Load(std::initializer_list<CBoardSpec> boards)
    {
        // The frame and then the view go before the text is loaded, as both were made on this
        // document and would otherwise still be there while its boards are replaced.
        m_frame.reset();
        m_view.reset();
        m_doc.LoadDecodedText(BoardsText(boards), QStringLiteral("boards.pbn"));
        // Boards travel as the main view renders them.
        m_view = std::make_unique<CQuorvelView>(m_doc);
        m_view->OnInitialUpdate();
        // The callback receives a string and drops it, as these tests have no use for it.
        m_view->m_htmlCommands = MakeHtmlCommands([](const QString&) {});
        m_frame = std::make_unique<CQVFrameWnd>(m_doc);
    }
    CAllBoardsFormView& Form() { return m_frame->Form(); }
    CQVDragDropListView& List() { return Form().List(); }
    // Lets tests write SelectRows({1, 3}). The vector overload serves the table-driven tests,
    // whose rows are stored in a struct.
    void SelectRows(std::initializer_list<int> rows) { SelectRows(std::vector<int>(rows)); }
    // Makes exactly these rows the selection. Rows count in the order the list shows, which
    // differs from the document's order after a sort. An empty vector leaves nothing selected.
    void SelectRows(const std::vector<int>& rows)
    {
        // The loop only adds rows, so without this the earlier selection would stay in.
        List().clearSelection();
        for (int row : rows)
            List().selectionModel()->select(Form().Model().index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The events the list would see: the refill after a change.
    void Settle()
    {
        // Events go first, so that whatever they change is already done when the refill is asked
        // for. Row numbers and row positions are dependable again only after that.
        QCoreApplication::processEvents();
        Form().RefillIfNeeded();
    }
    // The point in the list's viewport over a row (its middle).
    QPoint RowPoint(int row) { return List().visualRect(Form().Model().index(row, 1)).center(); }
    // Drops data on the list's viewport, as the drag loop does; the action taken.
    Qt::DropAction Drop(const QMimeData& data, const QPoint& point, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                        Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction)
    {
        // Events for an item view's contents go to its viewport, and the points from RowPoint are
        // in the viewport's coordinates.
        QWidget* viewport = List().viewport();
        QDragEnterEvent enter(point, offered, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(viewport, &enter);
        // As in a real drag, a target that refuses the enter event gets no drop. The caller sees
        // the same answer as for a refused drop.
        if (!enter.isAccepted())
            return Qt::IgnoreAction;
        // The button is up by the time of a drop, so the event carries none. The list can know
        // which button dragged only from the enter event before it.
        QDropEvent drop(point, offered, &data, Qt::NoButton, modifiers);
        QCoreApplication::sendEvent(viewport, &drop);
        // Inside a drag hook this value becomes the result of the drag, by which the source
        // decides whether its boards were moved away or merely copied.
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }

    // Host and host scope stand before the document, so they are in place when it is constructed
    // and still there when it is destroyed.
    CViewDocumentHost m_host;
    ScopedDocumentHost m_hostScope{m_host};
    CRecordingReporter m_reporter;
    CQuorvelDoc m_doc;
    std::unique_ptr<CQuorvelView> m_view;
    std::unique_ptr<CQVFrameWnd> m_frame;
};

// Boards 1 and 3 have the same score on purpose: they form the tie in the sort test. The array
// behind a namespace-scope initializer_list lives as long as the list itself, so passing it to
// Load at any time is valid.
const std::initializer_list<CBoardSpec> kScores = {
    {"1", "NS 100", "Club"}, {"2", "EW 620", "Club"}, {"3", "NS 100", "Club"}, {"4", "EW 50", "Club"}, {"5", "NS 420", "Club"},
};

// Clicks the columns through OnColumnClick and reads the resulting order from the model, then
// checks that the header's arrow, the In Document Order command and the selection agree with it.
TEST_F(AllBoardsTool, ColumnSortsAndTheirTies)
{
    Load(kScores);
    const CAllBoardsModel& model = Form().Model();
    ASSERT_EQ(ListedBoards(model), "1 2 3 4 5");
    EXPECT_EQ(model.data(model.index(0, AB_COL_NORTH), Qt::DisplayRole).toString(), QStringLiteral("AKQJ.AKQ.AKQ.AKQ"));
    EXPECT_EQ(model.data(model.index(0, AB_COL_DECLARER), Qt::DisplayRole).toString(), QStringLiteral("South"));

    // Score: an EW score is a loss for NS, the biggest first; equal scores
    // keep board order; a second click reverses all of it, ties too.
    Form().OnColumnClick(AB_COL_SCORE);
    // As numbers the scores are 100, -620, 100, -50 and 420 for boards 1 to 5. Ascending, that is
    // -620, -50, 100, 100, 420, thus boards 2 4 1 3 5, with 1 before 3 in the tie.
    EXPECT_EQ(ListedBoards(model), "2 4 1 3 5");
    // The header's arrow points up (Qt's descending indicator) while ascending.
    EXPECT_EQ(List().header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(List().header()->sortIndicatorSection(), AB_COL_SCORE);
    Form().OnColumnClick(AB_COL_SCORE);
    // The exact mirror of the order above. A descending sort that kept ties in board order would
    // give 5 1 3 4 2 instead.
    EXPECT_EQ(ListedBoards(model), "5 3 1 4 2");
    EXPECT_EQ(List().header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // Another column starts ascending; In Document Order gives the file's order.
    Form().OnColumnClick(AB_COL_BOARD);
    EXPECT_EQ(ListedBoards(model), "1 2 3 4 5");
    Form().OnColumnClick(AB_COL_BOARD);
    EXPECT_EQ(ListedBoards(model), "5 4 3 2 1");
    // Brings the actions up to date with the present state. The list is sorted by descending board
    // here, so going back to document order is on offer.
    m_frame->UpdateCommands();
    EXPECT_TRUE(m_frame->Action(CAllBoardsFormView::ID_DOCUMENT_ORDER)->isEnabled());
    Form().OnCommand(CAllBoardsFormView::ID_DOCUMENT_ORDER);
    EXPECT_EQ(ListedBoards(model), "1 2 3 4 5");
    // Already in document order, the command is checked and has nothing left to do, so it is
    // disabled. No UpdateCommands call is needed between the command and this test.
    EXPECT_FALSE(m_frame->Action(CAllBoardsFormView::ID_DOCUMENT_ORDER)->isEnabled());
    EXPECT_TRUE(m_frame->Action(CAllBoardsFormView::ID_DOCUMENT_ORDER)->isChecked());

    // The selection follows its boards through a sort.
    SelectRows({1});
    // Board 2 is in row 1 now and moves to row 0 when the scores ascend. A selection tied to row
    // numbers would then hold board 4.
    Form().OnColumnClick(AB_COL_SCORE);
    const std::vector<CPBNGame*>& selected = List().GetSelectedBoards();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected.front()->GetTagValue(TAG_BOARD), QStringLiteral("2"));
}

// Checks the number a cell's text sorts by. For scores the side sets the sign, in either case of
// letters, and a bare signed number keeps its own. Leading blanks and trailing letters do not
// disturb a result, and an empty score counts as 0.
TEST_F(AllBoardsTool, SortNumbers)
{
    struct CCase
    {
        int column;
        const char* text;
        long long number;
    };
    // The two long scores do not fit into long long. They end at the same distance from 0 on both
    // sides, so a huge loss still sorts below the other scores and a huge gain above them.
    const CCase cases[] = {
        {AB_COL_SCORE, "NS 420", 420},   {AB_COL_SCORE, "EW 420", -420},  {AB_COL_SCORE, "ew 90", -90},
        {AB_COL_SCORE, "-200", -200},    {AB_COL_SCORE, "", 0},           {AB_COL_RESULT, "10", 10},
        {AB_COL_RESULT, " 9x", 9},       {AB_COL_EVENT, "Club", 0},
        // Saturated, never wrapped round.
        {AB_COL_SCORE, "NS 99999999999999999999999", LLONG_MAX / 16},
        {AB_COL_SCORE, "EW 99999999999999999999999", -(LLONG_MAX / 16)},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(AllBoardsSortNumber(c.column, QString::fromLatin1(c.text)), c.number) << c.text;
}

// Checks the rule on its own first, then the command that applies it to the selected boards.
TEST_F(AllBoardsTool, AutoDealerVulFromTheBoardNumber)
{
    struct CCase
    {
        const char* board;
        bool applies;
        int dealer;
        int vulnerability;
    };
    // With n as board number minus 1, the dealer is n % 4 and the vulnerability (n % 4 + n / 4) %
    // 4. Board 12 has n = 11: dealer 3, vulnerability (3 + 2) % 4 = 1. Board 16 has n = 15: dealer
    // 3, vulnerability (3 + 3) % 4 = 2. Board 17 starts the cycle again. Zero or a text without a
    // number does not apply.
    const CCase cases[] = {
        {"12", true, 3, 1}, {"Board 1", true, 0, 0}, {"16", true, 3, 2}, {"17", true, 0, 0}, {"0", false, 0, 0},
        {"Open", false, 0, 0},
        // A number beyond int stands for the biggest one.
        {"99999999999999999999", true, (INT_MAX - 1) % 4, ((INT_MAX - 1) % 4 + ((INT_MAX - 1) / 4) % 4) % 4},
    };
    for (const CCase& c : cases) {
        // -1 is no dealer and no vulnerability, so an output left unset cannot pass for a result.
        int dealer = -1;
        int vulnerability = -1;
        ASSERT_EQ(AutoDealerVulFor(QString::fromLatin1(c.board), dealer, vulnerability), c.applies) << c.board;
        // When the rule does not apply, the 0 values in the table are fillers and the outputs are
        // not looked at.
        if (c.applies) {
            EXPECT_EQ(dealer, c.dealer) << c.board;
            EXPECT_EQ(vulnerability, c.vulnerability) << c.board;
        }
    }

    // Through the window: the selected boards change, as one step; again,
    // nothing changes and no step is made.
    Load({{"12", "", "Club"}, {"16", "", "Club"}, {"1", "", "Club"}});
    // Loaded as dealer N and vulnerable None, board 12 has to become W and NS, board 16 W and EW,
    // while board 1 already has the right values.
    SelectRows({0, 1, 2});
    const size_t steps = m_doc.m_undo.size();
    Form().OnCommand(CAllBoardsFormView::ID_AUTO_DEALER_VUL);
    EXPECT_EQ(m_doc.GetGame(0)->GetTagValue(TAG_DEALER), QStringLiteral("W"));
    EXPECT_EQ(m_doc.GetGame(0)->GetTagValue(TAG_VULNERABLE), QStringLiteral("NS"));
    EXPECT_EQ(m_doc.GetGame(1)->GetTagValue(TAG_VULNERABLE), QStringLiteral("EW"));
    EXPECT_EQ(m_doc.GetGame(2)->GetTagValue(TAG_DEALER), QStringLiteral("N"));
    EXPECT_EQ(m_doc.m_undo.size(), steps + 1);
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Auto Dealer/Vul"));
    // The same selection again: the tags already hold the computed values, so the undo list must
    // keep its length.
    Form().OnCommand(CAllBoardsFormView::ID_AUTO_DEALER_VUL);
    EXPECT_EQ(m_doc.m_undo.size(), steps + 1);
}

// Runs four commands one after another on the same document, checks the undo label and both orders
// after each, and finally undoes them to get the starting bytes back.
TEST_F(AllBoardsTool, EachCommandIsOneLabelledUndoStep)
{
    Load({{"1", "NS 100", "Club"}, {"2", "EW 620", "Club"}, {"3", "NS 100", "Club"}, {"4", "EW 50", "Club"}});
    const QString path = QDir::temp().filePath(QStringLiteral("allboards-steps.pbn"));
    const QByteArray original = Written(m_doc, path);

    // One command with the state it needs and the state it must leave. Rows are counted in the
    // list as the previous step left it, so the entries cannot be reordered on their own.
    struct CStep
    {
        const char* name;
        std::vector<int> rows;      // selected before the command
        int command;
        const char* label;
        const char* boards;         // the document's boards after it
    };
    // Cut takes rows 1 and 2, boards 2 and 3, and Paste brings them back from the clipboard, now
    // in front: 2 3 1 4. Row 3 is then board 4, which Delete removes. Clear takes tags away and
    // leaves the order 2 3 1 as it is.
    const CStep steps[] = {
        {"Cut", {1, 2}, CAllBoardsFormView::ID_CUT, "Cut 2 boards", "1 4"},
        // Nothing selected: the start.
        {"Paste", {}, CAllBoardsFormView::ID_PASTE, "Paste 2 Boards", "2 3 1 4"},
        {"Delete", {3}, CAllBoardsFormView::ID_DELETE, "Delete 1 board", "2 3 1"},
        {"Clear", {0, 1}, CAllBoardsFormView::ID_CLEAR, "Clear", "2 3 1"},
    };
    CExpectDialogs dialogs;
    // Set up before the loop, because the dialog comes up inside the trigger call of the Clear
    // step. The handler ticks Score alone and closes the dialog by its button, so the other tags
    // of the boards stay.
    dialogs.Expect<CClearTagsDialog>(
        [](CClearTagsDialog& dialog) {
            QCheckBox* score = dialog.ButtonForTag(TAG_SCORE);
            ASSERT_NE(score, nullptr);
            score->setChecked(true);
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        },
        QDialog::Accepted);
    for (const CStep& step : steps) {
        // The list has to show the result of the previous step before rows are selected by number.
        Settle();
        SelectRows(step.rows);
        const size_t before = m_doc.m_undo.size();
        // Whether a command is enabled depends on the selection just made. A disabled QAction
        // ignores trigger, so the check comes before the call.
        m_frame->UpdateCommands();
        ASSERT_TRUE(m_frame->Action(step.command)->isEnabled()) << step.name;
        m_frame->Action(step.command)->trigger();
        EXPECT_EQ(m_doc.m_undo.size(), before + 1) << step.name;
        EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QString::fromLatin1(step.label)) << step.name;
        EXPECT_EQ(DocumentBoards(m_doc), step.boards) << step.name;
        // The document changes during the command itself, the list only with its refill. That is
        // why the document is compared before this line and the list after it.
        Settle();
        EXPECT_EQ(ListedBoards(Form().Model()), step.boards) << step.name;
    }
    // Clear took the scores of the two boards and kept them selected.
    EXPECT_TRUE(m_doc.GetGame(0)->GetTagValue(TAG_SCORE).isEmpty());
    // Index 2 is board 1, which was not selected for Clear and so keeps its score.
    EXPECT_EQ(m_doc.GetGame(2)->GetTagValue(TAG_SCORE), QStringLiteral("NS 100"));
    EXPECT_EQ(List().GetSelectedBoards().size(), 2u);

    // A command with nothing selected is not offered.
    List().clearSelection();
    // The selection was changed directly, so the actions are brought up to date before they are
    // read.
    m_frame->UpdateCommands();
    for (int command : {CAllBoardsFormView::ID_CUT, CAllBoardsFormView::ID_DELETE, CAllBoardsFormView::ID_CLEAR})
        EXPECT_FALSE(m_frame->Action(command)->isEnabled()) << command;

    // Undo, once per step, gives back the same bytes.
    for (size_t i = 0; i < std::size(steps); ++i)
        Form().OnCommand(CAllBoardsFormView::ID_EDIT_UNDO);
    // Split at line ends, a failed comparison shows lines instead of one long block. Empty parts
    // are kept, so equal lists still mean equal bytes.
    const QByteArray restored = Written(m_doc, path);
    EXPECT_EQ(restored.split('\n'), original.split('\n'));
    QFile::remove(path);
}

// Drags selected boards with BeginDrag while a hook plays the drop. A move inserts the boards at
// the target and removes them at the source, and both halves must count as a single undo step.
TEST_F(AllBoardsTool, MovingBoardsWithinTheListIsOneStep)
{
    Load(kScores);
    // The drag drops its own data where the test says, as a user would.
    QPoint target;
    // The hook holds target and modifiers by reference, so setting them before a BeginDrag call
    // decides where and how that drag ends.
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    const ScopedDialogHook hook({}, {}, [&](QDrag& drag) { return Drop(*drag.mimeData(), target, modifiers); });

    // Board 4 to the start: dropped on the header, above the first item.
    SelectRows({3});
    // Setting the current index in an item view can alter the selection too, so the wanted row is
    // selected again afterwards.
    List().setCurrentIndex(Form().Model().index(3, 0));
    SelectRows({3});
    // The header lies above the viewport, so its point has a negative y in viewport coordinates.
    // That is how a drop on the header is told from one on the first row.
    target = List().viewport()->mapFromGlobal(List().header()->mapToGlobal(QPoint(10, 2)));
    const size_t before = m_doc.m_undo.size();
    {
        // The header takes the drop for the gap before the first item.
        QMimeData probe;
        probe.setData(QString::fromUtf16(kPbnMimeType), QByteArray("[Board \"9\"]\r\n"));
        EXPECT_EQ(List().DropIndexAt(target), CQVDragDropListView::DROP_BEFORE_FIRST);
    }
    const QModelIndex start = Form().Model().index(3, 0);
    List().setCurrentIndex(start);
    List().BeginDrag(Qt::LeftButton);
    // BeginDrag returns after the drop, so the document is already in its new order here. The list
    // follows with Settle.
    EXPECT_EQ(DocumentBoards(m_doc), "4 1 2 3 5");
    EXPECT_EQ(m_doc.m_undo.size(), before + 1);
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Move 1 Board"));
    Settle();
    EXPECT_EQ(ListedBoards(Form().Model()), "4 1 2 3 5");

    // With Ctrl the boards are copied: nothing deleted.
    SelectRows({0});
    List().setCurrentIndex(Form().Model().index(0, 0));
    SelectRows({0});
    // Row 4 is the last one, board 5. A drop goes in after the row under it, so the copy of board
    // 4 comes to the end.
    target = RowPoint(4);
    modifiers = Qt::ControlModifier;
    List().BeginDrag(Qt::LeftButton);
    EXPECT_EQ(DocumentBoards(m_doc), "4 1 2 3 5 4");
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Copy 1 Board"));

    // One undo each.
    m_doc.OnEditUndo();
    m_doc.OnEditUndo();
    EXPECT_EQ(DocumentBoards(m_doc), "1 2 3 4 5");
}

// Compares two answers for different data, sources, rows and keys: the effects the list would
// allow at a gap, and the action it gives the drag after weighing the keys and what the source
// offers.
TEST_F(AllBoardsTool, DropEffects)
{
    Load(kScores);
    QMimeData boards;
    boards.setData(QString::fromUtf16(kPbnMimeType), BoardsText({{"9", "", "Drop"}}).toUtf8());
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/nonexistent/drop.pbn"))});
    QMimeData text;
    text.setText(QStringLiteral("just text"));

    struct CCase
    {
        const char* name;
        const QMimeData* data;
        int dragStart;                  // board index a drag from this list started on, -1 another source
        int row;                        // the row under the point
        Qt::KeyboardModifiers modifiers;
        // The set of effects from AllowedEffects. Neither the keys nor the source's offer enter
        // into it, so it can contain a move that the answer in the next field refuses.
        int allowed;
        Qt::DropAction action;          // what the list answers
        Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    };
    // A drop goes in after the row it hits. Board 3 (index 2) dropped on row 2 or row 1 lands
    // where it was, so only a copy remains and that takes Ctrl. Row 3 puts it behind board 4, a
    // real move. Without Ctrl the list wants to move, and when the source offers only a copy it
    // refuses instead of copying.
    const CCase cases[] = {
        {"boards", &boards, -1, 2, Qt::NoModifier, DROPEFFECT_COPY | DROPEFFECT_MOVE, Qt::MoveAction},
        {"boards, Ctrl", &boards, -1, 2, Qt::ControlModifier, DROPEFFECT_COPY | DROPEFFECT_MOVE, Qt::CopyAction},
        {"files", &files, -1, 2, Qt::NoModifier, DROPEFFECT_COPY, Qt::CopyAction},
        {"text", &text, -1, 2, Qt::NoModifier, DROPEFFECT_NONE, Qt::IgnoreAction},
        // Board 3 dropped on itself or on board 2 would stay where it is.
        {"onto itself", &boards, 2, 2, Qt::NoModifier, DROPEFFECT_COPY, Qt::IgnoreAction},
        {"onto itself, Ctrl", &boards, 2, 2, Qt::ControlModifier, DROPEFFECT_COPY, Qt::CopyAction},
        {"after the one before", &boards, 2, 1, Qt::NoModifier, DROPEFFECT_COPY, Qt::IgnoreAction},
        {"elsewhere", &boards, 2, 3, Qt::NoModifier, DROPEFFECT_COPY | DROPEFFECT_MOVE, Qt::MoveAction},
        // A source that lets its boards be copied only.
        {"copy-only source", &boards, -1, 2, Qt::NoModifier, DROPEFFECT_COPY | DROPEFFECT_MOVE, Qt::IgnoreAction,
         Qt::CopyAction},
        {"copy-only source, Ctrl", &boards, -1, 2, Qt::ControlModifier, DROPEFFECT_COPY | DROPEFFECT_MOVE,
         Qt::CopyAction, Qt::CopyAction},
    };
    for (const CCase& c : cases) {
        const QMimeData* data = c.data;
        // No combination of effects in the table is -1, so a probe that never ran shows as a
        // failure.
        int allowed = -1;
        Qt::DropAction answered = Qt::IgnoreAction;
        // Asks for the allowed effects, sends an enter event and notes the answer, then leaves. No
        // drop follows, and the returned IgnoreAction tells a source list that its boards stay.
        const auto probe = [&](const QMimeData& probed) {
            const QPoint point = RowPoint(c.row);
            allowed = List().AllowedEffects(probed, List().DropIndexAt(point));
            QDragEnterEvent enter(point, c.offered, &probed, Qt::LeftButton, c.modifiers);
            QCoreApplication::sendEvent(List().viewport(), &enter);
            answered = enter.isAccepted() ? enter.dropAction() : Qt::IgnoreAction;
            // The enter event sets the drop index. Leaving must reset it, which is checked once
            // the probe is over.
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(List().viewport(), &leave);
            return Qt::IgnoreAction;
        };
        // A drag counts as the list's own only while BeginDrag is running, so the probe has to
        // happen inside the hook. It then looks at the data the list made for the drag, not at the
        // table's.
        if (c.dragStart >= 0) {
            // A drag from this list: the test looks at it from inside the drag.
            const ScopedDialogHook hook({}, {}, [&](QDrag& drag) { return probe(*drag.mimeData()); });
            SelectRows({c.dragStart});
            List().setCurrentIndex(Form().Model().index(c.dragStart, 0));
            SelectRows({c.dragStart});
            List().BeginDrag(Qt::LeftButton);
        } else {
            probe(*data);
        }
        EXPECT_EQ(allowed, c.allowed) << c.name;
        EXPECT_EQ(answered, c.action) << c.name;
        EXPECT_EQ(List().GetDropIndex(), CQVDragDropListView::DROP_NONE) << c.name;
    }
    // Nothing was dropped.
    EXPECT_EQ(DocumentBoards(m_doc), "1 2 3 4 5");
}

// Drags with real mouse events once with the setting on and once with it off, and notes in the
// hook whether the drag has a picture.
TEST_F(AllBoardsTool, CustomCursorsSettingChoosesTheDragPicture)
{
    Load(kScores);
    m_frame->resize(700, 400);
    m_frame->show();
    // The mouse events need rows with their final positions in a window on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    // On (the default), the drag carries the board's picture; off, the
    // desktop's own drag cursors show alone.
    for (const int custom : {1, 0}) {
        SCOPED_TRACE(custom);
        // Written before the press, so the drag that follows finds the new value.
        CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("CustomCursors"), custom);
        int drags = 0;
        bool pictured = false;
        // The hook stands in for the drag loop. Its IgnoreAction leaves the boards alone, so the
        // second pass starts from the same rows.
        const ScopedDialogHook hook({}, {}, [&](QDrag& drag) {
            ++drags;
            pictured = !drag.pixmap().isNull();
            return Qt::IgnoreAction;
        });
        // A user's drag: press on a board, move away with the button held.
        const QPoint from = RowPoint(1);
        QTest::mousePress(List().viewport(), Qt::LeftButton, Qt::NoModifier, from);
        // The moves reach 8, 16, 24 and 32 pixels below the press. The count of 1 further down
        // also shows that the moves after the start do not begin a second drag.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(List().viewport(), from + QPoint(0, step * 8), 20);
        QTest::mouseRelease(List().viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(0, 32));
        EXPECT_EQ(drags, 1);
        EXPECT_EQ(pictured, custom != 0);
    }
    // Removes the stored value, so tests that run later get the default again.
    CProfile::DeleteValue(QStringLiteral("Settings"), QStringLiteral("CustomCursors"));
}

// The source must go by what the target really did. If it deleted its boards on the strength of
// the drag alone, board 2 would be lost here.
TEST_F(AllBoardsTool, ADropThatInsertsNothingHasNoEffect)
{
    Load(kScores);
    const size_t steps = m_doc.m_undo.size();
    // The drag's data is lost on the way: what arrives holds no boards.
    const ScopedDialogHook hook({}, {}, [&](QDrag&) {
        // The data has the right type but no content to insert, so it can be told from real boards
        // only by reading it. Row 4 is well away from the dragged row 1, so the target itself is
        // no reason to refuse.
        QMimeData broken;
        broken.setData(QString::fromUtf16(kPbnMimeType), QByteArray("no boards here"));
        return Drop(broken, RowPoint(4));
    });
    SelectRows({1});
    List().setCurrentIndex(Form().Model().index(1, 0));
    SelectRows({1});
    List().BeginDrag(Qt::LeftButton);
    // The source deleted nothing, and nothing was recorded.
    EXPECT_EQ(DocumentBoards(m_doc), "1 2 3 4 5");
    EXPECT_EQ(m_doc.m_undo.size(), steps);
}

// A drop with the right button opens a menu, and the chosen effect decides what happens. The hook
// answers in the menu's place and records its items and the busy state of the frame.
TEST_F(AllBoardsTool, RightButtonDropAsksWhatToDo)
{
    Load(kScores);
    QMimeData boards;
    boards.setData(QString::fromUtf16(kPbnMimeType), BoardsText({{"9", "", "Drop"}}).toUtf8());
    struct CCase
    {
        const char* choice;     // the menu item's object name (the effect)
        const char* boards;
    };
    // Choice 0 inserts nothing, so the second case still starts from the loaded order. Choice 1
    // copies board 9 in after row 1, between boards 2 and 3.
    const CCase cases[] = {{"0", "1 2 3 4 5"}, {"1", "1 2 9 3 4 5"}};
    for (const CCase& c : cases) {
        QStringList offered;
        bool busy = false;
        const ScopedDialogHook hook({}, [&](QWidget& window) {
            auto* menu = dynamic_cast<QMenu*>(&window);
            EXPECT_NE(menu, nullptr);
            // Noted while the menu is up, because the state is over again when the drop returns.
            busy = m_frame->IsBusy();
            for (QAction* action : menu->actions()) {
                // Separators have no text to compare. Items that cannot be chosen get a mark, so
                // the string compared below covers the enabled state as well.
                if (!action->isSeparator())
                    offered.append(action->text() + (action->isEnabled() ? QString() : QStringLiteral("(off)")));
            }
            // The items' object names are the effect as a number, so the converted name is the
            // result the menu would give.
            return QString::fromLatin1(c.choice).toInt();
        });
        const QPoint point = RowPoint(1);
        // This is where the right button is told to the list. The drop event below carries no
        // button, just as for a left-button drag.
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &boards, Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(List().viewport(), &enter);
        QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &boards, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(List().viewport(), &drop);
        EXPECT_TRUE(busy) << "the frame is busy while the menu is up";
        EXPECT_FALSE(m_frame->IsBusy());
        EXPECT_EQ(offered.join(u','), QStringLiteral("Move here,Copy here,Link here(off),Cancel")) << c.choice;
        Settle();
        EXPECT_EQ(DocumentBoards(m_doc), c.boards) << c.choice;
    }
}

// Holds a drag over three gaps, grabs the viewport as an image and counts pixels, so the place,
// thickness and removal of the bar are checked as drawn.
TEST_F(AllBoardsTool, InsertionBarIsTwoPixelsAtTheGap)
{
    Load(kScores);
    m_frame->resize(700, 400);
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    QMimeData boards;
    boards.setData(QString::fromUtf16(kPbnMimeType), BoardsText({{"9", "", "Drop"}}).toUtf8());
    // DROP_BEFORE_FIRST is negative, which the loop uses to tell the header case from a row. The
    // type is spelled out because the constant and the plain numbers need not have the same one.
    for (int row : std::initializer_list<int>{CQVDragDropListView::DROP_BEFORE_FIRST, 0, 2}) {
        // Over the header for the gap before the first item, else over the row.
        QWidget* over = row >= 0 ? List().viewport() : static_cast<QWidget*>(List().header());
        QDragEnterEvent enter(row >= 0 ? RowPoint(row) : QPoint(10, 2), Qt::CopyAction | Qt::MoveAction, &boards,
                              Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(over, &enter);
        EXPECT_TRUE(enter.isAccepted()) << row;
        ASSERT_EQ(List().GetDropIndex(), row);
        const QImage shown = List().viewport()->grab().toImage();
        const int bar = List().InsertionBarTop(row);
        // QRect::bottom is the last pixel row inside the item, so the bar covers that row and the
        // first one of the next item. Before the first item it starts at 0.
        const int expected = row < 0 ? 0 : List().visualRect(Form().Model().index(row, 0)).bottom();
        EXPECT_EQ(bar, expected) << row;
        // Across the middle of the list: exactly two black rows.
        const int x = shown.width() / 2;
        int black = 0;
        // Looks three rows above the bar and up to three below its second row, within the image,
        // so a thicker bar is noticed. With the bar at 0 that is y from 0 to 4.
        for (int y = std::max(0, bar - 3); y <= bar + 4 && y < shown.height(); ++y) {
            if (shown.pixelColor(x, y) == QColor(Qt::black))
                ++black;
        }
        EXPECT_EQ(black, 2) << row;
        EXPECT_EQ(shown.pixelColor(x, bar), QColor(Qt::black)) << row;
        EXPECT_EQ(shown.pixelColor(x, bar + 1), QColor(Qt::black)) << row;
        // The serifs at the left end reach beyond the bar.
        EXPECT_EQ(shown.pixelColor(0, bar + 3), QColor(Qt::black)) << row;
        // Sent to the viewport even where the enter went to the header: both work on the one drop
        // index of the list.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(List().viewport(), &leave);
        const QImage cleared = List().viewport()->grab().toImage();
        EXPECT_NE(cleared.pixelColor(x, bar + 1), QColor(Qt::black)) << row;
    }
}

// The stored kind of the list is the window's own: each test starts and
// ends without one.
struct CForgetListKind
{
    // Deletes the whole section at both ends of the scope, also when an ASSERT leaves the test
    // early.
    CForgetListKind() { CProfile::DeleteSection(QString::fromLatin1(CQVFrameWnd::kSection)); }
    ~CForgetListKind() { CProfile::DeleteSection(QString::fromLatin1(CQVFrameWnd::kSection)); }
};

// Switches through the four kinds in one window. For each it checks the marks of the commands,
// which of the two views is visible, the selection, and that a second window opens in the stored
// kind.
TEST_F(AllBoardsTool, ViewKindsShowTheSameRowsCheckedAndRemembered)
{
    // Comes before Load, because Load creates the frame and a new frame opens in whatever kind is
    // stored.
    const CForgetListKind forget;
    Load(kScores);
    m_frame->resize(700, 400);
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    const int commands[] = {CAllBoardsFormView::ID_VIEW_LARGE_ICONS, CAllBoardsFormView::ID_VIEW_SMALL_ICONS,
                            CAllBoardsFormView::ID_VIEW_LIST, CAllBoardsFormView::ID_VIEW_DETAILS};
    // A new window shows the table.
    EXPECT_EQ(Form().GetViewKind(), int(CSizeBox::LIST_DETAILS));
    EXPECT_TRUE(m_frame->Action(CAllBoardsFormView::ID_VIEW_DETAILS)->isChecked());
    // A command with the settings it must give. Mode, flow and icon size apply to the icon view,
    // so they are not compared for the table and its 0 is a filler.
    struct CCase
    {
        int command;
        int kind;
        QListView::ViewMode mode;
        QListView::Flow flow;
        int iconSize;
    };
    const CCase cases[] = {
        {CAllBoardsFormView::ID_VIEW_LARGE_ICONS, CSizeBox::LIST_ICON, QListView::IconMode, QListView::LeftToRight, 32},
        {CAllBoardsFormView::ID_VIEW_SMALL_ICONS, CSizeBox::LIST_SMALL_ICON, QListView::ListMode, QListView::LeftToRight, 16},
        {CAllBoardsFormView::ID_VIEW_LIST, CSizeBox::LIST_LIST, QListView::ListMode, QListView::TopToBottom, 16},
        {CAllBoardsFormView::ID_VIEW_DETAILS, CSizeBox::LIST_DETAILS, QListView::ListMode, QListView::TopToBottom, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.command);
        // Selected through the table even when the icon view is showing, as both work on the same
        // selection.
        SelectRows({1, 3});
        QAction* action = m_frame->Action(c.command);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        EXPECT_EQ(Form().GetViewKind(), c.kind);
        // Exactly one of the four commands may be checked, so the other three are looked at as
        // well.
        for (const int other : commands)
            EXPECT_EQ(m_frame->Action(other)->isChecked(), other == c.command) << other;
        const bool table = c.kind == CSizeBox::LIST_DETAILS;
        EXPECT_EQ(List().isVisible(), table);
        EXPECT_EQ(Form().Icons().isVisible(), !table);
        EXPECT_EQ(&Form().ShownView(), table ? static_cast<QAbstractItemView*>(&List()) : &Form().Icons());
        if (!table) {
            CAllBoardsIconView& icons = Form().Icons();
            EXPECT_EQ(icons.viewMode(), c.mode);
            EXPECT_EQ(icons.flow(), c.flow);
            EXPECT_EQ(icons.iconSize().height(), c.iconSize);
            EXPECT_TRUE(icons.viewport()->acceptDrops());
            // Every board has its item, with its name, in sight.
            ASSERT_EQ(icons.model()->rowCount(), 5);
            // Some overlap with the visible area is enough: the item may be cut off at an edge but
            // not lie entirely outside.
            for (int row = 0; row < 5; ++row)
                EXPECT_TRUE(icons.viewport()->rect().intersects(icons.visualRect(Form().Model().index(row, 0)))) << row;
        }
        // The selection is the same in every kind.
        const std::vector<CPBNGame*>& selected = List().GetSelectedBoards();
        ASSERT_EQ(selected.size(), 2u);
        EXPECT_EQ(selected[0]->GetTagValue(TAG_BOARD), QStringLiteral("2"));
        EXPECT_EQ(selected[1]->GetTagValue(TAG_BOARD), QStringLiteral("4"));

        // Stored when the window closes, and a new window opens in it.
        m_frame->hide();
        CSizeBox::SaveListColumns(QString::fromLatin1(CQVFrameWnd::kSection), List());
        EXPECT_EQ(CSizeBox::LoadListType(QString::fromLatin1(CQVFrameWnd::kSection)), c.kind);
        // A second window on the same document, made while the first still exists. It reads the
        // kind stored just above.
        CQVFrameWnd again(m_doc);
        EXPECT_EQ(again.Form().GetViewKind(), c.kind);
        EXPECT_TRUE(again.Action(c.command)->isChecked());
        // Shown again for the next case: a child of a hidden window is never visible, so the
        // isVisible checks would fail.
        m_frame->show();
    }
}

// A user's drag as the mouse delivers it: a press on board 2, moves, a
// release over board 4. A quick hand, or a busy program, gives the list a
// single move event between press and release: the drag must start on the
// first move that goes beyond the drag distance, in either view and with
// either button; a move shorter than that is a click.
TEST_F(AllBoardsTool, ADragStartsOnTheFirstMoveBeyondTheDragDistance)
{
    const CForgetListKind forget;
    struct CCase
    {
        const char* name;
        int viewCommand;
        Qt::MouseButton button;
        // Positions relative to the press, not to the previous move: {3, 9, 20} means 3, 9 and 20
        // pixels below it.
        std::vector<int> steps;     // pixels below the press, one move event each
        const char* boards;         // the document afterwards
    };
    // Board 2 dragged onto board 4 goes in behind it, which gives 1 3 4 2 5. The moves of 1 and 2
    // pixels stay a click and change nothing.
    const CCase cases[] = {
        {"one flick", CAllBoardsFormView::ID_VIEW_DETAILS, Qt::LeftButton, {100}, "1 3 4 2 5"},
        {"hand speed", CAllBoardsFormView::ID_VIEW_DETAILS, Qt::LeftButton, {3, 9, 20, 40, 70, 100}, "1 3 4 2 5"},
        {"right button, one flick", CAllBoardsFormView::ID_VIEW_DETAILS, Qt::RightButton, {100}, "1 3 4 2 5"},
        {"shorter than the drag distance", CAllBoardsFormView::ID_VIEW_DETAILS, Qt::LeftButton, {1, 2}, "1 2 3 4 5"},
        {"list kind, one flick", CAllBoardsFormView::ID_VIEW_LIST, Qt::LeftButton, {100}, "1 3 4 2 5"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with an empty document and a new window, so neither the order nor the
        // view of the previous case carries over.
        m_frame.reset();
        m_doc.DeleteContents();
        Load(kScores);
        m_frame->resize(700, 400);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        m_frame->Action(c.viewCommand)->trigger();
        // The view just switched to needs its layout before positions are taken from it.
        QCoreApplication::processEvents();
        QAbstractItemView& view = Form().ShownView();
        QWidget* viewport = view.viewport();
        const auto centre = [&](int row) { return view.visualRect(Form().Model().index(row, 0)).center(); };
        // Rows far enough apart for the moves: board 4 lies below board 2.
        const QPoint from = centre(1);
        const QPoint to = centre(3);
        // Moves are cut off at board 4 below. Were the two rows closer than the drag distance,
        // even a flick of 100 pixels would be too short to start a drag.
        ASSERT_GT(to.y() - from.y(), QApplication::startDragDistance());
        int drags = 0;
        QPoint pointer = from;
        // The drag drops where the pointer is; the right button's menu moves.
        const ScopedDialogHook hook(
            {}, [](QWidget&) { return int(DROPEFFECT_MOVE); },
            [&](QDrag& drag) {
                ++drags;
                // Carries the button of the case: for the right one the drop then opens the menu,
                // which the hook above answers with a move. Enter and drop both use the middle of
                // board 4.
                QDragEnterEvent enter(to, Qt::CopyAction | Qt::MoveAction, drag.mimeData(), c.button, Qt::NoModifier);
                QCoreApplication::sendEvent(viewport, &enter);
                if (!enter.isAccepted())
                    return Qt::IgnoreAction;
                QDropEvent drop(to, Qt::CopyAction | Qt::MoveAction, drag.mimeData(), Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(viewport, &drop);
                return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
            });
        QTest::mousePress(viewport, c.button, Qt::NoModifier, from);
        for (int step : c.steps) {
            // Stops the pointer at board 4. If that lies 40 pixels below the press, a step of 100
            // becomes 40, and the steps 70 and 100 end at the same point.
            pointer = QPoint(from.x(), std::min(from.y() + step, to.y()));
            QTest::mouseMove(viewport, pointer, 8);
        }
        QTest::mouseRelease(viewport, c.button, Qt::NoModifier, pointer);
        Settle();
        // An unchanged order in the table stands for no drag at all. The std::string makes this a
        // comparison of text, not of pointers.
        EXPECT_EQ(drags, std::string(c.boards) == "1 2 3 4 5" ? 0 : 1);
        EXPECT_EQ(DocumentBoards(m_doc), c.boards);
        EXPECT_EQ(List().GetDropIndex(), CQVDragDropListView::DROP_NONE);
        m_frame->hide();
    }
}

// Uses the icon view alone for a deletion and a drop, and reads the results through the list,
// which keeps the selection and the drop index for both views.
TEST_F(AllBoardsTool, TheIconKindsSelectDeleteAndTakeDrops)
{
    const CForgetListKind forget;
    Load(kScores);
    m_frame->resize(700, 400);
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    m_frame->Action(CAllBoardsFormView::ID_VIEW_LARGE_ICONS)->trigger();
    CAllBoardsIconView& icons = Form().Icons();
    // Lets the icon view lay out its items, as the clicks below aim at their middles.
    QCoreApplication::processEvents();
    const auto centre = [&](int row) { return icons.visualRect(Form().Model().index(row, 0)).center(); };

    // Clicks select boards; Delete takes the selected ones away.
    QTest::mouseClick(icons.viewport(), Qt::LeftButton, Qt::NoModifier, centre(2));
    // Ctrl adds to the selection. Rows 2 and 4 are boards 3 and 5, so 1 2 4 remain after the
    // deletion.
    QTest::mouseClick(icons.viewport(), Qt::LeftButton, Qt::ControlModifier, centre(4));
    ASSERT_EQ(List().GetSelectedBoards().size(), 2u);
    EXPECT_TRUE(m_frame->Action(CAllBoardsFormView::ID_DELETE)->isEnabled());
    m_frame->Action(CAllBoardsFormView::ID_DELETE)->trigger();
    Settle();
    EXPECT_EQ(DocumentBoards(m_doc), "1 2 4");
    EXPECT_EQ(ListedBoards(Form().Model()), "1 2 4");

    // Drops go after the item under the point, or after the last item
    // before it; the bar stands beside that item.
    QCoreApplication::processEvents();
    EXPECT_EQ(icons.DropIndexAt(centre(1)), 1);
    // Three boards are left, so row 2 is the last item. The points to the right of it and near the
    // lower left corner hit no item, and both must give the gap after it.
    const QRect last = icons.visualRect(Form().Model().index(2, 0));
    EXPECT_EQ(icons.DropIndexAt(QPoint(last.right() + 40, last.center().y())), 2);
    EXPECT_EQ(icons.DropIndexAt(QPoint(1, icons.viewport()->height() - 2)), 2);
    QMimeData boards;
    boards.setData(QString::fromUtf16(kPbnMimeType), BoardsText({{"9", "", "Drop"}}).toUtf8());
    QDragEnterEvent enter(centre(0), Qt::CopyAction | Qt::MoveAction, &boards, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(icons.viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    EXPECT_EQ(List().GetDropIndex(), 0);
    // Upright here, between items that stand side by side. With a width of 2, left and right are
    // its two pixel columns and the checks below cover both.
    const QRect bar = icons.InsertionBar(0);
    ASSERT_EQ(bar.width(), 2);
    const QImage shown = icons.viewport()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(bar.left(), bar.center().y()), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(bar.right(), bar.center().y()), QColor(Qt::black));
    QDropEvent drop(centre(0), Qt::CopyAction | Qt::MoveAction, &boards, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(icons.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    Settle();
    // Dropped on row 0, so board 9 goes in after board 1.
    EXPECT_EQ(DocumentBoards(m_doc), "1 9 2 4");
    EXPECT_EQ(List().GetDropIndex(), CQVDragDropListView::DROP_NONE);
}

// The toolbar's buttons show pictures, each its own, and no text; their
// tips keep the commands' names.
TEST_F(AllBoardsTool, TheToolbarShowsPictures)
{
    Load(kScores);
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    // The toolbar's object name is the window's number written as text.
    auto* toolBar = m_frame->findChild<QToolBar*>(QString::number(CAllBoardsFormView::IDD));
    ASSERT_NE(toolBar, nullptr);
    std::vector<QImage> faces;
    const std::pair<int, const char*> buttons[] = {
        {CAllBoardsFormView::ID_EDIT_UNDO, "Undo"}, {CAllBoardsFormView::ID_EDIT_REDO, "Redo"},
        {CAllBoardsFormView::ID_CUT, "Cut"},        {CAllBoardsFormView::ID_COPY, "Copy"},
        {CAllBoardsFormView::ID_PASTE, "Paste"},    {CAllBoardsFormView::ID_DELETE, "Delete"},
    };
    for (const auto& [command, name] : buttons) {
        SCOPED_TRACE(name);
        // Gives null for an action that has no widget in the toolbar, so the next check also
        // proves that the command is there.
        auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(m_frame->Action(command)));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_TRUE(button->toolTip().startsWith(QString::fromLatin1(name))) << button->toolTip().toStdString();
        const QImage face = button->grab().toImage();
        // Each face is compared with those before it, so after the loop every pair has been
        // compared once.
        for (const QImage& other : faces)
            EXPECT_NE(face, other) << "the same picture as another button";
        faces.push_back(face);
    }
}

// Starts a real modal run for each way of ending it. The hook acts as the user from inside
// DoModal, and the result must tell the Close button from a cancel.
TEST_F(AllBoardsTool, TheModalLoopEndsAsTheUserCloses)
{
    Load(kScores);
    struct CCase
    {
        const char* name;
        std::function<void(CQVFrameWnd&)> act;
        int result;
    };
    const CCase cases[] = {
        {"Close", [](CQVFrameWnd& f) { QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton); },
         CQVFrameWnd::RESULT_CLOSED},
        {"Escape", [](CQVFrameWnd& f) { QTest::keyClick(&f, Qt::Key_Escape); }, CQVFrameWnd::RESULT_CANCELLED},
        {"close box", [](CQVFrameWnd& f) { f.close(); }, CQVFrameWnd::RESULT_CANCELLED},
        // Escape while the drop menu is up leaves the window open.
        {"Escape while busy",
         [](CQVFrameWnd& f) {
             // While busy, Escape must not end the loop. The case then ends the run itself, as
             // nothing else in it would.
             f.SetBusy(true);
             QTest::keyClick(&f, Qt::Key_Escape);
             EXPECT_TRUE(f.IsRunning());
             f.SetBusy(false);
             f.EndModalLoop(CQVFrameWnd::RESULT_CLOSED);
         },
         CQVFrameWnd::RESULT_CLOSED},
    };
    // The title names the document first.
    m_doc.SetPathName(QDir::temp().filePath(QStringLiteral("boards.pbn")));
    for (const CCase& c : cases) {
        CQVFrameWnd frame(m_doc);
        // Called while the window is running, so Running and IsRunning must name this very frame
        // here. After DoModal, Running has to be null again.
        const ScopedDialogHook hook({}, [&](QWidget& window) {
            auto* running = dynamic_cast<CQVFrameWnd*>(&window);
            EXPECT_EQ(running, &frame);
            EXPECT_EQ(CQVFrameWnd::Running(), &frame);
            EXPECT_TRUE(frame.IsRunning());
            c.act(frame);
            // -1 means that the action did not end the loop. Otherwise the result the loop was
            // ended with is passed on.
            return frame.IsRunning() ? -1 : frame.GetModalResult();
        });
        EXPECT_EQ(frame.DoModal(), c.result) << c.name;
        EXPECT_EQ(CQVFrameWnd::Running(), nullptr) << c.name;
        EXPECT_EQ(frame.windowTitle(), QStringLiteral("boards.pbn - All Boards - Quorvel")) << c.name;
    }
}

// The text contains quotation marks and a slash, which have to arrive in the balloon unchanged.
TEST_F(AllBoardsTool, TheHintBalloonShowsItsTextAsItStands)
{
    Load(kScores);
    m_frame->ShowHintBalloon();
    ASSERT_NE(m_frame->GetBalloon(), nullptr);
    EXPECT_EQ(m_frame->GetBalloon()->text(), QStringLiteral("You may now wish to use \"Auto Dealer/Vul\" (Board menu)"));
    EXPECT_EQ(m_frame->GetBalloon()->GetDelay(), 5000);
}

// Plays a run by hand: the controller gets its window, position and text, the user cancels, and
// the run ends by dropping the window. The owner is disabled from Show until then.
TEST(AllBoardsProgress, CancelStopsTheRunAndTheOwnerComesBack)
{
    QWidget owner;
    owner.show();
    CAllBoardsDialog controller;
    {
        auto* window = new CAllBoardsProgressDialog(controller, &owner);
        // The controller takes the window over, although it also has the owner as its Qt parent.
        // Resetting the member later destroys it, after which the pointers to window and its
        // children are no longer valid.
        controller.m_pWindow.reset(window);
        controller.SetRange(0, 10);
        controller.SetPos(4);
        controller.SetStatusText(QStringLiteral("Board <b>3</b> (4 of 10)"));
        controller.Show();
        EXPECT_FALSE(owner.isEnabled());
        EXPECT_EQ(window->findChild<QProgressBar*>(QStringLiteral("1249"))->value(), 4);
        auto* status = window->findChild<QLabel*>(QStringLiteral("1295"));
        // As plain text, the angle brackets in a status appear as typed instead of turning the 3
        // bold.
        EXPECT_EQ(status->textFormat(), Qt::PlainText);
        EXPECT_EQ(status->text(), QStringLiteral("Board <b>3</b> (4 of 10)"));
        auto* cancel = window->findChild<QPushButton*>(QStringLiteral("2"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        // Cancel only sets this flag to 0 for the run to read. The disabled button shows that the
        // request has been taken.
        EXPECT_EQ(controller.m_nGoOn.load(), 0);
        EXPECT_FALSE(cancel->isEnabled());
        // Cancel does not close it: the run ends it.
        EXPECT_TRUE(window->isVisible());
        // Stands for the end of the run. Destroying the window gives the owner back, which is
        // checked after the block.
        controller.m_pWindow.reset();
    }
    EXPECT_TRUE(owner.isEnabled());
}

} // namespace
