// The command table: one place per command, accelerators that match their
// menu texts and never share a key, menu labels, the running command's name
// by source, update handlers that leave unset states alone, radio marks and
// shortcuts of disabled commands.

#include "TestSupport.h"

#include "app/CommandTable.h"
#include "document/CmdUI.h"
#include "document/QuorvelDoc.h"
#include "view/QuorvelView.h"

#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Every action of a menu and its sub-menus, counted.
void CountMenuActions(const QMenu& menu, std::map<QAction*, int>& counts)
{
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        if (action->menu())
            CountMenuActions(*action->menu(), counts);
        else
            ++counts[action];
    }
}

QString ShownKeys(const QAction& action)
{
    const QString text = action.text();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? QString() : text.mid(tab + 1);
}

// A window that holds the keyboard focus, so that its shortcuts fire.
class CActiveWindow : public QWidget
{
public:
    CActiveWindow()
    {
        resize(200, 100);
        show();
        activateWindow();
        QApplication::setActiveWindow(this);
        setFocus();
        (void)QTest::qWaitForWindowActive(this);
    }
};

} // namespace

TEST(CommandTable, EveryCommandHasOnePlace)
{
    // Ids and ranges never overlap in a menu. A command stands in a second
    // menu only where that menu names it itself: the Debug menu's source
    // windows, single commands of the View menu.
    std::map<int, int> seen;
    std::set<std::pair<int, int>> placed;
    std::set<int> inTwoMenus;
    for (const CCommandDef& def : CommandDefs()) {
        ASSERT_LE(def.id, def.lastId) << def.path;
        for (int id = def.id; id <= def.lastId; ++id) {
            EXPECT_TRUE(placed.emplace(def.menu, id).second) << "id " << id << " twice in menu " << def.menu;
            if (seen[id]++ > 0) {
                inTwoMenus.insert(id);
                EXPECT_EQ(def.id, def.lastId) << def.path;
            }
        }
    }
    EXPECT_GE(seen.size(), 170u);
    EXPECT_EQ(inTwoMenus, (std::set<int>{32776, 32805}));

    // Built into menus and the toolbar, each action with a menu place stands
    // in exactly one menu; the others in none (32976 on the toolbar only).
    CCommandTable table;
    QMenuBar bar;
    table.FillMenuBar(bar);
    std::map<QAction*, int> counts;
    for (QAction* top : bar.actions())
        CountMenuActions(*top->menu(), counts);
    std::unique_ptr<QMenu> menus[] = {std::unique_ptr<QMenu>(table.BuildMenu(MENU_DEBUG, nullptr)),
                                      std::unique_ptr<QMenu>(table.BuildMenu(MENU_CONTEXT, nullptr)),
                                      std::unique_ptr<QMenu>(table.BuildMenu(MENU_FULLSCREEN, nullptr))};
    for (const auto& menu : menus) {
        ASSERT_NE(menu, nullptr);
        CountMenuActions(*menu, counts);
    }
    QToolBar toolBar;
    table.FillToolBar(toolBar);
    for (const auto& [id, action] : table.Actions()) {
        const CCommandDef* def = FindCommandDef(id);
        ASSERT_NE(def, nullptr) << id;
        EXPECT_EQ(counts[action], def->menu == MENU_NONE ? 0 : 1) << "id " << id;
        if (id == ID_SELECT_BOARD_PLACEHOLDER) {
            EXPECT_TRUE(toolBar.actions().contains(action));
        }
    }
    // Every toolbar button is a command of the table.
    for (int id : ToolbarButtons())
        EXPECT_TRUE(id == 0 || table.Action(id)) << id;
}

TEST(CommandTable, AcceleratorTextIsTheShortcutAndNoKeyIsBoundTwice)
{
    CCommandTable table;
    CActiveWindow window;
    table.InstallAccelerators(BuiltInAccelerators(), window);
    int withKeys = 0;
    for (const CCommandDef& def : CommandDefs()) {
        const QString path = QString::fromUtf8(def.path);
        const qsizetype tab = path.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        ++withKeys;
        const QString written = path.mid(tab + 1);
        // The text is exactly the key's own name: a misspelt key would show
        // one thing and bind another (or nothing).
        const QKeySequence keys = QKeySequence::fromString(written, QKeySequence::PortableText);
        EXPECT_EQ(keys.toString(QKeySequence::PortableText), written) << def.path;
        EXPECT_EQ(table.CommandOfKey(keys), def.id) << def.path;
        EXPECT_EQ(ShownKeys(*table.Action(def.id)), written) << def.path;
    }
    EXPECT_GE(withKeys, 30);

    std::set<std::pair<int, int>> keys;
    for (const CAccel& accel : BuiltInAccelerators())
        EXPECT_TRUE(keys.emplace(accel.fVirt & (FSHIFT | FCONTROL | FALT), accel.key).second)
            << "key " << accel.key << " of command " << accel.cmd << " bound twice";
    // Commands without keys show none.
    EXPECT_EQ(ShownKeys(*table.Action(CQuorvelDoc::ID_BOARD_DELETE)), QString());
}

// Within one menu no two items share a mnemonic: with a shared letter, Alt
// and the letter only moves the highlight between them and runs neither.
TEST(CommandTable, NoTwoItemsOfAMenuShareTheirMnemonic)
{
    // The items of each popup (menu bar and path), each named once.
    std::map<std::pair<int, QString>, QStringList> popups;
    for (const CCommandDef& def : CommandDefs()) {
        const QStringList parts = QString::fromUtf8(def.path).section(QLatin1Char('\t'), 0, 0).split(QLatin1Char('/'));
        for (qsizetype depth = 1; depth < parts.size(); ++depth) {
            QStringList& items = popups[{def.menu, parts.first(depth).join(QLatin1Char('/'))}];
            if (!items.contains(parts[depth]))
                items.append(parts[depth]);
        }
    }
    for (const auto& [popup, items] : popups) {
        std::map<QChar, QString> letters;
        for (const QString& item : items) {
            const qsizetype at = QString(item).replace(QStringLiteral("&&"), QStringLiteral("__")).indexOf(QLatin1Char('&'));
            if (at < 0 || at + 1 >= item.size())
                continue;
            const auto [where, added] = letters.emplace(item[at + 1].toLower(), item);
            EXPECT_TRUE(added) << popup.second.toStdString() << ": \"" << item.toStdString() << "\" and \""
                               << where->second.toStdString() << "\"";
        }
    }
}

TEST(CommandTable, MenuLabels)
{
    struct Case
    {
        int id;
        bool withParent;
        const char* label;
    };
    const Case cases[] = {
        {32777, true, "Board Edit"},
        {32827, true, "Show Diagram"},
        {32820, false, "Rotate"},
        {33117, false, "Rotate Hands"},
        {33138, false, "Show No Pips"},
        {33029, true, "Exchange Hands North & East"},
        {32791, true, "File Save As HTML"},
        {ID_VIEW_REFRESH, true, "View Refresh"},
        {32977, false, "Board Layout"},
        {32878, true, ""},      // the Debug menu is not the main menu
        {4242, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetCommandMenuText(c.id, c.withParent), QString::fromUtf8(c.label)) << c.id;
    EXPECT_EQ(FindMenuItemText(MENU_DEBUG, 32878, true), QStringLiteral("Commentary Layout"));
    EXPECT_EQ(FindMenuItemText(MENU_CONTEXT, 32883, false), QStringLiteral("Play Card"));
}

TEST(CommandTable, CurrentCommandNameKnowsTheSource)
{
    CQuorvelDoc doc;
    CQuorvelView view(doc);
    CCommandTable table;
    QString seen = QStringLiteral("(not run)");
    table.SetHandler(CQuorvelDoc::ID_BOARD_ROTATE, [&](int) { seen = GetCurrentCommandName(); });
    struct Case
    {
        ECommandSource source;
        const char* name;
    };
    const Case cases[] = {
        {ECommandSource::Menu, "Rotate"},
        {ECommandSource::Accelerator, "Rotate"},
        {ECommandSource::Toolbar, "Rotate"},
        {ECommandSource::Control, ""},
    };
    for (const Case& c : cases) {
        seen = QStringLiteral("(not run)");
        EXPECT_TRUE(table.Execute(CQuorvelDoc::ID_BOARD_ROTATE, c.source));
        EXPECT_EQ(seen, QString::fromUtf8(c.name)) << static_cast<int>(c.source);
    }
    // Outside a command, and after one, there is no name.
    EXPECT_EQ(GetCurrentCommandName(), QString());
    EXPECT_EQ(table.CurrentSource(), ECommandSource::None);
}

TEST(CommandTable, UpdateHandlersLeaveWhatTheyDoNotSet)
{
    struct Case
    {
        const char* name;
        std::function<void(CCmdUI&)> update;
        bool enabled;
        bool checked;
    };
    const Case cases[] = {
        {"sets nothing", [](CCmdUI&) {}, true, true},
        {"only disables", [](CCmdUI& c) { c.Enable(false); }, false, true},
        {"only unchecks", [](CCmdUI& c) { c.SetCheck(0); }, true, false},
        {"sets both", [](CCmdUI& c) { c.Enable(false); c.SetCheck(0); }, false, false},
    };
    for (const Case& c : cases) {
        CCommandTable table;
        const int id = CQuorvelDoc::ID_HIDE_PLAYED;
        // First enabled and checked.
        table.SetHandler(id, [](int) {}, [](CCmdUI& ui) { ui.Enable(true); ui.SetCheck(1); });
        table.SetHandler(id, [](int) {}, c.update);
        table.UpdateAction(id);
        EXPECT_EQ(table.Action(id)->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(table.Action(id)->isChecked(), c.checked) << c.name;
    }

    // Without a handler a command is disabled and does not run; a handler
    // without an update handler is enabled.
    CCommandTable table;
    EXPECT_FALSE(table.Action(ID_HELP_INDEX)->isEnabled());
    EXPECT_FALSE(table.Execute(ID_HELP_INDEX, ECommandSource::Menu));
    int runs = 0;
    table.SetHandler(ID_HELP_INDEX, [&](int) { ++runs; });
    EXPECT_TRUE(table.Action(ID_HELP_INDEX)->isEnabled());
    EXPECT_TRUE(table.Execute(ID_HELP_INDEX, ECommandSource::Menu));
    EXPECT_EQ(runs, 1);
}

TEST(CommandTable, SingleSuitItemsCarryARadioMark)
{
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_GT(doc.GetGameCount(), 0);
    doc.SetCurrentBoard(0, SCB_SELECT);
    CCommandTable table;
    table.RouteDocumentCommands([&] { return &doc; }, [] { return nullptr; });
    QMenuBar bar;
    table.FillMenuBar(bar);
    QAction* items[] = {table.Action(33138), table.Action(33139), table.Action(33140)};
    for (QAction* item : items) {
        ASSERT_NE(item->actionGroup(), nullptr);
        EXPECT_TRUE(item->actionGroup()->isExclusive());
        EXPECT_EQ(item->actionGroup(), items[0]->actionGroup());
    }
    // Showing the menu marks the board's choice; choosing another moves the mark.
    for (int chosen : {33139, 33140, 33138}) {
        EXPECT_TRUE(table.Execute(chosen, ECommandSource::Menu));
        table.UpdateActions({items[0], items[1], items[2]});
        for (QAction* item : items)
            EXPECT_EQ(item->isChecked(), item == table.Action(chosen)) << chosen;
    }
    // A menu choice names the undo step after its item.
    EXPECT_EQ(doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Show No Pips"));
}

TEST(CommandTable, ShortcutsRunOnlyEnabledCommandsAndAKeyGoesToItsFirstBinding)
{
    CCommandTable table;
    CActiveWindow window;
    std::map<int, int> runs;
    bool enabled = false;
    for (int id : {32820, 33117, 32777}) {
        table.SetHandler(id, [&](int command) { ++runs[command]; },
                         [&, id](CCmdUI& ui) { ui.Enable(id != 32820 || enabled); });
    }
    // F8 twice, an unknown key, a command the program lacks, then F4.
    const CAccelTable accelerators{{FVIRTKEY, 0x77, 32820}, {FVIRTKEY, 0x77, 33117}, {FVIRTKEY, 0xFF, 33117},
                                   {FVIRTKEY, 0x76, 4242}, {FVIRTKEY, 0x73, 32777}};
    table.InstallAccelerators(accelerators, window);
    EXPECT_EQ(table.CommandOfKey(QKeySequence(Qt::Key_F8)), 32820);
    EXPECT_EQ(table.CommandOfKey(QKeySequence(Qt::Key_F7)), 0);
    EXPECT_EQ(ShownKeys(*table.Action(33117)), QString());

    QTest::keyClick(&window, Qt::Key_F8);
    EXPECT_EQ(runs[32820], 0) << "a disabled command ran from its key";
    EXPECT_EQ(runs[33117], 0) << "the key's second binding ran";
    enabled = true;
    QTest::keyClick(&window, Qt::Key_F8);
    EXPECT_EQ(runs[32820], 1);
    EXPECT_EQ(runs[33117], 0);
    QTest::keyClick(&window, Qt::Key_F4);
    EXPECT_EQ(runs[32777], 1);
}

TEST(CommandTable, MenusUpdateWhenShownAndRunTheirChoicesAsMenuCommands)
{
    CCommandTable table;
    QMenuBar bar;
    table.FillMenuBar(bar);
    int updates = 0;
    ECommandSource source = ECommandSource::None;
    table.SetHandler(CQuorvelDoc::ID_BOARD_EDIT, [&](int) { source = table.CurrentSource(); },
                     [&](CCmdUI& ui) { ++updates; ui.Enable(true); });
    QAction* edit = table.Action(CQuorvelDoc::ID_BOARD_EDIT);
    QMenu* board = nullptr;
    for (QAction* top : bar.actions()) {
        if (top->menu()->actions().contains(edit))
            board = top->menu();
    }
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->title(), QStringLiteral("&Board"));
    updates = 0;
    emit board->aboutToShow();
    EXPECT_EQ(updates, 1);
    emit board->triggered(edit);
    EXPECT_EQ(source, ECommandSource::Menu);

    // A choice in a sub-menu runs once.
    int exchanges = 0;
    table.SetHandler(33030, [&](int) { ++exchanges; });
    QAction* exchange = table.Action(33030);
    QMenu* sub = nullptr;
    for (QAction* item : board->actions()) {
        if (item->menu() && item->menu()->actions().contains(exchange))
            sub = item->menu();
    }
    ASSERT_NE(sub, nullptr);
    emit sub->triggered(exchange);
    emit board->triggered(exchange);
    EXPECT_EQ(exchanges, 1);
}

TEST(CommandTable, RecentLayoutMenuShowsTheList)
{
    CQuorvelDoc doc;
    CCommandTable table;
    table.RouteDocumentCommands([&] { return &doc; }, [] { return nullptr; });
    QAction* first = table.Action(CQuorvelDoc::ID_RECENT_LAYOUT_FIRST);
    QAction* second = table.Action(CQuorvelDoc::ID_RECENT_LAYOUT_FIRST + 1);
    const auto update = [&] {
        for (int id = CQuorvelDoc::ID_RECENT_LAYOUT_FIRST; id <= CQuorvelDoc::ID_RECENT_LAYOUT_LAST; ++id)
            table.UpdateAction(id);
    };
    doc.GetRecentLayouts();
    while (doc.GetRecentLayouts().GetCount() > 0)
        doc.GetRecentLayouts().Remove(0);
    update();
    // Empty: the disabled placeholder alone.
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isEnabled());
    EXPECT_EQ(first->text(), QStringLiteral("Recent Layout"));
    EXPECT_FALSE(second->isVisible());

    doc.GetRecentLayouts().Add(QStringLiteral("/tmp/one.pbn"));
    doc.GetRecentLayouts().Add(QStringLiteral("/tmp/two.pbn"));
    update();
    EXPECT_TRUE(first->isEnabled());
    EXPECT_EQ(first->text(), doc.GetRecentLayouts().GetMenuText(0));
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->text(), doc.GetRecentLayouts().GetMenuText(1));
    EXPECT_FALSE(table.Action(CQuorvelDoc::ID_RECENT_LAYOUT_FIRST + 2)->isVisible());

    doc.GetRecentLayouts().Remove(0);
    doc.GetRecentLayouts().Remove(0);
    update();
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(first->text(), QStringLiteral("Recent Layout"));
}
