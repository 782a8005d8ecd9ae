#pragma once
// The main window: menu bar, the main toolbar with the board selector, the
// status bar, the balloon over the view, the window's place on the screen,
// the keyboard accelerators and the question before a modified document is
// closed. It is the one channel for short messages to the user
// (ShowMessage). The board view's widget is set as its central widget by
// whoever starts the windows.

#include "widgets/Balloon.h"
#include "app/Accelerator.h"
#include "app/CommandTable.h"

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CQuorvelDoc;
class QComboBox;
class QMenu;
class QShortcut;
class QToolBar;

// Window placement: the show command of a saved placement and of the start.
enum : int {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_SHOWNOACTIVATE = 4,
    SW_SHOW = 5,
};

struct CPlacementRequest
{
    std::optional<QRect> saved;     // the saved window rectangle, when one was saved
    int savedShow = SW_SHOWNORMAL;
    int appShow = SW_SHOWNORMAL;    // the start's show command
    QSize defaultSize;              // the size the window takes without a placement
    std::vector<QRect> workAreas;   // the available area of each screen
};

struct CPlacement
{
    bool operator==(const CPlacement&) const = default;

    bool useDefaultPosition = true;     // the window system places it
    QPoint position;
    QSize size;
    bool maximized = false;
    int show = SW_SHOWNORMAL;
};

// Where the window starts: maximised over the work area of the screen
// nearest to the saved rectangle, or at the saved rectangle's intersection
// with that work area with the saved size; without a placement, or when the
// saved rectangle lies on no screen, at the default size where the window
// system puts it.
CPlacement ComputePlacement(const CPlacementRequest& request);

// The default window size from the printer page: the page width on the
// screen plus one pixel, three quarters of that high, plus the menu bar's
// height, the scroll bar's width and a quarter inch.
QSize DefaultFrameSize(int printerPageWidth, int printerDpi, int screenDpi, int scrollBarWidth, int menuBarHeight);

// "Workspace" / "WindowPlacement": "left,top,right,bottom[,show]".
QString FormatWindowPlacement(const QRect& rect, int show);
bool ParseWindowPlacement(const QString& text, QRect& rect, int& show);

class CMainFrame : public QMainWindow
{
public:
    // Status bar panes.
    enum : int { PANE_MESSAGE = 0, PANE_BLANK = 1, PANE_MOD = 2, PANE_CAP = 3, PANE_NUM = 4, PANE_SCRL = 5, PANE_COUNT = 6 };
    // ShowMessage modes.
    enum : int { MSG_STATUS = 1, MSG_BALLOON = 2, MSG_STATUS_OR_BALLOON = 3, MSG_BOTH = 4 };
    enum : int { BALLOON_DELAY_MS = 5000, PANE_WIDTH = 240, SELECTOR_WIDTH = 96, SELECTOR_MIN_CHARS = 8 };

    // document gives the document of the moment (null when none).
    explicit CMainFrame(std::function<CQuorvelDoc*()> document = {});
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    CCommandTable& Commands() { return m_commands; }
    QToolBar* MainToolBar() const { return m_pToolBar; }
    QComboBox* BoardSelector() const { return m_pSelector; }
    CBalloon* Balloon() const { return m_pBalloon; }
    QString PaneText(int pane) const;

    // The widget in the middle of the frame (the board view's window).
    void SetViewWidget(QWidget* widget);
    QWidget* ViewWidget() const { return m_pView; }

    // Saves the document; false when it was not saved (the close stops).
    void SetSaveHandler(std::function<bool()> save) { m_save = std::move(save); }
    // Asks "Save changes to %1?" when the document is modified: Yes saves
    // (true only when the save succeeded), No goes on, Cancel stops. True
    // when the caller may go on (close, new, open).
    bool SaveModified();

    // The one channel for status and balloon messages; mode MSG_...
    void ShowMessage(const QString& text, int mode);
    void HideBalloon();
    // The balloon at a window for a time.
    void ShowBalloonAt(QWidget* anchor, const QString& text, int milliseconds);
    // A balloon at a toolbar button for the given time; false (nothing
    // shown) when the toolbar is hidden or lacks the button.
    bool ShowToolbarBalloon(int commandId, const QString& text, int milliseconds);
    // The Undo or Redo button shows its tip, which names the next step.
    void ShowUndoRedoTip(int command);

    // The board selector: filled with the board labels, one selected.
    bool FindBoardSelector() const { return m_pSelector != nullptr; }
    void FillBoardSelector(const QStringList& labels, int current);
    // New items at index; the items after them take the labels following
    // where their texts differ.
    void SpliceBoardSelector(int index, const QStringList& inserted, const QStringList& following, int current);
    void SelectBoardInSelector(int index);

    // Adds or removes the Debug menu before the last menu; true when added.
    bool ToggleDebugMenu();
    bool IsDebugMenuShown() const;

    // Installs an accelerator table (RebuildFrameAccelerators).
    void RebuildFrameAccelerators(const CAccelTable& table);
    // Gives the tool windows the keys of their commands from the table.
    void UpdateWindowAccelerators(const CAccelTable& table);
    // Whether the frame is in context-help mode (Shift+F1).
    bool IsContextHelpMode() const;

    // Brings the toolbar's buttons and the indicator panes up to date; runs
    // when the event loop falls idle after input (a key, a click, a window
    // activated, a worker's result, the clipboard changed), once: a window
    // left alone does no work at all.
    void OnIdleUpdate();
    // A change that came without input asks for the next idle update.
    void RequestIdleUpdate() { m_bIdleUpdateDue = true; }
    // How many times the idle update has run (a window left alone stops
    // counting).
    int IdleUpdateCount() const { return m_nIdleUpdates; }
    // The lock keys as the indicator panes show them: blank without X11.
    static QString LockKeyText(int pane);

    // Places the window as the saved workspace says (or at its default size;
    // the frame does so when it is made) and, on close, saves the placement
    // and the bars' state.
    void RestorePlacement(int appShow = SW_SHOWNORMAL);
    void SavePlacement();
    // The printer's page changed after the window was made: a window at its
    // default size (none saved) takes the size of the new page.
    void FitDefaultSizeToPage();
    // A run of an outside engine holds the window while its own small window
    // shows, as a modal dialog holds its owner: every command is disabled
    // and so is the board selector. A request to close the window meanwhile
    // calls stop and is kept: the window closes once the hold has ended.
    // Holds nest.
    void BeginHold(std::function<void()> stop);
    void EndHold();
    bool IsHeld() const { return m_nHeld > 0; }

    // Set by the view before it opens a context menu; cleared by every command.
    bool m_bContextMenu = false;

protected:
    // Notes the input that makes the next idle update due.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void CreateToolBar();
    void CreateStatusBar();
    void OnSelectorActivated(int index);
    void RouteFrameCommands();
    void BindDebugMenuKey();

    std::function<CQuorvelDoc*()> m_document;
    std::function<bool()> m_save;
    CCommandTable m_commands;
    QToolBar* m_pToolBar = nullptr;
    QComboBox* m_pSelector = nullptr;
    QMenu* m_pDebugMenu = nullptr;
    QWidget* m_pView = nullptr;
    CBalloon* m_pBalloon = nullptr;
    QShortcut* m_pDebugKey = nullptr;
    std::vector<QLabel*> m_panes;
    QMetaObject::Connection m_idleConnection;
    int m_nHeld = 0;
    int m_nIdleUpdates = 0;
    bool m_bIdleUpdateDue = true;
    std::function<void()> m_stopHold;
    bool m_bCloseAfterHold = false;
};

// The main frame while it exists.
extern CMainFrame* g_pMainFrame;
