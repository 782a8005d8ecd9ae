// Kept apart from the rest of the kit: the X11 headers define names (None,
// Bool, KeyPress) that clash with Qt's.

#include "widgets/LockKeys.h"

#include <QtGui/QGuiApplication>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <X11/XKBlib.h>
#endif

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

} // namespace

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
    }
    const Atom atom = atoms[static_cast<int>(key)];
    Bool on = False;
    if (atom == None || !XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
        return std::nullopt;
    return on != False;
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
