#pragma once
// The drawing context through which every renderer of a board part measures
// and draws text. Layout happens in the units of the reference device (the
// printer at 100 %); drawing happens on the output device (screen, printer,
// PDF page, picture), so the screen shows exactly what prints. Fonts are
// derived lazily from one base font: 32 styles on each of the two devices.

#include "document/DocumentHost.h"
#include "view/BVObject.h"
#include "view/FontFace.h"
#include "view/QVDC.h"

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <array>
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
            && (m_fonts[device][style].m_nFlags & FONT_CREATED) && Device(device))
            return &m_fonts[device][style];
        return MakeFont(style, device);
    }

    // ---- Line grid ----
    void GetLineMetrics(int& height, int& numerator, int& denominator)
    {
        UpdateMetrics();
        height = m_nFixedLineHeight != 0 ? m_nFixedLineHeight : m_tmReference.tmHeight + m_tmReference.tmExternalLeading;
        if (!m_pOutput && !m_pReference) {
            numerator = 1;
            denominator = 1;
        } else {
            numerator = m_dpiOutput.y;
            denominator = m_dpiReference.y;
        }
        numerator *= m_nZoomPercent;
        denominator *= 100;
    }
    int GetLineY(int n);
    int AdvanceLines(int n);
    void PushOutput(bool draw);
    void PopOutput();

    // ---- Text ----
    // length < 0: the whole text; a length beyond the text stops at its end.
    void TextOut(int x, int y, QStringView text, int length, int style);
    bool ExtTextOut(QStringView text, const int* advances, int style);
    int DrawPlacedText(bool draw, QStringView text);
    CSize GetTextExtent(QStringView text, int length, int style);
    int GetCharWidth(int ch, int style, int device);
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

    CDpi DeviceDpi(int device) const;
    void ComputeMetrics();
    const CFontEntry* MakeFont(int style, int device);
    CQVDC* Device(int device) const { return device == DEV_OUTPUT ? m_pOutput : m_pReference; }
    std::uint32_t SuitColor(int suit) const;
    // The character a pip glyph is drawn and measured as in a font entry.
    char16_t PipChar(const CFontEntry& entry, int suit) const;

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
    CFontEntry m_fonts[2][STYLE_COUNT];
    std::uint32_t m_nFontsAsked[2] = {0, 0};   // per device, a bit for each style asked for

    // The fonts and metrics of base fonts used before on these devices:
    // renderers switch between a few document fonts for every board, and
    // switching back finds the fonts made, not made again. Kept only while
    // the devices, zoom, pip font and antialiasing stay; a base font whose
    // values changed since is made anew.
    struct CFontSet
    {
        const CFontSpec* m_pSpec = nullptr;     // null: the set holds nothing
        QString m_strFace;
        int m_nSize = 0;
        int m_nWeight = 0;
        int m_nStyle = 0;
        QString m_strPipFace;
        CDpi m_dpiOutput;
        CDpi m_dpiReference;
        // The fonts asked for, by device and style: a base font uses few.
        struct CKeptFont
        {
            int m_nDevice = 0;
            int m_nStyle = 0;
            CFontEntry m_entry;
        };
        CKeptFont m_kept[12];
        int m_nKept = 0;
        CTextMetrics m_tmOutput;
        CTextMetrics m_tmReference;
        int m_nUnderlinePosition = 0;
        int m_nUnderlineThickness = 0;
    };
    // The base font's values the fonts in use were made from: a base font
    // changed in place after its fonts were made is not put aside.
    struct CMadeFrom
    {
        bool m_bKnown = false;
        bool m_bMixed = false;      // fonts made from different values
        QString m_strFace;
        int m_nSize = 0;
        int m_nWeight = 0;
        int m_nStyle = 0;
        bool Matches(const CFontSpec& spec) const;
    };
    CMadeFrom m_madeFrom;
    // Fonts taken back from a set hand their metrics over at the next
    // metrics update, as made fonts would: until then the metrics read are
    // those read before the switch.
    bool m_bMetricsPending = false;
    CTextMetrics m_tmPendingOutput;
    CTextMetrics m_tmPendingReference;
    int m_nPendingUnderlinePosition = 0;
    int m_nPendingUnderlineThickness = 0;
    // Made on the first switch: many contexts live for one board.
    std::unique_ptr<std::array<CFontSet, 8>> m_pFontSets;
    std::size_t m_nNextFontSet = 0;             // the set a new base font takes when none is free
    // Empties the fonts in use, keeping the sets put aside.
    void ClearFonts();
    // Puts the fonts in use aside for their base font (when they can be
    // found again); takes back those of the new base font, when kept.
    void StashFonts();
    bool RestoreFonts();
    bool FontSetMatches(const CFontSet& set, const CFontSpec& spec) const;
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
