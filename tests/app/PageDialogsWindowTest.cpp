// The page dialogs in the running program, over a real file: File > Page
// Layout's margins kept through a save and a reopen as one undo step, and
// Tools > Generate Random Boards dealing eight boards shown one by one as
// one undo step.

#include "ActivateWindow.h"
#include "MainWindowFixture.h"

#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/dialogs/CommentaryLayoutDialog.h"
#include "app/dialogs/PageLayoutDialog.h"
#include "app/dialogs/RandomBoardsDialog.h"
#include "document/QuorvelDoc.h"
#include "model/TextLayout.h"
#include "widgets/DialogRunner.h"

#include <QtWidgets/QPlainTextEdit>

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace {

class PageDialogsWindow : public CMainWindowTest
{
};

TEST_F(PageDialogsWindow, PageLayoutMarginsAreKeptThroughSaveAndReopenAsOneUndoStep)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CQuorvelDoc* doc = app.GetDocument();
    const CInchRect before = doc->m_rcMargins;
    const std::size_t undoSteps = doc->m_undo.size();

    int shown = 0;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        ++shown;
        auto* layout = dynamic_cast<CPageLayoutDialog*>(&dialog);
        if (!layout)
            return int(QDialog::Rejected);
        layout->show();
        for (const auto& [field, text] : {std::pair{CPageLayoutDialog::IDC_LEFT, "0.75"}, std::pair{CPageLayoutDialog::IDC_TOP, "1.25"}}) {
            QLineEdit& edit = layout->Field(field);
            edit.selectAll();
            QTest::keyClicks(&edit, QString::fromLatin1(text));
        }
        QTest::mouseClick(layout->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        return layout->result();
    });
    ASSERT_TRUE(Run(*frame, CQuorvelDoc::ID_PAGE_LAYOUT));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(doc->m_rcMargins.left, 750);
    EXPECT_EQ(doc->m_rcMargins.top, 1250);
    EXPECT_EQ(doc->m_undo.size(), undoSteps + 1);
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Page Layout"));

    // The keys go to the main window, active again once the dialog is over.
    Activate(*frame);
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(doc->IsModified());
    // The one step takes both margins back.
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc->m_rcMargins, before);

    // The file holds them: opened again, the document has them.
    ASSERT_TRUE(doc->OnOpenDocument(file));
    EXPECT_EQ(doc->m_rcMargins.left, 750);
    EXPECT_EQ(doc->m_rcMargins.top, 1250);
}

TEST_F(PageDialogsWindow, GenerateRandomBoardsShowingEachBoardIsOneUndoStep)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CQuorvelDoc* doc = app.GetDocument();
    const int boards = doc->GetGameCount();
    const std::size_t undoSteps = doc->m_undo.size();

    int shown = 0;
    const ScopedDialogHook hook(
        [](QDialog& dialog) {
            ADD_FAILURE() << "unexpected dialog " << dialog.windowTitle().toStdString();
            return int(QDialog::Rejected);
        },
        [&](QWidget& window) {
            ++shown;
            auto* dialog = dynamic_cast<CRandomBoardsWindow*>(&window);
            if (!dialog)
                return 2;
            // Shown as the loop shows it.
            dialog->show();
            dialog->NumBoardsEdit().setText(QStringLiteral("8"));
            dialog->findChild<QCheckBox*>(QString::number(CRandomBoardsWindow::IDC_SHOW_EACH_BOARD))->setChecked(true);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
            return dialog->GetResult();
        });
    ASSERT_TRUE(Run(*frame, 33017));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(doc->GetGameCount(), boards + 8);
    EXPECT_EQ(doc->m_undo.size(), undoSteps + 1);
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Generate Random Boards"));
    Activate(*frame);
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc->GetGameCount(), boards);
}

TEST_F(PageDialogsWindow, CommentaryLayoutShowsTheCommentaryOfTheCaret)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CQuorvelDoc* doc = app.GetDocument();
    CCommandTable& commands = frame->Commands();
    enum : int { ID_COMMENTARY_LAYOUT = 32878 };
    // The file's first board has no commentary: nothing to show.
    doc->m_selection.m_nSection = SECTION_EVENT;
    commands.UpdateAction(ID_COMMENTARY_LAYOUT);
    EXPECT_FALSE(commands.Action(ID_COMMENTARY_LAYOUT)->isEnabled());

    // The caret in the Diagram Commentary: its layout, even while empty.
    doc->m_selection.m_nSection = SECTION_DIAGRAM_COMMENTARY;
    QString summary;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        if (auto* layout = dynamic_cast<CCommentaryLayoutDialog*>(&dialog))
            summary = layout->SummaryEdit().toPlainText();
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(Run(*frame, ID_COMMENTARY_LAYOUT));
    EXPECT_TRUE(summary.startsWith(QStringLiteral("m_nSection=3 "))) << summary.toStdString();
}

} // namespace
