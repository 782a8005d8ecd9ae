// The board view as the main window shows it: the laid-out pages of
// CQuorvelView plus what makes them editable in place (caret, keys, mouse,
// commentary clipboard). Batch runs keep the plain view; the program's window
// shows this one.
#pragma once

#include "view/QuorvelView.h"

#include <QtCore/QByteArray>
#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtCore/qnamespace.h>

#include <cstdint>
#include <functional>

class CCmdUI;
class CPBNGame;
class CTextLayout;

// ---- Mouse and hit testing ----
#include <QtCore/Qt>

class CBVObject;
class CCmdUI;
struct CCardSelection;

class CEditingView : public CQuorvelView
{
public:
    explicit CEditingView(CQuorvelDoc& doc, QObject* parent = nullptr);
    ~CEditingView() override;

    // ---- Mouse in commentary text ----
    // The text side of the mouse, called by the mouse handlers once the hit
    // test found a commentary section (kind 1, 3, 5 or 8) of board slot
    // `slot`; points are page coordinates. A click or double click returns
    // true when a selecting drag begins (the caller then captures the mouse
    // and sets the drag state); DragSelectTo moves the selection's caret end
    // while the button is held; EndSelectDrag stores the final selection when
    // the button is released.
    virtual bool ClickInCommentary(int kind, int slot, const QPoint& pagePoint, bool shift);
    virtual bool DoubleClickInCommentary(int kind, int slot, const QPoint& pagePoint, bool shift);
    virtual void DragSelectTo(const QPoint& pagePoint);
    virtual void EndSelectDrag();

    // ---- Mouse state ----
    // The commentary kind in which a captured text selection (or a drag that
    // began in this view) is under way, HIT_NOTHING when none, and its board
    // slot, -1 when none.
    static constexpr int HIT_NOTHING = 21;
    // Whether a hit kind is one of the four commentary sections.
    static constexpr bool IsCommentaryKind(int kind)
    {
        return kind == SECTION_EVENT_COMMENTARY || kind == SECTION_DIAGRAM_COMMENTARY
            || kind == SECTION_AUCTION_COMMENTARY || kind == SECTION_FINAL_COMMENTARY;
    }
    int m_nDragState = HIT_NOTHING;
    int m_nDragSlot = -1;

    // ---- In-place text editing ----
    // View flags of the editor.
    enum : std::uint32_t {
        VF_HAS_FOCUS = 0x4,
        VF_KEY_HANDLED = 0x100,     // the next character is not beeped
        VF_WORD_LIST = 0x400000,    // the Complete Word list is shown
    };
    // Edits: insert keeping the pending format, insert with it cleared
    // (pasted or dropped text), delete backward, delete forward; the flag
    // marks typing, which may merge into the step before.
    enum : int { EDIT_INSERT = 0, EDIT_PASTE = 1, EDIT_BACKSPACE = 2, EDIT_DELETE = 3 };
    enum : int { EDIT_TYPING = 0x4 };
    // Unhide modes of SelectText: show the section for good (an undo step),
    // for the while the selection is in it, or not at all.
    enum : int { UNHIDE_PERMANENT = 0, UNHIDE_TEMPORARY = 1, UNHIDE_NONE = 2 };
    // Commands of the in-place editor.
    enum : int {
        ID_FORMAT_BOLD = 32857,
        ID_FORMAT_ITALIC = 32859,
        ID_FORMAT_UNDERLINE = 32860,
        ID_INSERT_CLUB = 32892,
        ID_INSERT_DIAMOND = 32893,
        ID_INSERT_HEART = 32894,
        ID_INSERT_SPADE = 32895,
        ID_INSERT_BACKSLASH = 32897,
        ID_EDIT_DELETE = 32850,
        ID_EDIT_SELECT_ALL = 57642,
        ID_EDIT_CUT = 57635,
        ID_EDIT_COPY = 57634,
        ID_EDIT_PASTE = 57637,
    };

    // The commentary group (0-3) of a section kind, -1 for a section without.
    static int CommentaryGroup(int section);
    // Whether the selection's text can be edited here: not in full screen,
    // a current board, a style that shows commentary, a commentary section
    // that is shown.
    bool CanEditSection() const;
    // The commentary layout of a section (1, 3, 5, 8) of the board in a page
    // slot (-1 or an empty slot: the current board); null for other sections.
    CTextLayout* GetCommentary(int section, int slot = -1);
    // The layout a selection points into: the Event, a commentary, a note of
    // the Auction or Play; null otherwise.
    CTextLayout* GetSelectionText(const CTextSelection& selection);
    // The one entry for edits of the selection's text; one undo step per
    // command, typing merged into the typing step before it. False when
    // nothing changed (or the section cannot be edited: a beep).
    bool ApplyTextEdit(int kind, const QString& text, const QString& label, int flags);
    // One edit of a layout at the document's selection; whether it changed.
    bool EditCommentaryText(CTextLayout& layout, const QString& text, int kind);
    // Stores a text in the board: the Event, a note, a player's name, or the
    // commentary of the section's group.
    void SetSectionText(const CTextSelection& selection, const QString& text);
    // Measures one text block again after an edit and repaints what changed;
    // true when anything was repainted. heightChanged tells whether the
    // block's height on the screen changed.
    bool RelayoutTextBlock(CTextLayout& layout, bool& heightChanged);
    void RelayoutTextBlock(CTextLayout& layout) override;
    // Clamps and stores the selection; with updateRegion the selection
    // region is made again.
    void SetTextSelection(const CTextSelection& selection, bool updateRegion);
    // Moves the selection, maybe into another (hidden) section.
    void SelectText(const CTextSelection& selection, int unhideMode);
    bool AutoUnhide(int section, bool temporary);
    bool RevertAutoUnhide();
    int GetTemporarilyShownSection() const { return m_nUnhiddenSection; }

    // The region of a selection's characters in page coordinates (relative:
    // client coordinates); empty for a hidden section or an empty selection.
    QRegion GetSelectionRegion(const CTextSelection& selection, bool relative);
    void BuildSelectionRegion() override;
    // The caret's rectangle in client coordinates; false when there is none.
    bool GetCaretRect(CRect& rect);
    void UpdateCaret() override;
    const CRect& GetShownCaretRect() const { return m_rcCaret; }
    // Focus gained and lost (toOtherWindow: the focus went to a window that
    // is not the Complete Word list).
    void OnSetFocus();
    void OnKillFocus(bool toWordList = false);

    // Keys: typed text (Backspace, Tab and Enter as the characters 8, 9
    // and 13) and the caret keys (Qt key codes).
    void OnChar(const QString& text, int repeat = 1);
    void OnKeyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false);
    void OnKeyUp(int key, Qt::KeyboardModifiers modifiers);

    // Format, Insert and Edit commands; label is the command's undo label.
    void OnFormatStyle(int id, const QString& label);
    void OnUpdateFormatStyle(CCmdUI& cmdUI);
    void OnInsertSuit(int id, const QString& label);
    void OnEditDelete(const QString& label);
    void OnUpdateEditDelete(CCmdUI& cmdUI);
    void OnEditSelectAll();
    // Enabled while the selection's section can be edited.
    void OnUpdateEditText(CCmdUI& cmdUI);

    // ---- Selection repaints ----
    // Paints a region (page coordinates) of the page now, highlighted when
    // it lies in the selection region.
    void PaintRegion(const QRegion& region);
    void RepaintRect(const CRect& rect);
    void UnhighlightSelection();
    void HighlightSelection(const CTextSelection& selection);
    void RepaintSelectionChange(const CTextSelection& oldSelection, const CTextSelection& newSelection);
    void InvalidateSelection() override;

    // ---- Commentary clipboard ----
    void OnUpdateEditCopy(CCmdUI& cmdUI);
    // Puts the selected text on the clipboard in all four text formats.
    bool OnEditCopy();
    void OnEditCut(const QString& label);
    void OnUpdateEditPaste(CCmdUI& cmdUI);
    void OnEditPaste();
    // The selected text of the current commentary in a clipboard format
    // (text/x-qvtext, text/rtf, text/html, text/plain); false when there is
    // none.
    bool RenderSelection(const QString& format, QByteArray& bytes);
    // Bytes of the private form made into a format's data.
    bool RenderSelectionData(const QByteArray& privateText, const QString& format, QByteArray& bytes) override;

    // ---- Spelling ----
    void RecheckGameSpelling(CPBNGame* game = nullptr);
    void RecheckPageSpelling() override;

    // The clock of the typing merge, in whole seconds of a steady clock;
    // tests set their own.
    std::function<std::int64_t()> m_clock;

private:
    // The font slot and section of a layout's text, and its origin on the
    // page (screen pixels, page coordinates); false when it is not shown.
    bool GetTextOrigin(CTextLayout& layout, CPoint& origin);
    // A measuring context for a layout's section.
    std::unique_ptr<CDrawText> MeasureContextFor(CTextLayout& layout);
    // The character under a page point in a commentary of a slot.
    bool CharAtPagePoint(int kind, int slot, const QPoint& pagePoint, int& index, bool& pastEnd);
    // The commentary the selection is in, laid out; null when none.
    CTextLayout* EditedLayout();
    // Lays a text out when the page has not.
    void EnsureLaidOut(CTextLayout& layout);
    // Writes a layout's text back into the board.
    void StoreLayoutText(CTextLayout& layout);
    // Moves the caret for a key; false for a key that is no caret key.
    bool MoveCaretForKey(int key, bool ctrl, CTextSelection& sel, CTextLayout& layout);
    void ScrollSelectionIntoView(const CTextSelection& sel);
    std::int64_t Now() const;

    int m_nLastTypingPos = -1;
    std::int64_t m_nLastEditTime = 0;
    bool m_bEdited = false;             // an edit set m_nLastEditTime
    int m_nUnhiddenSection = 0;         // section shown for the while, 0 none
    int m_nUnhiddenBoard = -1;          // and its board
    CRect m_rcCaret;                    // the caret shown, client coordinates

public:
    // ---- Mouse and hit testing ----
    // What lies under a point of the window: the hit kind (0-8 the board's
    // sections, 10 label, 11 card table, 12 hand, 13 card, 14 call, 15 note,
    // 16 show/hide marker, 17 double-dummy table, 18 page header, 19 title
    // box or closing text, 20 page footer, 21 nothing, 22 played card), the
    // board slot under the point (-1 none), the view object hit (null none)
    // and its index among its parent's children, or the marker's index for
    // kind 16.
    struct CHitInfo
    {
        int m_nKind = HIT_NOTHING;
        int m_nSlot = -1;
        CBVObject* m_pObject = nullptr;
        int m_nIndex = 0;
    };
    enum : int {
        HIT_SHOWHIDE = 16,
        HIT_PAGE_HEADER = 18,
        HIT_TITLE_BOX = 19,
        HIT_PAGE_FOOTER = 20,
    };
    // View flags of the mouse: a text selection holds the mouse, the
    // selection grows by words (a double click began it), the edge
    // auto-scroll timer runs.
    enum : std::uint32_t {
        VF_MOUSE_SELECTING = 0x1,
        VF_SELECT_WORDS = 0x10,
        VF_AUTOSCROLL_TIMER = 0x80,
    };
    // The edge auto-scroll's timer.
    enum : int { IDT_AUTOSCROLL = 1 };

    // Hit test of a client point; returns the kind. In full screen every
    // point hits nothing.
    int HitTest(CHitInfo& hit, int x, int y);
    // The board slot under a client point, -1 when none: the last slot
    // whose board rectangle or one of whose markers holds it.
    int FindBoardAt(int x, int y);
    // Whether a card of a hand of the current slot lies under a page point;
    // fills the selection (seat, suit row, position, card, rectangle) when
    // one is given.
    bool CardHitTest(CCardSelection* selection, int x, int y);
    // A point or rectangle moved between page coordinates and those of a
    // section object of a slot (-1: the current slot). A section or slot
    // that is not laid out leaves it as it is.
    QPoint SectionToPage(const QPoint& point, int section, int slot = -1);
    QPoint PageToSection(const QPoint& point, int section, int slot = -1);
    CRect OffsetRectToPage(const CRect& rect, int section, int slot = -1);
    // Repaints the strip left of the marker of a section's show bit, or
    // every marker of the current slot.
    void InvalidateShowHideMark(int section);
    void InvalidateShowHideMarks();
    void InvalidateShowHide() override;

    // The mouse, in client coordinates with the keyboard modifiers held.
    void OnLButtonDown(Qt::KeyboardModifiers modifiers, const QPoint& point);
    void OnLButtonUp(Qt::KeyboardModifiers modifiers, const QPoint& point);
    void OnLButtonDblClk(Qt::KeyboardModifiers modifiers, const QPoint& point);
    void OnMouseMove(Qt::KeyboardModifiers modifiers, const QPoint& point);
    void OnMButtonDown(Qt::KeyboardModifiers modifiers, const QPoint& point);
    // After the window scrolled for a wheel turn: the move handler runs at
    // the pointer's place so that what follows the page follows it.
    void OnMouseWheel(Qt::KeyboardModifiers modifiers, const QPoint& point);
    // Scrolls by 8 pixels towards an edge the point lies within 16 pixels
    // of and keeps the auto-scroll timer running; false when the point is
    // clear of every edge.
    bool AutoScrollAtEdge(int x, int y);
    // The window's timers: the auto-scroll goes on while a selection drag
    // lasts; the others as the base view.
    void OnTimer(int id) override;
    // Shows a hidden section or hides a shown one (its display bit), as one
    // undo step named "Show ..." or "Hide ...".
    void ToggleSection(unsigned showBit);

    // ---- Drag sources ----
    // Start a drag of the current text selection (from a press inside it)
    // or of the card of a hand under a page point; each returns whether a
    // drag took place. The mouse handlers call them; drag and drop builds
    // them.
    virtual bool DragText(const CHitInfo& hit);
    virtual bool DragCard(int x, int y);

    // ---- Repaint helpers ----
    // Repaints a section of the current slot: only its box, or from its top
    // to the bottom of the page content (and, in flowing styles, the
    // columns to its right); markOle has the OLE items told after the paint.
    void InvalidateSection(int section, bool changedPartOnly) override;
    void InvalidateSectionArea(int section, bool toBottom, bool markOle);
    void InvalidatePageHeader() override;
    void InvalidatePageFooter() override;

    // ---- View > Next To Play and help ----
    enum : int { ID_VIEW_NEXT_TO_PLAY = 153 };
    void OnUpdateViewNextToPlay(CCmdUI& cmdUI);
    void OnViewNextToPlay();
    // The help context of a click in context-help mode at a client point,
    // and of F1 (0: the window's standard help).
    unsigned OnHelpHitTest(const QPoint& point);
    unsigned OnHelp();

private:
    // ---- Mouse and hit testing ----
    // The board shown in a slot (the current one for -1), null when none.
    CPBNGame* GetSlotGame(int slot) const;
    // The origin of a section object of a slot; false when not laid out.
    bool GetSectionOrigin(int section, int slot, QPoint& origin);
    // Where the mouse was last seen, for the auto-scroll timer.
    QPoint m_ptLastMouse;
};
