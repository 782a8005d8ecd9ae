#pragma once
// The small window that explains what lies under the mouse in the board
// view: a frameless tool window that stays on top and is shown without
// taking the focus, filled with the tooltip colours and the default GUI
// font, its text without an inner margin inside a one-pixel frame.

#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

class CHoverPopup : public QWidget
{
public:
    explicit CHoverPopup(QWidget* parent = nullptr);

    // The text shown; lines are separated by "\r\n" or "\n".
    void SetText(const QString& text);
    const QString& GetText() const { return m_strText; }
    // The window's size for a text: the text's extent in the default GUI
    // font (no mnemonic processing) plus the frame.
    QSize SizeForText(const QString& text) const;
    // Moves the window to a screen point with the size of its text and
    // shows it without activating it.
    void ShowAt(const QPoint& globalTopLeft);

    static constexpr int kFrame = 1;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_strText;
};
