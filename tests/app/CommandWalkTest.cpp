// Every command the main window offers does something: with a real file
// open, each enabled command of the table, run as the user runs it from a
// menu, shows a dialog or a message, opens a page, or changes the document,
// the view, the window or the settings. A command whose window is missing
// is disabled, never a choice that silently does nothing.

#include "MainWindowFixture.h"

#include "app/CommandTable.h"
#include "widgets/DialogRunner.h"
#include "app/Help.h"
#include "app/UpdateCheck.h"
#include "app/MainFrame.h"
#include "app/ViewWidget.h"
#include "document/QuorvelDoc.h"
#include "publish/ValidationUpload.h"
#include "view/QuorvelView.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWhatsThis>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Commands that may rightly leave everything as it was, each with its reason.
const std::map<int, const char*> kNothingToShow = {
    // Lays the pages out anew from the printer and the fonts: with nothing
    // changed outside the program, the same pages come back.
    {ID_VIEW_REFRESH, "View > Refresh"},
    // Moves the rows of other sections to boards of their own: a file whose
    // score tables hold one section each has nothing to move.
    {33076, "Tools > Split Score Table Sections"},
    // Removes the recap and every score table: this file has none.
    {33075, "Tools > Remove Recap And All Score Tables"},
};

// What a command can change, read before and after it runs.
struct CState
{
    bool operator==(const CState&) const = default;

    // The document.
    int modCount = 0;
    bool modified = false;
    int games = 0;
    int current = -1;
    std::size_t undo = 0;
    std::size_t redo = 0;
    QString path;
    // The view.
    int zoom = 0;
    std::uint32_t viewFlags = 0;
    int outputMode = 0;
    bool colors[3] = {};
    int glyphMode = 0;
    QPoint scroll;
    // The window.
    QString title;
    QString status;
    bool fullScreen = false;
    bool visible = false;
    bool debugMenu = false;
    bool whatsThis = false;
    QStringList windows;        // the visible top-level windows
    QStringList checked;        // the commands shown checked
    // The settings.
    QByteArray profile;
};

class CommandWalk : public CMainWindowTest
{
protected:
    void TearDown() override
    {
        // The walk flipped the program's own switches: they go back.
        SetGibLogging(false);
        g_bNoPrinter = false;
        CMainWindowTest::TearDown();
    }

    CState Read(CMainFrame& frame)
    {
        QApplication::processEvents();
        CState state;
        if (CQuorvelDoc* doc = app.GetDocument()) {
            state.modCount = doc->m_nModCount;
            state.modified = doc->IsModified();
            state.games = doc->GetGameCount();
            state.current = doc->m_nCurGame;
            state.undo = doc->m_undo.size();
            state.redo = doc->m_redo.size();
            state.path = doc->GetPathName();
        }
        if (CQuorvelView* view = app.GetView()) {
            state.zoom = view->m_nZoom;
            state.viewFlags = view->m_viewFlags;
            state.outputMode = view->m_nOutputMode;
            std::copy(std::begin(view->m_bColor), std::end(view->m_bColor), state.colors);
            state.glyphMode = view->m_nGlyphMode;
        }
        if (CViewWidget* widget = app.GetViewWidget())
            state.scroll = QPoint(widget->GetScrollPosition().x, widget->GetScrollPosition().y);
        state.title = frame.windowTitle();
        state.status = frame.PaneText(CMainFrame::PANE_MESSAGE);
        state.fullScreen = frame.isFullScreen();
        state.visible = frame.isVisible();
        state.debugMenu = frame.IsDebugMenuShown();
        state.whatsThis = QWhatsThis::inWhatsThisMode();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window != &frame)
                state.windows.append(QString::fromLatin1(window->metaObject()->className()) + QLatin1Char(' ')
                                     + window->windowTitle());
        }
        state.windows.sort();
        CCommandTable& commands = frame.Commands();
        for (const auto& [id, action] : commands.Actions()) {
            commands.UpdateAction(id);
            if (action->isChecked())
                state.checked.append(QString::number(id));
        }
        QFile profile(CProfile::GetFilePath());
        if (profile.open(QIODevice::ReadOnly))
            state.profile = profile.readAll();
        return state;
    }
};

} // namespace

TEST_F(CommandWalk, EveryEnabledCommandDoesSomething)
{
    ASSERT_TRUE(app.InitInstance());
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    CCommandTable& commands = frame->Commands();

    int dialogs = 0;
    // A tool window's loop (Tools > All Boards) shows as a dialog does.
    const ScopedDialogHook hook(
        [&](QDialog&) {
            ++dialogs;
            return int(QDialog::Rejected);
        },
        [&](QWidget&) {
            ++dialogs;
            return 2;
        });
    int pages = 0;
    const ScopedHelpUrlHook urls([&](const QUrl&) {
        ++pages;
        return true;
    });
    int clipboard = 0;
    QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, frame, [&] { ++clipboard; });
    // Crash and Hang would end the walk: they are counted instead. The update
    // check asks a port where nothing listens.
    int faults = 0;
    CQuorvelApp::SetDebugFaultHook([&](int) { ++faults; });
    SetWebsiteRoot(QStringLiteral("http://127.0.0.1:9/"));
    ValidationUpload::SetServiceAddress(QStringLiteral("http://127.0.0.1:9/check"));

    // Exit goes last: the window closes with it.
    std::vector<int> ids;
    for (const auto& [id, action] : commands.Actions()) {
        if (id != ID_APP_EXIT)
            ids.push_back(id);
    }
    ids.push_back(ID_APP_EXIT);

    QStringList silent;
    QStringList ran;
    for (int id : ids) {
        commands.UpdateAction(id);
        QAction* action = commands.Action(id);
        if (!action->isEnabled())
            continue;
        const CState before = Read(*frame);
        const int dialogsBefore = dialogs;
        const int pagesBefore = pages;
        const int clipboardBefore = clipboard;
        const std::size_t messagesBefore = sink.entries.size();
        const int faultsBefore = faults;
        const bool executed = commands.Execute(id, ECommandSource::Menu);
        const CState after = Read(*frame);
        const QString name = QStringLiteral("%1 %2").arg(id).arg(action->text().section(QLatin1Char('\t'), 0, 0));
        ran.append(name);
        const bool showed = dialogs != dialogsBefore || pages != pagesBefore || sink.entries.size() != messagesBefore
            || faults != faultsBefore;
        // A radio choice already made, made again, keeps everything as it is.
        const CCommandDef* def = FindCommandDef(id);
        const bool chosenAgain = def && (def->flags & CMD_RADIO) && before.checked.contains(QString::number(id));
        const bool changed = !(after == before) || clipboard != clipboardBefore || chosenAgain;
        if (!executed || (!showed && !changed && !kNothingToShow.count(id)))
            silent.append(name);
        // What a command left open goes before the next one runs.
        if (QWhatsThis::inWhatsThisMode())
            QWhatsThis::leaveWhatsThisMode();
        if (frame->isFullScreen())
            frame->showNormal();
    }
    CQuorvelApp::SetDebugFaultHook(nullptr);
    SetWebsiteRoot(QString());
    ValidationUpload::SetServiceAddress(QString());
    EXPECT_TRUE(silent.isEmpty()) << "enabled but silent: " << silent.join(QStringLiteral(", ")).toStdString();
    // The walk reached the commands of every menu.
    EXPECT_GT(ran.size(), 60) << ran.join(QStringLiteral(", ")).toStdString();
}
