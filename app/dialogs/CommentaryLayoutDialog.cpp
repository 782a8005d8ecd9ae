/*
 * Shows the figures of a laid-out commentary text, one list row for each character, with a short
 * read-only summary below. The constructor does all the work: it sets up the list from the column
 * table, then has Summary and FillList turn the layout state into strings. The layout is read only
 * during construction, so the dialog doesn't follow later changes to it. The column table and the
 * cells built in FillList must keep the same order.
 */
#include "app/dialogs/CommentaryLayoutDialog.h"

#include "model/TextLayout.h"
#include "view/TextLayoutState.h"
#include "widgets/SizeBox.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

struct CColumn
{
    // Latin-1 text, converted when the header labels are set.
    const char* heading;
    int width;
    // Aligns the cells to the right; the heading isn't affected.
    bool right;
};
// The second "chChar" column is the character's code.
const CColumn kColumns[] = {
    {"iChar", 37, false}, {"chChar", 46, false}, {"chChar", 46, false}, {"iFont", 37, true},
    {"nFlags", 43, true}, {"nLine", 37, true},   {"dxDraw", 50, true},  {"xDraw", 43, true},
    {"dxPrint", 46, true}, {"xPrint", 40, true}, {"xZoom", 44, true},   {"dxZoom", 50, true},
};

// Pads with zeros to at least four digits: 0x41 gives 0041. A value above FFFF comes out longer,
// not cut.
QString Hex4(unsigned value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

CCommentaryLayoutDialog::CCommentaryLayoutDialog(const CTextLayoutState& layout, QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Commentary Layout"));
    setWindowIcon(QApplication::windowIcon());

    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QString::number(IDC_LIST));
    m_pList->setRootIsDecorated(false);
    // Lets Qt measure one row instead of all of them, which matters with a row for each character.
    m_pList->setUniformRowHeights(true);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setColumnCount(int(std::size(kColumns)));
    QStringList headings;
    for (const CColumn& column : kColumns)
        headings.append(QString::fromLatin1(column.heading));
    m_pList->setHeaderLabels(headings);
    // Without this the last column would stretch to the edge and ignore its width from the table.
    m_pList->header()->setStretchLastSection(false);
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        m_pList->header()->resizeSection(i, kColumns[i].width);

    m_pSummary = new QPlainTextEdit(this);
    m_pSummary->setObjectName(QString::number(IDC_SUMMARY));
    m_pSummary->setReadOnly(true);
    m_pSummary->setPlainText(Summary(layout));
    m_pSummary->setFixedHeight(4 * fontMetrics().lineSpacing());

    auto* box = new QVBoxLayout(this);
    box->addWidget(m_pList, 1);
    box->addWidget(m_pSummary);
    resize(620, 420);

    new CSizeBox(*this, {}, QStringLiteral("Commentary Layout"), true);
    // Needs the list and its columns, so it comes after their setup.
    FillList(layout);
}

// The labels differ from the fields they show: m_nSection is the layout's m_nKind, and
// m_nLeftPrint the x of its origin.
QString CCommentaryLayoutDialog::Summary(const CTextLayoutState& layout)
{
    QString text = QStringLiteral("m_nSection=%1 m_nLeftPrint=%2 m_nPrintWidth=%3\n")
                       .arg(layout.m_layout.m_nKind)
                       .arg(layout.m_ptOrigin.x)
                       .arg(layout.m_nLayoutWidth);
    const std::size_t shown = std::min<std::size_t>(layout.m_chars.size(), kSummaryChars);
    for (std::size_t i = 0; i < shown; ++i) {
        const char16_t ch = layout.m_chars[i].m_ch;
        // A line feed appears as a left-pointing triangle, so the excerpt isn't broken up at the
        // text's own line ends.
        text += ch == u'\n' ? QChar(0x25C4) : QChar(ch);
    }
    // The ellipsis appears only when characters were left out; a text of exactly kSummaryChars
    // gets none.
    if (layout.m_chars.size() > shown)
        text += QChar(0x2026);
    return text;
}

QString CCommentaryLayoutDialog::CharacterCell(char16_t ch)
{
    // Control characters such as line feed would upset the cell; the code column beside it still
    // identifies them.
    if (ch < 32)
        return QStringLiteral(" ");
    // The Symbol font's spade, heart, diamond and club.
    switch (ch) {
    // The choice goes by code alone, without looking at the character's format, so 0xA9 shows as a
    // heart in every font.
    case 0xAA: return QString(QChar(0x2660));
    case 0xA9: return QString(QChar(0x2665));
    case 0xA8: return QString(QChar(0x2666));
    case 0xA7: return QString(QChar(0x2663));
    default: return QString(QChar(ch));
    }
}

void CCommentaryLayoutDialog::FillList(const CTextLayoutState& layout)
{
    // What the board view keeps per character: the screen width is its
    // width on the output, the printer width its advance in layout units,
    // the zoomed position and width where the screen draws it.
    QList<QTreeWidgetItem*> rows;
    rows.reserve(qsizetype(layout.m_chars.size()));
    long long xDraw = 0;
    long long xPrint = 0;
    int line = 0;
    for (std::size_t i = 0; i < layout.m_chars.size(); ++i) {
        const CTextLayoutState::CChar& c = layout.m_chars[i];
        // The running sums start again on each line.
        if (i == 0 || c.m_nLine != line) {
            xDraw = 0;
            xPrint = 0;
            line = c.m_nLine;
        }
        // Added before the row is built, so the sum includes the character itself and gives its
        // right edge. Widths 10, 12 and 8 on one line show 10, 22 and 30; the next line starts
        // again with its own first width.
        xDraw += c.m_nOutWidth;
        xPrint += c.m_nPrinterAdvance;
        auto* row = new QTreeWidgetItem;
        // Cell i belongs to kColumns[i], so a column added or moved in one must be changed in the
        // other.
        const QString cells[] = {
            QString::number(i),        CharacterCell(c.m_ch),          Hex4(c.m_ch),
            QString::number(c.m_nFormat), Hex4(c.m_nFlags),            QString::number(c.m_nLine),
            QString::number(c.m_nOutWidth), QString::number(xDraw),    QString::number(c.m_nPrinterAdvance),
            QString::number(xPrint),   QString::number(c.m_nOutX),     QString::number(c.m_nOutAdvance),
        };
        for (int column = 0; column < int(std::size(cells)); ++column) {
            row->setText(column, cells[column]);
            if (kColumns[column].right)
                row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        }
        rows.append(row);
    }
    // Added in a single call rather than row by row; from here on the tree owns the items.
    m_pList->addTopLevelItems(rows);
}
