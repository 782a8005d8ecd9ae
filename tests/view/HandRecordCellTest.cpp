// The hand record, four boards across and five down: on the screen at 96 dpi
// and on letter and A4 paper at the printer's resolution, every text a board
// draws (board number, dealer, vulnerability, hands, points, double-dummy
// lines) keeps its ink inside the board's cell, and no two lines of a cell
// touch. Ink boxes come from the glyph outlines of the drawn faces.

#include "GlyphInk.h"
#include "TestSupport.h"

#include "document/DocumentHost.h"
#include "document/PageLayoutCommands.h"
#include "document/PrinterHost.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "platform/FontService.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"
#include "view/ViewDocumentHost.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtGui/QRawFont>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

using Op = CRecordingBackend::COp;

struct CSheet
{
    int paper;            // printer paper code: 1 letter, 9 A4
    int kind;             // render kind
    int zoom;
};

class HandRecordCellTest : public ::testing::Test
{
protected:
    HandRecordCellTest() { doc.m_dwDocFlags &= ~std::uint32_t(DF_PARSE_ALERTS); }

    // A new document of one board a deal, numbered from 1; with `labels` each
    // board also names North as dealer and no side vulnerable.
    void MakeBoards(std::initializer_list<const char*> deals, bool labels)
    {
        doc.OnNewDocument();
        doc.DeleteContents();
        int number = 1;
        for (const char* deal : deals) {
            CPBNGame* game = doc.NewGame();
            game->SetTagValue(TAG_BOARD, QString::number(number++), true);
            if (labels) {
                game->SetTagValue(TAG_DEALER, QStringLiteral("N"), true);
                game->SetTagValue(TAG_VULNERABLE, QStringLiteral("None"), true);
            }
            game->SetTagValue(TAG_DEAL, QString::fromLatin1(deal), true);
        }
    }

    // The document paginated anew on the sheet's paper.
    std::vector<CQuorvelViewTypes::CPage> PagesOn(const CSheet& sheet)
    {
        host.SetPaperInfo(CPaperInfo{sheet.paper, 0, 0});
        doc.ClearCachedLayoutSizes();
        view.OnUpdate(nullptr, 0, 0);
        return view.GetPageList().m_pages;
    }

    // A page laid out for a sheet on the recording backend: its layout and
    // what it drew, kept for the checks.
    struct CRecordedPage
    {
        int dpi = 0;
        CRecordingBackend* recorder = nullptr;
        std::unique_ptr<CQVDC> dc;
        CLayoutContext layout;
        ~CRecordedPage()
        {
            if (layout.m_pDrawText)
                layout.m_pDrawText->ReleaseDCs();
        }
    };
    void RecordPage(CRecordedPage& out, const CQuorvelViewTypes::CPage& page, int pageIndex, const CSheet& sheet)
    {
        out.dpi = sheet.kind == CDrawText::RENDER_SCREEN ? 96 : host.GetPrinterMetrics().dpiX;
        auto backend = std::make_unique<CRecordingBackend>(out.dpi, out.dpi);
        out.recorder = backend.get();
        out.dc = std::make_unique<CQVDC>(std::move(backend));
        out.layout.m_nPage = pageIndex;
        out.layout.SetPage(&page);
        view.m_nZoom = sheet.zoom;
        view.PrepareLayout(&out.layout, out.dc.get(), sheet.kind);
        view.LayoutPage(out.layout, 0);
    }

    // Lays out a page on the recording backend and checks every cell.
    void CheckPage(const CQuorvelViewTypes::CPage& page, int pageIndex, const CSheet& sheet, bool inkInCells = true)
    {
        CRecordedPage recorded;
        RecordPage(recorded, page, pageIndex, sheet);
        const CLayoutContext& layout = recorded.layout;
        const CRecordingBackend* recorder = recorded.recorder;
        const CRect content = layout.m_rcPageContent;
        const int boards = static_cast<int>(page.m_boards.size());
        std::vector<QRectF> cells;
        for (int cell = 0; cell < 20; ++cell) {
            const int w = content.Width() / 4;
            const int h = content.Height() / 5;
            const CRect r{content.left + cell % 4 * w, content.top + cell / 4 * h, content.left + cell % 4 * w + w,
                          content.top + cell / 4 * h + h};
            cells.push_back(ToRectF(layout.m_xform.MapRect(r)));
        }
        // Each text by the cell its first glyph stands in.
        std::vector<std::vector<std::pair<const Op*, std::vector<QRectF>>>> inCell(cells.size());
        for (const Op& op : recorder->m_ops) {
            if (op.m_kind != Op::Text || op.m_positions.empty())
                continue;
            const QPointF origin(op.m_positions.front().x, op.m_positions.front().y - 0.5);
            for (int cell = 2; cell < boards + 2 && cell < 20; ++cell) {
                const QRectF& r = cells[static_cast<std::size_t>(cell)];
                if (origin.x() >= r.left() && origin.x() < r.right() && origin.y() >= r.top() && origin.y() < r.bottom()) {
                    inCell[static_cast<std::size_t>(cell)].emplace_back(&op, GlyphBoxes(op));
                    break;
                }
            }
        }
        for (int cell = 2; cell < boards + 2 && cell < 20; ++cell) {
            SCOPED_TRACE(testing::Message() << "cell " << cell);
            const QRectF& bounds = cells[static_cast<std::size_t>(cell)];
            const auto& texts = inCell[static_cast<std::size_t>(cell)];
            EXPECT_FALSE(texts.empty());
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const auto& [op, glyphs] = texts[i];
                const QRectF ink = UnionOf(glyphs);
                EXPECT_TRUE(!inkInCells || bounds.contains(ink))
                    << "\"" << op->m_strText.toStdString() << "\" ink " << ink.left() << "," << ink.top() << "-"
                    << ink.right() << "," << ink.bottom() << " cell " << bounds.left() << "," << bounds.top() << "-"
                    << bounds.right() << "," << bounds.bottom();
                // The lines of a hand and of the double-dummy block (texts
                // of one size) never touch: capitals, digits and suit
                // symbols stay apart. A tail below the baseline (Q, ";")
                // may reach into the next line: the fixed line height is
                // less than the font's own. Glyph boxes are whole pixels,
                // so one pixel row may be shared.
                for (std::size_t j = i + 1; j < texts.size(); ++j) {
                    const auto& [other, otherGlyphs] = texts[j];
                    if (other->m_positions.front().y == op->m_positions.front().y || other->m_nEm != op->m_nEm)
                        continue;
                    const int overshoot = std::max(1, op->m_nEm / 50);
                    for (std::size_t a = 0; a < glyphs.size(); ++a) {
                        QRectF upper = glyphs[a];
                        upper.setBottom(std::min<qreal>(upper.bottom(), op->m_positions.front().y + overshoot));
                        for (std::size_t b = 0; b < otherGlyphs.size(); ++b) {
                            QRectF lower = otherGlyphs[b];
                            lower.setBottom(std::min<qreal>(lower.bottom(), other->m_positions.front().y + overshoot));
                            const QRectF overlap = upper.intersected(lower);
                            EXPECT_TRUE(overlap.width() <= 1 || overlap.height() <= 1)
                                << "\"" << op->m_strText.toStdString() << "\"[" << a << "] and \""
                                << other->m_strText.toStdString() << "\"[" << b << "] overlap " << overlap.width()
                                << " x " << overlap.height() << " at " << overlap.left() << "," << overlap.top();
                        }
                    }
                }
            }
        }
        for (int cell = 2; cell < boards + 2 && cell < 20; ++cell) {
            SCOPED_TRACE(testing::Message() << "cell " << cell);
            CheckClearance(inCell[static_cast<std::size_t>(cell)]);
        }
    }

    // The figures of a cell (the board number above the hands' size, the
    // high-card points below it: texts of digits alone) keep at least a
    // pixel clear of the hands' cards, and a blank's room clear of one another
    // (so that two figures side by side never read as one number).
    static void CheckClearance(const std::vector<std::pair<const Op*, std::vector<QRectF>>>& texts)
    {
        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        static const QRegularExpression cards(QStringLiteral("[AKQJ\\x{2660}-\\x{2667}]"));
        std::map<int, int> handSizes;
        for (const auto& [op, glyphs] : texts) {
            if (op->m_strText.contains(cards))
                ++handSizes[op->m_nEm];
        }
        if (handSizes.empty())
            return;
        const int handEm = std::max_element(handSizes.begin(), handSizes.end(), [](const auto& a, const auto& b) {
                               return a.second < b.second;
                           })->first;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto& [figure, figureGlyphs] = texts[i];
            if (figure->m_nEm == handEm || !digits.match(figure->m_strText.trimmed()).hasMatch())
                continue;
            const QRectF ink = UnionOf(figureGlyphs);
            for (std::size_t j = 0; j < texts.size(); ++j) {
                const auto& [other, otherGlyphs] = texts[j];
                const bool hand = other->m_nEm == handEm;
                const bool otherFigure = j != i && other->m_nEm != handEm && digits.match(other->m_strText.trimmed()).hasMatch();
                if (!hand && !otherFigure)
                    continue;
                const qreal room = otherFigure ? std::max<qreal>(1, ink.height() / 4) : 1;
                for (const QRectF& glyph : otherGlyphs) {
                    const QRectF touch = ink.adjusted(-room, -1, room, 1).intersected(glyph);
                    EXPECT_FALSE(touch.width() > 0 && touch.height() > 0)
                        << "\"" << figure->m_strText.toStdString() << "\" ink " << ink.left() << "," << ink.top() << "-"
                        << ink.right() << "," << ink.bottom() << " touches \"" << other->m_strText.toStdString()
                        << "\" at " << glyph.left() << "," << glyph.top() << "-" << glyph.right() << "," << glyph.bottom();
                }
            }
        }
    }

    CViewDocumentHost host;
    ScopedDocumentHost scope{host};
    CQuorvelDoc doc;
    CQuorvelView view{doc};
};

TEST_F(HandRecordCellTest, TextsStayInTheirCellsAndLinesNeverTouch)
{
    const CSheet sheets[] = {
        {1, CDrawText::RENDER_PRINTER, 100},
        {9, CDrawText::RENDER_PRINTER, 100},
        {1, CDrawText::RENDER_SCREEN, 100},
        {9, CDrawText::RENDER_SCREEN, 100},
        {1, CDrawText::RENDER_SCREEN, 150},
        {9, CDrawText::RENDER_SCREEN, 75},
        {9, CDrawText::RENDER_SCREEN, 200},
        {1, CDrawText::RENDER_SCREEN, 125},
    };
    for (const QString& name : {QStringLiteral("Hazlemere_Trophy.pbn"), QStringLiteral("Wed_Individual.pbn")}) {
        ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/") + name)));
        doc.m_nLayoutKind = 18;
        for (const CSheet& sheet : sheets) {
            SCOPED_TRACE(testing::Message() << name.toStdString() << " paper " << sheet.paper << " kind " << sheet.kind
                                            << " zoom " << sheet.zoom);
            const std::vector<CQuorvelViewTypes::CPage> pages = PagesOn(sheet);
            ASSERT_FALSE(pages.empty());
            for (std::size_t p = 0; p < pages.size() && p < 2; ++p) {
                SCOPED_TRACE(testing::Message() << "page " << p);
                CheckPage(pages[p], static_cast<int>(p), sheet);
            }
        }
    }
}

TEST_F(HandRecordCellTest, FiguresKeepClearOfLongSuits)
{
    // Each seat holds a whole suit, so that every suit line of West, East
    // and North is thirteen cards long on one board or another; every hand
    // has ten points; the board numbers have two digits.
    const char* const whole = "AKQJT98765432";
    auto hand = [whole](int suit) {
        QStringList suits(4);
        suits[suit] = QString::fromLatin1(whole);
        return suits.join(u'.');
    };
    struct CBoard
    {
        const char* number;
        int north, east, south, west;
    };
    const CBoard boards[] = {{"18", 0, 2, 3, 1}, {"19", 1, 3, 0, 2}, {"10", 2, 0, 1, 3}, {"11", 3, 1, 2, 0}};
    doc.OnNewDocument();
    doc.DeleteContents();
    for (const CBoard& b : boards) {
        CPBNGame* game = doc.NewGame();
        game->SetTagValue(TAG_BOARD, QString::fromLatin1(b.number), true);
        game->SetTagValue(TAG_DEALER, QStringLiteral("W"), true);
        game->SetTagValue(TAG_VULNERABLE, QStringLiteral("All"), true);
        game->SetTagValue(TAG_DEAL, QStringLiteral("N:") + hand(b.north) + u' ' + hand(b.east) + u' ' + hand(b.south) + u' '
                              + hand(b.west), true);
    }
    doc.m_nLayoutKind = 18;
    const CSheet sheets[] = {
        {1, CDrawText::RENDER_PRINTER, 100},
        {9, CDrawText::RENDER_PRINTER, 100},
        {1, CDrawText::RENDER_SCREEN, 100},
        {9, CDrawText::RENDER_SCREEN, 100},
        {1, CDrawText::RENDER_SCREEN, 150},
        {9, CDrawText::RENDER_SCREEN, 75},
    };
    for (const CSheet& sheet : sheets) {
        SCOPED_TRACE(testing::Message() << "paper " << sheet.paper << " kind " << sheet.kind << " zoom " << sheet.zoom);
        const std::vector<CQuorvelViewTypes::CPage> pages = PagesOn(sheet);
        ASSERT_EQ(pages.size(), 1u);
        ASSERT_EQ(pages[0].m_boards.size(), std::size(boards));
        // A thirteen-card suit of North or South is wider than its place in
        // the cell: only the figures are checked here.
        CheckPage(pages[0], 0, sheet, false);
    }
}

TEST_F(HandRecordCellTest, LongSuitsAreDrawnWholeInsideTheirCells)
{
    // Thirteen-card suits in every seat, and a long West beside a short
    // East: no card is cut at the cell's edge and the hands sharing a row
    // never run into one another.
    MakeBoards({"N:AKQJT98765432... .AKQJT98765432.. ..AKQJT98765432. ...AKQJT98765432",
                "N:.AKQJT98765432.. ..AKQJT98765432. ...AKQJT98765432 AKQJT98765432...",
                "N:AKQJT9876.AKQJ.. 5432.T98.76.5432 .765432.AKQJT98. ...AKQJT98765432",
                "N:...AKQJT98765432 AKQJT9876.AKQJ.. .765432.AKQJT98. 5432.T98.76.5432"},
               true);
    doc.m_nLayoutKind = 18;
    const CSheet sheets[] = {
        {1, CDrawText::RENDER_PRINTER, 100},
        {9, CDrawText::RENDER_PRINTER, 100},
        {1, CDrawText::RENDER_SCREEN, 100},
        {9, CDrawText::RENDER_SCREEN, 150},
    };
    for (const CSheet& sheet : sheets) {
        SCOPED_TRACE(testing::Message() << "paper " << sheet.paper << " kind " << sheet.kind << " zoom " << sheet.zoom);
        const std::vector<CQuorvelViewTypes::CPage> pages = PagesOn(sheet);
        ASSERT_EQ(pages.size(), 1u);
        CheckPage(pages[0], 0, sheet);

        // The texts of one baseline (West's and East's lines of a row)
        // keep apart.
        CRecordedPage recorded;
        RecordPage(recorded, pages[0], 0, sheet);
        const CRecordingBackend* recorder = recorded.recorder;
        std::vector<std::pair<const Op*, QRectF>> texts;
        for (const Op& op : recorder->m_ops) {
            if (op.m_kind == Op::Text && !op.m_positions.empty())
                texts.emplace_back(&op, UnionOf(GlyphBoxes(op)));
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            for (std::size_t j = i + 1; j < texts.size(); ++j) {
                const auto& [a, inkA] = texts[i];
                const auto& [b, inkB] = texts[j];
                if (a->m_positions.front().y != b->m_positions.front().y || inkA.isNull() || inkB.isNull())
                    continue;
                const QRectF overlap = inkA.intersected(inkB);
                EXPECT_FALSE(overlap.width() > 1 && overlap.height() > 1)
                    << "\"" << a->m_strText.toStdString() << "\" and \"" << b->m_strText.toStdString() << "\" overlap at "
                    << overlap.left() << "," << overlap.top();
            }
        }
    }
}

// A hand with one long suit line keeps its other lines, voids included, at
// the hand-record size: only the long line is drawn smaller, and readable.
TEST_F(HandRecordCellTest, OnlyTheLongSuitLineIsDrawnSmaller)
{
    MakeBoards({"N:AKQJT9876.AKQJ.. 5432.T98.76.5432 .765432.AKQJT98. ...AKQJT98765432",
                "N:...AKQJT98765432 AKQJT9876.AKQJ.. .765432.AKQJT98. 5432.T98.76.5432",
                "N:AKQJT98765432... .AKQJT98765432.. ..AKQJT98765432. ...AKQJT98765432"},
               false);
    doc.m_nLayoutKind = 18;
    const CSheet sheets[] = {{1, CDrawText::RENDER_PRINTER, 100}, {9, CDrawText::RENDER_SCREEN, 100}};
    for (const CSheet& sheet : sheets) {
        SCOPED_TRACE(testing::Message() << "paper " << sheet.paper << " kind " << sheet.kind);
        const std::vector<CQuorvelViewTypes::CPage> pages = PagesOn(sheet);
        ASSERT_EQ(pages.size(), 1u);
        CRecordedPage recorded;
        RecordPage(recorded, pages[0], 0, sheet);
        const int dpi = recorded.dpi;
        const CRecordingBackend* recorder = recorded.recorder;
        // The short lines (up to six cards) and the voids' dashes all at the
        // hand-record size, the size most lines have; the thirteen-card lines
        // smaller, down to no less than the smallest font size.
        static const QRegularExpression cards(QStringLiteral("^([AKQJ0-9]*[AKQJ][AKQJ0-9]*|\\d{4,})$"));
        std::map<int, int> sizes;
        std::vector<const Op*> shortLines;
        std::vector<const Op*> longLines;
        for (const Op& op : recorder->m_ops) {
            if (op.m_kind != Op::Text)
                continue;
            if (op.m_strText == QStringLiteral("AKQJ1098765432")) {
                longLines.push_back(&op);
            } else if (op.m_strText == QString(QChar(0x2014))
                       || (op.m_strText.contains(cards) && op.m_strText.size() <= 6)) {
                shortLines.push_back(&op);
                ++sizes[op.m_nEm];
            }
        }
        ASSERT_FALSE(sizes.empty());
        const int handEm = std::max_element(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) {
                               return a.second < b.second;
                           })->first;
        EXPECT_EQ(longLines.size(), 6u);
        EXPECT_EQ(shortLines.size(), 36u);
        for (const Op* op : shortLines)
            EXPECT_EQ(op->m_nEm, handEm) << "\"" << op->m_strText.toStdString() << "\"";
        for (const Op* op : longLines) {
            EXPECT_LT(op->m_nEm, handEm);
            EXPECT_GE(op->m_nEm * 72, CFontSpec::MIN_POINTS * dpi - 1);
        }
    }
}

} // namespace
