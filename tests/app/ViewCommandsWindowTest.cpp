// The view commands in the running program over a real file: full screen by
// F11, a typed board number and Esc, then a section hidden and the file
// saved and read back; the Card Table page's Font... through the view's
// font dialog; Generate Random Boards switching the view to cloaked.

#include "MainWindowFixture.h"

#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/ViewWidget.h"
#include "app/dialogs/BoardLayoutSheet.h"
#include "app/dialogs/RandomBoardsDialog.h"
#include "document/FontSpec.h"
#include "document/QuorvelDoc.h"
#include "editing/EditingView.h"
#include "model/PBNGame.h"
#include "platform/Profile.h"
#include "widgets/DialogRunner.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <gtest/gtest.h>

namespace {

// Drives the real main window by keys, commands and scripted dialogs, then reads the outcome from
// the document, the view, the profile or the saved file. Each test starts its own frame, and a
// dialog hook acts as the user wherever a command would wait for one. Painting is forced between
// steps, since some checks read state that only a paint updates.
class ViewCommandsWindow : public CMainWindowTest
{
protected:
    void Settle(CMainFrame& frame)
    {
        // A paint can queue more events and an event can call for another paint, so the pair is
        // repeated. The grab paints the viewport at once instead of waiting for a paint event.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            if (auto* widget = dynamic_cast<CViewWidget*>(frame.ViewWidget()))
                widget->viewport()->grab();
        }
    }
};

} // namespace

// The steps build on each other: the board reached by the typed number in full screen is the one
// whose diagram is then hidden, saved and read back.
TEST_F(ViewCommandsWindow, FullScreenByKeysThenSavedFileReadsBack)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    CQuorvelDoc* doc = app.GetDocument();
    auto* view = dynamic_cast<CEditingView*>(app.GetView());
    ASSERT_NE(view, nullptr);
    // Boards at index 1 and 2 are used below, so a short file must stop the test here.
    ASSERT_GT(doc->GetGameCount(), 3);
    const QRect geometry = frame->geometry();
    Settle(*frame);

    QTest::keyClick(frame, Qt::Key_F11);
    Settle(*frame);
    EXPECT_TRUE(view->IsFullScreen());
    EXPECT_TRUE(frame->isFullScreen());
    EXPECT_FALSE(frame->menuBar()->isVisible());
    EXPECT_FALSE(frame->MainToolBar()->isVisible());
    EXPECT_FALSE(frame->statusBar()->isVisible());

    // The digits and Enter go to the view, not to the frame's keys.
    QTest::keyClick(frame->ViewWidget(), Qt::Key_3);
    QTest::keyClick(frame->ViewWidget(), Qt::Key_Return);
    Settle(*frame);
    // Typed numbers count from one and m_nCurGame from zero, so 3 gives index 2. The next check
    // shows that the board was also painted, not just made current.
    EXPECT_EQ(doc->m_nCurGame, 2);
    EXPECT_EQ(view->m_nLastPaintedBoard, 2);

    QTest::keyClick(frame->ViewWidget(), Qt::Key_Escape);
    Settle(*frame);
    EXPECT_FALSE(view->IsFullScreen());
    EXPECT_FALSE(frame->isFullScreen());
    EXPECT_TRUE(frame->menuBar()->isVisible());
    EXPECT_TRUE(frame->MainToolBar()->isVisible());
    EXPECT_EQ(frame->geometry(), geometry);

    // The diagram of the board reached is hidden, and the file saved.
    ASSERT_TRUE(doc->m_pCurGame->m_dwFlags & 0x08);
    // The command toggles: with flag 0x08 set it hides the diagram, which the undo label confirms.
    ASSERT_TRUE(Run(*frame, CEditingView::ID_SHOW_DIAGRAM));
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Hide Diagram"));
    // Ctrl+S is a window shortcut and needs the frame to be active.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(doc->IsModified());

    // A second document loads the same path, so the flags compared come from the disk and not from
    // memory.
    CQuorvelDoc reread;
    ASSERT_TRUE(reread.OnOpenDocument(file));
    ASSERT_EQ(reread.GetGameCount(), doc->GetGameCount());
    EXPECT_FALSE(reread.GetGame(2)->m_dwFlags & 0x08);
    // The neighbouring board keeps its flag, so hiding changed board index 2 and not every board.
    EXPECT_TRUE(reread.GetGame(1)->m_dwFlags & 0x08);
}

TEST_F(ViewCommandsWindow, ClosingInFullScreenSavesTheWindowAsPlaced)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CEditingView*>(app.GetView());
    ASSERT_NE(view, nullptr);
    // Taken before full screen, because close() must restore exactly this rectangle.
    const QRect geometry = frame->geometry();
    ASSERT_TRUE(Run(*frame, CEditingView::ID_VIEW_FULL_SCREEN));
    ASSERT_TRUE(frame->isFullScreen());
    frame->close();
    EXPECT_FALSE(view->IsFullScreen());
    EXPECT_FALSE(frame->isFullScreen());
    EXPECT_EQ(frame->geometry(), geometry);
}

TEST_F(ViewCommandsWindow, CardTablePageFontButtonSetsTheCardTableFont)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CQuorvelDoc* doc = app.GetDocument();
    int fontDialogs = 0;
    bool buttonEnabled = false;
    // The hook is entered twice, one call inside the other: clicking the font button in the
    // sheet's branch opens the font dialog, which comes back here before click() returns.
    const ScopedDialogHook hook([&](QDialog& dialog) {
        if (auto* fonts = dynamic_cast<QFontDialog*>(&dialog)) {
            ++fontDialogs;
            EXPECT_EQ(fonts->windowTitle(), QStringLiteral("Card Table Font"));
            fonts->setCurrentFont(QFont(QStringLiteral("Liberation Mono"), 13));
            return int(QDialog::Accepted);
        }
        auto* sheet = dynamic_cast<CBoardLayoutSheet*>(&dialog);
        if (!sheet)
            return int(QDialog::Rejected);
        auto& page = sheet->Show<CCardTablePage>(CBoardLayoutSheet::PAGE_CARD_TABLE);
        // click() does nothing on a disabled button, so the state is recorded to tell that case
        // from a font that was not applied.
        buttonEnabled = page.FontButton().isEnabled();
        page.FontButton().click();
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        // The sheet's own result is returned, so acceptance depends on the button click having
        // worked.
        return sheet->result();
    });
    ASSERT_TRUE(Run(*frame, CQuorvelDoc::ID_BOARD_LAYOUT));
    EXPECT_TRUE(buttonEnabled);
    EXPECT_EQ(fontDialogs, 1);
    const CFontSpec& font = doc->m_fonts[CFontSpec::SLOT_CARDTABLE];
    EXPECT_EQ(font.GetFaceName(), QStringLiteral("Liberation Mono"));
    // The size is held in tenths of a point: 13 points become 130.
    EXPECT_EQ(font.GetSize(), 130);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(ViewCommandsWindow, RandomBoardsSetTheCloakedViewWhenAsked)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CQuorvelView* view = app.GetView();
    // The flag must start clear, or finding it set at the end would prove nothing.
    ASSERT_FALSE(view->m_viewFlags & VF_CLOAKED);
    bool boxEnabled = false;
    // The first callback rejects any ordinary dialog; the random boards window arrives through the
    // second, as a plain QWidget.
    const ScopedDialogHook hook([](QDialog&) { return int(QDialog::Rejected); },
                                [&](QWidget& window) {
                                    auto* dialog = dynamic_cast<CRandomBoardsWindow*>(&window);
                                    if (!dialog)
                                        return 2;
                                    dialog->show();
                                    dialog->NumBoardsEdit().setText(QStringLiteral("2"));
                                    auto* cloaked = dialog->findChild<QCheckBox*>(
                                        QString::number(CRandomBoardsWindow::IDC_SET_CLOAKED));
                                    // Read before setChecked(), which would tick even a disabled
                                    // box and hide the fault.
                                    boxEnabled = cloaked->isEnabled();
                                    cloaked->setChecked(true);
                                    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")),
                                                      Qt::LeftButton);
                                    return dialog->GetResult();
                                });
    ASSERT_TRUE(Run(*frame, 33017));
    EXPECT_TRUE(boxEnabled);
    EXPECT_TRUE(view->m_viewFlags & VF_CLOAKED);
    // The default is 0, so a 1 here can only come from a stored value.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("ViewCloaked"), 0), 1);
}
