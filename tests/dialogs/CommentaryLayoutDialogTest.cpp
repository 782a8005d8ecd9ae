// Debug > Commentary Layout: the summary's sixty characters, one row per
// character record with the running sums of each line, and the Symbol
// font's suit codes shown as suits.

#include "app/dialogs/CommentaryLayoutDialog.h"
#include "model/TextLayout.h"
#include "view/TextLayoutState.h"

#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A layout whose records are the characters of a text, all on line 0, each
// 10 wide on the screen and 100 on the printer.
void FillRecords(CTextLayoutState& state, const QString& text)
{
    state.m_chars.clear();
    for (QChar ch : text) {
        CTextLayoutState::CChar c;
        c.m_ch = ch.unicode();
        c.m_nOutWidth = 10;
        c.m_nPrinterAdvance = 100;
        state.m_chars.push_back(c);
    }
}

QString Cell(const CCommentaryLayoutDialog& dialog, int row, int column)
{
    return dialog.List().topLevelItem(row)->text(column);
}

TEST(CommentaryLayoutDialog, SummaryShowsSixtyCharactersThenAnEllipsis)
{
    struct CCase
    {
        int count;
        int shown;
        bool ellipsis;
    };
    for (const CCase& c : {CCase{0, 0, false}, CCase{60, 60, false}, CCase{61, 60, true}}) {
        SCOPED_TRACE(c.count);
        CTextLayout layout;
        layout.m_nKind = SECTION_DIAGRAM_COMMENTARY;
        CTextLayoutState& state = CTextLayoutState::Of(layout);
        FillRecords(state, QString(c.count, QLatin1Char('x')));
        state.m_nLayoutWidth = 4800;
        CCommentaryLayoutDialog dialog(state);
        const QString expected = QStringLiteral("m_nSection=3 m_nLeftPrint=0 m_nPrintWidth=4800\n")
                                 + QString(c.shown, QLatin1Char('x')) + (c.ellipsis ? QString(QChar(0x2026)) : QString());
        EXPECT_EQ(dialog.SummaryEdit().toPlainText(), expected);
        EXPECT_TRUE(dialog.SummaryEdit().isReadOnly());
        EXPECT_EQ(dialog.List().topLevelItemCount(), c.count);
        EXPECT_EQ(dialog.List().columnCount(), 12);
    }
}

TEST(CommentaryLayoutDialog, RowsSumEachLineAfreshAndShowSymbolSuits)
{
    CTextLayout layout;
    CTextLayoutState& state = CTextLayoutState::Of(layout);
    // "A" and a line feed on line 0; the Symbol font's spade and club and a
    // tab on line 1.
    FillRecords(state, QStringLiteral("A\n") + QChar(0xAA) + QChar(0xA7) + QChar(9));
    state.m_chars[1].m_nOutWidth = 0;
    for (std::size_t i = 2; i < state.m_chars.size(); ++i) {
        state.m_chars[i].m_nLine = 1;
        state.m_chars[i].m_nFormat = CTextLayoutState::FMT_SYMBOL;
    }
    state.m_chars[3].m_nFlags = CTextLayoutState::CF_HOLDING;
    state.m_chars[3].m_nOutX = 25;
    state.m_chars[3].m_nOutAdvance = -3;
    CCommentaryLayoutDialog dialog(state);
    ASSERT_EQ(dialog.List().topLevelItemCount(), 5);
    EXPECT_EQ(dialog.SummaryEdit().toPlainText().section(QLatin1Char('\n'), 1),
              QStringLiteral("A") + QChar(0x25C4) + QChar(0xAA) + QChar(0xA7) + QChar(9));

    const QStringList rows[] = {
        {"0", "A", "0041", "0", "0000", "0", "10", "10", "100", "100", "0", "0"},
        {"1", " ", "000A", "0", "0000", "0", "0", "10", "100", "200", "0", "0"},
        {"2", QString(QChar(0x2660)), "00AA", "1", "0000", "1", "10", "10", "100", "100", "0", "0"},
        {"3", QString(QChar(0x2663)), "00A7", "1", "0040", "1", "10", "20", "100", "200", "25", "-3"},
        {"4", " ", "0009", "1", "0000", "1", "10", "30", "100", "300", "0", "0"},
    };
    for (int row = 0; row < 5; ++row) {
        QStringList cells;
        for (int column = 0; column < 12; ++column)
            cells.append(Cell(dialog, row, column));
        EXPECT_EQ(cells, rows[row]) << "row " << row;
    }
    // Numbers are right-aligned from the font column on.
    EXPECT_TRUE(dialog.List().topLevelItem(0)->textAlignment(6) & Qt::AlignRight);
    EXPECT_FALSE(dialog.List().topLevelItem(0)->textAlignment(1) & Qt::AlignRight);
}

} // namespace
