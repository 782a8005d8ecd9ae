/*
 * Runs a floating window that offers characters in a grid and puts the picked one into the text
 * being edited. A change of font, search text or check box rebuilds a vector of entries, which is
 * then handed to a grid that keeps a pointer to it, so a refill has to end with SetEntries. Clicks
 * and keys go through SelectIndex to the dialog's SelectEntry, which holds the one selection
 * shared by the main grid and the recent row. That selection feeds the preview, the description
 * and InsertSelected, which in turn updates the recent list kept in the profile.
 */
#include "editing/CharMapDialog.h"

#include "document/FontSpec.h"
#include "document/PipFont.h"
#include "document/QuorvelDoc.h"
#include "editing/EditingView.h"
#include "platform/CodePage.h"
#include "platform/FontService.h"
#include "platform/PathFunctions.h"
#include "platform/Profile.h"
#include "platform/ZipFile.h"
#include "pdf/FontFile.h"
#include "widgets/DialogControls.h"
#include "widgets/KitServices.h"
#include "widgets/PipGlyph.h"
#include "widgets/SizeBox.h"

#include <QtCore/QTimer>
#include <QtCore/QtMath>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// The suit table: Symbol-font code, the character a symbol font shows for
// it, the Unicode symbol, the name; the pip font's suit index (spades 0,
// hearts 1, diamonds 2, clubs 3).
struct CSuitRow
{
    // Also the value of m_byte in a suit's entry and the code written to the stored recent list,
    // so changing it orphans suits that were saved earlier.
    std::uint8_t symbolCode;
    char16_t symbolChar;
    char16_t code;
    const char* name;
    int pipSuit;
};
// Rows appear in this order at the head of the main grid and are indexed by SuitEntry. The pip
// index runs the other way (row 0, clubs, has pip 3), so one cannot stand in for the other.
constexpr CSuitRow kSuits[4] = {
    {0xA7, u'}', 0x2663, "Club Suit", 3},
    {0xA8, u'{', 0x2666, "Diamond Suit", 2},
    {0xA9, u']', 0x2665, "Heart Suit", 1},
    {0xAA, u'[', 0x2660, "Spade Suit", 0},
};

// The kind is tested before the byte because an ordinary character can have the same byte: 0xA7 is
// also the section sign in Windows-1252. Null means the entry is not a suit.
const CSuitRow* SuitRowOf(const CCharMapEntry& entry)
{
    if (!(entry.m_kind & CCharMapEntry::KIND_SUIT))
        return nullptr;
    for (const CSuitRow& row : kSuits) {
        if (row.symbolCode == entry.m_byte)
            return &row;
    }
    return nullptr;
}

// FillCharList skips these in the font's range, since the four suit rows already offer them.
bool IsSuitSymbol(char16_t code)
{
    return code == 0x2660 || code == 0x2663 || code == 0x2665 || code == 0x2666;
}

// Characters no grid offers: the C0 and C1 controls, DEL, the surrogate
// halves and the two non-characters at the end of the plane.
bool IsListable(char16_t code)
{
    return code >= 0x20 && code != 0x7F && !(code >= 0x80 && code <= 0x9F) && !QChar::isSurrogate(code)
        && code != 0xFFFE && code != 0xFFFF;
}

// In a bridge symbol font the brackets and braces are the suits.
bool IsBracket(char16_t code)
{
    return code == u'[' || code == u']' || code == u'{' || code == u'}';
}

// An empty search matches everything, but a character without a name drops out as soon as anything
// is typed.
bool NameMatches(const QString& name, const QString& search)
{
    return search.isEmpty() || name.contains(search, Qt::CaseInsensitive);
}

// A cell's character: the entry's own, or a suit's symbol-font character.
QString CellText(const CCharMapEntry& entry, bool symbolFace)
{
    // A club gives "}" when the text face is itself a symbol font, and U+2663 otherwise.
    if (const CSuitRow* row = SuitRowOf(entry); row && symbolFace)
        return QString(QChar(row->symbolChar));
    return QString(QChar(entry.m_code));
}

// The profile section for the check box state and the recent list; the size box is given it too.
const QString kSection = QStringLiteral("CharMap");

} // namespace

// ---- Names ----

void CUnicodeNames::TitleCase(QString& name)
{
    // Lowers each capital that directly follows an ASCII letter, so "HYPHEN-MINUS" becomes
    // "Hyphen-Minus": the hyphen, like a blank or a digit, starts a new word.
    bool afterLetter = false;
    for (QChar& ch : name) {
        const char16_t c = ch.unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        if (letter && afterLetter && c <= u'Z')
            ch = QChar(c + 32);
        afterLetter = letter;
    }
}

// Reads semicolon-separated lines and keeps the first two fields: "0041;LATIN CAPITAL LETTER A;Lu"
// stores "Latin Capital Letter A" under 0x41. Names from an earlier call are discarded.
void CUnicodeNames::Load(QByteArrayView text)
{
    m_names.clear();
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && text[end] != '\n')
            ++end;
        const QByteArrayView line = text.sliced(pos, end - pos);
        // After a last line without a newline this lands one past the size, which ends the loop.
        pos = end + 1;
        // A hexadecimal code of at most four digits (the grid's characters
        // are UTF-16 units), then ";".
        qsizetype i = 0;
        std::uint32_t code = 0;
        // Seven digits at most keep the value within 28 bits, so the multiplication below cannot
        // overflow. A longer run stops on a digit instead of ";" and the line is skipped.
        while (i < line.size() && i < 7) {
            const char c = line[i];
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            if (digit < 0)
                break;
            code = code * 16 + static_cast<std::uint32_t>(digit);
            ++i;
        }
        // Drops lines without a code, without the separator, or above one UTF-16 unit: "1F600;"
        // reads as 0x1F600 and is passed over.
        if (i == 0 || i >= line.size() || line[i] != ';' || code > 0xFFFF)
            continue;
        const qsizetype start = i + 1;
        qsizetype stop = start;
        // Stopping at the carriage return keeps it out of the name when a CR LF line ends right
        // after it.
        while (stop < line.size() && line[stop] != ';' && line[stop] != '\r')
            ++stop;
        QString name = QString::fromLatin1(line.sliced(start, stop - start));
        TitleCase(name);
        // A repeated code overwrites the earlier name.
        m_names[static_cast<char16_t>(code)] = std::move(name);
    }
}

// Gives an empty string for a code without a name; callers list such a character all the same.
QString CUnicodeNames::Find(char16_t code) const
{
    const auto found = m_names.find(code);
    return found == m_names.end() ? QString() : found->second;
}

const CUnicodeNames& LoadUnicodeNames()
{
    // Built on the first call and kept until the program ends. If the archive is not found or
    // cannot be read, the table stays empty and is not tried again: characters are then listed
    // nameless, and a search in an ordinary font finds nothing but suits.
    static const CUnicodeNames names = [] {
        CUnicodeNames loaded;
        const QString path = GetProgramDataPath(u"UnicodeData.zip");
        if (!path.isEmpty()) {
            if (const std::optional<QByteArray> text = CZipFile::ReadFirstEntry(path))
                loaded.Load(*text);
        }
        return loaded;
    }();
    return names;
}

// ---- The grid ----

CCharMapListBox::CCharMapListBox(CCharMapDialog& dialog, int id, bool singleRow, QWidget* parent)
    : QAbstractScrollArea(parent), m_dialog(dialog), m_bSingleRow(singleRow)
{
    setObjectName(QString::number(id));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll bar that is permanently there keeps the viewport width, and so the number of
    // columns, from changing with the number of entries.
    setVerticalScrollBarPolicy(singleRow ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    if (singleRow)
        setFixedHeight(kCell + 1);
}

// Borrows the vector instead of copying it: it must outlive the grid's use of it, and any change
// to it needs another call here, because the counts are cached by Recalc. The dialog is not told
// that the selection is gone; its fill methods clear their side first.
void CCharMapListBox::SetEntries(const std::vector<CCharMapEntry>* entries, const QFont& font)
{
    // Cleared before the scroll bar moves, since setValue can run scrollContentsBy at once and
    // that would report a lost selection to the dialog.
    m_nSelected = -1;
    m_pEntries = entries;
    m_font = font;
    verticalScrollBar()->setValue(0);
    Recalc();
    viewport()->update();
}

const CCharMapEntry* CCharMapListBox::GetSelectedEntry() const
{
    // Checked against m_nEntries, not the vector's size, because the single row may show fewer
    // entries than the vector holds.
    if (!m_pEntries || m_nSelected < 0 || m_nSelected >= m_nEntries)
        return nullptr;
    return &(*m_pEntries)[static_cast<std::size_t>(m_nSelected)];
}

int CCharMapListBox::GetTopRow() const
{
    return m_bSingleRow ? 0 : verticalScrollBar()->value();
}

// Derives the layout from the viewport size and the entry count; needed after either changes. With
// 35 entries in 16 columns it gets (35 + 15) / 16 = 3 rows, the last holding 35 - 32 = 3 cells.
void CCharMapListBox::Recalc()
{
    const int total = m_pEntries ? static_cast<int>(m_pEntries->size()) : 0;
    const QSize client = viewport()->size();
    // The pixel taken off is the closing grid line: 16 cells need 16 * kCell + 1 pixels. At least
    // one column remains, as the divisions by m_nColumns need it.
    m_nColumns = std::max(1, (client.width() - 1) / kCell);
    if (m_bSingleRow) {
        // The single row cuts the list to what fits and does not scroll, so entries beyond the
        // width cannot be reached until it is wider.
        m_nEntries = std::min(total, m_nColumns);
        m_nRows = m_nEntries > 0 ? 1 : 0;
    } else {
        m_nEntries = total;
        m_nRows = (total + m_nColumns - 1) / m_nColumns;
    }
    // An empty grid has no cells at all, not a last row of every column.
    m_nLastRow = m_nRows > 0 ? m_nEntries - (m_nRows - 1) * m_nColumns : 0;
    m_nVisibleRows = std::max(0, (client.height() - 1) / kCell);
    if (m_bSingleRow)
        m_nVisibleRows = 1;
    if (m_nSelected >= m_nEntries)
        m_nSelected = -1;
    if (!m_bSingleRow) {
        QScrollBar* bar = verticalScrollBar();
        // The largest top row is the one that fills the last page. Narrowing the range can move
        // the current value, which is why the selection is checked for visibility afterwards.
        bar->setRange(0, std::max(0, m_nRows - std::max(1, m_nVisibleRows)));
        bar->setPageStep(std::max(1, m_nVisibleRows));
        bar->setEnabled(m_nRows > m_nVisibleRows);
    }
    if (m_nSelected >= 0) {
        // A new column count puts the same index in another row, perhaps outside the visible ones;
        // then the dialog is told that nothing is selected.
        const int row = m_nSelected / m_nColumns;
        if (row < GetTopRow() || row >= GetTopRow() + m_nVisibleRows) {
            m_nSelected = -1;
            m_dialog.SelectEntry(nullptr, this);
        }
    }
}

QRect CCharMapListBox::CellRect(int index) const
{
    const int row = index / m_nColumns - GetTopRow();
    const int column = index % m_nColumns;
    // One pixel larger than the cell pitch, so that the rectangle takes in the lines shared with
    // the right and lower neighbours.
    return QRect(column * kCell, row * kCell, kCell + 1, kCell + 1);
}

int CCharMapListBox::IndexAt(const QPoint& point) const
{
    if (m_nEntries <= 0 || point.x() < 0 || point.y() < 0)
        return -1;
    const int column = point.x() / kCell;
    const int row = point.y() / kCell + GetTopRow();
    // Without the column test a click to the right of the last column would count as the first
    // cell of the next row.
    if (column >= m_nColumns || row >= m_nRows)
        return -1;
    const int index = row * m_nColumns + column;
    return index < m_nEntries ? index : -1;
}

// Moves the selection and scrolls just far enough to show it. An index out of range counts as -1,
// no selection. With notify false the dialog hears nothing, which SelectEntry uses to clear the
// other grid without being called back.
void CCharMapListBox::SelectIndex(int index, bool notify)
{
    if (index < -1 || index >= m_nEntries)
        index = -1;
    // With notify set, an unchanged index still goes through, so clicking the selected cell
    // reports it to the dialog again.
    if (index == m_nSelected && !notify)
        return;
    m_nSelected = index;
    if (index >= 0) {
        // With 6 rows visible from row 0, going to row 6 makes row 6 - 6 + 1 = 1 the top one. Both
        // scrolls pass true, or scrollContentsBy might drop the index just set.
        const int row = index / m_nColumns;
        if (row < GetTopRow())
            ScrollTo(row, index, true);
        else if (m_nVisibleRows > 0 && row >= GetTopRow() + m_nVisibleRows)
            ScrollTo(row - m_nVisibleRows + 1, index, true);
    }
    viewport()->update();
    if (notify)
        m_dialog.SelectEntry(GetSelectedEntry(), this);
}

void CCharMapListBox::ScrollTo(int topRow, int selection, bool fromKeyboard)
{
    if (m_bSingleRow)
        return;
    // setValue calls scrollContentsBy before it returns, so the flag needs to hold just for that
    // one call. The scroll bar itself limits topRow to its range.
    m_bKeyboardScroll = fromKeyboard;
    verticalScrollBar()->setValue(topRow);
    m_bKeyboardScroll = false;
    (void)selection;
}

void CCharMapListBox::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    // A selection scrolled out of sight is dropped, unless the keys moved it.
    if (!m_bKeyboardScroll && m_nSelected >= 0) {
        const int row = m_nSelected / m_nColumns;
        if (row < GetTopRow() || row >= GetTopRow() + std::max(1, m_nVisibleRows)) {
            m_nSelected = -1;
            m_dialog.SelectEntry(nullptr, this);
        }
    }
    // Everything is repainted in place of shifting pixels, as the frame and the focus mark do not
    // move with the rows.
    viewport()->update();
}

void CCharMapListBox::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Recalc();
}

void CCharMapListBox::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(viewport());
    const QPalette& pal = palette();
    const QRect client = viewport()->rect();
    painter.fillRect(client, pal.color(QPalette::Base));
    painter.setFont(m_font);
    const QFontMetrics metrics(m_font);
    const int top = GetTopRow();
    // One row more than fits is drawn, for a bottom row that is partly cut off. With 20 rows, top
    // row 4 and 6 visible this is min(16, 7) = 7.
    const int rowsShown = std::min(m_nRows - top, m_nVisibleRows + 1);
    const QColor text = pal.color(QPalette::Text);
    for (int r = 0; r < rowsShown; ++r) {
        for (int c = 0; c < m_nColumns; ++c) {
            const int index = (top + r) * m_nColumns + c;
            if (index >= m_nEntries)
                break;
            const QRect cell(c * kCell, r * kCell, kCell, kCell);
            const bool selected = index == m_nSelected;
            // The highlight starts one pixel in, leaving the upper and left grid lines visible.
            if (selected)
                painter.fillRect(cell.adjusted(1, 1, 0, 0), pal.color(QPalette::Highlight));
            // Centres the font's line in the cell: if cells were 30 pixels high, a 20 pixel line
            // with ascent 16 would get its baseline 5 + 16 = 21 below the cell's top.
            const int baseline = cell.top() + (kCell - metrics.height()) / 2 + metrics.ascent();
            m_dialog.DrawEntry(painter, (*m_pEntries)[static_cast<std::size_t>(index)], cell, m_font, baseline,
                               selected ? pal.color(QPalette::HighlightedText) : text);
        }
    }
    // Grid lines: every row boundary across the filled width, every column
    // boundary down the filled height.
    painter.setPen(pal.color(QPalette::Mid));
    const int fullRows = std::min(rowsShown, m_nVisibleRows + 1);
    // With a single row the horizontal lines end at its last filled cell; with more rows they span
    // all the columns.
    const int filledWidth = (m_nRows > 1 ? m_nColumns : m_nLastRow) * kCell;
    for (int r = 0; r <= fullRows && m_nEntries > 0; ++r)
        painter.drawLine(0, r * kCell, filledWidth, r * kCell);
    for (int c = 0; c <= m_nColumns && m_nEntries > 0; ++c) {
        const bool inLastRow = m_nRows > 0 && c <= m_nLastRow;
        const int rows = (top + fullRows >= m_nRows && !inLastRow) ? fullRows - 1 : fullRows;
        painter.drawLine(c * kCell, 0, c * kCell, std::max(0, rows) * kCell);
    }
    painter.setPen(pal.color(QPalette::Dark));
    painter.drawRect(client.adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        // The focus: a dotted frame inside the selected cell, or inside the grid.
        const QRect focus = m_nSelected >= 0 ? CellRect(m_nSelected).adjusted(2, 2, -3, -3) : client.adjusted(2, 2, -3, -3);
        QPen pen(pal.color(m_nSelected >= 0 ? QPalette::HighlightedText : QPalette::Text));
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(focus);
    }
}

void CCharMapListBox::keyPressEvent(QKeyEvent* event)
{
    // An empty grid leaves its keys to the base class. Past this point m_nEntries is at least 1,
    // which the clamp at the end relies on for a valid range.
    if (m_nEntries <= 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    const int top = GetTopRow();
    const int visible = std::max(1, m_nVisibleRows);
    const int lastVisibleRow = std::min(m_nRows, top + visible) - 1;
    // The last row may be short, so the end of the visible area is limited to the last entry.
    const int lastVisible = std::min(m_nEntries - 1, (lastVisibleRow + 1) * m_nColumns - 1);
    int next = m_nSelected;
    switch (event->key()) {
    case Qt::Key_PageUp:
        ScrollTo(std::max(0, top - visible), m_nSelected, true);
        // Keeps the column and stops in row 0. With 16 columns and 6 visible rows, index 100 goes
        // to 100 - 96 = 4, and index 50 to its column, 2.
        if (m_nSelected >= 0)
            next = std::max(m_nSelected % m_nColumns, m_nSelected - visible * m_nColumns);
        break;
    case Qt::Key_PageDown:
        ScrollTo(top + visible, m_nSelected, true);
        // The selection moves a page down only if there is an entry at that place; otherwise it
        // keeps its index.
        if (m_nSelected >= 0 && m_nSelected + visible * m_nColumns < m_nEntries)
            next = m_nSelected + visible * m_nColumns;
        break;
    case Qt::Key_End:
        // End goes to the end of the row, Ctrl+End to the last entry. In 16 columns index 20 goes
        // to (1 + 1) * 16 - 1 = 31.
        if (ctrl || m_nSelected < 0)
            next = m_nEntries - 1;
        else
            next = std::min(m_nEntries - 1, (m_nSelected / m_nColumns + 1) * m_nColumns - 1);
        break;
    case Qt::Key_Home:
        // Ctrl+Home scrolls and leaves the selection at its index, so it returns before the common
        // code that selects a cell.
        if (ctrl) {
            ScrollTo(0, m_nSelected, true);
            event->accept();
            viewport()->update();
            return;
        }
        next = m_nSelected < 0 ? top * m_nColumns : m_nSelected / m_nColumns * m_nColumns;
        break;
    // Left and Right run on across row ends, while Up and Down stay put when there is no cell
    // above or below. Without a selection, Left and Up start at the bottom of what is visible,
    // Right and Down at the first visible cell.
    case Qt::Key_Left:
        next = m_nSelected < 0 ? lastVisible : std::max(0, m_nSelected - 1);
        break;
    case Qt::Key_Right:
        next = m_nSelected < 0 ? top * m_nColumns : std::min(m_nEntries - 1, m_nSelected + 1);
        break;
    case Qt::Key_Up:
        next = m_nSelected < 0 ? lastVisibleRow * m_nColumns
                               : (m_nSelected >= m_nColumns ? m_nSelected - m_nColumns : m_nSelected);
        break;
    case Qt::Key_Down:
        next = m_nSelected < 0 ? top * m_nColumns
                               : (m_nSelected + m_nColumns < m_nEntries ? m_nSelected + m_nColumns : m_nSelected);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
    next = std::clamp(next, 0, m_nEntries - 1);
    if (next != m_nSelected)
        SelectIndex(next, true);
}

void CCharMapListBox::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        const int index = IndexAt(event->position().toPoint());
        // A click beside the cells takes the focus but keeps the selection.
        if (index >= 0)
            SelectIndex(index, true);
    }
}

void CCharMapListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first press of the double click has already selected the cell through mousePressEvent,
    // so the dialog's selection is the one to insert.
    if (event->button() == Qt::LeftButton && IndexAt(event->position().toPoint()) >= 0)
        m_dialog.InsertSelected();
}

// Gathers wheel movement into steps of 120, one row each, and keeps the rest for the next event:
// three turns of 50 make 150, which scrolls one row and leaves 30.
void CCharMapListBox::wheelEvent(QWheelEvent* event)
{
    m_nWheelDelta += event->angleDelta().y();
    int rows = 0;
    while (m_nWheelDelta >= 120) {
        m_nWheelDelta -= 120;
        --rows;
    }
    while (m_nWheelDelta <= -120) {
        m_nWheelDelta += 120;
        ++rows;
    }
    // Passed as not from the keyboard, so a selection that leaves the visible rows is dropped.
    if (rows != 0)
        ScrollTo(std::max(0, GetTopRow() + rows), m_nSelected, false);
    event->accept();
}

void CCharMapListBox::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // paintEvent draws the dotted frame only while the grid has the focus, so gaining and losing
    // it both need a repaint.
    viewport()->update();
}

void CCharMapListBox::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// ---- The grid's place ----

namespace {

// The room the dialog's layout gives the main grid: the grid takes its
// width and as many whole rows of its height as fit, plus the pixel of the
// bottom line, so that no row shows cut off. What is left below stays
// empty.
class CGridPlace : public QWidget
{
public:
    CGridPlace(CCharMapListBox& grid, QWidget* parent) : QWidget(parent), m_grid(grid)
    {
        // Takes the grid over from its former parent, and with it its ownership; setGeometry below
        // then counts in this widget's coordinates.
        grid.setParent(this);
        setSizePolicy(grid.sizePolicy());
        setFocusProxy(&grid);
    }

    QSize sizeHint() const override { return m_grid.sizeHint(); }
    // Passes the grid's own minimum on to the layout, which no longer manages the grid directly
    // and would not see it.
    QSize minimumSizeHint() const override { return m_grid.minimumSize().expandedTo(m_grid.minimumSizeHint()); }

protected:
    void resizeEvent(QResizeEvent* /*event*/) override
    {
        // The grid has no frame: its cells fill its height.
        constexpr int cell = CCharMapListBox::kCell;
        // If cells were 30 pixels high, 200 pixels would hold 199 / 30 = 6 rows and the grid would
        // be 181 high. One row is kept even when the place is too low for it.
        const int rows = std::max(1, (height() - 1) / cell);
        m_grid.setGeometry(0, 0, width(), rows * cell + 1);
    }

private:
    CCharMapListBox& m_grid;
};

} // namespace

// ---- The preview ----

class CCharMapDialog::CPreview : public QWidget
{
public:
    // Keeps no entry of its own: each paint reads the dialog's current selection, so SelectEntry
    // needs only to ask for a repaint.
    CPreview(CCharMapDialog& dialog, QWidget* parent) : QWidget(parent), m_dialog(dialog)
    {
        setObjectName(QString::number(IDC_PREVIEW));
        setMinimumSize(72, 72);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        const CCharMapEntry& entry = m_dialog.m_selected;
        // Code 0 stands for "nothing selected" throughout the dialog. That works because
        // IsListable turns 0 away and no suit has it.
        const bool selected = entry.m_code != 0;
        painter.fillRect(rect(), palette().color(selected ? QPalette::Base : QPalette::Button));
        if (selected) {
            QFont font = m_dialog.GridFont();
            // Leaves 16 pixels around the glyph: at a height of 72 the font is 56 pixels and the
            // baseline lies at 57.
            font.setPixelSize(std::max(8, height() - 16));
            const int baseline = height() * 4 / 5;
            m_dialog.DrawEntry(painter, entry, rect(), font, baseline, palette().color(QPalette::Text));
        }
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    CCharMapDialog& m_dialog;
};

// ---- The dialog ----

CCharMapDialog::CCharMapDialog(CEditingView& view, QWidget* parent) : QDialog(parent), m_view(view)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Insert Character"));
    setWindowFlag(Qt::Tool, true);
    // The user goes on editing while the window is open, so the place to insert at can change
    // between two insertions.
    setModal(false);

    auto* fontLabel = new QLabel(QStringLiteral("Font:"), this);
    m_pFontName = new QLabel(this);
    m_pFontName->setObjectName(QString::number(IDC_FONT_NAME));
    auto* searchLabel = new QLabel(QStringLiteral("&Search:"), this);
    m_pSearch = new QLineEdit(this);
    m_pSearch->setObjectName(QString::number(IDC_SEARCH));
    searchLabel->setBuddy(m_pSearch);
    auto* clear = new QPushButton(QStringLiteral("\u00D7"), this);
    clear->setObjectName(QString::number(IDC_CLEAR_SEARCH));
    // An auto-default button can be pressed by Enter in a dialog, which would wipe the search
    // being typed.
    clear->setAutoDefault(false);
    // Tab goes from the search straight to the grid; the button is for the mouse.
    clear->setFocusPolicy(Qt::NoFocus);
    clear->setFixedWidth(clear->sizeHint().height());
    m_pGrid = new CCharMapListBox(*this, IDC_GRID, false, this);
    // Room for 16 columns and 6 rows with their closing lines, the width of the scroll bar
    // included.
    m_pGrid->setMinimumSize(CCharMapListBox::kCell * 16 + 1 + m_pGrid->verticalScrollBar()->sizeHint().width(),
                            CCharMapListBox::kCell * 6 + 1);
    auto* recentLabel = new QLabel(QStringLiteral("Recently used characters:"), this);
    m_pRecentGrid = new CCharMapListBox(*this, IDC_RECENT, true, this);
    m_pPreview = new CPreview(*this, this);
    m_pInfo = new QPlainTextEdit(this);
    m_pInfo->setObjectName(QString::number(IDC_INFO));
    m_pInfo->setReadOnly(true);
    m_pInfo->setFrameShape(QFrame::NoFrame);
    m_pInfo->setBackgroundRole(QPalette::Window);
    m_pInfo->setFixedHeight(QFontMetrics(m_pInfo->font()).lineSpacing() * 5);
    // Wide enough for the longest keystroke line, which is never wrapped.
    const int textMargin = qCeil(m_pInfo->document()->documentMargin());
    m_pInfo->setMinimumWidth(QFontMetrics(m_pInfo->font()).horizontalAdvance(QStringLiteral("Keystroke: Alt+0000"))
                             + 2 * (textMargin + m_pInfo->frameWidth()) + 1);
    m_pExtended = new QCheckBox(QStringLiteral("&Extended Character Set"), this);
    m_pExtended->setObjectName(QString::number(IDC_EXTENDED));
    m_pInsert = MakeDialogButton(*this, IDC_INSERT, QStringLiteral("&Insert"), {});
    m_pInsertClose = MakeDialogButton(*this, IDOK_INSERT_CLOSE, QStringLiteral("Insert and C&lose"), {});
    QPushButton* close = MakeDialogButton(*this, 2, QStringLiteral("Close"), {});

    auto* top = new QHBoxLayout;
    top->addWidget(fontLabel);
    top->addWidget(m_pFontName, 1);
    top->addWidget(searchLabel);
    top->addWidget(m_pSearch, 1);
    top->addWidget(clear);
    auto* side = new QVBoxLayout;
    side->addWidget(m_pPreview);
    side->addWidget(m_pInfo);
    side->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(new CGridPlace(*m_pGrid, this), 1);
    middle->addLayout(side);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pExtended);
    buttons->addStretch(1);
    for (QPushButton* button : {m_pInsert, m_pInsertClose, close})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addWidget(recentLabel);
    layout->addWidget(m_pRecentGrid);
    layout->addLayout(buttons);

    connect(m_pSearch, &QLineEdit::textChanged, this, [this] { FillCharList(); });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_pSearch->clear();
        m_pSearch->setFocus();
    });
    // The check box decides on characters outside Windows-1252 in both lists, so both are filled
    // again.
    connect(m_pExtended, &QCheckBox::toggled, this, [this] {
        FillCharList();
        FillRecentList();
    });
    connect(m_pInsert, &QPushButton::clicked, this, [this] { InsertSelected(); });
    connect(m_pInsertClose, &QPushButton::clicked, this, &CCharMapDialog::accept);
    connect(close, &QPushButton::clicked, this, &CCharMapDialog::reject);

    // The names are loaded with the first window.
    LoadUnicodeNames();
    LoadRecentChars();
    // Has to follow LoadRecentChars: ticking the box emits toggled, whose handler fills the recent
    // row from m_recent. With a stored 0 nothing is emitted, and the grids get their entries from
    // the first SetTextFont.
    m_pExtended->setChecked(CProfile::GetInt(kSection, QStringLiteral("ExtendedCharset"), 0) != 0);
    resize(560, 400);
    new CSizeBox(*this, {}, kSection, true);
    // The buttons follow the editor: checked whenever the program is idle.
    m_pIdle = new QTimer(this);
    m_pIdle->setInterval(200);
    connect(m_pIdle, &QTimer::timeout, this, [this] {
        if (isVisible())
            UpdateButtons();
    });
    m_pIdle->start();
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { SaveRecentChars(); });
    UpdateButtons();
    m_pSearch->setFocus();
}

CCharMapDialog::~CCharMapDialog()
{
    CProfile::WriteInt(kSection, QStringLiteral("ExtendedCharset"), m_pExtended->isChecked() ? 1 : 0);
    SaveRecentChars();
}

QFont CCharMapDialog::GridFont() const
{
    QFont font(m_strFace.isEmpty() ? QStringLiteral("Times New Roman") : m_strFace);
    // 12 points in pixels, 16 at 96 dpi. The size is set in pixels because DrawEntry takes it as
    // the em size of the pip glyphs.
    font.setPixelSize(std::max(1, qRound(12.0 * logicalDpiY() / 72.0)));
    return font;
}

CCharMapEntry CCharMapDialog::SuitEntry(int row)
{
    const CSuitRow& suit = kSuits[std::clamp(row, 0, 3)];
    CCharMapEntry entry;
    entry.m_code = suit.code;
    entry.m_byte = suit.symbolCode;
    entry.m_kind = CCharMapEntry::KIND_SUIT;
    entry.m_strName = QString::fromLatin1(suit.name);
    return entry;
}

// Brings the window in line with the text's font and colour mode. The lists are rebuilt only when
// the face or the pip font differs, so a repeated call with the same values keeps the selection
// and the scroll position.
void CCharMapDialog::SetTextFont(const QString& face, int colourMode)
{
    // The colour mode changes how cells are drawn but not which ones there are, so a repaint is
    // enough.
    if (colourMode != m_nColourMode) {
        m_nColourMode = colourMode;
        m_pGrid->viewport()->update();
        m_pRecentGrid->viewport()->update();
        m_pPreview->update();
    }
    const QString pip = m_view.GetDocument().m_pipFont.Format();
    // An empty stored face never counts as unchanged, so the first call gets through to the fill.
    if (face.compare(m_strFace, Qt::CaseInsensitive) == 0 && pip == m_strPipFont && !m_strFace.isEmpty())
        return;
    // The face and the symbol flag must be set before the fills, which read both to choose and
    // draw the characters.
    m_strFace = face;
    m_bSymbolFace = IsSymbolFontName(face);
    m_strPipFont = pip;
    m_pFontName->setText(face);
    FillCharList();
    FillRecentList();
}

// Lists the matching suits first and then the font's characters in code order. Every character
// must pass the search by name.
void CCharMapDialog::FillCharList()
{
    // The search works on the names as they are, in UTF-16: a search for a
    // character outside Windows-1252 is a search like any other.
    const QString search = m_pSearch->text();
    const bool extended = m_pExtended->isChecked();
    // A selection made in the recent row survives, as its entries are not touched here.
    if (m_pSelectingGrid == m_pGrid)
        SelectEntry(nullptr, m_pGrid);
    // The grid still points at this vector with its old counts until SetEntries below, so nothing
    // in between may make it paint or look up an entry.
    m_entries.clear();
    for (int row = 0; row < 4; ++row) {
        CCharMapEntry suit = SuitEntry(row);
        if (NameMatches(suit.m_strName, search))
            m_entries.push_back(std::move(suit));
    }
    const CUnicodeNames& names = LoadUnicodeNames();
    const CFontMatch match = ResolveFontFace(m_strFace.isEmpty() ? QStringLiteral("Times New Roman") : m_strFace, 400, false);
    if (match.m_bSymbolEncoding) {
        // The Symbol face: its codes 0x20-0xFF, named by the glyph names of
        // the Symbol encoding.
        for (int code = 0x20; code <= 0xFF; ++code) {
            const char* glyph = SymbolEncodingGlyphName(code);
            if (!glyph || (m_bSymbolFace && IsBracket(static_cast<char16_t>(code))))
                continue;
            CCharMapEntry entry;
            // The text stores the Windows-1252 character of the font's code, and the symbol font
            // shows its own glyph for it: code 0x61 is inserted as "a", listed as "alpha".
            entry.m_code = Cp1252ToChar(static_cast<unsigned char>(code));
            entry.m_byte = static_cast<std::uint8_t>(code);
            entry.m_strName = QString::fromLatin1(glyph);
            if (!IsListable(entry.m_code) || !NameMatches(entry.m_strName, search))
                continue;
            m_entries.push_back(std::move(entry));
        }
    } else {
        CFontFile file;
        bool haveMap = false;
        // If the font file cannot be opened or its map not read, haveMap stays false and the range
        // is listed without checking for glyphs.
        if (!match.m_strPath.isEmpty() && file.Load(match.m_strPath, m_strFace)) {
            try {
                file.ReadCmap();
                haveMap = true;
                // A trial lookup: the loop below calls GlyphIndex outside any try block, so a map
                // that makes it throw should show that here and be given up.
                file.GlyphIndex(0x20);
            } catch (...) {
                haveMap = false;
            }
        }
        // The range: the first and last character the face maps.
        int first = 0x20;
        int last = 0xFFFD;
        if (const auto metrics = CFontFileMetrics::ForMatch(match)) {
            const std::vector<std::uint8_t>& coverage = metrics->GetCoverage();
            int lo = -1;
            int hi = -1;
            for (int c = 0x20; c < 0x10000 && c / 8 < static_cast<int>(coverage.size()); ++c) {
                // One bit for each character, lowest bit first: "A", 0x41, is bit 1 of byte 8.
                if (coverage[static_cast<std::size_t>(c / 8)] & (1 << (c & 7))) {
                    if (lo < 0)
                        lo = c;
                    hi = c;
                }
            }
            if (lo >= 0) {
                first = lo;
                last = hi;
            }
        }
        for (int code = first; code <= last; ++code) {
            const auto ch = static_cast<char16_t>(code);
            if (!IsListable(ch) || IsSuitSymbol(ch) || (m_bSymbolFace && IsBracket(ch)))
                continue;
            const int byte = Cp1252FromChar(ch);
            // The byte must convert back to the same character, so a mere substitute does not
            // count. The euro sign passes with byte 0x80; U+0100 has no byte of its own and needs
            // the extended set.
            const bool ansi = byte >= 0 && Cp1252ToChar(static_cast<unsigned char>(byte)) == ch;
            if (!ansi && !extended)
                continue;
            // The font's map may hold its characters shifted by an offset. Glyph 0 is the
            // missing-character box, so such characters are left out.
            if (haveMap && file.GlyphIndex(code + file.GetCodeOffset()) == 0)
                continue;
            CCharMapEntry entry;
            entry.m_code = ch;
            entry.m_byte = ansi ? static_cast<std::uint8_t>(byte) : 0;
            entry.m_kind = ansi ? 0 : CCharMapEntry::KIND_NO_ANSI;
            entry.m_strName = names.Find(ch);
            if (!NameMatches(entry.m_strName, search))
                continue;
            m_entries.push_back(std::move(entry));
        }
    }
    m_pGrid->SetEntries(&m_entries, GridFont());
}

// Copies the entries allowed by the check box from m_recent to m_recentShown, the vector the row
// points at. Those left out stay in m_recent and return when the box is ticked.
void CCharMapDialog::FillRecentList()
{
    const bool extended = m_pExtended->isChecked();
    if (m_pSelectingGrid == m_pRecentGrid)
        SelectEntry(nullptr, m_pRecentGrid);
    m_recentShown.clear();
    for (const CCharMapEntry& entry : m_recent) {
        if ((entry.m_kind & CCharMapEntry::KIND_NO_ANSI) && !extended)
            continue;
        m_recentShown.push_back(entry);
    }
    m_pRecentGrid->SetEntries(&m_recentShown, GridFont());
}

// Builds the name, the code and, if there is one, the way to type it. A club gives "Symbol code
// A7" and the keystroke "\\c"; the euro sign gives "U+20AC" and "Alt+0128".
QString CCharMapDialog::DescribeEntry(const CCharMapEntry& entry)
{
    const auto hex = [](int value, int width) {
        return QString::number(value, 16).toUpper().rightJustified(width, QLatin1Char('0'));
    };
    QString text = entry.m_strName + u'\n';
    if (entry.m_kind & CCharMapEntry::KIND_SUIT) {
        text += QStringLiteral("Symbol code ") + hex(entry.m_byte, 2) + u'\n';
        const QChar letter = entry.m_strName.isEmpty() ? QChar(u'?') : entry.m_strName.front().toLower();
        text += QStringLiteral("\nKeystroke: \\") + letter;
        return text;
    }
    text += QStringLiteral("U+") + hex(entry.m_code, 4) + u'\n';
    // Below 128 no Alt code is shown; of those characters only the backslash gets a keystroke
    // line, showing it doubled.
    if (!(entry.m_kind & CCharMapEntry::KIND_NO_ANSI) && entry.m_byte >= 128)
        text += QStringLiteral("\nKeystroke: Alt+") + QString::number(entry.m_byte).rightJustified(4, QLatin1Char('0'));
    else if (entry.m_code == u'\\')
        text += QStringLiteral("\nKeystroke: \\\\");
    return text;
}

// Both grids report here, with null when their selection is gone. Afterwards at most one grid is
// recorded as the owner of the selection.
void CCharMapDialog::SelectEntry(const CCharMapEntry* entry, CCharMapListBox* grid)
{
    if (m_pSelectingGrid && m_pSelectingGrid != grid && entry)
        m_pSelectingGrid->SelectIndex(-1, false);
    m_pSelectingGrid = entry ? grid : nullptr;
    // A copy, so it stays valid when the vector that the entry points into is refilled.
    m_selected = entry ? *entry : CCharMapEntry{};
    m_pInfo->setPlainText(entry ? DescribeEntry(*entry) : QString());
    m_pPreview->update();
    UpdateButtons();
}

// Runs on each selection change and also from the timer, since whether the view can take a
// character may change without the dialog being told.
void CCharMapDialog::UpdateButtons()
{
    const bool enable = m_selected.m_code != 0 && m_view.CanEditSection();
    m_pInsert->setEnabled(enable);
    m_pInsertClose->setEnabled(enable);
}

bool CCharMapDialog::InsertSelected()
{
    if (m_selected.m_code == 0)
        return false;
    // The entry and its origin are taken before the view is called, so the bookkeeping below does
    // not depend on the selection it leaves behind.
    const CCharMapEntry entry = m_selected;
    const bool fromRecent = m_pSelectingGrid == m_pRecentGrid;
    // A character the view did not take is not recorded as recently used.
    if (!m_view.InsertCharacter(entry.m_code))
        return false;
    // Inserting from the recent row leaves its order alone, so the cells stay in place and the
    // selection holds for inserting the same character again.
    if (!fromRecent) {
        auto same = [&](const CCharMapEntry& e) { return e.m_code == entry.m_code; };
        // Moves the character to the front without duplicates: inserting B into A, B, C gives B,
        // A, C. The list is cut to kMaxRecent - 1 first, so the insertion cannot exceed the limit.
        m_recent.erase(std::remove_if(m_recent.begin(), m_recent.end(), same), m_recent.end());
        if (m_recent.size() > static_cast<std::size_t>(kMaxRecent - 1))
            m_recent.resize(kMaxRecent - 1);
        m_recent.insert(m_recent.begin(), entry);
        FillRecentList();
    }
    return true;
}

// Reads records of three bytes: low byte, high byte, kind. A broken record at the end is ignored
// (7 bytes give 2 records), and the limit counts records read, including those dropped below.
std::vector<CCharMapEntry> CCharMapDialog::ParseRecentChars(QByteArrayView records)
{
    std::vector<CCharMapEntry> recent;
    const CUnicodeNames& names = LoadUnicodeNames();
    const qsizetype count = std::min<qsizetype>(records.size() / 3, kMaxRecent);
    for (qsizetype i = 0; i < count; ++i) {
        // The casts stop a byte such as 0xA7 from being sign-extended where char is signed, which
        // would set the high bits. The bytes AC 20 give U+20AC.
        const auto code = static_cast<char16_t>(static_cast<unsigned char>(records[i * 3])
                                                | static_cast<unsigned char>(records[i * 3 + 1]) << 8);
        const auto kind = static_cast<std::uint8_t>(records[i * 3 + 2]);
        CCharMapEntry entry;
        if (kind & CCharMapEntry::KIND_SUIT) {
            // A suit record names its Symbol-font code; one no suit has is dropped.
            const auto row = std::find_if(std::begin(kSuits), std::end(kSuits), [&](const CSuitRow& r) { return r.symbolCode == code; });
            if (row == std::end(kSuits))
                continue;
            entry = SuitEntry(static_cast<int>(row - std::begin(kSuits)));
        } else {
            // Stored by anyone: code 0 would insert U+0000, a surrogate half
            // is no character of its own.
            if (!IsListable(code))
                continue;
            entry.m_code = code;
            const int byte = Cp1252FromChar(code);
            // Byte and kind are worked out again from the code; of the stored kind only the suit
            // bit is used.
            const bool ansi = byte >= 0 && Cp1252ToChar(static_cast<unsigned char>(byte)) == code;
            entry.m_byte = ansi ? static_cast<std::uint8_t>(byte) : 0;
            entry.m_kind = ansi ? 0 : CCharMapEntry::KIND_NO_ANSI;
            entry.m_strName = names.Find(code);
        }
        // The first occurrence wins, which is the more recent one as the list runs from newest to
        // oldest.
        const bool duplicate = std::any_of(recent.begin(), recent.end(), [&](const CCharMapEntry& e) { return e.m_code == entry.m_code; });
        if (!duplicate)
            recent.push_back(std::move(entry));
    }
    return recent;
}

QByteArray CCharMapDialog::FormatRecentChars(const std::vector<CCharMapEntry>& recent)
{
    QByteArray bytes;
    for (const CCharMapEntry& entry : recent) {
        // A suit is stored by its Symbol code, a club as A7 00, because ParseRecentChars looks
        // suits up that way; the Unicode symbol would match no row there.
        const char16_t code = (entry.m_kind & CCharMapEntry::KIND_SUIT) ? entry.m_byte : entry.m_code;
        bytes.append(static_cast<char>(code & 0xFF));
        bytes.append(static_cast<char>(code >> 8));
        bytes.append(static_cast<char>(entry.m_kind));
    }
    return bytes;
}

void CCharMapDialog::LoadRecentChars()
{
    const QString stored = CProfile::GetString(kSection, QStringLiteral("RecentCharList"));
    // fromHex skips anything that is not a hex digit, so damaged text can shift the records; the
    // checks in ParseRecentChars then decide what is kept.
    m_recent = ParseRecentChars(QByteArray::fromHex(stored.toLatin1()));
}

void CCharMapDialog::SaveRecentChars() const
{
    // Saves m_recent and not the shown part, so characters hidden by the check box are not lost.
    CProfile::WriteString(kSection, QStringLiteral("RecentCharList"), QString::fromLatin1(FormatRecentChars(m_recent).toHex()));
}

// Draws for both grids and the preview, centred horizontally in box; the caller gives the
// baseline, since the preview places it differently.
void CCharMapDialog::DrawEntry(QPainter& painter, const CCharMapEntry& entry, const QRect& box, const QFont& font,
                               int baseline, const QColor& textColour) const
{
    const CSuitRow* suit = SuitRowOf(entry);
    if (suit && !m_bSymbolFace) {
        // The pip font's glyph for the suit, in the suit's colour in colour mode.
        painter.save();
        // pixelSize is -1 for a font set in points; the line height then serves as the em size.
        const int em = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
        // Without colour the suit is drawn as plain text in the caller's colour, so it follows the
        // highlight of a selected cell.
        if (m_nColourMode != 0) {
            DrawPipGlyph(painter, m_view.GetDocument().m_pipFont, suit->pipSuit, box, em);
        } else {
            painter.setFont(font);
            painter.setPen(textColour);
            const QString text(QChar(suit->code));
            const int width = QFontMetrics(font).horizontalAdvance(text);
            painter.drawText(box.left() + (box.width() - width) / 2, baseline, text);
        }
        // Undoes whatever the pip drawing set on the painter, which goes on to draw the remaining
        // cells.
        painter.restore();
        return;
    }
    QColor colour = textColour;
    // In a symbol face the suits are ordinary characters of the font, so hearts (1) and diamonds
    // (2) get their red here, in a selected cell too.
    if (suit && m_nColourMode != 0 && (suit->pipSuit == 1 || suit->pipSuit == 2))
        colour = QColor(255, 0, 0);
    painter.setFont(font);
    painter.setPen(colour);
    const QString text = CellText(entry, m_bSymbolFace);
    const int width = QFontMetrics(font).horizontalAdvance(text);
    painter.drawText(box.left() + (box.width() - width) / 2, baseline, text);
}

void CCharMapDialog::accept()
{
    // The result is not looked at: the window hides whether or not a character went in.
    InsertSelected();
    hide();
}

void CCharMapDialog::reject()
{
    hide();
}

void CCharMapDialog::closeEvent(QCloseEvent* event)
{
    // Closing the window hides it: it lives as long as the view.
    event->ignore();
    hide();
}

void CCharMapDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        Kit::ShowHelp(0x20000 + IDD);
        return;
    }
    // Escape goes from here to reject, which hides the window and leaves its lists and selection
    // for the next showing.
    QDialog::keyPressEvent(event);
}
