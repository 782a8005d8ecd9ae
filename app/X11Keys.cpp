// The keyboard as the X server sees it: what Qt does not tell, the right
// Shift key apart from the left one. Kept apart from the rest of the
// application: the X11 headers define names (KeyPress, None, Bool) that
// clash with Qt's.

#include "app/QuorvelApp.h"

#include <QtGui/QGuiApplication>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

bool IsRightShiftDown()
{
#if QT_CONFIG(xcb)
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    const KeyCode code = XKeysymToKeycode(display, XK_Shift_R);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
#else
    return false;
#endif
}

bool CanReachXDisplay()
{
#if QT_CONFIG(xcb)
    // Qt ends the process when the display named in DISPLAY cannot be
    // opened; asking the server first lets the start say so and exit.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
#else
    return false;
#endif
}
