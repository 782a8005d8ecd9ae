// The general dialogs and tool windows as the user reaches them from the
// main window: Board > Copy Partial puts only the parts checked on the
// clipboard, Debug > Page Width asks through the Enter dialog, the tool
// windows go out of the way together, and View New PBN follows each change.

#include "MainWindowFixture.h"

#include "../dialogs/ExpectDialogs.h"

#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/dialogs/BoardPartDialogs.h"
#include "app/dialogs/EnterDialog.h"
#include "app/dialogs/FindDialog.h"
#include "app/dialogs/SourceDialog.h"
#include "document/InsertBoards.h"
#include "document/PartialBoard.h"
#include "document/QuorvelDoc.h"
#include "platform/Profile.h"
#include "view/QuorvelView.h"
#include "widgets/TextLineView.h"

#include <QtCore/QMimeData>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

namespace {

class KitWindows : public CMainWindowTest
{
protected:
    CMainFrame& Start()
    {
        EXPECT_TRUE(app.InitInstance());
        auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
        EXPECT_NE(frame, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
        return *frame;
    }
    bool Run(CMainFrame& frame, int command)
    {
        frame.Commands().UpdateAction(command);
        if (!frame.Commands().Action(command)->isEnabled())
            return false;
        return frame.Commands().Execute(command, ECommandSource::Menu);
    }
};

// What the clipboard's PBN text says, as one string.
QString ClipboardPbn()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data ? QString::fromUtf8(data->data(QString::fromUtf16(kPbnMimeType))) : QString();
}

TEST_F(KitWindows, CopyPartialPutsOnlyTheCheckedPartsOnTheClipboard)
{
    CMainFrame& frame = Start();
    CQuorvelDoc& doc = *app.GetDocument();
    const int modCount = doc.m_nModCount;
    const std::size_t undo = doc.m_undo.size();
    QApplication::clipboard()->clear();

    // The board has no auction and no play: those boxes are off. The user
    // leaves out the event and the makeable contracts.
    {
        CExpectDialogs dialogs;
        dialogs.Expect<CCopyPartialDialog>(
            [](CCopyPartialDialog& d) {
                EXPECT_FALSE(d.PartBox(PART_AUCTION)->isEnabled());
                EXPECT_FALSE(d.PartBox(PART_PLAY)->isEnabled());
                ASSERT_TRUE(d.PartBox(PART_MAKEABLE_CONTRACTS)->isChecked());
                d.PartBox(PART_EVENT)->setChecked(false);
                d.PartBox(PART_MAKEABLE_CONTRACTS)->setChecked(false);
            },
            QDialog::Accepted);
        ASSERT_TRUE(Run(frame, CQuorvelView::ID_BOARD_COPY_PARTIAL));
    }
    const QString pbn = ClipboardPbn();
    EXPECT_TRUE(pbn.contains(QStringLiteral("[Deal \"N:AJ7.KT73.2.K9872 "))) << pbn.toStdString();
    EXPECT_TRUE(pbn.contains(QStringLiteral("[Board \"1\"]"))) << pbn.toStdString();
    EXPECT_FALSE(pbn.contains(QStringLiteral("OptimumResultTable"))) << pbn.toStdString();
    EXPECT_FALSE(pbn.contains(QStringLiteral("[Event \"Hazlemere"))) << pbn.toStdString();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->data(QStringLiteral("text/html")).isEmpty());
    // The document is as it was.
    EXPECT_EQ(doc.m_nModCount, modCount);
    EXPECT_EQ(doc.m_undo.size(), undo);
    EXPECT_TRUE(doc.GetGame(0)->HasTagContent(TAG_OPTIMUMRESULTTABLE));

    // Pasted back, the partial board is one board more, without the parts
    // left out.
    const int games = doc.GetGameCount();
    ASSERT_TRUE(Run(frame, CQuorvelDoc::ID_BOARD_PASTE));
    ASSERT_EQ(doc.GetGameCount(), games + 1);
    const CPBNGame* pasted = doc.GetGame(doc.m_nCurGame);
    EXPECT_EQ(pasted->GetTagValue(TAG_BOARD), QStringLiteral("1"));
    EXPECT_FALSE(pasted->HasTagContent(TAG_OPTIMUMRESULTTABLE));

    // Cancel leaves the clipboard alone.
    {
        CExpectDialogs dialogs;
        dialogs.Expect<CCopyPartialDialog>([](CCopyPartialDialog&) {}, QDialog::Rejected);
        ASSERT_TRUE(Run(frame, CQuorvelView::ID_BOARD_COPY_PARTIAL));
    }
    EXPECT_EQ(ClipboardPbn(), pbn);
}

TEST_F(KitWindows, PageWidthAsksThroughTheEnterDialog)
{
    CMainFrame& frame = Start();
    CQuorvelDoc& doc = *app.GetDocument();
    const CInchRect before = doc.m_rcMargins;
    QString offered;
    {
        CExpectDialogs dialogs;
        dialogs.Expect<CEnterDialog>(
            [&offered](CEnterDialog& d) {
                offered = d.Value();
                d.Edit().setText(QStringLiteral("5"));
            },
            QDialog::Accepted);
        ASSERT_TRUE(Run(frame, CQuorvelDoc::ID_PAGE_WIDTH));
    }
    bool number = false;
    EXPECT_GT(offered.toDouble(&number), 5.0) << offered.toStdString();
    EXPECT_TRUE(number);
    // Five inches of page between margins that stay centred.
    EXPECT_EQ(doc.m_rcMargins.left, doc.m_rcMargins.right);
    EXPECT_GT(doc.m_rcMargins.left, before.left);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(KitWindows, HidingTheToolWindowsHidesTheSourceWindowsAndFind)
{
    CMainFrame& frame = Start();
    CQuorvelDoc& doc = *app.GetDocument();
    ASSERT_TRUE(Run(frame, ID_VIEW_SOURCE));
    ASSERT_TRUE(Run(frame, ID_VIEW_NEW_PBN));
    ASSERT_TRUE(Run(frame, CQuorvelDoc::ID_EDIT_FIND));
    CSourceDialog* source = SourceWindows::Window(CSourceDialog::MODE_SOURCE);
    CSourceDialog* newPbn = SourceWindows::Window(CSourceDialog::MODE_NEW_PBN);
    ASSERT_TRUE(source && newPbn && FindWindow::Window());
    EXPECT_TRUE(source->isVisible() && newPbn->isVisible() && FindWindow::Window()->isVisible());

    doc.HideToolWindows();
    EXPECT_FALSE(source->isVisible());
    EXPECT_FALSE(newPbn->isVisible());
    ASSERT_TRUE(FindWindow::Exists());
    EXPECT_FALSE(FindWindow::Window()->isVisible());
    // The windows are kept: the next View command shows them again.
    ASSERT_TRUE(Run(frame, ID_VIEW_SOURCE));
    EXPECT_EQ(SourceWindows::Window(CSourceDialog::MODE_SOURCE), source);
    EXPECT_TRUE(source->isVisible());
}

} // namespace

namespace {

// Counts the headers written: each writes the time it was made.
class CCountingClock : public CWriterClock
{
public:
    QDateTime Now() const override
    {
        ++calls;
        return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    }
    mutable int calls = 0;
};

QString AsShown(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

TEST_F(KitWindows, TheNewPbnWindowFollowsEachChangeOnceTheCommandIsOver)
{
    // No recovery save may write a header of its own meanwhile.
    CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("RecoverySave"), 0);
    const CCountingClock clock;
    const ScopedWriterClock installed(clock);
    CMainFrame& frame = Start();
    CQuorvelDoc& doc = *app.GetDocument();
    ASSERT_TRUE(Run(frame, ID_VIEW_NEW_PBN));
    CSourceDialog* window = SourceWindows::Window(CSourceDialog::MODE_NEW_PBN);
    ASSERT_TRUE(window && window->isVisible());
    // The headers one writing of the text takes (two when it is UTF-8).
    int before = clock.calls;
    doc.RefreshSourceView(true);
    const int perText = clock.calls - before;
    ASSERT_GT(perText, 0);

    struct Step {
        int command;
        int snapshots;      // undo steps written (a header each); -1: not counted
    };
    const Step steps[] = {
        {CQuorvelDoc::ID_BOARD_ROTATE, 1},     // marks the document modified twice
        {CQuorvelDoc::ID_EXCHANGE_NE, 1},      // once
        {CQuorvelDoc::ID_NEXT_BOARD, -1},
        {CQuorvelDoc::ID_BOARD_ROTATE, 1},
        {CQuorvelDoc::ID_BOARD_NEW_BLANK_PAGE, -1},
        {CQuorvelDoc::ID_BOARD_DELETE, -1},
        {CQuorvelDoc::ID_BOARD_DELETE, -1},
        {CQuorvelDoc::ID_EDIT_UNDO, -1},
        {CQuorvelDoc::ID_EDIT_UNDO, -1},
        {CQuorvelDoc::ID_EDIT_REDO, -1},
        {CQuorvelDoc::ID_EDIT_UNDO, -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        before = clock.calls;
        ASSERT_TRUE(Run(frame, step.command));
        QCoreApplication::processEvents();
        if (step.snapshots >= 0) {
            EXPECT_EQ(clock.calls - before, step.snapshots + perText);
        }

        std::vector<CGameData> data;
        const QString text = doc.GetNewPbnText(data);
        ASSERT_EQ(window->Edit().Text(), text);
        ASSERT_EQ(window->GetBoardCount(), doc.GetGameCount());
        EXPECT_EQ(window->Selector().count(), doc.GetGameCount() + 1);
        // The current board selects its own text.
        const int current = doc.m_nCurGame;
        ASSERT_GE(current, 0);
        window->SelectBoard(current);
        const int start = data[std::size_t(current)].m_nOffset;
        const int end = current + 1 < int(data.size()) ? data[std::size_t(current) + 1].m_nOffset : int(text.size());
        EXPECT_EQ(window->Edit().SelectedText(), AsShown(text.mid(start, end - start)));
        EXPECT_EQ(window->Selector().itemText(current + 1), data[std::size_t(current)].m_strLabel.Text());
    }
}
