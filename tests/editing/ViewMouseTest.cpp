// The board view's mouse on real files laid out into pages: what the hit test
// finds under a point of each kind, which slot a point lies on, what a click
// on each part runs (through recording dialog and engine hosts), the edge
// auto-scroll of a selecting drag, the commentary dispatch, View > Next To
// Play and the help contexts.

#include "ViewMouseFixture.h"

namespace {

using namespace ViewMouseTesting;

// Every kind a real page lays out is found under a point of it, with its
// object, also when the window is scrolled.
TEST_F(ViewMouseTest, HitTestFindsEveryPartOfRealPages)
{
    struct CCase
    {
        const char* file;
        int style;
        std::vector<int> kinds;
        std::function<void(CQuorvelDoc&)> setup;
    };
    const std::vector<CCase> cases = {
        // Two-by-two boards with results and score tables.
        {"pbn-real/ruter71.pbn", 4, {0, 2, 7, 10, 11, 12, 13}, {}},
        // The page header and footer (the header takes the boards' event).
        {"pbn-real/ruter71.pbn", 1, {18, 20},
         [](CQuorvelDoc& doc) {
             doc.m_dwOptions |= QVO_PAGEHEADER;
             doc.m_pageFooter.SetText(0, 1, QStringLiteral("Page %n of %N"));
         }},
        // Double-dummy tables under the diagrams.
        {"pbn-real/Hazlemere_Trophy.pbn", 1, {0, 12, 13, 17}, {}},
        // The hand-record page and its title box.
        {"pbn-real/Wed_Individual.pbn", 18, {19}, {}},
        // A played board with its auction, calls, play and notes.
        {"pbn-real/Schiphol.pbn", 1, {0, 4, 6, 12, 13, 14, 15, 22}, {}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(m_doc.OnOpenDocument(TestDataPath(QString::fromLatin1(c.file))));
        if (c.setup)
            c.setup(m_doc);
        m_doc.m_nLayoutKind = c.style;
        m_doc.ClearCachedLayoutSizes();
        m_view.OnUpdate(nullptr, 0, 0);
        for (CPoint scroll : {CPoint{0, 0}, CPoint{7, 23}}) {
            m_window->m_scroll = scroll;
            for (int kind : c.kinds) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " scroll " << scroll.y);
                const CPlace place = FindPlace(kind);
                ASSERT_NE(place.object, nullptr);
                CEditingView::CHitInfo hit;
                EXPECT_EQ(m_view.HitTest(hit, Client(place.centre).x(), Client(place.centre).y()), kind);
                EXPECT_EQ(hit.m_nIndex, place.object->GetIndexInParent());
            }
        }
        m_window->m_scroll = CPoint{};
    }
}

// Markers answer before the board under them; nothing is hit beside the
// page's content; full screen hits nothing anywhere.
TEST_F(ViewMouseTest, MarkersMarginsAndFullScreen)
{
    Open(QStringLiteral("pbn-real/ruter71.pbn"), 4);
    const CQuorvelViewTypes::CBoardData* current = m_view.GetBoardData();
    ASSERT_NE(current, nullptr);
    ASSERT_FALSE(current->m_showHide.empty());
    for (std::size_t i = 0; i < current->m_showHide.size(); ++i) {
        CEditingView::CHitInfo hit;
        const QPoint at = Client(Centre(current->m_showHide[i].m_rect));
        EXPECT_EQ(m_view.HitTest(hit, at.x(), at.y()), CEditingView::HIT_SHOWHIDE);
        EXPECT_EQ(hit.m_nIndex, static_cast<int>(i));
        EXPECT_EQ(hit.m_pObject, nullptr);
    }
    CEditingView::CHitInfo hit;
    const CRect& content = Layout().m_rcContentDevice;
    EXPECT_EQ(m_view.HitTest(hit, content.left - 3, content.bottom + 3), CEditingView::HIT_NOTHING);
    EXPECT_EQ(hit.m_nSlot, -1);

    m_view.m_viewFlags |= VF_FULL_SCREEN;
    const CPlace event = FindPlace(0);
    EXPECT_EQ(event.object, nullptr);
    const QPoint at = Client(Centre(m_view.GetBoardData()->m_root.m_rect));
    EXPECT_EQ(m_view.HitTest(hit, at.x(), at.y()), CEditingView::HIT_NOTHING);
}

// Each slot's board answers for its own area, scrolled or not.
TEST_F(ViewMouseTest, FindBoardAtEverySlot)
{
    Open(QStringLiteral("pbn-real/ruter71.pbn"), 4);
    ASSERT_EQ(Layout().GetSlotCount(), 4);
    for (CPoint scroll : {CPoint{0, 0}, CPoint{0, 40}}) {
        m_window->m_scroll = scroll;
        for (int slot = 0; slot < 4; ++slot) {
            const QPoint at = Client(Centre(Layout().GetSlotData(slot)->m_root.m_rect));
            EXPECT_EQ(m_view.FindBoardAt(at.x(), at.y()), slot);
        }
        EXPECT_EQ(m_view.FindBoardAt(-5, -5), -1);
    }
}

// A click on another board only makes it current; the next click acts on
// the part under it.
TEST_F(ViewMouseTest, ClickOnAnotherBoardSelectsItThenActs)
{
    Open(QStringLiteral("pbn-real/ruter71.pbn"), 4);
    ASSERT_EQ(m_doc.m_nCurGame, 0);
    const std::size_t undoSteps = m_doc.m_undo.size();
    const CPlace results = FindPlace(CBVObject::ID_RESULTS, 3);
    ASSERT_NE(results.object, nullptr);
    Click(results.centre);
    EXPECT_EQ(m_doc.m_nCurGame, Layout().GetSlotBoard(3));
    EXPECT_EQ(m_view.m_nCurrentSlot, 3);
    EXPECT_EQ(m_engines.m_scoreTables, 0);
    EXPECT_TRUE(m_host.m_editorBoards.empty());
    EXPECT_EQ(m_doc.m_undo.size(), undoSteps);
    // The board is current now: the score table opens.
    Click(FindPlace(CBVObject::ID_RESULTS, 3).centre);
    EXPECT_EQ(m_engines.m_scoreTables, 1);
    // The event opens the board editor on it.
    Click(FindPlace(CBVObject::ID_EVENT, 3).centre);
    ASSERT_EQ(m_host.m_editorBoards.size(), 1u);
    EXPECT_EQ(m_host.m_editorBoards[0], m_doc.m_pCurGame);
}

// What a click on each part of the current board runs.
TEST_F(ViewMouseTest, ClicksRunTheirCommands)
{
    Open(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn"), 1);
    Click(FindPlace(CBVObject::ID_DDA).centre);
    EXPECT_EQ(m_engines.m_doubleDummy, 1);
    // Results without a score table open the editor.
    Open(QStringLiteral("pbn-real/Schiphol.pbn"), 1);
    for (int kind : {CBVObject::ID_RESULTS, CBVObject::ID_AUCTION, CBVObject::ID_PLAY, CBVObject::ID_CALL,
                     CBVObject::ID_PLAY_CARD}) {
        SCOPED_TRACE(kind);
        m_host.m_editorBoards.clear();
        const CPlace place = FindPlace(kind);
        ASSERT_NE(place.object, nullptr);
        Click(place.centre);
        EXPECT_EQ(m_host.m_editorBoards.size(), 1u);
    }
    // Hands and cards open nothing on a click.
    m_host.m_editorBoards.clear();
    Click(FindPlace(CBVObject::ID_CARD).centre);
    EXPECT_TRUE(m_host.m_editorBoards.empty());

    // Furniture: the footer's and the title box's settings; the header nothing.
    Open(QStringLiteral("pbn-real/ruter71.pbn"), 4);
    m_doc.m_dwOptions |= QVO_PAGEHEADER;
    m_doc.m_pageFooter.SetText(0, 1, QStringLiteral("Page %n of %N"));
    m_view.OnUpdate(nullptr, 0, 0);
    Click(FindPlace(CBVObject::ID_PAGE_HEADER).centre);
    Click(FindPlace(CBVObject::ID_PAGE_FOOTER).centre);
    EXPECT_EQ(m_host.m_footerSheets, 1);
    EXPECT_EQ(m_host.m_titleDialogs, 0);
    EXPECT_TRUE(m_host.m_editorBoards.empty());
    Open(QStringLiteral("pbn-real/Wed_Individual.pbn"), 18);
    Click(FindPlace(CBVObject::ID_TITLE_BOX).centre);
    EXPECT_EQ(m_host.m_titleDialogs, 1);
}

// A marker click hides its section as one undo step, and shows it again.
TEST_F(ViewMouseTest, MarkerClickTogglesItsSection)
{
    Open(QStringLiteral("pbn-real/Schiphol.pbn"), 1);
    const auto& markers = m_view.GetBoardData()->m_showHide;
    const auto it = std::find_if(markers.begin(), markers.end(),
                                 [](const auto& m) { return m.m_nBit == QVF_SHOW_AUCTION; });
    ASSERT_NE(it, markers.end());
    const CPoint at = Centre(it->m_rect);
    ASSERT_TRUE(m_doc.m_pCurGame->m_dwFlags & QVF_SHOW_AUCTION);
    Click(at);
    EXPECT_FALSE(m_doc.m_pCurGame->m_dwFlags & QVF_SHOW_AUCTION);
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Hide Auction"));
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_EQ(FindPlace(CBVObject::ID_CALL).object, nullptr);
    Click(at);
    EXPECT_TRUE(m_doc.m_pCurGame->m_dwFlags & QVF_SHOW_AUCTION);
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Show Auction"));
    m_doc.OnEditUndo();
    EXPECT_FALSE(m_doc.m_pCurGame->m_dwFlags & QVF_SHOW_AUCTION);
}

// In full screen every click goes to the next board, until the last.
TEST_F(ViewMouseTest, FullScreenClickGoesToTheNextBoard)
{
    Open(QStringLiteral("pbn-real/ruter71.pbn"), 1);
    m_view.m_viewFlags |= VF_FULL_SCREEN;
    const CPoint anywhere = Centre(m_view.GetBoardData()->m_root.m_rect);
    Click(anywhere);
    EXPECT_EQ(m_doc.m_nCurGame, 1);
    m_doc.SetCurrentBoard(m_doc.GetGameCount() - 1, SCB_NAVIGATE);
    Click(anywhere);
    EXPECT_EQ(m_doc.m_nCurGame, m_doc.GetGameCount() - 1);
    EXPECT_TRUE(m_host.m_editorBoards.empty());
}

// A press in commentary goes to the text side; when a selection begins the
// view holds the mouse for it, moves extend it, the release ends it. A
// double click selects by words.
TEST_F(ViewMouseTest, CommentaryClicksReachTheTextSide)
{
    Open(QStringLiteral("pbn-real/Schiphol.pbn"), 1);
    m_window->m_scroll = CPoint{5, 30};
    int kind = -1;
    const CPlace commentary = FindCommentary(kind);
    ASSERT_NE(commentary.object, nullptr);
    const QPoint page(commentary.centre.x, commentary.centre.y);

    // No selection begins: nothing is held.
    m_view.m_bAnswer = false;
    m_view.OnLButtonDown(Qt::NoModifier, Client(commentary.centre));
    ASSERT_EQ(m_view.m_clicks.size(), 1u);
    EXPECT_EQ(m_view.m_nDragState, CEditingView::HIT_NOTHING);
    m_view.OnMouseMove(Qt::NoModifier, Client(commentary.centre) + QPoint(3, 0));
    EXPECT_TRUE(m_view.m_dragPoints.empty());
    m_view.OnLButtonUp(Qt::NoModifier, Client(commentary.centre));
    EXPECT_EQ(m_view.m_ends, 0);

    m_view.m_bAnswer = true;
    m_view.OnLButtonDown(Qt::ShiftModifier, Client(commentary.centre));
    ASSERT_EQ(m_view.m_clicks.size(), 2u);
    const CDispatchView::CCall& call = m_view.m_clicks[1];
    EXPECT_EQ(call.kind, kind);
    EXPECT_EQ(call.slot, m_view.m_nCurrentSlot);
    EXPECT_EQ(call.point, page);
    EXPECT_TRUE(call.shift);
    EXPECT_EQ(m_view.m_nDragState, kind);
    EXPECT_EQ(m_view.m_nDragSlot, m_view.m_nCurrentSlot);
    EXPECT_TRUE(m_view.m_viewFlags & CEditingView::VF_MOUSE_SELECTING);
    m_view.OnMouseMove(Qt::NoModifier, Client(commentary.centre) + QPoint(3, 1));
    ASSERT_EQ(m_view.m_dragPoints.size(), 1u);
    EXPECT_EQ(m_view.m_dragPoints[0], page + QPoint(3, 1));
    m_view.OnLButtonUp(Qt::NoModifier, Client(commentary.centre));
    EXPECT_EQ(m_view.m_ends, 1);
    EXPECT_EQ(m_view.m_nDragState, CEditingView::HIT_NOTHING);
    EXPECT_EQ(m_view.m_nDragSlot, -1);
    EXPECT_FALSE(m_view.m_viewFlags & CEditingView::VF_MOUSE_SELECTING);

    m_view.OnLButtonDblClk(Qt::NoModifier, Client(commentary.centre));
    ASSERT_EQ(m_view.m_doubleClicks.size(), 1u);
    EXPECT_FALSE(m_view.m_doubleClicks[0].shift);
    EXPECT_EQ(m_view.m_nDragState, kind);
    EXPECT_TRUE(m_view.m_viewFlags & CEditingView::VF_SELECT_WORDS);
    m_view.OnLButtonUp(Qt::NoModifier, Client(commentary.centre));
    EXPECT_FALSE(m_view.m_viewFlags & (CEditingView::VF_SELECT_WORDS | CEditingView::VF_MOUSE_SELECTING));
    // Clicks elsewhere never reach the text side.
    Click(FindPlace(CBVObject::ID_AUCTION).centre);
    EXPECT_EQ(m_view.m_clicks.size(), 2u);
}

// While a selection drag lasts, a point within 16 pixels of an edge scrolls
// 8 pixels towards it and the timer keeps scrolling while the pointer rests
// there; the release stops both.
TEST_F(ViewMouseTest, SelectionDragScrollsAtTheEdge)
{
    Open(QStringLiteral("pbn-real/Schiphol.pbn"), 1);
    m_view.m_bAnswer = true;
    int kind = -1;
    m_view.OnLButtonDown(Qt::NoModifier, Client(FindCommentary(kind).centre));
    ASSERT_NE(kind, -1);
    ASSERT_EQ(m_view.m_nDragState, kind);
    const CRect client = m_window->GetClientRect();
    const int midX = client.Width() / 2;
    const int midY = client.Height() / 2;
    struct CEdge
    {
        QPoint point;
        CPoint scrolled;
    };
    const std::vector<CEdge> edges = {
        {QPoint(midX, midY), CPoint{40, 40}},
        {QPoint(midX, client.bottom - 16), CPoint{40, 48}},
        {QPoint(midX, client.bottom - 17), CPoint{40, 40}},
        {QPoint(15, 15), CPoint{32, 32}},
        {QPoint(16, 16), CPoint{40, 40}},
        {QPoint(client.right - 1, midY), CPoint{48, 40}},
    };
    for (const CEdge& e : edges) {
        m_window->m_scroll = CPoint{40, 40};
        m_view.OnMouseMove(Qt::NoModifier, e.point);
        EXPECT_EQ(m_window->m_scroll, e.scrolled) << e.point.x() << "," << e.point.y();
    }
    ASSERT_EQ(m_window->m_timers.count(CEditingView::IDT_AUTOSCROLL), 1u);
    EXPECT_EQ(m_window->m_timers[CEditingView::IDT_AUTOSCROLL], 10);
    // The pointer rests at the bottom edge: each tick scrolls again and
    // extends the selection to the point now under it.
    m_window->m_scroll = CPoint{40, 40};
    const QPoint bottom(midX, client.bottom - 2);
    m_view.OnMouseMove(Qt::NoModifier, bottom);
    m_view.m_dragPoints.clear();
    m_view.OnTimer(CEditingView::IDT_AUTOSCROLL);
    EXPECT_EQ(m_window->m_scroll, (CPoint{40, 56}));
    ASSERT_EQ(m_view.m_dragPoints.size(), 1u);
    EXPECT_EQ(m_view.m_dragPoints[0], bottom + QPoint(40, 56));
    m_view.OnLButtonUp(Qt::NoModifier, bottom);
    m_view.OnTimer(CEditingView::IDT_AUTOSCROLL);
    EXPECT_EQ(m_window->m_timers.count(CEditingView::IDT_AUTOSCROLL), 0u);
    EXPECT_EQ(m_window->m_scroll, (CPoint{40, 56}));
    // Without a selection under way the edge scrolls nothing.
    m_view.OnMouseMove(Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(m_window->m_scroll, (CPoint{40, 56}));
}

// A double click on a card plays it when it is that seat's turn; any other
// card stays where it is.
TEST_F(ViewMouseTest, DoubleClickPlaysALegalCard)
{
    OpenBoard(kDeal + QStringLiteral("\n[Declarer \"S\"]\n[Contract \"3NT\"]\n"));
    CPBNGame& game = *m_doc.m_pCurGame;
    game.ReparsePlay();
    const int next = game.GetPlayState()->m_nNextPlayer;
    ASSERT_GE(next, 0);
    int playable = 0;
    int refused = 0;
    for (CBVObject* leaf : Leaves()) {
        if (leaf->m_nId != CBVObject::ID_CARD || (playable > 0 && refused > 0))
            continue;
        CCardSelection card;
        const CPoint centre = Centre(leaf->m_rect);
        ASSERT_TRUE(m_view.CardHitTest(&card, centre.x, centre.y));
        const bool legal = game.GetPlayState()->IsCardPlayable(card);
        if ((legal && playable > 0) || (!legal && refused > 0))
            continue;
        const int tokens = game.GetTokenCount(TAG_PLAY);
        m_view.OnLButtonDblClk(Qt::NoModifier, Client(centre));
        if (legal) {
            EXPECT_EQ(card.m_nSeat, next);
            EXPECT_GT(game.GetTokenCount(TAG_PLAY), tokens);
            EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Play Card"));
            ++playable;
        } else {
            EXPECT_EQ(game.GetTokenCount(TAG_PLAY), tokens);
            ++refused;
        }
    }
    EXPECT_EQ(playable, 1);
    EXPECT_EQ(refused, 1);
}

// Next To Play: on only when a seat is to play, with one of three messages
// otherwise; off always.
TEST_F(ViewMouseTest, NextToPlayMessages)
{
    const QString deal = kDeal + QStringLiteral("\n");
    struct CCase
    {
        QString tags;
        QString message;
        int helpId;
    };
    const std::vector<CCase> cases = {
        {QStringLiteral("[Deal \"N:AKQJ.T98.765.432 - - -\"]\n[Declarer \"S\"]\n[Contract \"3NT\"]\n"),
         QStringLiteral("Invalid or incomplete deal."), 125},
        {deal, QStringLiteral("The player next to play cannot be determined.  Check contract and declarer."), 136},
        {deal + QStringLiteral("[Declarer \"S\"]\n[Contract \"3NT\"]\n"), QString(), 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.tags.toStdString());
        OpenBoard(c.tags);
        m_view.m_nNextToPlay = 0;
        m_reporter.messages.clear();
        m_view.OnViewNextToPlay();
        CCmdUI state(CEditingView::ID_VIEW_NEXT_TO_PLAY);
        m_view.OnUpdateViewNextToPlay(state);
        EXPECT_TRUE(state.m_bEnabled);
        if (c.helpId == 0) {
            EXPECT_TRUE(m_reporter.messages.empty());
            EXPECT_EQ(state.m_nCheck, 1);
            // Play every card: then the play is complete.
            for (int i = 0; i < 52; ++i) {
                CPlayState& play = *m_doc.m_pCurGame->GetPlayState();
                CCardSelection card;
                card.m_bSelected = 1;
                card.m_nSeat = play.m_nNextPlayer;
                for (int code = 0; code < 52 && card.m_nCard < 0; ++code) {
                    card.m_nCard = code;
                    if (!play.IsCardPlayable(card))
                        card.m_nCard = -1;
                }
                ASSERT_TRUE(m_doc.PlayCard(card)) << i;
            }
            m_view.OnViewNextToPlay();
            EXPECT_EQ(m_view.m_nNextToPlay, 0);
            m_view.OnViewNextToPlay();
            ASSERT_EQ(m_reporter.messages.size(), 1u);
            EXPECT_EQ(m_reporter.messages[0].text, QStringLiteral("The play section is already complete."));
            EXPECT_EQ(m_reporter.messages[0].helpId, 137);
        } else {
            ASSERT_EQ(m_reporter.messages.size(), 1u);
            EXPECT_EQ(m_reporter.messages[0].text, c.message);
            EXPECT_EQ(m_reporter.messages[0].helpId, c.helpId);
            EXPECT_TRUE(m_reporter.messages[0].type & MB_HELP);
        }
        EXPECT_EQ(m_view.m_nNextToPlay, 0);
        // Off works whatever the board says.
        m_view.m_nNextToPlay = 1;
        m_view.OnViewNextToPlay();
        EXPECT_EQ(m_view.m_nNextToPlay, 0);
    }
    m_doc.DeleteContents();
    CCmdUI state(CEditingView::ID_VIEW_NEXT_TO_PLAY);
    m_view.OnUpdateViewNextToPlay(state);
    EXPECT_FALSE(state.m_bEnabled);
}

// The repaint helpers invalidate the window over what changed, moved by the
// scroll position: a section's box, or from its top to the content's bottom;
// a marker's strip; the page header and footer to the window's edge.
TEST_F(ViewMouseTest, RepaintHelpersInvalidateWhatChanged)
{
    Open(QStringLiteral("pbn-real/ruter71.pbn"), 1);
    m_doc.m_dwOptions |= QVO_PAGEHEADER;
    m_doc.m_pageFooter.SetText(0, 1, QStringLiteral("Page %n of %N"));
    m_view.OnUpdate(nullptr, 0, 0);
    m_window->m_scroll = CPoint{3, 10};
    const auto shifted = [](CRect r) { return CRect{r.left - 3, r.top - 10, r.right - 3, r.bottom - 10}; };
    const CQuorvelViewTypes::CBoardData& data = *m_view.GetBoardData();
    const CRect board = data.m_root.m_rect;
    const CRect results = data.m_root.GetChild(SECTION_RESULTS).m_rcAlt;
    const CRect diagram = data.m_root.GetChild(SECTION_DIAGRAM).m_rcAlt;
    const CRect content = Layout().m_rcContentDevice;
    const CRect client = m_window->GetClientRect();
    ASSERT_FALSE(results.IsEmpty());
    const auto marker = std::find_if(data.m_showHide.begin(), data.m_showHide.end(),
                                     [](const auto& m) { return m.m_nBit == QVF_SHOW_RESULTS; });
    ASSERT_NE(marker, data.m_showHide.end());
    const CRect header = Layout().m_pageHeader.m_rect;
    const CRect footer = Layout().m_pageFooter.m_rect;
    ASSERT_FALSE(header.IsEmpty());
    ASSERT_FALSE(footer.IsEmpty());

    struct CCase
    {
        const char* what;
        std::function<void()> call;
        CRect expected;
    };
    const std::vector<CCase> cases = {
        {"results only", [&] { m_view.InvalidateSection(SECTION_RESULTS, true); },
         shifted(CRect{board.left, results.top, std::max(board.right, results.right), results.bottom})},
        {"results to the bottom", [&] { m_view.InvalidateSection(SECTION_RESULTS, false); },
         shifted(CRect{content.left, results.top, std::max(content.right, results.right), content.bottom})},
        {"diagram and the line below", [&] { m_view.InvalidateSection(SECTION_DIAGRAM, true); },
         shifted(CRect{board.left, diagram.top, std::max(board.right, diagram.right), diagram.bottom + 1})},
        {"results marker", [&] { m_view.InvalidateShowHideMark(SECTION_RESULTS); },
         shifted(CRect{marker->m_rect.left - 9, marker->m_rect.top, marker->m_rect.left, marker->m_rect.bottom})},
        {"page header", [&] { m_view.InvalidatePageHeader(); },
         CRect{client.left, client.top, client.right, header.bottom - 10}},
        {"page footer", [&] { m_view.InvalidatePageFooter(); },
         CRect{client.left, footer.top - 10, client.right, client.bottom}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_window->m_invalidated.clear();
        c.call();
        ASSERT_EQ(m_window->m_invalidated.size(), 1u);
        EXPECT_EQ(m_window->m_invalidated[0], c.expected);
    }
    // The hand-record page repaints its diagrams only.
    m_doc.m_nLayoutKind = 18;
    m_view.OnUpdate(nullptr, 0, 0);
    m_window->m_invalidated.clear();
    m_view.InvalidateSection(SECTION_RESULTS, true);
    EXPECT_TRUE(m_window->m_invalidated.empty());
}

// Help: the part under the point, the two-up pages as one topic, full
// screen's own topic for both.
TEST_F(ViewMouseTest, HelpContexts)
{
    Open(QStringLiteral("pbn-real/ruter71.pbn"), 4);
    const CPlace results = FindPlace(CBVObject::ID_RESULTS);
    EXPECT_EQ(m_view.OnHelpHitTest(Client(results.centre)), 0xE0007u);
    EXPECT_EQ(m_view.OnHelpHitTest(QPoint(-5, -5)), 0xE0015u);
    EXPECT_EQ(m_view.OnHelp(), 0u);
    m_doc.m_nLayoutKind = 20;
    EXPECT_EQ(m_view.OnHelpHitTest(Client(results.centre)), 0xE0017u);
    m_view.m_viewFlags |= VF_FULL_SCREEN;
    EXPECT_EQ(m_view.OnHelpHitTest(Client(results.centre)), 0x180A1u);
    EXPECT_EQ(m_view.OnHelp(), 0x180A1u);
}

} // namespace
