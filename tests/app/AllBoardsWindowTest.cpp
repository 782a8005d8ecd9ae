// Tools > All Boards in the running program: a real file, a board dragged to
// the start of the list and another deleted, the file saved, then both steps
// undone in the main window.

#include "MainWindowFixture.h"

#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/dialogs/AllBoardsTool.h"
#include "document/PBNWriter.h"
#include "document/QuorvelDoc.h"
#include "widgets/DialogRunner.h"

#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QDrag>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace {

// Gives one "board: deal" text per game in document order, so comparing two of these lists checks
// the order and the deals together.
QStringList BoardsOfDocument(CQuorvelDoc& doc)
{
    QStringList boards;
    for (int i = 0; i < doc.GetGameCount(); ++i)
        boards.append(doc.GetGame(i)->GetTagValue(TAG_BOARD) + QStringLiteral(": ") + doc.GetGame(i)->GetTagValue(TAG_DEAL));
    return boards;
}

QStringList BoardsOfFile(const QString& path)
{
    // Reads through a document of its own, so the list shows what is on disk and not what the
    // document under test holds in memory.
    CQuorvelDoc doc;
    EXPECT_TRUE(doc.OnOpenDocument(path)) << path.toStdString();
    return BoardsOfDocument(doc);
}

class AllBoardsWindow : public CMainWindowTest
{
protected:
    CFixedClock m_clock;
    // Declared after m_clock, which it is built from; members are destroyed in reverse order, so
    // the scope ends before its clock does.
    ScopedWriterClock m_clockScope{m_clock};
};

TEST_F(AllBoardsWindow, MoveToTheStartDeleteSaveAndUndo)
{
    ASSERT_TRUE(app.InitInstance());
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
    ASSERT_NE(frame, nullptr);
    CQuorvelDoc* doc = app.GetDocument();
    // With four boards the third and the last are different ones, so the move and the deletion
    // cannot hit the same board.
    ASSERT_GE(doc->GetGameCount(), 4);
    const QStringList before = BoardsOfDocument(*doc);
    const QByteArray beforeBytes = SavedBytes(*doc, dir.filePath(QStringLiteral("before.pbn")));

    // The window lists every board; the third goes to the start (dropped
    // above the first item), then the last is deleted; Close ends it.
    int shown = 0;
    // Set by the window callback and read by the drag callback, which runs later, inside
    // BeginDrag. Both capture it by reference, so it is declared before the hook and outlives it.
    CQVFrameWnd* window = nullptr;
    const ScopedDialogHook hook(
        [](QDialog&) {
            ADD_FAILURE() << "no dialog expected";
            return 0;
        },
        [&](QWidget& widget) {
            ++shown;
            window = dynamic_cast<CQVFrameWnd*>(&widget);
            if (!window)
                return -1;
            CAllBoardsFormView& form = window->Form();
            CQVDragDropListView& list = form.List();
            EXPECT_EQ(form.Model().rowCount(), before.size());
            const QModelIndex third = form.Model().index(2, 0);
            list.setCurrentIndex(third);
            list.BeginDrag(Qt::LeftButton);
            QApplication::processEvents();
            // The row is taken from the current row count, after the drop has been handled, so it
            // names the last board of the new order.
            list.setCurrentIndex(form.Model().index(form.Model().rowCount() - 1, 0));
            // A disabled QAction ignores trigger(), so the command states are brought up to date
            // with the new selection first.
            window->UpdateCommands();
            window->Action(CAllBoardsFormView::ID_DELETE)->trigger();
            QApplication::processEvents();
            EXPECT_EQ(form.Model().rowCount(), before.size() - 1);
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
            return window->GetModalResult();
        },
        [&](QDrag& drag) {
            CQVDragDropListView& list = window->Form().List();
            // The header lies above the viewport, so a point inside it, mapped through global
            // coordinates, gets a negative y: above the first item.
            const QPoint overHeader = list.viewport()->mapFromGlobal(list.header()->mapToGlobal(QPoint(10, 2)));
            QDragEnterEvent enter(overHeader, Qt::CopyAction | Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(list.viewport(), &enter);
            QDropEvent drop(overHeader, Qt::CopyAction | Qt::MoveAction, drag.mimeData(), Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(list.viewport(), &drop);
            // The action of the accepted drop stands in for the result of a real drag.
            return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
        });
    CCommandTable& commands = frame->Commands();
    commands.UpdateAction(CQuorvelDoc::ID_ALL_BOARDS);
    ASSERT_TRUE(commands.Action(CQuorvelDoc::ID_ALL_BOARDS)->isEnabled());
    ASSERT_TRUE(commands.Execute(CQuorvelDoc::ID_ALL_BOARDS, ECommandSource::Menu));
    EXPECT_EQ(shown, 1);

    // For boards 1 2 3 4, move(2, 0) gives 3 1 2 4 and removeLast() leaves 3 1 2.
    QStringList expected = before;
    expected.move(2, 0);
    expected.removeLast();
    EXPECT_EQ(BoardsOfDocument(*doc), expected);
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Delete 1 board"));

    // Saved: that order, one board fewer.
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(BoardsOfFile(file), expected);

    // Undo twice in the main window: the same bytes as before.
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    // The deletion came last and is undone first, which leaves the move as the next step to undo.
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Move 1 Board"));
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(BoardsOfDocument(*doc), before);
    EXPECT_EQ(SavedBytes(*doc, dir.filePath(QStringLiteral("after.pbn"))), beforeBytes);
}

} // namespace
