// The selection as the window shows it: the region of the selected
// characters, its highlighted and plain repaints, the caret and the focus.

#include "editing/EditingView.h"

#include "document/QuorvelDoc.h"
#include "view/DrawText.h"
#include "view/TextLayoutState.h"

#include <algorithm>
#include <cmath>

namespace {

// QRect's right and bottom name the last pixel inside, while CRect's lie one past it. QRect(10, 5,
// 3, 2) has right 12 and bottom 6 and becomes {10, 5, 13, 7}.
CRect ToCRect(const QRect& r)
{
    return CRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

} // namespace

// ---- Selection region ----

QRegion CEditingView::GetSelectionRegion(const CTextSelection& selection, bool relative)
{
    QRegion region;
    // A bare caret selects nothing, so its region is empty; GetCaretRect handles that case
    // instead.
    if (selection.m_nAnchor == selection.m_nCaret)
        return region;
    CTextLayout* layout = GetSelectionText(selection);
    CPoint origin;
    if (!layout || !GetTextOrigin(*layout, origin))
        return region;
    CTextLayoutState& state = CTextLayoutState::Of(*layout);
    if (state.m_chars.empty())
        return region;
    // Character rectangles are those of the last screen measurement.
    if (std::abs(state.m_dZoom - m_nZoom / 100.0) > 1e-9) {
        // m_nZoom is a percentage and m_dZoom a factor: 150 is compared with 1.5, and a mismatch
        // means the stored rectangles belong to another zoom.
        const std::unique_ptr<CDrawText> dc = MeasureContextFor(*layout);
        state.MeasureChars(*dc);
    }
    // The loop below stops before hi, so the last entry of m_chars is never part of the region; it
    // only gives the caret a place after the text. Clamping keeps an outdated selection inside the
    // array: with 5 entries, a selection from 2 to 9 becomes 2 to 4 and covers characters 2 and 3.
    const int last = static_cast<int>(state.m_chars.size()) - 1;
    const int lo = std::clamp(std::min(selection.m_nAnchor, selection.m_nCaret), 0, last);
    const int hi = std::clamp(std::max(selection.m_nAnchor, selection.m_nCaret), 0, last);
    // One rectangle per line: the characters of a line are side by side.
    QRect run;
    int runLine = -1;
    for (int i = lo; i < hi; ++i) {
        const CTextLayoutState::CCharRect r = state.GetCharRect(i);
        // A character without width still gets one pixel, as united would ignore an empty
        // rectangle and its selection would not show.
        const QRect rect(origin.x + r.left, origin.y + r.top, std::max(r.right - r.left, 1), r.bottom - r.top);
        const int line = state.m_chars[static_cast<std::size_t>(i)].m_nLine;
        if (line == runLine) {
            run = run.united(rect);
            continue;
        }
        // A new line closes the run of the line before; the last run has no successor and is added
        // after the loop.
        if (!run.isEmpty())
            region += run;
        run = rect;
        runLine = line;
    }
    if (!run.isEmpty())
        region += run;
    // Without relative the region does not depend on the scroll position. m_selectionRegion is
    // kept in that form, and its users subtract the scroll position at the time they draw.
    if (relative) {
        const CPoint scroll = GetWindow().GetScrollPosition();
        region.translate(-scroll.x, -scroll.y);
    }
    return region;
}

void CEditingView::BuildSelectionRegion()
{
    m_selectionRegion = GetSelectionRegion(GetDocument().m_selection, false);
}

// ---- Repaints ----

void CEditingView::PaintRegion(const QRegion& region)
{
    if (region.isEmpty())
        return;
    const CPoint scroll = GetWindow().GetScrollPosition();
    // The paint draws the selection region highlighted and the rest plainly.
    for (const QRect& r : region.translated(-scroll.x, -scroll.y))
        GetWindow().UpdateRect(ToCRect(r));
}

void CEditingView::RepaintRect(const CRect& rect)
{
    if (!rect.IsEmpty())
        PaintRegion(QRegion(rect.left, rect.top, rect.Width(), rect.Height()));
}

void CEditingView::UnhighlightSelection()
{
    // The member is emptied before painting, because the paint highlights whatever it holds; the
    // copy remembers which area to repaint plainly.
    const QRegion old = m_selectionRegion;
    m_selectionRegion = QRegion();
    PaintRegion(old);
}

void CEditingView::HighlightSelection(const CTextSelection& selection)
{
    m_selectionRegion = GetSelectionRegion(selection, false);
    PaintRegion(m_selectionRegion);
}

void CEditingView::RepaintSelectionChange(const CTextSelection& oldSelection, const CTextSelection& newSelection)
{
    // The stored region stands in for the old selection only while the document still holds that
    // selection, so call this before the new one is stored, as OnKeyDown does.
    const QRegion before = oldSelection == GetDocument().m_selection ? m_selectionRegion
                                                                      : GetSelectionRegion(oldSelection, false);
    const QRegion after = GetSelectionRegion(newSelection, false);
    // Set before both repaints so that they draw the new state. Only the differences are painted:
    // extending a selection from 2-5 to 2-7 on one line repaints characters 5 and 6 and leaves the
    // rest alone.
    m_selectionRegion = after;
    PaintRegion(after.subtracted(before));
    PaintRegion(before.subtracted(after));
}

void CEditingView::InvalidateSelection()
{
    if (m_selectionRegion.isEmpty())
        return;
    const CPoint scroll = GetWindow().GetScrollPosition();
    for (const QRect& r : m_selectionRegion.translated(-scroll.x, -scroll.y))
        GetWindow().InvalidateRect(ToCRect(r));
}

// ---- Caret ----

bool CEditingView::GetCaretRect(CRect& rect)
{
    // The open Complete Word list counts like the focus here, so the caret stays visible while the
    // list has the keyboard.
    if (!CanEditSection() || !(m_viewFlags & (VF_HAS_FOCUS | VF_WORD_LIST)))
        return false;
    const CTextSelection& selection = GetDocument().m_selection;
    if (selection.m_nAnchor != selection.m_nCaret)
        return false;
    CTextLayout* layout = GetSelectionText(selection);
    CPoint origin;
    if (!layout || !GetTextOrigin(*layout, origin))
        return false;
    const CTextLayoutState& state = CTextLayoutState::Of(*layout);
    if (state.m_chars.empty())
        return false;
    // At a line wrap one index means both the end of a line and the start of the next. With the
    // flag set, the caret goes to the right edge of the character before it instead of the left
    // edge of the one at it.
    const bool atLineEnd = selection.m_bCaretAtLineEnd && selection.m_nCaret > 0;
    const CTextLayoutState::CCharRect r = state.GetCharRect(atLineEnd ? selection.m_nCaret - 1 : selection.m_nCaret);
    const int x = std::max(origin.x + (atLineEnd ? r.right : r.left), 1);
    const CPoint scroll = GetWindow().GetScrollPosition();
    rect = CRect{x - scroll.x, origin.y + r.top - scroll.y, x + 1 - scroll.x, origin.y + r.bottom - scroll.y};
    // A rectangle without height counts as no caret, and UpdateCaret then hides it.
    return rect.bottom > rect.top;
}

void CEditingView::UpdateCaret()
{
    CViewWindow& window = GetWindow();
    CRect rect;
    if (!GetCaretRect(rect)) {
        if (m_viewFlags & VF_CARET_SHOWN)
            window.ShowCaret(false);
        m_viewFlags &= ~std::uint32_t(VF_CARET_SHOWN);
        m_rcCaret = CRect{};
        return;
    }
    // The caret is created anew only when it was hidden or its height changed; otherwise moving it
    // is enough.
    if (!(m_viewFlags & VF_CARET_SHOWN) || rect.Height() != m_rcCaret.Height()) {
        window.ShowCaret(false);
        window.CreateSolidCaret(1, rect.Height());
    }
    window.SetCaretPos(CPoint{rect.left, rect.top});
    window.ShowCaret(true);
    m_viewFlags |= VF_CARET_SHOWN;
    m_rcCaret = rect;
}

void CEditingView::OnSetFocus()
{
    m_viewFlags |= VF_HAS_FOCUS;
    UpdateCaret();
}

void CEditingView::OnKillFocus(bool toWordList)
{
    // Only the focus flag goes. The word list flag and the caret stay, as GetCaretRect accepts
    // either flag.
    if (toWordList) {
        m_viewFlags &= ~std::uint32_t(VF_HAS_FOCUS);
        return;
    }
    // ---- Spelling and characters ----
    // The focus went elsewhere than the Complete Word list: the list closes.
    CloseCompletion();
    m_viewFlags &= ~std::uint32_t(VF_WORD_LIST | VF_HAS_FOCUS);
    // Hidden directly, and the flag and rectangle are reset with it, so that the next UpdateCaret
    // creates the caret again.
    if (m_viewFlags & VF_CARET_SHOWN)
        GetWindow().ShowCaret(false);
    m_viewFlags &= ~std::uint32_t(VF_CARET_SHOWN);
    m_rcCaret = CRect{};
    HideHoverPopup();
}
