#pragma once
// The drawing context through which every renderer of a board part measures
// and draws text. Layout happens in the units of the reference device (the
// printer at 100 %); drawing happens on the output device (screen, printer,
// PDF page, picture), so the screen shows exactly what prints. Fonts are
// derived lazily from one base font: 32 styles on each of the two devices.

#include "document/DocumentHost.h"
#include "view/BVObject.h"
#include "view/FontFace.h"
#include "view/Geometry.h"
#include "view/QVDC.h"

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CFontSpec;
class CPipFont;
class CTranslate;

class CDrawText
{
public:
    // Style bits: an index into the 32 fonts of a device.
    enum : int {
        STYLE_SYMBOL = 1,       // the document's pip font instead of the base face
        STYLE_ITALIC = 2,
        STYLE_BOLD = 4,
        STYLE_UNDERLINE = 8,
        STYLE_SUPERSCRIPT = 16, // height x 7 / 10
        STYLE_COUNT = 32,
    };
    // Devices.
    enum : int { DEV_OUTPUT = 0, DEV_REFERENCE = 1 };
    // Font entry flags.
    enum : unsigned { FONT_CREATED = 1, FONT_FAILED = 2, FONT_PIP_SUBSTITUTED = 4 };
    // Render kinds.
    enum : int { RENDER_SCREEN = 0, RENDER_PRINTER = 1, RENDER_OLE = 2, RENDER_PICTURE = 3 };

    struct CFontEntry
    {
        std::shared_ptr<CFontFace> m_pFace;     // shared with the face cache
        unsigned m_nFlags = 0;
    };

    CDrawText();
    virtual ~CDrawText();
    CDrawText(const CDrawText&) = delete;
    CDrawText& operator=(const CDrawText&) = delete;

    // ---- Devices, fonts and zoom ----
    // Attaches the output device; owned when asked. Resets the fonts.
    void SetOutputDC(CQVDC* dc, bool owned);
    CQVDC* GetOutputDC() const { return m_pOutput; }
    // Attaches a reference device when none is attached (owned); null
    // forgets the reference. Either change resets the fonts.
    void SetReferenceDC(std::unique_ptr<CQVDC> dc);
    CQVDC* GetReferenceDC() const { return m_pReference; }
    // Leaves baseline mode, lets go of both devices and empties the output stack.
    void ReleaseDCs();
    void ResetFonts();
    // Leaves the context as a new one on the same devices, for the next
    // layout: no base font, translation, output stack or line state is left
    // from the last. The fonts put aside for the devices are kept (they are
    // found again by their base font's values), so a run of layouts on one
    // device does not make its fonts again for each.
    void ResetForNextLayout();
    void UpdateMetrics()
    {
        if (!m_bMetricsValid)
            ComputeMetrics();
    }
    // The base font (not owned unless owned is set); returns the previous one.
    CFontSpec* SetFontSpec(CFontSpec* spec, bool owned = false);
    CFontSpec* GetFontSpec() const { return m_pBase; }
    // A new zoom resets the fonts; non-finite or non-positive values are ignored.
    void SetZoom(double zoom);
    double GetZoom() const { return m_dZoom; }
    // The suit-symbol font and phrase table (defaults: the first built-in
    // pip font, the process's table). Not owned.
    void SetPipFont(const CPipFont* pip);
    // The suit-symbol font in use (the built-in default when none is set).
    const CPipFont& GetPipFont() const;
    void SetTranslate(const CTranslate* translate) { m_pTranslate = translate; }
    // Colours drawn as greys (the output's colour switch is off).
    void SetGrayscale(bool gray) { m_bGrayscale = gray; }
    void SetNonAntialiased(bool on);
    bool IsNonAntialiased() const { return m_bNonAntialiased; }
    bool IsSymbolBase() const { return m_bSymbolBase; }

    // The font entry of a style and device, made on first use; null when it
    // cannot be made (reported once until the fonts are reset). A device
    // that is not attached, a style of 32 or more or a missing base font
    // throw std::invalid_argument.
    const CFontEntry* CreateFont(int style, int device)
    {
        // A font made before is answered at once: a text asks for its font
        // once a character.
        if (m_bMetricsValid && (device == DEV_OUTPUT || device == DEV_REFERENCE) && style >= 0 && style < STYLE_COUNT
            && (m_pFonts->m_fonts[device][style].m_nFlags & FONT_CREATED) && Device(device))
            return &m_pFonts->m_fonts[device][style];
        return MakeFont(style, device);
    }

    // ---- Line grid ----
    void GetLineMetrics(int& height, int& numerator, int& denominator)
    {
        const CLineGrid& grid = LineGrid();
        height = grid.m_nHeight;
        numerator = grid.m_nNumerator;
        denominator = grid.m_nDenominator;
    }
    int GetLineY(int n)
    {
        const CLineGrid& grid = LineGrid();
        const long long lines = static_cast<long long>(n) * grid.m_nHeight;
        const int value = static_cast<int>(std::clamp<long long>(lines, INT_MIN, INT_MAX));
        // Output and reference alike (a printer page at 100 %): no scaling.
        if (grid.m_bUnscaled)
            return value;
        return MulDiv(value, grid.m_nNumerator, grid.m_nDenominator);
    }
    int AdvanceLines(int n);
    void PushOutput(bool draw);
    void PopOutput();

    // ---- Text ----
    // length < 0: the whole text; a length beyond the text stops at its end.
    void TextOut(int x, int y, QStringView text, int length, int style);
    bool ExtTextOut(QStringView text, const int* advances, int style);
    int DrawPlacedText(bool draw, QStringView text);
    CSize GetTextExtent(QStringView text, int length, int style);
    int GetCharWidth(int ch, int style, int device)
    {
        // A character of a made font's own table, the common case: its
        // advance at once. Symbols, spaces the face lacks and the rest are
        // measured by MeasureChar.
        if (ch >= 32 && ch < 256 && m_bMetricsValid && (device == DEV_OUTPUT || device == DEV_REFERENCE) && style >= 0
            && style < STYLE_COUNT && style != STYLE_SYMBOL && Device(device)) {
            const CFontEntry& entry = m_pFonts->m_fonts[device][style];
            if ((entry.m_nFlags & FONT_CREATED) && entry.m_pFace->Covers(static_cast<char32_t>(ch)))
                return entry.m_pFace->GetCharWidth(static_cast<char32_t>(ch));
        }
        return MeasureChar(ch, style, device);
    }
    // The width of the character at UTF-16 index i of a text: a letter of
    // a joining script has the width of the form it takes there.
    int GetCharWidthInContext(QStringView text, qsizetype i, int style, int device);
    // Suit 0-3 (spades, hearts, diamonds, clubs); any other suit draws "?"
    // in black.
    CSize DrawSuitSymbol(int suit, bool color);
    // How far the ink of a text reaches above its baseline (first) and below
    // it (second) on a device, in its pixels: the glyph outlines of its
    // characters in the base face and, with suitSymbols, of the four suit
    // symbols as DrawSuitSymbol draws them (a suit line's ink). {0, 0} when
    // no font can be made.
    std::pair<int, int> GetTextInk(QStringView text, bool suitSymbols, int device);
    bool SetBaselineMode(bool on);
    void MoveTo(int x, int y);
    CPoint GetCurrentPosition() const { return m_ptCurrent; }
    void SizeObjectToText(CBVObject& object);
    // A solid black pen 1/300 inch wide; none without an output device.
    std::optional<CPen> GetHairlinePen();
    int OutputToReferenceX(int value);
    int OutputToReferenceY(int value);
    int ReferenceToOutputX(int value);
    int ReferenceToOutputY(int value);
    // Base size in points x percent x horizontal resolution / 72 (x zoom on
    // the output device); the caller divides by 100.
    int ScaleByFontSize(int percent, int device);
    void MakeCardObjects(QStringView text, int xOffset, CBVObject& parent, bool singleChars);
    // The text MakeCardObjects gives the parent as its label, without the
    // objects (for measuring).
    QString CardDisplayText(QStringView text, bool singleChars) const;
    QString CardDisplayText(const QString& text, bool singleChars) const;

    // Empties the process-wide face cache. Faces still held by a context
    // stay alive until it lets go of them.
    static void FreeFontFaceCache();
    static int GetFontFaceCacheSize();

    const CTextMetrics& GetOutputMetrics() const { return m_tmOutput; }
    const CTextMetrics& GetReferenceMetrics() const { return m_tmReference; }

    bool m_bSuppressOutput = false;
    int m_nFixedLineHeight = 0;
    int m_nTop = 0;
    int m_nLine = 0;
    int m_nAvailableWidth = 0;
    int m_nRenderKind = RENDER_SCREEN;

private:
    struct COutputState
    {
        bool m_bDraw;
        bool m_bSuppress;
        int m_nLine;
    };

    CDpi DeviceDpi(int device) const
    {
        if (Device(device))
            return m_deviceDpi[device];
        return ScreenDpi();
    }
    static CDpi ScreenDpi();
    // Takes the resolutions of the devices attached, after any change of them.
    void NoteDevices();
    void ComputeMetrics();
    const CFontEntry* MakeFont(int style, int device);
    int MeasureChar(int ch, int style, int device);
    CQVDC* Device(int device) const { return device == DEV_OUTPUT ? m_pOutput : m_pReference; }
    std::uint32_t SuitColor(int suit) const;
    // The character a pip glyph is drawn and measured as in a font entry.
    char16_t PipChar(const CFontEntry& entry, int suit) const;

    // The line grid (line height and the reference-to-output scale), kept
    // while the metrics, the devices, the zoom and the fixed line height
    // stay: made again after every reading of the metrics.
    struct CLineGrid
    {
        bool m_bValid = false;
        int m_nFixed = 0;           // the fixed line height it was made for
        int m_nHeight = 0;
        int m_nNumerator = 1;
        int m_nDenominator = 1;
        bool m_bUnscaled = false;   // numerator and denominator equal, not 0
    };
    const CLineGrid& LineGrid()
    {
        UpdateMetrics();
        if (!m_lineGrid.m_bValid || m_lineGrid.m_nFixed != m_nFixedLineHeight)
            ComputeLineGrid();
        return m_lineGrid;
    }
    void ComputeLineGrid();
    CLineGrid m_lineGrid;

    bool m_bMetricsValid = false;
    double m_dZoom = 1.0;
    int m_nZoomPercent = 100;       // the zoom in whole percent, rounded
    bool m_bOwnsOutput = false;
    bool m_bOwnsBase = false;
    CFontSpec* m_pBase = nullptr;
    bool m_bBaselineMode = false;
    unsigned m_nSavedAlign = TA_TOP;
    CTextMetrics m_tmOutput;
    CTextMetrics m_tmReference;
    int m_nUnderlinePosition = 0;
    int m_nUnderlineThickness = 0;
    bool m_bSymbolBase = false;
    bool m_bNonAntialiased = false;
    bool m_bGrayscale = false;
    // The last base face name, and whether it names a symbol face.
    QString m_strSymbolName;
    bool m_bSymbolName = false;

    // The base font's values a table's fonts were made from.
    struct CMadeFrom
    {
        bool m_bKnown = false;
        bool m_bMixed = false;      // fonts made from different values
        QString m_strFace;
        int m_nSize = 0;
        int m_nWeight = 0;
        int m_nStyle = 0;
        bool Matches(const CFontSpec& spec) const;
        bool SameValues(const CMadeFrom& other) const
        {
            return m_nSize == other.m_nSize && m_nWeight == other.m_nWeight && m_nStyle == other.m_nStyle
                && m_strFace == other.m_strFace;
        }
    };
    // The fonts of one base font, by device and style, made on first use.
    // Renderers switch between a few document fonts for every board: the
    // tables of the base fonts used before are put aside whole and taken
    // back when a base font of the same values comes again, not made again.
    // Kept only while the devices, zoom, pip font and antialiasing stay.
    struct CFontTable
    {
        CFontEntry m_fonts[2][STYLE_COUNT];
        std::uint32_t m_nAsked[2] = {0, 0};     // per device, a bit for each style asked for
        bool m_bFailed = false;                 // a font asked for could not be made
        CMadeFrom m_madeFrom;
        // Put aside: found again by m_madeFrom's values, the pip face and
        // the devices' resolutions, with the metrics its fonts gave.
        bool m_bKept = false;
        QString m_strPipFace;
        CDpi m_dpiOutput;
        CDpi m_dpiReference;
        CTextMetrics m_tmOutput;
        CTextMetrics m_tmReference;
        int m_nUnderlinePosition = 0;
        int m_nUnderlineThickness = 0;
        // Empties the fonts asked for and forgets the values.
        void Clear();
    };
    static constexpr std::size_t kFontSets = 8;
    using CFontSets = std::array<CFontTable, kFontSets>;
    CFontTable m_ownFonts;
    CFontTable* m_pFonts = &m_ownFonts;         // the table in use: never put aside
    // Fonts taken back from a table hand their metrics over at the next
    // metrics update, as made fonts would: until then the metrics read are
    // those read before the switch.
    bool m_bMetricsPending = false;
    // Made on the first switch: many contexts live for one board.
    std::unique_ptr<CFontSets> m_pFontSets;
    std::size_t m_nNextFontSet = 0;             // the table taken next when none is free
    // Empties the fonts in use, keeping the tables put aside.
    void ClearFonts();
    // True when the fonts in use can be put aside: all were made, from one
    // set of values, and their metrics are known.
    bool CanKeepFonts() const
    {
        return m_pFonts->m_madeFrom.m_bKnown && !m_pFonts->m_madeFrom.m_bMixed && !m_pFonts->m_bFailed
            && (m_bMetricsValid || m_bMetricsPending);
    }
    // Puts the table in use aside (when CanKeepFonts) and takes an empty one.
    void KeepFonts();
    // Takes back the table put aside for the base font's values, when there
    // is one made on these devices with this pip face.
    bool RestoreFonts();
    CFontTable* FreeTable();
    CDpi m_deviceDpi[2];                        // of the devices attached
    CDpi m_dpiOutput;
    CDpi m_dpiReference;
    CQVDC* m_pOutput = nullptr;
    CQVDC* m_pReference = nullptr;
    std::unique_ptr<CQVDC> m_pOwnedReference;
    std::vector<COutputState> m_outputStack;
    std::optional<CPen> m_hairline;
    CPoint m_ptCurrent;
    const CPipFont* m_pPipFont = nullptr;
    const CTranslate* m_pTranslate = nullptr;
};

// A one-character card token (a rank, a court letter in either case, "x" or
// "?") as a shared literal that needs no allocation; anything else is made.
QString CardCharText(QChar ch);
// The phrase of a court card (0 jack - 3 ace) in a table, translated where
// the translation has one: the built-in texts are made once, not per card.
QString CourtPhrase(const CTranslate& translate, int court);
