#pragma once
// The place of one of the main window's modeless windows (the validation
// report, Find, a source window): the window while it exists, made on first
// use beside the parent the main window gives, and forgotten when it goes.

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

template <class Window>
class TToolWindowSlot
{
public:
    Window* Get() const { return m_window.data(); }
    bool Exists() const { return !m_window.isNull(); }
    // The window, made by make(parent) when there is none.
    template <class Make>
    Window& Ensure(Make make)
    {
        if (!m_window)
            m_window = make(m_parent.data());
        return *m_window;
    }
    // Hides the window; it is kept.
    void Hide()
    {
        if (m_window)
            m_window->hide();
    }
    // Hides the window and lets it go once its own handling is over.
    void Close()
    {
        if (Window* window = m_window.data()) {
            m_window.clear();
            window->hide();
            window->deleteLater();
        }
    }
    // The window closed itself: the next use makes a new one.
    void Forget() { m_window.clear(); }
    void SetParent(QWidget* parent) { m_parent = parent; }

private:
    QPointer<Window> m_window;
    QPointer<QWidget> m_parent;
};
