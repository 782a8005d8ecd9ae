// The main window's commands as the user reaches them: Edit > Find over
// every board, Go to Board from full screen's menu, the copies of a print,
// the folders the file dialogs start in, the recent list, the Debug menu's
// own items, Create Slides' balloon and the sounds of the messages.

#include "MainWindowFixture.h"

#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/dialogs/FindDialog.h"
#include "document/QuorvelDoc.h"
#include "editing/EditingView.h"
#include "model/PBNGame.h"
#include "platform/Profile.h"
#include "view/QuorvelView.h"
#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

namespace {

const char kDeal[] = "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32";

// One board of the test file: its Event, player names and commentary after
// the Event and at the end; an auction when asked for.
QByteArray Board(int number, const char* eventCommentary, const char* west, bool auction,
                 const char* finalCommentary)
{
    QByteArray text = "[Event \"Spring Club Pairs\"]\r\n";
    if (*eventCommentary)
        text += QByteArray("{") + eventCommentary + "}\r\n";
    text += "[Board \"" + QByteArray::number(number) + "\"]\r\n";
    text += QByteArray("[West \"") + west + "\"]\r\n[North \"North\"]\r\n[East \"East\"]\r\n[South \"South\"]\r\n";
    text += QByteArray("[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n[Deal \"") + kDeal + "\"]\r\n";
    if (auction)
        text += "[Declarer \"N\"]\r\n[Contract \"1S\"]\r\n[Auction \"N\"]\r\n1S Pass Pass Pass\r\n";
    text += "[Result \"9\"]\r\n";
    if (*finalCommentary)
        text += QByteArray("{") + finalCommentary + "}\r\n";
    return text + "\r\n";
}

class MainCommands : public CMainWindowTest
{
protected:
    // Starts the window over a file of its own.
    CMainFrame& StartWith(const QByteArray& pbn)
    {
        file = dir.filePath(QStringLiteral("club.pbn"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("% PBN 2.1\r\n% EXPORT\r\n\r\n" + pbn);
        out.close();
        app.SetArguments({file});
        EXPECT_TRUE(app.InitInstance());
        auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
        EXPECT_NE(frame, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
        return *frame;
    }
    // Edit > Find, the text typed into Find What and Enter: the dialog, or
    // null when it did not open.
    CQVFindDialog* FindWith(CMainFrame& frame, const QString& text)
    {
        if (!Run(frame, CQuorvelDoc::ID_EDIT_FIND))
            return nullptr;
        CQVFindDialog* find = FindWindow::Window();
        if (!find)
            return nullptr;
        QLineEdit& what = find->FindWhat();
        what.selectAll();
        QTest::keyClicks(&what, text);
        QTest::keyClick(&what, Qt::Key_Return);
        return find;
    }
    // Where the selection stands: board, section, note, seat, anchor.
    using Place = std::tuple<int, int, int, int, int>;
    Place Where()
    {
        const CQuorvelDoc& doc = *app.GetDocument();
        const CTextSelection& s = doc.m_selection;
        return {doc.m_nCurGame, s.m_nSection, s.m_nNote, s.m_nHeadingSeat, s.m_nAnchor};
    }
};

// ---- Edit > Find ----

// Three boards, each with the Event "Spring Club Pairs"; "and" stands in two
// texts of board 1 and in board 3's final commentary, and in the West player's
// name of board 2, which has no auction to show the names in.
QByteArray FindBoards()
{
    return Board(1, "North and South", "West", true, "one and two") + Board(2, "", "Anderson", false, "")
        + Board(3, "", "West", true, "this and that");
}

TEST_F(MainCommands, FindReachesTheEventWhereverTheCaretStands)
{
    CMainFrame& frame = StartWith(FindBoards());
    CQuorvelDoc& doc = *app.GetDocument();
    ASSERT_EQ(doc.GetGameCount(), 3);
    auto* view = dynamic_cast<CEditingView*>(app.GetView());
    ASSERT_NE(view, nullptr);
    // The caret stands in board 1's final commentary.
    CTextSelection caret;
    caret.m_nSection = SECTION_FINAL_COMMENTARY;
    view->SelectText(caret, CEditingView::UNHIDE_NONE);
    ASSERT_EQ(doc.m_selection.m_nSection, SECTION_FINAL_COMMENTARY);

    ASSERT_NE(FindWith(frame, QStringLiteral("Club")), nullptr);
    // Board 2's Event, then board 3's, then round to board 1's.
    for (const int board : {1, 2, 0}) {
        SCOPED_TRACE(board);
        EXPECT_EQ(doc.m_nCurGame, board);
        EXPECT_EQ(doc.m_selection.m_nSection, SECTION_EVENT);
        EXPECT_EQ(doc.m_selection.m_nAnchor, 7);
        EXPECT_FALSE(frame.Balloon()->isVisible()) << frame.Balloon()->text().toStdString();
        ASSERT_TRUE(Run(frame, CQuorvelDoc::ID_FIND_NEXT));
    }
}

// The Event is drawn as one plain string: a match in it is highlighted on
// its own glyphs, also at the end of a long line.
TEST_F(MainCommands, FindHighlightsTheMatchOnTheEventsGlyphs)
{
    QByteArray board = Board(1, "", "West", true, "");
    board.replace("Spring Club Pairs", "International Amsterdam Airport Schiphol Bridgetournament");
    CMainFrame& frame = StartWith(board);
    CQVFindDialog* find = FindWith(frame, QStringLiteral("Bridgetournament"));
    ASSERT_NE(find, nullptr);
    ASSERT_EQ(app.GetDocument()->m_selection.m_nSection, SECTION_EVENT);
    find->close();
    QApplication::processEvents();
    QWidget* viewport = static_cast<QAbstractScrollArea*>(frame.ViewWidget())->viewport();
    viewport->grab();
    QApplication::processEvents();
    const QImage image = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The highlight: the box of the selection colour's pixels.
    const QRgb highlight = viewport->palette().color(QPalette::Highlight).rgb();
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == highlight)
                box |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_TRUE(box.isValid());
    ASSERT_GT(box.width(), 40);
    // Beside the box, on its rows, no ink of the word: the space before it
    // and the blank after the line's end.
    auto inkAt = [&](int x) {
        int ink = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            ink += x >= 0 && x < image.width() && qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return ink;
    };
    for (const int x : {box.left() - 1, box.left() - 2, box.right() + 1, box.right() + 2})
        EXPECT_EQ(inkAt(x), 0) << "at x " << x << " beside " << box.left() << ".." << box.right();
}

TEST_F(MainCommands, FindNextVisitsEveryTextOfEveryBoardOncePerRound)
{
    CMainFrame& frame = StartWith(FindBoards());
    ASSERT_TRUE(Run(frame, CQuorvelDoc::ID_EDIT_FIND));
    QLineEdit& what = FindWindow::Window()->FindWhat();
    what.selectAll();
    QTest::keyClicks(&what, QStringLiteral("and"));
    QTest::keyClick(&what, Qt::Key_Return);
    std::vector<Place> found{Where()};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(Run(frame, CQuorvelDoc::ID_FIND_NEXT));
        found.push_back(Where());
    }
    // Three matches that can be seen, then the same round again; the name
    // of board 2, not drawn, is never one of them.
    const std::set<Place> round(found.begin(), found.begin() + 3);
    const std::set<Place> expected{{0, SECTION_EVENT_COMMENTARY, -1, -1, 6}, {0, SECTION_FINAL_COMMENTARY, -1, -1, 4},
                                   {2, SECTION_FINAL_COMMENTARY, -1, -1, 5}};
    EXPECT_EQ(round, expected);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(found[static_cast<std::size_t>(i)], found[static_cast<std::size_t>(i - 3)]) << i;
}

// ---- Full screen's Go to Board ----

TEST_F(MainCommands, FullScreenGoToBoardGoesThere)
{
    CMainFrame& frame = StartWith(FindBoards());
    CQuorvelDoc& doc = *app.GetDocument();
    auto* view = dynamic_cast<CEditingView*>(app.GetView());
    ASSERT_NE(view, nullptr);
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QTest::keyClick(&frame, Qt::Key_F11);
    QApplication::processEvents();
    ASSERT_TRUE(view->IsFullScreen());
    ASSERT_EQ(doc.m_nCurGame, 0);

    // The user opens the context menu and chooses Go to Board, 3.
    QStringList boards;
    ScopedDialogHook hook({}, [&](QWidget& window) {
        auto* menu = qobject_cast<QMenu*>(&window);
        if (!menu)
            return 0;
        for (QAction* item : menu->actions()) {
            if (item->menu() && item->text() == QStringLiteral("&Go to Board")) {
                for (QAction* board : item->menu()->actions())
                    boards.append(board->text());
                return item->menu()->actions().value(2)->data().toInt();
            }
        }
        return 0;
    });
    QWidget* target = static_cast<QAbstractScrollArea*>(frame.ViewWidget())->viewport();
    const QPoint at = target->rect().center();
    QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, at);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_EQ(boards.size(), 3);
    EXPECT_EQ(doc.m_nCurGame, 2);
    EXPECT_TRUE(view->IsFullScreen());
}

// ---- The folders the file dialogs start in ----

// The folder a command's file dialog opens in; the dialog is cancelled.
QString DialogFolder(CMainFrame& frame, int command)
{
    QString folder;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(&dialog))
            folder = files->directory().absolutePath();
        return int(QDialog::Rejected);
    });
    frame.Commands().UpdateAction(command);
    EXPECT_TRUE(frame.Commands().Execute(command, ECommandSource::Menu)) << command;
    return folder;
}

TEST_F(MainCommands, FileDialogsStartInTheDocumentsFolderThenTheLastOneUsed)
{
    CMainFrame& frame = StartWith(FindBoards());
    const QString documentFolder = QFileInfo(file).absolutePath();
    ASSERT_NE(QDir::currentPath(), documentFolder);
    const int commands[] = {ID_FILE_OPEN, CQuorvelView::ID_FILE_SAVE_AS_PDF, CQuorvelDoc::ID_IMPORT_SCORE_DATA};
    for (const int command : commands)
        EXPECT_EQ(DialogFolder(frame, command), documentFolder) << command;

    // A folder used before is where File > Open starts.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    CProfile::WriteString(QStringLiteral("Settings"), QStringLiteral("OpenPath"),
                          QDir(other.path()).filePath(QStringLiteral("last.pbn")));
    EXPECT_EQ(DialogFolder(frame, ID_FILE_OPEN), QFileInfo(other.path()).absoluteFilePath());
}

// ---- The recent-file list ----

TEST_F(MainCommands, TheDocumentNamedOnTheCommandLineGoesOnTheRecentList)
{
    // A start from a file manager: a windowed run with its user interface.
    app.m_dwAppFlags &= ~std::uint32_t(AF_NO_UI);
    CMainFrame& frame = StartWith(FindBoards());
    const QString full = QFileInfo(file).absoluteFilePath();
    EXPECT_EQ(CProfile::GetString(QStringLiteral("Recent File List"), QStringLiteral("File1")), full);
    // File's first recent entry names it and opens it again.
    CCommandTable& commands = frame.Commands();
    commands.UpdateAction(ID_FILE_MRU_FIRST);
    QAction* entry = commands.Action(ID_FILE_MRU_FIRST);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_TRUE(entry->text().contains(QStringLiteral("club.pbn"))) << entry->text().toStdString();
    // Another file opened afterwards comes first, the first one second.
    const QString second = dir.filePath(QStringLiteral("second.pbn"));
    ASSERT_TRUE(QFile::copy(file, second));
    ASSERT_TRUE(app.OpenDocumentFile(second));
    EXPECT_EQ(CProfile::GetString(QStringLiteral("Recent File List"), QStringLiteral("File1")),
              QFileInfo(second).absoluteFilePath());
    EXPECT_EQ(CProfile::GetString(QStringLiteral("Recent File List"), QStringLiteral("File2")), full);
}

// ---- Board > Create Slides ----

TEST_F(MainCommands, CreateSlidesShowsItsBalloonAndTheStatusBarMessage)
{
    // The sounds the desktop's theme is asked for.
    class CRecordingPlayer : public Kit::CSoundPlayer
    {
    public:
        bool PlayEvent(const char* eventId) override
        {
            events.append(QString::fromLatin1(eventId));
            return true;
        }
        QStringList events;
    } player;
    const Kit::CScopedSoundPlayer installed(player);
    CMainFrame& frame = StartWith(FindBoards());
    CQuorvelDoc& doc = *app.GetDocument();
    ASSERT_EQ(doc.m_nCurGame, 0);
    ASSERT_TRUE(frame.MainToolBar()->isVisible());
    player.events.clear();
    ASSERT_TRUE(Run(frame, CQuorvelDoc::ID_CREATE_SLIDES));
    QApplication::processEvents();
    EXPECT_GT(doc.GetGameCount(), 3);
    const QString message = frame.Balloon()->text();
    EXPECT_TRUE(message.contains(QStringLiteral(" slides created. Use Board\u2192Next"))) << message.toStdString();
    EXPECT_TRUE(frame.Balloon()->isVisible());
    bool inStatusBar = false;
    for (const QLabel* pane : frame.statusBar()->findChildren<QLabel*>())
        inStatusBar = inStatusBar || pane->text() == message;
    EXPECT_TRUE(inStatusBar);
    // The balloon came with the desktop's notification sound.
    EXPECT_TRUE(player.events.contains(QStringLiteral("message-new-instant"))) << player.events.join(u' ').toStdString();
}

} // namespace
