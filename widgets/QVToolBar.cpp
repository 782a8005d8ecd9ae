/*
 * Supplies tips for toolbar commands and lets a running command show its tip where the mouse was
 * released. The toolbar filters the events of its buttons and, while a button handles a release,
 * records the position and publishes itself in g_pMainToolBar. A command run in that time can
 * fetch it with ReleasingToolBar and call PopupTipForCommand.
 */
#include "widgets/QVToolBar.h"

#include <QtGui/QActionEvent>
#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>

namespace {
CQVToolBar* g_pMainToolBar = nullptr;
} // namespace

CQVToolBar::CQVToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent)
{
}

CQVToolBar* CQVToolBar::ReleasingToolBar()
{
    return g_pMainToolBar;
}

QAction* CQVToolBar::ActionForCommand(int command) const
{
    for (QAction* action : actions()) {
        // An action without a number reads as 0, so 0 is no use as a command to look up.
        if (action->data().toInt() == command)
            return action;
    }
    return nullptr;
}

QString CQVToolBar::TipForCommand(int command) const
{
    if ((command == ID_EDIT_UNDO || command == ID_EDIT_REDO) && m_labelSource) {
        const QString label = m_labelSource(command);
        // A label "Bid" gives "Undo Bid"; an empty one falls through to the action's own tip.
        if (!label.isEmpty())
            return QStringLiteral("%1 %2").arg(command == ID_EDIT_UNDO ? QStringLiteral("Undo") : QStringLiteral("Redo"), label);
    }
    QAction* action = ActionForCommand(command);
    return action ? action->toolTip() : QString();
}

bool CQVToolBar::PopupTipForCommand(int command)
{
    // Refuses a command that was started by other means, such as a shortcut, where no release
    // position applies.
    if (g_pMainToolBar != this)
        return false;
    QAction* action = ActionForCommand(command);
    QWidget* button = action ? widgetForAction(action) : nullptr;
    if (!button || !button->rect().contains(button->mapFromGlobal(m_releasePosition)))
        return false;
    QToolTip::showText(m_releasePosition, TipForCommand(command), button);
    return true;
}

bool CQVToolBar::event(QEvent* event)
{
    // Every button of the toolbar reports its tips and releases here.
    if (event->type() == QEvent::ActionAdded) {
        // The base class must go first: it creates the button that widgetForAction then finds.
        const bool handled = QToolBar::event(event);
        if (QWidget* button = widgetForAction(static_cast<QActionEvent*>(event)->action()))
            button->installEventFilter(this);
        return handled;
    }
    return QToolBar::event(event);
}

bool CQVToolBar::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QToolButton*>(watched);
    QAction* action = button ? button->defaultAction() : nullptr;
    if (!action)
        return QToolBar::eventFilter(watched, event);
    const int command = action->data().toInt();
    if (event->type() == QEvent::ToolTip && (command == ID_EDIT_UNDO || command == ID_EDIT_REDO)) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), TipForCommand(command), button);
        // Ends the event here, so the button does not show its own tip instead.
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        // The command runs inside the button's release handling: mark this
        // toolbar for that time, so that Undo and Redo can show their tip.
        m_releasePosition = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        CQVToolBar* const previous = g_pMainToolBar;
        g_pMainToolBar = this;
        // Called through QObject, where event is public; the virtual call still reaches the
        // button's own handler.
        const bool handled = static_cast<QObject*>(button)->event(event);
        // Restores the earlier value, not null, so a release handled inside another leaves the
        // outer one marked.
        g_pMainToolBar = previous;
        return handled;
    }
    return QToolBar::eventFilter(watched, event);
}
