#pragma once
// A balloon tip that points at a window: the frame's message channel, the
// All Boards window, Create Slides and the board editor show short messages
// in it. It hides itself after a delay (none: it stays until clicked or
// hidden) and on a click. Its text is shown as plain text, never as markup:
// messages name files and boards that may hold anything.

#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QLabel>

class CBalloon : public QLabel
{
public:
    static constexpr int DEFAULT_DELAY_MS = 5000;
    static constexpr int MAX_TEXT = 255;

    explicit CBalloon(QWidget* parent = nullptr);

    // The window the tip points at and a point in it: in a child window the
    // point is in its client area; a top-level window is pointed at its
    // top-left corner; with no window the point is on the screen.
    void SetAnchor(QWidget* window, QPoint point = QPoint());
    QWidget* GetAnchor() const { return m_pAnchor; }
    QPoint GetAnchorPoint() const { return m_anchorPoint; }
    // Milliseconds until it hides itself; 0 keeps it until it is hidden.
    void SetDelay(int milliseconds) { m_nDelay = milliseconds < 0 ? 0 : milliseconds; }
    int GetDelay() const { return m_nDelay; }
    // Hiding then deletes the balloon.
    void SetAutoDelete(bool on) { m_bAutoDelete = on; }

    // Shows the text (cut to fit) with a beep; an empty text hides it.
    void Show(const QString& text);
    void Hide();
    // The position of the tip on the screen, from the anchor.
    QPoint TipPosition() const;
    // A text longer than 255 characters: its first 254, cut at their last
    // blank when they have one, then "…". A surrogate pair is never split.
    static QString FitText(const QString& text);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QWidget> m_pAnchor;
    QPoint m_anchorPoint;
    int m_nDelay = DEFAULT_DELAY_MS;
    bool m_bAutoDelete = false;
    QTimer m_timer;
};
