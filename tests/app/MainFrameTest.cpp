// The main frame: status and balloon messages, placement on
// the screens, the toolbar's board selector, the status panes, the Debug
// menu, stored accelerators and the question before a modified document
// closes.

#include "ActivateWindow.h"
#include "TestSupport.h"

#include "widgets/DialogRunner.h"
#include "app/MainFrame.h"
#include "app/ViewWidget.h"
#include "document/DocumentHost.h"
#include "document/QuorvelDoc.h"
#include "platform/Profile.h"
#include "view/QuorvelView.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <gtest/gtest.h>

namespace {

class MainFrameTest : public ::testing::Test
{
protected:
    void SetUp() override { QFile::remove(CProfile::GetFilePath()); }
    void TearDown() override { QFile::remove(CProfile::GetFilePath()); }
};

// Runs the event loop as the program's main loop does, letting it wait
// between events (which QTest::qWait does not).
void RunLoop(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

TEST_F(MainFrameTest, ShowMessageModes)
{
    struct Case
    {
        const char* text;
        int mode;
        bool statusHidden;
        const char* pane;   // pane 0 afterwards
        bool balloon;       // the balloon shows
    };
    // Each case starts with "old" in pane 0 and the balloon showing.
    const Case cases[] = {
        {"", 2, false, "", false},      // an empty text clears and hides whatever the mode
        {"", 4, true, "", false},
        {"hi", 1, false, "hi", false},
        {"hi", 2, false, "old", true},
        {"hi", 3, false, "hi", false},
        {"hi", 3, true, "hi", true},    // hidden status bar: balloon and pane
        {"hi", 4, false, "hi", false},
        {"hi", 4, true, "hi", true},
    };
    CMainFrame frame([] { return nullptr; });
    for (const Case& c : cases) {
        frame.statusBar()->setHidden(c.statusHidden);
        frame.ShowMessage(QStringLiteral("old"), CMainFrame::MSG_STATUS);
        frame.Balloon()->SetAnchor(nullptr);
        frame.Balloon()->SetDelay(0);
        frame.Balloon()->Show(QStringLiteral("old"));
        frame.ShowMessage(QString::fromLatin1(c.text), c.mode);
        EXPECT_EQ(frame.PaneText(CMainFrame::PANE_MESSAGE), QString::fromLatin1(c.pane)) << c.text << c.mode;
        EXPECT_EQ(frame.Balloon()->isVisible(), c.balloon) << c.text << c.mode;
        if (c.balloon) {
            EXPECT_EQ(frame.Balloon()->text(), QString::fromLatin1(c.text));
        }
    }
    // The balloon cuts long texts, and says so.
    frame.ShowMessage(QString(300, QLatin1Char('x')), CMainFrame::MSG_BALLOON);
    EXPECT_EQ(frame.Balloon()->text(), QString(254, QLatin1Char('x')) + QChar(0x2026));
}

TEST_F(MainFrameTest, ToolbarBalloon)
{
    CMainFrame frame([] { return nullptr; });
    frame.resize(1200, 600);
    frame.show();
    struct Case
    {
        int command;
        bool toolbarHidden;
        bool shown;
    };
    const Case cases[] = {
        {CQuorvelDoc::ID_NEXT_BOARD, false, true},
        {CQuorvelDoc::ID_BOARD_DELETE, false, false},   // not a button
        {CQuorvelDoc::ID_NEXT_BOARD, true, false},
    };
    for (const Case& c : cases) {
        frame.HideBalloon();
        frame.MainToolBar()->setHidden(c.toolbarHidden);
        EXPECT_EQ(frame.ShowToolbarBalloon(c.command, QStringLiteral("3 slides created."), 5000), c.shown) << c.command;
        EXPECT_EQ(frame.Balloon()->isVisible(), c.shown) << c.command;
    }
}

TEST_F(MainFrameTest, PlacementOnTheScreens)
{
    const QRect left(0, 0, 1920, 1040);
    const QRect right(1920, 0, 1280, 984);
    const QSize defaults(857, 632);
    struct Case
    {
        const char* name;
        std::optional<QRect> saved;
        int savedShow;
        int appShow;
        CPlacement expected;
    };
    const Case cases[] = {
        {"nothing saved", std::nullopt, SW_SHOWNORMAL, SW_SHOWNORMAL, {true, {}, defaults, false, SW_SHOWNORMAL}},
        {"inside", QRect(100, 50, 700, 500), SW_SHOWNORMAL, SW_SHOWNORMAL,
         {false, {100, 50}, {700, 500}, false, SW_SHOWNORMAL}},
        {"partly left of the screen", QRect(-200, 30, 700, 500), SW_SHOWNORMAL, SW_SHOWNORMAL,
         {false, {0, 30}, {700, 500}, false, SW_SHOWNORMAL}},
        {"second screen", QRect(2000, 100, 600, 400), SW_SHOWNORMAL, SW_SHOWNORMAL,
         {false, {2000, 100}, {600, 400}, false, SW_SHOWNORMAL}},
        {"on a screen no longer attached", QRect(5000, 3000, 600, 400), SW_SHOWNORMAL, SW_SHOWNORMAL,
         {true, {}, defaults, false, SW_SHOWNORMAL}},
        {"above every screen", QRect(100, -900, 600, 400), SW_SHOWNORMAL, SW_SHOWNORMAL,
         {true, {}, defaults, false, SW_SHOWNORMAL}},
        {"maximised on the second screen", QRect(2100, 10, 600, 400), SW_SHOWMAXIMIZED, SW_SHOWNORMAL,
         {false, right.topLeft(), right.size(), true, SW_SHOWMAXIMIZED}},
        {"minimised saved counts as normal", QRect(100, 50, 700, 500), SW_SHOWMINIMIZED, SW_SHOWNORMAL,
         {false, {100, 50}, {700, 500}, false, SW_SHOWNORMAL}},
        {"larger than the screen", QRect(200, 150, 4000, 3000), SW_SHOWNORMAL, SW_SHOWNORMAL,
         {false, {0, 0}, left.size(), false, SW_SHOWNORMAL}},
        {"beyond any screen's size", QRect(1500, 900, 98499, 98899), SW_SHOWNORMAL, SW_SHOWNORMAL,
         {false, {0, 0}, left.size(), false, SW_SHOWNORMAL}},
        {"wider than the second screen", QRect(2000, 100, 2000, 400), SW_SHOWNORMAL, SW_SHOWNORMAL,
         {false, {1920, 100}, {1280, 400}, false, SW_SHOWNORMAL}},
        {"reaching past the bottom", QRect(100, 900, 700, 500), SW_SHOWNORMAL, SW_SHOWNORMAL,
         {false, {100, 540}, {700, 500}, false, SW_SHOWNORMAL}},
        {"the start asks to maximise", QRect(100, 50, 700, 500), SW_SHOWNORMAL, SW_SHOWMAXIMIZED,
         {false, left.topLeft(), left.size(), true, SW_SHOWMAXIMIZED}},
    };
    for (const Case& c : cases) {
        CPlacementRequest request;
        request.saved = c.saved;
        request.savedShow = c.savedShow;
        request.appShow = c.appShow;
        request.defaultSize = defaults;
        request.workAreas = {left, right};
        EXPECT_EQ(ComputePlacement(request), c.expected) << c.name;
    }
}

TEST_F(MainFrameTest, StoredPlacementText)
{
    struct Case
    {
        const char* text;
        bool ok;
        QRect rect;
        int show;
    };
    const Case cases[] = {
        {"0,0,800,600", true, QRect(0, 0, 800, 600), SW_SHOWNORMAL},
        {"10,20,310,420,3", true, QRect(10, 20, 300, 400), SW_SHOWMAXIMIZED},
        {"-50, 10, 450, 310", true, QRect(-50, 10, 500, 300), SW_SHOWNORMAL},
        {"1,2,3", false, {}, 0},
        {"a,b,c,d", false, {}, 0},
        {"100,100,50,200", false, {}, 0},           // inverted
        {"0,0,2147483647,600", false, {}, 0},       // beyond any screen
        {"", false, {}, 0},
    };
    for (const Case& c : cases) {
        QRect rect;
        int show = 0;
        EXPECT_EQ(ParseWindowPlacement(QString::fromLatin1(c.text), rect, show), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(rect, c.rect) << c.text;
            EXPECT_EQ(show, c.show) << c.text;
            EXPECT_EQ(ParseWindowPlacement(FormatWindowPlacement(rect, show), rect, show), true);
            EXPECT_EQ(rect, c.rect) << c.text;
        }
    }
}

TEST_F(MainFrameTest, FirstStartIsAsWideAsThePrinterPageAndLaterStartsComeBack)
{
    // Letter paper of the 600 dpi virtual printer on a 96 dpi screen: 816
    // pixels, one more for the client, the scroll bar and a quarter inch.
    EXPECT_EQ(DefaultFrameSize(5100, 600, 96, 16, 20), QSize(817 + 16 + 24, 817 * 3 / 4 + 20));
    EXPECT_EQ(DefaultFrameSize(4960, 600, 144, 12, 30), QSize(1191 + 12 + 36, 1191 * 3 / 4 + 30));
    {
        CMainFrame frame([] { return nullptr; });
        const int scrollBar = frame.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        EXPECT_EQ(frame.width(), 817 + scrollBar + 24);
        frame.setGeometry(40, 30, 500, 400);
        frame.SavePlacement();
    }
    CMainFrame again([] { return nullptr; });
    EXPECT_EQ(again.geometry(), QRect(40, 30, 500, 400));
}

// The selector's size hints do not depend on its labels: a start with
// thousands of boards measures none of them, and a long label does not
// widen the toolbar.
TEST_F(MainFrameTest, SelectorSizeHintsIgnoreTheLabels)
{
    CMainFrame few([] { return nullptr; });
    few.FillBoardSelector({QStringLiteral("1")}, 0);
    CMainFrame many([] { return nullptr; });
    QStringList labels;
    for (int i = 0; i < 2000; ++i)
        labels.append(QStringLiteral("Board %1 of a rather long session name").arg(i));
    many.FillBoardSelector(labels, 1999);
    EXPECT_EQ(many.BoardSelector()->sizeHint(), few.BoardSelector()->sizeHint());
    EXPECT_EQ(many.BoardSelector()->minimumSizeHint(), few.BoardSelector()->minimumSizeHint());
    EXPECT_EQ(many.BoardSelector()->width(), 96);
}

// Boards inserted into the selector: the new items go in at their place,
// the items after them take the labels given, and no change of the
// selection reaches the document.
TEST_F(MainFrameTest, SelectorSplicesInsertedBoards)
{
    CMainFrame frame([] { return nullptr; });
    QComboBox& selector = *frame.BoardSelector();
    int activations = 0;
    QObject::connect(&selector, &QComboBox::currentIndexChanged, [&activations] { ++activations; });
    frame.FillBoardSelector({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, 0);
    activations = 0;
    frame.SpliceBoardSelector(1, {QStringLiteral("2")}, {QStringLiteral("2 (2)"), QStringLiteral("3")}, 1);
    frame.SpliceBoardSelector(2, {QStringLiteral("3")}, {QStringLiteral("2 (2)"), QStringLiteral("3 (2)")}, 2);
    QStringList items;
    for (int i = 0; i < selector.count(); ++i)
        items.append(selector.itemText(i));
    EXPECT_EQ(items, (QStringList{"1", "2", "3", "2 (2)", "3 (2)"}));
    EXPECT_EQ(selector.currentIndex(), 2);
    EXPECT_EQ(activations, 0);
}

TEST_F(MainFrameTest, ToolbarBoardSelectorAndStatusPanes)
{
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    CMainFrame frame([&] { return &doc; });
    const QList<QAction*> buttons = frame.MainToolBar()->actions();
    // The selector stands between Previous and Next, 96 pixels wide, in
    // place of the Select Board button.
    EXPECT_FALSE(buttons.contains(frame.Commands().Action(ID_SELECT_BOARD_PLACEHOLDER)));
    const qsizetype previous = buttons.indexOf(frame.Commands().Action(CQuorvelDoc::ID_PREV_BOARD));
    ASSERT_GE(previous, 0);
    EXPECT_EQ(frame.MainToolBar()->widgetForAction(buttons[previous + 1]), frame.BoardSelector());
    EXPECT_EQ(buttons[previous + 2], frame.Commands().Action(CQuorvelDoc::ID_NEXT_BOARD));
    EXPECT_EQ(frame.BoardSelector()->width(), 96);

    frame.FillBoardSelector({QStringLiteral("Board 1"), QStringLiteral("Board 2")}, 1);
    EXPECT_EQ(frame.BoardSelector()->currentText(), QStringLiteral("Board 2"));
    frame.SelectBoardInSelector(7);
    EXPECT_EQ(frame.BoardSelector()->currentIndex(), -1);

    // Panes: message, blank, MOD while modified; the lock keys are blank
    // without X11.
    frame.OnIdleUpdate();
    EXPECT_EQ(frame.PaneText(CMainFrame::PANE_BLANK), QStringLiteral(" "));
    EXPECT_EQ(frame.PaneText(CMainFrame::PANE_MOD), QString());
    doc.SetModifiedFlag();
    frame.OnIdleUpdate();
    EXPECT_EQ(frame.PaneText(CMainFrame::PANE_MOD), QStringLiteral("MOD"));
    for (int pane : {CMainFrame::PANE_CAP, CMainFrame::PANE_NUM, CMainFrame::PANE_SCRL})
        EXPECT_EQ(frame.PaneText(pane), QString()) << pane;

    // Idle brings the toolbar up to date: Undo has a step now only after one.
    QAction* undo = frame.Commands().Action(CQuorvelDoc::ID_EDIT_UNDO);
    EXPECT_FALSE(undo->isEnabled());
    frame.Commands().Execute(CQuorvelDoc::ID_BOARD_NEW_BLANK_PAGE, ECommandSource::Menu);
    frame.OnIdleUpdate();
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_TRUE(undo->toolTip().startsWith(QStringLiteral("Undo "))) << undo->toolTip().toStdString();
    // The menu names the step and shows the key; the button keeps its name.
    frame.Commands().UpdateAction(CQuorvelDoc::ID_EDIT_UNDO);
    EXPECT_TRUE(undo->text().startsWith(QStringLiteral("&Undo "))) << undo->text().toStdString();
    EXPECT_TRUE(undo->text().endsWith(QStringLiteral("\tCtrl+Z"))) << undo->text().toStdString();
    EXPECT_EQ(undo->iconText(), QStringLiteral("Undo"));
}

// The toolbar and the panes follow the program's state once after input,
// not each time the event loop waits: a timer ticking with nobody at the
// keyboard leaves the idle update still; a key brings it up to date once.
TEST_F(MainFrameTest, IdleUpdateRunsAfterInputAndNotWhileTheWindowIsLeftAlone)
{
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    CMainFrame frame([&] { return &doc; });
    Activate(frame);
    RunLoop(100);
    // Each tick wakes the loop, as a blinking caret or a clock does.
    QTimer ticker;
    ticker.start(5);
    RunLoop(50);
    const int before = frame.IdleUpdateCount();
    RunLoop(400);
    EXPECT_EQ(frame.IdleUpdateCount(), before);

    doc.SetModifiedFlag();
    QTest::keyClick(&frame, Qt::Key_Shift);
    RunLoop(100);
    EXPECT_GE(frame.IdleUpdateCount(), before + 1);
    EXPECT_LE(frame.IdleUpdateCount(), before + 4);
    EXPECT_EQ(frame.PaneText(CMainFrame::PANE_MOD), QStringLiteral("MOD"));
    const int after = frame.IdleUpdateCount();
    RunLoop(300);
    EXPECT_EQ(frame.IdleUpdateCount(), after);
}

TEST_F(MainFrameTest, SelectorChoiceMakesTheBoardCurrent)
{
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn"))));
    ASSERT_GT(doc.GetGameCount(), 2);
    doc.SetCurrentBoard(0, SCB_SELECT);
    CMainFrame frame([&] { return &doc; });
    QStringList labels;
    doc.GetBoardLabels(labels);
    frame.FillBoardSelector(labels, 0);
    frame.BoardSelector()->setCurrentIndex(2);
    emit frame.BoardSelector()->activated(2);
    EXPECT_EQ(doc.m_nCurGame, 2);
    emit frame.BoardSelector()->activated(2);
    EXPECT_EQ(doc.m_nCurGame, 2);
}

TEST_F(MainFrameTest, DebugMenuComesAndGoesBeforeTheLastMenu)
{
    CMainFrame frame([] { return nullptr; });
    Activate(frame);
    QMenuBar* bar = frame.menuBar();
    const qsizetype menus = bar->actions().size();
    EXPECT_TRUE(frame.ToggleDebugMenu());
    ASSERT_EQ(bar->actions().size(), menus + 1);
    EXPECT_EQ(bar->actions()[menus - 1]->text(), QStringLiteral("&Debug"));
    EXPECT_EQ(bar->actions()[menus]->text(), QStringLiteral("&Help"));
    EXPECT_FALSE(frame.ToggleDebugMenu());
    EXPECT_EQ(bar->actions().size(), menus);
    // Ctrl+D toggles it; Ctrl+Shift+D does not.
    QTest::keyClick(&frame, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(frame.IsDebugMenuShown());
    QTest::keyClick(&frame, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(frame.IsDebugMenuShown());
    QTest::keyClick(&frame, Qt::Key_D, Qt::ControlModifier);
    EXPECT_FALSE(frame.IsDebugMenuShown());
}

TEST_F(MainFrameTest, StoredAcceleratorsReplaceTheBuiltInOnes)
{
    struct Case
    {
        const char* name;
        CAccelTable stored;
        int f8;         // the command F8 runs
        int shiftF8;
    };
    const Case cases[] = {
        {"nothing stored", {}, 32820, 33117},
        {"F8 moved to Rotate Hands", {{FVIRTKEY, 0x77, 33117}, {FVIRTKEY | FCONTROL, 'S', 57603}}, 33117, 0},
        {"nothing usable: unknown keys and commands", {{FVIRTKEY, 0xFF, 32820}, {FVIRTKEY, 0x77, 4242}}, 32820, 33117},
    };
    for (const Case& c : cases) {
        QFile::remove(CProfile::GetFilePath());
        if (!c.stored.empty()) {
            ASSERT_TRUE(SaveCustomAccelerators(c.stored));
        }
        CMainFrame frame([] { return nullptr; });
        EXPECT_EQ(frame.Commands().CommandOfKey(QKeySequence(Qt::Key_F8)), c.f8) << c.name;
        EXPECT_EQ(frame.Commands().CommandOfKey(QKeySequence(Qt::ShiftModifier | Qt::Key_F8)), c.shiftF8) << c.name;
    }
    // The stored form reads back record for record.
    const CAccelTable table{{FVIRTKEY | FSHIFT, 0x75, 32772}, {FVIRTKEY, 0x70, 57670}};
    ASSERT_TRUE(SaveCustomAccelerators(table));
    EXPECT_EQ(LoadCustomAccelerators(), std::optional<CAccelTable>(table));
}

TEST_F(MainFrameTest, SaveQuestionAnswers)
{
    struct Case
    {
        const char* name;
        bool modified;
        QMessageBox::StandardButton answer;
        bool saveSucceeds;
        bool goesOn;
        int saves;
    };
    const Case cases[] = {
        {"unmodified: no question", false, QMessageBox::NoButton, true, true, 0},
        {"yes, saved", true, QMessageBox::Yes, true, true, 1},
        {"yes, the save failed", true, QMessageBox::Yes, false, false, 1},
        {"no", true, QMessageBox::No, true, true, 0},
        {"cancel", true, QMessageBox::Cancel, true, false, 0},
        {"closed with Escape", true, QMessageBox::NoButton, true, false, 0},
    };
    for (const Case& c : cases) {
        CQuorvelDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        doc.SetPathName(QStringLiteral("/tmp/Hands.pbn"));
        if (c.modified)
            doc.SetModifiedFlag();
        CMainFrame frame([&] { return &doc; });
        int saves = 0;
        frame.SetSaveHandler([&] {
            ++saves;
            return c.saveSucceeds;
        });
        QStringList asked;
        const ScopedDialogHook hook([&](QDialog& dialog) {
            auto& box = dynamic_cast<QMessageBox&>(dialog);
            asked.append(box.text());
            if (c.answer == QMessageBox::NoButton)
                return int(QMessageBox::Cancel);   // Escape: the escape button's answer
            box.button(c.answer)->click();
            return int(c.answer);
        });
        // Closing the window asks the same question.
        QCloseEvent event;
        QApplication::sendEvent(&frame, &event);
        EXPECT_EQ(event.isAccepted(), c.goesOn) << c.name;
        EXPECT_EQ(saves, c.saves) << c.name;
        EXPECT_EQ(asked, c.modified ? QStringList{QStringLiteral("Save changes to Hands.pbn?")} : QStringList()) << c.name;
    }

    // A new document without a name is "Untitled".
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.SetModifiedFlag();
    CMainFrame frame([&] { return &doc; });
    QString text;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        text = static_cast<QMessageBox&>(dialog).text();
        static_cast<QMessageBox&>(dialog).button(QMessageBox::No)->click();
        return int(QMessageBox::No);
    });
    EXPECT_TRUE(frame.SaveModified());
    EXPECT_EQ(text, QStringLiteral("Save changes to Untitled?"));
}

TEST_F(MainFrameTest, Screenshot)
{
    CDocumentHost host;
    const ScopedDocumentHost hostScope(host);
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn"))));
    CQuorvelView view(doc);
    CMainFrame frame([&] { return &doc; });
    auto* widget = new CViewWidget(view);
    frame.SetViewWidget(widget);
    QStringList labels;
    doc.GetBoardLabels(labels);
    frame.FillBoardSelector(labels, 0);
    frame.ShowMessage(QStringLiteral("Ready"), CMainFrame::MSG_STATUS);
    doc.SetModifiedFlag();
    frame.OnIdleUpdate();
    frame.resize(900, 700);
    frame.show();
    view.OnInitialUpdate();
    QApplication::processEvents();
    const QImage image = frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), frame.size() * image.devicePixelRatio());
    // The menu bar, toolbar and status bar are painted above and below the view.
    EXPECT_GT(frame.menuBar()->height(), 0);
    EXPECT_GT(frame.MainToolBar()->height(), 0);
    // The view's area of the window shows the first page with its boards:
    // ink (the hands, the board names) on the page's white.
    const QRect area(widget->viewport()->mapTo(&frame, QPoint(0, 0)) * image.devicePixelRatio(),
                     widget->viewport()->size() * image.devicePixelRatio());
    ASSERT_GT(area.width(), 400);
    ASSERT_GT(area.height(), 300);
    int ink = 0, white = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const int gray = qGray(image.pixel(x, y));
            ink += gray < 96;
            white += gray == 255;
        }
    }
    EXPECT_GT(ink, 2000);
    EXPECT_GT(white, area.width() * area.height() / 4);
    // Nothing is drawn over the view's area from outside: the window shows
    // what the view paints there.
    EXPECT_EQ(image.copy(area), widget->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32));

    // The pictures go to the test's own folder, for a person to look at
    // while it runs.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(image.save(dir.filePath(QStringLiteral("mainframe.png"))));

    // The Board menu shows each command's key beside it.
    QMenu* board = nullptr;
    for (QAction* top : frame.menuBar()->actions()) {
        if (top->text() == QStringLiteral("&Board"))
            board = top->menu();
    }
    ASSERT_NE(board, nullptr);
    emit board->aboutToShow();
    board->adjustSize();
    EXPECT_TRUE(board->grab().toImage().save(dir.filePath(QStringLiteral("board-menu.png"))));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

namespace {

// How many pixels of an icon's 16-pixel image are not transparent.
int InkOf(const QIcon& icon)
{
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ++ink;
    return ink;
}

// Sets the desktop's icon theme for the lifetime of the object.
class CScopedIconTheme
{
public:
    CScopedIconTheme(const QString& name, const QStringList& paths)
        : m_name(QIcon::themeName()), m_paths(QIcon::themeSearchPaths()), m_fallback(QIcon::fallbackThemeName())
    {
        QIcon::setThemeSearchPaths(paths);
        QIcon::setFallbackThemeName(name);
        QIcon::setThemeName(name);
    }
    ~CScopedIconTheme()
    {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setFallbackThemeName(m_fallback);
        QIcon::setThemeName(m_name);
    }

private:
    QString m_name;
    QStringList m_paths;
    QString m_fallback;
};

} // namespace

TEST_F(MainFrameTest, ToolbarAndMenusShowTheCommandsImages)
{
    // A session without an icon theme: every button still has its image,
    // our own drawing, and shows it without a text.
    {
        const CScopedIconTheme none(QStringLiteral("quorvel-no-such-theme"), {});
        CMainFrame frame([] { return static_cast<CQuorvelDoc*>(nullptr); });
        EXPECT_EQ(frame.MainToolBar()->toolButtonStyle(), Qt::ToolButtonIconOnly);
        int buttons = 0;
        for (QAction* action : frame.MainToolBar()->actions()) {
            if (action->isSeparator() || frame.MainToolBar()->widgetForAction(action) == frame.BoardSelector())
                continue;
            ++buttons;
            const int id = action->data().toInt();
            EXPECT_FALSE(action->icon().isNull()) << id;
            EXPECT_GT(InkOf(action->icon()), 16) << id;
            EXPECT_FALSE(action->toolTip().isEmpty()) << id;
        }
        EXPECT_EQ(buttons, 14);
        // The menus show the same images: the suits and the themed commands
        // beyond the toolbar have theirs too.
        for (int id : {32895, 32894, 32893, 32892, int(ID_FILE_PRINT_PREVIEW), int(CQuorvelDoc::ID_EDIT_FIND)}) {
            QAction* action = frame.Commands().Action(id);
            ASSERT_NE(action, nullptr) << id;
            EXPECT_GT(InkOf(action->icon()), 16) << id;
        }
    }

    // A theme that has the icon wins over our drawing; the program's own
    // commands keep ours.
    QTemporaryDir themes;
    ASSERT_TRUE(themes.isValid());
    const QString theme = themes.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(QDir().mkpath(theme + QStringLiteral("/16x16/actions")));
    QFile index(theme + QStringLiteral("/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=plain\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\nType=Fixed\n");
    index.close();
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(theme + QStringLiteral("/16x16/actions/document-new.png")));
    const CScopedIconTheme plain(QStringLiteral("plain"), {themes.path()});
    CMainFrame frame([] { return static_cast<CQuorvelDoc*>(nullptr); });
    const QImage shown = frame.Commands().Action(ID_FILE_NEW)->icon().pixmap(16, 16).toImage();
    EXPECT_EQ(shown.pixelColor(8, 8), QColor(Qt::red));
    EXPECT_GT(InkOf(frame.Commands().Action(CQuorvelDoc::ID_BOARD_ROTATE)->icon()), 16);
    EXPECT_NE(frame.Commands().Action(ID_FILE_OPEN)->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
}
