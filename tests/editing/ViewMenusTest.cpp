// The board view's hover popups, cursors, right button and context menus on
// real pages: where the popup of each seat stands, what it says over calls,
// markers and the page header, when it goes; the cursor over each part; what
// the right button starts; the items of the context menus (their labels from
// the program's command table) and the full-screen menu; Play Card and
// Select Board at the point of the menu.

#include "ViewMouseFixture.h"

#include "app/CommandTable.h"
#include "editing/HoverPopup.h"
#include "widgets/DialogRunner.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <set>

namespace {

using namespace ViewMouseTesting;

// The items of a menu as the user reads them: separators "-", a submenu as
// its title followed by its items in brackets, a disabled item with "~"
// before it.
QStringList MenuLabels(const QMenu& menu)
{
    QStringList labels;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            labels.append(QStringLiteral("-"));
        } else if (action->menu()) {
            labels.append(action->text() + QStringLiteral(" ["));
            labels.append(MenuLabels(*action->menu()));
            labels.append(QStringLiteral("]"));
        } else {
            labels.append((action->isEnabled() ? QString() : QStringLiteral("~")) + action->text());
        }
    }
    return labels;
}

class ViewMenusTest : public ViewMouseTest
{
protected:
    void SetUp() override
    {
        ViewMouseTest::SetUp();
        CEditingView::CMenuServices& services = m_view.m_menuServices;
        services.itemText = [](int menu, int id, bool withParent) { return FindMenuItemText(menu, id, withParent); };
        services.commandState = [this](int id, bool& checked) {
            checked = false;
            return !m_disabled.count(id);
        };
        services.postCommand = [this](int id) { m_posted.push_back(id); };
        m_view.m_mouseButtons = [this] { return m_buttons; };
    }

    // A right click as the window delivers it: press, then release.
    void RightClick(const QPoint& client, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        m_buttons = Qt::RightButton;
        m_view.OnRButtonDown(modifiers, client);
        m_buttons = Qt::NoButton;
        m_view.OnRButtonUp(modifiers, client);
    }

    // A point of the current slot where the hit test finds a hand (or a
    // card of it) of a seat; its hand object.
    CBVObject* HandPoint(int seat, QPoint& client)
    {
        for (CBVObject* leaf : Leaves()) {
            if (leaf->m_nId != CBVObject::ID_HAND || leaf->GetIndexInParent() != seat)
                continue;
            const CRect& r = leaf->m_rect;
            for (int y = r.top + 1; y < r.bottom; y += 2) {
                for (int x = r.left + 1; x < r.right; x += 2) {
                    CEditingView::CHitInfo hit;
                    client = Client(CPoint{x, y});
                    const int kind = m_view.HitTest(hit, client.x(), client.y());
                    if ((kind == CBVObject::ID_HAND || kind == CBVObject::ID_CARD) && hit.m_nSlot == m_view.m_nCurrentSlot)
                        return leaf;
                }
            }
        }
        return nullptr;
    }

    const CHoverPopup* Popup() { return m_view.IsHoverPopupShown() ? &m_view.GetHoverPopup() : nullptr; }

    Qt::MouseButtons m_buttons = Qt::NoButton;
    std::set<int> m_disabled;
    std::vector<int> m_posted;
    // The menus tracked, as read, and the choice each returns.
    std::vector<QStringList> m_menus;
    int m_choice = 0;
    ScopedDialogHook m_menuHook{{}, [this](QWidget& window) {
                                    if (auto* menu = qobject_cast<QMenu*>(&window))
                                        m_menus.push_back(MenuLabels(*menu));
                                    return m_choice;
                                }};
};

// Each seat's evaluation stands beside its hand: North and East to the
// right, South and West to the left, level with the hand's top; North's
// taller popup ends level with the hand's bottom. The watchdog runs while
// one shows; leaving the window hides it.
TEST_F(ViewMenusTest, HandPopupStandsBesideItsSeat)
{
    OpenBoard(kDeal + QStringLiteral("\n"));
    m_window->m_scroll = CPoint{4, 12};
    for (int seat = 0; seat < 4; ++seat) {
        SCOPED_TRACE(seat);
        QPoint at;
        const CBVObject* hand = HandPoint(seat, at);
        ASSERT_NE(hand, nullptr);
        m_view.OnMouseMove(Qt::NoModifier, at);
        const CHoverPopup* popup = Popup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->GetText(), m_doc.m_pCurGame->GetHandEvaluationText(seat, QStringLiteral("\r\n")));
        const QRect shown = popup->geometry();
        const QRect r(hand->m_rect.left - 4, hand->m_rect.top - 12, hand->m_rect.Width(), hand->m_rect.Height());
        if (seat <= 1)
            EXPECT_EQ(shown.left(), r.x() + r.width() + 8);
        else
            EXPECT_EQ(shown.x() + shown.width(), r.x() - 8);
        if (seat == 0) {
            // The evaluation's lines outnumber the hand's four.
            ASSERT_GT(shown.height(), r.height());
            EXPECT_EQ(shown.y() + shown.height(), r.y() + r.height());
        } else {
            EXPECT_EQ(shown.top(), r.y());
        }
        EXPECT_EQ(m_window->m_timers.count(CEditingView::IDT_HOVER), 1u);
    }
    // Leaving hides it and stops the watchdog; coming back shows it again.
    m_view.OnMouseLeave();
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(m_window->m_timers.count(CEditingView::IDT_HOVER), 0u);
    QPoint at;
    ASSERT_NE(HandPoint(1, at), nullptr);
    m_view.OnMouseMove(Qt::NoModifier, at);
    EXPECT_NE(Popup(), nullptr);
    // Without a window to ask, the watchdog takes the pointer for gone.
    m_view.OnTimer(CEditingView::IDT_HOVER);
    EXPECT_EQ(Popup(), nullptr);
    // Over nothing the popup goes too.
    m_view.OnMouseMove(Qt::NoModifier, at);
    ASSERT_NE(Popup(), nullptr);
    m_view.OnMouseMove(Qt::NoModifier, QPoint(-50, -50));
    EXPECT_EQ(Popup(), nullptr);
}

// No evaluation while the next card is being chosen, while GIB plays the
// board, or in full screen (where the mouse hits nothing).
TEST_F(ViewMenusTest, HandPopupStaysAwayWhileCardsAreChosen)
{
    OpenBoard(kDeal + QStringLiteral("\n[Declarer \"S\"]\n[Contract \"3NT\"]\n"));
    m_doc.m_pCurGame->ReparsePlay();
    QPoint at;
    ASSERT_NE(HandPoint(1, at), nullptr);
    struct CCase
    {
        const char* name;
        int nextToPlay;
        std::uint32_t flags;
        bool shown;
    };
    const CCase cases[] = {
        {"plain", 0, 0, true},
        {"next to play", 1, 0, false},
        {"GIB plays", 0, VF_KEEP_HOVER, false},
        {"full screen", 0, VF_FULL_SCREEN, false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_view.HideHoverPopup();
        m_view.m_nNextToPlay = c.nextToPlay;
        m_view.m_viewFlags |= c.flags;
        m_view.OnMouseMove(Qt::NoModifier, at);
        EXPECT_EQ(Popup() != nullptr, c.shown);
        m_view.m_viewFlags &= ~c.flags;
    }
}

// A marker names what a click on it does; after the click the popup is
// gone and the next move at the same point names the new action.
TEST_F(ViewMenusTest, MarkerPopupTellsTheWordAfterAClick)
{
    Open(QStringLiteral("pbn-real/Schiphol.pbn"), 1);
    const auto& markers = m_view.GetBoardData()->m_showHide;
    const auto it = std::find_if(markers.begin(), markers.end(),
                                 [](const auto& m) { return m.m_nBit == QVF_SHOW_AUCTION; });
    ASSERT_NE(it, markers.end());
    const QPoint at = Client(Centre(it->m_rect));
    m_view.OnMouseMove(Qt::NoModifier, at);
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->GetText(), QStringLiteral("Hide Auction"));
    // Below and left of the pointer.
    EXPECT_EQ(Popup()->geometry().topLeft(), at + QPoint(-21, 20));
    m_view.OnLButtonDown(Qt::NoModifier, at);
    m_view.OnLButtonUp(Qt::NoModifier, at);
    EXPECT_EQ(Popup(), nullptr);
    m_view.OnMouseMove(Qt::NoModifier, at);
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->GetText(), QStringLiteral("Show Auction"));
    // A second move at the same point leaves it as it is.
    m_view.OnMouseMove(Qt::NoModifier, at);
    EXPECT_EQ(Popup()->GetText(), QStringLiteral("Show Auction"));
}

// A call's and a played card's commentary, suit escapes as symbols; the
// page header names the board whose Event it shows.
TEST_F(ViewMenusTest, CommentaryAndHeaderPopups)
{
    OpenBoard(kDeal
              + QStringLiteral("\n[Declarer \"S\"]\n[Contract \"3NT\"]\n[Auction \"N\"]\n1C { strong \\S support } "
                               "Pass 3NT Pass\nPass Pass\n[Play \"W\"]\nSA { the lead } S2 S5 S4\n"));
    m_doc.m_nLayoutKind = 1;
    m_doc.ClearCachedLayoutSizes();
    m_view.OnUpdate(nullptr, 0, 0);
    const CPlace call = FindPlace(CBVObject::ID_CALL);
    ASSERT_NE(call.object, nullptr);
    m_view.OnMouseMove(Qt::NoModifier, Client(call.centre));
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->GetText(), QStringLiteral("strong \u2660 support"));
    const CPlace played = FindPlace(CBVObject::ID_PLAY_CARD);
    ASSERT_NE(played.object, nullptr);
    m_view.OnMouseMove(Qt::NoModifier, Client(played.centre));
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->GetText(), QStringLiteral("the lead"));

    Open(QStringLiteral("pbn-real/ruter71.pbn"), 1);
    m_doc.m_dwOptions |= QVO_PAGEHEADER;
    m_view.OnUpdate(nullptr, 0, 0);
    const CPlace header = FindPlace(CBVObject::ID_PAGE_HEADER);
    ASSERT_NE(header.object, nullptr);
    m_view.OnMouseMove(Qt::NoModifier, Client(header.centre));
    ASSERT_NE(Popup(), nullptr);
    QString label;
    m_doc.GetBoardLabel(label, m_doc.IndexOfGame(Layout().m_pageHeaderLayout.m_pGame));
    EXPECT_EQ(Popup()->GetText(), QStringLiteral("Event field: Board ") + label);
}

// The cursor over each part of the current board, and over another board.
TEST_F(ViewMenusTest, CursorOverEachPart)
{
    Open(QStringLiteral("pbn-real/ruter71.pbn"), 4);
    struct CCase
    {
        int kind;
        int cursor;
    };
    const CCase cases[] = {
        {CBVObject::ID_EVENT, CViewWindow::CURSOR_152},
        {CBVObject::ID_DIAGRAM, CViewWindow::CURSOR_ARROW},
        {CBVObject::ID_RESULTS, CViewWindow::CURSOR_152},
        {CBVObject::ID_LABEL, CViewWindow::CURSOR_152},
        {CBVObject::ID_TABLE, CViewWindow::CURSOR_152},
        {CBVObject::ID_CARD, CViewWindow::CURSOR_HAND},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.kind);
        const CPlace place = FindPlace(c.kind, m_view.m_nCurrentSlot);
        ASSERT_NE(place.object, nullptr);
        m_window->m_cursor = -1;
        m_view.OnMouseMove(Qt::NoModifier, Client(place.centre));
        EXPECT_EQ(m_window->m_cursor, c.cursor);
    }
    // A hand keeps the window's arrow; another board's parts are nothing.
    QPoint at;
    ASSERT_NE(HandPoint(0, at), nullptr);
    EXPECT_EQ(m_view.SetViewCursor(at.x(), at.y()), -1);
    const CPlace other = FindPlace(CBVObject::ID_EVENT, 3);
    ASSERT_NE(other.object, nullptr);
    EXPECT_EQ(m_view.SetViewCursor(Client(other.centre).x(), Client(other.centre).y()), CViewWindow::CURSOR_ARROW);
    // The markers take their own.
    const QPoint marker = Client(Centre(m_view.GetBoardData()->m_showHide.front().m_rect));
    EXPECT_EQ(m_view.SetViewCursor(marker.x(), marker.y()), CViewWindow::CURSOR_162);
    // While a selection is dragged the cursor is left alone.
    m_view.m_nDragState = SECTION_FINAL_COMMENTARY;
    EXPECT_EQ(m_view.SetViewCursor(marker.x(), marker.y()), -1);
    m_view.m_nDragState = CEditingView::HIT_NOTHING;

    // Commentary: an I-beam, an arrow over the selection; the double-dummy
    // table opens a window.
    Open(QStringLiteral("pbn-real/Schiphol.pbn"), 1);
    int kind = -1;
    const CPlace commentary = FindCommentary(kind);
    ASSERT_NE(commentary.object, nullptr);
    EXPECT_EQ(m_view.SetViewCursor(Client(commentary.centre).x(), Client(commentary.centre).y()),
              CViewWindow::CURSOR_IBEAM);
    m_view.m_selectionRegion = QRegion(QRect(commentary.centre.x - 2, commentary.centre.y - 2, 5, 5));
    EXPECT_EQ(m_view.SetViewCursor(Client(commentary.centre).x(), Client(commentary.centre).y()),
              CViewWindow::CURSOR_ARROW);
    m_view.m_selectionRegion = QRegion();
    Open(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn"), 1);
    const CPlace dda = FindPlace(CBVObject::ID_DDA);
    ASSERT_NE(dda.object, nullptr);
    EXPECT_EQ(m_view.SetViewCursor(Client(dda.centre).x(), Client(dda.centre).y()), CViewWindow::CURSOR_152);
}

// Next To Play: the hand only over a card that may be played now.
TEST_F(ViewMenusTest, CardCursorFollowsLegality)
{
    OpenBoard(kDeal + QStringLiteral("\n[Declarer \"S\"]\n[Contract \"3NT\"]\n"));
    m_doc.m_pCurGame->ReparsePlay();
    m_view.m_nNextToPlay = 1;
    int hands = 0;
    int arrows = 0;
    for (CBVObject* leaf : Leaves()) {
        if (leaf->m_nId != CBVObject::ID_CARD)
            continue;
        const CPoint centre = Centre(leaf->m_rect);
        CCardSelection card;
        ASSERT_TRUE(m_view.CardHitTest(&card, centre.x, centre.y));
        const bool legal = m_doc.m_pCurGame->GetPlayState()->IsCardPlayable(card);
        const int cursor = m_view.SetViewCursor(Client(centre).x(), Client(centre).y());
        EXPECT_EQ(cursor, legal ? CViewWindow::CURSOR_HAND : CViewWindow::CURSOR_ARROW);
        ++(legal ? hands : arrows);
    }
    EXPECT_GT(hands, 0);
    EXPECT_GT(arrows, 0);
}

// The right button: a card or the selected text is dragged; without a
// drag the menu opens (at once when the attempt took the release); after
// a drag with the button still held the release opens nothing. With a
// modifier no drag starts.
TEST_F(ViewMenusTest, RightButtonDragsOrOpensTheMenu)
{
    Open(QStringLiteral("pbn-real/Schiphol.pbn"), 1);
    const QPoint card = Client(FindPlace(CBVObject::ID_CARD).centre);
    struct CCase
    {
        const char* name;
        bool dragged;
        bool heldAfter;
        Qt::KeyboardModifiers modifiers;
        std::size_t drags;
        std::size_t menus;
    };
    const CCase cases[] = {
        {"no drag, released during the attempt", false, false, Qt::NoModifier, 1, 1},
        {"no drag, still held", false, true, Qt::NoModifier, 1, 1},
        {"dragged, released during the drag", true, false, Qt::NoModifier, 1, 0},
        {"dragged, still held", true, true, Qt::NoModifier, 1, 0},
        {"with Ctrl", false, true, Qt::ControlModifier, 0, 1},
        {"with Shift", true, true, Qt::ShiftModifier, 0, 1},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_view.m_cardDrags.clear();
        m_menus.clear();
        m_view.m_bDragged = c.dragged;
        m_view.m_afterDrag = [this, &c] { m_buttons = c.heldAfter ? Qt::RightButton : Qt::NoButton; };
        m_buttons = Qt::RightButton;
        m_view.OnRButtonDown(c.modifiers, card);
        m_buttons = Qt::NoButton;
        m_view.OnRButtonUp(c.modifiers, card);
        EXPECT_EQ(m_view.m_cardDrags.size(), c.drags);
        EXPECT_EQ(m_menus.size(), c.menus);
        EXPECT_FALSE(m_view.m_viewFlags & CEditingView::VF_IGNORE_CONTEXT_MENU);
    }
    // Another button held: only the menu.
    m_view.m_cardDrags.clear();
    m_buttons = Qt::RightButton | Qt::MiddleButton;
    m_view.OnRButtonDown(Qt::NoModifier, card);
    EXPECT_TRUE(m_view.m_cardDrags.empty());

    // Commentary: a press inside the selection drags it, outside not.
    m_view.m_afterDrag = {};
    int kind = -1;
    const CPlace commentary = FindCommentary(kind);
    ASSERT_NE(commentary.object, nullptr);
    CTextSelection all;
    all.m_nSection = kind;
    all.m_nAnchor = 0;
    all.m_nCaret = 100000;
    m_view.SetTextSelection(all, true);
    m_menus.clear();
    m_view.m_bDragged = true;
    m_buttons = Qt::NoButton;
    RightClick(Client(commentary.centre));
    EXPECT_EQ(m_view.m_textDrags, std::vector<int>{kind});
    EXPECT_TRUE(m_menus.empty());
    CTextSelection caret = all;
    caret.m_nCaret = 0;
    m_view.SetTextSelection(caret, true);
    RightClick(Client(commentary.centre));
    EXPECT_EQ(m_view.m_textDrags.size(), 1u);
    EXPECT_EQ(m_menus.size(), 1u);
}

// The context menu's items for each part, labelled from the command table
// by their options; another board offers only Select Board.
TEST_F(ViewMenusTest, ContextMenuItemsPerPart)
{
    const QStringList base{QStringLiteral("Board Layout..."), QStringLiteral("View Refresh")};
    Open(QStringLiteral("pbn-real/ruter71.pbn"), 4);
    struct CCase
    {
        int kind;
        QStringList items;
    };
    const CCase cases[] = {
        {CBVObject::ID_EVENT,
         {"Board Edit", "Event Font", "Show Event Commentary", "Board Copy", "-"}},
        {CBVObject::ID_DIAGRAM,
         {"Board Edit", "View Next To Play", "Diagram Font", "Double Dummy", "Show Diagram",
          "Show Diagram Commentary", "Board Copy", "-"}},
        // A card takes its hand's row.
        {CBVObject::ID_CARD,
         {"Board Edit", "View Next To Play", "Play Card", "Diagram Font", "Show Diagram",
          "Show Diagram Commentary", "Board Copy", "-"}},
        // ruter71's boards carry score tables: Commentary Font.
        {CBVObject::ID_RESULTS,
         {"Board Edit", "Commentary Font", "Show Results", "Show Final Commentary", "Board Copy", "-"}},
        // Parts without a row of their own take the section's.
        {CBVObject::ID_LABEL, {}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.kind);
        const CPlace place = FindPlace(c.kind, m_view.m_nCurrentSlot);
        ASSERT_NE(place.object, nullptr);
        m_menus.clear();
        RightClick(Client(place.centre));
        ASSERT_EQ(m_menus.size(), 1u);
        if (c.kind == CBVObject::ID_LABEL) {
            EXPECT_EQ(m_menus[0].mid(m_menus[0].size() - 2), base);
            continue;
        }
        EXPECT_EQ(m_menus[0], c.items + base);
    }
    // The Results of a fixed-pitch score table.
    m_doc.m_dwOptions |= QVO_STFIXEDPITCH;
    m_menus.clear();
    RightClick(Client(FindPlace(CBVObject::ID_RESULTS, m_view.m_nCurrentSlot).centre));
    ASSERT_EQ(m_menus.size(), 1u);
    EXPECT_EQ(m_menus[0].value(1), QStringLiteral("Fixed-Pitch Font"));
    // Another board.
    m_menus.clear();
    RightClick(Client(FindPlace(CBVObject::ID_EVENT, 3).centre));
    ASSERT_EQ(m_menus.size(), 1u);
    EXPECT_EQ(m_menus[0], (QStringList{QStringLiteral("Select Board"), QStringLiteral("-")} + base));
    // Disabled commands show disabled.
    m_disabled = {32777};
    m_menus.clear();
    RightClick(Client(FindPlace(CBVObject::ID_EVENT, m_view.m_nCurrentSlot).centre));
    ASSERT_FALSE(m_menus.empty());
    EXPECT_EQ(m_menus[0].value(0), QStringLiteral("~Board Edit"));
}

// Commentary: the edit commands, then the commentary's; written as it
// stands (its own switch or the document's PreAll) it offers Fixed-Pitch
// Font. On the hand-record layout the diagram leaves out what that layout
// does not show.
TEST_F(ViewMenusTest, ContextMenuForCommentaryAndTheHandRecord)
{
    Open(QStringLiteral("pbn-real/Schiphol.pbn"), 1);
    int kind = -1;
    const CPlace commentary = FindCommentary(kind);
    ASSERT_NE(commentary.object, nullptr);
    const QString showLabel = GetCommandMenuText(kind == SECTION_EVENT_COMMENTARY     ? 32879
                                                 : kind == SECTION_DIAGRAM_COMMENTARY ? 32880
                                                 : kind == SECTION_AUCTION_COMMENTARY ? 32881
                                                                                      : 32882);
    for (bool preAll : {false, true}) {
        SCOPED_TRACE(preAll);
        if (preAll)
            m_doc.m_dwOptions |= QVO_PREALL;
        m_menus.clear();
        RightClick(Client(commentary.centre));
        ASSERT_EQ(m_menus.size(), 1u);
        const QStringList expected{"Cut", "Copy", "Paste", "Delete", "-",
                                   preAll ? "Fixed-Pitch Font" : "Commentary Font", "Correct Spelling",
                                   showLabel, "Board Copy", "-", "Board Layout...", "View Refresh"};
        EXPECT_EQ(m_menus[0], expected);
    }

    Open(QStringLiteral("pbn-real/Wed_Individual.pbn"), 18);
    const CPlace diagram = FindPlace(CBVObject::ID_DIAGRAM, m_view.m_nCurrentSlot);
    ASSERT_NE(diagram.object, nullptr);
    m_menus.clear();
    RightClick(Client(diagram.centre));
    ASSERT_EQ(m_menus.size(), 1u);
    const QStringList expected{"Board Edit", "Double Dummy", "Show Diagram", "Board Copy", "-",
                               "Board Layout...", "View Refresh"};
    EXPECT_EQ(m_menus[0], expected);
}

// In full screen the right click opens the full-screen menu with the
// boards listed, the current one checked; a choice goes to the frame.
TEST_F(ViewMenusTest, FullScreenMenuListsTheBoards)
{
    Open(QStringLiteral("pbn-real/ruter71.pbn"), 1);
    m_doc.SetCurrentBoard(2, SCB_NAVIGATE);
    m_view.m_viewFlags |= VF_FULL_SCREEN | VF_CURSOR_HIDDEN;
    m_window->m_bMouseShown = false;
    QStringList boards;
    m_doc.GetBoardLabels(boards);
    ASSERT_GT(boards.size(), 3);
    m_choice = CQuorvelDoc::ID_GOTO_BOARD_FIRST + 1;
    RightClick(QPoint(30, 30));
    ASSERT_EQ(m_menus.size(), 1u);
    QStringList expected{"&Next\tSpace", "&Previous\tBackspace", "&Last Viewed", "-", "&Go to Board ["};
    for (int i = 0; i < std::min<int>(boards.size(), 128); ++i)
        expected.append(boards[i]);
    expected += QStringList{"]", "-", "&Help\tF1", "&End Full Screen\tEsc"};
    EXPECT_EQ(m_menus[0], expected);
    EXPECT_EQ(m_posted, std::vector<int>{CQuorvelDoc::ID_GOTO_BOARD_FIRST + 1});
    EXPECT_TRUE(m_window->m_bMouseShown);
    EXPECT_FALSE(m_view.m_viewFlags & VF_CURSOR_HIDDEN);
    // The board list marks the current board.
    QMenu list;
    list.addAction(QStringLiteral("stale"));
    m_view.FillBoardMenu(list);
    ASSERT_EQ(list.actions().size(), std::min<qsizetype>(boards.size(), 128));
    for (int i = 0; i < list.actions().size(); ++i) {
        EXPECT_EQ(list.actions()[i]->isChecked(), i == 2) << i;
        EXPECT_EQ(list.actions()[i]->data().toInt(), CQuorvelDoc::ID_GOTO_BOARD_FIRST + i);
    }
}

// The click that closes a context menu does nothing else; the next one
// acts. A double click on a card clears the note too.
TEST_F(ViewMenusTest, TheClickAfterAMenuDoesNothingElse)
{
    Open(QStringLiteral("pbn-real/Schiphol.pbn"), 1);
    const CPlace event = FindPlace(CBVObject::ID_EVENT);
    ASSERT_NE(event.object, nullptr);
    RightClick(Client(event.centre));
    ASSERT_EQ(m_menus.size(), 1u);
    Click(event.centre);
    EXPECT_TRUE(m_host.m_editorBoards.empty());
    Click(event.centre);
    EXPECT_EQ(m_host.m_editorBoards.size(), 1u);

    RightClick(Client(event.centre));
    m_view.OnLButtonDblClk(Qt::NoModifier, Client(FindPlace(CBVObject::ID_CARD).centre));
    Click(event.centre);
    EXPECT_EQ(m_host.m_editorBoards.size(), 2u);
    // A menu request while another menu is tracked, or after a right drag,
    // opens nothing.
    m_menus.clear();
    m_view.m_viewFlags |= CEditingView::VF_IGNORE_CONTEXT_MENU;
    m_view.OnContextMenu(QPoint(5, 5));
    EXPECT_TRUE(m_menus.empty());
    EXPECT_FALSE(m_view.m_viewFlags & CEditingView::VF_IGNORE_CONTEXT_MENU);
    m_buttons = Qt::LeftButton;
    m_view.OnContextMenu(QPoint(5, 5));
    EXPECT_TRUE(m_menus.empty());
}

// Play Card plays the card under the menu's point when it may be played
// now, as its own undo step; another card is refused; Select Board makes
// the board under the point current.
TEST_F(ViewMenusTest, PlayCardAndSelectBoardAtTheMenuPoint)
{
    OpenBoard(kDeal + QStringLiteral("\n[Declarer \"S\"]\n[Contract \"3NT\"]\n"));
    CPBNGame& game = *m_doc.m_pCurGame;
    game.ReparsePlay();
    int played = 0;
    int refused = 0;
    for (CBVObject* leaf : Leaves()) {
        if (leaf->m_nId != CBVObject::ID_CARD || (played > 0 && refused > 0))
            continue;
        const CPoint centre = Centre(leaf->m_rect);
        CCardSelection card;
        ASSERT_TRUE(m_view.CardHitTest(&card, centre.x, centre.y));
        const bool legal = game.GetPlayState()->IsCardPlayable(card);
        if ((legal && played > 0) || (!legal && refused > 0))
            continue;
        m_view.m_bDragged = false;
        RightClick(Client(centre));
        EXPECT_EQ(m_view.GetContextMenuPoint(), Client(centre));
        const int tokens = game.GetTokenCount(TAG_PLAY);
        CCmdUI cmdUI(CEditingView::ID_PLAY_CARD);
        m_view.OnUpdatePlayCard(cmdUI);
        EXPECT_EQ(cmdUI.m_bEnabled, legal);
        m_view.OnPlayCard();
        EXPECT_EQ(game.GetTokenCount(TAG_PLAY) > tokens, legal);
        EXPECT_FALSE(m_view.GetDraggedCard().m_bSelected);
        ++(legal ? played : refused);
    }
    EXPECT_EQ(played, 1);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Play Card"));

    Open(QStringLiteral("pbn-real/ruter71.pbn"), 4);
    const CPlace other = FindPlace(CBVObject::ID_EVENT, 2);
    ASSERT_NE(other.object, nullptr);
    RightClick(Client(other.centre));
    CCmdUI select(CEditingView::ID_SELECT_BOARD);
    m_view.OnUpdateSelectBoard(select);
    EXPECT_TRUE(select.m_bEnabled);
    const int board = Layout().GetSlotBoard(2);
    m_view.OnSelectBoard();
    EXPECT_EQ(m_doc.m_nCurGame, board);
    CCmdUI again(CEditingView::ID_SELECT_BOARD);
    m_view.OnUpdateSelectBoard(again);
    EXPECT_FALSE(again.m_bEnabled);
}

// A card Play Card's update handler looked at (the menu's point) is not
// played by a later double click elsewhere; a double click on a legal card
// plays that card.
TEST_F(ViewMenusTest, DoubleClickPlaysOnlyTheCardItPicks)
{
    OpenBoard(kDeal + QStringLiteral("\n[Declarer \"S\"]\n[Contract \"3NT\"]\n"));
    CPBNGame& game = *m_doc.m_pCurGame;
    game.ReparsePlay();
    CPoint legal;
    bool found = false;
    for (CBVObject* leaf : Leaves()) {
        CCardSelection card;
        const CPoint centre = Centre(leaf->m_rect);
        if (leaf->m_nId == CBVObject::ID_CARD && m_view.CardHitTest(&card, centre.x, centre.y)
            && game.GetPlayState()->IsCardPlayable(card)) {
            legal = centre;
            found = true;
            break;
        }
    }
    ASSERT_TRUE(found);
    RightClick(Client(legal));
    CCmdUI cmdUI(CEditingView::ID_PLAY_CARD);
    m_view.OnUpdatePlayCard(cmdUI);
    ASSERT_TRUE(cmdUI.m_bEnabled);
    ASSERT_TRUE(m_view.GetDraggedCard().m_bSelected);
    const CPlace event = FindPlace(CBVObject::ID_EVENT);
    ASSERT_NE(event.object, nullptr);
    m_view.OnLButtonDblClk(Qt::NoModifier, Client(event.centre));
    EXPECT_EQ(game.GetTokenCount(TAG_PLAY), 0);
    m_view.OnLButtonDblClk(Qt::NoModifier, Client(legal));
    EXPECT_EQ(game.GetTokenCount(TAG_PLAY), 1);
}

} // namespace
