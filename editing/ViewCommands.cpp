// Repaints of one section, the page header and the page footer; View > Next
// To Play; the help contexts of the board view.

#include "editing/EditingView.h"

#include "document/CmdUI.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "model/PlayState.h"
#include "platform/Reporter.h"
#include "view/BVObject.h"

#include <algorithm>

namespace {

// The styles whose boards flow down the columns of a page.
bool IsFlowingStyle(int style)
{
    return (style >= 8 && style <= 11) || style == 60;
}

// The messages of Next To Play when no seat is to play; each is also its
// help id.
enum : int {
    IDS_INVALID_DEAL = 125,
    IDS_NEXT_PLAYER_UNKNOWN = 136,
    IDS_PLAY_COMPLETE = 137,
};

// Help contexts of the board view: View > Full Screen's topic, and the
// parts of a page by hit kind, and the two-up board-prep pages as a whole.
constexpr unsigned kFullScreenHelp = 0x180A1;
constexpr unsigned kHitHelpBase = 0xE0000;
constexpr unsigned kBoardPrepHelp = 0xE0017;

} // namespace

// ---- Repaint helpers ----

void CEditingView::InvalidateSection(int section, bool changedPartOnly)
{
    InvalidateSectionArea(section, !changedPartOnly, false);
}

void CEditingView::InvalidateSectionArea(int section, bool toBottom, bool markOle)
{
    const int style = GetDocument().m_nLayoutKind;
    // The hand-record page repaints only its diagrams this way.
    if (style == 18 && section != SECTION_DIAGRAM)
        return;
    CBoardData* data = GetBoardData();
    if (!data || section < 0 || section >= SECTION_COUNT || section >= data->m_root.GetChildCount())
        return;
    const CBVObject& object = data->m_root.GetChild(section);
    const CRect box = (object.m_dwFlags & CBVObject::BVF_ALTRECT) ? object.m_rcAlt : object.m_rect;
    CLayoutContext& layout = GetScreenLayout();
    CRect area = toBottom ? layout.m_rcContentDevice : data->m_root.m_rect;
    area.top = box.top;
    if (style == 18) {
        area.left = box.left - 1;
        area.right = box.right + 1;
    }
    area.right = std::max(area.right, box.right);
    if (!toBottom) {
        area.bottom = style == 18 ? box.bottom + 1 : box.bottom;
        if (section == SECTION_DIAGRAM)
            ++area.bottom;
    }
    const CPoint scroll = GetWindow().GetScrollPosition();
    auto invalidate = [&](const CRect& r) {
        GetWindow().InvalidateRect(CRect{r.left - scroll.x, r.top - scroll.y, r.right - scroll.x, r.bottom - scroll.y});
    };
    invalidate(area);
    // A flowing page moves the boards of the later columns too.
    if (toBottom && IsFlowingStyle(style)) {
        int lastColumn = 0;
        for (int column = 0; column < 4; ++column) {
            if (layout.m_nColumnCounts[static_cast<std::size_t>(column)] > 0)
                lastColumn = column;
        }
        if (layout.GetColumnOfSlot(m_nCurrentSlot) < lastColumn) {
            const CRect& content = layout.m_rcContentDevice;
            invalidate(CRect{box.right, content.top, content.right, content.bottom});
        }
    }
    if (markOle)
        m_viewFlags |= VF_OLE_UPDATE;
}

void CEditingView::InvalidatePageHeader()
{
    const CRect client = GetWindow().GetClientRect();
    const int bottom = GetScreenLayout().m_pageHeader.m_rect.bottom - GetWindow().GetScrollPosition().y;
    GetWindow().InvalidateRect(CRect{client.left, client.top, client.right, std::min(bottom, client.bottom)});
}

void CEditingView::InvalidatePageFooter()
{
    const CRect client = GetWindow().GetClientRect();
    const int top = GetScreenLayout().m_pageFooter.m_rect.top - GetWindow().GetScrollPosition().y;
    GetWindow().InvalidateRect(CRect{client.left, std::max(top, client.top), client.right, client.bottom});
}

// ---- View > Next To Play ----

void CEditingView::OnUpdateViewNextToPlay(CCmdUI& cmdUI)
{
    cmdUI.Enable(GetDocument().m_pCurGame != nullptr);
    cmdUI.SetCheck(m_nNextToPlay > 0 ? 1 : 0);
}

void CEditingView::OnViewNextToPlay()
{
    CPBNGame* game = GetDocument().m_pCurGame;
    if (!game)
        return;
    if (m_nNextToPlay > 0) {
        m_nNextToPlay = 0;
    } else {
        if (!(game->m_dwState & GS_PLAY_PARSED))
            game->ReparsePlay();
        const CPlayState* play = game->GetPlayState();
        if (!play || play->m_nNextPlayer < 0) {
            const int status = play ? play->m_nStatus : CPlayState::StatusDealInvalid;
            int id = IDS_NEXT_PLAYER_UNKNOWN;
            QString text = QStringLiteral("The player next to play cannot be determined.  Check contract and declarer.");
            if (status == CPlayState::StatusDealInvalid) {
                id = IDS_INVALID_DEAL;
                text = QStringLiteral("Invalid or incomplete deal.");
            } else if (status == CPlayState::StatusComplete) {
                id = IDS_PLAY_COMPLETE;
                text = QStringLiteral("The play section is already complete.");
            }
            CReporter::Current().HelpMessageBox(text, MB_OK | MB_ICONERROR | MB_HELP, id);
            return;
        }
        m_nNextToPlay = 1;
    }
    InvalidateSection(SECTION_DIAGRAM, true);
}

// ---- Help ----

unsigned CEditingView::OnHelpHitTest(const QPoint& point)
{
    if (m_viewFlags & VF_FULL_SCREEN)
        return kFullScreenHelp;
    if (GetDocument().m_nLayoutKind == 20)
        return kBoardPrepHelp;
    CHitInfo hit;
    return kHitHelpBase + static_cast<unsigned>(HitTest(hit, point.x(), point.y()));
}

unsigned CEditingView::OnHelp()
{
    // ---- Spelling and characters ----
    // While the Complete Word list is open, F1 is about the list.
    if (m_viewFlags & VF_WORD_LIST)
        return 0x18117;
    return (m_viewFlags & VF_FULL_SCREEN) ? kFullScreenHelp : 0u;
}
