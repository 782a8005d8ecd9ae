// The page dialogs in the running program, over a real file: File > Page
// Layout's margins kept through a save and a reopen as one undo step, and
// Tools > Generate Random Boards dealing eight boards shown one by one as
// one undo step, and offering the cloaked view only while it is off; a
// hand-record logo chosen or cleared shows on the page at once.

#include "ActivateWindow.h"
#include "MainWindowFixture.h"

#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/ViewWidget.h"
#include "app/dialogs/CommentaryLayoutDialog.h"
#include "app/dialogs/HRTitlesDialog.h"
#include "app/dialogs/PageLayoutDialog.h"
#include "app/dialogs/RandomBoardsDialog.h"
#include "document/QuorvelDoc.h"
#include "model/TextLayout.h"
#include "view/LayoutContext.h"
#include "view/QuorvelView.h"
#include "platform/Profile.h"
#include "widgets/DialogRunner.h"

#include <QtGui/QImage>
#include <QtGui/QPaintEvent>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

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

// "Set cloaked view mode", ticked the last time, cloaks the view; asked
// again, the view is already cloaked, the box is off and Generate leaves
// the view cloaked.
TEST_F(PageDialogsWindow, GenerateRandomBoardsOffersTheCloakedViewOnlyWhenItIsOff)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("ViewCloaked"), 0);
    // Ticked the last time.
    CProfile::WriteInt(QStringLiteral("RandomBoardsDialog"), QStringLiteral("SetCloaked"), 1);
    bool offered = false;
    const ScopedDialogHook hook(
        [](QDialog& dialog) {
            ADD_FAILURE() << "unexpected dialog " << dialog.windowTitle().toStdString();
            return int(QDialog::Rejected);
        },
        [&](QWidget& window) {
            auto* dialog = dynamic_cast<CRandomBoardsWindow*>(&window);
            if (!dialog)
                return 2;
            dialog->show();
            auto* cloaked = dialog->findChild<QCheckBox*>(QString::number(CRandomBoardsWindow::IDC_SET_CLOAKED));
            // The main window is disabled under the dialog: the box's own state.
            offered = cloaked->isEnabledTo(dialog);
            EXPECT_EQ(cloaked->isChecked(), true);
            QLineEdit& count = dialog->NumBoardsEdit();
            count.selectAll();
            QTest::keyClicks(&count, QStringLiteral("1"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
            return dialog->GetResult();
        });
    ASSERT_TRUE(Run(*frame, 33017));
    EXPECT_TRUE(offered);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("ViewCloaked"), 0), 1);
    ASSERT_TRUE(Run(*frame, 33017));
    EXPECT_FALSE(offered);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("ViewCloaked"), 0), 1);
}

// Records what a widget paints.
class CPaintRecorder : public QObject
{
public:
    explicit CPaintRecorder(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion painted;
};

// On the hand-record page, a logo chosen in Format > Hand Record Titles, a
// second one chosen instead and the logo cleared each redraw the title box
// at once, while the dialog is still open.
TEST_F(PageDialogsWindow, HandRecordTitlesLogoShowsOnThePageAtOnce)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const QString folder = dir.filePath(QStringLiteral("logos"));
    CProfile::WriteString(QStringLiteral("Settings"), QStringLiteral("HRLogoDirectory"), folder);
    QStringList logos;
    for (const char* name : {"crest.png", "seal.png"}) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        logos.append(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(image.save(logos.back()));
    }
    ASSERT_TRUE(Run(*frame, CQuorvelDoc::ID_HAND_RECORD_PAGE_LAYOUT));
    ASSERT_EQ(app.GetDocument()->m_nLayoutKind, 18);
    frame->show();
    auto* widget = frame->findChild<CViewWidget*>();
    ASSERT_NE(widget, nullptr);
    CQuorvelView* view = app.GetView();
    QCoreApplication::processEvents();
    widget->viewport()->repaint();
    const CRect box = view->GetScreenLayout().m_titleBox.m_rect;
    ASSERT_FALSE(box.IsEmpty());
    const QPoint centre((box.left + box.right) / 2 - widget->horizontalScrollBar()->value(),
                        (box.top + box.bottom) / 2 - widget->verticalScrollBar()->value());
    ASSERT_TRUE(widget->viewport()->rect().contains(centre));

    std::vector<bool> redrawn;      // after each change, in order
    int files = 0;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        if (auto* titles = dynamic_cast<CHRTitlesDialog*>(&dialog)) {
            titles->show();
            const auto change = [&](const std::function<void()>& act) {
                QCoreApplication::processEvents();
                CPaintRecorder recorder(*widget->viewport());
                act();
                QCoreApplication::processEvents();
                redrawn.push_back(recorder.painted.contains(centre));
            };
            change([&] { QTest::mouseClick(&titles->Logo().BrowseButton(), Qt::LeftButton); });
            change([&] { QTest::mouseClick(&titles->Logo().BrowseButton(), Qt::LeftButton); });
            change([&] {
                QTest::mouseClick(titles->findChild<QToolButton*>(QString::number(CHRTitlesDialog::IDC_CLEAR_LOGO)),
                                  Qt::LeftButton);
            });
            return int(QDialog::Rejected);
        }
        if (auto* open = dynamic_cast<QFileDialog*>(&dialog)) {
            open->selectFile(logos.value(files++));
            return int(QDialog::Accepted);
        }
        ADD_FAILURE() << "unexpected dialog " << dialog.windowTitle().toStdString();
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(Run(*frame, CQuorvelDoc::ID_HAND_RECORD_TITLES));
    EXPECT_EQ(files, 2);
    EXPECT_EQ(redrawn, (std::vector<bool>{true, true, true}));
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
