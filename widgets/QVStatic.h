#pragma once
// A text control that draws its text as commentary markup, so that suit
// escapes ("\H") show as coloured symbols and the program's styles apply:
// the progress, random boards, double dummy and hand entry windows use it.

#include <QtWidgets/QFrame>

class CQVStatic : public QFrame
{
public:
    explicit CQVStatic(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_strText; }
    // Centres the text block in the control instead of drawing it from the
    // top-left corner.
    void SetCentred(bool on);
    bool IsCentred() const { return m_bCentred; }
    // Draws the text block against the control's right edge (a status line).
    void SetRightAligned(bool on);
    // The size the text takes as drawn, unbroken (a control sized to its text).
    QSize TextSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Measures (painter null) or draws the text in the area; returns the
    // text's size.
    QSize Render(QPainter* painter, const QRect& area) const;

private:
    QString m_strText;
    bool m_bCentred = false;
    bool m_bRight = false;
};
