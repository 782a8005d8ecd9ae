// The board editor in the running program, over a real file: F4 and
// Shift+F4 open it, and the validation report's Edit Board brings the open
// editor to the front instead of opening another.

#include "ActivateWindow.h"
#include "MainWindowFixture.h"

#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/dialogs/ValReportDialog.h"
#include "document/QuorvelDoc.h"
#include "editing/EditBoardDlg.h"
#include "model/PBNGame.h"
#include "model/ValReport.h"
#include "widgets/DialogRunner.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace {

class BoardEditorWindow : public CMainWindowTest
{
};

} // namespace

// The hook plays the user: each editor the keys open is handed to it, and it works the controls
// and returns the dialog's result. Both key presses go through this one hook, so it tells them
// apart by the number of titles recorded so far.
TEST_F(BoardEditorWindow, F4EditsTheCurrentBoardAndShiftF4ANewOne)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CQuorvelDoc* doc = app.GetDocument();
    ASSERT_NE(doc, nullptr);
    const int count = doc->GetGameCount();

    QStringList titles;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        auto* editor = dynamic_cast<CEditBoardDlg*>(&dialog);
        // The cast gives null for any other dialog. That dialog is turned away without a title, so
        // it cannot pass for an editor in the comparison at the end.
        if (!editor)
            return int(QDialog::Rejected);
        Activate(*editor);
        titles.append(editor->windowTitle());
        EXPECT_TRUE(doc->m_dwDocFlags & DF_EDITING_BOARD);
        // The title was appended just above, so the size is 1 during the F4 pass and 2 during the
        // Shift+F4 pass.
        if (titles.size() == 1) {
            // F4: a name typed and OK.
            auto* north = editor->findChild<QLineEdit*>(QString::number(CEditBoardDlg::IDC_NAME_NORTH));
            north->setText(QStringLiteral("Typed"));
            // Buttons are found by object name, which is the control's number as text: "1" is OK
            // and "2" is Cancel.
            QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        } else {
            // Shift+F4: the new board, then Cancel.
            EXPECT_EQ(doc->GetGameCount(), count + 1);
            QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
        }
        return editor->result();
    });
    // The keys, as a user presses them in the main window.
    Activate(*frame);
    QTest::keyClick(frame, Qt::Key_F4);
    EXPECT_EQ(doc->m_pCurGame->GetTagValue(TAG_NORTH), QStringLiteral("Typed"));
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Board Edit"));
    // Read after the F4 edit, so that edit's step is included. The cancelled new board must leave
    // the stack at this size.
    const std::size_t steps = doc->m_undo.size();
    // The editor took the activation during the first pass, so the main window has to be active
    // again before it gets the next key.
    Activate(*frame);
    QTest::keyClick(frame, Qt::Key_F4, Qt::ShiftModifier);
    // Two titles in this order show that each key opened the editor once and in its own mode.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Board Edit"), QStringLiteral("Board New")}));
    EXPECT_EQ(doc->GetGameCount(), count);
    EXPECT_EQ(doc->m_undo.size(), steps);
    EXPECT_FALSE(doc->m_dwDocFlags & DF_EDITING_BOARD);
}

TEST_F(BoardEditorWindow, TheReportsEditBoardFindsTheOpenEditor)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CQuorvelDoc* doc = app.GetDocument();
    CValReport report;
    report.Add(102, QStringLiteral("A problem"), 2);
    ASSERT_TRUE(ValidationReport::Show(*doc, *doc->m_pCurGame, report));
    CValReportDialog* reportWindow = ValidationReport::Window();
    ASSERT_NE(reportWindow, nullptr);

    int editors = 0;
    bool editorActive = false;
    // A second editor opened by the report's button would come through this same hook and raise
    // the count to 2.
    const ScopedDialogHook hook([&](QDialog& dialog) {
        auto* editor = dynamic_cast<CEditBoardDlg*>(&dialog);
        if (!editor)
            return int(QDialog::Rejected);
        ++editors;
        Activate(*editor);
        // The report stays usable beside the editor.
        EXPECT_TRUE(reportWindow->isEnabled());
        // The report goes to the front first. Otherwise the editor would still be the active
        // window and the check below would pass without the button doing anything.
        Activate(*reportWindow);
        QTest::mouseClick(reportWindow->findChild<QPushButton*>(QString::number(CValReportDialog::IDC_EDIT_BOARD)),
                          Qt::LeftButton);
        // Activation arrives through the event loop, so the condition is polled for up to 2000 ms;
        // if the time runs out the result is false.
        editorActive = QTest::qWaitFor([&] { return QApplication::activeWindow() == editor; }, 2000);
        editor->reject();
        return editor->result();
    });
    ASSERT_TRUE(Run(*frame, CQuorvelDoc::ID_BOARD_EDIT));
    // Lets queued events run before the count is read, so that an editor opened by one of them
    // would be counted too.
    QApplication::processEvents();
    EXPECT_EQ(editors, 1);
    EXPECT_TRUE(editorActive);
    ValidationReport::Close();
}

TEST_F(BoardEditorWindow, ClearDealAndAutofillSavedThenUndoneGivesTheFileBack)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CQuorvelDoc* doc = app.GetDocument();
    // The saves are compared byte for byte, so the writer's clock stands still. The clock is
    // declared before the scope that uses it and therefore outlives it.
    const CFixedClock clock;
    const ScopedWriterClock clockScope(clock);
    const QString saved = dir.filePath(QStringLiteral("saved.pbn"));
    const QByteArray before = SavedBytes(*doc, saved);
    const std::size_t steps = doc->m_undo.size();
    const int count = doc->GetGameCount();

    const ScopedDialogHook hook([&](QDialog& dialog) {
        auto* editor = dynamic_cast<CEditBoardDlg*>(&dialog);
        if (!editor)
            return int(QDialog::Rejected);
        Activate(*editor);
        auto button = [&](int id) { return editor->findChild<QPushButton*>(QString::number(id)); };
        // Clearing comes first so that Autofill has the whole deal to fill, and OK then keeps both
        // changes.
        QTest::mouseClick(button(CEditBoardDlg::IDC_CLEAR_DEAL), Qt::LeftButton);
        QTest::mouseClick(button(CEditBoardDlg::IDC_RANDOM_AUTOFILL), Qt::LeftButton);
        QTest::mouseClick(button(1), Qt::LeftButton);
        return editor->result();
    });
    ASSERT_TRUE(Run(*frame, CQuorvelDoc::ID_BOARD_EDIT));
    const QByteArray after = SavedBytes(*doc, saved);
    EXPECT_NE(after, before);
    QString hands[4];
    ASSERT_TRUE(doc->m_pCurGame->GetHandsText(hands));
    CValReport report;
    // The filled hands are random and cannot be compared with fixed texts, so the test asks
    // CheckDeal for a result of 0 instead.
    EXPECT_EQ(doc->m_pCurGame->CheckDeal(hands, 0, &report), 0);
    // Clear, Autofill and OK together add a single step, which carries the name of the last
    // action, so one Undo has to bring back the state before the editor opened.
    EXPECT_EQ(doc->m_undo.size(), steps + 1);
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Autofill"));
    doc->OnEditUndo();
    EXPECT_EQ(SavedBytes(*doc, saved), before);

    // Board > New, then Cancel: nothing changes.
    const ScopedDialogHook cancel([&](QDialog& dialog) {
        auto* editor = dynamic_cast<CEditBoardDlg*>(&dialog);
        if (!editor)
            return int(QDialog::Rejected);
        Activate(*editor);
        // In PBN notation this is A K Q J in spades and three empty suits. It gives Cancel a typed
        // change to discard.
        editor->findChild<QLineEdit*>(QString::number(CEditBoardDlg::IDC_NORTH))->setText(QStringLiteral("AKQJ..."));
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
        return editor->result();
    });
    // Counted afresh, because the Autofill step was added and undone since the earlier count.
    const std::size_t undoSteps = doc->m_undo.size();
    ASSERT_TRUE(Run(*frame, CQuorvelDoc::ID_BOARD_NEW));
    EXPECT_EQ(doc->GetGameCount(), count);
    EXPECT_EQ(doc->m_undo.size(), undoSteps);
    EXPECT_EQ(SavedBytes(*doc, saved), before);
}
