// The hand record, four boards across and five down: on the screen at 96 dpi
// and on letter and A4 paper at the printer's resolution, every text a board
// draws (board number, dealer, vulnerability, hands, points, double-dummy
// lines) keeps its ink inside the board's cell, and no two lines of a cell
// touch. Ink boxes come from the glyph outlines of the drawn faces.

#include "GlyphInk.h"
#include "PrintTestSupport.h"
#include "TestSupport.h"

#include "document/DocumentHost.h"
#include "document/PageLayoutCommands.h"
#include "document/PrinterHost.h"
#include "document/QuorvelDoc.h"
#include "model/Cards.h"
#include "model/PBNGame.h"
#include "platform/FontService.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"
#include "view/ViewDocumentHost.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QRawFont>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <string>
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

    // A text drawn and the ink of its glyphs.
    using CInkedText = std::pair<const Op*, std::vector<QRectF>>;

    // The twenty cells of a recorded page (device pixels) and the texts
    // each board's cell holds, by the cell its first glyph stands in.
    static void TextsByCell(const CRecordedPage& recorded, int boards, std::vector<QRectF>& cells,
                            std::vector<std::vector<CInkedText>>& inCell)
    {
        const CLayoutContext& layout = recorded.layout;
        const CRect content = layout.m_rcPageContent;
        cells.clear();
        for (int cell = 0; cell < 20; ++cell) {
            const int w = content.Width() / 4;
            const int h = content.Height() / 5;
            const CRect r{content.left + cell % 4 * w, content.top + cell / 4 * h, content.left + cell % 4 * w + w,
                          content.top + cell / 4 * h + h};
            cells.push_back(ToRectF(layout.m_xform.MapRect(r)));
        }
        inCell.assign(cells.size(), {});
        for (const Op& op : recorded.recorder->m_ops) {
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
    }

    // Lays out a page on the recording backend and checks every cell.
    void CheckPage(const CQuorvelViewTypes::CPage& page, int pageIndex, const CSheet& sheet, bool inkInCells = true)
    {
        CRecordedPage recorded;
        RecordPage(recorded, page, pageIndex, sheet);
        const int boards = static_cast<int>(page.m_boards.size());
        std::vector<QRectF> cells;
        std::vector<std::vector<CInkedText>> inCell;
        TextsByCell(recorded, boards, cells, inCell);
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
    static void CheckClearance(const std::vector<CInkedText>& texts)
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

    // The whole device pixels a box of ink darkens.
    static QRect Pixels(const QRectF& ink)
    {
        const int left = static_cast<int>(std::floor(ink.left()));
        const int top = static_cast<int>(std::floor(ink.top()));
        return QRect(QPoint(left, top), QPoint(static_cast<int>(std::ceil(ink.right())) - 1,
                                               static_cast<int>(std::ceil(ink.bottom())) - 1));
    }
    // Whether two texts' inks share a pixel: the glyph pair that does, or none.
    static std::optional<std::pair<QRect, QRect>> InkMeets(const std::vector<QRectF>& a, const std::vector<QRectF>& b)
    {
        for (const QRectF& ga : a) {
            for (const QRectF& gb : b) {
                if (Pixels(ga).intersects(Pixels(gb)))
                    return std::make_pair(Pixels(ga), Pixels(gb));
            }
        }
        return std::nullopt;
    }
    static std::string Describe(const QRect& r)
    {
        return std::to_string(r.left()) + "," + std::to_string(r.top()) + "-" + std::to_string(r.right() + 1) + ","
            + std::to_string(r.bottom() + 1);
    }

    // The points figures of a board's cell, North's, West's, East's and
    // South's, drawn one after the other in that order: the run of texts
    // that reads as the hands' points. Null where the cell has no such run.
    std::optional<std::array<std::size_t, 4>> FiguresOf(const std::vector<CInkedText>& texts, int board)
    {
        CCards hands[4];
        if (!doc.GetGame(board) || !doc.GetGame(board)->GetHands(hands))
            return std::nullopt;
        std::array<QString, 4> expected;
        const int seats[4] = {0, 3, 1, 2};
        for (int i = 0; i < 4; ++i) {
            int points = 0;
            for (int suit = 0; suit < 4; ++suit) {
                for (int rank = 9; rank <= 12; ++rank) {
                    if (hands[seats[i]].HasCard(suit, rank))
                        points += rank - 8;
                }
            }
            expected[static_cast<std::size_t>(i)] = QString::number(points);
        }
        for (std::size_t first = 0; first + 4 <= texts.size(); ++first) {
            bool run = true;
            for (std::size_t i = 0; i < 4 && run; ++i) {
                const Op& op = *texts[first + i].first;
                run = op.m_strText == expected[i] && op.m_nEm == texts[first].first->m_nEm;
            }
            if (run)
                return std::array<std::size_t, 4>{first, first + 1, first + 2, first + 3};
        }
        return std::nullopt;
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
// the hand-record size: only a long line that does not fit is drawn
// smaller, and readable.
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
        // A thirteen-card line is drawn smaller where it does not fit its
        // room at the hand-record size (West and East share their rows);
        // one that fits (North's, across to the cell's edge) keeps the size,
        // its ink inside the cell.
        int smaller = 0;
        for (const Op* op : longLines) {
            EXPECT_LE(op->m_nEm, handEm);
            smaller += op->m_nEm < handEm ? 1 : 0;
            EXPECT_GE(op->m_nEm * 72, CFontSpec::MIN_POINTS * dpi - 1);
        }
        EXPECT_GE(smaller, 4);
        CheckPage(pages[0], 0, sheet);
    }
}

// Every board of real files in the hand record: each points figure keeps to
// its own seat's side of the middle band's centre (North's above it, West's
// left of it, East's right of it, South's below it), so that it reads with
// its own hand, and its ink meets no other text's.
TEST_F(HandRecordCellTest, FiguresKeepToTheirSeatsSides)
{
    const CSheet sheets[] = {
        {1, CDrawText::RENDER_PRINTER, 100},
        {9, CDrawText::RENDER_PRINTER, 100},
        {1, CDrawText::RENDER_SCREEN, 100},
    };
    int boards = 0;
    for (const QString& name : {QStringLiteral("Hazlemere_Trophy.pbn"), QStringLiteral("Wed_Individual.pbn")}) {
        ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/") + name)));
        doc.m_nLayoutKind = 18;
        for (const CSheet& sheet : sheets) {
            SCOPED_TRACE(testing::Message() << name.toStdString() << " paper " << sheet.paper << " kind " << sheet.kind);
            const std::vector<CQuorvelViewTypes::CPage> pages = PagesOn(sheet);
            ASSERT_FALSE(pages.empty());
            for (std::size_t p = 0; p < pages.size(); ++p) {
                CRecordedPage recorded;
                RecordPage(recorded, pages[p], static_cast<int>(p), sheet);
                std::vector<QRectF> cells;
                std::vector<std::vector<CInkedText>> inCell;
                const int count = static_cast<int>(pages[p].m_boards.size());
                TextsByCell(recorded, count, cells, inCell);
                for (int slot = 0; slot < count && slot < 18; ++slot) {
                    const int board = pages[p].m_boards[static_cast<std::size_t>(slot)];
                    SCOPED_TRACE(testing::Message() << "board " << doc.GetGame(board)->GetTagValue(TAG_BOARD).toStdString());
                    const auto& texts = inCell[static_cast<std::size_t>(slot + 2)];
                    const auto figures = FiguresOf(texts, board);
                    ASSERT_TRUE(figures.has_value()) << "the four figures";
                    ++boards;
                    // The centre the figures stand around: the middle of the
                    // cell right of West's hand, halfway down the band West's
                    // hand fills.
                    const CBVObject& diagram =
                        recorded.layout.GetSlotData(slot)->m_root.GetChild(CBVObject::ID_DIAGRAM);
                    const CRect& west = diagram.GetChild(3).m_rect;
                    const qreal cx = west.left + (cells[static_cast<std::size_t>(slot + 2)].right() - west.left) / 2;
                    const qreal cy = west.top + west.Height() / 2.0;
                    const char* const seats[4] = {"North", "West", "East", "South"};
                    for (std::size_t i = 0; i < 4; ++i) {
                        const auto& [op, glyphs] = texts[(*figures)[i]];
                        const QRectF ink = UnionOf(glyphs);
                        SCOPED_TRACE(testing::Message() << seats[i] << "'s " << op->m_strText.toStdString() << " ink "
                                                        << ink.left() << "," << ink.top() << "-" << ink.right() << ","
                                                        << ink.bottom() << ", centre " << cx << "," << cy);
                        switch (i) {
                        case 0: EXPECT_LE(ink.bottom(), cy); break;
                        case 1: EXPECT_LE(ink.right(), cx); break;
                        case 2: EXPECT_GE(ink.left(), cx); break;
                        default: EXPECT_GE(ink.top(), cy); break;
                        }
                        for (std::size_t j = 0; j < texts.size(); ++j) {
                            if (j == (*figures)[i])
                                continue;
                            const auto meets = InkMeets(glyphs, texts[j].second);
                            EXPECT_FALSE(meets.has_value())
                                << "on \"" << texts[j].first->m_strText.toStdString() << "\" at "
                                << (meets ? Describe(meets->second) : std::string());
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(boards, 3 * (30 + 28));
}

// On paper at 600 dpi the hands' suit lines of a hand-record cell are drawn
// in a font that fits the cell's line height: the ink of two lines never
// meets, tails and suit symbols included.
TEST_F(HandRecordCellTest, SuitLinesInkNeverMeetsOnPaper)
{
    const CSheet sheets[] = {
        {1, CDrawText::RENDER_PRINTER, 100},
        {9, CDrawText::RENDER_PRINTER, 100},
    };
    for (const QString& name : {QStringLiteral("Hazlemere_Trophy.pbn"), QStringLiteral("Wed_Individual.pbn")}) {
        ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/") + name)));
        doc.m_nLayoutKind = 18;
        for (const CSheet& sheet : sheets) {
            SCOPED_TRACE(testing::Message() << name.toStdString() << " paper " << sheet.paper);
            const std::vector<CQuorvelViewTypes::CPage> pages = PagesOn(sheet);
            ASSERT_FALSE(pages.empty());
            for (std::size_t p = 0; p < pages.size(); ++p) {
                CRecordedPage recorded;
                RecordPage(recorded, pages[p], static_cast<int>(p), sheet);
                ASSERT_EQ(recorded.dpi, 600);
                std::vector<QRectF> cells;
                std::vector<std::vector<CInkedText>> inCell;
                const int count = static_cast<int>(pages[p].m_boards.size());
                TextsByCell(recorded, count, cells, inCell);
                for (int slot = 0; slot < count && slot < 18; ++slot) {
                    SCOPED_TRACE(testing::Message() << "slot " << slot);
                    // The texts drawn on the hands' suit lines: those that
                    // start on a line and stand on a baseline inside it.
                    const CBVObject& diagram =
                        recorded.layout.GetSlotData(slot)->m_root.GetChild(CBVObject::ID_DIAGRAM);
                    std::vector<CInkedText> texts;
                    for (const CInkedText& text : inCell[static_cast<std::size_t>(slot + 2)]) {
                        const CPoint at = text.first->m_positions.front();
                        for (int seat = 0; seat < 4; ++seat) {
                            for (int suit = 0; suit < 4; ++suit) {
                                const CRect& r = diagram.GetChild(seat).GetChild(suit).m_rect;
                                if (at.x >= r.left && at.x <= r.right && at.y > r.top && at.y <= r.bottom)
                                    texts.push_back(text);
                            }
                        }
                    }
                    EXPECT_GE(texts.size(), 32u) << "a symbol and the cards on each line";
                    for (std::size_t i = 0; i < texts.size(); ++i) {
                        for (std::size_t j = i + 1; j < texts.size(); ++j) {
                            const Op& a = *texts[i].first;
                            const Op& b = *texts[j].first;
                            if (a.m_positions.front().y == b.m_positions.front().y)
                                continue;
                            const auto meets = InkMeets(texts[i].second, texts[j].second);
                            EXPECT_FALSE(meets.has_value())
                                << "\"" << a.m_strText.toStdString() << "\" " << (meets ? Describe(meets->first) : "")
                                << " meets \"" << b.m_strText.toStdString() << "\" "
                                << (meets ? Describe(meets->second) : "");
                        }
                    }
                }
            }
        }
    }
}

// The double-dummy lines under a diagram: in the layouts of one to four
// boards a page (and two columns fitted) at the Diagram font's own size, as
// they always were; in the hand record's cells at the size the hands are
// drawn at on the cell's line pitch, not the font's full size.
TEST_F(HandRecordCellTest, DoubleDummyLinesKeepTheirSizeOutsideTheHandRecordAndTheHandsSizeInIt)
{
    ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn"))));
    const CSheet sheet{1, CDrawText::RENDER_PRINTER, 100};
    for (const int style : {1, 2, 4, 9, 18}) {
        SCOPED_TRACE(testing::Message() << "style " << style);
        doc.m_nLayoutKind = style;
        const std::vector<CQuorvelViewTypes::CPage> pages = PagesOn(sheet);
        ASSERT_FALSE(pages.empty());
        CRecordedPage recorded;
        RecordPage(recorded, pages[0], 0, sheet);
        int blocks = 0;
        for (int slot = 0; slot < static_cast<int>(pages[0].m_boards.size()); ++slot) {
            SCOPED_TRACE(testing::Message() << "slot " << slot);
            const CBVObject& diagram = recorded.layout.GetSlotData(slot)->m_root.GetChild(CBVObject::ID_DIAGRAM);
            ASSERT_GE(diagram.GetChildCount(), 7);
            const CRect& block = diagram.GetChild(6).m_rect;
            // The sizes of the suit lines' texts, and of the block's.
            std::map<int, int> handSizes;
            std::set<int> blockSizes;
            for (const Op& op : recorded.recorder->m_ops) {
                if (op.m_kind != Op::Text || op.m_positions.empty())
                    continue;
                const CPoint at = op.m_positions.front();
                for (int seat = 0; seat < 4; ++seat) {
                    for (int suit = 0; suit < 4; ++suit) {
                        const CRect& r = diagram.GetChild(seat).GetChild(suit).m_rect;
                        if (at.x >= r.left && at.x <= r.right && at.y > r.top && at.y <= r.bottom)
                            ++handSizes[op.m_nEm];
                    }
                }
                if (at.x >= block.left && at.x <= block.right && at.y > block.top && at.y <= block.bottom)
                    blockSizes.insert(op.m_nEm);
            }
            ASSERT_FALSE(handSizes.empty());
            const int handEm = std::max_element(handSizes.begin(), handSizes.end(), [](const auto& a, const auto& b) {
                                   return a.second < b.second;
                               })->first;
            if (style == 18) {
                EXPECT_EQ(blockSizes, std::set<int>{handEm});
            } else {
                // The Diagram font's own size, also where a narrow slot
                // draws the hands smaller.
                const int diagramEm = (doc.m_fonts[CFontSpec::SLOT_DIAGRAM].GetSize() * recorded.dpi + 360) / 720;
                EXPECT_EQ(blockSizes, std::set<int>{diagramEm});
                EXPECT_LE(handEm, diagramEm);
            }
            blocks += blockSizes.empty() ? 0 : 1;
        }
        EXPECT_GT(blocks, 0);
    }
}

// ---- The printed page, as poppler draws it ----

// A whole page at 600 dpi is larger than Qt reads by default.
class CImageReadLimit
{
public:
    CImageReadLimit() : m_nSaved(QImageReader::allocationLimit()) { QImageReader::setAllocationLimit(1024); }
    ~CImageReadLimit() { QImageReader::setAllocationLimit(m_nSaved); }
    CImageReadLimit(const CImageReadLimit&) = delete;
    CImageReadLimit& operator=(const CImageReadLimit&) = delete;

private:
    int m_nSaved;
};

// A word of a PDF page as pdftotext finds it, its box in pixels of a
// rendering at `dpi`.
struct CWordBox
{
    QString text;
    QRectF box;
};

std::vector<std::vector<CWordBox>> WordBoxes(const QString& pdf, int dpi)
{
    const CToolRun run = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    static const QRegularExpression tag(QStringLiteral(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<std::vector<CWordBox>> pages;
    const double scale = dpi / 72.0;
    for (auto it = tag.globalMatch(run.out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            pages.emplace_back();
        } else if (!pages.empty()) {
            pages.back().push_back(CWordBox{m.captured(5), QRectF(QPointF(m.captured(1).toDouble() * scale,
                                                                          m.captured(2).toDouble() * scale),
                                                                  QPointF(m.captured(3).toDouble() * scale,
                                                                          m.captured(4).toDouble() * scale))});
        }
    }
    return pages;
}

// A page's pixels at half coverage or more: its ink.
class CInkPage
{
public:
    explicit CInkPage(const QImage& image) : m_image(image.convertToFormat(QImage::Format_Grayscale8)) {}
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    bool Ink(int x, int y) const { return qGray(m_image.pixel(x, y)) < 128; }
    // Whether a row holds no ink from column x0 to x1.
    bool BlankRow(int y, int x0, int x1) const
    {
        const uchar* row = m_image.constScanLine(y);
        for (int x = std::max(x0, 0); x <= std::min(x1, Width() - 1); ++x) {
            if (row[x] < 128)
                return false;
        }
        return true;
    }
    bool BlankColumn(int x, int y0, int y1) const
    {
        for (int y = std::max(y0, 0); y <= std::min(y1, Height() - 1); ++y) {
            if (Ink(x, y))
                return false;
        }
        return true;
    }
    // The grid's lines across (or down) the page: runs of rows (columns)
    // that hold an unbroken run of ink at least `length` long, which no text
    // has. Each as its first and last row (column).
    std::vector<std::pair<int, int>> GridLines(bool across, int length) const
    {
        std::vector<std::pair<int, int>> lines;
        const int count = across ? Height() : Width();
        const int along = across ? Width() : Height();
        for (int i = 0; i < count; ++i) {
            int run = 0;
            int longest = 0;
            for (int j = 0; j < along && longest < length; ++j) {
                run = (across ? Ink(j, i) : Ink(i, j)) ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            if (longest < length)
                continue;
            if (!lines.empty() && lines.back().second == i - 1)
                lines.back().second = i;
            else
                lines.emplace_back(i, i);
        }
        return lines;
    }

private:
    QImage m_image;
};

// A file that asks for the hand record itself (its first line says 18
// boards a page), with double-dummy tables on every board, saved as PDF, as
// it stands and with grid lines: nothing is reported as too big for its
// cell, and on the pages poppler draws at 600 dpi every board's cell keeps
// its text apart. The property checked, on pixels at half coverage or more
// (ink): no ink of a cell lies on its grid lines or in the pixel row (column)
// beside them, drawn or not (the 2-pixel pen centred on the cell's edge);
// and for any two words of the cell (as pdftotext finds them) of which one
// stands lower and that share columns, a blank row runs across the shared
// columns somewhere between the two words' middles, so that no line's ink
// meets the ink of a line above or below it.
TEST(HandRecordPdfTest, EighteenBoardsAPageFromTheFileGiveNoDiagnosticAndLinesKeepApart)
{
    const CImageReadLimit limit;
    for (const bool gridLines : {false, true}) {
        SCOPED_TRACE(gridLines ? "grid lines" : "as the file stands");
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("h.pbn"));
        WriteAll(path, QByteArray("%BoardsPerPage 18\n") + (gridLines ? "%GutterLines 3\n" : "")
                           + ReadAll(TestDataPath(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn"))));
        CViewDocumentHost host;
        ScopedDocumentHost hostScope(host);
        CQuorvelDoc doc;
        CQuorvelView view(doc);
        ASSERT_TRUE(doc.OnOpenDocument(path));
        ASSERT_EQ(doc.m_nLayoutKind, 18);
        ASSERT_EQ(doc.GetGameCount(), 30);
        view.OnInitialUpdate();
        const QString pdf = folder.filePath(QStringLiteral("h.pdf"));
        CRecordingReporter reporter;
        ASSERT_TRUE(view.ExportPdf(pdf));
        if (qEnvironmentVariableIsSet("QV_KEEP_PICTURES"))
            QFile::copy(pdf, QStringLiteral("/tmp/hand-record-18%1.pdf").arg(gridLines ? "-grid" : ""));
        EXPECT_EQ(view.FormatPrintDiagnostics().toStdString(), "");

        constexpr int dpi = 600;
        const std::vector<std::vector<CWordBox>> words = WordBoxes(pdf, dpi);
        ASSERT_EQ(words.size(), 2u);
        ASSERT_EQ(RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                                       QStringLiteral("-png"), pdf, folder.filePath(QStringLiteral("page"))})
                      .exitCode,
                  0);
        int cellsChecked = 0;
        for (std::size_t p = 0; p < words.size(); ++p) {
            SCOPED_TRACE(testing::Message() << "page " << p + 1);
            const QImage image(folder.filePath(QStringLiteral("page-%1.png").arg(p + 1)));
            ASSERT_FALSE(image.isNull());
            const CInkPage page(image);
            // The cells: the page inside its margins, four across and five
            // down; the grid's lines lie on their edges.
            auto pixels = [](int thousandths) { return static_cast<int>(static_cast<long long>(thousandths) * dpi / 1000); };
            const QRect content(QPoint(pixels(doc.m_rcMargins.left), pixels(doc.m_rcMargins.top)),
                                QPoint(page.Width() - pixels(doc.m_rcMargins.right) - 1,
                                       page.Height() - pixels(doc.m_rcMargins.bottom) - 1));
            const int cellW = content.width() / 4;
            const int cellH = content.height() / 5;
            const int boards = std::min(18, 30 - 18 * static_cast<int>(p));
            if (gridLines) {
                // Drawn where the cells' edges are: across, longer than a
                // sixth of the page's width; down, longer than a tenth of its
                // height.
                const auto across = page.GridLines(true, page.Width() / 6);
                const auto down = page.GridLines(false, page.Height() / 10);
                const int rows = (boards + 2 + 3) / 4;
                ASSERT_EQ(across.size(), static_cast<std::size_t>(rows + 1));
                ASSERT_EQ(down.size(), 5u);
                auto onEdge = [](const std::pair<int, int>& drawn, int edge) {
                    return drawn.first >= edge - 1 && drawn.second <= edge && drawn.first <= drawn.second;
                };
                for (std::size_t i = 0; i < across.size(); ++i) {
                    const int edge = std::min(content.top() + static_cast<int>(i) * cellH, content.bottom());
                    EXPECT_TRUE(onEdge(across[i], edge)) << across[i].first << "-" << across[i].second << " for " << edge;
                }
                for (std::size_t i = 0; i < down.size(); ++i) {
                    const int edge = std::min(content.left() + static_cast<int>(i) * cellW, content.right());
                    EXPECT_TRUE(onEdge(down[i], edge)) << down[i].first << "-" << down[i].second << " for " << edge;
                }
            }
            for (int cell = 2; cell < boards + 2; ++cell) {
                SCOPED_TRACE(testing::Message() << "cell " << cell);
                const int left = content.left() + cell % 4 * cellW;
                const int top = content.top() + cell / 4 * cellH;
                const int right = std::min(left + cellW, content.right());
                const int bottom = std::min(top + cellH, content.bottom());
                // The grid's pen covers the pixel before each edge and the
                // edge's own; a pixel more either way stays blank. Outside
                // the drawn lines that holds for all four pixels.
                const int line = gridLines ? 1 : 0;
                for (int y : {top - 2, top + 1, bottom - 2, bottom + 1})
                    EXPECT_TRUE(page.BlankRow(y, left + 2, right - 3)) << "text on the row " << y;
                for (int y = line; y < 2 - line; ++y) {
                    for (int edge : {top, bottom})
                        EXPECT_TRUE(page.BlankRow(edge - 1 + y, left + 2, right - 3)) << "text on the edge " << edge;
                }
                for (int x : {left - 2, left + 1, right - 2, right + 1})
                    EXPECT_TRUE(page.BlankColumn(x, top + 2, bottom - 3)) << "text on the column " << x;
                for (int x = line; x < 2 - line; ++x) {
                    for (int edge : {left, right})
                        EXPECT_TRUE(page.BlankColumn(edge - 1 + x, top + 2, bottom - 3)) << "text on the edge " << edge;
                }

                const QRect inside(QPoint(left + 2, top + 2), QPoint(right - 3, bottom - 3));
                std::vector<const CWordBox*> texts;
                for (const CWordBox& word : words[p]) {
                    if (inside.contains(word.box.center().toPoint()))
                        texts.push_back(&word);
                }
                EXPECT_GE(texts.size(), 16u) << "the hands' words";
                ++cellsChecked;
                for (const CWordBox* a : texts) {
                    for (const CWordBox* b : texts) {
                        const int from = static_cast<int>(std::ceil(a->box.center().y()));
                        const int to = static_cast<int>(std::floor(b->box.center().y()));
                        const int x0 = std::max({static_cast<int>(std::ceil(a->box.left())),
                                                 static_cast<int>(std::ceil(b->box.left())), inside.left()});
                        const int x1 = std::min({static_cast<int>(std::floor(a->box.right())),
                                                 static_cast<int>(std::floor(b->box.right())), inside.right()});
                        if (to <= from || x1 < x0)
                            continue;
                        bool apart = false;
                        for (int y = from; y <= to && !apart; ++y)
                            apart = page.BlankRow(y, x0, x1);
                        EXPECT_TRUE(apart) << "\"" << a->text.toStdString() << "\" at " << a->box.left() << ","
                                           << a->box.top() << " meets \"" << b->text.toStdString() << "\" at "
                                           << b->box.left() << "," << b->box.top() << " in columns " << x0 << "-" << x1;
                    }
                }
            }
        }
        EXPECT_EQ(cellsChecked, 30);
    }
}

} // namespace
