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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_strText;
    bool m_bCentred = false;
};
