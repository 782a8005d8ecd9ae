/*
 * Holds the list of commands and runs them. The constructor turns each row of the list into
 * actions, SetHandler attaches the code to run and the code that sets the enabled state, and
 * BuildMenu, FillMenuBar and FillToolBar show the actions. Menu choices, buttons and shortcuts all
 * come to Execute, which refreshes the action, records the command and its source, and calls the
 * handler. RouteDocumentCommands registers handlers that look up the document or view at each
 * call. Handlers for ids without a row must be set before InstallAccelerators, which drops keys
 * whose command it cannot find.
 */
#include "app/CommandTable.h"

#include "app/HTPost.h"
#include "app/MainFrame.h"
#include "app/QuorvelApp.h"
#include "widgets/CommandIcons.h"

#include "document/CmdUI.h"
#include "document/DialogHost.h"
#include "document/FrameHost.h"
#include "document/EngineServices.h"
#include "document/QuorvelDoc.h"
#include "editing/EditingView.h"
#include "view/QuorvelView.h"
#include "view/SystemFontInfo.h"

#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtGui/QGuiApplication>
#include <QtGui/QShortcut>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>

#include <algorithm>

namespace {

// The menus, their items and their accelerators. Each id (or range) has one
// place; the order is the menus' order.
const std::vector<CCommandDef>& BuildDefs()
{
    // A row is the first id, the last id, the menu, the path and the flags. The path lists the
    // popups from the outside in, then the item, then a tab and the key; "&" marks the mnemonic
    // and "&&" is a plain ampersand. PopupOf finds a popup by its exact text, so every row of one
    // popup must spell it alike, marks included: "&File" and "F&ile" would give two popups.
    static const std::vector<CCommandDef> defs{
        {57600, 57600, MENU_MAIN, "&File/&New\tCtrl+N", 0},
        {57601, 57601, MENU_MAIN, "&File/&Open...\tCtrl+O", 0},
        {33161, 33161, MENU_MAIN, "&File/&Merge...", 0},
        {57603, 57603, MENU_MAIN, "&File/&Save\tCtrl+S", 0},
        {57604, 57604, MENU_MAIN, "&File/Save &As...", 0},
        {32791, 32791, MENU_MAIN, "&File/Save As &HTML...", CMD_SEPARATOR_BEFORE},
        {32980, 32980, MENU_MAIN, "&File/Save As P&DF...", 0},
        {33197, 33197, MENU_MAIN, "&File/&Export As/&BRI Format (.bri)", 0},
        {33134, 33134, MENU_MAIN, "&File/&Export As/&DOS Duplimate (.dup)", 0},
        {33136, 33136, MENU_MAIN, "&File/&Export As/Deep &Finesse Deals (.txt)", 0},
        {32941, 32941, MENU_MAIN, "&File/Display in &Web Browser", CMD_SEPARATOR_BEFORE},
        {33038, 33038, MENU_MAIN, "&File/Va&lidate HTML", 0},
        {32969, 32969, MENU_MAIN, "&File/Page La&yout...", CMD_SEPARATOR_BEFORE},
        {57607, 57607, MENU_MAIN, "&File/&Print...\tCtrl+P", 0},
        {57609, 57609, MENU_MAIN, "&File/Print Pre&view", 0},
        {57606, 57606, MENU_MAIN, "&File/P&rint Setup...", 0},
        {57616, 57630, MENU_MAIN, "&File/Recent File", CMD_SEPARATOR_BEFORE | CMD_DYNAMIC},
        {57665, 57665, MENU_MAIN, "&File/E&xit", CMD_SEPARATOR_BEFORE},
        {57643, 57643, MENU_MAIN, "&Edit/&Undo\tCtrl+Z", 0},
        {57644, 57644, MENU_MAIN, "&Edit/&Redo\tCtrl+Y", 0},
        {57635, 57635, MENU_MAIN, "&Edit/Cu&t\tCtrl+X", CMD_SEPARATOR_BEFORE},
        {57634, 57634, MENU_MAIN, "&Edit/&Copy\tCtrl+C", 0},
        {57637, 57637, MENU_MAIN, "&Edit/&Paste\tCtrl+V", 0},
        {32850, 32850, MENU_MAIN, "&Edit/&Delete\tDel", 0},
        {57642, 57642, MENU_MAIN, "&Edit/Select &All\tCtrl+A", 0},
        {33047, 33047, MENU_MAIN, "&Edit/Complete &Word\tCtrl+Space", CMD_SEPARATOR_BEFORE},
        {57636, 57636, MENU_MAIN, "&Edit/&Find...\tCtrl+F", CMD_SEPARATOR_BEFORE},
        {32948, 32948, MENU_MAIN, "&Edit/Find &Next\tF3", 0},
        {32949, 32949, MENU_MAIN, "&Edit/Find Pre&vious\tShift+F3", 0},
        {32792, 32792, MENU_MAIN, "&Edit/&Options...", CMD_SEPARATOR_BEFORE},
        {32929, 32929, MENU_MAIN, "&View/&Full Screen\tF11", 0},
        {32827, 32827, MENU_MAIN, "&View/&Show/&Diagram", 0},
        {32829, 32829, MENU_MAIN, "&View/&Show/&Auction", 0},
        {32775, 32775, MENU_MAIN, "&View/&Show/&Results", 0},
        {32780, 32780, MENU_MAIN, "&View/&Show/&Play", 0},
        {32879, 32879, MENU_MAIN, "&View/&Show/&Event Commentary", CMD_SEPARATOR_BEFORE},
        {32880, 32880, MENU_MAIN, "&View/&Show/Dia&gram Commentary", 0},
        {32881, 32881, MENU_MAIN, "&View/&Show/Au&ction Commentary", 0},
        {32882, 32882, MENU_MAIN, "&View/&Show/&Final Commentary", 0},
        {32830, 32830, MENU_MAIN, "&View/&Show/A&ll", CMD_SEPARATOR_BEFORE},
        {32871, 32871, MENU_MAIN, "&View/&Zoom/&100%", 0},
        {32872, 32872, MENU_MAIN, "&View/&Zoom/&75%", 0},
        {32870, 32870, MENU_MAIN, "&View/&Zoom/&50%", 0},
        {32873, 32873, MENU_MAIN, "&View/&Zoom/&200%", 0},
        {32910, 32910, MENU_MAIN, "&View/&Zoom/&Fit Window", CMD_SEPARATOR_BEFORE},
        {32788, 32788, MENU_MAIN, "&View/&Color/&Screen", 0},
        {32789, 32789, MENU_MAIN, "&View/&Color/&Printer", 0},
        {32790, 32790, MENU_MAIN, "&View/&Color/&Clipboard", 0},
        {33138, 33138, MENU_MAIN, "&View/Single-Suit &Diagram/Show &No Pips", CMD_RADIO},
        {33139, 33139, MENU_MAIN, "&View/Single-Suit &Diagram/Show &One Pip", CMD_RADIO},
        {33140, 33140, MENU_MAIN, "&View/Single-Suit &Diagram/Show &All Pips", CMD_RADIO},
        {153, 153, MENU_MAIN, "&View/Ne&xt To Play", CMD_SEPARATOR_BEFORE},
        {33174, 33174, MENU_MAIN, "&View/Slide Hi&ghlighting", 0},
        {33176, 33176, MENU_MAIN, "&View/Hide &Played Cards", 0},
        {33183, 33183, MENU_MAIN, "&View/Cloa&ked", 0},
        {33168, 33168, MENU_MAIN, "&View/Page Do&wn", CMD_SEPARATOR_BEFORE},
        {33169, 33169, MENU_MAIN, "&View/Page &Up", 0},
        {33113, 33113, MENU_MAIN, "&View/&Hand Record Page Layout\tShift+F5", 0},
        {32805, 32805, MENU_MAIN, "&View/S&ource", CMD_SEPARATOR_BEFORE},
        {32776, 32776, MENU_MAIN, "&View/&New PBN", 0},
        {33185, 33185, MENU_MAIN, "&View/&Refresh", CMD_SEPARATOR_BEFORE},
        {32895, 32895, MENU_MAIN, "&Insert/&Spade", 0},
        {32894, 32894, MENU_MAIN, "&Insert/&Heart", 0},
        {32893, 32893, MENU_MAIN, "&Insert/&Diamond", 0},
        {32892, 32892, MENU_MAIN, "&Insert/&Club", 0},
        {32897, 32897, MENU_MAIN, "&Insert/&Backslash", 0},
        {32984, 32984, MENU_MAIN, "&Insert/Ch&aracter...", CMD_SEPARATOR_BEFORE},
        {32857, 32857, MENU_MAIN, "Fo&rmat/&Bold\tCtrl+B", 0},
        {32859, 32859, MENU_MAIN, "Fo&rmat/&Italic\tCtrl+I", 0},
        {32860, 32860, MENU_MAIN, "Fo&rmat/&Underline\tCtrl+U", 0},
        {33035, 33035, MENU_MAIN, "Fo&rmat/&Preformatted", 0},
        {32773, 32773, MENU_MAIN, "Fo&rmat/&Diagram Font...", CMD_SEPARATOR_BEFORE},
        {32797, 32797, MENU_MAIN, "Fo&rmat/&Commentary Font...", 0},
        {32808, 32808, MENU_MAIN, "Fo&rmat/&Event Font...", 0},
        {33041, 33041, MENU_MAIN, "Fo&rmat/&Fixed-Pitch Font...", 0},
        {33070, 33070, MENU_MAIN, "Fo&rmat/&Hand Record Font...", 0},
        {32977, 32977, MENU_MAIN, "Fo&rmat/Board &Layout...", CMD_SEPARATOR_BEFORE},
        {33118, 33118, MENU_MAIN, "Fo&rmat/Page Foo&ter...", 0},
        {33073, 33073, MENU_MAIN, "Fo&rmat/Hand Record Title&s...", 0},
        {33055, 33055, MENU_MAIN, "Fo&rmat/La&yout Files/&Load...", 0},
        {33056, 33056, MENU_MAIN, "Fo&rmat/La&yout Files/Load &Default", 0},
        {33057, 33057, MENU_MAIN, "Fo&rmat/La&yout Files/Load &Factory Default", 0},
        {33058, 33058, MENU_MAIN, "Fo&rmat/La&yout Files/&Save\tF10", CMD_SEPARATOR_BEFORE},
        {33054, 33054, MENU_MAIN, "Fo&rmat/La&yout Files/Save &As...", 0},
        {33053, 33053, MENU_MAIN, "Fo&rmat/La&yout Files/Save As D&efault\tShift+F10", 0},
        {33080, 33094, MENU_MAIN, "Fo&rmat/La&yout Files/&Recent Layout/Recent Layout", CMD_SEPARATOR_BEFORE | CMD_DYNAMIC},
        {32771, 32771, MENU_MAIN, "&Board/&Next\tF6", 0},
        {32772, 32772, MENU_MAIN, "&Board/Previo&us\tShift+F6", 0},
        {33193, 33193, MENU_MAIN, "&Board/&First\tCtrl+Shift+F6", 0},
        {33194, 33194, MENU_MAIN, "&Board/Last\tCtrl+F6", 0},
        {32777, 32777, MENU_MAIN, "&Board/&Edit...\tF4", CMD_SEPARATOR_BEFORE},
        {32778, 32778, MENU_MAIN, "&Board/Ne&w...\tShift+F4", 0},
        {32828, 32828, MENU_MAIN, "&Board/New &Blank Page", 0},
        {32798, 32798, MENU_MAIN, "&Board/&Delete", 0},
        {32824, 32824, MENU_MAIN, "&Board/Cu&t", CMD_SEPARATOR_BEFORE},
        {32825, 32825, MENU_MAIN, "&Board/&Copy", 0},
        {32990, 32990, MENU_MAIN, "&Board/Cop&y Partial...", 0},
        {32826, 32826, MENU_MAIN, "&Board/&Paste", 0},
        {33077, 33077, MENU_MAIN, "&Board/Copy As &HTML Code", 0},
        {33171, 33171, MENU_MAIN, "&Board/Copy As Plain Text", 0},
        {32820, 32820, MENU_MAIN, "&Board/&Rotate\tF8", CMD_SEPARATOR_BEFORE},
        {33117, 33117, MENU_MAIN, "&Board/Rotate Hands\tShift+F8", 0},
        {33029, 33029, MENU_MAIN, "&Board/E&xchange Hands/&North && East", 0},
        {33030, 33030, MENU_MAIN, "&Board/E&xchange Hands/N&orth && South", 0},
        {33031, 33031, MENU_MAIN, "&Board/E&xchange Hands/No&rth && West", 0},
        {33032, 33032, MENU_MAIN, "&Board/E&xchange Hands/&East && South", 0},
        {33033, 33033, MENU_MAIN, "&Board/E&xchange Hands/E&ast && West", 0},
        {33034, 33034, MENU_MAIN, "&Board/E&xchange Hands/&South && West", 0},
        {155, 155, MENU_MAIN, "&Board/&Validate\tF9", CMD_SEPARATOR_BEFORE},
        {32907, 32907, MENU_MAIN, "&Board/Correct &Spelling\tF7", 0},
        {32987, 32987, MENU_MAIN, "&Board/Double Dum&my", 0},
        {33062, 33062, MENU_MAIN, "&Board/Sc&ore Table...\tF2", 0},
        {33167, 33167, MENU_MAIN, "&Board/&Image...", 0},
        {33173, 33173, MENU_MAIN, "&Board/Create Slides", 0},
        {33175, 33175, MENU_MAIN, "&Board/Remove Played Cards", 0},
        {32912, 32912, MENU_MAIN, "&Board/&GIB Bid and Play", CMD_SEPARATOR_BEFORE},
        {33049, 33049, MENU_MAIN, "&Board/GIB Bid and Play In Commentary", 0},
        {32914, 32914, MENU_MAIN, "&Board/Clear &Auction and Play", 0},
        {32915, 32915, MENU_MAIN, "&Board/Clear P&lay", 0},
        {33141, 33141, MENU_MAIN, "&Tools/A&ll Boards...", 0},
        {33119, 33119, MENU_MAIN, "&Tools/&Validate All Boards", 0},
        {33120, 33120, MENU_MAIN, "&Tools/Delete All Boards &Following", 0},
        {33015, 33015, MENU_MAIN, "&Tools/&Sort All Boards By Number", 0},
        {33164, 33164, MENU_MAIN, "&Tools/&Renumber All", 0},
        {33040, 33040, MENU_MAIN, "&Tools/&Copy All Boards As HTML Code", CMD_SEPARATOR_BEFORE},
        {33039, 33039, MENU_MAIN, "&Tools/&Double Dummy All Boards", CMD_SEPARATOR_BEFORE},
        {32917, 32917, MENU_MAIN, "&Tools/&GIB Bid and Play All Boards", 0},
        {33017, 33017, MENU_MAIN, "&Tools/Generate R&andom Boards...", 0},
        {33036, 33036, MENU_MAIN, "&Tools/&Import Score Data...", CMD_SEPARATOR_BEFORE},
        {33076, 33076, MENU_MAIN, "&Tools/S&plit Score Table Sections", 0},
        {33075, 33075, MENU_MAIN, "&Tools/Remove Recap And All Score Tables", 0},
        {57667, 57667, MENU_MAIN, "&Help/&Help Topics", 0},
        {33010, 33010, MENU_MAIN, "&Help/Check For &Updates...", CMD_SEPARATOR_BEFORE},
        {57664, 57664, MENU_MAIN, "&Help/&About Quorvel...", CMD_SEPARATOR_BEFORE},
        {32878, 32878, MENU_DEBUG, "&Debug/Commentary &Layout...", 0},
        {32944, 32944, MENU_DEBUG, "&Debug/All Co&mments...", 0},
        {33131, 33131, MENU_DEBUG, "&Debug/Rich Edit...", 0},
        // The View menu's source windows, under texts of the Debug menu's own.
        {32805, 32805, MENU_DEBUG, "&Debug/&View Source", 0},
        {32776, 32776, MENU_DEBUG, "&Debug/View &New PBN", 0},
        {33178, 33178, MENU_DEBUG, "&Debug/View Stats", 0},
        {33128, 33128, MENU_DEBUG, "&Debug/Alert PBN Parse Problems", 0},
        {32981, 32981, MENU_DEBUG, "&Debug/View S&ystem Font Info", 0},
        {32986, 32986, MENU_DEBUG, "&Debug/&Draw Cursors", 0},
        {32991, 32991, MENU_DEBUG, "&Debug/Page &Width...", 0},
        {32877, 32877, MENU_DEBUG, "&Debug/&Autofill Logging...", CMD_SEPARATOR_BEFORE},
        {33013, 33013, MENU_DEBUG, "&Debug/&Crash Quorvel", 0},
        {33014, 33014, MENU_DEBUG, "&Debug/&Hang Quorvel", 0},
        {32918, 32918, MENU_DEBUG, "&Debug/Debugging &Splash Screen at Startup", 0},
        {33046, 33046, MENU_DEBUG, "&Debug/Wait For Debugger At Startup", 0},
        {32959, 32959, MENU_DEBUG, "&Debug/&Box View Objects", CMD_SEPARATOR_BEFORE},
        {32989, 32989, MENU_DEBUG, "&Debug/Debug Sc&reen Paints", 0},
        {32968, 32968, MENU_DEBUG, "&Debug/&Index Boards By Position", 0},
        {33016, 33016, MENU_DEBUG, "&Debug/No Prin&ter", 0},
        {33074, 33074, MENU_DEBUG, "&Debug/Validate This And Following Boards", 0},
        {32982, 32982, MENU_DEBUG, "&Debug/Inhibit PDF Font &Embedding", CMD_SEPARATOR_BEFORE},
        {32983, 32983, MENU_DEBUG, "&Debug/Inhibit PDF Font S&ubsetting", 0},
        {33079, 33079, MENU_DEBUG, "&Debug/Inhibit PDF Font Substitution", 0},
        {33112, 33112, MENU_DEBUG, "&Debug/PDF Embed OpenType As TrueType", 0},
        {32916, 32916, MENU_DEBUG, "&Debug/&GIB Double Dummy", CMD_SEPARATOR_BEFORE},
        {33177, 33177, MENU_DEBUG, "&Debug/GIB Logging", 0},
        {33027, 33027, MENU_DEBUG, "&Debug/New Screen Text Char Centering (Ctrl+W)", 0},
        {33037, 33037, MENU_DEBUG, "&Debug/Check For Updates Test", CMD_SEPARATOR_BEFORE},
        {1292, 1292, MENU_DEBUG, "&Debug/Uninstall", 0},
        {32883, 32883, MENU_CONTEXT, "Context/&Play Card", 0},
        {32934, 32934, MENU_FULLSCREEN, "Fullscreen/&Last Viewed", 0},
        {36864, 36992, MENU_FULLSCREEN, "Fullscreen/&Go to Board/Board", CMD_DYNAMIC},
        {32976, 32976, MENU_NONE, "Select Board", 0},
        {1031, 1031, MENU_NONE, "Select Board", 0},
        {57608, 57608, MENU_NONE, "Print Direct", 0},
        {57669, 57669, MENU_NONE, "Context Help\tShift+F1", 0},
        {57670, 57670, MENU_NONE, "Help\tF1", 0},
        {57671, 57671, MENU_NONE, "Default Help", 0},
        {32939, 32939, MENU_NONE, "Cancel In-Place Editing", 0},
    };
    return defs;
}

// The popups of an entry's path and its item text (with the accelerator).
struct CPathParts
{
    // Outermost first; empty for a row that stands in no menu, such as "Select Board".
    QStringList popups;
    QString item;
};

CPathParts SplitPath(const char* path)
{
    // A "/" inside the accelerator text (none today) would not split.
    const QString text = QString::fromUtf8(path);
    // The key is cut off before splitting and put back on the item: "&File/&Save\tCtrl+S" gives
    // the popup "&File" and the item "&Save\tCtrl+S".
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    const QString head = tab < 0 ? text : text.left(tab);
    CPathParts parts;
    parts.popups = head.split(QLatin1Char('/'));
    // The last element is the item. BuildMenu reads popups.first(), so a row for a menu needs at
    // least one popup before it.
    parts.item = parts.popups.takeLast();
    if (tab >= 0)
        parts.item += text.mid(tab);
    return parts;
}

QString AcceleratorText(const QString& itemText)
{
    const qsizetype tab = itemText.indexOf(QLatin1Char('\t'));
    // Without the test, a missing tab (-1) would make mid start at 0 and return the whole text as
    // a key.
    return tab < 0 ? QString() : itemText.mid(tab + 1);
}

QString WithoutAccelerator(const QString& itemText)
{
    // Without a tab indexOf gives -1, and left with a negative count returns the whole text.
    return itemText.left(itemText.indexOf(QLatin1Char('\t')));
}

// A menu label: the text before the accelerator, without "...", the parent
// label and a blank before it when given, mnemonic marks removed ("&&" is "&").
QString FormatMenuLabel(const QString& text, const QString& parent)
{
    // "&Open...\tCtrl+O" becomes "&Open...", then "&Open"; with the parent "&File" it is "&File
    // &Open" and ends as "File Open".
    QString label = WithoutAccelerator(text);
    label.remove(QStringLiteral("..."));
    if (!parent.isEmpty())
        label = parent + QLatin1Char(' ') + label;
    // Comes last, so that the marks of the parent go together with those of the item.
    return MenuLabel(label);
}

CCommandTable* g_pCommandTable = nullptr;

} // namespace

const std::vector<CCommandDef>& CommandDefs()
{
    return BuildDefs();
}

const CCommandDef* FindCommandDef(int id)
{
    // The first row wins. Ids 32805 and 32776 stand in two menus, and it is the main menu's row,
    // earlier in the list, whose flags and path are found here.
    for (const CCommandDef& def : CommandDefs()) {
        if (id >= def.id && id <= def.lastId)
            return &def;
    }
    return nullptr;
}

const CAccelTable& BuiltInAccelerators()
{
    // Built once, on first use, from the key texts of the rows, so a menu item and its default key
    // cannot drift apart.
    static const CAccelTable table = [] {
        CAccelTable accelerators;
        for (const CCommandDef& def : CommandDefs()) {
            const QString keys = AcceleratorText(SplitPath(def.path).item);
            // A range is left out because one key cannot say which of its ids is meant. A key
            // written in the item's text without a tab, as in "(Ctrl+W)", does not count as one.
            if (keys.isEmpty() || def.id != def.lastId)
                continue;
            // PortableText reads the key names as the list writes them, whatever the language of
            // the desktop. A key that has no accelerator form is skipped.
            if (auto accel = KeySequenceToAccel(QKeySequence::fromString(keys, QKeySequence::PortableText), def.id))
                accelerators.push_back(*accel);
        }
        return accelerators;
    }();
    return table;
}

const std::vector<int>& ToolbarButtons()
{
    // 0 stands for a separator. FillToolBar takes each other id's action from the table, so an id
    // put here needs a row in the list.
    static const std::vector<int> buttons{
        ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0,
        57635, 57634, 57637, 0,
        CQuorvelDoc::ID_EDIT_UNDO, CQuorvelDoc::ID_EDIT_REDO, 0,
        ID_FILE_PRINT, 0,
        CQuorvelDoc::ID_PREV_BOARD, ID_SELECT_BOARD_PLACEHOLDER, CQuorvelDoc::ID_NEXT_BOARD, 0,
        CQuorvelDoc::ID_BOARD_EDIT, CQuorvelDoc::ID_BOARD_ROTATE, CQuorvelDoc::ID_BOARD_DOUBLE_DUMMY,
    };
    return buttons;
}

QString FindMenuItemText(int menu, int id, bool withParent)
{
    for (const CCommandDef& def : CommandDefs()) {
        // Only rows of the menu asked for count: 32805 gives "Source" for MENU_MAIN and "View
        // Source" for MENU_DEBUG.
        if (def.menu != menu || id < def.id || id > def.lastId)
            continue;
        const CPathParts parts = SplitPath(def.path);
        // A top-level item of a menu resource has no parent popup: the
        // first path element of the main menu is a popup of the menu bar,
        // of the other menus the menu's own (unnamed) popup.
        QString parent;
        // For 32827 the popups are "&View" and "&Show", so the label is "Show Diagram". For 32883
        // the one popup is the context menu itself and the label stays "Play Card".
        if (withParent && (menu == MENU_MAIN || parts.popups.size() > 1))
            parent = parts.popups.last();
        return FormatMenuLabel(parts.item, parent);
    }
    return QString();
}

QString GetCommandMenuText(int id, bool withParent)
{
    return FindMenuItemText(MENU_MAIN, id, withParent);
}

QString GetCurrentCommandName()
{
    const CCommandTable* table = CCommandTable::Current();
    if (!table || !g_pView)
        return QString();
    // Commands started from other sources have no name here. The text comes from the list, not
    // from the action, so a menu text changed by an update handler does not show up.
    switch (table->CurrentSource()) {
    case ECommandSource::Menu:
    case ECommandSource::Accelerator:
    case ECommandSource::Toolbar:
        return GetCommandMenuText(table->CurrentCommand(), false);
    default:
        return QString();
    }
}

// ---- The table at run time ------------------------------------------------------

CCommandTable::CCommandTable(QObject* parent) : QObject(parent)
{
    // One action per id, made before any menu or handler exists; they are children of the table
    // and go with it.
    for (const CCommandDef& def : CommandDefs()) {
        const CPathParts parts = SplitPath(def.path);
        QActionGroup* group = nullptr;
        if (def.flags & CMD_RADIO) {
            // One group per popup: its items share the radio mark.
            const QString key = parts.popups.join(QLatin1Char('/'));
            const int groupKey = static_cast<int>(qHash(key));
            auto found = m_radioGroups.find(groupKey);
            if (found == m_radioGroups.end()) {
                group = new QActionGroup(this);
                // At most one item of the popup is marked, and none may be: with the plain
                // Exclusive policy a marked item could not be switched off by choosing it again.
                group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
                found = m_radioGroups.emplace(groupKey, group).first;
            }
            group = found->second;
        }
        // A range becomes one action for each id: 33080 to 33094 gives 15 actions with the same
        // item text.
        for (int id = def.id; id <= def.lastId; ++id) {
            auto* action = new QAction(this);
            // The signal handlers read the command back from this number.
            action->setData(id);
            // A command that a second menu shows under a text of its own
            // gets an action of that menu, kept in step with the first.
            if (m_actions.count(id)) {
                // Reached by the Debug menu's rows for 32805 and 32776, whose ids the View menu
                // has already taken. MenuAction finds the twin by menu and id.
                m_twins.emplace(std::make_pair(def.menu, id), action);
                // A twin shows no key: ApplyItemText is applied only to the first action.
                action->setText(WithoutAccelerator(parts.item));
                action->setEnabled(false);
                continue;
            }
            m_actions.emplace(id, action);
            // Kept as the list has it. UpdateOwnAction compares a list entry's text with it to see
            // whether the entry has been named.
            m_itemTexts.emplace(id, parts.item);
            ApplyItemText(*action, id, parts.item);
            // A button keeps the resource's name while its menu text changes.
            const QString label = FormatMenuLabel(parts.item, QString());
            action->setIconText(label);
            action->setToolTip(label);
            // Made when a toolbar or menu first shows it.
            action->setIcon(DeferredCommandIcon(id));
            action->setEnabled(false);   // no handler yet
            if (group) {
                // Other actions become checkable only when an update handler first sets a check;
                // these are so from the start.
                action->setCheckable(true);
                action->setActionGroup(group);
            }
            // A list shows its first item as the placeholder until entries exist.
            if ((def.flags & CMD_DYNAMIC) && id != def.id)
                action->setVisible(false);
        }
    }
    // The first table made stays the current one while it lives; a second one does not replace it.
    if (!g_pCommandTable)
        g_pCommandTable = this;
}

CCommandTable::~CCommandTable()
{
    // The shortcuts belong to the window, not to the table, and would outlive it.
    DeleteShortcuts();
    if (g_pCommandTable == this)
        g_pCommandTable = nullptr;
}

void CCommandTable::DeleteShortcuts()
{
    // The window may have been destroyed first and its shortcuts with it; the QPointer is then
    // null and delete does nothing.
    for (const QPointer<QShortcut>& shortcut : m_shortcuts)
        delete shortcut.data();
    m_shortcuts.clear();
}

CCommandTable* CCommandTable::Current()
{
    return g_pCommandTable;
}

QAction* CCommandTable::Action(int id) const
{
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

QAction* CCommandTable::MenuAction(int menu, int id) const
{
    // A twin is chosen only for its own menu; every other menu gets the shared action.
    const auto twin = m_twins.find(std::make_pair(menu, id));
    return twin != m_twins.end() ? twin->second : Action(id);
}

bool CCommandTable::IsCommandAction(int id, const QAction* action) const
{
    // Comparing the pointer and not only the number keeps out a foreign action in the same menu
    // that happens to carry an equal number as its data.
    if (action && Action(id) == action)
        return true;
    return std::any_of(m_twins.begin(), m_twins.end(),
                       [&](const auto& twin) { return twin.first.second == id && twin.second == action; });
}

void CCommandTable::SyncTwins(int id)
{
    const QAction* action = Action(id);
    // Only the states listed are copied; a twin keeps the text it was made with. The scan goes
    // over the whole map because its key starts with the menu.
    for (const auto& [key, twin] : m_twins) {
        if (key.second != id || !action)
            continue;
        twin->setEnabled(action->isEnabled());
        twin->setCheckable(action->isCheckable());
        twin->setChecked(action->isChecked());
    }
}

// Gives the ids first to last one handler and one update handler. The update handler runs during
// this call, through UpdateAction, so it must cope with a document or view that is not there yet.
void CCommandTable::SetHandler(int first, int last, Handler handler, UpdateHandler update)
{
    // Entries that the new range covers go.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // Two ranges overlap when each starts no later than the other ends. An overlapping entry
        // goes as a whole: after 33138 to 33140, setting 33139 alone leaves 33138 and 33140
        // without a handler. This keeps the ranges apart, which FindEntry relies on.
        if (it->first <= last && it->second.first >= first)
            it = m_entries.erase(it);
        else
            ++it;
    }
    m_entries[first] = {last, CEntry{std::move(handler), std::move(update)}};
    for (int id = first; id <= last; ++id)
        UpdateAction(id);
}

const CCommandTable::CEntry* CCommandTable::FindEntry(int id) const
{
    // upper_bound gives the first range that starts after id, so the one before it is the only one
    // that can hold id. With ranges 33080 to 33094 and 33113, the id 33085 steps back to 33080 and
    // fits; 33100 steps back to the same range and fails the test against 33094.
    auto it = m_entries.upper_bound(id);
    if (it == m_entries.begin())
        return nullptr;
    --it;
    return id <= it->second.first ? &it->second.second : nullptr;
}

bool CCommandTable::HasHandler(int id) const
{
    const CEntry* entry = FindEntry(id);
    // An entry whose handler is an empty function counts as none.
    return entry && entry->handler;
}

void CCommandTable::ApplyItemText(QAction& action, int id, const QString& itemText)
{
    // The accelerator text a menu shows is the key the command has now.
    QString text = WithoutAccelerator(itemText);
    // The first key of the installed table, in its order.
    QString keys;
    // With two keys on one command the one earlier in the installed table is shown. Before
    // InstallAccelerators has run the order is empty, so the item shows no key.
    for (int combined : m_keyOrder) {
        if (m_keyCommands.at(combined) == id) {
            keys = QKeySequence(combined).toString(QKeySequence::PortableText);
            break;
        }
    }
    if (!keys.isEmpty())
        text += QLatin1Char('\t') + keys;
    // The key is only text here, which the menu draws in its right-hand column. The QShortcut of
    // InstallAccelerators does the work; giving the action a shortcut as well would put two on one
    // key, and neither would fire.
    action.setText(text);
}

void CCommandTable::Hold()
{
    // Holds nest, and only the first one disables the actions. Hold, Hold, Release, Release counts
    // 1, 2, 1, 0, and the commands come back at the last step.
    if (m_nHeld++ > 0)
        return;
    for (const auto& [id, action] : m_actions)
        action->setEnabled(false);
    for (const auto& [key, twin] : m_twins)
        twin->setEnabled(false);
}

void CCommandTable::Release()
{
    // A Release without a Hold is ignored, so the count stays at zero or above.
    if (m_nHeld == 0 || --m_nHeld > 0)
        return;
    // The states from before the hold were not kept; each action is worked out anew by its update
    // handler.
    for (const auto& [id, action] : m_actions)
        UpdateAction(id);
}

void CCommandTable::UpdateAction(int id)
{
    UpdateOwnAction(id);
    SyncTwins(id);
}

void CCommandTable::UpdateOwnAction(int id)
{
    QAction* action = Action(id);
    if (!action)
        return;
    // An update may still be asked for while held, by an opening menu or by SetHandler; nothing
    // may switch an action on until Release.
    if (m_nHeld > 0) {
        action->setEnabled(false);
        return;
    }
    const CEntry* entry = FindEntry(id);
    if (!entry || !entry->handler) {
        action->setEnabled(false);
        return;
    }
    const CCommandDef* def = FindCommandDef(id);
    const bool dynamic = def && (def->flags & CMD_DYNAMIC);
    if (!entry->update) {
        // Without an update handler the command counts as enabled, and its check mark and text
        // stay as they are.
        action->setEnabled(true);
        return;
    }
    // A list entry is offered its text from the list each time, not its last name, so that a
    // handler that no longer names it leaves the placeholder.
    const QString itemText = m_itemTexts.at(id);
    // The handler starts from the item as it is: what it does not set stays.
    CCmdUI cmdUI(id, true, dynamic ? itemText : action->text());
    // Actions are made disabled and Hold disables them, so an update handler must call Enable
    // itself; one that sets only a check or a text would leave the item disabled.
    cmdUI.m_bEnabled = action->isEnabled();
    cmdUI.m_nCheck = action->isChecked() ? 1 : 0;
    const QString before = cmdUI.m_strText;
    entry->update(cmdUI);
    action->setEnabled(cmdUI.m_bEnabled);
    // An item becomes checkable at its first check mark and stays so, which lets a later update
    // clear the mark. Items that never have a mark show no box.
    if (cmdUI.m_nCheck != 0 && !action->isCheckable())
        action->setCheckable(true);
    if (action->isCheckable())
        action->setChecked(cmdUI.m_nCheck != 0);
    if (dynamic) {
        // A list entry shows while its handler names it; the first item
        // stands as the placeholder otherwise.
        const bool named = cmdUI.m_strText != itemText;
        ApplyItemText(*action, id, named ? cmdUI.m_strText : itemText);
        // The first item stays in view in any case. With two names in 33080 to 33094, 33080 and
        // 33081 show them and the other 13 are hidden; with none, 33080 shows its placeholder
        // alone.
        if (id != def->id)
            action->setVisible(named);
    } else if (cmdUI.m_strText != before) {
        // A handler may set the text without a key: ApplyItemText drops what follows a tab and
        // adds the key in force.
        ApplyItemText(*action, id, cmdUI.m_strText);
    }
}

void CCommandTable::UpdateActions(const QList<QAction*>& actions)
{
    for (QAction* action : actions) {
        // Sub-menus are left out, as each updates its own items when it opens itself.
        if (action->isSeparator() || action->menu())
            continue;
        bool ok = false;
        const int id = action->data().toInt(&ok);
        // Data that is no number, or an action that is not the table's, is passed over.
        if (ok && IsCommandAction(id, action))
            UpdateAction(id);
    }
}

// Returns true when the handler was called, whatever it did; false when the table is held, the
// command has no handler or it is disabled.
bool CCommandTable::Execute(int id, ECommandSource source)
{
    if (m_nHeld > 0)
        return false;
    const CEntry* entry = FindEntry(id);
    if (!entry || !entry->handler)
        return false;
    // Enabled unless the update handler says otherwise.
    auto enabledByHandler = [&] {
        if (!entry->update)
            return true;
        CCmdUI cmdUI(id);
        // Starts from enabled, unlike UpdateOwnAction, which starts from the state the action has.
        cmdUI.m_bEnabled = true;
        entry->update(cmdUI);
        return cmdUI.m_bEnabled;
    };
    if (QAction* action = Action(id)) {
        // A shortcut or button can arrive with no menu opened since the last change, so the state
        // is worked out now and not taken as it stands.
        UpdateAction(id);
        // The table hides a list's unnamed entries, and Qt disables what it
        // hides; a menu of the list's own (full screen's Go to Board) still
        // shows them, so their handler decides.
        const CCommandDef* def = FindCommandDef(id);
        const bool hiddenListEntry = def && (def->flags & CMD_DYNAMIC) && !action->isVisible();
        if (hiddenListEntry ? !enabledByHandler() : !action->isEnabled())
            return false;
    } else if (!enabledByHandler()) {
        return false;
    }
    // The handler may replace the entry: it runs from a copy. A command
    // running another keeps its own name afterwards.
    const Handler handler = entry->handler;
    // Saved for nested calls: when a handler for 57635 executes 57634, CurrentCommand is 57634
    // inside and 57635 again once that returns, so the outer handler still reads its own id and
    // source.
    const int previousCommand = m_nCurrent;
    const ECommandSource previousSource = m_source;
    m_nCurrent = id;
    m_source = source;
    // Done in a destructor, so that the values also come back when the handler leaves by an
    // exception.
    struct CRestore
    {
        CCommandTable& table;
        int command;
        ECommandSource source;
        ~CRestore()
        {
            table.m_nCurrent = command;
            table.m_source = source;
        }
    } restore{*this, previousCommand, previousSource};
    // Runs after the command and its source are recorded and only when the command is really going
    // to run.
    if (m_beforeCommand)
        m_beforeCommand(id);
    handler(id);
    return true;
}

void CCommandTable::ConnectMenu(QMenu& menu)
{
    // The states are worked out at the moment the menu opens. The reference to the menu is good
    // for as long as the connection, which ends with the menu.
    connect(&menu, &QMenu::aboutToShow, this, [this, &menu] { UpdateActions(menu.actions()); });
    // A menu reports the choices of its sub-menus too: each runs once, from
    // the menu that holds it.
    connect(&menu, &QMenu::triggered, this, [this, &menu](QAction* action) {
        // actions() lists only the menu's own items. A choice in Export As is reported by Export
        // As and by File; File does not hold the action and returns.
        if (!menu.actions().contains(action))
            return;
        bool ok = false;
        const int id = action->data().toInt(&ok);
        if (ok && IsCommandAction(id, action))
            Execute(id, ECommandSource::Menu);
    });
}

namespace {

// The popup of a path under a root, made when missing.
QMenu* PopupOf(QMenu* root, QMenuBar* bar, const QStringList& popups, int from, QWidget* parent,
               const std::function<void(QMenu&)>& made)
{
    // root is null for the menu bar, whose popups hang directly on the bar; bar is null when there
    // is a root. from is the first path element to look up: 0 for the bar, 1 under a root that
    // already stands for element 0.
    QMenu* current = root;
    for (int i = from; i < popups.size(); ++i) {
        const QList<QAction*> siblings = current ? current->actions() : bar->actions();
        QMenu* next = nullptr;
        for (QAction* action : siblings) {
            // Popups are reused by text, so rows of one popup need not be adjacent in the list.
            if (action->menu() && action->text() == popups[i]) {
                next = action->menu();
                break;
            }
        }
        if (!next) {
            next = new QMenu(popups[i], current ? static_cast<QWidget*>(current) : parent);
            if (current)
                current->addMenu(next);
            else
                bar->addMenu(next);
            // Called once for each new popup, which is what connects its signals. A popup
            // connected twice would run each choice twice.
            made(*next);
        }
        current = next;
    }
    return current;
}

} // namespace

QMenu* CCommandTable::BuildMenu(int menu, QWidget* parent)
{
    QMenu* root = nullptr;
    for (const CCommandDef& def : CommandDefs()) {
        if (def.menu != menu)
            continue;
        const CPathParts parts = SplitPath(def.path);
        // The first row of the menu names the root. Without a row for this menu number the result
        // stays null.
        if (!root) {
            root = new QMenu(parts.popups.first(), parent);
            m_menus.push_back(root);
            ConnectMenu(*root);
        }
        QMenu* popup = PopupOf(root, nullptr, parts.popups, 1, parent, [this](QMenu& made) {
            m_menus.push_back(&made);
            ConnectMenu(made);
        });
        // A separator is left out at the top of a popup, so a row can ask for one without knowing
        // whether items come before it.
        if ((def.flags & CMD_SEPARATOR_BEFORE) && !popup->isEmpty())
            popup->addSeparator();
        // All ids of a range are added, hidden ones too; they appear as soon as an update names
        // them, without rebuilding the menu.
        for (int id = def.id; id <= def.lastId; ++id)
            popup->addAction(MenuAction(def.menu, id));
    }
    return root;
}

void CCommandTable::FillMenuBar(QMenuBar& menuBar)
{
    for (const CCommandDef& def : CommandDefs()) {
        if (def.menu != MENU_MAIN)
            continue;
        const CPathParts parts = SplitPath(def.path);
        // Starts at element 0, as the first path element is itself a popup of the bar.
        // "&File/&Export As/..." finds or makes "&File" on the bar, then "&Export As" inside it.
        QMenu* popup = PopupOf(nullptr, &menuBar, parts.popups, 0, &menuBar, [this](QMenu& made) {
            m_menus.push_back(&made);
            ConnectMenu(made);
        });
        if ((def.flags & CMD_SEPARATOR_BEFORE) && !popup->isEmpty())
            popup->addSeparator();
        for (int id = def.id; id <= def.lastId; ++id)
            popup->addAction(MenuAction(def.menu, id));
    }
}

void CCommandTable::FillToolBar(QToolBar& toolBar)
{
    for (int id : ToolbarButtons()) {
        if (id == 0)
            toolBar.addSeparator();
        else
            toolBar.addAction(Action(id));
    }
    // A menu reports every trigger of its actions, a button's too: an action
    // that stands in a menu runs from there, once.
    connect(&toolBar, &QToolBar::actionTriggered, this, [this](QAction* action) {
        bool ok = false;
        const int id = action->data().toInt(&ok);
        const QList<QObject*> holders = action->associatedObjects();
        // associatedObjects lists the menus and toolbars that hold the action. If a menu is among
        // them its own triggered signal runs the command, and the source is then recorded as Menu
        // even for a click on the button.
        const bool inMenu = std::any_of(holders.begin(), holders.end(),
                                        [](const QObject* holder) { return qobject_cast<const QMenu*>(holder); });
        if (ok && Action(id) == action && !inMenu)
            Execute(id, ECommandSource::Toolbar);
    });
}

void CCommandTable::InstallAccelerators(const CAccelTable& table, QWidget& window)
{
    // The old shortcuts go before new ones are made; an old and a new one on the same key would
    // block each other.
    DeleteShortcuts();
    m_keyCommands.clear();
    m_keyOrder.clear();
    for (const CAccel& accel : table) {
        const QKeySequence keys = AccelToKeySequence(accel);
        if (keys.isEmpty())
            continue;   // a key this keyboard mapping does not know
        // An action is enough even without a handler; the key then does nothing until SetHandler
        // supplies one.
        if (!Action(accel.cmd) && !FindEntry(accel.cmd))
            continue;   // a command the program does not have
        // Key and modifiers in one number; only the first chord of a sequence is used.
        const int combined = keys[0].toCombined();
        // Two shortcuts on one key would both stay silent: the first binding wins.
        if (!m_keyCommands.emplace(combined, accel.cmd).second)
            continue;
        // m_keyCommands alone does not tell which key of a command came first; ApplyItemText needs
        // that order.
        m_keyOrder.push_back(combined);
        auto* shortcut = new QShortcut(keys, &window);
        shortcut->setContext(Qt::WindowShortcut);
        const int command = accel.cmd;
        connect(shortcut, &QShortcut::activated, this, [this, command] { Execute(command, ECommandSource::Accelerator); });
        m_shortcuts.push_back(shortcut);
    }
    m_installed = table;
    for (const auto& [id, action] : m_actions) {
        const CCommandDef* def = FindCommandDef(id);
        // List entries take their text from their update handler, which passes through
        // ApplyItemText the next time they are updated.
        if (def && (def->flags & CMD_DYNAMIC))
            continue;
        // Starts from the text shown now, not the one in the list, so a text set by an update
        // handler survives a change of keys.
        ApplyItemText(*action, id, action->text());
    }
}

int CCommandTable::CommandOfKey(const QKeySequence& keys) const
{
    // Keys are looked up as a single chord; an empty or longer sequence gives 0, which stands for
    // no command.
    if (keys.count() != 1)
        return 0;
    const auto found = m_keyCommands.find(keys[0].toCombined());
    return found == m_keyCommands.end() ? 0 : found->second;
}

// ---- Routing to the document and the view -----------------------------------------

void CCommandTable::RouteDocumentCommands(std::function<CQuorvelDoc*()> document, std::function<CQuorvelView*()> view)
{
    using Doc = CQuorvelDoc;
    // A command of the document: runs on the document of the moment; without
    // one the command is disabled.
    const auto doc = [this, document](int first, int last, std::function<void(Doc&, int)> run,
                                       std::function<void(Doc&, CCmdUI&)> update = {}) {
        // The updater always begins with the document test, so the update functions given below
        // may take a document for granted.
        UpdateHandler updater;
        if (update) {
            updater = [document, update](CCmdUI& cmdUI) {
                if (Doc* d = document())
                    update(*d, cmdUI);
                else
                    cmdUI.Enable(false);
            };
        } else {
            // Commands without an update function are enabled as long as a document exists,
            // whatever it contains.
            updater = [document](CCmdUI& cmdUI) { cmdUI.Enable(document() != nullptr); };
        }
        SetHandler(first, last,
                   [document, run](int id) {
                       // The document is looked up again when the command runs, since it may have
                       // changed after the last update.
                       if (Doc* d = document())
                           run(*d, id);
                   },
                   std::move(updater));
    };
    // one and doc exist only while this function runs. The handlers that SetHandler stores hold
    // document, run and update as copies, so nothing stored refers to these locals.
    const auto one = [&](int id, std::function<void(Doc&, int)> run, std::function<void(Doc&, CCmdUI&)> update = {}) {
        doc(id, id, std::move(run), std::move(update));
    };
    // Menu choices with Ctrl held jump to the end of the list.
    const auto ctrlMenuChoice = [this] {
        // Asks for the keys as they are at this moment. m_source is the value Execute has just
        // set, so the test only makes sense inside a handler; a shortcut such as Ctrl+F6 has the
        // source Accelerator and is not taken for a held Ctrl.
        return m_source == ECommandSource::Menu
               && (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
    };
    // False for a toolbar click on an action that stands in no menu, and for commands started by
    // code with another source.
    const auto fromMenuOrKey = [this] {
        return m_source == ECommandSource::Menu || m_source == ECommandSource::Accelerator;
    };

    // A command that opens a dialog of the dialog host: disabled, whatever its
    // own update handler says, while the host has no window for the dialog.
    using EDialog = CDialogHost::EDialog;
    const auto withDialog = [](EDialog dialog, std::function<void(Doc&, CCmdUI&)> update = {}) {
        return [dialog, update](Doc& d, CCmdUI& cmdUI) {
            if (update)
                update(d, cmdUI);
            else
                cmdUI.Enable(true);
            // Asked last and only to switch off, so it overrides the update function. The host is
            // asked at each update, not once at registration.
            if (!CDialogHost::Current().HasDialog(dialog))
                cmdUI.Enable(false);
        };
    };

    // Undo and redo.
    one(Doc::ID_EDIT_UNDO, [](Doc& d, int) { d.OnEditUndo(); }, [](Doc& d, CCmdUI& c) { d.OnUpdateEditUndoRedo(c); });
    one(Doc::ID_EDIT_REDO, [](Doc& d, int) { d.OnEditRedo(); }, [](Doc& d, CCmdUI& c) { d.OnUpdateEditUndoRedo(c); });

    // Navigation.
    one(Doc::ID_NEXT_BOARD, [ctrlMenuChoice](Doc& d, int) { d.OnNextBoard(ctrlMenuChoice()); },
        [](Doc& d, CCmdUI& c) { d.OnUpdateNextBoard(c); });
    one(Doc::ID_PREV_BOARD, [ctrlMenuChoice](Doc& d, int) { d.OnPrevBoard(ctrlMenuChoice()); },
        [](Doc& d, CCmdUI& c) { d.OnUpdatePrevBoard(c); });
    one(Doc::ID_FIRST_BOARD, [](Doc& d, int) { d.OnFirstBoard(); }, [](Doc& d, CCmdUI& c) { d.OnUpdateFirstBoard(c); });
    one(Doc::ID_LAST_BOARD, [](Doc& d, int) { d.OnLastBoard(); }, [](Doc& d, CCmdUI& c) { d.OnUpdateLastBoard(c); });
    // No update function is given, so entries are enabled but not named. The table keeps the
    // unnamed ones after the first hidden, and Execute then goes by this handler and not by the
    // hidden action.
    doc(Doc::ID_GOTO_BOARD_FIRST, Doc::ID_GOTO_BOARD_LAST, [](Doc& d, int id) { d.OnGoToBoard(id); });

    // Rotate and exchange hands.
    one(Doc::ID_BOARD_ROTATE, [](Doc& d, int) { d.OnBoardRotate(); }, [](Doc& d, CCmdUI& c) { d.OnUpdateBoardRotate(c); });
    one(Doc::ID_BOARD_ROTATE_HANDS, [](Doc& d, int) { d.OnBoardRotateHands(); },
        [](Doc& d, CCmdUI& c) { d.OnUpdateBoardRotateHands(c); });
    doc(Doc::ID_EXCHANGE_NE, Doc::ID_EXCHANGE_SW, [](Doc& d, int id) { d.OnExchangeHands(id); },
        [](Doc& d, CCmdUI& c) { d.OnUpdateExchangeHands(c); });

    // Board editing.
    one(Doc::ID_BOARD_EDIT, [](Doc& d, int) { d.OnBoardEdit(); },
        withDialog(EDialog::BoardEditor, [](Doc& d, CCmdUI& c) { d.OnUpdateHasCurrentIndex(c); }));
    // Uses the same dialog as Edit but another update function, so the two can be enabled
    // independently.
    one(Doc::ID_BOARD_NEW, [](Doc& d, int) { d.OnBoardNew(); },
        withDialog(EDialog::BoardEditor, [](Doc& d, CCmdUI& c) { d.OnUpdateNotEmbedded(c); }));
    one(Doc::ID_BOARD_NEW_BLANK_PAGE, [](Doc& d, int) { d.OnBoardNewBlankPage(); },
        [](Doc& d, CCmdUI& c) { d.OnUpdateNotEmbedded(c); });

    // Find.
    one(Doc::ID_EDIT_FIND, [](Doc& d, int) { d.OnEditFind(); }, [](Doc& d, CCmdUI& c) {
        d.OnUpdateEditFind(c);
        // Can only switch the command off: what the document's own update refused stays refused.
        if (!CFrameHost::Current().CanShowFindDialog())
            c.Enable(false);
    });
    one(Doc::ID_FIND_NEXT, [](Doc& d, int) { d.FindText(false); }, [](Doc& d, CCmdUI& c) { d.OnUpdateFindNext(c); });
    // Same function and same update as Find Next; the argument true selects the previous match.
    one(Doc::ID_FIND_PREVIOUS, [](Doc& d, int) { d.FindText(true); }, [](Doc& d, CCmdUI& c) { d.OnUpdateFindNext(c); });
    one(Doc::ID_ALL_COMMENTS, [](Doc& d, int) { d.OnAllComments(); }, [](Doc& d, CCmdUI& c) { d.OnUpdateHasCurrentBoard(c); });
    one(Doc::ID_INDEX_BY_POSITION, [](Doc& d, int) { d.OnIndexByPosition(); },
        [](Doc& d, CCmdUI& c) { d.OnUpdateIndexByPosition(c); });

    // Validation.
    one(Doc::ID_BOARD_VALIDATE, [](Doc& d, int) { d.OnBoardValidate(); },
        [](Doc& d, CCmdUI& c) { d.OnUpdateHasCurrentBoard(c); });
    one(Doc::ID_VALIDATE_ALL, [](Doc& d, int) { d.OnValidateAllBoards(); }, [](Doc& d, CCmdUI& c) { d.OnUpdateHasBoards(c); });
    one(Doc::ID_DELETE_FOLLOWING, [](Doc& d, int) { d.OnDeleteFollowing(); },
        [](Doc& d, CCmdUI& c) { d.OnUpdateDeleteFollowing(c); });
    one(Doc::ID_ALERT_PARSE, [](Doc& d, int) { d.OnAlertParseProblems(); },
        [](Doc& d, CCmdUI& c) { d.OnUpdateAlertParseProblems(c); });

    // Board list.
    one(Doc::ID_BOARD_DELETE, [](Doc& d, int) { d.OnBoardDelete(); }, [](Doc& d, CCmdUI& c) { d.OnUpdateBoardDelete(c); });
    one(Doc::ID_SORT_ALL, [](Doc& d, int) { d.OnSortAllBoards(); }, [](Doc& d, CCmdUI& c) { d.OnUpdateSortAllBoards(c); });
    // One handler serves the whole range by id, and it is told whether the choice came from a menu
    // or a key.
    doc(Doc::ID_SINGLE_SUIT_NONE, Doc::ID_SINGLE_SUIT_ALL,
        [fromMenuOrKey](Doc& d, int id) { d.OnSingleSuitDiagram(id, fromMenuOrKey()); },
        [](Doc& d, CCmdUI& c) { d.OnUpdateSingleSuitDiagram(c); });
    // Has no update function of its own and is thus enabled whenever there is a document, unlike
    // Sort All.
    one(Doc::ID_RENUMBER_ALL, [](Doc& d, int) { d.OnRenumberAll(); });
    one(Doc::ID_CREATE_SLIDES, [](Doc& d, int) { d.OnCreateSlides(); }, [](Doc& d, CCmdUI& c) { d.OnUpdateCreateSlides(c); });
    one(Doc::ID_SLIDE_HIGHLIGHTING, [](Doc& d, int) { d.OnSlideHighlighting(); },
        [](Doc& d, CCmdUI& c) { d.OnUpdateSlideHighlighting(c); });
    one(Doc::ID_REMOVE_PLAYED, [](Doc& d, int) { d.OnRemovePlayedCards(); },
        [](Doc& d, CCmdUI& c) { d.OnUpdateRemovePlayedCards(c); });
    one(Doc::ID_HIDE_PLAYED, [](Doc& d, int) { d.OnHidePlayedCards(); }, [](Doc& d, CCmdUI& c) { d.OnUpdateHidePlayedCards(c); });
    one(Doc::ID_GIB_LOGGING, [](Doc& d, int) { d.OnGibLogging(); }, [](Doc& d, CCmdUI& c) { d.OnUpdateGibLogging(c); });

    // The clipboard: Board > Paste and the text copies.
    one(Doc::ID_BOARD_PASTE, [](Doc& d, int) { d.OnBoardPaste(); }, [](Doc& d, CCmdUI& c) { d.OnUpdateBoardPaste(c); });
    one(Doc::ID_COPY_AS_HTML_CODE, [](Doc& d, int) { d.OnCopyAsHtmlCode(); },
        [](Doc& d, CCmdUI& c) { d.OnUpdateHasCurrentBoard(c); });
    one(Doc::ID_COPY_AS_PLAIN_TEXT, [](Doc& d, int) { d.OnCopyAsPlainText(); },
        [](Doc& d, CCmdUI& c) { d.OnUpdateHasCurrentBoard(c); });
    one(Doc::ID_COPY_ALL_AS_HTML_CODE, [](Doc& d, int) { d.OnCopyAllAsHtmlCode(); },
        [](Doc& d, CCmdUI& c) { d.OnUpdateHasBoards(c); });

    // Exports.
    one(Doc::ID_EXPORT_BRI, [](Doc& d, int) { d.ExportDupBri(true); });
    // Shares ExportDupBri with the .bri export; false selects the .dup format.
    one(Doc::ID_EXPORT_DUP, [](Doc& d, int) { d.ExportDupBri(false); });
    one(Doc::ID_EXPORT_DEEP_FINESSE, [](Doc& d, int) { d.OnExportDeepFinesse(); });

    // Layout files, page layout, titles.
    one(Doc::ID_LOAD_LAYOUT, [](Doc& d, int) { d.OnLoadLayout(); });
    one(Doc::ID_LOAD_DEFAULT_LAYOUT, [](Doc& d, int) { d.OnLoadDefaultLayout(); });
    one(Doc::ID_LOAD_FACTORY_LAYOUT, [](Doc& d, int) { d.OnLoadFactoryDefaultLayout(); });
    one(Doc::ID_SAVE_LAYOUT, [](Doc& d, int) { d.OnSaveLayout(); });
    one(Doc::ID_SAVE_LAYOUT_AS, [](Doc& d, int) { d.OnSaveLayoutAs(); });
    one(Doc::ID_SAVE_LAYOUT_AS_DEFAULT, [](Doc& d, int) { d.SaveLayoutAsDefault(); });
    // The update function has to set the text of each entry in use: an entry that keeps the
    // placeholder text is hidden, except the first.
    doc(Doc::ID_RECENT_LAYOUT_FIRST, Doc::ID_RECENT_LAYOUT_LAST, [](Doc& d, int id) { d.OnRecentLayout(id); },
        [](Doc& d, CCmdUI& c) { d.OnUpdateRecentLayout(c); });
    // withDialog without an update function: a document and a window for the dialog are all that
    // is asked.
    one(Doc::ID_PAGE_LAYOUT, [](Doc& d, int) { d.OnPageLayout(); }, withDialog(EDialog::PageLayout));
    one(Doc::ID_HAND_RECORD_PAGE_LAYOUT, [](Doc& d, int) { d.OnHandRecordPageLayout(); },
        [](Doc& d, CCmdUI& c) { d.OnUpdateHandRecordPageLayout(c); });
    one(Doc::ID_BOARD_LAYOUT, [](Doc& d, int) { d.OnBoardLayout(); }, withDialog(EDialog::BoardLayout));
    one(Doc::ID_PAGE_FOOTER, [](Doc& d, int) { d.OnPageFooter(); }, withDialog(EDialog::PageFooter));
    one(Doc::ID_PAGE_WIDTH, [](Doc& d, int) { d.OnPageWidth(); }, withDialog(EDialog::EnterText));
    one(Doc::ID_HAND_RECORD_TITLES, [](Doc& d, int) { d.OnHandRecordTitles(); }, withDialog(EDialog::HandRecordTitles));
    one(Doc::ID_ALL_BOARDS, [](Doc& d, int) { d.OnAllBoards(); },
        withDialog(EDialog::AllBoards));
    // Board > Image.
    one(33167, [](Doc& d, int) {
            if (d.m_pCurGame)
                CDialogHost::Current().RunBoardImageDialog(d);
        },
        withDialog(EDialog::BoardImage, [](Doc& d, CCmdUI& c) { d.OnUpdateHasCurrentBoard(c); }));

    // Engines: statistics, score tables, double dummy, GIB, random boards.
    one(Doc::ID_SPLIT_SCORE_SECTIONS, [](Doc& d, int) { d.OnSplitScoreSections(); });
    one(Doc::ID_VIEW_STATS, [](Doc& d, int) { d.OnViewStats(); });
    one(Doc::ID_BOARD_DOUBLE_DUMMY, [](Doc& d, int) { d.OnBoardDoubleDummy(); }, [](Doc& d, CCmdUI& c) {
        d.OnUpdateBoardDoubleDummy(c);
        if (!CEngineServices::Current().HasCommandWindow(c.m_nID))
            c.Enable(false);
    });
    one(Doc::ID_DOUBLE_DUMMY_ALL_BOARDS, [](Doc& d, int) { d.OnDoubleDummyAllBoards(); },
        [](Doc& d, CCmdUI& c) { d.OnUpdateDoubleDummyAllBoards(c); });
    one(Doc::ID_IMPORT_SCORE_DATA, [](Doc& d, int) { d.OnImportScoreData(); });
    one(Doc::ID_SCORE_TABLE, [](Doc& d, int) { d.OnScoreTable(); }, [](Doc& d, CCmdUI& c) {
        d.OnUpdateHasCurrentBoard(c);
        if (!CEngineServices::Current().HasCommandWindow(c.m_nID))
            c.Enable(false);
    });
    one(Doc::ID_REMOVE_RECAP_AND_SCORE_TABLES, [](Doc& d, int) { d.OnRemoveRecapAndScoreTables(); });
    one(Doc::ID_VALIDATE_FOLLOWING, [](Doc& d, int) { d.OnValidateFollowingBoards(); });
    // These ids are not one unbroken run: a range from 32912 to 33049 would take in other
    // commands, so each id gets an entry of its own. The engine services tell them apart by the
    // id.
    for (int id : {32912, 32917, 33049, 32914, 32915, 32916}) {
        one(id, [](Doc& d, int command) { CEngineServices::Current().OnGibCommand(d, command); },
            [](Doc& d, CCmdUI& c) { c.Enable(CEngineServices::Current().IsGibCommandEnabled(d, c.m_nID)); });
    }
    one(33017, [](Doc& d, int) { CEngineServices::Current().OnGenerateRandomBoards(d); },
        [](Doc&, CCmdUI& c) { c.Enable(CEngineServices::Current().HasCommandWindow(c.m_nID)); });
    // The handler does not use the document, but going through one still ties the command to
    // having one.
    one(32981, [](Doc&, int) { ViewSystemFontInfo(CFrameHost::Current(), CDialogHost::Current()); });

    // The view.
    SetHandler(ID_VIEW_REFRESH,
               [view](int) {
                   if (CQuorvelView* v = view())
                       v->OnViewRefresh();
               },
               [view](CCmdUI& cmdUI) { cmdUI.Enable(view() != nullptr); });
    // Publishing: Save As PDF with the Debug menu's PDF font toggles, Save As
    // HTML and Display in Web Browser.
    auto viewCommand = [this, view](int id, std::function<void(CQuorvelView&)> run,
                                    std::function<void(CQuorvelView&, CCmdUI&)> update) {
        // Unlike doc, this calls update without testing it, so each command here must bring an
        // update function. Without a view the command is disabled.
        SetHandler(id,
                   [view, run](int) {
                       if (CQuorvelView* v = view())
                           run(*v);
                   },
                   [view, update](CCmdUI& cmdUI) {
                       if (CQuorvelView* v = view())
                           update(*v, cmdUI);
                       else
                           cmdUI.Enable(false);
                   });
    };
    // Board > Cut and Copy: the current board through the clipboard.
    viewCommand(CQuorvelView::ID_BOARD_CUT, [](CQuorvelView& v) { v.OnBoardCut(); },
                [](CQuorvelView& v, CCmdUI& c) { v.OnUpdateHaveGame(c); });
    viewCommand(CQuorvelView::ID_BOARD_COPY, [](CQuorvelView& v) { v.OnBoardCopy(); },
                [](CQuorvelView& v, CCmdUI& c) { v.OnUpdateHaveGame(c); });
    viewCommand(CQuorvelView::ID_BOARD_COPY_PARTIAL, [](CQuorvelView& v) { v.OnBoardCopyPartial(); },
                [](CQuorvelView& v, CCmdUI& c) {
                    v.OnUpdateHaveGame(c);
                    if (!CDialogHost::Current().HasDialog(CDialogHost::EDialog::CopyPartial))
                        c.Enable(false);
                });
    viewCommand(CQuorvelView::ID_FILE_SAVE_AS_PDF, [](CQuorvelView& v) { v.OnFileSaveAsPdf(); },
                [](CQuorvelView& v, CCmdUI& c) { v.OnUpdateFilePrint(c); });
    viewCommand(32791, [](CQuorvelView& v) { v.OnFileSaveAsHtml(); },
                [](CQuorvelView& v, CCmdUI& c) { v.OnUpdateHtmlOutput(c); });
    // Shares its update function with Save As HTML and Validate HTML, so the three are enabled
    // together.
    viewCommand(32941, [](CQuorvelView& v) { v.OnFileDisplayInBrowser(); },
                [](CQuorvelView& v, CCmdUI& c) { v.OnUpdateHtmlOutput(c); });
    viewCommand(33038,
                [](CQuorvelView& v) {
                    // The frame is read when the command runs, not at registration. The function
                    // passed in opens a given address through theApp.
                    OnFileValidateHtml(v, g_pMainFrame, [](const QString& url) { theApp.OpenUrl(url); });
                },
                [](CQuorvelView& v, CCmdUI& c) { v.OnUpdateHtmlOutput(c); });
    // ---- The in-place editor: Format, Insert, Edit and the commentary clipboard ----
    // Served by the editing view; the undo label is the command's menu text.
    auto editCommand = [this, view](int id, std::function<void(CEditingView&, int)> run,
                                    std::function<void(CEditingView&, CCmdUI&)> update) {
        SetHandler(id,
                   [view, run](int command) {
                       // The cast gives null both for no view and for a view of another class; in
                       // either case nothing runs.
                       if (auto* v = dynamic_cast<CEditingView*>(view()))
                           run(*v, command);
                   },
                   [view, update](CCmdUI& cmdUI) {
                       if (auto* v = dynamic_cast<CEditingView*>(view()))
                           update(*v, cmdUI);
                       else
                           cmdUI.Enable(false);
                   });
    };
    // Gives the text from the list without key and marks, "Bold" for 32857, and not the text the
    // menu shows at the moment.
    const auto label = [](int id) { return GetCommandMenuText(id, false); };
    for (int id : {CEditingView::ID_FORMAT_BOLD, CEditingView::ID_FORMAT_ITALIC, CEditingView::ID_FORMAT_UNDERLINE}) {
        editCommand(id, [label](CEditingView& v, int command) { v.OnFormatStyle(command, label(command)); },
                    [](CEditingView& v, CCmdUI& c) { v.OnUpdateFormatStyle(c); });
    }
    for (int id : {CEditingView::ID_INSERT_SPADE, CEditingView::ID_INSERT_HEART, CEditingView::ID_INSERT_DIAMOND,
                   CEditingView::ID_INSERT_CLUB, CEditingView::ID_INSERT_BACKSLASH}) {
        // One handler for the five inserts; the id says which one, and the label follows from the
        // same id.
        editCommand(id, [label](CEditingView& v, int command) { v.OnInsertSuit(command, label(command)); },
                    [](CEditingView& v, CCmdUI& c) { v.OnUpdateEditText(c); });
    }
    editCommand(CEditingView::ID_EDIT_DELETE, [label](CEditingView& v, int command) { v.OnEditDelete(label(command)); },
                [](CEditingView& v, CCmdUI& c) { v.OnUpdateEditDelete(c); });
    editCommand(CEditingView::ID_EDIT_SELECT_ALL, [](CEditingView& v, int) { v.OnEditSelectAll(); },
                [](CEditingView& v, CCmdUI& c) { v.OnUpdateEditText(c); });
    editCommand(CEditingView::ID_EDIT_COPY, [](CEditingView& v, int) { v.OnEditCopy(); },
                [](CEditingView& v, CCmdUI& c) { v.OnUpdateEditCopy(c); });
    // Cut shares Copy's update function, so both are enabled together, but unlike Copy it passes a
    // label for undo.
    editCommand(CEditingView::ID_EDIT_CUT, [label](CEditingView& v, int command) { v.OnEditCut(label(command)); },
                [](CEditingView& v, CCmdUI& c) { v.OnUpdateEditCopy(c); });
    editCommand(CEditingView::ID_EDIT_PASTE, [](CEditingView& v, int) { v.OnEditPaste(); },
                [](CEditingView& v, CCmdUI& c) { v.OnUpdateEditPaste(c); });
    for (int id : {CQuorvelView::ID_DEBUG_NO_PDF_EMBED, CQuorvelView::ID_DEBUG_NO_PDF_SUBSET,
                   CQuorvelView::ID_DEBUG_NO_PDF_SUBSTITUTE, CQuorvelView::ID_DEBUG_EMBED_OPENTYPE_AS_TRUETYPE}) {
        // Goes to SetHandler directly, because viewCommand does not hand on the id, which the
        // toggle function needs to tell the four commands apart.
        SetHandler(id,
                   [view](int command) {
                       if (CQuorvelView* v = view())
                           v->OnDebugPdfToggle(command);
                   },
                   [view](CCmdUI& cmdUI) {
                       if (CQuorvelView* v = view())
                           v->OnUpdateDebugPdfToggle(cmdUI);
                       else
                           cmdUI.Enable(false);
                   });
    }

    // ---- Spelling and characters ----
    editCommand(CEditingView::ID_CORRECT_SPELLING, [](CEditingView& v, int) { v.OnCorrectSpelling(); },
                [](CEditingView& v, CCmdUI& c) { v.OnUpdateCorrectSpelling(c); });
    editCommand(CEditingView::ID_COMPLETE_WORD, [](CEditingView& v, int) { v.OnEditCompleteWord(); },
                [](CEditingView& v, CCmdUI& c) { v.OnUpdateCompleteWord(c); });
    editCommand(CEditingView::ID_INSERT_CHARACTER, [](CEditingView& v, int) { v.OnInsertCharacter(); },
                [](CEditingView& v, CCmdUI& c) { v.OnUpdateInsertCharacter(c); });

    // ---- View commands ----
    // Fonts, View > Show, Format > Preformatted, colours, zoom, cloaked and
    // debug views, paging and full screen, served by the editing view.
    using EV = CEditingView;
    for (int id : {EV::ID_EVENT_FONT, EV::ID_DIAGRAM_FONT, EV::ID_COMMENTARY_FONT, EV::ID_FIXED_PITCH_FONT,
                   EV::ID_HAND_RECORD_FONT}) {
        // The font commands ask for nothing but an editing view.
        editCommand(id, [](EV& v, int command) { v.OnFontCommand(command); },
                    [](EV&, CCmdUI& c) { c.Enable(true); });
    }
    for (int id : {EV::ID_SHOW_DIAGRAM, EV::ID_SHOW_AUCTION, EV::ID_SHOW_RESULTS, EV::ID_SHOW_PLAY,
                   EV::ID_SHOW_EVENT_COMMENTARY, EV::ID_SHOW_DIAGRAM_COMMENTARY, EV::ID_SHOW_AUCTION_COMMENTARY,
                   EV::ID_SHOW_FINAL_COMMENTARY}) {
        // The source is read when the command runs, so the view can tell a menu or key choice from
        // one started otherwise.
        editCommand(id, [fromMenuOrKey](EV& v, int command) { v.OnViewShow(command, fromMenuOrKey()); },
                    [](EV& v, CCmdUI& c) { v.OnUpdateViewShow(c); });
    }
    editCommand(EV::ID_SHOW_ALL, [](EV& v, int) { v.OnViewShowAll(); },
                [](EV& v, CCmdUI& c) { v.OnUpdateHaveGame(c); });
    editCommand(EV::ID_FORMAT_PREFORMATTED, [](EV& v, int) { v.OnFormatPreformatted(); },
                [](EV& v, CCmdUI& c) { v.OnUpdateFormatPreformatted(c); });
    for (int id : {EV::ID_COLOR_SCREEN, EV::ID_COLOR_PRINTER, EV::ID_COLOR_CLIPBOARD}) {
        editCommand(id, [](EV& v, int command) { v.OnViewColor(command); },
                    [](EV& v, CCmdUI& c) { v.OnUpdateViewColor(c); });
    }
    for (int id : {EV::ID_ZOOM_50, EV::ID_ZOOM_100, EV::ID_ZOOM_75, EV::ID_ZOOM_200}) {
        // Zoom to fit is registered on its own below, as it takes no id and has its own update
        // function.
        editCommand(id, [fromMenuOrKey](EV& v, int command) { v.OnViewZoom(command, fromMenuOrKey()); },
                    [](EV& v, CCmdUI& c) { v.OnUpdateViewZoom(c); });
    }
    editCommand(EV::ID_ZOOM_FIT, [](EV& v, int) { v.OnViewZoomFit(); },
                [](EV& v, CCmdUI& c) { v.OnUpdateViewZoomFit(c); });
    for (int id : {EV::ID_VIEW_CLOAKED, EV::ID_BOX_VIEW_OBJECTS, EV::ID_DEBUG_SCREEN_PAINTS}) {
        editCommand(id, [](EV& v, int command) { v.OnViewFlagCommand(command); },
                    [](EV& v, CCmdUI& c) { v.OnUpdateViewFlagCommand(c); });
    }
    editCommand(EV::ID_LAST_VIEWED, [](EV& v, int) { v.OnLastViewed(); },
                [](EV& v, CCmdUI& c) { v.OnUpdateLastViewed(c); });
    editCommand(EV::ID_PAGE_DOWN, [](EV& v, int) { v.OnPageDown(); }, [](EV& v, CCmdUI& c) { v.OnUpdatePageDown(c); });
    editCommand(EV::ID_PAGE_UP, [](EV& v, int) { v.OnPageUp(); }, [](EV& v, CCmdUI& c) { v.OnUpdatePageUp(c); });
    // Full screen needs the main window to fill the screen with.
    editCommand(EV::ID_VIEW_FULL_SCREEN, [](EV& v, int) { v.OnViewFullScreen(); }, [](EV& v, CCmdUI& c) {
        // The update sets both states each time. The first check mark makes the item checkable,
        // and the mark is cleared again after leaving full screen.
        c.Enable(v.GetFrameWindow() != nullptr);
        c.SetCheck(v.IsFullScreen() ? 1 : 0);
    });

    // ---- The editing view: View > Next To Play ----
    const auto editingView = [view]() { return dynamic_cast<CEditingView*>(view()); };
    // Written out with SetHandler, to the same effect as editCommand: without an editing view the
    // item is disabled and nothing runs.
    SetHandler(CEditingView::ID_VIEW_NEXT_TO_PLAY,
               [editingView](int) {
                   if (CEditingView* v = editingView())
                       v->OnViewNextToPlay();
               },
               [editingView](CCmdUI& cmdUI) {
                   if (CEditingView* v = editingView())
                       v->OnUpdateViewNextToPlay(cmdUI);
                   else
                       cmdUI.Enable(false);
               });

    // ---- Hover popups and context menus ----
    // Play Card and Select Board act on the point where the view's context
    // menu was opened.
    editCommand(CEditingView::ID_PLAY_CARD, [](CEditingView& v, int) { v.OnPlayCard(); },
                [](CEditingView& v, CCmdUI& c) { v.OnUpdatePlayCard(c); });
    editCommand(CEditingView::ID_SELECT_BOARD, [](CEditingView& v, int) { v.OnSelectBoard(); },
                [](CEditingView& v, CCmdUI& c) { v.OnUpdateSelectBoard(c); });
}
