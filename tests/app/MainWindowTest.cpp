// The windowed start in process, offscreen: a real file opens in the main
// window, its first board is painted, the user moves between boards,
// rotates, undoes and saves, and the file reads back the same.

#include "ActivateWindow.h"
#include "MainWindowFixture.h"

#include "editing/EditingView.h"
#include "app/AppDocumentHost.h"
#include "app/AppPrinterHost.h"
#include "app/Printers.h"
#include "platform/FontService.h"
#include "platform/Profile.h"
#include "widgets/DialogRunner.h"
#include "app/DocManager.h"
#include "app/MainFrame.h"
#include "app/ViewWidget.h"
#include "view/BVObject.h"
#include "model/TextLayout.h"
#include "document/PrefetchedText.h"
#include "document/QuorvelDoc.h"
#include "model/FileCharset.h"
#include "view/QuorvelView.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFileDialog>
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

// Runs the main loop for a while, as the program's loop runs: waiting for
// events when there are none.
void RunLoop(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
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

class MainWindow : public CMainWindowTest
{
protected:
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
    // The window shows the editable view, not the batch runs' plain one.
    EXPECT_NE(dynamic_cast<CEditingView*>(app.GetView()), nullptr);

    const QImage shown = Shown();
    const QRect board = CurrentBoardRect();
    ASSERT_FALSE(board.isEmpty());
    // Ink inside the first board's rectangle: its number, hands, auction.
    EXPECT_GT(InkIn(shown, board), 500);
}

// The printer's page found at the last start stands in for the printer until
// the first page is shown; the printer is loaded then, and a page that
// differs from the printer's (the default printer changed since) is laid
// out again on the printer's: the pages end as a start that loaded the
// printer first lays them out.
TEST_F(MainWindow, FirstPageOnTheRememberedPrinterPageEndsOnThePrintersPage)
{
    struct Case
    {
        const char* name;
        bool remembered;
        QList<QPageSize> papers;   // of the default printer at the last start
    };
    const Case cases[] = {
        {"nothing remembered", false, {}},
        {"an A4 printer at the last start", true, {QPageSize(QPageSize::A4)}},
        {"the printer of the last start", true, {}},
    };
    CSize printers;
    QSize printersWindow;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(CProfile::GetFilePath());
        // The last start: a document on the default printer's stored paper,
        // shown.
        if (c.remembered) {
            CAppPrinterHost last{c.papers.isEmpty() ? std::unique_ptr<CPrinterSource>(new CSystemPrinterSource)
                                                    : std::make_unique<CPdfPrinterSource>(QStringList{"Desk"}, c.papers)};
            const ScopedPrinterHost scope(last);
            last.LoadRememberedPrinter();
            last.RestoreStoredPaper();
            last.GetPrinterMetrics();
            last.FinishStartUp();
        }
        ASSERT_TRUE(app.InitInstance());
        CAppPrinterHost* printer = app.GetPrinterHost();
        ASSERT_NE(printer, nullptr);
        // Nothing was loaded for the page about to be shown.
        EXPECT_EQ(printer->IsPrinterDeferred(), c.remembered);
        Shown();
        EXPECT_FALSE(printer->IsPrinterDeferred());
        // What was laid out again is shown.
        Shown();
        // The pages' extent (the paper's width and length tell in it) and
        // the window's size, which a window without a saved place takes
        // from the page.
        const CSize shown = app.GetViewWidget()->GetScrollTotal();
        const QSize window = app.GetMainWindow()->size();
        if (!c.remembered) {
            printers = shown;
            printersWindow = window;
        }
        EXPECT_GT(shown.cy, 0);
        EXPECT_EQ(shown, printers);
        EXPECT_EQ(window, printersWindow);
        app.ExitInstance();
    }
}

// The file named on the command line is decoded while the window is made:
// the open takes that text, and the document is the file's as an open that
// decodes it makes it; the start leaves no decode behind.
TEST_F(MainWindow, TheNamedFileIsDecodedWhileTheWindowIsMade)
{
    const int taken = CPrefetchedText::Taken();
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(CPrefetchedText::Taken(), taken + 1);
    EXPECT_FALSE(CPrefetchedText::Pending());
    CQuorvelDoc* doc = app.GetDocument();
    ASSERT_NE(doc, nullptr);
    QFile bytes(file);
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    EXPECT_EQ(doc->m_strLoadedText, DecodeFileText(bytes.readAll(), file));
    EXPECT_GT(doc->GetGameCount(), 2);
    EXPECT_FALSE(doc->IsModified());
}

// Once the first page is shown, the font files it was drawn with are
// remembered, for the next start to read while it makes its window; what
// stood there before, entries that name no file or are no entries at all,
// is passed over and replaced.
TEST_F(MainWindow, TheFirstPagesFontFilesAreRememberedForTheNextStart)
{
    const QString section = QStringLiteral("StartFonts");
    {
        CProfileWriteGroup write;
        CProfile::WriteInt(section, QStringLiteral("Count"), 4);
        CProfile::WriteString(section, QStringLiteral("File1"), QStringLiteral("not an entry"));
        CProfile::WriteString(section, QStringLiteral("File2"), QStringLiteral("0,0,1,/nonexistent/font.ttf"));
        CProfile::WriteString(section, QStringLiteral("File3"), QStringLiteral("-4,1,1,/nonexistent/other.ttf"));
        CProfile::WriteString(section, QStringLiteral("File4"), QString());
    }
    ASSERT_TRUE(app.InitInstance());
    const QImage shown = Shown();
    QApplication::processEvents();
    EXPECT_GT(InkIn(shown, CurrentBoardRect()), 200);

    const int count = CProfile::GetInt(section, QStringLiteral("Count"), 0);
    const std::vector<CFontFileUse> used = FontFilesUsed();
    ASSERT_GT(count, 0);
    ASSERT_LE(std::size_t(count), used.size());
    bool drawn = false;
    for (int i = 0; i < count; ++i) {
        const CFontFileUse& file = used[std::size_t(i)];
        EXPECT_TRUE(QFile::exists(file.m_strPath)) << file.m_strPath.toStdString();
        EXPECT_EQ(CProfile::GetString(section, QStringLiteral("File%1").arg(i + 1)),
                  QStringLiteral("%1,%2,%3,%4")
                      .arg(file.m_nIndex)
                      .arg(file.m_bSymbolEncoding ? 1 : 0)
                      .arg(file.m_bDrawn ? 1 : 0)
                      .arg(file.m_strPath));
        drawn = drawn || file.m_bDrawn;
    }
    EXPECT_TRUE(drawn);
}

// A file of more boards than the first page needs shows that page before it
// is read whole: the rest is read once the page is painted, or at the first
// key that reaches the window before then.
class LargeFileStart : public MainWindow
{
protected:
    static constexpr int kBoards = CQuorvelDoc::kFirstBoards + 200;
    void SetUp() override
    {
        MainWindow::SetUp();
        QByteArray text = "% PBN 2.1\n\n";
        for (int board = 1; board <= kBoards; ++board) {
            text += "[Event \"Large\"]\n[Board \"" + QByteArray::number(board) + "\"]\n[Dealer \"N\"]\n"
                "[Deal \"N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765\"]\n\n";
        }
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(text), text.size());
    }
};

TEST_F(LargeFileStart, TheRestIsReadOnceTheFirstPageIsPainted)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CQuorvelDoc* doc = app.GetDocument();
    EXPECT_TRUE(doc->HasPendingRead());
    EXPECT_EQ(doc->GetGameCount(), CQuorvelDoc::kFirstBoards);
    const QImage shown = Shown();
    EXPECT_GT(InkIn(shown, CurrentBoardRect()), 200);
    EXPECT_FALSE(doc->HasPendingRead());
    EXPECT_EQ(doc->GetGameCount(), kBoards);
    EXPECT_EQ(frame->BoardSelector()->count(), kBoards);
    EXPECT_EQ(doc->m_nCurGame, 0);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("trophy.pbn - Quorvel"));
}

TEST_F(LargeFileStart, AKeyBeforeThePaintMovesInTheWholeDocument)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CQuorvelDoc* doc = app.GetDocument();
    // The window is made the active one without running the main loop, so
    // that nothing is painted before the key.
    frame->activateWindow();
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(doc->HasPendingRead());
    // Last Board.
    QTest::keyClick(frame, Qt::Key_F6, Qt::ControlModifier);
    EXPECT_FALSE(doc->HasPendingRead());
    EXPECT_EQ(doc->GetGameCount(), kBoards);
    EXPECT_EQ(doc->m_nCurGame, kBoards - 1);
    EXPECT_EQ(frame->BoardSelector()->currentIndex(), kBoards - 1);
    Shown();
    EXPECT_EQ(app.GetView()->m_nLastPaintedBoard, kBoards - 1);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(MainWindow, TheUserMovesRotatesUndoesAndSaves)
{
    ASSERT_TRUE(app.InitInstance());
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
    ASSERT_NE(frame, nullptr);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    CQuorvelDoc* doc = app.GetDocument();
    CQuorvelView* view = app.GetView();
    const int count = doc->GetGameCount();
    QComboBox* selector = frame->BoardSelector();
    ASSERT_NE(selector, nullptr);

    // The selector lists every board and shows the first one's label.
    ASSERT_EQ(selector->count(), count);
    EXPECT_EQ(selector->currentIndex(), 0);
    EXPECT_TRUE(selector->currentText().contains(doc->GetGame(0)->GetTagValue(TAG_BOARD)))
        << selector->currentText().toStdString();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("trophy.pbn - Quorvel"));

    // Keys move between boards; each board is painted when it is current.
    struct CMove
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int board;      // -1: the last
    };
    const CMove moves[] = {
        {"Next", Qt::Key_F6, Qt::NoModifier, 1},
        {"Last", Qt::Key_F6, Qt::ControlModifier, -1},
        {"Previous", Qt::Key_F6, Qt::ShiftModifier, count - 2},
        {"First", Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier, 0},
    };
    for (const CMove& move : moves) {
        const int expected = move.board < 0 ? count - 1 : move.board;
        QTest::keyClick(frame, move.key, move.modifiers);
        EXPECT_EQ(doc->m_nCurGame, expected) << move.name;
        EXPECT_EQ(selector->currentIndex(), expected) << move.name;
        const QImage shown = Shown();
        EXPECT_EQ(view->m_nLastPaintedBoard, expected) << move.name;
        EXPECT_GT(InkIn(shown, CurrentBoardRect()), 200) << move.name;
    }

    // The selector moves to a board the user picks in it.
    emit selector->activated(2);
    EXPECT_EQ(doc->m_nCurGame, 2);
    Shown();
    EXPECT_EQ(view->m_nLastPaintedBoard, 2);

    // Rotate (F8), then Ctrl+Z gives the board back as it was.
    const QString deal = doc->GetGame(2)->GetTagValue(TAG_DEAL);
    QTest::keyClick(frame, Qt::Key_F8);
    const QString rotated = doc->GetGame(2)->GetTagValue(TAG_DEAL);
    EXPECT_NE(rotated, deal);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Rotate"));
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc->GetGame(2)->GetTagValue(TAG_DEAL), deal);
    EXPECT_FALSE(doc->IsModified());

    // Rotated again and saved with Ctrl+S: the file holds what the window shows.
    QTest::keyClick(frame, Qt::Key_F8);
    ASSERT_TRUE(doc->IsModified());
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(doc->IsModified());
    QStringList shownBoards;
    for (int i = 0; i < doc->GetGameCount(); ++i)
        shownBoards.append(doc->GetGame(i)->GetTagValue(TAG_BOARD) + QStringLiteral(": ")
                           + doc->GetGame(i)->GetTagValue(TAG_DEAL));
    const QStringList saved = BoardsOf(file);
    EXPECT_EQ(saved, shownBoards);
    EXPECT_EQ(saved.value(2), doc->GetGame(2)->GetTagValue(TAG_BOARD) + QStringLiteral(": ") + rotated);
}

TEST_F(MainWindow, TheMainLoopRunsIdleProcessingAfterInput)
{
    int passes = 0;
    // The first thing an idle pass asks: whether the spelling checker exists.
    app.m_spellHooks.exists = [&] {
        ++passes;
        return false;
    };
    ASSERT_TRUE(app.InitInstance());
    QWidget* frame = app.GetMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    // The start's own work wakes the loop for a while: the steps after the
    // first paint, and the spelling dictionary's loader, whose end is
    // reported to the loop (on a loaded machine, seconds after the paint).
    // Then the loop must come to rest: a loop that keeps running idle
    // passes never does.
    QElapsedTimer settling;
    settling.start();
    while (!app.GetSpellCheck() && settling.elapsed() < 20000)
        RunLoop(20);
    ASSERT_NE(app.GetSpellCheck(), nullptr);
    int seen = -1;
    while (passes != seen && settling.elapsed() < 25000) {
        seen = passes;
        RunLoop(150);
    }
    ASSERT_EQ(passes, seen) << "idle passes never stopped";
    const int afterStart = passes;
    EXPECT_GT(afterStart, 0);
    // Quiet: the loop waits without idle passes.
    RunLoop(300);
    EXPECT_EQ(passes, afterStart);
    // Input wakes it once more.
    QTest::keyClick(frame, Qt::Key_F6);
    RunLoop(50);
    EXPECT_GT(passes, afterStart);
}

namespace {

// Clipboard data that counts how often it is asked for its formats.
class CCountingMimeData : public QMimeData
{
public:
    explicit CCountingMimeData(int& asked) : m_nAsked(asked) {}
    QStringList formats() const override
    {
        ++m_nAsked;
        return QMimeData::formats();
    }

private:
    int& m_nAsked;
};

} // namespace

// The state of Paste follows the formats the clipboard offered when it last
// changed: the idle update after each input does not ask the clipboard
// again, which for another program's clipboard waits on that program.
TEST_F(MainWindow, TheIdleUpdateDoesNotAskTheClipboardForItsFormats)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    Activate(*frame);
    CViewWidget* widget = app.GetViewWidget();
    auto* view = dynamic_cast<CEditingView*>(app.GetView());
    ASSERT_NE(view, nullptr);
    RunLoop(100);
    // The caret in the first commentary shown: text can be pasted there.
    widget->setFocus(Qt::MouseFocusReason);
    for (int section : {SECTION_EVENT_COMMENTARY, SECTION_DIAGRAM_COMMENTARY, SECTION_AUCTION_COMMENTARY,
                        SECTION_FINAL_COMMENTARY}) {
        const CBVObject& object = view->GetSectionObject(section);
        if (object.m_rect.IsEmpty())
            continue;
        const CPoint scroll = widget->GetScrollPosition();
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(object.m_rect.left + 2 - scroll.x, object.m_rect.top + 3 - scroll.y));
        RunLoop(100);
        if (widget->IsCaretShown())
            break;
    }
    ASSERT_TRUE(widget->IsCaretShown());
    QAction* paste = frame->Commands().Action(CEditingView::ID_EDIT_PASTE);
    ASSERT_NE(paste, nullptr);

    int asked = 0;
    auto* data = new CCountingMimeData(asked);
    data->setText(QStringLiteral("a few words"));
    QGuiApplication::clipboard()->setMimeData(data);
    RunLoop(50);
    const int askedOnChange = asked;
    for (int key = 0; key < 3; ++key) {
        QTest::keyClick(widget, Qt::Key_Shift);
        RunLoop(50);
    }
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_EQ(asked, askedOnChange);

    // A change of the clipboard is followed at the next input.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    QTest::keyClick(widget, Qt::Key_Shift);
    RunLoop(50);
    EXPECT_FALSE(paste->isEnabled());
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

TEST(FileDialog, TheRequestBecomesQtsDialogAndItsAnswerTheResult)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"a.pbn", "b.lin"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    CQuorvelApp app;
    CAppDocumentHost host(app);

    // Save As: its filter, the proposal in its folder, the extension added
    // to a name typed without one.
    CFileDialogRequest save;
    save.m_bOpen = false;
    save.m_strFilter = QString::fromUtf16(kSaveAsFilter);
    save.m_strDefaultExtension = QStringLiteral("pbn");
    save.m_strInitialPath = dir.filePath(QStringLiteral("proposal.pbn"));
    save.m_nOptions = CFileDialogRequest::FD_OVERWRITE_PROMPT;
    {
        const ScopedDialogHook hook([&](QDialog& dialog) {
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(files.nameFilters(), QStringList{QStringLiteral("Portable Bridge Notation (*.pbn)")});
            EXPECT_EQ(files.directory().absolutePath(), QDir(dir.path()).absolutePath());
            EXPECT_EQ(files.selectedFiles().value(0), dir.filePath(QStringLiteral("proposal.pbn")));
            files.selectFile(QStringLiteral("chosen"));
            return int(QDialog::Accepted);
        });
        const CFileDialogResult result = host.RunFileDialog(save);
        EXPECT_TRUE(result.m_bOk);
        EXPECT_EQ(result.m_strPath, dir.filePath(QStringLiteral("chosen.pbn")));
    }
    {
        const ScopedDialogHook hook([](QDialog&) { return int(QDialog::Rejected); });
        EXPECT_FALSE(host.RunFileDialog(save).m_bOk);
    }

    // Merge: several files, the filter chosen last shown first.
    CFileDialogRequest merge;
    merge.m_bOpen = true;
    merge.m_strFilter = QString::fromUtf16(kOpenFilter);
    merge.m_strInitialPath = dir.path();
    merge.m_nFilterIndex = 2;
    merge.m_nOptions = CFileDialogRequest::FD_FILE_MUST_EXIST | CFileDialogRequest::FD_ALLOW_MULTI;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        EXPECT_EQ(files.fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(files.nameFilters().size(), 7);
        EXPECT_EQ(files.nameFilters().value(6), QStringLiteral("All Documents (*)"));
        EXPECT_EQ(files.selectedNameFilter(), QStringLiteral("Bridge Base Online Documents (*.lin)"));
        files.selectNameFilter(files.nameFilters().value(0));
        files.selectFile(QStringLiteral("\"a.pbn\" \"b.lin\""));
        return int(QDialog::Accepted);
    });
    const CFileDialogResult result = host.RunFileDialog(merge);
    ASSERT_TRUE(result.m_bOk);
    EXPECT_EQ(result.m_paths,
              (QStringList{dir.filePath(QStringLiteral("a.pbn")), dir.filePath(QStringLiteral("b.lin"))}));
    EXPECT_EQ(result.m_strPath, result.m_paths.front());
    EXPECT_EQ(result.m_nFilterIndex, 0);
}
