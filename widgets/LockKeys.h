#pragma once
// The lock keys (Caps Lock, Num Lock, Scroll Lock) as the X server's keyboard
// indicators show them: the main window's indicator panes and the hand entry
// keypad read them. Without an X11 display (the offscreen platform, Wayland)
// the state is not known.

#include <optional>

namespace Kit {

enum class LockKey { Caps, Num, Scroll };

// Whether the lock key is on; nothing when no X11 display answers. The
// server is asked once after each key event and each change of the active
// window (a lock key typed elsewhere); in between the answer is kept, so
// that reading the state costs no round trip to the server.
std::optional<bool> LockKeyState(LockKey key);

// Replaces the state the program reads for the lifetime of the object (a
// test's keyboard); states nest.
class CScopedLockKeyState
{
public:
    CScopedLockKeyState(LockKey key, std::optional<bool> state);
    ~CScopedLockKeyState();
    CScopedLockKeyState(const CScopedLockKeyState&) = delete;
    CScopedLockKeyState& operator=(const CScopedLockKeyState&) = delete;

private:
    LockKey m_key;
    bool m_bPreviousSet;
    std::optional<bool> m_previous;
};

} // namespace Kit
