#pragma once
// A small animated window in the top-left corner of the screen that says
// "working" while a search runs on the user-interface thread (the full
// screen view's zoom fitting). It lives on the stack of the work it serves;
// the work pumps no messages, so the window paints the frames it can.

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

class CWaitWnd : public QWidget
{
public:
    CWaitWnd();
    // Shows the window at (10, 10), 32 x 32 pixels, topmost, and starts the
    // animation, repeating without end.
    void Create();
    int GetFrame() const { return m_nFrame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    int m_nFrame = 0;
};
