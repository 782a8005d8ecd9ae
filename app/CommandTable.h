#pragma once
// The program's commands: one table of every command id with its menu
// place, text and accelerator, and at run time one QAction per id with the
// handler and update handler that serve it. A command runs only through
// Execute, which first asks its update handler: a command without a handler,
// or one its update handler disables, does nothing. The table also answers
// which command is running and from where (menu, accelerator, toolbar or a
// control), and the menu label of a command.

#include "app/Accelerator.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QShortcut>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CCmdUI;
class CQuorvelDoc;
class CQuorvelView;
class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

// Menus of the program.
enum : int {
    MENU_NONE = 0,          // no menu place: a control or a key alone
    MENU_MAIN = 128,        // the main menu bar
    MENU_DEBUG = 158,       // the Debug menu, shown with Ctrl+D
    MENU_DIAGRAM = 145,     // the view's context menu base items
    MENU_CONTEXT = 175,     // the view's context-only commands
    MENU_FULLSCREEN = 177,  // the full-screen context menu
};

// Where a running command came from.
enum class ECommandSource {
    None,           // no command is running
    Menu,
    Accelerator,
    Toolbar,
    Control,        // a control or a call of the program
};

// Command ids the frame and the tests name.
enum : int {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_MRU_FIRST = 57616,
    ID_FILE_MRU_LAST = 57630,
    ID_APP_EXIT = 57665,
    ID_HELP_INDEX = 57667,
    ID_CONTEXT_HELP = 57669,
    ID_HELP = 57670,
    ID_DEFAULT_HELP = 57671,
    ID_SELECT_BOARD_PLACEHOLDER = 32976,   // the toolbar button the board selector replaces
    ID_BOARD_SELECTOR = 1031,              // the board selector combo box
    ID_VIEW_REFRESH = 33185,
    ID_VIEW_SOURCE = 32805,
    ID_VIEW_NEW_PBN = 32776,
    ID_VIEW_FULL_SCREEN = 32929,
    ID_VIEW_SHOW_DIAGRAM = 32827,
    ID_EDIT_OPTIONS = 32792,
    ID_GO_TO_BOARD_FIRST = 36864,
    ID_GO_TO_BOARD_LAST = 36992,
};

// Flags of a table entry.
enum : unsigned {
    CMD_SEPARATOR_BEFORE = 0x1,   // a separator goes before the item
    CMD_RADIO = 0x2,              // its mark is a radio mark
    CMD_DYNAMIC = 0x4,            // a list item its update handler names; hidden until named
};

struct CCommandDef
{
    int id;
    int lastId;             // the last id of a range; id itself for one command
    int menu;               // MENU_...
    const char* path;       // popups and item text joined by "/", the accelerator after a tab
    unsigned flags;
};

// The table in menu order.
const std::vector<CCommandDef>& CommandDefs();
// The entry of a command id (ranges included); null when none.
const CCommandDef* FindCommandDef(int id);
// The built-in accelerator table: the keys the menu texts show, then the keys
// that have no menu text.
const CAccelTable& BuiltInAccelerators();
// The toolbar's buttons in order; 0 is a separator.
const std::vector<int>& ToolbarButtons();

// The label of a command in the main menu: the item text without its
// accelerator, without "..." and mnemonics, with the parent popup's text
// before it when withParent (Board Edit, Show Diagram). Empty when the main
// menu has no such item.
QString GetCommandMenuText(int id, bool withParent = true);
// The same in any menu of the program.
QString FindMenuItemText(int menu, int id, bool withParent);
// The undo label of the running command: its menu label when it came from a
// menu, an accelerator or a toolbar button and a main view exists; empty
// otherwise.
QString GetCurrentCommandName();

class CCommandTable : public QObject
{
public:
    using Handler = std::function<void(int id)>;
    using UpdateHandler = std::function<void(CCmdUI&)>;

    explicit CCommandTable(QObject* parent = nullptr);
    ~CCommandTable() override;
    CCommandTable(const CCommandTable&) = delete;
    CCommandTable& operator=(const CCommandTable&) = delete;

    // The table of the running program, null when none exists.
    static CCommandTable* Current();

    // The action of a command id; null for an id the table does not know.
    QAction* Action(int id) const;
    const std::map<int, QAction*>& Actions() const { return m_actions; }

    // Serves ids first to last with a handler and, optionally, an update
    // handler. A later call for the same ids replaces them.
    void SetHandler(int first, int last, Handler handler, UpdateHandler update = {});
    void SetHandler(int id, Handler handler, UpdateHandler update = {}) { SetHandler(id, id, std::move(handler), std::move(update)); }
    bool HasHandler(int id) const;

    // Brings an action up to date: no handler disables it; an update handler
    // sets what it sets and leaves the rest as it was.
    void UpdateAction(int id);
    void UpdateActions(const QList<QAction*>& actions);
    // Runs a command from a source. The update handler runs first: a
    // disabled command, or one without a handler, does nothing (false).
    bool Execute(int id, ECommandSource source);
    // While held, as the owner of a window that holds the program (a run of
    // an outside engine), every command is disabled and runs nowhere. Holds
    // nest; the last release brings every command up to date again.
    void Hold();
    void Release();
    bool IsHeld() const { return m_nHeld > 0; }
    // The command running now and its source (ECommandSource::None when none).
    int CurrentCommand() const { return m_nCurrent; }
    ECommandSource CurrentSource() const { return m_source; }

    // A menu of the table (MENU_DEBUG, MENU_CONTEXT, MENU_FULLSCREEN, or a
    // top-level popup of the main menu by its text) built from the actions;
    // the caller owns it. Showing it updates its items; choosing an item
    // runs it as a menu command.
    QMenu* BuildMenu(int menu, QWidget* parent);
    // Fills a menu bar with the main menu's popups.
    void FillMenuBar(QMenuBar& menuBar);
    // Fills a toolbar with the toolbar buttons (32976 included: the frame
    // replaces it); a click runs the command as a toolbar command.
    void FillToolBar(QToolBar& toolBar);
    // The menus the table built, in order (the main menu's popups first).
    const std::vector<QMenu*>& Menus() const { return m_menus; }

    // Binds the keys of an accelerator table to the commands on a window.
    // A key goes to its first record; unknown keys and commands are skipped.
    // Each action's text shows its first key. The table installed is kept.
    void InstallAccelerators(const CAccelTable& table, QWidget& window);
    const CAccelTable& InstalledAccelerators() const { return m_installed; }
    // The command a key runs now; 0 when none.
    int CommandOfKey(const QKeySequence& keys) const;

    // The ids the main view and the document serve (View, Board, Tools, the
    // layout and the undo commands, ...), routed to the objects the getters
    // give at the time a command runs.
    void RouteDocumentCommands(std::function<CQuorvelDoc*()> document, std::function<CQuorvelView*()> view);
    // Runs before every command's handler (the frame forgets its context menu).
    void SetBeforeCommand(std::function<void(int id)> before) { m_beforeCommand = std::move(before); }

private:
    struct CEntry
    {
        Handler handler;
        UpdateHandler update;
    };
    const CEntry* FindEntry(int id) const;
    // The action a menu shows for a command: its own where that menu names
    // the command under a text of its own, else the command's action.
    QAction* MenuAction(int menu, int id) const;
    bool IsCommandAction(int id, const QAction* action) const;
    void UpdateOwnAction(int id);
    // Gives the other menus' actions of a command its state.
    void SyncTwins(int id);
    void ConnectMenu(QMenu& menu);
    void DeleteShortcuts();
    // Sets an action's item text, with the first key of its command shown.
    void ApplyItemText(QAction& action, int id, const QString& itemText);

    std::map<int, QAction*> m_actions;
    // (menu, id) -> the action of a command that a second menu shows.
    std::map<std::pair<int, int>, QAction*> m_twins;
    // Handlers by their first id; each covers up to its last id.
    std::map<int, std::pair<int, CEntry>> m_entries;
    std::map<int, QActionGroup*> m_radioGroups;
    std::vector<QMenu*> m_menus;
    // The window owns the shortcuts; they go with it.
    std::vector<QPointer<QShortcut>> m_shortcuts;
    std::map<int, QString> m_itemTexts;     // the menu texts of the table
    std::map<int, int> m_keyCommands;      // combined key -> command
    std::vector<int> m_keyOrder;            // the bound keys in table order
    CAccelTable m_installed;
    std::function<void(int)> m_beforeCommand;
    int m_nCurrent = 0;
    ECommandSource m_source = ECommandSource::None;
    int m_nHeld = 0;
};
