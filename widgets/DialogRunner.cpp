/*
 * Runs the loops that wait for the user, or lets an installed hook answer in their place. Each
 * runner looks first at one shared set of hooks and starts the real Qt loop only when none
 * applies. ScopedDialogHook changes that set and puts the earlier one back when destroyed, so
 * nested objects must go in the reverse order of their making.
 */
#include "widgets/DialogRunner.h"

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QDrag>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>

namespace {

struct CHooks
{
    ScopedDialogHook::Hook dialog;
    ScopedDialogHook::WindowHook window;
    ScopedDialogHook::DragHook drag;
};

// Built on first use and shared by the whole program without a lock, so it belongs to the GUI
// thread.
CHooks& CurrentHooks()
{
    static CHooks hooks;
    return hooks;
}

} // namespace

int RunModalDialog(QDialog& dialog)
{
    if (const ScopedDialogHook::Hook& hook = CurrentHooks().dialog)
        return hook(dialog);
    return dialog.exec();
}

bool HasDialogHook()
{
    return static_cast<bool>(CurrentHooks().dialog);
}

int RunModalLoop(QWidget& window, const std::function<bool()>& running, const std::function<int()>& result)
{
    // A dialog hook alone is enough to keep the real loop from starting, where nobody would be
    // there to end it.
    if (HasDialogHook() || CurrentHooks().window) {
        const ScopedDialogHook::WindowHook& hook = CurrentHooks().window;
        return hook ? hook(window) : 2;
    }
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    window.raise();
    window.activateWindow();
    // The wake-up lets running() be seen even when no event comes.
    QTimer wake;
    wake.start(250);
    // An event handler may delete the window; the guard then turns null and ends the loop.
    // result() is called even so, and must not rely on the window.
    QPointer<QWidget> guard(&window);
    QEventLoop loop;
    while (guard && running())
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    return result();
}

int RunPopupMenu(QMenu& menu, const QPoint& globalPosition)
{
    if (HasDialogHook() || CurrentHooks().window) {
        const ScopedDialogHook::WindowHook& hook = CurrentHooks().window;
        return hook ? hook(menu) : 0;
    }
    QAction* chosen = menu.exec(globalPosition);
    // An action whose data is no number also gives 0, the same as no choice.
    return chosen ? chosen->data().toInt() : 0;
}

Qt::DropAction RunDrag(QDrag& drag, Qt::DropActions allowed, Qt::DropAction defaultAction)
{
    if (HasDialogHook() || CurrentHooks().drag) {
        const ScopedDialogHook::DragHook& hook = CurrentHooks().drag;
        return hook ? hook(drag) : Qt::IgnoreAction;
    }
    return drag.exec(allowed, defaultAction);
}

// All three hooks are saved before the body replaces any, so the destructor can restore them all,
// replaced or not.
ScopedDialogHook::ScopedDialogHook(Hook hook, WindowHook windowHook, DragHook dragHook)
    : m_previous(CurrentHooks().dialog), m_previousWindow(CurrentHooks().window), m_previousDrag(CurrentHooks().drag)
{
    // A hook left empty keeps the one in force.
    if (hook)
        CurrentHooks().dialog = std::move(hook);
    if (windowHook)
        CurrentHooks().window = std::move(windowHook);
    if (dragHook)
        CurrentHooks().drag = std::move(dragHook);
}

ScopedDialogHook::~ScopedDialogHook()
{
    CurrentHooks().dialog = std::move(m_previous);
    CurrentHooks().window = std::move(m_previousWindow);
    CurrentHooks().drag = std::move(m_previousDrag);
}
