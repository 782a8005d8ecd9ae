/*
 * Draws text, lines, rectangles and pictures through one device class, either on a backend
 * (painter, recorder or measurer) or, while a document is attached, as PDF operators. The selected
 * font, pen, brush, colours, clip and current point live in m_state, which SaveDC and RestoreDC
 * stack. In a PDF, m_nPdfState says what is open: 0 nothing, 1 a line path, 2 a text object.
 * FlushPdfPath ends it before an operator that may not stand inside. AttachPdf comes first, then
 * BeginPdfPage for each page, since it sets the transform that coordinates go through.
 */
#include "view/QVDC.h"

#include "document/PageLayoutCommands.h"
#include "platform/CodePage.h"
#include "platform/TextShaper.h"
#include "pdf/PDFDoc.h"
#include "pdf/PDFException.h"
#include "pdf/PDFFont.h"
#include "pdf/PDFObject.h"
#include "pdf/PDFOpBuffer.h"

#include <QtGui/QGlyphRun>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPaintDevice>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace {

QColor ToQColor(std::uint32_t rgb)
{
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// A point's coordinates as two PDF numbers: "x y".
void AppendPoint(CPdfOpBuffer& out, CPoint point)
{
    out.AppendInt(point.x);
    out.Append(' ');
    out.AppendInt(point.y);
}

// This overload and the next give AppendPdfReal one way to add a character, so the same template
// writes to a byte array and to the operator buffer.
void AppendChar(QByteArray& out, char ch)
{
    out += ch;
}

void AppendChar(CPdfOpBuffer& out, char ch)
{
    out.Append(ch);
}

// A PDF number (see FormatPdfReal) appended to out.
template <class TOut>
void AppendPdfReal(TOut& out, double value, int significant)
{
    // PDF has no way to write an infinity or NaN, so 0 goes out instead and the content stays
    // readable.
    if (!std::isfinite(value)) {
        AppendChar(out, '0');
        return;
    }
    const double magnitude = std::fabs(value);
    int decimals = 0;
    if (magnitude > 0) {
        // The exponent is the place of the first significant digit. 0.24 with 4 digits has
        // exponent -1 and gets 4 - 1 + 1 = 4 decimals; 12.5 with 3 digits has exponent 1 and gets
        // one. 1234 with 3 digits would get -1, which is clamped to 0, so whole digits are not
        // rounded away.
        const int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
        decimals = std::clamp(significant - 1 - exponent, 0, 10);
    }
    AppendPdfFixed(out, std::clamp(value, -1e15, 1e15), decimals);
}

// A colour component 0-255 as the PDF number of its share of 255: the 256
// texts are made once, colours being set far more often than that.
QByteArrayView ColorComponentText(int component)
{
    struct CTexts
    {
        CTexts()
        {
            for (int c = 0; c < 256; ++c) {
                QByteArray text;
                AppendPdfReal(text, c / 255.0, 3);
                m_texts[static_cast<std::size_t>(c)] = text;
            }
        }
        std::array<QByteArray, 256> m_texts;
    };
    // Built on the first call, which the language makes thread-safe, and kept until the program
    // ends, so the returned view stays valid. Component 128 is 0.50196, written with three
    // decimals as 0.502.
    static const CTexts texts;
    return texts.m_texts[static_cast<std::size_t>(component & 0xFF)];
}

// What one character of a text run shows in PDF.
struct CPdfItem
{
    // True when the character is shown by m_nByte in a single-byte font; otherwise m_nGlyph is
    // shown in a composite font. PdfTextOut breaks its runs where this or the source changes.
    bool m_bSimple = false;
    int m_nSource = CFontFace::SOURCE_OWN;
    std::uint8_t m_nByte = 0;
    std::uint16_t m_nGlyph = 0;
    char32_t m_ch = 0;
    QStringView m_ligature; // the characters of a glyph that shows several
    int m_nAdvance = 0;     // what layout gave the character (both halves of a pair)
};

// The buffers the PDF drawing path builds in, one set per thread: each
// call empties and refills them, so drawing allocates nothing once they
// have grown. Nothing in them outlives the call that fills them.
struct CPdfScratch
{
    // Shared by the operator-building code through PdfOut, which empties it; see there for the
    // order this asks for.
    CPdfOpBuffer out;
    QString fontKey;
    std::vector<CPdfItem> items;
    std::vector<int> placedWidths;
    std::vector<int> fontWidths;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint16_t> glyphs;
    std::vector<char32_t> chars;
    // The font's advances of a text drawn without its own (any device).
    std::vector<int> advances;
};

// Separate threads get separate buffers, but two device contexts on one thread share these, so a
// reference into them must not be kept across calls that use the same buffer.
CPdfScratch& Scratch()
{
    thread_local CPdfScratch scratch;
    return scratch;
}

// The scratch operator buffer, emptied.
CPdfOpBuffer& PdfOut()
{
    // What an earlier caller has built but not yet written is lost here. Pass the text to PdfWrite
    // before calling a helper that builds its own operator, such as SetPdfColor or
    // ApplyPdfLineWidth.
    CPdfOpBuffer& out = Scratch().out;
    out.Clear();
    return out;
}

} // namespace

QByteArray FormatPdfReal(double value, int significant)
{
    QByteArray text;
    AppendPdfReal(text, value, significant);
    return text;
}

// ---- Backends -----------------------------------------------------------------------

CQVDCBackend::~CQVDCBackend() = default;

// A backend that does not override this ignores clipping; CQVDC still keeps the region in its own
// state.
void CQVDCBackend::SetClipRegion(const QRegion*) {}


// A positive resolution from the caller wins; otherwise the painter's device is asked, and 96 is
// used when the painter has no device.
CPainterBackend::CPainterBackend(QPainter& painter, int dpiX, int dpiY)
    : m_painter(painter)
{
    QPaintDevice* device = painter.device();
    m_nDpiX = dpiX > 0 ? dpiX : (device ? device->logicalDpiX() : 96);
    m_nDpiY = dpiY > 0 ? dpiY : (device ? device->logicalDpiY() : 96);
}

// The index, point and run members are reused from call to call to save allocations. Glyphs and
// positions must have the same length, as the loop indexes both by the glyph count.
void CPainterBackend::DrawGlyphs(CFontFace& face, int source, const std::vector<std::uint32_t>& glyphs,
                                 const std::vector<CPoint>& positions, std::uint32_t color, QStringView /*text*/)
{
    if (glyphs.empty())
        return;
    m_indexes.resize(static_cast<qsizetype>(glyphs.size()));
    m_points.resize(static_cast<qsizetype>(positions.size()));
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        m_indexes[static_cast<qsizetype>(i)] = glyphs[i];
        m_points[static_cast<qsizetype>(i)] = QPointF(positions[i].x, positions[i].y);
    }
    const QRawFont& raw = face.GetRawFont(source);
    // The run keeps its font between calls, so consecutive texts in one font skip setting it.
    if (m_run.rawFont() != raw)
        m_run.setRawFont(raw);
    m_run.setGlyphIndexes(m_indexes);
    m_run.setPositions(m_points);
    // The painter's pen and hint are set only when they change.
    const QColor qcolor = ToQColor(color);
    // setPen with a colour gives a solid pen of width 1, so these three tests tell whether the
    // painter already holds just that pen.
    if (m_painter.pen().style() != Qt::SolidLine || m_painter.pen().color() != qcolor || m_painter.pen().widthF() != 1.0)
        m_painter.setPen(qcolor);
    const bool antialias = !face.GetLogFont().m_bNoAntialias;
    if (m_painter.testRenderHint(QPainter::TextAntialiasing) != antialias)
        m_painter.setRenderHint(QPainter::TextAntialiasing, antialias);
    // The positions are already device coordinates, so the run is drawn from the origin.
    m_painter.drawGlyphRun(QPointF(0, 0), m_run);
}

void CPainterBackend::FillRect(const CRect& rect, std::uint32_t color)
{
    m_painter.fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), ToQColor(color));
}

void CPainterBackend::DrawLine(CPoint from, CPoint to, const CPen& pen)
{
    if (pen.m_bNull)
        return;
    // Saved and restored around the line so its pen does not stay on the painter for later
    // drawing.
    m_painter.save();
    QPen qpen(ToQColor(pen.m_color));
    // A width of 0 or less is drawn one pixel wide. The flat cap ends the line at its end points
    // instead of extending it by half its width.
    qpen.setWidth(std::max(pen.m_nWidth, 1));
    qpen.setCapStyle(Qt::FlatCap);
    m_painter.setPen(qpen);
    m_painter.drawLine(from.x, from.y, to.x, to.y);
    m_painter.restore();
}

void CPainterBackend::DrawRectangle(const CRect& rect, const CPen& pen, const CBrush& brush)
{
    m_painter.save();
    if (pen.m_bNull) {
        m_painter.setPen(Qt::NoPen);
    } else {
        QPen qpen(ToQColor(pen.m_color));
        qpen.setWidth(std::max(pen.m_nWidth, 1));
        qpen.setJoinStyle(Qt::MiterJoin);
        m_painter.setPen(qpen);
    }
    m_painter.setBrush(brush.m_bNull ? QBrush(Qt::NoBrush) : QBrush(ToQColor(brush.m_color)));
    // Qt's outline with a one-pixel pen reaches one pixel past the given width and height. For a
    // rectangle from 0 to 10 a size of 9 puts the outline on pixels 0 to 9, inside the right and
    // bottom edges.
    m_painter.drawRect(QRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1));
    m_painter.restore();
}

// A null region means no clipping, which is different from an empty region, where nothing shows.
void CPainterBackend::SetClipRegion(const QRegion* region)
{
    if (region)
        m_painter.setClipRegion(*region);
    else
        m_painter.setClipping(false);
}

void CPainterBackend::DrawImage(const QImage& image, const CRect& rect)
{
    m_painter.save();
    // Smooth scaling is set for this picture alone; the restore below puts the painter's hint
    // back.
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_painter.drawImage(QRect(rect.left, rect.top, rect.Width(), rect.Height()), image);
    m_painter.restore();
}

// Copies the text, glyphs and positions, so the record outlives the caller's buffers. The source
// must have a font file, as its family name is read without a test.
void CRecordingBackend::DrawGlyphs(CFontFace& face, int source, const std::vector<std::uint32_t>& glyphs,
                                   const std::vector<CPoint>& positions, std::uint32_t color, QStringView text)
{
    COp& op = Add(COp::Text);
    op.m_strText = text.toString();
    op.m_strFace = face.GetSourceFile(source)->GetFamilyName();
    op.m_nEm = face.GetEm();
    op.m_glyphs = glyphs;
    op.m_positions = positions;
    op.m_color = color;
}

void CRecordingBackend::FillRect(const CRect& rect, std::uint32_t color)
{
    COp& op = Add(COp::Fill);
    op.m_rect = rect;
    op.m_color = color;
}

void CRecordingBackend::DrawLine(CPoint from, CPoint to, const CPen& pen)
{
    COp& op = Add(COp::Line);
    // The two end points are stored as the rectangle's corners without sorting, so a line going
    // left or up has a negative width or height.
    op.m_rect = CRect{from.x, from.y, to.x, to.y};
    op.m_pen = pen;
}

void CRecordingBackend::DrawRectangle(const CRect& rect, const CPen& pen, const CBrush& brush)
{
    COp& op = Add(COp::Rectangle);
    op.m_rect = rect;
    op.m_pen = pen;
    op.m_brush = brush;
}

void CRecordingBackend::DrawImage(const QImage& /*image*/, const CRect& rect)
{
    COp& op = Add(COp::Image);
    op.m_rect = rect;
}

void CRecordingBackend::SetClipRegion(const QRegion* region)
{
    if (!region) {
        m_clip.reset();
        return;
    }
    const QRect r = region->boundingRect();
    // Only the region's bounding box is recorded. QRect's right and bottom are inclusive, hence
    // the + 1: left 5 and width 10 give right() 14 and a stored right of 15. An empty region still
    // sets m_clip, so later operations count as clipped to nothing rather than as unclipped.
    m_clip = r.isEmpty() ? CRect{} : CRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// Stamps the operation with the clip in force now. The caller fills in the returned entry at once,
// before another one is added.
CRecordingBackend::COp& CRecordingBackend::Add(COp::Kind kind)
{
    COp& op = m_ops.emplace_back();
    op.m_kind = kind;
    op.m_bClipped = m_clip.has_value();
    op.m_clip = m_clip.value_or(CRect{});
    return op;
}

// ---- The facade ---------------------------------------------------------------------

CQVDC::CQVDC(std::unique_ptr<CQVDCBackend> backend) : m_pBackend(std::move(backend)) {}

// An open path or text object is still written to the attached document here, so that document has
// to be alive, or detached, when this object goes.
CQVDC::~CQVDC()
{
    // A destructor must not throw: a failing flush leaves the page as it is.
    try {
        FlushPdfPath();
    } catch (...) {
    }
}

// The painter is referenced and not owned, so it must outlive the device context made for it.
std::unique_ptr<CQVDC> CQVDC::ForPainter(QPainter& painter, int dpiX, int dpiY)
{
    return std::make_unique<CQVDC>(std::make_unique<CPainterBackend>(painter, dpiX, dpiY));
}

std::unique_ptr<CQVDC> CQVDC::ForMeasuring(int dpiX, int dpiY)
{
    return std::make_unique<CQVDC>(std::make_unique<CMeasuringBackend>(dpiX, dpiY));
}

std::unique_ptr<CQVDC> CQVDC::ForPrinter(const CPrinterDC& printer)
{
    // Drawing on a printer device goes through a painter its owner makes per
    // page; for measuring, the printer's resolution is all that counts.
    return ForMeasuring(printer.m_metrics.dpiX, printer.m_metrics.dpiY);
}

// The former font comes back so the caller can put it back later. With a null font, text measures
// as empty and draws nothing.
std::shared_ptr<CFontFace> CQVDC::SelectFont(std::shared_ptr<CFontFace> font)
{
    std::swap(font, m_state.m_pFont);
    return font;
}

// Changes the state alone. In a PDF the colour operator is written by PdfTextOut, when text is
// drawn whose colour differs from the current fill colour.
std::uint32_t CQVDC::SetTextColor(std::uint32_t color)
{
    return std::exchange(m_state.m_textColor, color);
}

unsigned CQVDC::SetTextAlign(unsigned align)
{
    return std::exchange(m_state.m_nAlign, align);
}

CPen CQVDC::SelectPen(const CPen& pen)
{
    return std::exchange(m_state.m_pen, pen);
}

CBrush CQVDC::SelectBrush(const CBrush& brush)
{
    return std::exchange(m_state.m_brush, brush);
}

// Levels count from 1: the first save returns 1, and RestoreDC takes either that number or -1 for
// the latest save.
int CQVDC::SaveDC()
{
    if (m_pPdf) {
        // PDF does not allow q inside a path or a text object, so what is open is ended first.
        FlushPdfPath();
        ApplyPdfLineWidth();
        PdfWrite("q\n");
    }
    m_saved.push_back(m_state);
    m_nSaveLevel = static_cast<int>(m_saved.size());
    return m_nSaveLevel;
}

bool CQVDC::RestoreDC(int level)
{
    if (level < 0)
        level = static_cast<int>(m_saved.size()) + 1 + level;
    if (m_pPdf) {
        // One Q undoes one q, so a PDF can go back to the latest save alone and another level
        // throws. A device may go straight to an older one, which drops the saves made after it.
        if (level != m_nSaveLevel)
            ThrowPDFException(PDFERR_CREATE);
        FlushPdfPath();
        PdfWrite("Q\n");
    }
    if (level <= 0 || level > static_cast<int>(m_saved.size()))
        return false;
    // Compared before m_state is overwritten, so the backend's clip is set again just when the two
    // differ.
    const bool clipChanged = m_state.m_clip != m_saved[static_cast<std::size_t>(level - 1)].m_clip;
    m_state = m_saved[static_cast<std::size_t>(level - 1)];
    m_saved.resize(static_cast<std::size_t>(level - 1));
    m_nSaveLevel = static_cast<int>(m_saved.size());
    // A PDF page's clip went back with its "Q"; a device's is set again.
    if (clipChanged && !m_pPdf)
        m_pBackend->SetClipRegion(m_state.m_clip ? &*m_state.m_clip : nullptr);
    return true;
}

// The region is copied into the state, so the caller may pass a temporary, as IntersectClipRect
// does, and RestoreDC can set it again later.
void CQVDC::SetClipRegion(const QRegion* region)
{
    if (region)
        m_state.m_clip = *region;
    else
        m_state.m_clip.reset();
    m_pBackend->SetClipRegion(region);
}

void CQVDC::IntersectClipRect(const CRect& rect)
{
    // A rectangle with its edges reversed becomes one of zero width or height, which clips
    // everything away.
    const CRect clip{rect.left, rect.top, std::max(rect.left, rect.right), std::max(rect.top, rect.bottom)};
    if (m_pPdf) {
        // From the rectangle's bottom-left corner on the page, upwards.
        FlushPdfPath();
        // On a page 1000 pixels high, the rectangle from (100, 200) to (300, 250) has its lower
        // left corner at (100, 750) and is written as "100 750 200 50 re W n". W takes the path as
        // clip and n ends it without painting. The clip can be widened again by the Q of RestoreDC
        // and by no other operator.
        const CPoint corner = m_xformPdf.MapPoint(CPoint{clip.left, clip.bottom});
        CPdfOpBuffer& out = PdfOut();
        AppendPoint(out, corner);
        out.Append(' ');
        out.AppendInt(clip.Width());
        out.Append(' ');
        out.AppendInt(clip.Height());
        out.Append(" re W n\n");
        PdfWrite(out.View());
        return;
    }
    const QRegion bounds(clip.left, clip.top, clip.Width(), clip.Height());
    // With no clip set yet the whole area counts as visible, so the rectangle itself becomes the
    // clip.
    const QRegion region = m_state.m_clip ? m_state.m_clip->intersected(bounds) : bounds;
    SetClipRegion(&region);
}

// The height is the font's line height whatever the text holds; without a font the extent is
// empty.
CSize CQVDC::GetTextExtent(QStringView text)
{
    CFontFace* face = m_state.m_pFont.get();
    if (!face)
        return CSize{};
    return CSize{face->GetTextWidth(text), face->GetTextMetrics().tmHeight};
}

void CQVDC::TextOut(int x, int y, QStringView text)
{
    ExtTextOut(x, y, text, nullptr);
}

// A given advances array needs one entry for each UTF-16 unit of text. Null means the font's own
// advances are used. The sum becomes both the underline's length and the distance the current
// point moves.
void CQVDC::ExtTextOut(int x, int y, QStringView text, const int* advances)
{
    CFontFace* face = m_state.m_pFont.get();
    if (!face || text.isEmpty())
        return;
    if (!advances) {
        // A surrogate pair's advance goes on its first half; a joining
        // script's letters have the advances of their forms.
        std::vector<int>& own = Scratch().advances;
        own.assign(static_cast<std::size_t>(text.size()), 0);
        face->GetAdvances(text, own.data());
        advances = own.data();
    }
    // Summed in 64 bits and then clamped, so very long or odd advances cannot overflow an int.
    long long total = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        total += advances[i];
    const int width = static_cast<int>(std::clamp<long long>(total, INT_MIN, INT_MAX));

    if (m_pPdf) {
        PdfTextOut(x, y, text, advances, width);
        return;
    }
    const bool updateCp = (m_state.m_nAlign & TA_UPDATECP) != 0;
    // With TA_UPDATECP the caller's x and y are ignored and text goes on from the current point.
    if (updateCp) {
        x = m_state.m_current.x;
        y = m_state.m_current.y;
    }
    // In GDI's values TA_BASELINE contains the bit of TA_BOTTOM, so this mask tells all three
    // apart: 0 is top, 8 bottom, 24 baseline. With y 100, ascent 20 and descent 5, the baseline
    // lies at 120, 95 or 100.
    const unsigned vertical = m_state.m_nAlign & TA_BASELINE;
    int baseline = y;
    if (vertical == TA_TOP)
        baseline = y + face->GetTextMetrics().tmAscent;
    else if (vertical == TA_BOTTOM)
        baseline = y - face->GetTextMetrics().tmDescent;
    DrawTextRun(x, baseline, text, advances, width);
    // The point moves by the full width even where the font was too small to draw, so later text
    // keeps its place.
    if (updateCp)
        m_state.m_current.x += width;
}

// Takes the baseline, not the top. A forced text colour, when set, wins over the selected one
// here, and text below one pixel is skipped.
void CQVDC::DrawTextRun(int x, int baseline, QStringView text, const int* advances, int total)
{
    CFontFace& face = *m_state.m_pFont;
    if (face.GetEm() < 1)
        return;
    const std::uint32_t color = m_forcedTextColor.value_or(m_state.m_textColor);
    // One glyph run per file the glyphs come from: characters the face
    // lacks are drawn from their fallback font, invisible controls and
    // characters no font has are not drawn at all.
    std::vector<std::uint32_t> glyphs;
    std::vector<CPoint> positions;
    glyphs.reserve(static_cast<std::size_t>(text.size()));
    positions.reserve(static_cast<std::size_t>(text.size()));
    if (NeedsComplexLayout(text)) {
        // Right-to-left or joining text: its glyphs in visual order, one
        // glyph run per file in turn.
        std::vector<CPlacedGlyph> placed;
        LayOutComplexRun(x, text, advances, placed);
        // Groups neighbouring glyphs of one file into one call. Glyphs in visual order need not
        // match one stretch of the text, so the whole text is handed over with each group.
        for (std::size_t i = 0; i < placed.size();) {
            const int from = placed[i].m_nSource;
            for (; i < placed.size() && placed[i].m_nSource == from; ++i) {
                glyphs.push_back(placed[i].m_nGlyph);
                // The rise is subtracted because y grows downwards on the device.
                positions.push_back(CPoint{placed[i].m_nX, baseline - placed[i].m_nRise});
            }
            m_pBackend->DrawGlyphs(face, from, glyphs, positions, color, text);
            glyphs.clear();
            positions.clear();
        }
    } else {
        int source = CFontFace::SOURCE_OWN;
        qsizetype runStart = 0;
        // Hands over the glyphs gathered so far with the stretch of text they came from, then
        // starts the next stretch at end. It must run before source changes, as the glyph numbers
        // belong to the old file.
        auto flush = [&](qsizetype end) {
            if (!glyphs.empty())
                m_pBackend->DrawGlyphs(face, source, glyphs, positions, color, text.sliced(runStart, end - runStart));
            glyphs.clear();
            positions.clear();
            runStart = end;
        };
        int pen = x;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype at = i;
            // CodePointAt moves i to the second half of a surrogate pair, so the units from at to
            // i make up one character.
            const CFontFace::CGlyph glyph = face.GlyphOf(CFontFace::CodePointAt(text, i));
            if (glyph.m_nSource != CFontFace::SOURCE_NONE) {
                if (glyph.m_nSource != source) {
                    flush(at);
                    source = glyph.m_nSource;
                }
                glyphs.push_back(glyph.m_nGlyph);
                positions.push_back(CPoint{pen, baseline});
            }
            // Characters that are not drawn move the pen as well, which keeps the rest of the text
            // where layout put it.
            for (qsizetype k = at; k <= i; ++k)
                pen += advances[k];
        }
        flush(text.size());
    }
    if (face.GetLogFont().m_bUnderline) {
        // Drawn as one bar from x over the full advance, so it runs unbroken under spaces and
        // characters taken from fallback fonts.
        const int top = baseline + face.GetUnderlineOffset();
        m_pBackend->FillRect(CRect{x, top, x + total, top + face.GetUnderlineThickness()}, color);
    }
}

// Shared by device and PDF drawing, so both place the same glyphs. Characters are visited in
// visual order while the pen moves from left to right; joining letters are shaped as whole words
// and the others are placed singly.
void CQVDC::LayOutComplexRun(int x, QStringView text, const int* advances, std::vector<CPlacedGlyph>& placed)
{
    CFontFace& face = *m_state.m_pFont;
    const CBidiLine bidi = AnalyseBidi(text);
    placed.clear();
    int pen = x;
    // The joining word drawn last: its other letters take no place of their own.
    qsizetype wordFirst = 0;
    qsizetype wordEnd = 0;
    for (const qsizetype at : bidi.m_visual) {
        qsizetype i = at;
        const char32_t ch = CFontFace::CodePointAt(text, i);
        int advance = 0;
        for (qsizetype k = at; k <= i; ++k)
            advance += advances[k];
        // The whole word was placed when its first letter in visual order came up, and the pen has
        // already passed it, so its remaining letters are skipped.
        if (at >= wordFirst && at < wordEnd)
            continue;
        int source = CFontFace::SOURCE_NONE;
        // Code points below 0x0600, where the Arabic block starts, skip the joining test. The
        // source stays SOURCE_NONE unless a word is found that can be shaped, and the character is
        // then placed singly below.
        const auto [first, end] = ch >= 0x0600 && IsJoiningChar(ch) ? face.JoiningWordAt(text, at, &source)
                                                                    : std::pair<qsizetype, qsizetype>{at, at};
        if (source != CFontFace::SOURCE_NONE) {
            const CFontFace::CShapedWord& word = face.ShapeWord(text.sliced(first, end - first), source);
            int room = 0;
            for (qsizetype k = first; k < end; ++k)
                room += advances[k];
            // Centres the shaped word in the room its letters were given: room 50 and width 44
            // start it 3 pixels right of the pen. A word wider than its room sticks out on both
            // sides.
            int glyphX = pen + (room - word.m_nWidth) / 2;
            const qsizetype length = end - first;
            // For a word of 4 units with glyphs at clusters 3, 1 and 0, the glyph at 1 runs to the
            // next cluster, 3, and so shows units 1 and 2 as a ligature. The glyph at 3 has no
            // later cluster and runs to the word's end.
            for (std::size_t g = 0; g < word.m_glyphs.size(); ++g) {
                const CShapedGlyph& glyph = word.m_glyphs[g];
                // The characters the glyph shows: from its cluster to the
                // next cluster of the word. Of glyphs sharing a cluster the
                // first carries its characters, the others none.
                qsizetype next = length;
                bool shared = false;
                for (std::size_t o = 0; o < word.m_glyphs.size(); ++o) {
                    const qsizetype other = word.m_glyphs[o].m_nCluster;
                    if (other > glyph.m_nCluster && other < next)
                        next = other;
                    shared = shared || (o < g && other == glyph.m_nCluster);
                }
                qsizetype cluster = first + glyph.m_nCluster;
                const QStringView shown = text.sliced(cluster, first + next - cluster);
                // A glyph that shares its cluster with an earlier one gets character 0, so the
                // text is not counted twice when a PDF maps glyphs back to characters.
                CPlacedGlyph one{source, static_cast<std::uint16_t>(glyph.m_nGlyph), glyphX + glyph.m_nOffsetX,
                                 glyph.m_nOffsetY, shared ? 0 : CFontFace::CodePointAt(text, cluster), {}};
                // Two units that form a surrogate pair are one character and no ligature. The view
                // points into text, so placed must not outlive it.
                if (!shared && shown.size() > 1 && !(shown.size() == 2 && shown[0].isHighSurrogate()))
                    one.m_ligature = shown;
                placed.push_back(one);
                glyphX += glyph.m_nAdvance;
            }
            wordFirst = first;
            wordEnd = end;
            // The pen moves by the room given, not by the shaped width, so what follows the word
            // stays where layout expects it.
            pen += room;
            continue;
        }
        // A bracket or the like in a right-to-left run is shown by its mirror image; 0 in
        // m_mirrored means the character stays as it is.
        const char32_t shown = bidi.m_mirrored[static_cast<std::size_t>(at)] ? bidi.m_mirrored[static_cast<std::size_t>(at)] : ch;
        const CFontFace::CGlyph glyph = face.GlyphOf(shown);
        if (glyph.m_nSource != CFontFace::SOURCE_NONE)
            placed.push_back(CPlacedGlyph{glyph.m_nSource, glyph.m_nGlyph, pen, 0, shown, {}});
        pen += advance;
    }
}

void CQVDC::FillSolidRect(const CRect& rect, std::uint32_t color)
{
    if (!m_pPdf) {
        m_pBackend->FillRect(rect, color);
        return;
    }
    // Ended before the colour is written, as a colour operator may not stand inside an open path.
    // PDF has a single fill colour for shapes and text, so m_fillColor is shared with PdfTextOut
    // and Rectangle.
    FlushPdfPath();
    if (color != m_fillColor) {
        SetPdfColor(color, "rg");
        m_fillColor = color;
    }
    PdfRect(rect, "f");
}

// Ends the open path, so the next LineTo starts a new one from this point; an open text object
// ends here too. The former point is returned.
CPoint CQVDC::MoveTo(int x, int y)
{
    FlushPdfPath();
    return std::exchange(m_state.m_current, CPoint{x, y});
}

void CQVDC::LineTo(int x, int y)
{
    const CPoint target{x, y};
    if (!m_pPdf) {
        m_pBackend->DrawLine(m_state.m_current, target, m_state.m_pen);
        m_state.m_current = target;
        return;
    }
    // Path operators may not stand inside a text object, so that is ended first. An open line path
    // is left open and the new segment joins it.
    if (m_nPdfState == 2)
        FlushPdfPath();
    CPdfOpBuffer& out = PdfOut();
    // The first segment also writes its starting point. On a page 1000 high, MoveTo(10, 20) and
    // LineTo(50, 20) give "10 980 m" and "50 980 l". Painting waits for FlushPdfPath.
    if (m_nPdfState != 1) {
        const CPoint from = m_xformPdf.MapPoint(m_state.m_current);
        AppendPoint(out, from);
        out.Append(" m\n");
        m_nPdfState = 1;
    }
    const CPoint to = m_xformPdf.MapPoint(target);
    AppendPoint(out, to);
    out.Append(" l\n");
    PdfWrite(out.View());
    m_state.m_current = target;
}

void CQVDC::Rectangle(const CRect& rect)
{
    if (!m_pPdf) {
        m_pBackend->DrawRectangle(rect, m_state.m_pen, m_state.m_brush);
        return;
    }
    FlushPdfPath();
    // Line width and colours go out before the rectangle, because PdfRect writes the path and its
    // painting operator in one piece with nothing between them.
    ApplyPdfLineWidth();
    // With a null brush the inside is left alone: s strokes the outline, while b fills it first
    // and then strokes.
    if (m_state.m_brush.m_bNull) {
        PdfRect(rect, "s");
        return;
    }
    if (m_state.m_brush.m_color != m_fillColor) {
        SetPdfColor(m_state.m_brush.m_color, "rg");
        m_fillColor = m_state.m_brush.m_color;
    }
    PdfRect(rect, "b");
}

void CQVDC::DrawImage(const QString& name, const QImage& image, const CRect& rect)
{
    if (image.isNull())
        return;
    if (!m_pPdf) {
        m_pBackend->DrawImage(image, rect);
        return;
    }
    FlushPdfPath();
    // The name identifies the picture within the document: a second call with the same name draws
    // the image added first, so different pictures need different names.
    QString resource = m_imageMap.value(name);
    if (resource.isEmpty()) {
        resource = QStringLiteral("R%1").arg(m_imageMap.size() + 1);
        // Added to the document before the name is remembered, so a failure here leaves no entry
        // for a resource that does not exist.
        m_pPdf->AddImage(resource, image);
        m_imageMap.insert(name, resource);
    }
    // PDF draws an image into a unit square, which the matrix stretches to the rectangle from its
    // lower left corner. On a page 1000 high, (100, 200) to (300, 250) gives "200 0 0 50 100 750
    // cm". The q and Q keep that matrix from later drawing.
    const CPoint corner = m_xformPdf.MapPoint(CPoint{rect.left, rect.bottom});
    CPdfOpBuffer& out = PdfOut();
    out.Append("q ");
    out.AppendInt(rect.Width());
    out.Append(" 0 0 ");
    out.AppendInt(rect.Height());
    out.Append(' ');
    AppendPoint(out, corner);
    out.Append(" cm /");
    out.Append(resource.toLatin1());
    out.Append(" Do Q\n");
    PdfWrite(out.View());
}

// ---- PDF ------------------------------------------------------------------------------

void CQVDC::AttachPdf(CPDFDoc* doc, int pageHeight)
{
    // The document is not owned. Font and image names belong to one document, so the tables are
    // emptied with it. The state is reset without writing, so an open path or text object has to
    // be ended before this call.
    m_pPdf = doc;
    m_nPageHeight = pageHeight;
    m_fontMap.clear();
    m_fontUses.clear();
    m_imageMap.clear();
    m_underlines.clear();
    m_nPdfState = 0;
}

void CQVDC::PdfWrite(QByteArrayView text)
{
    // Needs an attached document; the pointer is not tested.
    m_pPdf->WriteContent(text);
}


// Puts the remembered values back to a new page's defaults, black for both colours. Width 0
// matches none that ApplyPdfLineWidth is given, as those are at least 1, so the first stroke
// writes its width.
void CQVDC::BeginPdfPage()
{
    m_fLineWidth = 0;
    m_nPdfState = 0;
    m_strokeColor = 0;
    m_fillColor = 0;
    m_underlines.clear();
    if (m_pPdf) {
        // Turns y round in the coordinates, as PDF counts upwards: on a page 1000 high, y 200
        // becomes 800. The page matrix below only scales, so text and pictures are not mirrored.
        m_xformPdf.Set(1, 0, 0, -1, 0, static_cast<float>(m_nPageHeight));
        // A point is 1/72 inch: at 600 dots per inch a pixel is 0.12 points. With this matrix the
        // rest of the page is written in device pixels.
        m_dPointsPerPixelX = 72.0 / GetDpiX();
        m_dPointsPerPixelY = 72.0 / GetDpiY();
        CPdfOpBuffer& out = PdfOut();
        AppendPdfReal(out, m_dPointsPerPixelX, 4);
        out.Append(" 0 0 ");
        AppendPdfReal(out, m_dPointsPerPixelY, 4);
        out.Append(" 0 0 cm\n");
        PdfWrite(out.View());
    }
    ++m_nPages;
}

void CQVDC::FlushPdfPath()
{
    // The flag stops a nested call from ending the same path or text object twice.
    if (m_bFlushing || !m_pPdf)
        return;
    m_bFlushing = true;
    try {
        if (m_nPdfState == 1) {
            ApplyPdfLineWidth();
            PdfWrite("s\n");
        } else if (m_nPdfState == 2) {
            PdfWrite("ET\n");
            // Underlines gathered by PdfTextOut wait for ET, as lines may not be drawn inside a
            // text object. Each is stroked along its rectangle's top with the rectangle's height
            // as line width.
            for (const CRect& rect : m_underlines) {
                ApplyPdfLineWidth(static_cast<float>(std::max(rect.Height(), 1)), 0);
                const CPoint from = m_xformPdf.MapPoint(CPoint{rect.left, rect.top});
                const CPoint to = m_xformPdf.MapPoint(CPoint{rect.right, rect.top});
                CPdfOpBuffer& out = PdfOut();
                AppendPoint(out, from);
                out.Append(" m\n");
                AppendPoint(out, to);
                out.Append(" l\ns\n");
                PdfWrite(out.View());
            }
            m_underlines.clear();
        }
    } catch (...) {
        // Cleared before the error goes on, so a later flush, such as the destructor's, does not
        // try to end the same object again.
        m_nPdfState = 0;
        m_bFlushing = false;
        throw;
    }
    m_nPdfState = 0;
    m_bFlushing = false;
}

// op is "rg" for filling and text or "RG" for strokes. The caller compares with and updates the
// remembered colour. The scratch buffer is emptied here, so nothing unwritten may be left in it.
void CQVDC::SetPdfColor(std::uint32_t color, const char* op)
{
    CPdfOpBuffer& out = PdfOut();
    out.Append(ColorComponentText(GetRValue(color)));
    out.Append(' ');
    out.Append(ColorComponentText(GetGValue(color)));
    out.Append(' ');
    out.Append(ColorComponentText(GetBValue(color)));
    out.Append(' ');
    out.Append(op);
    out.Append('\n');
    PdfWrite(out.View());
}

// A null pen leaves width and colour as they are; a pen of width 0 is written as one pixel.
void CQVDC::ApplyPdfLineWidth()
{
    if (m_state.m_pen.m_bNull)
        return;
    ApplyPdfLineWidth(static_cast<float>(m_state.m_pen.m_nWidth > 0 ? m_state.m_pen.m_nWidth : 1),
                      m_state.m_pen.m_color);
}

void CQVDC::ApplyPdfLineWidth(float width, std::uint32_t color)
{
    // Writes just what differs from the values written before, which keeps a run of similar lines
    // short.
    if (width != m_fLineWidth) {
        CPdfOpBuffer& out = PdfOut();
        AppendPdfReal(out, width, 3);
        out.Append(" w\n");
        PdfWrite(out.View());
        m_fLineWidth = width;
    }
    if (color != m_strokeColor) {
        SetPdfColor(color, "RG");
        m_strokeColor = color;
    }
}

void CQVDC::PdfRect(const CRect& rect, const char* op)
{
    FlushPdfPath();
    // Starts at the top left, so the height comes out negative, which PDF allows: on a page 1000
    // high, (100, 200) to (300, 250) gives "100 800 200 -50 re". The differences are taken in 64
    // bits so far-off coordinates cannot overflow.
    const CPoint tl = m_xformPdf.MapPoint(CPoint{rect.left, rect.top});
    const CPoint br = m_xformPdf.MapPoint(CPoint{rect.right, rect.bottom});
    CPdfOpBuffer& out = PdfOut();
    AppendPoint(out, tl);
    out.Append(' ');
    out.AppendInt(static_cast<long long>(br.x) - tl.x);
    out.Append(' ');
    out.AppendInt(static_cast<long long>(br.y) - tl.y);
    out.Append(" re ");
    out.Append(op);
    out.Append('\n');
    PdfWrite(out.View());
}

// Returns the resource name for a font file and adds it to the document on first use. The key
// joins path, face index, encoding and kind, ending for example in "|0|u1" for index 0, no symbol
// encoding and a single-byte font. Faces that agree in all of these share one resource.
QString CQVDC::SelectPdfFont(const CFontFace& face, int source, bool composite)
{
    const CLogFont& lf = face.GetLogFont();
    // A fallback source names its own file and family; the face's own source uses the matched file
    // and is the one case that can have a symbol encoding.
    const CFontFileMetrics* file = source > CFontFace::SOURCE_OWN ? face.GetSourceFile(source).get() : nullptr;
    const CFontMatch& match = face.GetMatch();
    const QString& path = file ? file->GetPath() : match.m_strPath;
    const int index = file ? file->GetFaceIndex() : match.m_nIndex;
    const bool symbol = !file && match.m_bSymbolEncoding;
    // The key is built in the scratch text: looking a font up allocates nothing.
    QString& key = Scratch().fontKey;
    key.truncate(0);
    key += path;
    key += u'|';
    char number[16];
    const auto digits = std::to_chars(number, number + sizeof number, index);
    key += QLatin1StringView(number, digits.ptr - number);
    key += u'|';
    key += symbol ? u's' : u'u';
    key += composite ? u'0' : u'1';
    if (const auto found = m_fontMap.constFind(key); found != m_fontMap.cend())
        return found.value();
    CPDFFontRequest request;
    request.m_nWeight = lf.m_nWeight;
    request.m_bItalic = lf.m_bItalic;
    request.m_bComposite = composite;
    request.m_strFaceName = file ? file->GetFamilyName() : lf.m_strFace;
    request.m_strPath = path;
    request.m_nIndex = index;
    request.m_bSymbol = symbol;
    const QString resource = m_pPdf->AddFont(request);
    m_fontMap.insert(key, resource);
    return resource;
}

// A short list, latest first, in front of SelectPdfFont, so repeated text needs no key. The
// returned reference points to the front entry and holds until the next call reorders the list.
const CQVDC::CPdfFontUse& CQVDC::UsePdfFont(int source, bool composite)
{
    const std::shared_ptr<CFontFace>& face = m_state.m_pFont;
    auto same = [&](const CPdfFontUse& use) {
        // Neither side coming before the other means that both belong to the same face; ownership
        // is compared rather than the address.
        return use.m_nSource == source && use.m_bComposite == composite && !use.m_face.owner_before(face)
            && !face.owner_before(use.m_face);
    };
    auto found = std::find_if(m_fontUses.begin(), m_fontUses.end(), same);
    if (found == m_fontUses.end()) {
        CPdfFontUse use;
        const QString resource = SelectPdfFont(*face, source, composite);
        use.m_face = face;
        use.m_nSource = source;
        use.m_bComposite = composite;
        use.m_pFont = m_pPdf->FindFont(resource);
        use.m_name = resource.toLatin1();
        // Faces come and go with the layout: only the latest few are kept.
        constexpr std::size_t kKept = 16;
        // The last entry is the one unused for longest. Dropping it costs little, as SelectPdfFont
        // still finds the resource by its key.
        if (m_fontUses.size() >= kKept)
            m_fontUses.pop_back();
        m_fontUses.insert(m_fontUses.begin(), std::move(use));
        return m_fontUses.front();
    }
    // Moves the entry to the front and keeps the order of the others: using c in a, b, c, d gives
    // c, a, b, d.
    if (found != m_fontUses.begin())
        std::rotate(m_fontUses.begin(), found, found + 1);
    return m_fontUses.front();
}

// Works in three steps: each character becomes an item with its font source and advance,
// neighbouring items of one kind become runs, and each run is shown with its advances where they
// differ from the font's. Items and widths live in the scratch buffers and are refilled on each
// call.
void CQVDC::PdfTextOut(int x, int y, QStringView text, const int* advances, int total)
{
    CFontFace& face = *m_state.m_pFont;
    const bool updateCp = (m_state.m_nAlign & TA_UPDATECP) != 0;
    // Texts that follow the current point share one open text object; in other cases what is open
    // ends here and a new one is begun.
    if (!(updateCp && m_nPdfState == 2))
        FlushPdfPath();
    if (updateCp) {
        x = m_state.m_current.x;
        y = m_state.m_current.y;
    }
    const unsigned vertical = m_state.m_nAlign & TA_BASELINE;
    if (vertical == TA_TOP)
        y += face.GetTextMetrics().tmAscent;
    else if (vertical == TA_BOTTOM)
        y -= face.GetTextMetrics().tmDescent;
    // Text under one device pixel has no size to show it at.
    const int size = face.GetEm();
    if (size >= 1) {
        if (m_state.m_textColor != m_fillColor) {
            if (m_nPdfState == 1)
                FlushPdfPath();
            SetPdfColor(m_state.m_textColor, "rg");
            m_fillColor = m_state.m_textColor;
        }
        // An open text object already stands where the previous text ended, so no new position is
        // written for it.
        bool placed = m_nPdfState == 2;
        // A text object opened here: "BT " goes out with the first operator
        // in it, the text object counting as open from then on.
        bool opening = m_nPdfState != 2;
        // TJ counts in thousandths of the font size: at 40 pixels one pixel is 25 units, so a lead
        // of 3 pixels is written as -75.
        const double scale = 1000.0 / size;
        // What each character shows: text that fits Windows-1252 in the
        // single-byte font, any other text by glyph number in the composite
        // font of the same file, a character the face lacks in the
        // composite font of its fallback file. A Symbol face's text is its
        // encoding's codes 0-255 already. Characters drawn as nothing
        // (invisible controls, characters no font has) show no glyph: their
        // advance goes with the character before them.
        const bool symbol = face.GetMatch().m_bSymbolEncoding;
        CPdfScratch& scratch = Scratch();
        std::vector<CPdfItem>& items = scratch.items;
        items.clear();
        int lead = 0;   // the advance of characters not shown before the first one shown
        const bool complex = !symbol && NeedsComplexLayout(text);
        if (complex) {
            // Right-to-left or joining text: its glyphs in visual order, as
            // drawn, by glyph number in the composite fonts, each placed
            // where the next one's distance says. Each glyph maps back to
            // the characters it shows; readers put right-to-left runs back
            // in the order they were written.
            std::vector<CPlacedGlyph> shownGlyphs;
            LayOutComplexRun(x, text, advances, shownGlyphs);
            for (std::size_t k = 0; k < shownGlyphs.size(); ++k) {
                CPdfItem item;
                item.m_nSource = shownGlyphs[k].m_nSource;
                item.m_nGlyph = shownGlyphs[k].m_nGlyph;
                item.m_ch = shownGlyphs[k].m_ch;
                item.m_ligature = shownGlyphs[k].m_ligature;
                // The advance is the distance to the next glyph, and for the last one to the end
                // of the text. Glyphs at 10, 25 and 40 in a text ending at 52 get 15, 15 and 12.
                // It is negative where the next glyph lies further left.
                item.m_nAdvance = (k + 1 < shownGlyphs.size() ? shownGlyphs[k + 1].m_nX : x + total) - shownGlyphs[k].m_nX;
                items.push_back(item);
            }
            lead = shownGlyphs.empty() ? total : shownGlyphs.front().m_nX - x;
        }
        for (qsizetype i = 0; !complex && i < text.size(); ++i) {
            const qsizetype at = i;
            const char32_t cp = CFontFace::CodePointAt(text, i);
            int advance = 0;
            // Adds both halves of a surrogate pair, since CodePointAt has moved i to the second.
            for (qsizetype k = at; k <= i; ++k)
                advance += advances[k];
            CPdfItem item;
            item.m_ch = cp;
            item.m_nAdvance = advance;
            if (symbol) {
                item.m_bSimple = cp <= 0xFF;
                item.m_nByte = static_cast<std::uint8_t>(cp);
                item.m_nGlyph = face.GlyphIndex(cp);
            } else {
                const CFontFace::CGlyph glyph = face.GlyphOf(cp);
                if (glyph.m_nSource == CFontFace::SOURCE_NONE) {
                    (items.empty() ? lead : items.back().m_nAdvance) += advance;
                    continue;
                }
                item.m_nSource = glyph.m_nSource;
                item.m_nGlyph = glyph.m_nGlyph;
                // Tested before the cast to 16 bits, which would turn 0x10041 into 0x0041, the
                // letter A. Fallback glyphs skip the single-byte font, as it belongs to the face's
                // own file.
                const int byte = glyph.m_nSource == CFontFace::SOURCE_OWN && cp <= 0xFFFF
                    ? Cp1252FromChar(static_cast<char16_t>(cp)) : -1;
                item.m_bSimple = byte >= 0;
                item.m_nByte = static_cast<std::uint8_t>(byte);
            }
            items.push_back(item);
        }
        int pen = x;
        // TJ subtracts its number, so a negative one moves right. A text object not yet placed
        // gets the distance through pen in its Td instead.
        if (lead != 0) {
            if (placed) {
                // The text object goes on from the text before: move on by hand.
                CPdfOpBuffer& out = PdfOut();
                out.Append('[');
                out.AppendInt(static_cast<long long>(-lead * scale));
                out.Append("]TJ\n");
                PdfWrite(out.View());
            }
            pen += lead;
        }
        std::size_t start = 0;
        while (start < items.size()) {
            // A run goes on while kind and source stay the same. Two Latin letters, a Cyrillic one
            // and another Latin one make three runs, each with its own Tf.
            const CPdfItem& first = items[start];
            std::size_t end = start + 1;
            while (end < items.size() && items[end].m_bSimple == first.m_bSimple
                   && items[end].m_nSource == first.m_nSource)
                ++end;
            const int count = static_cast<int>(end - start);
            const CPdfFontUse& use = UsePdfFont(first.m_nSource, !first.m_bSimple);
            CPDFFont* font = use.m_pFont;
            m_pPdf->m_pCurFont = font;
            CPdfOpBuffer& out = PdfOut();
            if (opening)
                out.Append("BT ");
            out.Append('/');
            out.Append(use.m_name);
            out.Append(' ');
            out.AppendInt(size);
            out.Append(" Tf\n");
            if (!placed) {
                const CPoint at = m_xformPdf.MapPoint(CPoint{pen, y});
                AppendPoint(out, at);
                out.Append(" Td\n");
                placed = true;
            }
            PdfWrite(out.View());
            // Set after the write has succeeded, so a failure while looking up the font or writing
            // does not leave an ET due for a BT that never went out.
            if (opening) {
                m_nPdfState = 2;
                opening = false;
            }
            std::vector<int>& placedWidths = scratch.placedWidths;
            std::vector<int>& fontWidths = scratch.fontWidths;
            placedWidths.resize(static_cast<std::size_t>(count));
            fontWidths.resize(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                placedWidths[static_cast<std::size_t>(i)] = items[start + static_cast<std::size_t>(i)].m_nAdvance;
            if (first.m_bSimple) {
                std::vector<std::uint8_t>& bytes = scratch.bytes;
                bytes.resize(static_cast<std::size_t>(count));
                for (int i = 0; i < count; ++i)
                    bytes[static_cast<std::size_t>(i)] = items[start + static_cast<std::size_t>(i)].m_nByte;
                // Without a font object the placed widths stand in for the font's, so the two
                // agree and plain text is shown without corrections.
                if (font)
                    font->GetCharWidths(fontWidths.data(), size, bytes.data(), count);
                else
                    fontWidths = placedWidths;
                // Positions go with the text only where they differ from the font's.
                const bool same = fontWidths == placedWidths;
                m_pPdf->ShowText(bytes.data(), count, same ? nullptr : placedWidths.data(),
                                 same ? nullptr : fontWidths.data(), scale);
            } else {
                std::vector<std::uint16_t>& glyphs = scratch.glyphs;
                std::vector<char32_t>& chars = scratch.chars;
                glyphs.resize(static_cast<std::size_t>(count));
                chars.resize(static_cast<std::size_t>(count));
                for (int i = 0; i < count; ++i) {
                    const CPdfItem& item = items[start + static_cast<std::size_t>(i)];
                    // Starts from the face's own glyph and width. When the PDF font has a file,
                    // both are replaced by what that font will really show, so the corrections
                    // match it.
                    std::uint16_t glyph = item.m_nGlyph;
                    int width = item.m_nSource == CFontFace::SOURCE_OWN && glyph == 0 && item.m_ch > 0xFFFF
                        ? item.m_nAdvance : face.GetCharWidth(item.m_ch);
                    if (font && font->GetFile()) {
                        glyph = font->MapGlyph(glyph, item.m_ch);
                        // Rounded to the nearest pixel: size 40 and a glyph width of 556 give
                        // 22.24, so 22.
                        width = static_cast<int>(std::floor(static_cast<double>(size) * font->GetGlyphWidth(glyph) / 1000.0 + 0.5));
                    }
                    glyphs[static_cast<std::size_t>(i)] = glyph;
                    chars[static_cast<std::size_t>(i)] = item.m_ch;
                    if (font && !item.m_ligature.isEmpty()) {
                        // Its characters in the order they are seen: readers
                        // turn a right-to-left run round as a whole.
                        std::u32string shows = item.m_ligature.toString().toStdU32String();
                        if (IsRightToLeftChar(shows.front()))
                            std::reverse(shows.begin(), shows.end());
                        font->MarkGlyphUsed(glyph, shows);
                    }
                    fontWidths[static_cast<std::size_t>(i)] = width;
                }
                const bool same = fontWidths == placedWidths;
                m_pPdf->ShowGlyphs(glyphs.data(), chars.data(), count, same ? nullptr : placedWidths.data(),
                                   same ? nullptr : fontWidths.data(), scale);
            }
            for (int i = 0; i < count; ++i)
                pen += placedWidths[static_cast<std::size_t>(i)];
            start = end;
        }
        // Text that shows no glyph still opens its text object.
        if (opening) {
            // Reached when no item was shown, for example with invisible controls alone. State 2
            // makes the next flush write the matching ET.
            PdfWrite("BT ");
            m_nPdfState = 2;
        }
    }
    if (face.GetLogFont().m_bUnderline && size >= 1) {
        // The line is stroked along its centre, hence half the thickness: baseline 100, offset 4
        // and thickness 2 put it at 105, covering 104 to 106. FlushPdfPath draws it after the text
        // object has ended.
        const int top = y + face.GetUnderlineOffset() + face.GetUnderlineThickness() / 2;
        m_underlines.push_back(CRect{x, top, x + total, top + face.GetUnderlineThickness()});
    }
    // Following text may join the open text object, so it stays open and its underlines wait.
    // Without TA_UPDATECP the flush ends it at once and draws them.
    if (updateCp)
        m_state.m_current.x += total;
    else
        FlushPdfPath();
}

// Null when no font is selected, so callers have to test the result.
std::unique_ptr<COutlineTextMetrics> GetOutlineTextMetrics(const CQVDC& dc)
{
    if (!dc.GetFont())
        return nullptr;
    return std::make_unique<COutlineTextMetrics>(dc.GetFont()->GetOutlineTextMetrics());
}
