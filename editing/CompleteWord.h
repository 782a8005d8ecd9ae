#pragma once
// The Complete Word list: a small frameless list of dictionary words under
// the word being typed. It never takes the keyboard focus: the view keeps
// typing into the text and hands the list its navigation keys; a double
// click accepts the word. Ctrl held makes it translucent (where the
// desktop's compositor can show that) so that the text under it shows.

#include <QtWidgets/QListWidget>

class CEditingView;

class CWndCompleteWord : public QListWidget
{
public:
    enum : int { IDC_LIST = 1952 };
    // Alpha of the list while Ctrl is held, of 255.
    static constexpr int kTranslucentAlpha = 25;

    CWndCompleteWord(CEditingView& view, QWidget* owner);

    // The list's font; the one before is replaced.
    void SetListFont(const QFont& font);
    void SetTranslucent(bool translucent);
    bool IsTranslucent() const { return m_bTranslucent; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CEditingView& m_view;
    bool m_bTranslucent = false;
};
