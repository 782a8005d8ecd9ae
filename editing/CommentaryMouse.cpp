// The text side of the mouse: clicks, double clicks and drags that place the
// caret or select commentary text.
#include "editing/EditingView.h"

#include "document/QuorvelDoc.h"
#include "view/TextLayoutState.h"

#include <QtWidgets/QApplication>

#include <algorithm>

// The block's origin is subtracted from the page point: x 130 in a block that starts at 100 is
// looked up at 30. On false, index and pastEnd keep the caller's values.
bool CEditingView::CharAtPagePoint(int kind, int slot, const QPoint& pagePoint, int& index, bool& pastEnd)
{
    CTextLayout* layout = GetCommentary(kind, slot);
    CPoint origin;
    if (!layout || !GetTextOrigin(*layout, origin))
        return false;
    const CTextLayoutState& state = CTextLayoutState::Of(*layout);
    state.CharFromPoint(pagePoint.x() - origin.x, pagePoint.y() - origin.y, index, pastEnd);
    return true;
}

// True means that the caret or the selection was set. False means that the click was not for the
// text or, with m_bTextDragPending set, that the press may yet become a drag of the selected text.
bool CEditingView::ClickInCommentary(int kind, int slot, const QPoint& pagePoint, bool shift)
{
    CQuorvelDoc& doc = GetDocument();
    if (!doc.m_pCurGame || !IsCommentaryKind(kind))
        return false;
    const CTextSelection old = doc.m_selection;
    // Shift extends from the old anchor, which is an index into the text of its own section, so it
    // cannot reach into another one.
    if (shift && kind != old.m_nSection)
        return false;
    int index = 0;
    bool pastEnd = false;
    if (!CharAtPagePoint(kind, slot, pagePoint, index, pastEnd))
        return false;
    m_bTextDragPending = false;
    CTextLayout* layout = GetCommentary(kind, slot);
    const CTextLayoutState& state = CTextLayoutState::Of(*layout);
    CTextSelection selection = old;
    if (shift) {
        selection.m_nCaret = index;
        selection.m_bCaretAtLineEnd = pastEnd ? 1 : 0;
        selection.m_nOrigin = selection.m_nAnchor;
        state.UpdateSelectionFormat(selection);
        RepaintSelectionChange(old, selection);
        SetTextSelection(selection, false);
    } else {
        const int lo = std::min(old.m_nAnchor, old.m_nCaret);
        const int hi = std::max(old.m_nAnchor, old.m_nCaret);
        // The range is half open: with lo 5 and hi 9, a press on 5 to 8 may start a drag, while
        // one on 9 just places the caret.
        if (kind == old.m_nSection && lo < hi && index >= lo && index < hi) {
            // A press inside the selection: moving the mouse with the
            // button held drags the selected text; letting go where it was
            // pressed puts the caret there (OnMouseMove, OnLButtonUp).
            m_textDragPress = CTextDragPress{kind, slot, index, pastEnd, pagePoint};
            m_bTextDragPending = true;
            return false;
        }
        PlaceCaretInCommentary(kind, slot, index, pastEnd);
    }
    // The flag is cleared together with the hiding, so that flag and caret agree and a hidden
    // caret is not hidden again.
    if (m_viewFlags & VF_CARET_SHOWN) {
        GetWindow().ShowCaret(false);
        m_viewFlags &= ~std::uint32_t(VF_CARET_SHOWN);
    }
    return true;
}

void CEditingView::PlaceCaretInCommentary(int kind, int slot, int index, bool pastEnd)
{
    CTextLayout* layout = GetCommentary(kind, slot);
    if (!layout)
        return;
    const CTextLayoutState& state = CTextLayoutState::Of(*layout);
    const CTextSelection old = GetDocument().m_selection;
    // The old highlight is removed while the old selection is still the stored one;
    // SetTextSelection below replaces it.
    UnhighlightSelection();
    if (kind != old.m_nSection)
        InvalidateShowHide();
    CTextSelection selection;
    selection.m_nSection = kind;
    selection.m_nAnchor = selection.m_nCaret = selection.m_nOrigin =
        std::clamp(index, 0, static_cast<int>(state.m_chars.size()));
    selection.m_bCaretAtLineEnd = pastEnd ? 1 : 0;
    state.UpdateSelectionFormat(selection);
    // -1 is no position in the text, so no caret position can match the last typing place after
    // this.
    m_nLastTypingPos = -1;
    SetTextSelection(selection, true);
}

// Returns true as long as the pending press uses up the event. A press ends either as a drag or,
// when the button is up or DragText declines, as a plain click at the place first pressed.
bool CEditingView::MoveWithTextDragPress(const QPoint& pagePoint, bool buttonHeld)
{
    if (!m_bTextDragPending)
        return false;
    const CTextDragPress press = m_textDragPress;
    // The distance is the sum of both axes: with a drag distance of 10, a move by 3 and 4 makes 7
    // and still waits.
    if (buttonHeld && (pagePoint - press.point).manhattanLength() < QApplication::startDragDistance())
        return true;
    // Cleared before DragText, so that mouse events during the drag do not start it a second time.
    m_bTextDragPending = false;
    if (buttonHeld) {
        CHitInfo hit;
        hit.m_nKind = press.kind;
        hit.m_nSlot = press.slot;
        if (DragText(hit))
            return true;
    }
    // No drag: the press was a click inside the selection.
    PlaceCaretInCommentary(press.kind, press.slot, press.index, press.pastEnd);
    UpdateCaret();
    return true;
}

bool CEditingView::DoubleClickInCommentary(int kind, int slot, const QPoint& pagePoint, bool shift)
{
    CQuorvelDoc& doc = GetDocument();
    // Set before the checks below, so it holds even when they return false. DragSelectTo then
    // extends by whole words until EndSelectDrag clears the flag.
    m_viewFlags |= VF_SELECT_WORDS;
    // The first click of the pair put the caret in the section.
    if (!doc.m_pCurGame || !IsCommentaryKind(kind) || kind != doc.m_selection.m_nSection || !CanEditSection())
        return false;
    int index = 0;
    bool pastEnd = false;
    if (!CharAtPagePoint(kind, slot, pagePoint, index, pastEnd))
        return false;
    if (m_viewFlags & VF_CARET_SHOWN) {
        GetWindow().ShowCaret(false);
        m_viewFlags &= ~std::uint32_t(VF_CARET_SHOWN);
    }
    const CTextLayoutState& state = CTextLayoutState::Of(*GetCommentary(kind, slot));
    const int last = std::max(0, static_cast<int>(state.m_chars.size()) - 1);
    const CTextSelection old = doc.m_selection;
    CTextSelection selection = old;
    int start = index;
    int end = index;
    // With Shift the anchor stays, and only the far end moves on to the word boundary that lies
    // away from it.
    if (shift) {
        if (old.m_nAnchor < index) {
            start = old.m_nAnchor;
            end = state.NextWordBoundary(index);
        } else {
            start = old.m_nAnchor;
            end = state.PrevWordBoundary(index);
        }
    } else {
        end = state.NextWordBoundary(index);
        // The start moves back only when the click fell inside a run of like characters. In "ab,
        // cd" index 1 has letters on both sides and goes back; index 2 lies between "b" and the
        // comma, so the selection starts there.
        if (index > 0 && index <= last) {
            const QChar before(state.GetCharAt(index - 1));
            const QChar at(state.GetCharAt(index));
            if (before != u' ' && before.isLetterOrNumber() == at.isLetterOrNumber())
                start = state.PrevWordBoundary(index);
        }
    }
    // An empty range grows by one character, but not beyond the last index.
    if (start == end)
        end = std::min(start + 1, last);
    selection.m_nAnchor = start;
    selection.m_nCaret = end;
    selection.m_nOrigin = index;
    selection.m_bCaretAtLineEnd = 0;
    selection.m_bGoalValid = 0;
    // A range that shows no width becomes a bare caret at its lower end.
    if (state.GetSelectionWidth(selection) == 0)
        selection.m_nCaret = selection.m_nAnchor = std::min(start, end);
    state.UpdateSelectionFormat(selection);
    if (shift) {
        RepaintSelectionChange(old, selection);
    } else {
        UnhighlightSelection();
        if (selection.m_nAnchor != selection.m_nCaret)
            HighlightSelection(selection);
    }
    SetTextSelection(selection, false);
    UpdateCaret();
    return true;
}

void CEditingView::DragSelectTo(const QPoint& pagePoint)
{
    if (!IsCommentaryKind(m_nDragState))
        return;
    CQuorvelDoc& doc = GetDocument();
    int index = 0;
    bool pastEnd = false;
    if (!CharAtPagePoint(m_nDragState, -1, pagePoint, index, pastEnd))
        return;
    const CTextLayoutState& state = CTextLayoutState::Of(*GetCommentary(m_nDragState, -1));
    const CTextSelection old = doc.m_selection;
    CTextSelection selection = old;
    selection.m_nCaret = index;
    selection.m_bCaretAtLineEnd = pastEnd ? 1 : 0;
    if (m_viewFlags & VF_SELECT_WORDS) {
        // The word first clicked stays selected when the drag turns round. With anchor 10, caret
        // 16 and origin 12, a drag to 5 puts the caret left of the anchor; since origin 12 lies
        // beyond anchor 10, the anchor jumps to the boundary after 12. The other branch mirrors
        // this.
        if (selection.m_nCaret < selection.m_nAnchor) {
            selection.m_nCaret = state.PrevWordBoundary(selection.m_nCaret);
            if (selection.m_nOrigin > selection.m_nAnchor)
                selection.m_nAnchor = state.NextWordBoundary(selection.m_nOrigin);
        } else {
            selection.m_nCaret = state.NextWordBoundary(selection.m_nCaret);
            if (selection.m_nOrigin < selection.m_nAnchor)
                selection.m_nAnchor = state.PrevWordBoundary(selection.m_nOrigin);
        }
        selection.m_bCaretAtLineEnd = 0;
    }
    state.ClampSelection(selection);
    RepaintSelectionChange(old, selection);
    SetTextSelection(selection, false);
    RefreshCharMapFont();
}

void CEditingView::EndSelectDrag()
{
    if (IsCommentaryKind(m_nDragState)) {
        CTextSelection selection = GetDocument().m_selection;
        if (CTextLayout* layout = GetCommentary(m_nDragState, -1)) {
            const CTextLayoutState& state = CTextLayoutState::Of(*layout);
            // A drag changes the caret without updating the format at the selection, so that is
            // made up for once at the end.
            state.UpdateSelectionFormat(selection);
            state.ClampSelection(selection);
        }
        SetTextSelection(selection, true);
        UpdateCaret();
    }
    m_viewFlags &= ~VF_SELECT_WORDS;
}
