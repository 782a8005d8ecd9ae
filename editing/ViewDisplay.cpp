// The view's display commands: View > Show and Show All, Format >
// Preformatted, the colour switches, the zooms and Fit Window, the cloaked
// view and the debug views, Last Viewed, Page Down and Page Up.

#include "editing/EditingView.h"

#include "document/CmdUI.h"
#include "document/QuorvelDoc.h"
#include "document/ViewHost.h"
#include "model/MeasuredSizes.h"
#include "model/PBNGame.h"
#include "model/TextStore.h"
#include "platform/Profile.h"
#include "view/BVObject.h"

#include <array>

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kDebug = QStringLiteral("Debug");

// A command and the value it stands for in one of the tables below.
struct CCommandValue
{
    int id;
    int value;
};

// View > Show commands by their section's display bit.
constexpr std::array<CCommandValue, 8> kShowCommands{{
    {CEditingView::ID_SHOW_EVENT_COMMENTARY, 0x20},
    {CEditingView::ID_SHOW_DIAGRAM, 0x08},
    {CEditingView::ID_SHOW_DIAGRAM_COMMENTARY, 0x40},
    {CEditingView::ID_SHOW_AUCTION, 0x10},
    {CEditingView::ID_SHOW_AUCTION_COMMENTARY, 0x80},
    {CEditingView::ID_SHOW_PLAY, 0x01},
    {CEditingView::ID_SHOW_RESULTS, 0x02},
    {CEditingView::ID_SHOW_FINAL_COMMENTARY, 0x04},
}};
constexpr unsigned kAllShowBits = 0xFF;

// The zoom table, in menu order.
constexpr std::array<CCommandValue, 4> kZoomCommands{{
    {CEditingView::ID_ZOOM_100, 100},
    {CEditingView::ID_ZOOM_75, 75},
    {CEditingView::ID_ZOOM_50, 50},
    {CEditingView::ID_ZOOM_200, 200},
}};

// The value of a command in a table; 0 for a command the table lacks.
template <std::size_t N>
int ValueOfCommand(const std::array<CCommandValue, N>& table, int id)
{
    for (const CCommandValue& entry : table) {
        if (entry.id == id)
            return entry.value;
    }
    return 0;
}

// The preformatted mark of a commentary section in the board's display
// flags; 0 for the other sections.
unsigned PreformattedBit(int section)
{
    switch (section) {
    case SECTION_EVENT_COMMENTARY: return 0x1000;
    case SECTION_DIAGRAM_COMMENTARY: return 0x2000;
    case SECTION_AUCTION_COMMENTARY: return 0x4000;
    case SECTION_FINAL_COMMENTARY: return 0x8000;
    default: return 0;
    }
}

// The view flag a flag command flips and the profile value that keeps it.
struct CFlagCommand
{
    int id;
    std::uint32_t flag;
    const QString& section;
    const char* name;
};
const CFlagCommand* FindFlagCommand(int id)
{
    static const std::array<CFlagCommand, 3> commands{{
        {CEditingView::ID_VIEW_CLOAKED, VF_CLOAKED, kSettings, "ViewCloaked"},
        {CEditingView::ID_BOX_VIEW_OBJECTS, VF_BOX_OBJECTS, kDebug, "BoxViewObjects"},
        {CEditingView::ID_DEBUG_SCREEN_PAINTS, VF_DEBUG_PAINT, kDebug, "DebugPaint"},
    }};
    for (const CFlagCommand& command : commands) {
        if (command.id == id)
            return &command;
    }
    return nullptr;
}

} // namespace

unsigned CEditingView::ShowBitOfCommand(int id)
{
    return static_cast<unsigned>(ValueOfCommand(kShowCommands, id));
}

int CEditingView::ZoomOfCommand(int id)
{
    return ValueOfCommand(kZoomCommands, id);
}

// ---- View > Show ----

void CEditingView::OnUpdateViewShow(CCmdUI& cmdUI)
{
    const unsigned bit = ShowBitOfCommand(cmdUI.m_nID);
    const CPBNGame* game = GetDocument().m_pCurGame;
    cmdUI.SetCheck(game && bit != 0 && (game->m_dwFlags & bit) ? 1 : 0);
    cmdUI.Enable(game != nullptr && bit != 0 && SectionHasContent(game, bit));
}

void CEditingView::OnViewShow(int id, bool fromMenuOrKey)
{
    // A control that sends the command by its id does not switch sections.
    const unsigned bit = ShowBitOfCommand(id);
    if (!fromMenuOrKey || bit == 0)
        return;
    ToggleSection(bit);
}

void CEditingView::OnViewShowAll()
{
    CQuorvelDoc& doc = GetDocument();
    CPBNGame* game = doc.m_pCurGame;
    if (!game)
        return;
    const bool hide = (game->m_dwFlags & kAllShowBits) == kAllShowBits;
    CTextStore snapshot;
    doc.MakeSnapshot(snapshot, hide ? QStringLiteral("Hide All") : QStringLiteral("Show All"), CQuorvelDoc::SNAP_BOARD,
                     doc.m_nCurGame);
    doc.PushUndo(snapshot);
    if (hide) {
        // A section without content keeps its bit: it shows again by itself
        // once it has something to show.
        for (unsigned bit = 1; bit <= 0x80; bit <<= 1) {
            if (SectionHasContent(game, bit))
                game->m_dwFlags &= ~bit;
        }
    } else {
        game->m_dwFlags |= kAllShowBits;
    }
    AfterDisplayChange();
}

void CEditingView::AfterDisplayChange()
{
    CQuorvelDoc& doc = GetDocument();
    if (CPBNGame* game = doc.m_pCurGame) {
        DropMeasuredSizes(*game);
    }
    doc.SetModifiedFlag();
    CViewHost::Current().UpdateAllViews(doc, 0);
    BuildSelectionRegion();
    if (m_viewFlags & VF_FULL_SCREEN)
        FitZoomToScreen(true);
}

// ---- Format > Preformatted ----

void CEditingView::OnUpdateFormatPreformatted(CCmdUI& cmdUI)
{
    const CQuorvelDoc& doc = GetDocument();
    const unsigned bit = PreformattedBit(doc.m_selection.m_nSection);
    cmdUI.Enable(doc.m_pCurGame != nullptr && bit != 0);
    cmdUI.SetCheck(doc.m_pCurGame && (doc.m_pCurGame->m_dwFlags & bit) && bit != 0 ? 1 : 0);
}

void CEditingView::OnFormatPreformatted()
{
    CQuorvelDoc& doc = GetDocument();
    CPBNGame* game = doc.m_pCurGame;
    const int section = doc.m_selection.m_nSection;
    const unsigned bit = PreformattedBit(section);
    if (!game || bit == 0)
        return;
    const QString label = QStringLiteral("%1 %2 Preformatted")
                              .arg((game->m_dwFlags & bit) ? QStringLiteral("Clear") : QStringLiteral("Set"),
                                   GetSectionName(SectionDisplayBit(section)));
    CTextStore snapshot;
    doc.MakeSnapshot(snapshot, label, CQuorvelDoc::SNAP_BOARD, doc.m_nCurGame);
    doc.PushUndo(snapshot);
    game->m_dwFlags ^= bit;
    // The commentary is measured again in its new font.
    if (CTextLayout* layout = GetCommentary(section))
        layout->m_nLaidOut = 0;
    AfterDisplayChange();
    RefreshCharMapFont();
}

// ---- View > Color ----

void CEditingView::OnViewColor(int id)
{
    static const char* const kNames[3] = {"ViewColorScreen", "ViewColorPrinter", "ViewColorClipboard"};
    const int mode = id - ID_COLOR_SCREEN;
    if (mode < OUTPUT_SCREEN || mode > OUTPUT_CLIPBOARD)
        return;
    bool& on = m_bColor[mode];
    on = !on;
    CProfile::WriteInt(kSettings, QString::fromLatin1(kNames[mode]), on ? 1 : 0);
    if (mode == OUTPUT_SCREEN) {
        GetWindow().Invalidate();
        m_viewFlags |= VF_OLE_UPDATE;
        RefreshCharMapFont();
    }
}

void CEditingView::OnUpdateViewColor(CCmdUI& cmdUI)
{
    const int mode = cmdUI.m_nID - ID_COLOR_SCREEN;
    cmdUI.Enable(mode >= OUTPUT_SCREEN && mode <= OUTPUT_CLIPBOARD);
    cmdUI.SetCheck(mode >= OUTPUT_SCREEN && mode <= OUTPUT_CLIPBOARD && m_bColor[mode] ? 1 : 0);
}

// ---- View > Zoom ----

void CEditingView::OnViewZoom(int id, bool fromMenuOrKey)
{
    const int zoom = ZoomOfCommand(id);
    if (!fromMenuOrKey || zoom == 0)
        return;
    m_viewFlags &= ~std::uint32_t(VF_ZOOM_FIT);
    m_nZoom = zoom;
    CProfile::WriteInt(kSettings, QStringLiteral("Zoom"), zoom);
    GetWindow().SetStatusText(QStringLiteral("Zoom=%1%").arg(zoom));
    RelayoutForZoom();
}

void CEditingView::OnUpdateViewZoom(CCmdUI& cmdUI)
{
    const int zoom = ZoomOfCommand(cmdUI.m_nID);
    cmdUI.Enable(zoom != 0);
    // Fit Window has no fixed zoom to check.
    cmdUI.SetCheck(zoom != 0 && zoom == m_nZoom && !(m_viewFlags & VF_ZOOM_FIT) ? 1 : 0);
}

void CEditingView::OnViewZoomFit()
{
    m_viewFlags |= VF_ZOOM_FIT;
    CProfile::WriteInt(kSettings, QStringLiteral("Zoom"), 0);
    // The next layout finds the zoom that fits the window.
    RelayoutForZoom();
}

void CEditingView::RelayoutForZoom()
{
    // The current board's measured sizes belong to the old zoom.
    const CPoint scroll = GetWindow().GetScrollPosition();
    CQuorvelDoc& doc = GetDocument();
    if (CPBNGame* game = doc.GetGame(doc.m_nCurGame))
        doc.InvalidateGameLayout(*game);
    OnUpdate(nullptr, 0, 0);
    GetWindow().Invalidate();
    if (GetWindow().GetScrollPosition() != scroll)
        NoteScrollPosition();
}

void CEditingView::OnUpdateViewZoomFit(CCmdUI& cmdUI)
{
    cmdUI.Enable(true);
    cmdUI.SetCheck((m_viewFlags & VF_ZOOM_FIT) ? 1 : 0);
}

// ---- View > Cloaked and the debug views ----

void CEditingView::OnViewFlagCommand(int id)
{
    const CFlagCommand* command = FindFlagCommand(id);
    if (!command)
        return;
    m_viewFlags ^= command->flag;
    CProfile::WriteInt(command->section, QString::fromLatin1(command->name), (m_viewFlags & command->flag) ? 1 : 0);
    // Screen paints are read by the next paint; the others change what the
    // page shows.
    if (command->flag != VF_DEBUG_PAINT)
        GetWindow().Invalidate();
}

void CEditingView::OnUpdateViewFlagCommand(CCmdUI& cmdUI)
{
    const CFlagCommand* command = FindFlagCommand(cmdUI.m_nID);
    cmdUI.Enable(command != nullptr);
    cmdUI.SetCheck(command && (m_viewFlags & command->flag) ? 1 : 0);
}

// ---- Fullscreen > Last Viewed ----

void CEditingView::OnLastViewed()
{
    CQuorvelDoc& doc = GetDocument();
    const int board = m_nPrevPaintedBoard;
    if (board >= 0 && board < doc.GetGameCount() && board != doc.m_nCurGame)
        doc.SetCurrentBoard(board, SCB_SELECT);
}

void CEditingView::OnUpdateLastViewed(CCmdUI& cmdUI)
{
    const CQuorvelDoc& doc = GetDocument();
    cmdUI.Enable(m_nPrevPaintedBoard >= 0 && m_nPrevPaintedBoard < doc.GetGameCount()
                 && m_nPrevPaintedBoard != doc.m_nCurGame);
}

// ---- View > Page Down and Page Up ----

namespace {

// The page a paging command goes to from the view's page; -1 when none.
int PagingTarget(CQuorvelView& view, int step)
{
    if (view.GetWindow().IsInPlaceActive())
        return -1;
    const CPageList& pages = view.GetPageList();
    const int current = view.GetScreenLayout().m_nPage;
    const int target = current + step;
    if (step < 0 && current < 1)
        return -1;
    return target >= 0 && target < static_cast<int>(pages.m_pages.size()) ? target : -1;
}

void GoToPage(CQuorvelView& view, int page)
{
    if (page < 0)
        return;
    const std::vector<int>& boards = view.GetPageList().m_pages[static_cast<std::size_t>(page)].m_boards;
    view.GetDocument().SetCurrentBoard(boards.empty() ? -1 : boards.front(), SCB_NAVIGATE);
}

} // namespace

void CEditingView::OnPageDown()
{
    GoToPage(*this, PagingTarget(*this, +1));
}

void CEditingView::OnPageUp()
{
    GoToPage(*this, PagingTarget(*this, -1));
}

void CEditingView::OnUpdatePageDown(CCmdUI& cmdUI)
{
    cmdUI.Enable(PagingTarget(*this, +1) >= 0);
}

void CEditingView::OnUpdatePageUp(CCmdUI& cmdUI)
{
    cmdUI.Enable(PagingTarget(*this, -1) >= 0);
}
