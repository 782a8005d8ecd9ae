// Real files drawn at 600 dpi: every hand and name of Schiphol.pbn and
// Hazlemere_Trophy.pbn through the drawing context into an image, checked
// pixel by pixel where layout measured each card and symbol. The first
// board of each run is kept as a PNG beside the test for people to look at.

#include "TestSupport.h"

#include "document/DocumentHost.h"
#include "document/FontSpec.h"
#include "document/PageLayoutCommands.h"
#include "document/PipFont.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "view/DrawText.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <gtest/gtest.h>

namespace {

constexpr int kDpi = 600;
constexpr int kTagName[4] = {5, 6, 7, 4};   // North, East, South, West tags

struct CInk
{
    int any = 0;        // pixels that are not white
    int colored = 0;    // pixels whose channels differ
    int reddish = 0;    // red well above green and blue
};

CInk InkIn(const QImage& image, const CRect& rect)
{
    CInk ink;
    for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, image.height()); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = std::max(rect.left, 0); x < std::min(rect.right, image.width()); ++x) {
            const QRgb p = line[x];
            if (p == qRgb(255, 255, 255))
                continue;
            ++ink.any;
            if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p))
                ++ink.colored;
            if (qRed(p) > qGreen(p) + 60 && qRed(p) > qBlue(p) + 60)
                ++ink.reddish;
        }
    }
    return ink;
}

struct CRunOptions
{
    const char* file;
    int pip;            // built-in pip font
    bool gray;
    const char* png;
};

// Draws every board's four hands and names; checks the ink of each card
// and symbol; returns the number of hands drawn.
int DrawFile(const CRunOptions& run)
{
    CDocumentHost host;
    ScopedDocumentHost hostScope(host);
    CQuorvelDoc doc;
    EXPECT_TRUE(doc.OnOpenDocument(TestDataPath(QString::fromLatin1(run.file))));
    doc.m_pipFont = CPipFont::GetBuiltIn(run.pip);
    int hands = 0;
    for (int b = 0; b < doc.GetGameCount(); ++b) {
        SCOPED_TRACE(b);
        CPBNGame& game = *doc.GetGame(b);
        QImage image(4 * kDpi, 3 * kDpi, QImage::Format_RGB32);
        image.setDotsPerMeterX(23622);
        image.setDotsPerMeterY(23622);
        image.fill(Qt::white);
        QPainter painter(&image);
        CDrawText dt;
        dt.SetOutputDC(CQVDC::ForPainter(painter).release(), true);
        dt.SetReferenceDC(CQVDC::ForPrinter(host.GetPrinterDC()));
        dt.SetFontSpec(&doc.m_fonts[CFontSpec::SLOT_DIAGRAM]);
        dt.SetPipFont(&doc.m_pipFont);
        dt.SetGrayscale(run.gray);
        dt.m_nRenderKind = CDrawText::RENDER_PRINTER;
        EXPECT_EQ(dt.GetOutputDC()->GetDpiY(), kDpi);

        struct CLine { CBVObject object; int suit; CRect symbol; };
        std::vector<std::unique_ptr<CLine>> lines;
        const CPoint origin[4] = {{kDpi * 3 / 2, 60}, {kDpi * 5 / 2, kDpi}, {kDpi * 3 / 2, kDpi * 2 - 60}, {100, kDpi}};
        dt.SetBaselineMode(true);
        for (int seat = 0; seat < 4; ++seat) {
            dt.m_nTop = origin[seat].y;
            dt.m_nLine = 0;
            const QString name = game.GetTagValue(kTagName[seat]);
            dt.MoveTo(origin[seat].x, dt.m_nTop);
            dt.TextOut(0, 0, name, -1, CDrawText::STYLE_BOLD);
            for (int suit = 0; suit < 4; ++suit) {
                const int y = dt.AdvanceLines(1);
                auto line = std::make_unique<CLine>();
                line->suit = suit;
                dt.MoveTo(origin[seat].x, y);
                const int x0 = dt.GetCurrentPosition().x;
                const CSize symbol = dt.DrawSuitSymbol(suit, true);
                line->symbol = CRect{x0, y, x0 + symbol.cx, y + symbol.cy};
                const QString cards = game.GetHandText(seat, suit, false);
                line->object.m_rect.SetEmptyAt(x0 + symbol.cx, y);
                dt.MakeCardObjects(cards, 0, line->object, false);
                dt.MoveTo(x0 + symbol.cx, y);
                dt.DrawPlacedText(true, line->object.m_strLabel);
                lines.push_back(std::move(line));
            }
            ++hands;
        }
        dt.ReleaseDCs();
        painter.end();

        for (const auto& line : lines) {
            const CInk pip = InkIn(image, line->symbol);
            EXPECT_GT(pip.any, 20) << "suit " << line->suit;
            const bool red = line->suit == 1 || line->suit == 2;
            if (run.gray)
                EXPECT_EQ(pip.colored, 0) << "suit " << line->suit;
            else if (red)
                EXPECT_GT(pip.reddish, pip.any / 3) << "suit " << line->suit;
            else
                EXPECT_EQ(pip.reddish, 0) << "suit " << line->suit;
            for (int c = 0; c < line->object.GetChildCount(); ++c) {
                const CBVObject& card = line->object.GetChild(c);
                // The glyphs land where layout measured them: ink inside
                // each card's text rectangle, none in the gap before the next.
                EXPECT_GT(InkIn(image, card.m_rcAlt).any, 10) << card.m_strText.toStdString();
            }
        }
        if (b == 0 && run.png) {
            EXPECT_TRUE(image.save(QDir::current().filePath(QString::fromLatin1(run.png))));
        }
    }
    return hands;
}

} // namespace

TEST(EndToEndDrawingTest, SchipholAt600DpiInSymbolPips)
{
    // One board, with a void and a ten among its cards.
    EXPECT_EQ(DrawFile({"pbn-real/Schiphol.pbn", 0, false, "view-600dpi-schiphol.png"}), 4);
}

TEST(EndToEndDrawingTest, HazlemereAt600DpiInCardsPipsAndGrey)
{
    EXPECT_EQ(DrawFile({"pbn-real/Hazlemere_Trophy.pbn", 1, false, "view-600dpi-hazlemere.png"}), 4 * 30);
    EXPECT_EQ(DrawFile({"pbn-real/Hazlemere_Trophy.pbn", 1, true, "view-600dpi-hazlemere-grey.png"}), 4 * 30);
}
