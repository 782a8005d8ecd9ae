// Save As PDF of a generated document against Qt's own PDF writer, in the
// same run:
// - ExportPdf: pagination, page and board layout, font subsets, deflate and
//   the file, as the batch switch runs it;
// - QPdfWriter drawing the very glyph runs, lines and fills of the same pages
//   (recorded from the layout beforehand, so its time holds no layout), from
//   the same font files (through Qt's font database, so that Qt embeds them)
//   at the same positions.
// Reports the best of several runs of each, their ratio (target: at most
// 1.5), the file sizes and the peak resident size of each.
// Usage: pdfexport_bench [boards] [runs] (default 1000 3).

#include "BenchGenerator.h"

#include "document/DocumentHost.h"
#include "document/PageLayoutCommands.h"
#include "document/PrinterHost.h"
#include "document/QuorvelDoc.h"
#include "platform/Reporter.h"
#include "view/DrawText.h"
#include "view/FontFace.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFont>
#include <QtGui/QGlyphRun>
#include <QtGui/QGuiApplication>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QRawFont>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

template <typename F>
double Seconds(F&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What a page draws, kept for Qt's writer to draw again.
struct COp
{
    enum Kind { Text, Fill, Line, Rectangle } kind;
    QGlyphRun run;
    QRect rect;
    QLine line;
    QColor color;
    int width = 1;
};

QColor ToColor(std::uint32_t rgb)
{
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// The same face file as a font of the font database: Qt's PDF engine embeds
// and subsets fonts it knows by their file, and draws the glyphs of fonts
// loaded from bare data as outlines.
QRawFont SystemRawFont(const QRawFont& raw)
{
    static QHash<QString, QRawFont> cache;
    const QString key = raw.familyName() + u'|' + raw.styleName() + u'|' + QString::number(raw.pixelSize());
    auto found = cache.find(key);
    if (found == cache.end()) {
        QFont font(raw.familyName());
        font.setStyleName(raw.styleName());
        font.setPixelSize(std::max(1, qRound(raw.pixelSize())));
        font.setKerning(false);
        QRawFont system = QRawFont::fromFont(font);
        found = cache.insert(key, system.isValid() && system.familyName() == raw.familyName() ? system : raw);
    }
    return found.value();
}

// A 600 dpi device that keeps every drawing call of a page.
class CCollectingBackend : public CMeasuringBackend
{
public:
    CCollectingBackend() : CMeasuringBackend(600, 600) {}
    void DrawGlyphs(CFontFace& face, int source, const std::vector<std::uint32_t>& glyphs,
                    const std::vector<CPoint>& positions, std::uint32_t color, QStringView) override
    {
        COp op{COp::Text, {}, {}, {}, ToColor(color)};
        QList<quint32> indexes;
        QList<QPointF> points;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            indexes.append(glyphs[i]);
            points.append(QPointF(positions[i].x, positions[i].y));
        }
        op.run.setRawFont(SystemRawFont(face.GetRawFont(source)));
        op.run.setGlyphIndexes(indexes);
        op.run.setPositions(points);
        m_ops->push_back(std::move(op));
    }
    void FillRect(const CRect& rect, std::uint32_t color) override
    {
        m_ops->push_back(COp{COp::Fill, {}, QRect(rect.left, rect.top, rect.Width(), rect.Height()), {}, ToColor(color)});
    }
    void DrawLine(CPoint from, CPoint to, const CPen& pen) override
    {
        if (!pen.m_bNull)
            m_ops->push_back(COp{COp::Line, {}, {}, QLine(from.x, from.y, to.x, to.y), ToColor(pen.m_color),
                                 std::max(pen.m_nWidth, 1)});
    }
    void DrawRectangle(const CRect& rect, const CPen& pen, const CBrush& brush) override
    {
        if (!brush.m_bNull)
            FillRect(rect, brush.m_color);
        if (!pen.m_bNull)
            m_ops->push_back(COp{COp::Rectangle, {}, QRect(rect.left, rect.top, rect.Width(), rect.Height()), {},
                                 ToColor(pen.m_color), std::max(pen.m_nWidth, 1)});
    }
    std::vector<COp>* m_ops = nullptr;
};

// Qt's writer: every page's recorded drawing, nothing laid out.
void WriteWithQt(const QString& path, const std::vector<std::vector<COp>>& pages, const CPrinterMetrics& metrics)
{
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QSizeF(metrics.physWidth / 600.0 * 72, metrics.physHeight / 600.0 * 72),
                                 QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    bool first = true;
    for (const std::vector<COp>& page : pages) {
        if (!first)
            writer.newPage();
        first = false;
        for (const COp& op : page) {
            switch (op.kind) {
            case COp::Text:
                painter.setPen(op.color);
                painter.drawGlyphRun(QPointF(0, 0), op.run);
                break;
            case COp::Fill: painter.fillRect(op.rect, op.color); break;
            case COp::Line:
                painter.setPen(QPen(op.color, op.width));
                painter.drawLine(op.line);
                break;
            case COp::Rectangle:
                painter.setPen(QPen(op.color, op.width));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(op.rect);
                break;
            }
        }
    }
    painter.end();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int boards = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    CQuietReporter reporter;
    ScopedReporter reporterScope(reporter);
    CDocumentHost host;
    ScopedDocumentHost hostScope(host);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("bench.pbn"));
    if (!WriteGeneratedDocument(source, boards))
        return 2;
    CQuorvelDoc doc;
    CQuorvelView view(doc);
    if (!doc.OnOpenDocument(source))
        return 2;
    view.OnInitialUpdate();
    // Every face embedded from its file and subset, as the settings' defaults.
    view.m_viewFlags = (view.m_viewFlags | VF_NO_PDF_SUBSTITUTE | VF_EMBED_OPENTYPE) & ~(VF_NO_PDF_EMBED | VF_NO_PDF_SUBSET);
    const CPrinterMetrics metrics = CPrinterHost::Current().GetPrinterMetrics();

    // The pages' drawing, recorded once for Qt's writer.
    std::vector<std::vector<COp>> pages;
    {
        view.m_viewFlags |= VF_PDF_EXPORT;
        view.m_nOutputMode = CQuorvelView::OUTPUT_PRINTER;
        view.Paginate();
        const int count = std::max(1, static_cast<int>(view.GetPageList().m_pages.size()));
        pages.resize(static_cast<std::size_t>(count));
        for (int p = 0; p < count; ++p) {
            auto backend = std::make_unique<CCollectingBackend>();
            backend->m_ops = &pages[static_cast<std::size_t>(p)];
            CQVDC dc(std::move(backend));
            CPrintInfo info;
            info.m_nCurPage = p + 1;
            view.PrintPage(dc, info);
        }
        view.m_viewFlags &= ~VF_PDF_EXPORT;
        view.m_nOutputMode = CQuorvelView::OUTPUT_SCREEN;
    }

    const QString ours = dir.filePath(QStringLiteral("ours.pdf"));
    const QString qt = dir.filePath(QStringLiteral("qt.pdf"));
    double bestOurs = 1e300;
    double bestQt = 1e300;
    long peakOurs = 0;
    long peakQt = 0;
    for (int i = 0; i < runs; ++i) {
        const bool reset = ResetPeakRss();
        bool ok = true;
        // Every board measured again, as after opening the file.
        doc.InvalidateAllLayouts();
        bestOurs = std::min(bestOurs, Seconds([&] { ok = view.ExportPdf(ours); }));
        if (!ok)
            return 3;
        if (reset)
            peakOurs = std::max(peakOurs, StatusKb("VmHWM"));
        const bool reset2 = ResetPeakRss();
        bestQt = std::min(bestQt, Seconds([&] { WriteWithQt(qt, pages, metrics); }));
        if (reset2)
            peakQt = std::max(peakQt, StatusKb("VmHWM"));
    }
    std::size_t ops = 0;
    for (const auto& page : pages)
        ops += page.size();
    std::printf("%d boards, %zu pages, %zu drawing calls\n", boards, pages.size(), ops);
    std::printf("%-28s %10s %12s %12s\n", "", "best s", "size bytes", "peak RSS kB");
    std::printf("%-28s %10.3f %12lld %12ld\n", "ExportPdf (layout included)", bestOurs,
                static_cast<long long>(QFileInfo(ours).size()), peakOurs);
    std::printf("%-28s %10.3f %12lld %12ld\n", "QPdfWriter (drawing only)", bestQt,
                static_cast<long long>(QFileInfo(qt).size()), peakQt);
    std::printf("ratio ExportPdf / QPdfWriter: %.2f (target <= 1.5)\n", bestOurs / bestQt);
    return 0;
}
