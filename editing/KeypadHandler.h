#pragma once
// The focus window of keyboard entry in Enter Hands: a window of one pixel
// that takes every key while it has the focus, Tab, Escape and Enter too
// (the dialog would otherwise move the focus, cancel or press its default
// button), and hands each key press on to its owner. Keys with Ctrl or Alt
// stay shortcuts and mnemonics of the dialog.

#include <QtWidgets/QWidget>

#include <functional>

class CKeypadHandler : public QWidget
{
public:
    enum : int { IDC_KEYPAD = 1949 };
    // Receives each key press: the key and its modifiers (a key of the
    // numeric keypad carries Qt::KeypadModifier); auto-repeats too.
    using KeyCallback = std::function<void(int key, Qt::KeyboardModifiers modifiers)>;

    CKeypadHandler(QWidget& parent, KeyCallback onKey);

protected:
    bool event(QEvent* event) override;

private:
    KeyCallback m_onKey;
};
