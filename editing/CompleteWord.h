#pragma once
// The Complete Word list: a small frameless list of dictionary words under
// the word being typed. It never takes the keyboard focus: the view keeps
// typing into the text and hands the list its navigation keys; a double
// click accepts the word. Ctrl held makes it translucent (where the
// desktop's compositor can show that) so that the text under it shows.
// Its thick frame is a sizing border: dragged, it resizes the list, which
// keeps that size the next time it opens.

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtWidgets/QListWidget>

class CEditingView;

class CWndCompleteWord : public QListWidget
{
public:
    enum : int { IDC_LIST = 1952 };
    // Alpha of the list while Ctrl is held, of 255.
    static constexpr int kTranslucentAlpha = 25;
    // Thickness of the sizing border, in pixels.
    static constexpr int kSizingBorder = 4;

    CWndCompleteWord(CEditingView& view, QWidget* owner);

    // The list's font; the one before is replaced.
    void SetListFont(const QFont& font);
    void SetTranslucent(bool translucent);
    bool IsTranslucent() const { return m_bTranslucent; }
    // The edges of the sizing border under a point of the list, none
    // inside it.
    Qt::Edges SizingEdges(const QPoint& pos) const;

protected:
    bool event(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CEditingView& m_view;
    bool m_bTranslucent = false;
    // A resize by the border that this list follows itself (where the
    // window system does not take it over): the edges dragged, the press's
    // screen point and the geometry then.
    Qt::Edges m_sizing;
    QPoint m_sizingStart;
    QRect m_sizingGeometry;
};
