// Stand-ins for the section renderers that are built beside the page and
// board layout: each measures a fixed-size block in lines of the current
// font and, when drawing, fills it with a light grey box so that the page
// shows where the section goes. They go as the real renderers arrive.

#include "view/QuorvelView.h"

#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "view/DrawText.h"
#include "view/QVDC.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kBoxColor = MakeRGB(200, 200, 200);

// n lines of the current font in output pixels, rounded once.
int Lines(CDrawText& dc, int n)
{
    // A negative answer from GetLineY counts as 0, so a block measured here has no negative side
    // and Box skips it when nothing is left.
    return std::max(0, dc.GetLineY(n));
}

// Draws nothing while output is suppressed, when there is no output device or when a side is
// empty, so callers can pass a measuring layout or an empty size without testing first.
void Box(CDrawText& dc, bool draw, int x, int y, CSize size)
{
    if (draw && !dc.m_bSuppressOutput && dc.GetOutputDC() && size.cx > 0 && size.cy > 0)
        dc.GetOutputDC()->FillSolidRect(CRect{x, y, x + size.cx, y + size.cy}, kBoxColor);
}

} // namespace

// Both results are four lines of the current font whatever the suit; layout must carry a text
// drawer, which is dereferenced untested here and in the blocks below.
void CQuorvelView::LayoutHand(CLayoutContext& layout, int /*singleSuit*/, int& width, int& cardTableWidth)
{
    width = Lines(*layout.m_pDrawText, 4);
    cardTableWidth = Lines(*layout.m_pDrawText, 4);
}

void CQuorvelView::LayoutDiagram(CSize& size, bool draw, CLayoutContext& layout, int x, int y, int /*singleSuit*/)
{
    CDrawText& dc = *layout.m_pDrawText;
    size = CSize{Lines(dc, 12), Lines(dc, 12)};
    Box(dc, draw, x, y, size);
}

void CQuorvelView::LayoutBoardHeader(CSize& size, bool draw, CLayoutContext& layout, int x, int y,
                                     CBVObject& header, int /*seat*/)
{
    CDrawText& dc = *layout.m_pDrawText;
    size = CSize{Lines(dc, 3), Lines(dc, 3)};
    // The header object gets its place and size on measuring passes too, so its rectangle is set
    // even when draw is false.
    header.MoveTo(x, y);
    header.SetSize(size.cx, size.cy);
    Box(dc, draw, x, y, size);
}

void CQuorvelView::LayoutAuctionBlock(CSize& size, bool draw, CLayoutContext& layout, int x, int y)
{
    CDrawText& dc = *layout.m_pDrawText;
    const CPBNGame* game = m_doc.m_pCurGame;
    // Without a game or an auction tag the size stays empty, so the section takes no room and Box
    // leaves the page alone.
    size = game && !game->GetTagValue(TAG_AUCTION).isEmpty() ? CSize{Lines(dc, 8), Lines(dc, 4)} : CSize{};
    Box(dc, draw, x, y, size);
}

// A null game stands for the document's current one; with neither, the text comes back empty.
void CQuorvelView::FormatContract(QString& text, const CPBNGame* game)
{
    if (!game)
        game = m_doc.m_pCurGame;
    text = game ? game->GetContractValue() : QString();
}

void CQuorvelView::LayoutOpeningLead(CSize& size, CLayoutContext& /*layout*/, int /*x*/, int /*y*/)
{
    size = CSize{};
}

void CQuorvelView::LayoutPlay(CSize& size, bool draw, CLayoutContext& layout, int x, int y, int* /*columnWidths*/)
{
    CDrawText& dc = *layout.m_pDrawText;
    const CPBNGame* game = m_doc.m_pCurGame;
    const int cards = game ? game->CountPlayCards() : 0;
    // Four cards share a line, rounded up: 5 cards give (5 + 3) / 4 = 2 lines and 52 give 13. A
    // single card gives an empty block, the same limit SectionHasContent uses for bit 0x1.
    size = cards > 1 ? CSize{Lines(dc, 8), Lines(dc, (cards + 3) / 4)} : CSize{};
    Box(dc, draw, x, y, size);
}

void CQuorvelView::LayoutCommentarySection(CSize& size, CLayoutContext& layout, int x, int y, int section,
                                           int indentWidth, int indentHeight)
{
    static const char* const kNames[SECTION_COUNT] = {"Event", "Event Commentary", "Diagram", "Diagram Commentary",
                                                     "Auction", "Auction Commentary", "Play", "Results",
                                                     "Final Commentary"};
    size = CSize{};
    CPBNGame* game = m_doc.m_pCurGame;
    CBoardData& data = layout.GetCurrentBoardData();
    // The section number indexes both kNames and the root's children, so both bounds are tested
    // before either is used; the size is already empty on this way out.
    if (!game || section < 0 || section >= SECTION_COUNT || data.m_root.GetChildCount() < SECTION_COUNT)
        return;
    CBVObject& object = data.m_root.GetChild(section);
    // The section's object is set up before the text is looked at, so a section without commentary
    // still has one, at x and y.
    object.Init(&data.m_root, x, y, section, kNames[section], 0);
    // Sections 1, 3, 5 and 8 take their text from groups 0, 1, 2 and 3. The others get -1 and end
    // here with an empty size.
    const int group = section == 1 ? 0 : section == 3 ? 1 : section == 5 ? 2 : section == 8 ? 3 : -1;
    if (group < 0 || !ShowHideMarker(layout, x, y, SectionDisplayBit(section)))
        return;
    const QString text = game->GetGroupCommentary(group);
    if (text.isEmpty())
        return;
    CDrawText& dc = *layout.m_pDrawText;
    dc.SetFontSpec(&m_doc.m_fonts[CFontSpec::SLOT_COMMENTARY]);
    const int width = std::max(0, layout.m_ptDeviceBottomRight.x - x);
    // The height is a guess of 80 characters a line: 200 characters give 200 / 80 + 1 = 3 lines.
    // The cap of 200 lines bounds the block for very long text.
    const int lines = static_cast<int>(std::min<qsizetype>(text.size() / 80 + 1, 200));
    size = CSize{width, Lines(dc, lines)};
    // Lines beside a floating block start right of it (indents are in
    // layout units).
    const int indent = std::min(dc.ReferenceToOutputX(indentWidth), width);
    // Capped at the block's height so the lower box cannot get a negative one. A block of 100 by
    // 60 with an indent of 30 and 20 beside gives a box of 70 by 20, then one of 100 by 40 below
    // it.
    const int beside = std::min(dc.ReferenceToOutputY(indentHeight), size.cy);
    Box(dc, true, x + indent, y, CSize{width - indent, beside});
    Box(dc, true, x, y + beside, CSize{width, size.cy - beside});
    object.SetSize(size.cx, size.cy);
    // Comes after SetSize because it copies the object's rectangle and adds it to the board's
    // extent.
    NoteObjectExtent(layout, object);
}

// Layouts 18, 20 and 60 let bit 0x8 alone through; after that the current game's own flag decides,
// and without a game the answer is false.
bool CQuorvelView::ShowHideMarker(CLayoutContext& /*layout*/, int /*x*/, int /*y*/, unsigned displayBit)
{
    const CPBNGame* game = m_doc.m_pCurGame;
    const int style = m_doc.m_nLayoutKind;
    if ((style == 18 || style == 20 || style == 60) && displayBit != 0x8)
        return false;
    return game && (game->m_dwFlags & displayBit) != 0;
}

void CQuorvelView::DrawShowHideMarkers(CLayoutContext& /*layout*/) {}

// A null game and a bit not listed both count as having content. For bit 0x8, layout 60 needs the
// deal itself, while the others accept a score table, board, dealer or vulnerability as well.
bool CQuorvelView::SectionHasContent(const CPBNGame* game, unsigned displayBit)
{
    if (!game)
        return true;
    auto has = [game](int tag) { return !game->GetTagValue(tag).isEmpty(); };
    switch (displayBit) {
    case 0x1:
        return game->CountPlayCards() > 1;
    case 0x2:
        return has(TAG_RESULT) || has(TAG_SCORE) || HasScoreTable(game) || (game->m_dwFlags & 0x800);
    case 0x8:
        return m_doc.m_nLayoutKind == 60
            ? has(TAG_DEAL)
            : has(TAG_DEAL) || has(TAG_SCORETABLE) || has(TAG_BOARD) || has(TAG_DEALER) || has(TAG_VULNERABLE);
    case 0x10:
        return has(TAG_AUCTION);
    default:
        return true;
    }
}
