#include "app/QVApplication.h"

#include "app/QuorvelApp.h"

#include <QtCore/QEvent>
#include <QtGui/QAction>
#include <QtWidgets/QWidget>

#include <cstdio>

namespace {

// What kind of message an event is, as the exception handler tells them apart.
EWndMessage MessageKind(QObject* receiver, const QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint:
        return EWndMessage::Paint;
    case QEvent::Polish:
        return EWndMessage::Create;
    case QEvent::Shortcut:
        return EWndMessage::MenuCommand;
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
        // A command from a control: a menu's action triggered by the mouse or
        // a key is a menu command.
        return qobject_cast<QAction*>(receiver) ? EWndMessage::MenuCommand : EWndMessage::ControlCommand;
    default:
        return EWndMessage::Other;
    }
}

bool Handled(int result)
{
    return result != 0;
}

} // namespace

CQVApplication::CQVApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool CQVApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        try {
            return Handled(theApp.ProcessWndProcException(&e, MessageKind(receiver, event)));
        } catch (...) {
        }
    } catch (...) {
        try {
            return Handled(theApp.ProcessWndProcException(nullptr, MessageKind(receiver, event)));
        } catch (...) {
        }
    }
    std::fputs("Quorvel: an error could not be reported\n", stderr);
    return false;
}
