// The board view as the main window shows it: the laid-out pages of
// CQuorvelView plus what makes them editable in place (caret, keys, mouse,
// commentary clipboard). Batch runs keep the plain view; the program's window
// shows this one.
#pragma once

#include "view/QuorvelView.h"

#include <QtCore/QPoint>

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
    int m_nDragState = HIT_NOTHING;
    int m_nDragSlot = -1;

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
