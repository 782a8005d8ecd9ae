#pragma once
// The events after which the program's idle work is due: the user's input,
// a window activated, a worker's result handed over, the clipboard changed.
// Anything else that wakes the event loop (a timer, a reply of the X server)
// leaves the idle work undone, so that a window left alone does nothing.

#include <QtCore/QEvent>

bool IsIdleInputEvent(QEvent::Type type);
