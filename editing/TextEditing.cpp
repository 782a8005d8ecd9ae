// Editing the texts of the current board in place: which text a selection
// points into, the one entry for edits with its undo steps (typing merged),
// writing the edited text back into the board, measuring and repainting the
// block, moving the selection (showing hidden sections on the way), and the
// Format, Insert and Edit commands of the editor.

#include "editing/EditingView.h"

#include "document/AppServices.h"
#include "document/CmdUI.h"
#include "document/FontSpec.h"
#include "document/QuorvelDoc.h"
#include "model/MeasuredSizes.h"
#include "model/PBNGame.h"
#include "model/TextStore.h"
#include "view/BVObject.h"
#include "view/DrawText.h"
#include "view/TextLayoutState.h"
#include "view/ViewTextHelpers.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// The layout kinds that RelayoutTextBlock paginates again when a drawn text changes height,
// provided QVO_FLOAT is set too.
bool IsFlowingStyle(int style)
{
    return (style >= 8 && style <= 11) || style == 60;
}

// Called when a text changes height or a section is shown or hidden, since sizes measured earlier
// no longer fit the board.
void ClearBoardSizes(CPBNGame& game)
{
    DropMeasuredSizes(game);
}

// The selection that names a layout's text (section, note, name seat).
CTextSelection FieldOf(const CTextLayout& layout)
{
    CTextSelection field;
    field.m_nSection = layout.m_nKind;
    field.m_nNote = layout.m_nNote;
    field.m_nHeadingSeat = layout.m_nSeat;
    return field;
}

// Tag values are one line: the Event and the players' names are written
// back without the wrapping a commentary's stored form gets.
bool IsTagField(const CTextLayout& layout)
{
    // In the auction a seat without a note is a player's name: seat 1 with note -1 is East's,
    // while any note number from 0 up means a note.
    return layout.m_nKind == SECTION_EVENT || (layout.m_nKind == SECTION_AUCTION && layout.m_nSeat >= 0 && layout.m_nNote < 0);
}

// Indexed by the heading seat, 0 for North to 3 for West; SetSectionText checks the range first.
constexpr int kSeatTags[4] = {TAG_NORTH, TAG_EAST, TAG_SOUTH, TAG_WEST};

} // namespace

// The result is the index into the game's CommentaryLayouts. The -1 doubles as the test for "not a
// commentary" throughout the editor, so it must stay negative.
int CEditingView::CommentaryGroup(int section)
{
    switch (section) {
    case SECTION_EVENT_COMMENTARY: return 0;
    case SECTION_DIAGRAM_COMMENTARY: return 1;
    case SECTION_AUCTION_COMMENTARY: return 2;
    case SECTION_FINAL_COMMENTARY: return 3;
    default: return -1;
    }
}

// Whole seconds from an arbitrary start: ApplyTextEdit uses just the difference of two readings. A
// steady clock keeps a change of the system time from joining or splitting typing steps. m_clock,
// when set, takes its place.
std::int64_t CEditingView::Now() const
{
    if (m_clock)
        return m_clock();
    using namespace std::chrono;
    return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

// ---- Which text ----

bool CEditingView::CanEditSection() const
{
    return CanEditText(GetDocument().m_selection.m_nSection, GetDocument().m_pCurGame);
}

// Editing in place is limited to the four commentaries of an existing board, outside full screen
// and outside the three layout kinds tested below.
bool CEditingView::CanEditText(int section, const CPBNGame* game) const
{
    if (m_viewFlags & VF_FULL_SCREEN)
        return false;
    if (!game)
        return false;
    const int style = GetDocument().m_nLayoutKind;
    if (style == 18 || style == 20 || style == 60)
        return false;
    if (CommentaryGroup(section) < 0)
        return false;
    // The section must also be displayed. AutoUnhide sets this same bit, so a section shown
    // temporarily can be edited while it is visible.
    return (game->m_dwFlags & SectionDisplayBit(section)) != 0;
}

// Slot -1 asks for the current board. A slot without data, with a negative board number or without
// a game also falls back to the current board. The pointer returned goes into the game's own
// layouts.
CTextLayout* CEditingView::GetCommentary(int section, int slot)
{
    const int group = CommentaryGroup(section);
    if (group < 0)
        return nullptr;
    CQuorvelDoc& doc = GetDocument();
    CPBNGame* game = nullptr;
    if (const CBoardData* data = slot >= 0 ? GetBoardData(slot) : nullptr; data && data->m_nBoard >= 0)
        game = doc.GetGame(data->m_nBoard);
    if (!game)
        game = doc.m_pCurGame;
    return game ? &game->CommentaryLayouts()[static_cast<std::size_t>(group)] : nullptr;
}

// Null is an ordinary answer here: no current board, an auction or play selection without a note
// (a player's name among them), or a section that is no commentary. Callers then skip clamping.
CTextLayout* CEditingView::GetSelectionText(const CTextSelection& selection)
{
    CPBNGame* game = GetDocument().m_pCurGame;
    if (!game)
        return nullptr;
    switch (selection.m_nSection) {
    case SECTION_EVENT:
        return &game->EventLayout();
    case SECTION_AUCTION:
    case SECTION_PLAY: {
        if (selection.m_nNote < 0)
            return nullptr;
        CNote* note = game->GetNote(selection.m_nSection == SECTION_AUCTION ? TAG_AUCTION : TAG_PLAY, selection.m_nNote);
        return note ? &note->m_layout : nullptr;
    }
    default:
        return GetCommentary(selection.m_nSection, -1);
    }
}

// The origin is in page coordinates, before scrolling; callers that paint subtract the scroll
// position themselves. False means the text has no block of its own on the page, as for notes,
// names, hidden sections and boards that are not shown.
bool CEditingView::GetTextOrigin(CTextLayout& layout, CPoint& origin)
{
    CLayoutContext& screen = GetScreenLayout();
    // The page header belongs to the page and not to a board, so it is recognised by address
    // before the game is looked at.
    if (&layout == &screen.m_pageHeaderLayout) {
        origin = CPoint{screen.m_pageHeader.m_rect.left, screen.m_pageHeader.m_rect.top};
        return true;
    }
    CPBNGame* game = layout.m_pGame;
    const int section = layout.m_nKind;
    if (!game || section < 0 || section >= SECTION_COUNT || layout.m_nNote >= 0 || layout.m_nSeat >= 0)
        return false;
    const unsigned bit = SectionDisplayBit(section);
    // A section whose bit is 0 has no show or hide flag and passes.
    if (bit && !(game->m_dwFlags & bit))
        return false;
    const int slot = FindPageSlot(game);
    CBoardData* data = slot >= 0 ? screen.GetSlotData(slot) : nullptr;
    // The children of the slot's root are indexed by section number, and there may be fewer of
    // them than sections.
    if (!data || section >= data->m_root.GetChildCount())
        return false;
    const CBVObject& object = data->m_root.GetChild(section);
    origin = CPoint{object.m_rect.left, object.m_rect.top};
    return true;
}

// Each call builds a new context that the caller owns, so measuring one text does not disturb the
// page's own context.
std::unique_ptr<CDrawText> CEditingView::MeasureContextFor(CTextLayout& layout)
{
    const int section = layout.m_nKind;
    int slot = CFontSpec::SLOT_COMMENTARY;
    // Kind 20 takes the commentary font like the four commentaries, and is passed on below as
    // section -1.
    if (section != 20 && CommentaryGroup(section) < 0)
        slot = GetSectionFontIndex(section);
    std::unique_ptr<CDrawText> dc = NewMeasureDrawText(slot, &GetScreenLayout(), section == 20 ? -1 : section);
    // The width the page gave the text when it laid it out: the page's
    // context has moved on to other blocks since.
    const CTextLayoutState& state = CTextLayoutState::Of(layout);
    if (state.m_bLaidOut && state.m_nLayoutWidth > 0)
        dc->m_nAvailableWidth = state.m_nLayoutWidth;
    return dc;
}

// Makes the character records match the board's text before anyone reads or edits them. A layout
// without records is built, a commentary that differs from the board is parsed again, and other
// texts that already have records are left alone.
void CEditingView::EnsureLaidOut(CTextLayout& layout)
{
    CTextLayoutState& state = CTextLayoutState::Of(layout);
    if (!layout.m_nLaidOut || state.m_chars.empty()) {
        RefreshCommentaryField(layout);
        return;
    }
    const int group = CommentaryGroup(layout.m_nKind);
    if (group < 0 || layout.m_nNote >= 0 || !layout.m_pGame)
        return;
    QStringView markup = ViewText::GroupCommentaryView(*layout.m_pGame, group);
    // A line break at the very start belongs to the stored form and not to the layout's text.
    // StoreLayoutText drops it in the same way, so the two sides compare equal after an edit.
    if (markup.startsWith(u"\r\n"))
        markup = markup.sliced(2);
    // After a key the board holds the very text the layout was made from:
    // the same characters need no comparing.
    const QStringView held(layout.m_strText);
    // Equal address and equal length mean shared characters, which settles it without reading
    // them. Otherwise the next test compares the contents.
    const bool same = markup.utf16() == held.utf16() && markup.size() == held.size();
    if (same || markup == layout.m_strText)
        return;
    // The board's text changed under the layout (a dialog, a command): it is
    // parsed again at the width the page gave it, not at whatever block the
    // page's context measured last.
    const std::unique_ptr<CDrawText> dc = MeasureContextFor(layout);
    layout.m_strText = markup.toString();
    state.SetText(dc.get(), layout.m_strText, state.m_nCentringWidth, layout.m_pGame->IsCommentaryForced(layout.m_nKind),
                  state.m_nIndentWidth, state.m_nIndentHeight);
}

// For commands that work on the character records directly: the layout comes back already matched
// to the board, or null when the selection is in no commentary.
CTextLayout* CEditingView::EditedLayout()
{
    CTextLayout* layout = GetCommentary(GetDocument().m_selection.m_nSection, -1);
    if (layout)
        EnsureLaidOut(*layout);
    return layout;
}

// ---- Edits ----

bool CEditingView::ApplyTextEdit(int kind, const QString& text, const QString& label, int flags)
{
    // Undo, a recovered session or Find may have left the selection where
    // nothing can be edited: that is the user's key, not a fault.
    if (!CanEditSection()) {
        CAppServices::Current().WarningBeep();
        return false;
    }
    CQuorvelDoc& doc = GetDocument();
    const CTextSelection selection = doc.m_selection;
    // The edit always goes to the current board's commentary; slot -1 asks for it.
    CTextLayout* layout = GetCommentary(selection.m_nSection, -1);
    if (!layout)
        return false;
    const std::int64_t now = Now();
    // A commentary already stored: the step holds what the edit changes of
    // it, not a copy of the board.
    CPBNGame& game = *doc.m_pCurGame;
    const int tag = game.FindCommentaryTag(CommentaryGroup(selection.m_nSection));
    const CPBNTag* record = std::as_const(game).GetTagRecord(tag);
    // An empty or absent commentary has no text to describe a change against, so its step is a
    // snapshot of the board.
    const bool textStep = record && !record->m_strCommentary.isEmpty();
    // Typing joins the step before only when that step is typing into this
    // very text of this board: undoing it then takes back all of it.
    bool merge = false;
    // The caret must be collapsed and still where the last edit left it, with less than 6 seconds
    // between: keys at 100 and 105 join, keys at 100 and 106 do not. OnFormatStyle sets the
    // position to -1, which no caret matches, to force a new step.
    if ((flags & EDIT_TYPING) && m_bEdited && selection.m_nAnchor == selection.m_nCaret
        && selection.m_nAnchor == m_nLastTypingPos && now - m_nLastEditTime < 6 && !doc.m_undo.empty()) {
        const CTextStore& newest = doc.m_undo.back();
        const CTextSelection after = newest.GetSelectionAfter();
        // Label, board and field must all agree with the newest step. A text step must be about
        // the same tag as well; a board snapshot covers whatever tag is edited.
        merge = (newest.GetPurposeFlags() & EDIT_TYPING) && newest.GetLabel() == label
            && newest.GetBoardIndex() == doc.m_nCurGame && after.m_nSection == selection.m_nSection
            && after.m_nNote == selection.m_nNote && after.m_nHeadingSeat == selection.m_nHeadingSeat
            && (newest.GetKind() != CQuorvelDoc::SNAP_TEXT || newest.GetTextChange().tag == tag);
    }
    CTextStore snapshot;
    // The snapshot has to be taken before the edit, while the board still holds the old state. It
    // is pushed later, and only if the edit changed something.
    if (!merge) {
        if (textStep)
            doc.MakeTextStep(snapshot, label, doc.m_nCurGame);
        else
            doc.MakeSnapshot(snapshot, label, CQuorvelDoc::SNAP_BOARD, doc.m_nCurGame);
        snapshot.SetPurposeFlags(snapshot.GetPurposeFlags() | (flags & EDIT_TYPING));
    }
    // Emptied first so that a value found after the edit is known to come from it.
    // EditCommentaryText fills it by way of StoreLayoutText, in SpliceLayoutText or
    // SetSectionText.
    m_writtenChange.reset();
    const bool changed = EditCommentaryText(*layout, text, kind);
    if (changed) {
        CTextChange change;
        if (m_writtenChange && m_writtenChange->tag == tag) {
            change = std::move(*m_writtenChange);
        } else {
            // Nothing of the stored text changed.
            change.tag = tag;
            change.tagFlags = record ? record->m_dwFlags : 0;
            change.boardFlags = game.m_dwFlags;
        }
        m_writtenChange.reset();
        if (merge) {
            // A redo step kept from before would put back a board without
            // what was just typed.
            doc.m_redo.clear();
            // A text step has to grow by the new characters. A board snapshot already holds the
            // board from before the first key, so further typing adds nothing to it.
            if (doc.m_undo.back().GetKind() == CQuorvelDoc::SNAP_TEXT)
                doc.MergeTextChange(change, std::as_const(game).GetTagRecord(tag)->m_strCommentary.View());
            doc.RefreshUndoSelection(label);
        } else {
            if (textStep)
                snapshot.SetTextChange(std::move(change));
            // By now the document's selection is the one the edit left behind, not the one it
            // started from.
            snapshot.SetSelection(doc.m_selection);
            doc.PushUndo(snapshot);
        }
    }
    // Time and flag are updated even when nothing changed, for instance after a delete at the end
    // of the text.
    m_nLastEditTime = now;
    m_bEdited = true;
    return changed;
}

// The edit itself, on the document's selection and without an undo step: ApplyTextEdit adds one,
// while the spelling dialog calls this directly. The order is edit the records, set the new caret,
// store the text in the board, then measure and repaint. Returns whether the text changed.
bool CEditingView::EditCommentaryText(CTextLayout& layout, const QString& text, int kind)
{
    CQuorvelDoc& doc = GetDocument();
    // The records must be those of the stored text before they are edited.
    if (layout.m_pGame)
        EnsureLaidOut(layout);
    CTextLayoutState& state = CTextLayoutState::Of(layout);
    CTextSelection selection = doc.m_selection;
    // Pasted text does not take on the format that is active at the caret.
    if (kind == EDIT_PASTE)
        selection.m_nFormatBits = 0;
    const std::unique_ptr<CDrawText> dc = MeasureContextFor(layout);
    // The caret is taken off the screen while the text under it changes; UpdateCaret at the end
    // deals with it again on every path.
    GetWindow().ShowCaret(false);
    m_viewFlags &= ~std::uint32_t(VF_CARET_SHOWN);

    bool changed = false;
    if (kind == EDIT_INSERT || kind == EDIT_PASTE) {
        // Has to come before the records change, here as in the delete branch and in
        // OnFormatStyle.
        state.BeginMarkupEdit(selection);
        state.InsertText(text, selection, dc.get(), true);
        changed = true;
    } else {
        state.ClampSelection(selection);
        bool act = true;
        if (kind == EDIT_DELETE && selection.m_nAnchor == selection.m_nCaret) {
            // Forward over one whole character: both halves of a surrogate
            // pair; nothing at the end of the text (an empty selection there
            // would delete the character before the caret).
            const int last = static_cast<int>(state.m_chars.size()) - 1;
            // The records end with a closing one that is no character: "abc" has four, so last is
            // 3, and a caret at 3 is at the end of the text.
            if (selection.m_nCaret >= last) {
                act = false;
            } else {
                int next = selection.m_nCaret + 1;
                // With a surrogate pair at 5 and 6 and the caret at 5, next is 6; record 6 is the
                // low half and 5 the high half, so next becomes 7 and the pair goes as a whole.
                if (next < last && QChar::isLowSurrogate(state.m_chars[static_cast<std::size_t>(next)].m_ch)
                    && QChar::isHighSurrogate(state.m_chars[static_cast<std::size_t>(next) - 1].m_ch))
                    ++next;
                selection.m_nCaret = next;
            }
        }
        if (act)
            state.BeginMarkupEdit(selection);
        changed = act && state.DeleteSelection(selection, dc.get());
    }

    if (changed) {
        // The old selection is invalidated while its region is still known; SetTextSelection below
        // builds a new one.
        InvalidateSelection();
        CTextSelection after = selection;
        after.m_nAnchor = after.m_nOrigin = after.m_nCaret;
        after.m_bGoalValid = 0;
        state.ClampSelection(after);
        // Clamping may have moved the caret, so the anchor is set to it once more; otherwise a
        // small selection could be left over.
        after.m_nAnchor = after.m_nOrigin = after.m_nCaret;
        // Where the next key must find the caret to join this one in a single undo step.
        m_nLastTypingPos = after.m_nCaret;
        SetTextSelection(after, true);
        // The board must hold the new text before RelayoutTextBlock, which may start a layout pass
        // that reads the board.
        StoreLayoutText(layout);
        doc.SetModifiedFlag();
        CPoint origin;
        // Character rectangles are relative to the text's block, so the origin is added. Without
        // an origin there is nothing to scroll to.
        if (GetTextOrigin(layout, origin) && !state.m_chars.empty()) {
            const CTextLayoutState::CCharRect r = state.GetCharRect(after.m_nCaret);
            ScrollRectIntoView(CRect{origin.x + r.left, origin.y + r.top, origin.x + r.right, origin.y + r.bottom});
        }
        bool heightChanged = false;
        RelayoutTextBlock(layout, heightChanged);
        // A new height updates the server items at once; an edit that keeps the height just sets
        // VF_OLE_UPDATE.
        if (heightChanged) {
            UpdateServerItems();
            m_viewFlags &= ~std::uint32_t(VF_OLE_UPDATE);
        } else {
            m_viewFlags |= VF_OLE_UPDATE;
        }
    }
    UpdateCaret();
    return changed;
}

// Writes the edited records back to the board. A commentary is first tried as a splice of just the
// changed part; everything else, and a commentary that cannot be spliced, is written whole through
// SetSectionText.
void CEditingView::StoreLayoutText(CTextLayout& layout)
{
    const bool commentary = CommentaryGroup(layout.m_nKind) >= 0 && layout.m_nNote < 0;
    if (commentary && SpliceLayoutText(layout))
        return;
    CTextLayoutState& state = CTextLayoutState::Of(layout);
    const QString stored = commentary ? state.GetStoredMarkup()
                                      : state.GetText(0, -1, IsTagField(layout) ? CTextLayoutState::GT_NOWRAP : 0);
    SetSectionText(FieldOf(layout), stored);
    if (!commentary)
        return;
    // The layout holds what it was made from: the next layout pass then
    // finds it current instead of parsing the text again.
    layout.m_strText = stored.startsWith(u"\r\n") ? SharedSlice(stored, QStringView(stored).sliced(2)) : stored;
    // The board holds this very text: the next edit writes back only what
    // it changes.
    CPBNGame* game = GetDocument().m_pCurGame;
    const CPBNTag* record =
        game ? std::as_const(*game).GetTagRecord(game->FindCommentaryTag(CommentaryGroup(layout.m_nKind))) : nullptr;
    // Address and length are compared, not contents: MarkupStored may be told of the record's text
    // only if it is the very string just written. When SetSectionText found the text unchanged,
    // the record kept its older characters and the test fails. Line comments are left out, as in
    // SpliceLayoutText.
    if (record && !(record->m_dwFlags & TF_LINE_COMMENT) && record->m_strCommentary.View().utf16() == QStringView(stored).utf16()
        && record->m_strCommentary.size() == stored.size())
        state.MarkupStored(record->m_strCommentary.View());
}

// Changes the stored commentary in place. False means that nothing was written and the caller must
// store the whole text; true means that board and layout agree.
bool CEditingView::SpliceLayoutText(CTextLayout& layout)
{
    CPBNGame* game = GetDocument().m_pCurGame;
    if (!game || layout.m_pGame != game)
        return false;
    CTextLayoutState& state = CTextLayoutState::Of(layout);
    const int tag = game->FindCommentaryTag(CommentaryGroup(layout.m_nKind));
    const CPBNTag* record = std::as_const(*game).GetTagRecord(tag);
    if (!record || (record->m_dwFlags & TF_LINE_COMMENT))
        return false;
    const QStringView stored = record->m_strCommentary.View();
    CTextLayoutState::CMarkupSplice splice;
    // A commentary that would end up empty takes the other path: 40 stored characters less 40
    // removed plus 0 inserted gives 0.
    if (!state.SpliceMarkup(stored, splice) || stored.size() - splice.removed + splice.inserted.size() == 0)
        return false;
    if (splice.removed == 0 && splice.inserted.isEmpty()) {
        // Nothing of the stored text changed.
        state.MarkupStored(stored);
        return true;
    }
    // The change is recorded before the splice because stored is a view of the very characters
    // about to change; toString copies the removed ones. Replacing "old" at 12 by "newer" records
    // position 12, the text "old" and the inserted length 5.
    CTextChange change;
    change.at = splice.at;
    change.removed = stored.sliced(splice.at, splice.removed).toString();
    change.inserted = splice.inserted.size();
    change.tag = tag;
    change.tagFlags = record->m_dwFlags;
    change.boardFlags = game->m_dwFlags;
    // The layout lets go of the board's characters, so that they change in
    // place, and shares them again after.
    layout.m_strText = QString();
    game->SpliceCommentary(tag, splice.at, splice.removed, splice.inserted);
    const QString& now = record->m_strCommentary.Text();
    layout.m_strText = now.startsWith(u"\r\n") ? SharedSlice(now, QStringView(now).sliced(2)) : now;
    state.MarkupStored(record->m_strCommentary.View());
    // Left for ApplyTextEdit, which moves it into the undo step.
    m_writtenChange = std::move(change);
    return true;
}

// Writes a text to the part of the current board that the selection names. Every branch compares
// first, so storing the same value neither changes the board nor marks it. Just the commentary
// branch reports a change in m_writtenChange.
void CEditingView::SetSectionText(const CTextSelection& selection, const QString& text)
{
    CQuorvelDoc& doc = GetDocument();
    CPBNGame* game = doc.m_pCurGame;
    if (!game)
        return;
    const int section = selection.m_nSection;
    if (section == SECTION_EVENT) {
        const QString old = game->GetTagValue(TAG_EVENT);
        QString value = text;
        const bool carried = old.startsWith(u"##");
        // The mark at the front is kept when the edited text lacks it: with "##Spring" stored, an
        // edit to "Autumn" is written as "##Autumn".
        if (carried && !value.startsWith(u"##"))
            value.prepend(u"##");
        if (value == old)
            return;
        game->SetTagValue(TAG_EVENT, value, true);
        game->m_dwFlags |= QVF_MODIFIED;
        if (carried) {
            // The value carries on to the boards after this one.
            doc.InvalidateAllLayouts();
            GetWindow().Invalidate();
        }
        return;
    }
    if ((section == SECTION_AUCTION || section == SECTION_PLAY) && selection.m_nNote >= 0) {
        CNote* note = game->GetNote(section == SECTION_AUCTION ? TAG_AUCTION : TAG_PLAY, selection.m_nNote);
        if (!note)
            return;
        QStringView rest(text);
        while (!rest.isEmpty() && rest.front().isSpace())
            rest = rest.sliced(1);
        // The number the note shows ("(3)" or "3.") is the note's own: the
        // stored number stays.
        qsizetype digits = 0;
        const bool open = !rest.isEmpty() && rest.front() == u'(';
        ParseNoteNumber(rest.sliced(open ? 1 : 0), &digits);
        const qsizetype end = (open ? 1 : 0) + digits;
        // For "(3) Strong", digits is 1 and end is 2, where the closing bracket stands, so
        // "Strong" remains. For "3. Strong", end is 1 and a full stop is expected. "3 Strong" has
        // neither mark and is kept whole, as a text that happens to start with a number.
        if (digits > 0 && end < rest.size() && rest[end] == (open ? u')' : u'.')) {
            rest = rest.sliced(end + 1);
            while (!rest.isEmpty() && rest.front().isSpace())
                rest = rest.sliced(1);
        }
        // The number comes from the note as stored, whatever was typed: "3:Weak" edited to "(5)
        // Strong" becomes "3:Strong". A note stored without a number stays without one.
        const int number = ParseNoteNumber(note->m_strText);
        const QString value = number > 0 ? QString::number(number) + u':' + rest.toString() : rest.toString();
        if (value != note->m_strText) {
            note->m_strText = value;
            game->m_dwFlags |= QVF_MODIFIED;
        }
        return;
    }
    if (section == SECTION_AUCTION && selection.m_nNote < 0) {
        const int seat = selection.m_nHeadingSeat;
        // Anything outside 0 to 3 would read past kSeatTags.
        if (seat < 0 || seat > 3)
            return;
        if (game->GetTagValue(kSeatTags[seat]) != text) {
            game->SetTagValue(kSeatTags[seat], text, true);
            game->m_dwFlags |= QVF_MODIFIED;
        }
        return;
    }
    const int group = CommentaryGroup(section);
    if (group < 0)
        return;
    // The tag the group's text is read from, so that it reads back the same.
    const int tag = game->FindCommentaryTag(group);
    // A missing record counts as an empty text without flags, so the first commentary of a board
    // takes the same path.
    const CPBNTag* record = std::as_const(*game).GetTagRecord(tag);
    const QStringView stored = record ? record->m_strCommentary.View() : QStringView();
    const std::uint32_t tagFlags = record ? record->m_dwFlags : 0;
    // Compared in the form CommentaryView gives under the tag's flags, which is how the text is
    // read, and not with the raw stored characters.
    if (CommentaryView(stored, tagFlags) == text)
        return;
    // What changed, for the undo step: the stored text before it is replaced.
    CTextChange change = TextChangeBetween(stored, text);
    change.tag = tag;
    change.tagFlags = tagFlags;
    change.boardFlags = game->m_dwFlags;
    // stored is a view of the record's text, so the change above has to be worked out before this
    // call replaces it.
    game->SetCommentary(tag, text, false);
    m_writtenChange = std::move(change);
}

// Measures the block again and repaints as little as it can. A new height on a flowing page
// paginates again, text that was only appended is painted at once, and any other change is
// invalidated. heightChanged tells the caller whether the sections below have moved.
bool CEditingView::RelayoutTextBlock(CTextLayout& layout, bool& heightChanged)
{
    heightChanged = false;
    CPoint origin;
    if (!GetTextOrigin(layout, origin))
        return false;
    CQuorvelDoc& doc = GetDocument();
    CTextLayoutState& state = CTextLayoutState::Of(layout);
    const std::unique_ptr<CDrawText> dc = MeasureContextFor(layout);
    const int height = state.MeasureChars(*dc);
    // A text that was never drawn has no old height to compare with.
    const bool drawn = state.m_nDrawnRecords > 0;
    if (drawn && height != state.m_nDrawnHeight) {
        heightChanged = true;
        if (layout.m_pGame)
            ClearBoardSizes(*layout.m_pGame);
        // The sections below moved: the next paint lays the page out again.
        m_viewFlags &= ~std::uint32_t(VF_LAYOUT_VALID);
        if (IsFlowingStyle(doc.m_nLayoutKind) && (doc.m_dwOptions & QVO_FLOAT)) {
            // A flowing page is paginated again: from this board on, as the
            // boards before it kept their heights.
            OnUpdate(nullptr, 0x8000, 0);
            UpdateCaret();
            return true;
        }
    }
    CViewWindow& window = GetWindow();
    const CPoint scroll = window.GetScrollPosition();
    const int first = state.FindFirstChange();
    bool invalidated = false;
    if (!heightChanged && first >= 0 && layout.m_nLaidOut) {
        // Only appended: the new characters are painted now.
        QRegion fresh;
        // The loop stops before the closing record, which is no character. The region joins
        // neighbouring rectangles, so a run of letters on one line needs few updates.
        for (int i = first; i + 1 < static_cast<int>(state.m_chars.size()); ++i) {
            const CTextLayoutState::CCharRect r = state.GetCharRect(i);
            fresh += QRect(origin.x + r.left - scroll.x, origin.y + r.top - scroll.y, r.right - r.left, r.bottom - r.top);
        }
        // QRect's right and bottom are the last pixels inside: left 10 with width 5 gives right
        // 14, so 1 is added to get the outer edge, 15.
        for (const QRect& r : fresh)
            window.UpdateRect(CRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        UpdateCaret();
        return true;
    }
    // The records are placed on the page and the window shows it scrolled, hence the subtraction.
    invalidated = state.InvalidateChanges(CPoint{origin.x - scroll.x, origin.y - scroll.y}) > 0;
    if (&layout == &GetScreenLayout().m_pageHeaderLayout && invalidated)
        InvalidatePageHeader();
    if (heightChanged && layout.m_nKind != SECTION_FINAL_COMMENTARY && layout.m_nKind != SECTION_EVENT) {
        // What lies below the text moves.
        const int top = origin.y + std::min(state.m_nDrawnHeight, height) - scroll.y;
        const CRect client = window.GetClientRect();
        window.InvalidateRect(CRect{client.left, std::max(top, client.top), client.right, client.bottom});
        invalidated = true;
    }
    if (!invalidated)
        UpdateCaret();
    return invalidated || heightChanged;
}

// For callers that have no use for the height result, such as the spelling dialog.
void CEditingView::RelayoutTextBlock(CTextLayout& layout)
{
    bool heightChanged = false;
    RelayoutTextBlock(layout, heightChanged);
}

// ---- Selection ----

void CEditingView::SetTextSelection(const CTextSelection& selection, bool updateRegion)
{
    CTextSelection clamped = selection;
    if (CTextLayout* layout = GetSelectionText(clamped)) {
        CTextLayoutState& state = CTextLayoutState::Of(*layout);
        // Without records there is no length to clamp to, and the selection is taken as given.
        if (!state.m_chars.empty())
            state.ClampSelection(clamped);
    }
    // The view and the document each keep a copy of the selection, and both are set here so that
    // they stay equal.
    m_selection = clamped;
    GetDocument().SetSelection(clamped);
    // A caller that edits straight afterwards passes false, since the edit sets the selection
    // again and builds the region then.
    if (updateRegion) {
        BuildSelectionRegion();
        RefreshCharMapFont();
    }
}

// Moves the selection and brings it into view. The old region is invalidated and a temporary
// unhiding undone before the new region is computed, because showing or hiding a section moves the
// text on the page.
void CEditingView::SelectText(const CTextSelection& selection, int unhideMode)
{
    CQuorvelDoc& doc = GetDocument();
    const CTextSelection old = doc.m_selection;
    bool relaid = false;
    // Leaving a section hides it again if it had been shown temporarily. That runs a full update,
    // so relaid spares the separate invalidation.
    if (selection.m_nSection != old.m_nSection) {
        relaid = RevertAutoUnhide();
        if (!relaid)
            InvalidateSelection();
        InvalidateShowHide();
    } else {
        InvalidateSelection();
    }
    CTextSelection next = selection;
    if (CTextLayout* layout = GetSelectionText(next); layout && layout->m_pGame) {
        // A text never laid out (its section hidden) has no records to clamp to.
        EnsureLaidOut(*layout);
        CTextLayoutState::Of(*layout).ClampSelection(next);
    }
    if (unhideMode == UNHIDE_PERMANENT || unhideMode == UNHIDE_TEMPORARY) {
        if (AutoUnhide(next.m_nSection, unhideMode == UNHIDE_TEMPORARY))
            relaid = true;
    }
    // Must follow AutoUnhide: before it, a hidden section has no place on the page.
    const QRegion region = GetSelectionRegion(next, false);
    // Replaced here so that the InvalidateSelection below repaints the new selection; the call
    // further up repainted the old one.
    m_selectionRegion = region;
    if (!relaid)
        InvalidateSelection();
    if (!region.isEmpty()) {
        const QRect box = region.boundingRect();
        ScrollRectIntoView(CRect{box.left(), box.top(), box.right() + 1, box.bottom() + 1});
    }
    SetTextSelection(next, true);
    UpdateCaret();
}

// Shows a hidden section and returns true when it had to. The permanent form is a change of the
// document with an undo step. The temporary one just notes section and board for RevertAutoUnhide
// and leaves the undo list and the modified flag alone.
bool CEditingView::AutoUnhide(int section, bool temporary)
{
    CQuorvelDoc& doc = GetDocument();
    CPBNGame* game = doc.m_pCurGame;
    if (!game || section < 0 || section >= SECTION_COUNT)
        return false;
    const unsigned bit = SectionDisplayBit(section);
    if (!bit || (game->m_dwFlags & bit))
        return false;
    if (!temporary) {
        CTextStore snapshot;
        // Taken before the display bit is set, so that undoing the step hides the section again.
        doc.MakeSnapshot(snapshot, QStringLiteral("Auto Unhide %1").arg(GetSectionName(bit)), CQuorvelDoc::SNAP_BOARD,
                         doc.m_nCurGame);
        doc.PushUndo(snapshot);
        doc.SetModifiedFlag();
    } else {
        m_nUnhiddenSection = section;
        m_nUnhiddenBoard = doc.m_nCurGame;
    }
    game->m_dwFlags |= bit;
    ClearBoardSizes(*game);
    m_viewFlags &= ~std::uint32_t(VF_LAYOUT_VALID);
    InvalidateSection(section, false);
    OnUpdate(nullptr, 0x8000, 0);
    return true;
}

bool CEditingView::RevertAutoUnhide()
{
    // Section 0 stands for "nothing shown temporarily".
    if (m_nUnhiddenSection == 0)
        return false;
    const int section = m_nUnhiddenSection;
    // The board is the one noted when the section was shown, which need not be the current board
    // any more.
    CPBNGame* game = GetDocument().GetGame(m_nUnhiddenBoard);
    // Cleared before the update below, so that a second call finds nothing to do, and also when
    // the board no longer exists.
    m_nUnhiddenSection = 0;
    m_nUnhiddenBoard = -1;
    if (!game)
        return false;
    // Invalidated while the section still counts as displayed; afterwards its bit is cleared.
    InvalidateSection(section, false);
    game->m_dwFlags &= ~SectionDisplayBit(section);
    ClearBoardSizes(*game);
    OnUpdate(nullptr, 0x8000, 0);
    return true;
}

// ---- Format, Insert and Edit commands ----

void CEditingView::OnUpdateEditText(CCmdUI& cmdUI)
{
    cmdUI.Enable(CanEditSection());
}

void CEditingView::OnUpdateFormatStyle(CCmdUI& cmdUI)
{
    const bool editable = CanEditSection();
    cmdUI.Enable(editable);
    // Any command other than bold and italic is taken as underline, here and in OnFormatStyle.
    const int bit = cmdUI.m_nID == ID_FORMAT_BOLD ? CTextLayoutState::FMT_BOLD
        : cmdUI.m_nID == ID_FORMAT_ITALIC         ? CTextLayoutState::FMT_ITALIC
                                                  : CTextLayoutState::FMT_UNDERLINE;
    cmdUI.SetCheck(editable && (GetDocument().m_selection.m_nFormatBits & bit) ? 1 : 0);
}

// Toggles a format on the selection. When ToggleFormat reports no change to the text, the snapshot
// is dropped and the document stays unmodified.
void CEditingView::OnFormatStyle(int id, const QString& label)
{
    if (!CanEditSection()) {
        CAppServices::Current().WarningBeep();
        return;
    }
    const int bit = id == ID_FORMAT_BOLD ? CTextLayoutState::FMT_BOLD
        : id == ID_FORMAT_ITALIC         ? CTextLayoutState::FMT_ITALIC
                                         : CTextLayoutState::FMT_UNDERLINE;
    CQuorvelDoc& doc = GetDocument();
    CTextLayout* layout = EditedLayout();
    if (!layout)
        return;
    CTextLayoutState& state = CTextLayoutState::Of(*layout);
    CTextStore snapshot;
    // A format change is kept as a snapshot of the board, taken before the records are touched.
    doc.MakeSnapshot(snapshot, label, CQuorvelDoc::SNAP_BOARD, doc.m_nCurGame);
    CTextSelection selection = doc.m_selection;
    const std::unique_ptr<CDrawText> dc = MeasureContextFor(*layout);
    state.BeginMarkupEdit(selection);
    if (state.ToggleFormat(bit, selection, dc.get())) {
        // As with typing, the text is stored before the block is laid out again.
        StoreLayoutText(*layout);
        doc.SetModifiedFlag();
        snapshot.SetSelection(selection);
        doc.PushUndo(snapshot);
        bool heightChanged = false;
        if (RelayoutTextBlock(*layout, heightChanged))
            m_viewFlags |= VF_OLE_UPDATE;
    }
    // Typing after a format command is a step of its own, also when only
    // the format of the next letters changed.
    m_nLastTypingPos = -1;
    // Done whether or not the text changed, because the selection also carries the format that the
    // next letters take.
    SetTextSelection(selection, true);
}

// The inserted text is markup, not plain letters: a backslash with a letter is the suit's escape,
// and a doubled backslash gives a single one. Without EDIT_TYPING each insertion is an undo step
// of its own.
void CEditingView::OnInsertSuit(int id, const QString& label)
{
    QString text;
    switch (id) {
    case ID_INSERT_SPADE: text = QStringLiteral("\\s"); break;
    case ID_INSERT_HEART: text = QStringLiteral("\\h"); break;
    case ID_INSERT_DIAMOND: text = QStringLiteral("\\d"); break;
    case ID_INSERT_CLUB: text = QStringLiteral("\\c"); break;
    case ID_INSERT_BACKSLASH: text = QStringLiteral("\\\\"); break;
    default: return;
    }
    ApplyTextEdit(EDIT_INSERT, text, label, 0);
}

void CEditingView::OnEditDelete(const QString& label)
{
    ApplyTextEdit(EDIT_DELETE, QString(), label, 0);
}

// Enabled when something is selected or a character follows the caret, the same limit
// EditCommentaryText applies: "abc" has four records, so a bare caret allows it at 0 to 2 and not
// at 3.
void CEditingView::OnUpdateEditDelete(CCmdUI& cmdUI)
{
    bool enable = false;
    if (CanEditSection()) {
        const CTextSelection& selection = GetDocument().m_selection;
        enable = selection.m_nAnchor != selection.m_nCaret;
        if (!enable) {
            if (CTextLayout* layout = GetCommentary(selection.m_nSection, -1)) {
                const CTextLayoutState& state = CTextLayoutState::Of(*layout);
                // A text that was not laid out yet has no records, so the board is asked whether
                // the selected text has any content.
                enable = state.m_chars.empty() ? !GetDocument().m_pCurGame->GetSelectionText(selection).isEmpty()
                                               : selection.m_nCaret < static_cast<int>(state.m_chars.size()) - 1;
            }
        }
    }
    cmdUI.Enable(enable);
}

// Works on the commentary that holds the caret, not on the whole board.
void CEditingView::OnEditSelectAll()
{
    if (!CanEditSection()) {
        CAppServices::Current().WarningBeep();
        return;
    }
    CTextLayout* layout = EditedLayout();
    if (!layout)
        return;
    const CTextLayoutState& state = CTextLayoutState::Of(*layout);
    const CTextSelection old = GetDocument().m_selection;
    CTextSelection selection = old;
    selection.m_nAnchor = 0;
    // The closing record is left out of the selection. With no records at all the result would be
    // -1, which max turns into 0.
    selection.m_nCaret = std::max(0, static_cast<int>(state.m_chars.size()) - 1);
    selection.m_bCaretAtLineEnd = 0;
    // Is given both selections before SetTextSelection replaces the old one, so that the
    // difference can be repainted.
    RepaintSelectionChange(old, selection);
    SetTextSelection(selection, true);
}
