/*
 * Shows a read-only text with a caret and a selection, one row per line, never wrapped. The text
 * stays in one string beside a sorted table of line starts, and a line's layout is built when
 * painting, hit testing or caret placement needs it. Positions are offsets into that string; the
 * selection runs from an anchor to the caret. Caret moves by key, mouse and scroll timer pass
 * through MoveTo, which keeps them valid, scrolls them into view and reports the change. The
 * vertical scroll bar counts lines, the horizontal one pixels.
 */
#include "widgets/TextLineView.h"

#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Space between the view's edges and the text.
constexpr int kMargin = 4;
constexpr int kTop = 2;
// Tabs stop every 80 pixels, as in the program's other text controls.
constexpr qreal kTabStop = 80;
// How often the view scrolls while the mouse drags a selection beyond it.
constexpr int kAutoScrollMs = 50;

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

CTextLineView::CTextLineView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // Even an empty text has one line, and UpdateMetrics lays a line out, so the table must not be
    // empty by then.
    m_lineStarts.push_back(0);
    UpdateMetrics();
}

CTextLineView::~CTextLineView() = default;

void CTextLineView::SetText(const QString& text)
{
    m_strText = text;
    m_lineStarts.clear();
    m_lineStarts.reserve(static_cast<std::size_t>(m_strText.size() / 32 + 1));
    m_lineStarts.push_back(0);
    // One pass over the text finds the line starts and the longest line. A
    // line ends at the next LF, at a CR just before it, or at a CR with no
    // LF after it.
    const QStringView view(m_strText);
    const qsizetype size = view.size();
    qsizetype start = 0;
    qsizetype cr = view.indexOf(QLatin1Char('\r'));
    qsizetype longest = -1;
    m_nLongestLine = 0;
    for (;;) {
        // The CR found last is kept until the scan has passed it, so a text without any CR is
        // searched for one only once.
        if (cr >= 0 && cr < start)
            cr = view.indexOf(QLatin1Char('\r'), start);
        const qsizetype lf = view.indexOf(QLatin1Char('\n'), start);
        qsizetype end = lf < 0 ? size : lf;
        qsizetype next = lf < 0 ? -1 : lf + 1;
        // In "a\r\nb" the CR at 1 and the LF at 2 make one break, and the next line starts at 3;
        // in "a\rb" it starts at 2.
        if (cr >= 0 && cr < end) {
            end = cr;
            next = cr + 1 == lf ? lf + 1 : cr + 1;
        }
        // The longest line is chosen by its number of characters, which needs no layout;
        // UpdateMetrics then measures just that one.
        if (end - start > longest) {
            longest = end - start;
            m_nLongestLine = static_cast<int>(m_lineStarts.size()) - 1;
        }
        if (next < 0)
            break;
        start = next;
        // A break at the very end of the text adds an empty last line, where the caret can stand.
        m_lineStarts.push_back(static_cast<int>(start));
    }
    m_nAnchor = m_nPosition = 0;
    m_desiredX = -1;
    m_wordAnchor = {-1, -1};
    UpdateMetrics();
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    if (m_onSelection)
        m_onSelection();
}

int CTextLineView::LineOf(int position) const
{
    const auto found = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), position);
    return std::max(0, static_cast<int>(found - m_lineStarts.begin()) - 1);
}

int CTextLineView::LineStart(int line) const
{
    return m_lineStarts[static_cast<std::size_t>(std::clamp(line, 0, LineCount() - 1))];
}

int CTextLineView::LineEnd(int line) const
{
    line = std::clamp(line, 0, LineCount() - 1);
    if (line + 1 == LineCount())
        return static_cast<int>(m_strText.size());
    // The next line starts after the break: LF, CR LF or CR.
    const int next = m_lineStarts[static_cast<std::size_t>(line) + 1];
    const int start = m_lineStarts[static_cast<std::size_t>(line)];
    // The lower bound keeps a lone LF on the first line, where next is 1, from reading index -1.
    // For "ab\r\ncd" next is 4 and the end is 2.
    if (next - 2 >= start && m_strText.at(next - 1) == QLatin1Char('\n') && m_strText.at(next - 2) == QLatin1Char('\r'))
        return next - 2;
    return next - 1;
}

// Clamps a position to the text and moves it off the middle of a surrogate pair or a CR LF:
// position 2 in "a\r\nb" becomes 3 forward and 1 backward. One step is enough, as either pair is
// two characters long.
int CTextLineView::Snapped(int position, bool forward) const
{
    const int length = static_cast<int>(m_strText.size());
    position = std::clamp(position, 0, length);
    if (position > 0 && position < length
        && ((m_strText.at(position).isLowSurrogate() && m_strText.at(position - 1).isHighSurrogate())
            || (m_strText.at(position) == QLatin1Char('\n') && m_strText.at(position - 1) == QLatin1Char('\r'))))
        position += forward ? 1 : -1;
    return position;
}

// Unlike MoveTo this doesn't scroll, so SelectAll leaves the view where it is.
void CTextLineView::SetSelection(int anchor, int position)
{
    // Each end inside a CR LF takes in the whole line break; a caret alone
    // goes before it.
    m_nAnchor = Snapped(anchor, anchor > position);
    m_nPosition = Snapped(position, position > anchor);
    m_desiredX = -1;
    m_wordAnchor = {-1, -1};
    RestartCaretBlink();
    viewport()->update();
    if (m_onSelection)
        m_onSelection();
}

void CTextLineView::SelectAll()
{
    SetSelection(0, static_cast<int>(m_strText.size()));
}

QString CTextLineView::SelectedText() const
{
    QString text = m_strText.mid(SelectionStart(), SelectionEnd() - SelectionStart());
    // CR LF is replaced first; the other way round each pair would turn into two line feeds.
    if (text.contains(QLatin1Char('\r')))
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void CTextLineView::Copy() const
{
    if (HasSelection())
        QGuiApplication::clipboard()->setText(SelectedText());
}

int CTextLineView::FirstVisibleLine() const
{
    return verticalScrollBar()->value();
}

void CTextLineView::SetFirstVisibleLine(int line)
{
    verticalScrollBar()->setValue(line);
}

int CTextLineView::VisibleLineCount() const
{
    // Counts whole rows only, and at least 1, so that paging still moves in a view lower than one
    // row.
    return std::max(1, (viewport()->height() - kTop) / m_nLineHeight);
}

QRect CTextLineView::LineRect(int line) const
{
    return QRect(0, kTop + (line - FirstVisibleLine()) * m_nLineHeight, viewport()->width(), m_nLineHeight);
}

// Lays out one line, without its break, as a single unwrapped row, so callers read lineAt(0) and
// use positions relative to LineStart.
void CTextLineView::LayOut(QTextLayout& layout, int line) const
{
    const int start = LineStart(line);
    layout.setText(m_strText.mid(start, LineEnd(line) - start));
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(kTabStop);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine row = layout.createLine();
    if (row.isValid())
        row.setPosition(QPointF(0, 0));
    layout.endLayout();
}

void CTextLineView::UpdateMetrics()
{
    const QFontMetrics metrics(font());
    // Never 0, because the row computations divide by it.
    m_nLineHeight = std::max(1, metrics.lineSpacing());
    QTextLayout layout;
    LayOut(layout, m_nLongestLine);
    m_nTextWidth = static_cast<int>(std::ceil(layout.lineAt(0).naturalTextWidth()));
}

void CTextLineView::UpdateScrollBars()
{
    const int rows = VisibleLineCount();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setSingleStep(1);
    vertical->setPageStep(rows);
    vertical->setRange(0, std::max(0, LineCount() - rows));
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    horizontal->setSingleStep(std::max(1, QFontMetrics(font()).averageCharWidth() * 2));
    horizontal->setPageStep(std::max(1, width));
    horizontal->setRange(0, std::max(0, m_nTextWidth + 2 * kMargin - width));
}

void CTextLineView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QPalette& colours = palette();
    const QRect area = event->rect();
    const int first = FirstVisibleLine();
    const int left = kMargin - horizontalScrollBar()->value();
    const int selStart = SelectionStart();
    const int selEnd = SelectionEnd();
    const int caretLine = LineOf(m_nPosition);
    const qreal lfWidth = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
    int widest = m_nTextWidth;
    for (int line = std::max(first, first + (area.top() - kTop) / m_nLineHeight); line < LineCount(); ++line) {
        const int y = kTop + (line - first) * m_nLineHeight;
        if (y > area.bottom())
            break;
        QTextLayout layout;
        LayOut(layout, line);
        const int start = LineStart(line);
        const int end = LineEnd(line);
        QList<QTextLayout::FormatRange> selection;
        // Clips the selection to this line. The length is 0 when only the line break is selected,
        // which is then shown by the block filled after the text.
        if (selStart < selEnd && selStart <= end && selEnd > start) {
            QTextLayout::FormatRange range;
            range.start = std::max(selStart, start) - start;
            range.length = std::min(selEnd, end) - start - range.start;
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            if (range.length > 0)
                selection.append(range);
        }
        layout.draw(&painter, QPointF(left, y), selection);
        const qreal width = layout.lineAt(0).naturalTextWidth();
        // A selection that runs on past the line's end shows its line break
        // as a space's width.
        if (selStart <= end && selEnd > end)
            painter.fillRect(QRectF(left + width, y, lfWidth, m_nLineHeight), colours.brush(QPalette::Highlight));
        if (line == caretLine && m_bCaretOn && hasFocus()) {
            const qreal x = layout.lineAt(0).cursorToX(m_nPosition - start);
            painter.fillRect(QRectF(left + x, y, 1, m_nLineHeight), colours.brush(QPalette::Text));
        }
        widest = std::max(widest, static_cast<int>(std::ceil(width)));
    }
    // A line wider than the longest one measured (wide characters) widens
    // the scroll range once painting is over.
    if (widest > m_nTextWidth) {
        m_nTextWidth = widest;
        QTimer::singleShot(0, this, [this] { UpdateScrollBars(); });
    }
}

void CTextLineView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void CTextLineView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        UpdateMetrics();
        UpdateScrollBars();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ActivationChange) {
        viewport()->update();
    }
}

void CTextLineView::scrollContentsBy(int, int)
{
    // Repaints the whole view rather than shifting its pixels, as a vertical step is a line and
    // not a pixel.
    viewport()->update();
}

void CTextLineView::EnsureVisible(int position)
{
    const int line = LineOf(std::clamp(position, 0, static_cast<int>(m_strText.size())));
    const int first = FirstVisibleLine();
    const int rows = VisibleLineCount();
    if (line < first)
        SetFirstVisibleLine(line);
    else if (line >= first + rows)
        SetFirstVisibleLine(line - rows + 1);
    QTextLayout layout;
    LayOut(layout, line);
    const int x = static_cast<int>(layout.lineAt(0).cursorToX(std::clamp(position - LineStart(line), 0,
                                                                         LineEnd(line) - LineStart(line))));
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = std::max(1, viewport()->width() - 2 * kMargin);
    // Sideways the caret lands a quarter of the width in from the edge it crossed, so the next few
    // steps need no scrolling: with width 400, x 1000 beyond the right edge sets the value to 700,
    // which leaves the caret 300 from the left.
    if (x < horizontal->value())
        horizontal->setValue(std::max(0, x - width / 4));
    else if (x > horizontal->value() + width)
        horizontal->setValue(x - width + width / 4);
}

int CTextLineView::PositionAtX(int line, qreal x) const
{
    QTextLayout layout;
    LayOut(layout, line);
    return LineStart(line) + layout.lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters);
}

int CTextLineView::PositionAt(const QPoint& point) const
{
    const int dy = point.y() - kTop;
    // Rounds down for points above the first row too, where plain division would round towards 0:
    // with rows of 16 pixels, a dy of -1 or -16 gives row -1, and -17 gives -2. Without this a
    // drag just above the view would stay on the first visible line and not scroll.
    const int row = dy >= 0 ? dy / m_nLineHeight : -((-dy + m_nLineHeight - 1) / m_nLineHeight);
    const int line = std::clamp(FirstVisibleLine() + row, 0, LineCount() - 1);
    return PositionAtX(line, point.x() - kMargin + horizontalScrollBar()->value());
}

qreal CTextLineView::CaretX() const
{
    const int line = LineOf(m_nPosition);
    QTextLayout layout;
    LayOut(layout, line);
    return layout.lineAt(0).cursorToX(m_nPosition - LineStart(line));
}

// Callers may pass a position just outside the text, as Snapped clamps it. Rounding follows the
// direction of travel: in "a\r\nb" the Right key at 1 asks for 2 and lands on 3; rounded back, it
// would stay at 1 for good.
void CTextLineView::MoveTo(int position, bool extend)
{
    // Never between the halves of a surrogate pair or of a CR LF.
    position = Snapped(position, position >= m_nPosition);
    if (!extend)
        m_nAnchor = position;
    m_nPosition = position;
    m_desiredX = -1;
    EnsureVisible(position);
    RestartCaretBlink();
    viewport()->update();
    if (m_onSelection)
        m_onSelection();
}

// Grows in both directions from the position, so the end of a word still finds that word: in "foo,
// bar" position 3 gives 0 to 3, while position 4 gives only the space, 4 to 5. At a line break
// with no word beside it the range is empty.
std::pair<int, int> CTextLineView::WordAt(int position) const
{
    const int length = static_cast<int>(m_strText.size());
    position = std::clamp(position, 0, length);
    int start = position;
    int end = position;
    while (start > 0 && IsWordChar(m_strText.at(start - 1)))
        --start;
    while (end < length && IsWordChar(m_strText.at(end)))
        ++end;
    // Not in a word: the character at the position alone.
    if (start == end && end < length && m_strText.at(end) != QLatin1Char('\n') && m_strText.at(end) != QLatin1Char('\r'))
        ++end;
    return {start, end};
}

// Skips the rest of the word, then whatever separates it from the next, line breaks included: from
// 0 in "foo, bar" to 5. PreviousWordStart does the reverse and gets from 5 back to 0.
int CTextLineView::NextWordStart(int position) const
{
    const int length = static_cast<int>(m_strText.size());
    while (position < length && IsWordChar(m_strText.at(position)))
        ++position;
    while (position < length && !IsWordChar(m_strText.at(position)))
        ++position;
    return position;
}

int CTextLineView::PreviousWordStart(int position) const
{
    while (position > 0 && !IsWordChar(m_strText.at(position - 1)))
        --position;
    while (position > 0 && IsWordChar(m_strText.at(position - 1)))
        --position;
    return position;
}

void CTextLineView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
    const bool word = event->modifiers().testFlag(Qt::ControlModifier);
    const int line = LineOf(m_nPosition);
    // Up and Down keep the caret's x from the first of them on.
    const auto moveLines = [&](int lines) {
        const qreal x = m_desiredX >= 0 ? m_desiredX : CaretX();
        const int target = std::clamp(line + lines, 0, LineCount() - 1);
        // Up on the first line goes to the start of the text, and Down on the last line to its
        // end.
        MoveTo(target == line && lines != 0 ? (lines < 0 ? 0 : static_cast<int>(m_strText.size()))
                                            : PositionAtX(target, x),
               extend);
        // Set after MoveTo, which clears it; otherwise passing through a short line would pull the
        // caret to the left for good.
        m_desiredX = x;
    };
    switch (event->key()) {
    case Qt::Key_Left:
        // A plain arrow key with a selection only drops it, leaving the caret at the end the arrow
        // points to.
        if (!extend && HasSelection() && !word)
            MoveTo(SelectionStart(), false);
        else
            MoveTo(word ? PreviousWordStart(m_nPosition) : m_nPosition - 1, extend);
        break;
    case Qt::Key_Right:
        if (!extend && HasSelection() && !word)
            MoveTo(SelectionEnd(), false);
        else
            MoveTo(word ? NextWordStart(m_nPosition) : m_nPosition + 1, extend);
        break;
    case Qt::Key_Up:
        moveLines(-1);
        break;
    case Qt::Key_Down:
        moveLines(1);
        break;
    case Qt::Key_PageUp:
        // The view scrolls by the same count as the caret, and before it, so the caret keeps its
        // row on screen where the text allows.
        SetFirstVisibleLine(FirstVisibleLine() - VisibleLineCount());
        moveLines(-VisibleLineCount());
        break;
    case Qt::Key_PageDown:
        SetFirstVisibleLine(FirstVisibleLine() + VisibleLineCount());
        moveLines(VisibleLineCount());
        break;
    case Qt::Key_Home:
        MoveTo(word ? 0 : LineStart(line), extend);
        break;
    case Qt::Key_End:
        MoveTo(word ? static_cast<int>(m_strText.size()) : LineEnd(line), extend);
        break;
    default:
        // Other keys are the window's (its shortcuts, Escape, Tab).
        event->ignore();
        return;
    }
    event->accept();
}

void CTextLineView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_bSelecting = true;
    m_wordAnchor = {-1, -1};
    m_lastMouse = event->position().toPoint();
    MoveTo(PositionAt(m_lastMouse), event->modifiers().testFlag(Qt::ShiftModifier));
}

void CTextLineView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bSelecting || !(event->buttons() & Qt::LeftButton))
        return;
    m_lastMouse = event->position().toPoint();
    // A pointer resting outside the view sends no more mouse events, so the timer repeats the move
    // from m_lastMouse until the pointer returns or the button is released.
    if (viewport()->rect().contains(m_lastMouse))
        m_scrollTimer.stop();
    else if (!m_scrollTimer.isActive())
        m_scrollTimer.start(kAutoScrollMs, this);
    const int position = PositionAt(m_lastMouse);
    if (m_wordAnchor.first < 0) {
        MoveTo(position, true);
        return;
    }
    // After a double click the selection grows by whole words.
    const auto [start, end] = WordAt(position);
    // The word first clicked stays selected whichever way the drag goes, so the anchor changes
    // ends. In "one two three" with "two" at 4 to 7, dragging onto "one" selects from 7 back to 0,
    // and onto "three" from 4 to 13.
    if (position < m_wordAnchor.first) {
        m_nAnchor = m_wordAnchor.second;
        MoveTo(start, true);
    } else {
        m_nAnchor = m_wordAnchor.first;
        MoveTo(std::max(end, m_wordAnchor.second), true);
    }
}

void CTextLineView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_bSelecting)
        return;
    m_bSelecting = false;
    m_scrollTimer.stop();
    // The X11 selection takes what the mouse selected.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

void CTextLineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const auto word = WordAt(PositionAt(event->position().toPoint()));
    m_nAnchor = word.first;
    MoveTo(word.second, true);
    m_wordAnchor = word;
    // The release after the first click ended the selecting, so it is switched on again for a drag
    // that follows the double click.
    m_bSelecting = true;
}

void CTextLineView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("&Copy"), this, [this] { Copy(); });
    copy->setEnabled(HasSelection());
    menu.addSeparator();
    menu.addAction(QStringLiteral("Select &All"), this, [this] { SelectAll(); })->setEnabled(!m_strText.isEmpty());
    menu.exec(event->globalPos());
}

// Shows the caret at once after each move. The flash time covers on and off together, so the timer
// runs at half of it; with a time of 0 or less the caret stays on without blinking.
void CTextLineView::RestartCaretBlink()
{
    m_bCaretOn = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_caretTimer.start(flash / 2, this);
    else
        m_caretTimer.stop();
}

void CTextLineView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    RestartCaretBlink();
    viewport()->update();
}

void CTextLineView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_caretTimer.stop();
    m_bCaretOn = false;
    viewport()->update();
}

void CTextLineView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_caretTimer.timerId()) {
        m_bCaretOn = !m_bCaretOn;
        viewport()->update(LineRect(LineOf(m_nPosition)));
    } else if (event->timerId() == m_scrollTimer.timerId()) {
        // The line beyond the edge comes into view, one per tick.
        MoveTo(PositionAt(m_lastMouse), true);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}
