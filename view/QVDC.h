#pragma once
// The output facade: every page, board and text is drawn through a CQVDC.
// It keeps the drawing state a device context keeps (font, colours, pen,
// brush, text alignment, current point, saved states) and hands drawing to a
// backend: a QPainter on any paint device, a measuring device that draws
// nothing, or a recording device for tests. With a PDF document attached it
// writes PDF content operators to the document's current page instead,
// emitting colour, width and font operators only when they change.

#include "view/FontFace.h"
#include "view/Geometry.h"
#include "view/Xform2D.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtGui/QGlyphRun>
#include <QtGui/QRegion>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CPDFDoc;
class CPDFFont;
class QImage;
class QRegion;
class QPainter;
class QPaintDevice;
struct CPrinterDC;

// Text alignment flags.
enum : unsigned {
    TA_TOP = 0,
    TA_UPDATECP = 1,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
};

struct CPen
{
    bool operator==(const CPen&) const = default;
    bool m_bNull = false;       // draws nothing
    int m_nWidth = 0;           // device pixels; 0 is the thinnest line
    std::uint32_t m_color = 0;
};

struct CBrush
{
    bool operator==(const CBrush&) const = default;
    bool m_bNull = true;        // fills nothing
    std::uint32_t m_color = 0;
};

// What a backend does with the drawing a CQVDC asks for, in device pixels.
class CQVDCBackend
{
public:
    virtual ~CQVDCBackend();
    virtual int GetDpiX() const = 0;
    virtual int GetDpiY() const = 0;
    // Glyphs of a face at baseline positions, in a colour; text is what they
    // show. The glyphs are those of one source of the face (its own file or
    // one of its fallback files, CFontFace::GlyphOf).
    virtual void DrawGlyphs(CFontFace& face, int source, const std::vector<std::uint32_t>& glyphs,
                            const std::vector<CPoint>& positions, std::uint32_t color, QStringView text) = 0;
    virtual void FillRect(const CRect& rect, std::uint32_t color) = 0;
    virtual void DrawLine(CPoint from, CPoint to, const CPen& pen) = 0;
    virtual void DrawRectangle(const CRect& rect, const CPen& pen, const CBrush& brush) = 0;
    virtual void DrawImage(const QImage& image, const CRect& rect) = 0;
    // Limits drawing to a region of device pixels; null draws everywhere.
    // Devices that cannot clip draw everywhere.
    virtual void SetClipRegion(const QRegion* region);
};

// Draws with a QPainter (screen, printer, images); glyphs come from the
// face's own file through QRawFont at the positions given, never laid out
// again by Qt.
class CPainterBackend : public CQVDCBackend
{
public:
    // The painter is not owned; its device gives the resolution unless one
    // is given.
    explicit CPainterBackend(QPainter& painter, int dpiX = 0, int dpiY = 0);
    int GetDpiX() const override { return m_nDpiX; }
    int GetDpiY() const override { return m_nDpiY; }
    void DrawGlyphs(CFontFace& face, int source, const std::vector<std::uint32_t>& glyphs,
                    const std::vector<CPoint>& positions, std::uint32_t color, QStringView text) override;
    void FillRect(const CRect& rect, std::uint32_t color) override;
    void DrawLine(CPoint from, CPoint to, const CPen& pen) override;
    void DrawRectangle(const CRect& rect, const CPen& pen, const CBrush& brush) override;
    void DrawImage(const QImage& image, const CRect& rect) override;
    void SetClipRegion(const QRegion* region) override;

private:
    QPainter& m_painter;
    int m_nDpiX;
    int m_nDpiY;
    // Reused for every run: the glyph run keeps its font while it stays.
    QGlyphRun m_run;
    QList<quint32> m_indexes;
    QList<QPointF> m_points;
};

// A device that only measures (the virtual printer, measuring passes).
class CMeasuringBackend : public CQVDCBackend
{
public:
    CMeasuringBackend(int dpiX, int dpiY) : m_nDpiX(dpiX > 0 ? dpiX : 96), m_nDpiY(dpiY > 0 ? dpiY : 96) {}
    int GetDpiX() const override { return m_nDpiX; }
    int GetDpiY() const override { return m_nDpiY; }
    void DrawGlyphs(CFontFace&, int, const std::vector<std::uint32_t>&, const std::vector<CPoint>&, std::uint32_t,
                    QStringView) override {}
    void FillRect(const CRect&, std::uint32_t) override {}
    void DrawLine(CPoint, CPoint, const CPen&) override {}
    void DrawRectangle(const CRect&, const CPen&, const CBrush&) override {}
    void DrawImage(const QImage&, const CRect&) override {}

private:
    int m_nDpiX;
    int m_nDpiY;
};

// Records every drawing call, for tests.
class CRecordingBackend : public CMeasuringBackend
{
public:
    struct COp
    {
        enum Kind { Text, Fill, Line, Rectangle, Image } m_kind;
        QString m_strText;              // Text: the characters; others: empty
        QString m_strFace;              // Text: the family of the file the glyphs come from
        int m_nEm = 0;
        std::vector<std::uint32_t> m_glyphs;
        std::vector<CPoint> m_positions;
        CRect m_rect;                   // Fill, Rectangle, Image; Line: from (left, top) to (right, bottom)
        std::uint32_t m_color = 0;
        CPen m_pen;
        CBrush m_brush;
        // The bounds of the clip in force when the call was made; an empty
        // rectangle with m_bClipped false when drawing was not limited.
        CRect m_clip;
        bool m_bClipped = false;
    };
    using CMeasuringBackend::CMeasuringBackend;
    void DrawGlyphs(CFontFace& face, int source, const std::vector<std::uint32_t>& glyphs,
                    const std::vector<CPoint>& positions, std::uint32_t color, QStringView text) override;
    void FillRect(const CRect& rect, std::uint32_t color) override;
    void DrawLine(CPoint from, CPoint to, const CPen& pen) override;
    void DrawRectangle(const CRect& rect, const CPen& pen, const CBrush& brush) override;
    void DrawImage(const QImage& image, const CRect& rect) override;
    void SetClipRegion(const QRegion* region) override;

    std::vector<COp> m_ops;

private:
    COp& Add(COp::Kind kind);
    std::optional<CRect> m_clip;
};

class CQVDC
{
public:
    explicit CQVDC(std::unique_ptr<CQVDCBackend> backend);
    // Flushes pending PDF output.
    virtual ~CQVDC();
    CQVDC(const CQVDC&) = delete;
    CQVDC& operator=(const CQVDC&) = delete;

    // A facade over a painter, a measuring device, or the printer the host
    // offers (its paint device when it has one, else a measuring device at
    // its metrics).
    static std::unique_ptr<CQVDC> ForPainter(QPainter& painter, int dpiX = 0, int dpiY = 0);
    static std::unique_ptr<CQVDC> ForMeasuring(int dpiX, int dpiY);
    static std::unique_ptr<CQVDC> ForPrinter(const CPrinterDC& printer);

    CQVDCBackend& GetBackend() { return *m_pBackend; }
    int GetDpiX() const { return m_pBackend->GetDpiX(); }
    int GetDpiY() const { return m_pBackend->GetDpiY(); }

    // ---- Drawing state ----
    std::shared_ptr<CFontFace> SelectFont(std::shared_ptr<CFontFace> font);
    const std::shared_ptr<CFontFace>& GetFont() const { return m_state.m_pFont; }
    std::uint32_t SetTextColor(std::uint32_t color);
    std::uint32_t GetTextColor() const { return m_state.m_textColor; }
    unsigned SetTextAlign(unsigned align);
    unsigned GetTextAlign() const { return m_state.m_nAlign; }
    CPen SelectPen(const CPen& pen);
    const CPen& GetPen() const { return m_state.m_pen; }
    CBrush SelectBrush(const CBrush& brush);
    CPoint GetCurrentPosition() const { return m_state.m_current; }
    // Saves the drawing state and returns its level; restoring goes back to
    // a level (negative: relative to the current one).
    int SaveDC();
    bool RestoreDC(int level);

    // ---- Drawing ----
    // Text at (x, y) (top-left, or the baseline with TA_BASELINE; the
    // current point with TA_UPDATECP), with the selected font's widths.
    void TextOut(int x, int y, QStringView text);
    // The same with explicit advances (one per character; null: the font's).
    void ExtTextOut(int x, int y, QStringView text, const int* advances);
    // The width of the text in the selected font and the font's height.
    CSize GetTextExtent(QStringView text);
    void FillSolidRect(const CRect& rect, std::uint32_t color);
    CPoint MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Rectangle(const CRect& rect);
    void DrawImage(const QString& name, const QImage& image, const CRect& rect);
    // Clipping of the device (null: none). The clip is part of the drawing
    // state: RestoreDC gives back the clip in force at the matching SaveDC.
    void SetClipRegion(const QRegion* region);
    // Limits drawing further to a rectangle, within the clip in force (PDF:
    // a clipping path, undone by the matching restore).
    void IntersectClipRect(const CRect& rect);
    // Text drawn in this colour whatever colour is selected (the selection
    // highlight); none gives the selected colour back.
    void SetTextColorOverride(std::optional<std::uint32_t> color) { m_forcedTextColor = color; }
    bool HasTextColorOverride() const { return m_forcedTextColor.has_value(); }

    // ---- PDF ----
    // Attaches a PDF document (not owned); drawing goes to its pages.
    void AttachPdf(CPDFDoc* doc, int pageHeight);
    CPDFDoc* GetPdf() const { return m_pPdf; }
    // Starts a page: state reset, the page transform (y flipped at the page
    // height) and the scale to points.
    void BeginPdfPage();
    void FlushPdfPath();
    int GetPageCount() const { return m_nPages; }

private:
    struct CState
    {
        std::shared_ptr<CFontFace> m_pFont;
        std::uint32_t m_textColor = 0;
        unsigned m_nAlign = TA_TOP;
        CPen m_pen;
        CBrush m_brush;
        CPoint m_current;
        std::optional<QRegion> m_clip;
    };

    // Positions of the characters of a text drawn from x at baseline y.
    void DrawTextRun(int x, int baseline, QStringView text, const int* advances, int total);
    // A glyph of a run laid out in visual order (see LayOutComplexRun).
    struct CPlacedGlyph
    {
        int m_nSource = 0;
        std::uint16_t m_nGlyph = 0;
        int m_nX = 0;
        int m_nRise = 0;            // above the baseline
        char32_t m_ch = 0;          // the character it shows (the first of a ligature's)
        QStringView m_ligature;     // all the characters of a glyph that shows several
    };
    // The glyphs of a text that holds right-to-left or joining characters,
    // left to right from x: the line's characters in the order the
    // bidirectional algorithm shows them, each in the room layout gave it,
    // and each word of a joining script in its shaped forms, centred in
    // the room its letters were measured at (the same forms).
    void LayOutComplexRun(int x, QStringView text, const int* advances, std::vector<CPlacedGlyph>& placed);
    void PdfWrite(QByteArrayView text);
    void SetPdfColor(std::uint32_t color, const char* op);
    void ApplyPdfLineWidth();
    void ApplyPdfLineWidth(float width, std::uint32_t color);
    void PdfRect(const CRect& rect, const char* op);
    void PdfTextOut(int x, int y, QStringView text, const int* advances, int total);
    // The font resource of a face's source (its own file or a fallback
    // file, which is always composite), made on first use.
    QString SelectPdfFont(const CFontFace& face, int source, bool composite);
    // A font resource as a text run uses it: the font and its name.
    struct CPdfFontUse
    {
        std::weak_ptr<CFontFace> m_face;    // identifies the face, never locked
        int m_nSource = 0;
        bool m_bComposite = false;
        CPDFFont* m_pFont = nullptr;
        QByteArray m_name;
    };
    // The resource of the selected face's source, found without building
    // its key again when the face was used lately.
    const CPdfFontUse& UsePdfFont(int source, bool composite);

    std::unique_ptr<CQVDCBackend> m_pBackend;
    CState m_state;
    std::vector<CState> m_saved;
    std::optional<std::uint32_t> m_forcedTextColor;

    CPDFDoc* m_pPdf = nullptr;
    QHash<QString, QString> m_fontMap;
    // The fonts text runs used last, the latest first (a few only).
    std::vector<CPdfFontUse> m_fontUses;
    QHash<QString, QString> m_imageMap;
    std::vector<CRect> m_underlines;
    CXform2D m_xformPdf;
    int m_nPageHeight = 0;
    int m_nPages = 0;
    int m_nSaveLevel = 0;
    bool m_bFlushing = false;
    double m_dPointsPerPixelX = 1.0;
    double m_dPointsPerPixelY = 1.0;
    int m_nPdfState = 0;            // 0 none, 1 path open, 2 text object open
    float m_fLineWidth = 0;
    std::uint32_t m_strokeColor = 0;
    std::uint32_t m_fillColor = 0;
};

// The outline metrics of the font selected in a facade; null when none is
// selected.
std::unique_ptr<COutlineTextMetrics> GetOutlineTextMetrics(const CQVDC& dc);

// A PDF number: locale-free, fixed notation (never an exponent), at most
// `significant` significant digits after the integer part is kept whole,
// trailing zeros dropped.
QByteArray FormatPdfReal(double value, int significant);
