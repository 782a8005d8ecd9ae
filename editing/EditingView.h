// The board view as the main window shows it: the laid-out pages of
// CQuorvelView plus what makes them editable in place (caret, keys, mouse,
// commentary clipboard). Batch runs keep the plain view; the program's window
// shows this one.
#pragma once

#include "view/QuorvelView.h"

#include <QtCore/QPoint>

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
    bool ClickInCommentary(int kind, int slot, const QPoint& pagePoint, bool shift);
    bool DoubleClickInCommentary(int kind, int slot, const QPoint& pagePoint, bool shift);
    void DragSelectTo(const QPoint& pagePoint);
    void EndSelectDrag();

    // ---- Mouse state ----
    // The commentary kind in which a captured text selection (or a drag that
    // began in this view) is under way, HIT_NOTHING when none, and its board
    // slot, -1 when none.
    static constexpr int HIT_NOTHING = 21;
    int m_nDragState = HIT_NOTHING;
    int m_nDragSlot = -1;
};
