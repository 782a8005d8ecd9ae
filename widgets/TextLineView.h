#pragma once
// A read-only view of a long text, line by line: it keeps only the index of
// where each line starts and lays out the lines in sight when it paints, so
// that a text of hundreds of thousands of lines is shown, replaced and
// scrolled at once. Lines end at LF, CR LF or a lone CR, so that a file's
// text is shown as it stands, without a converted copy. The user selects
// with the mouse and the keys, copies the selection (its line breaks as LF),
// and scrolls; positions are indexes into the text, and the caret never
// stands inside a CR LF.

#include <QtCore/QBasicTimer>
#include <QtCore/QString>
#include <QtWidgets/QAbstractScrollArea>

#include <algorithm>
#include <functional>
#include <vector>

class QTextLayout;

class CTextLineView : public QAbstractScrollArea
{
public:
    explicit CTextLineView(QWidget* parent = nullptr);
    ~CTextLineView() override;

    // Replaces the text, sharing the string; the selection becomes an empty
    // one at the start and the view scrolls to the top.
    void SetText(const QString& text);
    const QString& Text() const { return m_strText; }
    int LineCount() const { return static_cast<int>(m_lineStarts.size()); }
    // The line holding a position (clamped to the text).
    int LineOf(int position) const;
    int LineStart(int line) const;
    // The line's end, before its line break.
    int LineEnd(int line) const;

    // Selects from the anchor to the position (the caret), both clamped to
    // the text; equal values put the caret there with nothing selected.
    void SetSelection(int anchor, int position);
    void SelectAll();
    int Anchor() const { return m_nAnchor; }
    int Position() const { return m_nPosition; }
    int SelectionStart() const { return std::min(m_nAnchor, m_nPosition); }
    int SelectionEnd() const { return std::max(m_nAnchor, m_nPosition); }
    bool HasSelection() const { return m_nAnchor != m_nPosition; }
    // The selected text with each line break as one LF.
    QString SelectedText() const;
    // Puts the selection on the clipboard as plain text.
    void Copy() const;

    // The first line shown; the vertical scroll bar counts lines.
    int FirstVisibleLine() const;
    void SetFirstVisibleLine(int line);
    // How many whole lines the view shows.
    int VisibleLineCount() const;
    // Scrolls as little as needed to show the position.
    void EnsureVisible(int position);
    // Where a point of the viewport falls in the text.
    int PositionAt(const QPoint& point) const;
    // The viewport rectangle of a line (it may lie outside the viewport).
    QRect LineRect(int line) const;

    // Called whenever the anchor or the caret moves.
    void SetSelectionListener(std::function<void()> listener) { m_onSelection = std::move(listener); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // A position moved off the middle of a surrogate pair or a CR LF, in
    // the direction it was going.
    int Snapped(int position, bool forward) const;
    // Lays one line out unwrapped in the view's font.
    void LayOut(QTextLayout& layout, int line) const;
    void UpdateMetrics();
    void UpdateScrollBars();
    // Moves the caret, keeping the anchor when extending, and shows it.
    void MoveTo(int position, bool extend);
    // The caret's x in its line, in text pixels.
    qreal CaretX() const;
    int PositionAtX(int line, qreal x) const;
    // The word around a position: [start, end).
    std::pair<int, int> WordAt(int position) const;
    int NextWordStart(int position) const;
    int PreviousWordStart(int position) const;
    void RestartCaretBlink();

    QString m_strText;
    std::vector<int> m_lineStarts;
    int m_nLongestLine = 0;     // the line with the most characters
    int m_nAnchor = 0;
    int m_nPosition = 0;
    qreal m_desiredX = -1;      // the x Up and Down keep, -1 when unset
    int m_nLineHeight = 1;
    int m_nTextWidth = 0;       // the widest line known, in pixels
    bool m_bCaretOn = false;
    bool m_bSelecting = false;  // the left button went down in the view
    std::pair<int, int> m_wordAnchor{-1, -1}; // the word a double click chose
    QPoint m_lastMouse;
    QBasicTimer m_caretTimer;
    QBasicTimer m_scrollTimer;  // scrolls while dragging outside the view
    std::function<void()> m_onSelection;
};
