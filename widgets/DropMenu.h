#pragma once
// Drop effects as the program's windows count them, and the menu a drop with
// the right mouse button pops up to ask what the drop should do. The board
// list of the All Boards window and the board view share it.

#include <QtCore/QPoint>
#include <QtCore/Qt>

class QMimeData;

enum : int { DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4 };

int EffectOfAction(Qt::DropAction action);
Qt::DropAction ActionOfEffect(int effect);
Qt::DropActions ActionsOfEffects(int effects);
int EffectsOfActions(Qt::DropActions actions);

// The MIME type of a card dragged inside the board view.
inline constexpr char kCardMimeType[] = "application/x-quorvel-card";

// The right-button drop menu: -1 when the drag did not come with the right
// button (buttons held when it entered); otherwise "Move here", "Copy here"
// ("Swap Cards" and "Play Card" for a dragged card), "Link here", a
// separator and "Cancel", each of the first three enabled only when its
// effect is allowed and the default effect made the default item, shown at
// the point on the screen. Returns the effect chosen, 0 for Cancel or none.
int TrackDropMenu(Qt::MouseButtons buttons, const QMimeData* data, int defaultEffect, int allowedEffects,
                  const QPoint& globalPosition);
