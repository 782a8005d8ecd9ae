// Real files laid out into pages, end to end: each file of the real and
// conformance test data opened with the view attached, in every main style,
// every page on the recording backend (screen at 96 dpi, zoom 100 and 150,
// and the 600 dpi printer) and painted on a QImage at 96 dpi, each first
// page also at 600 dpi. Checks: no blank page; ink where sections were laid
// out and nowhere else but the page frame, guides and gutters; screen and
// printer agree on pages and section rectangles; a flowing board's
// measured height is what it draws.
// The first page of each file and style at 96 dpi, and one first page per
// file at 600 dpi, are written as PNGs under the build folder.

#include "GlyphInk.h"
#include "PrintTestSupport.h"
#include "TestSupport.h"

#include "document/DocumentHost.h"
#include "document/PageLayoutCommands.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"
#include "view/ViewDocumentHost.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {

constexpr int kStyles[] = {1, 4, 9, 11, 18, 20, 60};
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kWorkspace = 0xABABAB;

CRect Inflate(CRect r, int by)
{
    return CRect{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

bool InAny(const std::vector<CRect>& rects, CPoint p)
{
    return std::any_of(rects.begin(), rects.end(), [p](const CRect& r) { return r.Contains(p); });
}

void AddObjectRects(const CBVObject& object, int by, std::vector<CRect>& rects)
{
    if (!object.m_rect.IsEmpty())
        rects.push_back(Inflate(object.m_rect, by));
    if (!object.m_rcAlt.IsEmpty())
        rects.push_back(Inflate(object.m_rcAlt, by));
    for (int i = 0; i < object.GetChildCount(); ++i)
        AddObjectRects(object.GetChild(i), by, rects);
}

// Where a laid-out page may carry ink: each board's sections and the
// objects inside them (notes, cards), its markers, and the page furniture.
std::vector<CRect> BoardRects(CLayoutContext& layout, int by)
{
    std::vector<CRect> rects;
    for (int slot = 0; slot < layout.GetSlotCount(); ++slot) {
        CQuorvelViewTypes::CBoardData& data = *layout.GetSlotData(slot);
        for (int s = 0; s < data.m_root.GetChildCount(); ++s)
            AddObjectRects(data.m_root.GetChild(s), by, rects);
        for (const auto& marker : data.m_showHide)
            rects.push_back(Inflate(marker.m_rect, by));
    }
    // The page's furniture: header, footer, title box, statistics, last-page text.
    for (const CBVObject* object : {&layout.m_pageHeader, &layout.m_pageFooter, &layout.m_titleBox, &layout.m_stats,
                                    &layout.m_finalText})
        AddObjectRects(*object, by, rects);
    return rects;
}

// Gutters, guides and outlines: every line and outline drawn, as a band.
std::vector<CRect> LineRects(const std::vector<CRecordingBackend::COp>& ops, int by)
{
    std::vector<CRect> rects;
    for (const auto& op : ops) {
        if (op.m_kind == CRecordingBackend::COp::Line) {
            const CRect r{std::min(op.m_rect.left, op.m_rect.right), std::min(op.m_rect.top, op.m_rect.bottom),
                          std::max(op.m_rect.left, op.m_rect.right) + 1, std::max(op.m_rect.top, op.m_rect.bottom) + 1};
            rects.push_back(Inflate(r, by + op.m_pen.m_nWidth));
        } else if (op.m_kind == CRecordingBackend::COp::Rectangle) {
            const CRect& r = op.m_rect;
            const int w = by + std::max(op.m_pen.m_nWidth, 1);
            rects.push_back(CRect{r.left - w, r.top - w, r.right + w, r.top + w});
            rects.push_back(CRect{r.left - w, r.bottom - w, r.right + w, r.bottom + w});
            rects.push_back(CRect{r.left - w, r.top - w, r.left + w, r.bottom + w});
            rects.push_back(CRect{r.right - w, r.top - w, r.right + w, r.bottom + w});
        }
    }
    return rects;
}

struct CPageResult
{
    std::vector<CRecordingBackend::COp> ops;
    // Per slot: the nine section rectangles (device pixels).
    std::vector<std::array<CRect, 9>> sections;
    std::vector<std::array<CRect, 9>> drawn;
    // Per slot: the board's own area (its root object).
    std::vector<CRect> owned;
    // Per slot: every object's rectangles, its sections' and theirs.
    std::vector<std::vector<CRect>> objects;
    std::vector<CRect> allowed;
    CXform2D xform;
    CRect content;
    // The page content in layout units, the paper and the footer (device).
    CRect contentUnits;
    CRect paper;
    CRect footer;
};

class PageRunner
{
public:
    PageRunner(CQuorvelDoc& doc, CQuorvelView& view) : m_doc(doc), m_view(view) {}

    // Lays a page out on a recording device of the kind.
    CPageResult Record(const CQuorvelViewTypes::CPage& page, int pageIndex, int kind, int dpi, int zoom)
    {
        auto backend = std::make_unique<CRecordingBackend>(dpi, dpi);
        CRecordingBackend* recorder = backend.get();
        CQVDC dc(std::move(backend));
        CLayoutContext layout;
        layout.m_nPage = pageIndex;
        layout.SetPage(&page);
        const int savedZoom = m_view.m_nZoom;
        m_view.m_nZoom = zoom;
        m_view.PrepareLayout(&layout, &dc, kind);
        m_view.LayoutPage(layout, 0);
        m_view.m_nZoom = savedZoom;
        // Every save was restored: the next one is the first.
        EXPECT_EQ(dc.SaveDC(), 1);
        dc.RestoreDC(1);
        CPageResult result;
        result.ops = recorder->m_ops;
        for (int slot = 0; slot < layout.GetSlotCount(); ++slot) {
            std::array<CRect, 9> rects{};
            CQuorvelViewTypes::CBoardData& data = *layout.GetSlotData(slot);
            std::array<CRect, 9> drawn{};
            for (int s = 0; s < 9 && s < data.m_root.GetChildCount(); ++s) {
                const CBVObject& section = data.m_root.GetChild(s);
                rects[static_cast<std::size_t>(s)] = section.m_rect;
                // What the section drew: the rectangle noted in the board's
                // extent, before a last section reaches down for the mouse.
                const bool noted = (section.m_dwFlags & CBVObject::BVF_ALTRECT) && !section.m_rcAlt.IsEmpty();
                drawn[static_cast<std::size_t>(s)] = noted && s != SECTION_DIAGRAM ? section.m_rcAlt : section.m_rect;
            }
            result.sections.push_back(rects);
            result.drawn.push_back(drawn);
            result.owned.push_back(data.m_root.m_rect);
            std::vector<CRect> objects;
            for (int s = 0; s < data.m_root.GetChildCount(); ++s)
                AddObjectRects(data.m_root.GetChild(s), 0, objects);
            result.objects.push_back(std::move(objects));
        }
        result.allowed = BoardRects(layout, 2);
        const std::vector<CRect> lines = LineRects(result.ops, 2);
        result.allowed.insert(result.allowed.end(), lines.begin(), lines.end());
        result.xform = layout.m_xform;
        result.content = layout.m_rcContentDevice;
        result.contentUnits = layout.m_rcPageContent;
        result.paper = layout.m_rcDevicePage;
        result.footer = layout.m_pageFooter.m_rect;
        layout.m_pDrawText->ReleaseDCs();
        return result;
    }

    // Paints a page with QPainter at a resolution; the image holds the
    // client (screen) or the printable page (printer).
    QImage Paint(const CQuorvelViewTypes::CPage& page, int pageIndex, int kind, int dpi, std::vector<CRect>& allowed,
                 CRect& content)
    {
        const CPrinterMetrics metrics = CPrinterHost::Current().GetPrinterMetrics();
        const int width = MulDiv(metrics.physWidth, dpi, metrics.dpiX);
        const int height = MulDiv(metrics.physHeight, dpi, metrics.dpiY);
        QImage image(width, height, QImage::Format_RGB32);
        const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        image.fill(Qt::white);
        QPainter painter(&image);
        std::unique_ptr<CQVDC> dc = CQVDC::ForPainter(painter, dpi, dpi);
        CLayoutContext layout;
        layout.m_nPage = pageIndex;
        layout.SetPage(&page);
        m_view.PrepareLayout(&layout, dc.get(), kind);
        m_view.LayoutPage(layout, 0);
        layout.m_pDrawText->ReleaseDCs();
        painter.end();
        allowed = BoardRects(layout, 3);
        content = layout.m_rcContentDevice;
        return image;
    }

private:
    CQuorvelDoc& m_doc;
    CQuorvelView& m_view;
};

bool IsBlank(const std::vector<CRecordingBackend::COp>& ops)
{
    return std::none_of(ops.begin(), ops.end(), [](const CRecordingBackend::COp& op) {
        return op.m_kind == CRecordingBackend::COp::Text
            || (op.m_kind == CRecordingBackend::COp::Fill && op.m_color != kWhite && op.m_color != kWorkspace);
    });
}

// The texts of the notes of the boards being checked.
QStringList g_noteTexts;

bool IsNoteText(const CRecordingBackend::COp& op)
{
    static const QRegularExpression number(QStringLiteral("^\\d+[.:]\\s*"));
    QString trimmed = op.m_strText.trimmed();
    if (number.match(trimmed).hasMatch() && trimmed.remove(number).isEmpty())
        return !g_noteTexts.isEmpty();     // a note's number alone
    trimmed.remove(number);
    return !trimmed.isEmpty() && std::any_of(g_noteTexts.begin(), g_noteTexts.end(),
                                             [&trimmed](const QString& n) { return n.contains(trimmed); });
}

// The places of note texts, as allowed rectangles (see IsNoteText).
std::vector<CRect> NoteRects(const std::vector<CRecordingBackend::COp>& ops)
{
    std::vector<CRect> rects;
    for (const auto& op : ops) {
        if (op.m_kind != CRecordingBackend::COp::Text || op.m_positions.empty() || !IsNoteText(op))
            continue;
        const CPoint first = op.m_positions.front();
        const CPoint last = op.m_positions.back();
        rects.push_back(CRect{first.x - 3, first.y - op.m_nEm - 3, last.x + op.m_nEm + 3, last.y + op.m_nEm / 2 + 3});
    }
    return rects;
}

// Ink (text glyph origins, filled boxes) lies inside the allowed rectangles;
// withText false looks at the boxes only.
void ExpectInkInside(const CPageResult& page, bool withText = true)
{
    for (const auto& op : page.ops) {
        if (op.m_kind == CRecordingBackend::COp::Text) {
            if (!withText)
                continue;
            // Open with the renderers: auction and play notes are drawn
            // below their section, outside the board's objects.
            if (IsNoteText(op))
                continue;
            for (std::size_t i = 0; i < op.m_positions.size(); ++i) {
                // Blanks leave no ink, wherever a run places them.
                if (op.m_positions.size() == static_cast<std::size_t>(op.m_strText.size())
                    && op.m_strText[static_cast<qsizetype>(i)].isSpace())
                    continue;
                const CPoint& p = op.m_positions[i];
                // A baseline point: the glyph's body lies above it.
                const CPoint above{p.x, p.y - 1};
                EXPECT_TRUE(InAny(page.allowed, above))
                    << "text \"" << op.m_strText.toStdString() << "\" at " << p.x << "," << p.y;
            }
        } else if (op.m_kind == CRecordingBackend::COp::Fill && op.m_color != kWhite && op.m_color != kWorkspace) {
            const CRect& r = op.m_rect;
            EXPECT_TRUE(InAny(page.allowed, CPoint{r.left, r.top}) && InAny(page.allowed, CPoint{r.right - 1, r.bottom - 1}))
                << "fill " << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
        }
    }
}

// Every noted section that is not empty got some ink. The Diagram section
// is exempt: hidden seats and unreadable deals keep their lines empty.
void ExpectSectionsInked(const CPageResult& page)
{
    for (std::size_t slot = 0; slot < page.sections.size(); ++slot) {
        for (int s = 0; s < 9; ++s) {
            const CRect& r = page.sections[slot][static_cast<std::size_t>(s)];
            if (r.IsEmpty() || r.Height() < 2 || s == SECTION_DIAGRAM)
                continue;
            const bool inked = std::any_of(page.ops.begin(), page.ops.end(), [&r](const CRecordingBackend::COp& op) {
                if (op.m_kind == CRecordingBackend::COp::Text)
                    return std::any_of(op.m_positions.begin(), op.m_positions.end(),
                                       [&r](CPoint p) { return Inflate(r, 2).Contains(CPoint{p.x, p.y - 1}); });
                if (op.m_kind == CRecordingBackend::COp::Fill && op.m_color != kWhite && op.m_color != kWorkspace)
                    return Inflate(r, 1).Contains(CPoint{op.m_rect.left, op.m_rect.top});
                return false;
            });
            EXPECT_TRUE(inked) << "slot " << slot << " section " << s;
        }
    }
}

// Non-white pixels inside the content area lie in an allowed rectangle;
// every step-th pixel is looked at.
int CountStrayPixels(const QImage& image, const CRect& content, const std::vector<CRect>& allowed, int step)
{
    int stray = 0;
    const CRect inner = Inflate(content, -3);
    for (int y = std::max(inner.top, 0); y < std::min(inner.bottom, image.height()); y += step) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = std::max(inner.left, 0); x < std::min(inner.right, image.width()); x += step) {
            if ((line[x] & 0xFFFFFF) == 0xFFFFFF)
                continue;
            if (!InAny(allowed, CPoint{x, y}))
                ++stray;
        }
    }
    return stray;
}

int CountInk(const QImage& image, int step)
{
    int ink = 0;
    for (int y = 0; y < image.height(); y += step) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += step) {
            const QRgb p = line[x];
            if ((p & 0xFFFFFF) != 0xFFFFFF && qRed(p) != 171)
                ++ink;
        }
    }
    return ink;
}

// Whether a board puts anything on its page: it is visible by the
// publishing rule, and it has more than its labels (number, dealer,
// vulnerability) or shows them: a partial deal hides its labels outside the
// hand record, so a board of hidden seats and a vulnerability alone draws
// nothing there, while one with a single line to show must still ink its page.
bool DrawsSomething(const CQuorvelDoc& doc, const CPBNGame& game)
{
    if (!CQuorvelView::GameHasVisibleContent(doc, game))
        return false;
    const int labels = doc.m_nShowBoardLabels;
    if (labels == 1 || (labels == 2 && (doc.m_nLayoutKind == 18 || !game.IsPartialDeal())))
        return true;
    auto has = [&game](int tag) { return !game.GetTagValue(tag).isEmpty(); };
    bool commentary = false;
    for (int group = 0; group < 4; ++group)
        commentary = commentary || !game.GetGroupCommentary(group).trimmed().isEmpty();
    return (has(TAG_DEAL) && (game.GetVisibleSeats() & 0xF) != 0) || has(TAG_AUCTION) || has(TAG_RESULT)
        || has(TAG_SCORE) || !game.GetContractValue().isEmpty() || game.CountPlayCards() > 0
        || game.GetTokenCount(TAG_SCORETABLE) > 0 || commentary;
}

QString PngFolder()
{
    QDir dir(QDir::current());
    dir.mkpath(QStringLiteral("page-pngs"));
    return dir.filePath(QStringLiteral("page-pngs"));
}

QStringList EndToEndFiles()
{
    QStringList files = TestDataFiles(QStringLiteral("pbn-real"), {QStringLiteral(".pbn")});
    for (const QString& file : TestDataFiles(QStringLiteral("pbn-conformance"), {QStringLiteral(".pbn")})) {
        if (QFileInfo(file).fileName().startsWith(QLatin1String("correct_")))
            files.append(file);
    }
    return files;
}

class PageEndToEnd : public ::testing::TestWithParam<QString>
{
};

TEST_P(PageEndToEnd, EveryStyleLaysOutIntoThePagesItPrints)
{
    const QString path = GetParam();
    const QString stem = QFileInfo(path).completeBaseName();
    CViewDocumentHost host;
    ScopedDocumentHost hostScope(host);
    CQuorvelDoc doc;
    CQuorvelView view(doc);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_GT(doc.GetGameCount(), 0);
    g_noteTexts.clear();
    for (int b = 0; b < doc.GetGameCount(); ++b) {
        for (int tag : {TAG_AUCTION, TAG_PLAY}) {
            const CPBNTag* record = std::as_const(*doc.GetGame(b)).GetTagRecord(tag);
            if (!record)
                continue;
            for (const auto& note : record->m_notes)
                g_noteTexts.append(note->m_strText);
        }
    }
    PageRunner runner(doc, view);
    const CPrinterMetrics metrics = host.GetPrinterMetrics();
    const int fileIndex = static_cast<int>(EndToEndFiles().indexOf(path) % std::ssize(kStyles));

    for (int styleIndex = 0; styleIndex < static_cast<int>(std::size(kStyles)); ++styleIndex) {
        const int style = kStyles[styleIndex];
        SCOPED_TRACE(testing::Message() << stem.toStdString() << " style " << style);
        doc.m_nLayoutKind = style;
        doc.ClearCachedLayoutSizes();
        view.OnUpdate(nullptr, 0, 0);
        const std::vector<CQuorvelViewTypes::CPage> pages = view.GetPageList().m_pages;
        ASSERT_FALSE(pages.empty());
        const bool flowing = (style >= 8 && style <= 11) || style == 60;

        for (std::size_t p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(testing::Message() << "page " << p);
            const CQuorvelViewTypes::CPage& page = pages[p];
            const int pageIndex = static_cast<int>(p);
            const CPageResult printer = runner.Record(page, pageIndex, CDrawText::RENDER_PRINTER, metrics.dpiX, 100);
            // A page of boards without anything to draw may stay blank.
            const bool visible = std::any_of(page.m_boards.begin(), page.m_boards.end(), [&doc](int board) {
                return DrawsSomething(doc, *doc.GetGame(board));
            });
            if (visible) {
                EXPECT_FALSE(IsBlank(printer.ops));
            }
            ExpectInkInside(printer);
            ExpectSectionsInked(printer);
            if (style == 4 || style == 9) {
                // A score table keeps to its board's column: its board owns
                // the column and half the gutters beside it.
                for (std::size_t slot = 0; slot < printer.sections.size(); ++slot) {
                    const CRect& table = printer.drawn[slot][SECTION_RESULTS];
                    if (!table.IsEmpty()) {
                        EXPECT_LE(table.right, printer.owned[slot].right) << "slot " << slot;
                    }
                }
            }
            if (flowing) {
                // What a board draws is what pagination measured for it
                // (also a board without a deal: its Diagram section stays
                // where it was laid out).
                for (std::size_t slot = 0; slot < printer.sections.size(); ++slot) {
                    CRect bounds;
                    bool any = false;
                    for (const CRect& r : printer.drawn[slot]) {
                        if (r.IsEmpty())
                            continue;
                        bounds = any ? CRect{std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                                             std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom)}
                                     : r;
                        any = true;
                    }
                    // Style 60: a board without a shown deal measures 0
                    // and draws nothing but its commentary.
                    const int measured = view.MeasureBoard(page.m_boards[slot], style == 60).cy;
                    if (style == 60 && measured == 0)
                        continue;
                    EXPECT_EQ(any ? bounds.Height() : 0, measured) << "slot " << slot;
                }
            }
            std::vector<CRect> screenLines;
            for (int zoom : {100, 150}) {
                SCOPED_TRACE(testing::Message() << "zoom " << zoom);
                const CPageResult screen = runner.Record(page, pageIndex, CDrawText::RENDER_SCREEN, 96, zoom);
                if (zoom == 100) {
                    screenLines = LineRects(screen.ops, 2);
                    const std::vector<CRect> notes = NoteRects(screen.ops);
                    screenLines.insert(screenLines.end(), notes.begin(), notes.end());
                }
                if (visible) {
                    EXPECT_FALSE(IsBlank(screen.ops));
                }
                ExpectInkInside(screen);
                ExpectSectionsInked(screen);
                // The same slots and, scaled, the same section rectangles.
                ASSERT_EQ(screen.sections.size(), printer.sections.size());
                for (std::size_t slot = 0; slot < screen.sections.size(); ++slot) {
                    for (int s = 0; s < 9; ++s) {
                        const CRect& onScreen = screen.sections[slot][static_cast<std::size_t>(s)];
                        const CRect onPaper = screen.xform.MapRect(printer.sections[slot][static_cast<std::size_t>(s)]);
                        if (onScreen.IsEmpty() && onPaper.IsEmpty())
                            continue;
                        // However many sections come before it, a section
                        // lies where the paper has it.
                        EXPECT_LE(std::abs(onScreen.left - onPaper.left), 2) << "slot " << slot << " section " << s;
                        EXPECT_LE(std::abs(onScreen.top - onPaper.top), 2) << "slot " << slot << " section " << s;
                        // Text widths are measured on each device: a right
                        // edge may round one pixel further.
                        EXPECT_LE(std::abs(onScreen.right - onPaper.right), 3) << "slot " << slot << " section " << s;
                        EXPECT_LE(std::abs(onScreen.bottom - onPaper.bottom), 2) << "slot " << slot << " section " << s;
                    }
                }
            }
            // Painted on an image at 96 dpi.
            std::vector<CRect> allowed;
            CRect content;
            const QImage image = runner.Paint(page, pageIndex, CDrawText::RENDER_SCREEN, 96, allowed, content);
            allowed.insert(allowed.end(), screenLines.begin(), screenLines.end());
            if (visible) {
                EXPECT_GT(CountInk(image, 1), 0);
            }
            // A few anti-aliased edge pixels of a glyph may fall just outside.
            EXPECT_LE(CountStrayPixels(image, content, allowed, 1), 4);
            if (p == 0) {
                EXPECT_TRUE(image.save(QDir(PngFolder()).filePath(QStringLiteral("%1-style%2-p1.png").arg(stem).arg(style))));
            }
        }

        // Each style's first page painted at the printer's resolution too,
        // one image held at a time; one of them a file (the style chosen by
        // the file) is kept, so that every style is seen at 600 dpi.
        {
            std::vector<CRect> allowed;
            CRect content;
            const QImage image = runner.Paint(pages[0], 0, CDrawText::RENDER_PRINTER, metrics.dpiX, allowed, content);
            const std::vector<CRect> lines = LineRects(runner.Record(pages[0], 0, CDrawText::RENDER_PRINTER, metrics.dpiX, 100).ops, 4);
            allowed.insert(allowed.end(), lines.begin(), lines.end());
            EXPECT_GT(CountInk(image, 4), 0);
            EXPECT_EQ(CountStrayPixels(image, content, allowed, 3), 0);
            if (styleIndex == fileIndex) {
                EXPECT_TRUE(image.save(QDir(PngFolder()).filePath(QStringLiteral("%1-style%2-p1-600dpi.png").arg(stem).arg(style))));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TestData, PageEndToEnd, ::testing::ValuesIn(EndToEndFiles()),
                         [](const ::testing::TestParamInfo<QString>& param) {
                             QString name = QFileInfo(param.param).completeBaseName();
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
                             return name.toStdString();
                         });


// ---- Boards keep to their slots ----

// Each slot's own rectangle on the device, from the page's geometry: the
// halves and quarters of the fixed styles, the columns of the flowing ones
// (a board as tall as it measured, the last of a column down to the
// content's bottom). Gutters belong to no slot.
std::vector<CRect> SlotCores(const CQuorvelDoc& doc, CQuorvelView& view, const CQuorvelViewTypes::CPage& page,
                             const CPageResult& result)
{
    const CPrinterMetrics metrics = CPrinterHost::Current().GetPrinterMetrics();
    const CRect& c = result.contentUnits;
    const int gapX = MulDiv(doc.m_nGutterWidth, metrics.dpiX, 1000);
    const int gapY = MulDiv(doc.m_nGutterHeight, metrics.dpiY, 1000);
    const int cx = (c.left + c.right) / 2;
    const int cy = (c.top + c.bottom) / 2;
    const int style = doc.m_nLayoutKind;
    std::vector<CRect> cores;
    if (style >= 8 && style <= 11) {
        const int columns = style - 7;
        const int width = (c.Width() - (columns - 1) * gapX) / columns;
        std::size_t slot = 0;
        for (int column = 0; column < columns; ++column) {
            const int x = c.left + column * (width + gapX);
            int top = c.top;
            const int count = page.m_nColumnCounts[static_cast<std::size_t>(column)];
            for (int i = 0; i < count && slot < page.m_boards.size(); ++i, ++slot) {
                const int h = view.MeasureBoard(page.m_boards[slot], false).cy;
                cores.push_back(CRect{x, top, x + width, i + 1 == count ? c.bottom : top + h});
                top += h + (h > 0 ? gapY : 0);
            }
        }
    } else {
        for (std::size_t slot = 0; slot < page.m_boards.size(); ++slot) {
            CRect r = c;
            if (style == 2 || style == 4) {
                if (slot & 1)
                    r.left = cx + gapX - gapX / 2;
                else
                    r.right = cx - gapX / 2;
            }
            if ((style == 4 && (slot & 2)) || (style == 20 && (slot & 1)))
                r.top = cy - gapY / 2 + gapY;
            else if (style == 4 || style == 20)
                r.bottom = cy - gapY / 2;
            cores.push_back(r);
        }
    }
    for (CRect& r : cores)
        r = result.xform.MapRect(r);
    return cores;
}

// The ink of a recorded call as boxes, each cut to the clip it was drawn in;
// only texts and filled boxes count (lines are gutters and frames).
std::vector<QRectF> ClippedInk(const CRecordingBackend::COp& op)
{
    std::vector<QRectF> boxes;
    if (op.m_kind == CRecordingBackend::COp::Text)
        boxes = GlyphBoxes(op);
    else if (op.m_kind == CRecordingBackend::COp::Fill && op.m_color != kWhite && op.m_color != kWorkspace)
        boxes.push_back(ToRectF(op.m_rect));
    std::vector<QRectF> inked;
    for (QRectF box : boxes) {
        if (op.m_bClipped)
            box = box.intersected(ToRectF(op.m_clip));
        if (box.width() > 0.5 && box.height() > 0.5)
            inked.push_back(box);
    }
    return inked;
}

bool Overlaps(const QRectF& a, const QRectF& b)
{
    const QRectF both = a.intersected(b);
    return both.width() > 0.5 && both.height() > 0.5;
}

// The document paginated anew, and a new print run with no diagnostics yet.
std::vector<CQuorvelViewTypes::CPage> PagesForAPrintRun(CQuorvelDoc& doc, CQuorvelView& view)
{
    doc.ClearCachedLayoutSizes();
    view.OnUpdate(nullptr, 0, 0);
    ++view.m_nPrintRun;
    view.GetPageList().m_diags.clear();
    return view.GetPageList().m_pages;
}

struct CSlotCase
{
    const char* label;
    int style;
    int kind;
    int zoom;
    bool pdf;           // a PDF export: the physical page
    bool tall;          // the first board's commentary is longer than a page
    const char* side;   // the overflow a printed page reports, or null
};

class PageSlotTest : public ::testing::TestWithParam<CSlotCase>
{
};

// A board that runs past its slot (score tables longer than a narrow
// column, a band below a page's bottom) draws clipped: never over another board's slot, off
// the paper or below the page content into the footer; paper reports it.
TEST_P(PageSlotTest, ABoardDrawsOnlyInItsSlot)
{
    const CSlotCase& c = GetParam();
    CViewDocumentHost host;
    ScopedDocumentHost hostScope(host);
    CQuorvelDoc doc;
    CQuorvelView view(doc);
    ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/ruter71.pbn"))));
    if (c.tall) {
        QString text;
        for (int i = 0; i < 500; ++i)
            text += QStringLiteral("The defence goes on and on, trick %1. ").arg(i);
        CPBNGame& first = *doc.GetGame(0);
        first.SetCommentary(first.FindCommentaryTag(3), text, false);
    }
    doc.m_nLayoutKind = c.style;
    const std::vector<CQuorvelViewTypes::CPage> pages = PagesForAPrintRun(doc, view);
    ASSERT_FALSE(pages.empty());
    if (c.pdf)
        view.m_viewFlags |= VF_PDF_EXPORT;
    PageRunner runner(doc, view);
    const int dpi = c.kind == CDrawText::RENDER_SCREEN ? 96 : host.GetPrinterMetrics().dpiX;
    int boardInk = 0;
    for (std::size_t p = 0; p < pages.size() && p < 4; ++p) {
        SCOPED_TRACE(testing::Message() << "page " << p);
        const CPageResult result = runner.Record(pages[p], static_cast<int>(p), c.kind, dpi, c.zoom);
        const std::vector<CRect> cores = SlotCores(doc, view, pages[p], result);
        const QRectF paper = ToRectF(result.paper);
        const QRectF footer = ToRectF(Inflate(result.footer, 2));
        for (const auto& op : result.ops) {
            const std::vector<QRectF> ink = ClippedInk(op);
            if (ink.empty())
                continue;
            // The slot the call starts in owns it.
            int owner = -1;
            const QPointF start = ink.front().center();
            for (std::size_t s = 0; s < cores.size() && owner < 0; ++s) {
                if (ToRectF(cores[s]).contains(start))
                    owner = static_cast<int>(s);
            }
            if (owner >= 0)
                ++boardInk;
            for (const QRectF& box : ink) {
                const std::string what = op.m_strText.toStdString() + " at " + std::to_string(box.left()) + ","
                    + std::to_string(box.top()) + "-" + std::to_string(box.right()) + "," + std::to_string(box.bottom());
                for (std::size_t s = 0; s < cores.size(); ++s) {
                    if (static_cast<int>(s) != owner && owner >= 0) {
                        EXPECT_FALSE(Overlaps(box, ToRectF(cores[s]))) << what << " of slot " << owner << " in slot " << s;
                    }
                }
                EXPECT_TRUE(paper.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box)) << what << " off the paper";
                if (box.bottom() > result.content.bottom + 1) {
                    EXPECT_TRUE(footer.contains(box)) << what << " below the page content";
                }
            }
        }
    }
    EXPECT_GT(boardInk, 0);
    view.m_viewFlags &= ~VF_PDF_EXPORT;
    // Paper keeps the diagnostic of what was cut; the screen has none.
    const auto& diags = view.GetPageList().m_diags;
    const bool reported = std::any_of(diags.begin(), diags.end(), [&c](const CQuorvelViewTypes::CPrintDiag& d) {
        return c.side && d.m_strSide == QLatin1String(c.side);
    });
    EXPECT_EQ(reported, c.side != nullptr && c.kind == CDrawText::RENDER_PRINTER);
}

const CSlotCase kSlotCases[] = {
    {"four_columns_printer", 11, CDrawText::RENDER_PRINTER, 100, false, false, "bottom"},
    {"four_columns_pdf", 11, CDrawText::RENDER_PRINTER, 100, true, false, "bottom"},
    {"four_columns_screen", 11, CDrawText::RENDER_SCREEN, 100, false, false, nullptr},
    {"four_columns_screen_zoomed", 11, CDrawText::RENDER_SCREEN, 150, false, false, nullptr},
    {"quarters_screen", 4, CDrawText::RENDER_SCREEN, 100, false, false, nullptr},
    {"tall_in_columns_printer", 9, CDrawText::RENDER_PRINTER, 100, false, true, "bottom"},
    {"tall_in_columns_screen", 9, CDrawText::RENDER_SCREEN, 100, false, true, nullptr},
    {"tall_alone_pdf", 1, CDrawText::RENDER_PRINTER, 100, true, true, "bottom"},
    {"tall_in_a_quarter_printer", 4, CDrawText::RENDER_PRINTER, 100, false, true, "bottom"},
};

INSTANTIATE_TEST_SUITE_P(Slots, PageSlotTest, ::testing::ValuesIn(kSlotCases),
                         [](const ::testing::TestParamInfo<CSlotCase>& param) { return std::string(param.param.label); });


// ---- Two boards a page, one above the other ----

// A document of the two-up style's awkward boards: a ten-card suit for North
// and nine clubs for West, a hidden North, a four-digit board number.
const char kTwoUpFixture[] =
    "%BoardsPerPage 20\n"
    "[Event \"Two-up fixture\"]\n[Site \"Oxford\"]\n[Board \"6\"]\n[Dealer \"N\"]\n[Vulnerable \"None\"]\n"
    "[Deal \"N:AKQJT98765.A.K.A 432.KQJT98.QJ.KQ .765432.T98765.J ..A432.T98765432\"]\n\n"
    "[Event \"Two-up fixture\"]\n[Site \"Oxford\"]\n[Board \"9\"]\n[Dealer \"E\"]\n[Vulnerable \"Both\"]\n"
    "[Hidden \"N\"]\n"
    "[Deal \"N:.63.AKQ987.A9732 A8654.KQ5.T.QJT6 J973.J98742.3.K4 KQT2.AT.J6542.85\"]\n\n"
    "[Event \"Two-up fixture\"]\n[Site \"Oxford\"]\n[Board \"1234\"]\n[Dealer \"S\"]\n[Vulnerable \"NS\"]\n"
    "[Deal \"N:AKQ.AKQ.AKQ.AKQJ JT98.JT9.JT9.T98 765.8765.876.765 432.432.5432.432\"]\n";

// Paper at the printer's resolution and the screen at zoom 100 and 150:
// the outputs whose pages must agree.
struct COutput
{
    int kind;
    int dpi;
    int zoom;
};
std::array<COutput, 3> PaperAndScreens(int printerDpi)
{
    return {{{CDrawText::RENDER_PRINTER, printerDpi, 100},
             {CDrawText::RENDER_SCREEN, 96, 100},
             {CDrawText::RENDER_SCREEN, 96, 150}}};
}

// Every object a board lays out (titles, numbers, hands, suit lines, cards,
// the card table) and every glyph and box it draws, unclipped, lie inside
// its own half of the page content: on paper, where nothing is reported as
// cut, and on the screen at two zooms.
class TwoUpPageTest : public ::testing::TestWithParam<QString>
{
};

TEST_P(TwoUpPageTest, EveryBoardKeepsToItsHalfOfThePage)
{
    QTemporaryDir folder;
    QString path = GetParam();
    if (path.isEmpty()) {
        path = folder.filePath(QStringLiteral("two-up.pbn"));
        WriteAll(path, QByteArray(kTwoUpFixture));
    }
    CViewDocumentHost host;
    ScopedDocumentHost hostScope(host);
    CQuorvelDoc doc;
    CQuorvelView view(doc);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    doc.m_nLayoutKind = 20;
    const std::vector<CQuorvelViewTypes::CPage> pages = PagesForAPrintRun(doc, view);
    ASSERT_FALSE(pages.empty());
    PageRunner runner(doc, view);
    const std::array<COutput, 3> outputs = PaperAndScreens(host.GetPrinterMetrics().dpiX);
    for (const auto& output : outputs) {
        SCOPED_TRACE(testing::Message() << "kind " << output.kind << " zoom " << output.zoom);
        for (std::size_t p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(testing::Message() << "page " << p);
            const CPageResult result = runner.Record(pages[p], static_cast<int>(p), output.kind, output.dpi, output.zoom);
            std::vector<CRect> halves = SlotCores(doc, view, pages[p], result);
            ASSERT_EQ(halves.size(), result.owned.size());
            // Mapping to the screen may round an edge by a pixel.
            const int slack = output.kind == CDrawText::RENDER_SCREEN ? 1 : 0;
            for (CRect& half : halves)
                half = Inflate(half, slack);
            const auto text = [](const auto& r) {
                return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + ","
                    + std::to_string(r.bottom);
            };
            std::vector<std::string> outside;
            for (std::size_t slot = 0; slot < halves.size(); ++slot) {
                const CRect& half = halves[slot];
                for (const CRect& r : result.objects[slot]) {
                    if (r.left < half.left || r.top < half.top || r.right > half.right || r.bottom > half.bottom)
                        outside.push_back("an object of slot " + std::to_string(slot) + " at " + text(r) + " outside "
                                          + text(half));
                }
            }
            const QRectF footer = ToRectF(Inflate(result.footer, 2));
            int inked = 0;
            for (const auto& op : result.ops) {
                std::vector<QRectF> boxes;
                if (op.m_kind == CRecordingBackend::COp::Text)
                    boxes = GlyphBoxes(op);
                else if (op.m_kind == CRecordingBackend::COp::Fill && op.m_color != kWhite && op.m_color != kWorkspace)
                    boxes.push_back(ToRectF(op.m_rect));
                for (const QRectF& box : boxes) {
                    if (footer.contains(box))
                        continue;
                    ++inked;
                    const bool inHalf = std::any_of(halves.begin(), halves.end(), [&box](const CRect& half) {
                        return ToRectF(half).adjusted(-0.5, -0.5, 0.5, 0.5).contains(box);
                    });
                    if (!inHalf) {
                        const QRect at = box.toAlignedRect();
                        outside.push_back("\"" + op.m_strText.toStdString() + "\" at "
                                          + text(CRect{at.left(), at.top(), at.right() + 1, at.bottom() + 1}));
                    }
                }
            }
            EXPECT_TRUE(outside.empty()) << outside.size() << " outside their half, the first: " << outside.front();
            EXPECT_GT(inked, 0);
        }
    }
    // Nothing was cut on paper.
    const auto& diags = view.GetPageList().m_diags;
    const auto cut = std::find_if(diags.begin(), diags.end(), [](const auto& diag) { return diag.m_nKind == 0; });
    EXPECT_TRUE(cut == diags.end()) << cut->m_strBoardName.toStdString() << ": " << cut->m_strObject.toStdString()
                                    << " " << cut->m_strSide.toStdString();
}

INSTANTIATE_TEST_SUITE_P(TestData, TwoUpPageTest, ::testing::ValuesIn(EndToEndFiles() << QString()),
                         [](const ::testing::TestParamInfo<QString>& param) {
                             if (param.param.isEmpty())
                                 return std::string("fixture");
                             QString name = QFileInfo(param.param).completeBaseName();
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
                             return name.toStdString();
                         });

// ---- Narrow columns ----

// A file of the test data opened with the view in a layout style, its
// options changed, and the pages of a print run.
struct CNarrowRun
{
    CNarrowRun(const char* file, int style, std::uint32_t optionsOn, std::uint32_t optionsOff)
    {
        opened = doc.OnOpenDocument(TestDataPath(QString::fromLatin1(file)));
        doc.m_nLayoutKind = style;
        doc.m_dwOptions = (doc.m_dwOptions | optionsOn) & ~optionsOff;
        if (opened)
            pages = PagesForAPrintRun(doc, view);
    }
    CViewDocumentHost host;
    ScopedDocumentHost hostScope{host};
    CQuorvelDoc doc;
    CQuorvelView view{doc};
    bool opened = false;
    std::vector<CQuorvelViewTypes::CPage> pages;
};

struct CNarrowCase
{
    const char* label;
    const char* file;   // under the test data
    int style;
    bool floating;      // the Float option
    int kind;
    int zoom;
};

class NarrowColumnTest : public ::testing::TestWithParam<CNarrowCase>
{
};

// In a column narrower than a board's diagram the event wraps, the diagram
// is drawn smaller, floating commentaries without room beside the diagram go
// below it, and commentaries wrap at the column: all of it stays inside the
// column, and paper reports no overflow.
TEST_P(NarrowColumnTest, TheDiagramAndTheTextsStayInsideTheColumn)
{
    const CNarrowCase& c = GetParam();
    CNarrowRun run(c.file, c.style, c.floating ? QVO_FLOAT : 0u, c.floating ? 0u : std::uint32_t(QVO_FLOAT));
    ASSERT_TRUE(run.opened);
    ASSERT_FALSE(run.pages.empty());
    CViewDocumentHost& host = run.host;
    CQuorvelDoc& doc = run.doc;
    CQuorvelView& view = run.view;
    const std::vector<CQuorvelViewTypes::CPage>& pages = run.pages;
    PageRunner runner(doc, view);
    const int dpi = c.kind == CDrawText::RENDER_SCREEN ? 96 : host.GetPrinterMetrics().dpiX;
    for (std::size_t p = 0; p < pages.size() && p < 2; ++p) {
        SCOPED_TRACE(testing::Message() << "page " << p);
        const CPageResult result = runner.Record(pages[p], static_cast<int>(p), c.kind, dpi, c.zoom);
        const std::vector<CRect> cores = SlotCores(doc, view, pages[p], result);
        for (const auto& op : result.ops) {
            if (op.m_kind != CRecordingBackend::COp::Text)
                continue;
            // The whole ink, not what the slot's clip lets through.
            const QRectF ink = UnionOf(GlyphBoxes(op));
            if (ink.isNull())
                continue;
            const auto owner = std::find_if(cores.begin(), cores.end(),
                                            [&](const CRect& core) { return ToRectF(core).contains(ink.topLeft()); });
            if (owner == cores.end())
                continue;   // furniture
            // Texts of the event, the diagram and the commentaries.
            const auto& sections = result.sections[static_cast<std::size_t>(owner - cores.begin())];
            const bool checked = std::any_of(sections.begin(), sections.end(), [&](const CRect& r) {
                const std::size_t s = static_cast<std::size_t>(&r - sections.data());
                return s != SECTION_AUCTION && s != SECTION_PLAY && s != SECTION_RESULTS && ink.center().y() >= r.top
                    && ink.center().y() < r.bottom;
            });
            const QRectF core = ToRectF(*owner).adjusted(-1, -1, 1, 1);
            if (checked) {
                EXPECT_TRUE(ink.right() <= core.right() && ink.left() >= core.left())
                    << op.m_strText.toStdString() << " at " << ink.left() << "-" << ink.right() << " past the column "
                    << core.left() << "-" << core.right();
            }
        }
    }
    // Nothing of the diagram was cut.
    for (const CQuorvelViewTypes::CPrintDiag& d : view.GetPageList().m_diags)
        EXPECT_NE(d.m_strObject, QStringLiteral("Diagram")) << d.m_strSide.toStdString();
}

const CNarrowCase kNarrowCases[] = {
    {"four_columns_printer", "pbn-real/Schiphol.pbn", 11, false, CDrawText::RENDER_PRINTER, 100},
    {"four_columns_float_printer", "pbn-real/Schiphol.pbn", 11, true, CDrawText::RENDER_PRINTER, 100},
    {"four_columns_float_screen", "pbn-real/Schiphol.pbn", 11, true, CDrawText::RENDER_SCREEN, 150},
    {"three_columns_float_printer", "pbn-real/Schiphol.pbn", 10, true, CDrawText::RENDER_PRINTER, 100},
    {"four_columns_hands_printer", "pbn-real/Wed_Individual.pbn", 11, false, CDrawText::RENDER_PRINTER, 100},
};

INSTANTIATE_TEST_SUITE_P(Narrow, NarrowColumnTest, ::testing::ValuesIn(kNarrowCases),
                         [](const ::testing::TestParamInfo<CNarrowCase>& param) { return std::string(param.param.label); });

// ---- Parts of a board wider than a narrow column ----

// The texts a section of a slot drew, in drawing order, with their ink.
struct CSectionText
{
    QString text;
    int em = 0;
    QRectF ink;
};

std::vector<CSectionText> SectionTexts(const CPageResult& page, const CRect& core, int slot, int section)
{
    const CRect& r = page.drawn[static_cast<std::size_t>(slot)][static_cast<std::size_t>(section)];
    std::vector<CSectionText> texts;
    for (const auto& op : page.ops) {
        if (op.m_kind != CRecordingBackend::COp::Text || op.m_positions.empty())
            continue;
        // The whole ink, not what the slot's clip lets through. A text of
        // the slot's column: drawn in the column's clip, or, unclipped,
        // starting inside the column.
        const QRectF ink = UnionOf(GlyphBoxes(op));
        const CPoint& at = op.m_positions.front();
        const bool column = op.m_bClipped ? op.m_clip.Contains(CPoint{core.left + 1, at.y})
                                          : at.x >= core.left && at.x < core.right;
        if (ink.isNull() || !column || at.y < r.top || at.y >= r.bottom)
            continue;
        texts.push_back(CSectionText{op.m_strText, op.m_nEm, ink});
    }
    return texts;
}

struct CNarrowPartCase
{
    const char* label;
    const char* file;                   // under the test data
    std::vector<int> sections;
    // The first section's texts put together, where they are one word.
    const char* word = nullptr;
};

class NarrowPartTest : public ::testing::TestWithParam<CNarrowPartCase>
{
};

// In a column narrower than a board's event, it stays inside the column,
// on paper (where nothing of it is reported cut) and on the screen at two
// zooms, and the screen breaks its lines as paper does.
TEST_P(NarrowPartTest, APartWiderThanTheColumnStaysInsideIt)
{
    const CNarrowPartCase& c = GetParam();
    CNarrowRun run(c.file, 11, 0u, 0u);
    ASSERT_TRUE(run.opened);
    ASSERT_FALSE(run.pages.empty());
    CViewDocumentHost& host = run.host;
    CQuorvelDoc& doc = run.doc;
    CQuorvelView& view = run.view;
    const std::vector<CQuorvelViewTypes::CPage>& pages = run.pages;
    PageRunner runner(doc, view);
    const std::array<COutput, 3> outputs = PaperAndScreens(host.GetPrinterMetrics().dpiX);
    // Per section, the printer's texts.
    std::vector<QStringList> paperTexts(c.sections.size());
    for (const auto& output : outputs) {
        SCOPED_TRACE(testing::Message() << "kind " << output.kind << " zoom " << output.zoom);
        const CPageResult result = runner.Record(pages[0], 0, output.kind, output.dpi, output.zoom);
        const std::vector<CRect> cores = SlotCores(doc, view, pages[0], result);
        ASSERT_FALSE(cores.empty());
        for (std::size_t i = 0; i < c.sections.size(); ++i) {
            const int section = c.sections[i];
            SCOPED_TRACE(testing::Message() << "section " << section);
            const std::vector<CSectionText> texts = SectionTexts(result, cores[0], 0, section);
            ASSERT_FALSE(texts.empty());
            const QRectF column = ToRectF(cores[0]).adjusted(-1, -1, 1, 1);
            QStringList strings;
            for (const CSectionText& t : texts) {
                EXPECT_TRUE(t.ink.left() >= column.left() && t.ink.right() <= column.right())
                    << t.text.toStdString() << " at " << t.ink.left() << "-" << t.ink.right() << " past the column "
                    << column.left() << "-" << column.right();
                strings.append(t.text);
            }
            if (i == 0 && c.word) {
                EXPECT_EQ(strings.join(QString()), QLatin1String(c.word)) << "nothing of the word is lost";
                EXPECT_GT(strings.size(), 1) << "the word is broken";
            }
            if (output.kind == CDrawText::RENDER_PRINTER)
                paperTexts[i] = strings;
            else
                EXPECT_EQ(strings, paperTexts[i]) << "the screen breaks as paper does";
        }
    }
    // None of these sections was reported cut on paper.
    for (const CQuorvelViewTypes::CPrintDiag& d : view.GetPageList().m_diags) {
        for (const int section : c.sections) {
            ASSERT_EQ(section, SECTION_EVENT);
            EXPECT_NE(d.m_strObject, QLatin1String("Event")) << "board " << d.m_strBoardName.toStdString() << " "
                                                          << d.m_strSide.toStdString();
        }
    }
}

const CNarrowPartCase kNarrowPartCases[] = {
    // One word wider than the column.
    {"event_word", "pbn-real/Hazlemere_Trophy.pbn", {SECTION_EVENT}, "Hazlemere_Trophy"},
};

INSTANTIATE_TEST_SUITE_P(Narrow, NarrowPartTest, ::testing::ValuesIn(kNarrowPartCases),
                         [](const ::testing::TestParamInfo<CNarrowPartCase>& param) { return std::string(param.param.label); });

// ---- Auctions and play records in narrow columns, read back from the PDF ----

// A word pdftotext found, in points from the page's top-left.
struct CPdfWord
{
    QString text;
    QRectF box;
};

struct CPdfPageWords
{
    QSizeF size;
    std::vector<CPdfWord> words;
};

// Every word of a PDF with its box, page by page (pdftotext -bbox).
std::vector<CPdfPageWords> PdfWords(const QString& pdf)
{
    const CToolRun run = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    static const QRegularExpression item(
        QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">|<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" "
                       "xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    std::vector<CPdfPageWords> pages;
    for (auto match = item.globalMatch(run.out); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        if (!m.captured(1).isEmpty()) {
            pages.push_back(CPdfPageWords{QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()), {}});
            continue;
        }
        if (pages.empty())
            continue;
        QString text = m.captured(7);
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        text.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        const QPointF from(m.captured(3).toDouble(), m.captured(4).toDouble());
        const QPointF to(m.captured(5).toDouble(), m.captured(6).toDouble());
        pages.back().words.push_back(CPdfWord{text, QRectF(from, to)});
    }
    return pages;
}

// The words of one board's auction or play section in a PDF, and the
// column (points) its slot has on the page.
struct CSectionWords
{
    int page = 0;
    QRectF column;
    QStringList words;
    std::vector<CPdfWord> outside;     // words of the section past the column or the page
};

using CBoardSection = std::pair<int, int>;   // board, section

// Saves the document as PDF and reads back, per board, the words of its
// auction and play sections: the words whose middle lies in the rows the
// section was laid out in, starting inside the board's column.
// The printing diagnostics of the export are kept in `diagnostics`.
std::map<CBoardSection, CSectionWords> ExportedAuctionsAndPlay(CNarrowRun& run, const QString& pdf,
                                                              QString& diagnostics)
{
    std::map<CBoardSection, CSectionWords> found;
    CQuorvelDoc& doc = run.doc;
    CQuorvelView& view = run.view;
    CRecordingReporter reporter;
    EXPECT_TRUE(view.ExportPdf(pdf));
    diagnostics = view.FormatPrintDiagnostics();
    const std::vector<CPdfPageWords> pdfPages = PdfWords(pdf);

    // The pages as the export laid them out: the physical page.
    view.m_viewFlags |= VF_PDF_EXPORT;
    const std::vector<CQuorvelViewTypes::CPage> pages = PagesForAPrintRun(doc, view);
    EXPECT_EQ(pdfPages.size(), pages.size());
    PageRunner runner(doc, view);
    const int dpi = run.host.GetPrinterMetrics().dpiX;
    const double points = 72.0 / dpi;
    auto toPoints = [points](const CRect& r) {
        return QRectF(QPointF(r.left * points, r.top * points), QPointF(r.right * points, r.bottom * points));
    };
    for (std::size_t p = 0; p < pages.size() && p < pdfPages.size(); ++p) {
        const CPageResult result = runner.Record(pages[p], static_cast<int>(p), CDrawText::RENDER_PRINTER, dpi, 100);
        const std::vector<CRect> cores = SlotCores(doc, view, pages[p], result);
        const QRectF paper(QPointF(0, 0), pdfPages[p].size);
        for (std::size_t slot = 0; slot < cores.size() && slot < pages[p].m_boards.size(); ++slot) {
            const QRectF column = toPoints(cores[slot]);
            for (const int section : {SECTION_AUCTION, SECTION_PLAY}) {
                const QRectF rows = toPoints(result.drawn[slot][static_cast<std::size_t>(section)]);
                if (rows.height() <= 0)
                    continue;
                const int board = pages[p].m_boards[slot];
                CSectionWords& words = found[{board, section}];
                words.page = static_cast<int>(p);
                words.column = column;
                for (const CPdfWord& word : pdfPages[p].words) {
                    const double middle = word.box.center().y();
                    if (middle < rows.top() || middle >= rows.bottom() || word.box.left() < column.left() - 0.5
                        || word.box.left() >= column.right())
                        continue;
                    words.words.append(word.text);
                    if (word.box.right() > column.right() + 0.5 || !paper.contains(word.box))
                        words.outside.push_back(word);
                }
                words.words.sort();
            }
        }
    }
    view.m_viewFlags &= ~VF_PDF_EXPORT;
    return found;
}

struct CNarrowPdfCase
{
    const char* file;   // under the test data
    int style;          // 10 three columns, 11 four
};

class NarrowAuctionPdfTest : public ::testing::TestWithParam<CNarrowPdfCase>
{
};

// Saved as PDF in three and four columns, every call of every auction and
// every card of every play record is printed inside its board's column and
// the page: pdftotext finds each board's auction and play words there, the
// same words it finds where the board has the page's whole width. What is
// wider than its column even in the smallest size is reported among the
// printing diagnostics.
TEST_P(NarrowAuctionPdfTest, EveryCallAndCardIsPrintedInsideItsColumn)
{
    const CNarrowPdfCase& c = GetParam();
    QTemporaryDir dir;
    QString diagnostics;
    CNarrowRun wide(c.file, 8, 0u, 0u);
    ASSERT_TRUE(wide.opened);
    const std::map<CBoardSection, CSectionWords> whole
        = ExportedAuctionsAndPlay(wide, dir.filePath(QStringLiteral("wide.pdf")), diagnostics);
    CNarrowRun narrow(c.file, c.style, 0u, 0u);
    ASSERT_TRUE(narrow.opened);
    const std::map<CBoardSection, CSectionWords> columns
        = ExportedAuctionsAndPlay(narrow, dir.filePath(QStringLiteral("narrow.pdf")), diagnostics);
    int sections = 0;
    for (const auto& [key, expected] : whole) {
        SCOPED_TRACE(testing::Message() << "board " << key.first + 1 << (key.second == SECTION_AUCTION ? " auction" : " play"));
        EXPECT_TRUE(expected.outside.empty()) << "a word past the page's width";
        const auto found = columns.find(key);
        ASSERT_NE(found, columns.end());
        const CSectionWords& words = found->second;
        EXPECT_EQ(words.words, expected.words) << "page " << words.page + 1 << ", column " << words.column.left() << "-"
                                               << words.column.right();
        // Even the smallest size may leave a section too wide (a long
        // name, a very narrow column): then the export reports it.
        const QString reported = QStringLiteral("Section too big: Board %1 (%2 right)")
                                     .arg(narrow.doc.GetGame(key.first)->GetTagValue(TAG_BOARD),
                                          key.second == SECTION_AUCTION ? QStringLiteral("Auction") : QStringLiteral("Play"));
        for (const CPdfWord& word : words.outside) {
            if (diagnostics.contains(reported))
                continue;
            ADD_FAILURE() << word.text.toStdString() << " at " << word.box.left() << "-" << word.box.right()
                          << " past the column " << words.column.left() << "-" << words.column.right() << " on page "
                          << words.page + 1;
        }
        sections += expected.words.isEmpty() ? 0 : 1;
    }
    EXPECT_GT(sections, 0);
}

// The outside files with auctions and play records.
const CNarrowPdfCase kNarrowPdfCases[] = {
    {"pbn-real/Schiphol.pbn", 10},          {"pbn-real/Schiphol.pbn", 11},
    {"pbn-conformance/basic_20.pbn", 10},   {"pbn-conformance/basic_20.pbn", 11},
    {"pbn-conformance/correct_20.pbn", 10}, {"pbn-conformance/correct_20.pbn", 11},
};

INSTANTIATE_TEST_SUITE_P(Narrow, NarrowAuctionPdfTest, ::testing::ValuesIn(kNarrowPdfCases),
                         [](const ::testing::TestParamInfo<CNarrowPdfCase>& param) {
                             QString name = QFileInfo(QString::fromLatin1(param.param.file)).completeBaseName();
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
                             return name.toStdString() + (param.param.style == 10 ? "_three_columns" : "_four_columns");
                         });

// The Save As PDF export cuts each board where the recorded printer page
// does: every slot's clip of the first page is a clipping path of the PDF
// (read back through qpdf's uncompressed form).
TEST(PageSlotPdfTest, APdfPageClipsEachSlotAsThePrinterDoes)
{
    CViewDocumentHost host;
    ScopedDocumentHost hostScope(host);
    CQuorvelDoc doc;
    CQuorvelView view(doc);
    ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/ruter71.pbn"))));
    doc.m_nLayoutKind = 11;
    view.OnInitialUpdate();
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("page.pdf"));
    const QString plain = folder.filePath(QStringLiteral("plain.pdf"));
    CRecordingReporter reporter;
    ASSERT_TRUE(view.ExportPdf(pdf));
    ASSERT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), pdf, plain})
                  .exitCode,
              0);
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromLatin1(file.readAll());
    QStringList clips;
    static const QRegularExpression clip(QStringLiteral("(-?\\d+) (-?\\d+) (\\d+) (\\d+) re W n"));
    for (auto match = clip.globalMatch(content); match.hasNext();)
        clips.append(match.next().captured(0));

    // The same page recorded for the printer during an export.
    view.m_viewFlags |= VF_PDF_EXPORT;
    doc.ClearCachedLayoutSizes();
    view.OnUpdate(nullptr, 0, 0);
    const std::vector<CQuorvelViewTypes::CPage> pages = view.GetPageList().m_pages;
    ASSERT_FALSE(pages.empty());
    PageRunner runner(doc, view);
    const CPrinterMetrics metrics = host.GetPrinterMetrics();
    const CPageResult printer = runner.Record(pages[0], 0, CDrawText::RENDER_PRINTER, metrics.dpiX, 100);
    view.m_viewFlags &= ~VF_PDF_EXPORT;
    QStringList slotClips;
    for (const auto& op : printer.ops) {
        if (op.m_kind != CRecordingBackend::COp::Text || !op.m_bClipped)
            continue;
        const CRect& r = op.m_clip;
        const QString text = QStringLiteral("%1 %2 %3 %4 re W n")
                                 .arg(r.left)
                                 .arg(metrics.physHeight - r.bottom)
                                 .arg(r.Width())
                                 .arg(r.Height());
        if (!slotClips.contains(text))
            slotClips.append(text);
    }
    // Four columns, each cut at the next one's left edge.
    EXPECT_EQ(slotClips.size(), 4);
    for (const QString& text : slotClips)
        EXPECT_TRUE(clips.contains(text)) << text.toStdString();
}

// An Event text of a megabyte is far more than a page holds: saved as PDF,
// it is cut at the bottom margin, no word of it lies below, and the export
// reports the Event among its diagnostics.
TEST(HugeEventPdfTest, AMegabyteEventIsCutAtTheBoardAndReported)
{
    QTemporaryDir dir;
    QByteArray event;
    while (event.size() < 1024 * 1024)
        event += "Club championship heat ";
    QByteArray pbn = "[Event \"" + event + "\"]\n[Board \"1\"]\n[Dealer \"N\"]\n[Vulnerable \"None\"]\n"
        "[Deal \"N:.63.AKQ987.A9732 A8654.KQ5.T.QJT6 J973.J98742.3.K4 KQT2.AT.J6542.85\"]\n\n"
        "[Event \"Short\"]\n[Board \"2\"]\n[Dealer \"E\"]\n[Vulnerable \"NS\"]\n"
        "[Deal \"N:.63.AKQ987.A9732 A8654.KQ5.T.QJT6 J973.J98742.3.K4 KQT2.AT.J6542.85\"]\n";
    const QString path = dir.filePath(QStringLiteral("huge.pbn"));
    WriteAll(path, pbn);
    CViewDocumentHost host;
    ScopedDocumentHost hostScope(host);
    CQuorvelDoc doc;
    CQuorvelView view(doc);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    const QString pdf = dir.filePath(QStringLiteral("huge.pdf"));
    CRecordingReporter reporter;
    ASSERT_TRUE(view.ExportPdf(pdf));
    EXPECT_TRUE(view.FormatPrintDiagnostics().contains(QStringLiteral("Section too big: Board 1 (Event bottom)")))
        << view.FormatPrintDiagnostics().toStdString();
    // The first page holds as much of the Event as fits above the bottom
    // margin, and nothing of it below.
    const std::vector<CPdfPageWords> pages = PdfWords(pdf);
    ASSERT_FALSE(pages.empty());
    const double marginBottom = pages.front().size.height() - doc.m_rcMargins.bottom * 72.0 / 1000.0;
    int eventWords = 0;
    for (const CPdfWord& word : pages.front().words) {
        if (word.text != QLatin1String("Club") && word.text != QLatin1String("championship") && word.text != QLatin1String("heat"))
            continue;
        ++eventWords;
        EXPECT_LE(word.box.bottom(), marginBottom + 0.5) << word.text.toStdString() << " past the margin";
    }
    EXPECT_GT(eventWords, 300);
}

} // namespace
