// The keyboard of the in-place editor: typed characters become edits of the
// selection's text, the caret keys move (Shift extends) the selection.

#include "editing/EditingView.h"

#include "document/AppServices.h"
#include "document/QuorvelDoc.h"
#include "view/TextLayoutState.h"

// ---- Spelling and characters ----
#include "editing/CompleteWord.h"

#include <algorithm>

namespace {

const QString& TypingLabel()
{
    static const QString label = QStringLiteral("Typing");
    return label;
}

} // namespace

// Characters are gathered and applied as one insertion where possible, each edit carrying the
// Typing label and EDIT_TYPING.
void CEditingView::OnChar(const QString& text, int repeat)
{
    // ---- Spelling and characters ----
    // With the Complete Word list open: Tab and Enter accept the word;
    // letters and digits are typed, Backspace deletes, and the list follows
    // the word; any other character accepts the word and is then typed.
    if (m_viewFlags & VF_WORD_LIST) {
        const bool accept = text == QStringLiteral("\t") || text == QStringLiteral("\r");
        // The test for empty text is needed because all_of is true for an empty range.
        const bool followed = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar ch) {
            return ch.isLetterOrNumber() || ch.unicode() == 8;
        });
        if (accept) {
            AcceptCompletion();
            return;
        }
        if (followed) {
            // The flag must go before the nested call, or that call would enter this branch again
            // without end. OnEditCompleteWord then looks at the word as it stands after the edit.
            m_viewFlags &= ~std::uint32_t(VF_WORD_LIST);
            OnChar(text, repeat);
            OnEditCompleteWord();
            return;
        }
        // There is no return here: a full stop, for example, first accepts the word and then goes
        // through the normal typing below.
        AcceptCompletion();
    }
    if (!CanEditSection()) {
        // A key the full-screen keys handled is not beeped at.
        if (m_viewFlags & VF_KEY_HANDLED)
            m_viewFlags &= ~std::uint32_t(VF_KEY_HANDLED);
        else
            CAppServices::Current().WarningBeep();
        return;
    }
    // Typing is dropped while a mouse drag is in progress.
    if (m_nDragState != HIT_NOTHING)
        return;
    QString collected;
    bool enter = false;
    // Applies what has been gathered so far. It does nothing when that is empty, so it can be
    // called before every Backspace and once more at the end.
    auto flush = [&] {
        if (collected.isEmpty())
            return;
        ApplyTextEdit(EDIT_INSERT, collected, TypingLabel(), EDIT_TYPING);
        collected.clear();
        // After Enter the next character starts a step of its own.
        if (enter)
            m_nLastTypingPos = -1;
        enter = false;
    };
    // A repeat count of 0 or less still types once; "ab" with a count of 3 is gathered as "ababab"
    // and inserted in one edit.
    for (int r = 0; r < std::max(repeat, 1); ++r) {
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            if (c == 8) {
                // Pending characters must be in the text before the deletion: "ab" followed by
                // Backspace inserts both and then removes the b.
                flush();
                ApplyTextEdit(EDIT_BACKSPACE, QString(), TypingLabel(), EDIT_TYPING);
            } else if (c == 13 || c == 10) {
                collected += QStringLiteral("\r\n");
                enter = true;
            } else if (c >= 32 && c != 127) {
                collected += ch;
            }
            // Tab and the other controls type nothing.
        }
    }
    flush();
}

// Moves only the caret end of the selection and leaves the anchor to OnKeyDown, which collapses or
// extends afterwards. False means that the key is no caret key, and sel is then unchanged.
bool CEditingView::MoveCaretForKey(int key, bool ctrl, CTextSelection& sel, CTextLayout& layout)
{
    const CTextLayoutState& state = CTextLayoutState::Of(layout);
    // The last entry is the place after the text, so 6 entries allow caret positions 0 to 5.
    const int len = std::max(0, static_cast<int>(state.m_chars.size()) - 1);
    // True when position i would fall between the two halves of a surrogate pair, where the caret
    // must not stop.
    auto isLow = [&state](int i) {
        return i > 0 && i < static_cast<int>(state.m_chars.size())
            && QChar::isLowSurrogate(state.m_chars[static_cast<std::size_t>(i)].m_ch)
            && QChar::isHighSurrogate(state.m_chars[static_cast<std::size_t>(i) - 1].m_ch);
    };
    switch (key) {
    case Qt::Key_End:
        if (ctrl) {
            sel.m_nCaret = len;
            sel.m_bCaretAtLineEnd = 0;
        } else {
            state.MoveCaretLineEnd(sel);
        }
        // Moves within or to the ends of a line drop the remembered goal; Up and Down leave it to
        // MoveCaretLines.
        sel.m_bGoalValid = 0;
        sel.m_nOrigin = sel.m_nAnchor;
        return true;
    case Qt::Key_Home:
        if (ctrl)
            sel.m_nCaret = 0;
        else
            state.MoveCaretLineStart(sel);
        sel.m_bCaretAtLineEnd = 0;
        sel.m_bGoalValid = 0;
        sel.m_nOrigin = sel.m_nAnchor;
        return true;
    case Qt::Key_Left:
        if (ctrl) {
            sel.m_nCaret = state.PrevWordBoundary(sel.m_nCaret);
            sel.m_nOrigin = sel.m_nAnchor;
        } else {
            // With a surrogate pair at 1 and 2, Left from 3 first reaches 2, the low half, and
            // then steps on to 1.
            sel.m_nCaret = std::max(sel.m_nCaret - 1, 0);
            if (isLow(sel.m_nCaret))
                --sel.m_nCaret;
        }
        sel.m_bCaretAtLineEnd = 0;
        sel.m_bGoalValid = 0;
        return true;
    case Qt::Key_Right:
        if (ctrl) {
            sel.m_nCaret = state.NextWordBoundary(sel.m_nCaret);
            sel.m_nOrigin = sel.m_nAnchor;
        } else if (!sel.m_bCaretAtLineEnd && sel.m_nCaret < len) {
            // A whole character: both halves of a surrogate pair.
            ++sel.m_nCaret;
            if (isLow(sel.m_nCaret))
                ++sel.m_nCaret;
        }
        // When the caret was shown at a line end, the index above stayed the same and clearing
        // this flag is the whole move: the caret now appears at the start of the next line.
        sel.m_bCaretAtLineEnd = 0;
        sel.m_bGoalValid = 0;
        return true;
    case Qt::Key_Up:
        state.MoveCaretLines(sel, -1);
        return true;
    case Qt::Key_Down:
        state.MoveCaretLines(sel, +1);
        return true;
    default:
        return false;
    }
}

// Works on a copy of the selection: the caret is moved, the anchor follows unless Shift is held,
// and then the change is painted, stored and scrolled to, in that order.
void CEditingView::OnKeyDown(int key, Qt::KeyboardModifiers modifiers, bool /*autoRepeat*/)
{
    HideHoverPopup();
    if (m_viewFlags & VF_FULL_SCREEN)
        return;
    CQuorvelDoc& doc = GetDocument();
    if (!CanEditSection() || m_nDragState != HIT_NOTHING || !doc.m_pCurGame || (m_viewFlags & VF_WORD_LIST))
        return;
    CTextLayout* layout = EditedLayout();
    if (!layout)
        return;
    const CTextLayoutState& state = CTextLayoutState::Of(*layout);
    // Kept as it was before clamping, because RepaintSelectionChange compares it with the
    // document's selection.
    const CTextSelection old = doc.m_selection;
    CTextSelection sel = old;
    state.ClampSelection(sel);
    if (!MoveCaretForKey(key, (modifiers & Qt::ControlModifier) != 0, sel, *layout))
        return;
    // From a caret at 3, Right gives 4 to 4, while Shift+Right keeps the anchor and selects 3 to
    // 4.
    if (!(modifiers & Qt::ShiftModifier)) {
        sel.m_nAnchor = sel.m_nCaret;
        sel.m_nOrigin = sel.m_nCaret;
    }
    state.UpdateSelectionFormat(sel);
    // A moved caret ends the typing step.
    if (sel.m_nCaret != old.m_nCaret || sel.m_nAnchor != old.m_nAnchor)
        m_nLastTypingPos = -1;
    // This comes before SetTextSelection so that the stored region can still serve as the old one.
    // It also renews m_selectionRegion, from which ScrollSelectionIntoView takes its box.
    RepaintSelectionChange(old, sel);
    SetTextSelection(sel, false);
    ScrollSelectionIntoView(sel);
    UpdateCaret();
}

void CEditingView::OnKeyUp(int key, Qt::KeyboardModifiers /*modifiers*/)
{
    // ---- Spelling and characters ----
    // Ctrl released: the Complete Word list is opaque again.
    if (key == Qt::Key_Control) {
        if (CWndCompleteWord* list = GetCompletionList())
            list->SetTranslucent(false);
    }
    AltNumpadKeyUp(key);
}

void CEditingView::ScrollSelectionIntoView(const CTextSelection& sel)
{
    QRect box;
    if (sel.m_nAnchor != sel.m_nCaret) {
        // Relies on m_selectionRegion already matching sel; the layout is consulted only for a
        // bare caret.
        box = m_selectionRegion.boundingRect();
    } else if (CTextLayout* layout = GetSelectionText(sel)) {
        CPoint origin;
        const CTextLayoutState& state = CTextLayoutState::Of(*layout);
        if (GetTextOrigin(*layout, origin) && !state.m_chars.empty()) {
            const CTextLayoutState::CCharRect r = state.GetCharRect(sel.m_nCaret);
            // A QRect made from two corners includes both, hence the -1 here and the +1 when it is
            // turned into a CRect below.
            box = QRect(QPoint(origin.x + r.left, origin.y + r.top), QPoint(origin.x + r.right - 1, origin.y + r.bottom - 1));
        }
    }
    if (!box.isEmpty())
        ScrollRectIntoView(CRect{box.left(), box.top(), box.right() + 1, box.bottom() + 1});
}
