// Real files with their page furniture, end to end. Two files with score
// tables in a single-column and a two-column style, with page headers and
// footers switched on, and two files of double-dummy tables on hand-record
// pages (title box, double-dummy blocks, statistics box). Each page is laid
// out on the recording backend at 600 dpi (printer) and 96 dpi (screen) and
// painted on a QImage at 96 dpi (and the first page at 600 dpi): each piece
// of furniture carries ink inside its rectangle, and nothing is drawn above
// or below the content outside the header and footer. Pages are written as PNGs under the
// build folder.

#include "TestSupport.h"

#include "document/DocumentHost.h"
#include "document/PageFooter.h"
#include "document/QuorvelDoc.h"
#include "engines/Engines.h"
#include "model/PBNGame.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"
#include "view/ViewDocumentHost.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

struct CFurnitureCase
{
    const char* folder;
    const char* file;
    int style;
};

const CFurnitureCase kCases[] = {
    {"pbn-real", "ruter71.pbn", 1},
    {"pbn-real", "ruter71.pbn", 9},
    {"pbn-conformance", "correct_20.pbn", 1},
    {"pbn-conformance", "correct_20.pbn", 9},
    {"pbn-real", "Hazlemere_Trophy.pbn", 18},
    {"pbn-real", "Wed_Individual.pbn", 18},
};

CRect Inflate(const CRect& r, int by)
{
    return CRect{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

struct CPageInk
{
    std::unique_ptr<CLayoutContext> layout;
    std::vector<CRecordingBackend::COp> ops;

    // Glyph baseline points (just above, where the body is) of the page's
    // non-blank characters.
    std::vector<CPoint> Glyphs() const
    {
        std::vector<CPoint> points;
        for (const auto& op : ops) {
            if (op.m_kind != CRecordingBackend::COp::Text)
                continue;
            for (std::size_t i = 0; i < op.m_positions.size(); ++i) {
                if (op.m_positions.size() == static_cast<std::size_t>(op.m_strText.size())
                    && op.m_strText[static_cast<qsizetype>(i)].isSpace())
                    continue;
                points.push_back(CPoint{op.m_positions[i].x, op.m_positions[i].y - 1});
            }
        }
        return points;
    }
    int GlyphsIn(const CRect& rect) const
    {
        const std::vector<CPoint> glyphs = Glyphs();
        return static_cast<int>(std::count_if(glyphs.begin(), glyphs.end(), [&rect](CPoint p) { return rect.Contains(p); }));
    }
    // The text lines inside a rectangle: glyph baselines further apart than
    // a tolerance (suit symbols sit a little off their line's baseline).
    int LinesIn(const CRect& rect, int tolerance) const
    {
        std::vector<int> ys;
        for (const CPoint& p : Glyphs()) {
            if (rect.Contains(p))
                ys.push_back(p.y);
        }
        std::sort(ys.begin(), ys.end());
        int lines = 0;
        for (std::size_t i = 0; i < ys.size(); ++i) {
            if (i == 0 || ys[i] - ys[i - 1] > tolerance)
                ++lines;
        }
        return lines;
    }
    bool HasText(const QString& text, const CRect& rect) const
    {
        return std::any_of(ops.begin(), ops.end(), [&](const CRecordingBackend::COp& op) {
            return op.m_kind == CRecordingBackend::COp::Text && op.m_strText.contains(text) && !op.m_positions.empty()
                && rect.Contains(CPoint{op.m_positions.front().x, op.m_positions.front().y - 1});
        });
    }
};

void AddObjectRects(const CBVObject& object, std::vector<CRect>& rects)
{
    if (!object.m_rect.IsEmpty())
        rects.push_back(object.m_rect);
    if (!object.m_rcAlt.IsEmpty())
        rects.push_back(object.m_rcAlt);
    for (int i = 0; i < object.GetChildCount(); ++i)
        AddObjectRects(object.GetChild(i), rects);
}

// The boards' objects: a board wider than its slot reaches into the margin.
std::vector<CRect> BoardRects(CLayoutContext& layout)
{
    std::vector<CRect> rects;
    for (int slot = 0; slot < layout.GetSlotCount(); ++slot)
        AddObjectRects(layout.GetSlotData(slot)->m_root, rects);
    return rects;
}

// The furniture rectangles of a laid-out page.
std::vector<CRect> FurnitureRects(const CLayoutContext& layout)
{
    std::vector<CRect> rects;
    for (const CBVObject* object : {&layout.m_pageHeader, &layout.m_pageFooter, &layout.m_titleBox, &layout.m_stats,
                                    &layout.m_finalText}) {
        if (!object->m_rect.IsEmpty())
            rects.push_back(object->m_rect);
    }
    return rects;
}

class FurnitureEndToEnd : public ::testing::TestWithParam<CFurnitureCase>
{
protected:
    CPageInk Record(const CQuorvelViewTypes::CPage& page, int pageIndex, int kind, int dpi)
    {
        auto backend = std::make_unique<CRecordingBackend>(dpi, dpi);
        CRecordingBackend* recorder = backend.get();
        CQVDC dc(std::move(backend));
        CPageInk ink;
        ink.layout = std::make_unique<CLayoutContext>();
        ink.layout->m_nPage = pageIndex;
        ink.layout->SetPage(&page);
        view.PrepareLayout(ink.layout.get(), &dc, kind);
        view.LayoutPage(*ink.layout, 0);
        ink.layout->m_pDrawText->ReleaseDCs();
        ink.ops = recorder->m_ops;
        return ink;
    }

    // Paints a page; the layout is kept for its rectangles.
    QImage Paint(const CQuorvelViewTypes::CPage& page, int pageIndex, int kind, int dpi, CPageInk& ink)
    {
        const CPrinterMetrics metrics = CPrinterHost::Current().GetPrinterMetrics();
        QImage image(MulDiv(metrics.physWidth, dpi, metrics.dpiX), MulDiv(metrics.physHeight, dpi, metrics.dpiY),
                     QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        std::unique_ptr<CQVDC> dc = CQVDC::ForPainter(painter, dpi, dpi);
        ink.layout = std::make_unique<CLayoutContext>();
        ink.layout->m_nPage = pageIndex;
        ink.layout->SetPage(&page);
        view.PrepareLayout(ink.layout.get(), dc.get(), kind);
        view.LayoutPage(*ink.layout, 0);
        ink.layout->m_pDrawText->ReleaseDCs();
        painter.end();
        return image;
    }

    CViewDocumentHost host;
    ScopedDocumentHost hostScope{host};
    CEngines engines;
    ScopedEngineServices enginesScope{engines};
    CQuorvelDoc doc;
    CQuorvelView view{doc};
};

// Ink pixels of an image inside a rectangle (every step-th pixel).
int InkIn(const QImage& image, const CRect& rect, int step = 1)
{
    int ink = 0;
    for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, image.height()); y += step) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = std::max(rect.left, 0); x < std::min(rect.right, image.width()); x += step) {
            if ((line[x] & 0xFFFFFF) != 0xFFFFFF)
                ++ink;
        }
    }
    return ink;
}

// Ink in the top and bottom margins of a painted page (between the page's
// edge and the content, a few pixels clear of both frames), where the header
// and footer sit, outside the allowed rectangles.
int StrayMarginInk(const QImage& image, const CRect& page, const CRect& content, const std::vector<CRect>& allowed,
                   int step)
{
    int stray = 0;
    const CRect outer = Inflate(page, -4);
    for (int y = std::max(outer.top, 0); y < std::min(outer.bottom, image.height()); y += step) {
        if (y >= content.top - 4 && y < content.bottom + 4)
            continue;
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = std::max(outer.left, 0); x < std::min(outer.right, image.width()); x += step) {
            if ((line[x] & 0xFFFFFF) == 0xFFFFFF)
                continue;
            if (std::none_of(allowed.begin(), allowed.end(), [x, y](const CRect& r) { return r.Contains(CPoint{x, y}); }))
                ++stray;
        }
    }
    return stray;
}

QString PngPath(const QString& name)
{
    QDir dir(QDir::current());
    dir.mkpath(QStringLiteral("page-pngs"));
    return dir.filePath(QStringLiteral("page-pngs/") + name);
}

TEST_P(FurnitureEndToEnd, FurnitureIsInkedInItsRectanglesAndNowhereElse)
{
    const CFurnitureCase c = GetParam();
    const QString path = TestDataPath(QStringLiteral("%1/%2").arg(QLatin1String(c.folder), QLatin1String(c.file)));
    const QString stem = QFileInfo(path).completeBaseName();
    ASSERT_TRUE(doc.OnOpenDocument(path)) << path.toStdString();
    doc.m_nLayoutKind = c.style;
    const bool handRecord = c.style == 18;
    if (!handRecord) {
        doc.m_dwOptions |= QVO_PAGEHEADER;
        doc.m_pageFooter.SetText(0, 0, QStringLiteral("%f"));
        doc.m_pageFooter.SetText(0, 1, QStringLiteral("Page %n of %N"));
    }
    doc.ClearCachedLayoutSizes();
    view.OnUpdate(nullptr, 0, 0);
    const std::vector<CQuorvelViewTypes::CPage> pages = view.GetPageList().m_pages;
    ASSERT_FALSE(pages.empty());
    const int pageCount = static_cast<int>(pages.size());
    if (handRecord) {
        // More than 18 boards: two pages, the statistics on the second.
        ASSERT_EQ(pageCount, 2);
    }

    for (int p = 0; p < pageCount; ++p) {
        SCOPED_TRACE(testing::Message() << stem.toStdString() << " style " << c.style << " page " << p);
        const CQuorvelViewTypes::CPage& page = pages[static_cast<std::size_t>(p)];
        for (const int kind : {CDrawText::RENDER_PRINTER, CDrawText::RENDER_SCREEN}) {
            SCOPED_TRACE(kind == CDrawText::RENDER_PRINTER ? "printer" : "screen");
            const CPageInk ink = Record(page, p, kind, kind == CDrawText::RENDER_PRINTER ? 600 : 96);
            const CLayoutContext& layout = *ink.layout;
            const CRect content = layout.m_rcContentDevice;
            if (handRecord) {
                const CRect box = layout.m_titleBox.m_rect;
                ASSERT_FALSE(box.IsEmpty());
                EXPECT_TRUE(ink.HasText(QStringLiteral("Page %1").arg(p + 1), box));
                EXPECT_TRUE(ink.HasText(CQuorvelView::GetCreditLineText(), box));
                EXPECT_GT(ink.GlyphsIn(box), 20);
                const CRect stats = layout.m_stats.m_rect;
                EXPECT_EQ(stats.IsEmpty(), p != pageCount - 1);
                if (!stats.IsEmpty()) {
                    EXPECT_TRUE(ink.HasText(QStringLiteral("Mean HCP"), stats));
                    EXPECT_TRUE(ink.HasText(view.FormatStatistic(0, 0), stats));
                    EXPECT_FALSE(ink.HasText(QStringLiteral("Mean HCP"), Inflate(box, 0)));
                }
                // Every board's double-dummy block is drawn, three lines at most.
                for (int slot = 0; slot < layout.GetSlotCount(); ++slot) {
                    CLayoutContext& mutableLayout = const_cast<CLayoutContext&>(layout);
                    const CBVObject& diagram = mutableLayout.GetSlotData(slot)->m_root.GetChild(SECTION_DIAGRAM);
                    if (doc.GetGame(layout.GetSlotBoard(slot))->GetParText().isEmpty())
                        continue;
                    ASSERT_GE(diagram.GetChildCount(), 7) << "slot " << slot;
                    const CRect dda = diagram.GetChild(6).m_rect;
                    ASSERT_FALSE(dda.IsEmpty()) << "slot " << slot;
                    EXPECT_GT(ink.GlyphsIn(dda), 0) << "slot " << slot;
                    // The hands' last glyphs may reach a little into the
                    // block's top: lines are counted from the block's first
                    // baseline, an ascent below its top.
                    const int tolerance = kind == CDrawText::RENDER_PRINTER ? 25 : 4;
                    const CRect text{dda.left, dda.top + 2 * tolerance, dda.right, dda.bottom};
                    EXPECT_LE(ink.LinesIn(text, tolerance), 3) << "slot " << slot;
                }
            } else {
                // The footer below the content on every page; the header
                // above it names the event of the page's first board.
                const CRect footer = layout.m_pageFooter.m_rect;
                ASSERT_FALSE(footer.IsEmpty());
                EXPECT_GE(footer.top, content.bottom);
                EXPECT_TRUE(ink.HasText(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pageCount), footer));
                EXPECT_TRUE(ink.HasText(QFileInfo(path).fileName(), footer));
                const QString event = doc.GetPageHeaderEvent(page.m_boards.front());
                const CRect header = layout.m_pageHeader.m_rect;
                EXPECT_EQ(header.IsEmpty(), event.isEmpty());
                if (!header.IsEmpty()) {
                    EXPECT_LE(header.bottom, content.top);
                    EXPECT_GT(ink.GlyphsIn(header), 0);
                }
            }
            // No glyph lies above or below the content outside the header,
            // the footer and the boards.
            const std::vector<CRect> furniture = FurnitureRects(layout);
            std::vector<CRect> allowed = BoardRects(*ink.layout);
            allowed.insert(allowed.end(), furniture.begin(), furniture.end());
            for (const CPoint& g : ink.Glyphs()) {
                if (g.y >= content.top - 2 && g.y < content.bottom + 2)
                    continue;
                EXPECT_TRUE(std::any_of(allowed.begin(), allowed.end(),
                                        [&g](const CRect& r) { return Inflate(r, 2).Contains(g); }))
                    << "glyph at " << g.x << "," << g.y;
            }
            // Every piece of furniture laid out carries ink.
            for (const CRect& r : furniture)
                EXPECT_GT(ink.GlyphsIn(Inflate(r, 1)), 0) << r.left << "," << r.top;
        }

        // Painted: ink in the furniture, none in the margins outside it.
        for (const int dpi : {96, 600}) {
            if (dpi == 600 && p != 0)
                continue;
            SCOPED_TRACE(dpi);
            const int kind = dpi == 96 ? CDrawText::RENDER_SCREEN : CDrawText::RENDER_PRINTER;
            CPageInk painted;
            const QImage image = Paint(page, p, kind, dpi, painted);
            const CLayoutContext& layout = *painted.layout;
            std::vector<CRect> allowed;
            for (const CRect& r : FurnitureRects(layout))
                allowed.push_back(Inflate(r, dpi / 32));
            for (const CRect& r : BoardRects(*painted.layout))
                allowed.push_back(Inflate(r, dpi / 32));
            for (const CRect& r : FurnitureRects(layout))
                EXPECT_GT(InkIn(image, r, dpi / 96), 0) << r.left << "," << r.top;
            const CRect pageRect = kind == CDrawText::RENDER_SCREEN ? layout.m_rcDevicePage
                                                                    : CRect{0, 0, image.width(), image.height()};
            EXPECT_EQ(StrayMarginInk(image, pageRect, layout.m_rcContentDevice, allowed, dpi / 96), 0);
            EXPECT_TRUE(image.save(PngPath(QStringLiteral("%1-style%2-p%3-furniture%4.png")
                                               .arg(stem)
                                               .arg(c.style)
                                               .arg(p + 1)
                                               .arg(dpi == 600 ? QStringLiteral("-600dpi") : QString()))));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TestData, FurnitureEndToEnd, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CFurnitureCase>& param) {
                             QString name = QFileInfo(QString::fromLatin1(param.param.file)).completeBaseName();
                             name.replace(u'-', u'_');
                             return QStringLiteral("%1_style%2").arg(name).arg(param.param.style).toStdString();
                         });

} // namespace
