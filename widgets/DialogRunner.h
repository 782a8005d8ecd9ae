#pragma once
// Every modal dialog and message box of the windows runs through here, and
// so does every other loop that waits for the user: the application-modal
// loop of a tool window (All Boards, random boards, double dummy), a popup
// menu and a drag. A test installs a hook that receives the dialog (or the
// window, menu or drag) instead of its loop and returns the result the loop
// would have ended with; the hook may work the controls first (click a
// button of a message box).

#include <QtCore/Qt>

#include <functional>

class QDialog;
class QDrag;
class QMenu;
class QPoint;
class QWidget;

// Runs the dialog modally (or hands it to the installed hook) and returns
// its result.
int RunModalDialog(QDialog& dialog);
// Whether a test hook receives the dialogs (so that a question may be put
// where no screen shows it).
bool HasDialogHook();

// Runs an application-modal loop over a window that is not a dialog: shows
// it, keeps input from the program's other windows and handles events
// (waking at least every 250 ms) while running() holds; returns result()
// then. With a hook installed the window goes to the window hook, whose
// return is the result (without a window hook the loop ends at once, as
// cancelled: 2).
int RunModalLoop(QWidget& window, const std::function<bool()>& running, const std::function<int()>& result);
// Tracks a popup menu at a point on the screen; the chosen action's data
// (an int), 0 when none was chosen. With a hook installed the menu goes to
// the window hook, whose return is the choice (0 without one).
int RunPopupMenu(QMenu& menu, const QPoint& globalPosition);
// Runs a drag; the action the drop took (Qt::IgnoreAction for none). With a
// hook installed the drag goes to the drag hook, which plays the drop
// (without one nothing is dropped).
Qt::DropAction RunDrag(QDrag& drag, Qt::DropActions allowed, Qt::DropAction defaultAction);

// Installs hooks for the lifetime of this object; hooks nest, and a hook
// left empty keeps the one in force.
class ScopedDialogHook
{
public:
    using Hook = std::function<int(QDialog&)>;
    using WindowHook = std::function<int(QWidget&)>;
    using DragHook = std::function<Qt::DropAction(QDrag&)>;
    explicit ScopedDialogHook(Hook hook, WindowHook windowHook = {}, DragHook dragHook = {});
    ~ScopedDialogHook();
    ScopedDialogHook(const ScopedDialogHook&) = delete;
    ScopedDialogHook& operator=(const ScopedDialogHook&) = delete;

private:
    Hook m_previous;
    WindowHook m_previousWindow;
    DragHook m_previousDrag;
};
