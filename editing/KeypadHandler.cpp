/*
 * Catches keys in event(), ahead of shortcuts and focus moves, and passes plain key presses to the
 * callback given at construction. Keys held with Ctrl or Alt go on to QWidget.
 */
#include "editing/KeypadHandler.h"

#include <QtGui/QKeyEvent>

CKeypadHandler::CKeypadHandler(QWidget& parent, KeyCallback onKey) : QWidget(&parent), m_onKey(std::move(onKey))
{
    setObjectName(QString::number(IDC_KEYPAD));
    setGeometry(0, 0, 1, 1);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}

bool CKeypadHandler::event(QEvent* event)
{
    const auto commandKey = [](const QKeyEvent& key) {
        return (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0;
    };
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // A plain key is ours before it is anybody's shortcut.
        if (!commandKey(*static_cast<QKeyEvent*>(event))) {
            // Accepting the override makes Qt send the key on as a KeyPress, handled below.
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        // Taken here, before QWidget turns Tab into a focus move.
        auto* key = static_cast<QKeyEvent*>(event);
        if (commandKey(*key))
            break;
        if (m_onKey)
            m_onKey(key->key(), key->modifiers());
        // Handled even without a callback, so that the key does not travel on to the parent.
        return true;
    }
    default:
        break;
    }
    return QWidget::event(event);
}
