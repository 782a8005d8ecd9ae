// Kept apart from the rest of the kit: the X11 headers define names (None,
// Bool, KeyPress) that clash with Qt's, and come after the code that names
// Qt's key events.

#include "widgets/LockKeys.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>

namespace Kit {
namespace {

struct COverride
{
    bool set = false;
    std::optional<bool> state;
};

COverride& Override(LockKey key)
{
    static COverride overrides[3];
    return overrides[static_cast<int>(key)];
}

#if QT_CONFIG(xcb)
// The states last read from the server, until a key or an activation.
struct CKnownStates
{
    bool known[3] = {false, false, false};
    std::optional<bool> state[3];
    void Forget() { known[0] = known[1] = known[2] = false; }
};

CKnownStates& Known()
{
    static CKnownStates states;
    return states;
}

// Forgets the known states at each key event and change of the active
// window: the next reading asks the server again.
class CLockKeyWatch : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ApplicationStateChange:
        case QEvent::WindowActivate:
            Known().Forget();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

void WatchKeys()
{
    static QPointer<QObject> watch;
    if (watch || !qGuiApp)
        return;
    watch = new CLockKeyWatch(qGuiApp);
    qGuiApp->installEventFilter(watch);
    Known().Forget();
}
#endif

} // namespace
} // namespace Kit

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <X11/XKBlib.h>
#endif

namespace Kit {

std::optional<bool> LockKeyState(LockKey key)
{
    if (Override(key).set)
        return Override(key).state;
#if QT_CONFIG(xcb)
    static const char* const kNames[] = {"Caps Lock", "Num Lock", "Scroll Lock"};
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    // The indicator names are asked of the server once per display.
    static Display* atomsOf = nullptr;
    static Atom atoms[3] = {None, None, None};
    if (atomsOf != display) {
        for (int i = 0; i < 3; ++i)
            atoms[i] = XInternAtom(display, kNames[i], True);
        atomsOf = display;
        Known().Forget();
    }
    WatchKeys();
    const int index = static_cast<int>(key);
    CKnownStates& known = Known();
    if (known.known[index])
        return known.state[index];
    const Atom atom = atoms[index];
    Bool on = False;
    if (atom == None || !XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
        known.state[index] = std::nullopt;
    else
        known.state[index] = on != False;
    known.known[index] = true;
    return known.state[index];
#else
    return std::nullopt;
#endif
}

CScopedLockKeyState::CScopedLockKeyState(LockKey key, std::optional<bool> state)
    : m_key(key), m_bPreviousSet(Override(key).set), m_previous(Override(key).state)
{
    Override(key) = COverride{true, state};
}

CScopedLockKeyState::~CScopedLockKeyState()
{
    Override(m_key) = COverride{m_bPreviousSet, m_previous};
}

} // namespace Kit
