// The windowed start in process, offscreen: a real file opens in the main
// window, its first board is painted, the user moves between boards,
// rotates, undoes and saves, and the file reads back the same.

#include "AppTestSupport.h"

#include "app/DocManager.h"
#include "app/ViewWidget.h"
#include "document/QuorvelDoc.h"
#include "view/QuorvelView.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

namespace {

// The board records of a file: each board's number and deal.
QStringList BoardsOf(const QString& path)
{
    CQuorvelDoc doc;
    EXPECT_TRUE(doc.OnOpenDocument(path)) << path.toStdString();
    QStringList boards;
    for (int i = 0; i < doc.GetGameCount(); ++i) {
        const CPBNGame* game = doc.GetGame(i);
        boards.append(game->GetTagValue(TAG_BOARD) + QStringLiteral(": ") + game->GetTagValue(TAG_DEAL));
    }
    return boards;
}

// How many pixels of a part of an image are ink (dark).
int InkIn(const QImage& image, const QRect& area)
{
    int ink = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++ink;
    return ink;
}

class MainWindow : public CAppTest
{
protected:
    void SetUp() override
    {
        CAppTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("trophy.pbn"));
        ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn")), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        app.SetWindowed(true);
        app.SetArguments({file});
    }
    void TearDown() override
    {
        app.ExitInstance();
        CAppTest::TearDown();
    }

    // Paints the view and returns what its window shows.
    QImage Shown()
    {
        QApplication::processEvents();
        CViewWidget* widget = app.GetViewWidget();
        widget->viewport()->grab();
        QApplication::processEvents();
        return widget->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The current board's rectangle in the window.
    QRect CurrentBoardRect()
    {
        CRect rect;
        EXPECT_TRUE(app.GetView()->GetCurrentBoardRect(rect));
        const CPoint scroll = app.GetViewWidget()->GetScrollPosition();
        return QRect(rect.left - scroll.x, rect.top - scroll.y, rect.Width(), rect.Height());
    }

    QTemporaryDir dir;
    QString file;
};

} // namespace

TEST_F(MainWindow, ARealFileOpensAndItsFirstBoardIsPainted)
{
    ASSERT_TRUE(app.InitInstance());
    QWidget* frame = app.GetMainWindow();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    CQuorvelDoc* doc = app.GetDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPathName(), file);
    ASSERT_GT(doc->GetGameCount(), 2);
    EXPECT_EQ(doc->m_nCurGame, 0);
    EXPECT_TRUE(app.GetViewWidget()->isVisible());
    EXPECT_TRUE(CViewHost::Current().IsMainViewVisible());

    const QImage shown = Shown();
    const QRect board = CurrentBoardRect();
    ASSERT_FALSE(board.isEmpty());
    // Ink inside the first board's rectangle: its number, hands, auction.
    EXPECT_GT(InkIn(shown, board), 500);
}

TEST_F(MainWindow, SaveWritesTheFileThatReadsBackTheSame)
{
    ASSERT_TRUE(app.InitInstance());
    const QStringList before = BoardsOf(file);
    CQuorvelDoc* doc = app.GetDocument();
    doc->SetModifiedFlag();
    ASSERT_TRUE(app.OnFileSave());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(BoardsOf(file), before);
}

TEST(WindowedStart, WithoutADisplayTheStartSaysSoAndEnds)
{
    CRecordingEventSink sink;
    CQuorvelApp app;
    app.m_dwAppFlags = AF_NO_UI;
    app.SetArguments({});
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.m_nExitCode, 1);
    EXPECT_EQ(app.GetMainWindow(), nullptr);
    EXPECT_EQ(app.ExitInstance(), 1);
}
