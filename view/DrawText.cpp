#include "view/DrawText.h"

#include "document/AppServices.h"
#include "document/PrinterHost.h"
#include "document/FontSpec.h"
#include "document/PipFont.h"
#include "model/TextHelpers.h"
#include "model/Translate.h"
#include "platform/Reporter.h"

#include <QtCore/QHash>
#include <QtCore/QVarLengthArray>
#include <QtGui/QRawFont>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

constexpr char16_t kSymbolSuits[4] = {u'[', u']', u'{', u'}'};
constexpr char kSuitLetters[4] = {'S', 'H', 'D', 'C'};
// The face that draws the solid suit symbols (U+2660, U+2665, U+2666,
// U+2663) when the pip face is not installed.
constexpr const char16_t* kPipFallbackFace = u"DejaVu Sans";

// The process-wide face cache, keyed by face, style, size and resolution.
// Entries are shared with the contexts that use them, so emptying the cache
// never leaves a context with a freed face. It is never destroyed by a
// static destructor: emptying it is a step of the exit.
QHash<QString, std::shared_ptr<CFontFace>>& FaceCache()
{
    static auto* cache = new QHash<QString, std::shared_ptr<CFontFace>>;
    return *cache;
}

// The faces made before, by what made them: a context finds the face of a
// font it asks for without writing out the face cache's key or matching the
// face again. Emptied with the face cache.
struct CMadeFontKey
{
    QString m_strFace;
    int m_nHeight = 0;
    int m_nWeight = 0;
    int m_nDpi = 0;
    int m_nStyle = 0;
    bool m_bItalic = false;
    bool m_bNoAntialias = false;
    bool operator==(const CMadeFontKey&) const = default;
};

size_t qHash(const CMadeFontKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.m_strFace, key.m_nHeight, key.m_nWeight, key.m_nDpi, key.m_nStyle, key.m_bItalic,
                      key.m_bNoAntialias);
}

struct CMadeFont
{
    std::shared_ptr<CFontFace> m_pFace;
    bool m_bPipSubstituted = false;
};

QHash<CMadeFontKey, CMadeFont>& MadeFonts()
{
    static auto* made = new QHash<CMadeFontKey, CMadeFont>;
    return *made;
}

// The last fonts found or made, looked at before the table: a board's
// renderers ask for the same few fonts in turn, and comparing a few values
// costs less than hashing the face name. Emptied with the table.
struct CRecentFont
{
    CMadeFontKey m_key;
    CMadeFont m_font;
};
constexpr std::size_t kRecentFonts = 32;

std::array<CRecentFont, kRecentFonts>& RecentFonts()
{
    static auto* recent = new std::array<CRecentFont, kRecentFonts>;
    return *recent;
}

std::size_t g_nextRecentFont = 0;

const CMadeFont* FindRecentFont(const CMadeFontKey& ask)
{
    for (const CRecentFont& recent : RecentFonts()) {
        const CMadeFontKey& key = recent.m_key;
        if (recent.m_font.m_pFace && key.m_nHeight == ask.m_nHeight && key.m_nWeight == ask.m_nWeight
            && key.m_nDpi == ask.m_nDpi && key.m_nStyle == ask.m_nStyle && key.m_bItalic == ask.m_bItalic
            && key.m_bNoAntialias == ask.m_bNoAntialias
            && key.m_strFace.size() == ask.m_strFace.size()
            && (key.m_strFace.constData() == ask.m_strFace.constData() || key.m_strFace == ask.m_strFace))
            return &recent.m_font;
    }
    return nullptr;
}

void NoteRecentFont(const CMadeFontKey& key, const CMadeFont& font)
{
    RecentFonts()[g_nextRecentFont] = CRecentFont{key, font};
    g_nextRecentFont = (g_nextRecentFont + 1) % kRecentFonts;
}

bool IsSpecialSpace(char16_t ch)
{
    return ch == 0x00A0 || ch == 0x2009 || ch == 0x200A || ch == 0x202F || ch == 0x2060;
}

} // namespace

namespace {

// The font sets of a context gone, emptied, for the next context that puts
// fonts aside: contexts live for one board, and making the sets anew for
// each board measured costs more than the board's other allocations.
std::atomic<void*> g_spareFontSets{nullptr};

} // namespace

CDrawText::CDrawText() = default;

CDrawText::~CDrawText()
{
    ReleaseDCs();
    if (m_bOwnsBase)
        delete m_pBase;
    if (m_pFontSets) {
        for (CFontTable& table : *m_pFontSets) {
            table.Clear();
            table.m_madeFrom = CMadeFrom{};
            table.m_strPipFace = QString();
        }
        delete static_cast<CFontSets*>(g_spareFontSets.exchange(m_pFontSets.release()));
    }
}

void CDrawText::FreeFontFaceCache()
{
    RecentFonts().fill(CRecentFont{});
    MadeFonts().clear();
    FaceCache().clear();
    CFontFileMetrics::FreeCache();
}

int CDrawText::GetFontFaceCacheSize()
{
    return static_cast<int>(FaceCache().size());
}

void CDrawText::SetOutputDC(CQVDC* dc, bool owned)
{
    if (m_pOutput && m_pOutput != dc) {
        if (m_pReference == m_pOutput && !m_pOwnedReference)
            m_pReference = nullptr;
        if (m_bOwnsOutput)
            delete m_pOutput;
    }
    m_pOutput = dc;
    m_bOwnsOutput = owned && dc;
    NoteDevices();
    m_hairline.reset();
    ResetFonts();
}

void CDrawText::SetReferenceDC(std::unique_ptr<CQVDC> dc)
{
    if (dc) {
        if (m_pReference)
            return;
        m_pOwnedReference = std::move(dc);
        m_pReference = m_pOwnedReference.get();
    } else {
        m_pOwnedReference.reset();
        m_pReference = nullptr;
    }
    NoteDevices();
    ResetFonts();
}

void CDrawText::ReleaseDCs()
{
    if (m_bBaselineMode)
        SetBaselineMode(false);
    if (m_pReference == m_pOutput && !m_pOwnedReference)
        m_pReference = nullptr;
    if (m_bOwnsOutput)
        delete m_pOutput;
    m_pOutput = nullptr;
    m_bOwnsOutput = false;
    m_pOwnedReference.reset();
    m_pReference = nullptr;
    NoteDevices();
    m_outputStack.clear();
    m_hairline.reset();
    ResetFonts();
}

void CDrawText::NoteDevices()
{
    // A device's resolution is its backend's, fixed when it is made.
    m_deviceDpi[DEV_OUTPUT] = m_pOutput ? CDpi{m_pOutput->GetDpiX(), m_pOutput->GetDpiY()} : CDpi{};
    m_deviceDpi[DEV_REFERENCE] = m_pReference ? CDpi{m_pReference->GetDpiX(), m_pReference->GetDpiY()} : CDpi{};
}

void CDrawText::ResetFonts()
{
    if (m_pFontSets) {
        for (CFontTable& table : *m_pFontSets)
            table.Clear();
    }
    m_ownFonts.Clear();
    ClearFonts();
}

void CDrawText::ResetForNextLayout()
{
    if (m_bBaselineMode)
        SetBaselineMode(false);
    m_outputStack.clear();
    // The base font may be gone with the last layout: it is not read again.
    // Its fonts are put aside by the values they were made from, to be
    // found again by the next layout's base fonts.
    if (m_bOwnsBase)
        delete m_pBase;
    m_pBase = nullptr;
    m_bOwnsBase = false;
    m_bSymbolBase = false;
    KeepFonts();
    ClearFonts();
    m_tmOutput = CTextMetrics{};
    m_tmReference = CTextMetrics{};
    m_nUnderlinePosition = 0;
    m_nUnderlineThickness = 0;
    m_dpiOutput = CDpi{};
    m_dpiReference = CDpi{};
    m_hairline.reset();
    m_ptCurrent = CPoint{};
    m_pTranslate = nullptr;
    m_bSuppressOutput = false;
    m_nFixedLineHeight = 0;
    m_nTop = 0;
    m_nLine = 0;
    m_nAvailableWidth = 0;
}

void CDrawText::CFontTable::Clear()
{
    // Only the entries asked for since the last reset hold anything.
    for (int device = 0; device < 2; ++device) {
        for (std::uint32_t made = m_nAsked[device]; made != 0; made &= made - 1)
            m_fonts[device][std::countr_zero(made)] = CFontEntry{};
        m_nAsked[device] = 0;
    }
    m_bFailed = false;
    m_bKept = false;
    m_madeFrom.m_bKnown = false;
    m_madeFrom.m_bMixed = false;
}

void CDrawText::ClearFonts()
{
    m_pFonts->Clear();
    m_bMetricsValid = false;
    m_bMetricsPending = false;
}

bool CDrawText::CMadeFrom::Matches(const CFontSpec& spec) const
{
    return m_nSize == spec.GetSize() && m_nWeight == spec.GetWeight() && m_nStyle == spec.GetStyle()
        && m_strFace == spec.GetFaceName();
}

CDrawText::CFontTable* CDrawText::FreeTable()
{
    if (!m_pFontSets) {
        m_pFontSets.reset(static_cast<CFontSets*>(g_spareFontSets.exchange(nullptr)));
        if (!m_pFontSets)
            m_pFontSets = std::make_unique<CFontSets>();
    }
    // The own table and the sets: one of them is in use, or just put aside.
    auto table = [this](std::size_t i) { return i == 0 ? &m_ownFonts : &(*m_pFontSets)[i - 1]; };
    for (std::size_t i = 0; i <= kFontSets; ++i) {
        CFontTable* free = table(i);
        if (free != m_pFonts && !free->m_bKept)
            return free;
    }
    // All put aside: the one put aside longest ago by this turn goes.
    for (;;) {
        CFontTable* oldest = table(m_nNextFontSet);
        m_nNextFontSet = (m_nNextFontSet + 1) % (kFontSets + 1);
        if (oldest != m_pFonts) {
            oldest->Clear();
            return oldest;
        }
    }
}

void CDrawText::KeepFonts()
{
    // Only fonts that were all made are kept: a font that failed is asked
    // for (and reported) again, as after any change of the base font.
    if (!CanKeepFonts())
        return;
    CFontTable& kept = *m_pFonts;
    const CMadeFrom& made = kept.m_madeFrom;
    // One table for a set of values.
    auto sameValues = [&made](const CFontTable& other) { return other.m_bKept && other.m_madeFrom.SameValues(made); };
    if (sameValues(m_ownFonts))
        m_ownFonts.Clear();
    if (m_pFontSets) {
        for (CFontTable& other : *m_pFontSets) {
            if (sameValues(other))
                other.Clear();
        }
    }
    kept.m_bKept = true;
    kept.m_strPipFace = (m_pPipFont ? *m_pPipFont : CPipFont::GetBuiltIn(0)).GetFace();
    if (m_bMetricsPending) {
        // Taken back and put aside again unused: its metrics are still the
        // table's own, the devices its own.
        kept.m_dpiOutput = DeviceDpi(DEV_OUTPUT);
        kept.m_dpiReference = DeviceDpi(DEV_REFERENCE);
    } else {
        kept.m_dpiOutput = m_dpiOutput;
        kept.m_dpiReference = m_dpiReference;
        kept.m_tmOutput = m_tmOutput;
        kept.m_tmReference = m_tmReference;
        kept.m_nUnderlinePosition = m_nUnderlinePosition;
        kept.m_nUnderlineThickness = m_nUnderlineThickness;
    }
    m_pFonts = FreeTable();
    m_bMetricsValid = false;
    m_bMetricsPending = false;
}

bool CDrawText::RestoreFonts()
{
    if (!m_pBase)
        return false;
    const CFontSpec& spec = *m_pBase;
    auto find = [&spec](const CFontTable& table) { return table.m_bKept && table.m_madeFrom.Matches(spec); };
    CFontTable* found = find(m_ownFonts) ? &m_ownFonts : nullptr;
    if (!found && m_pFontSets) {
        for (CFontTable& table : *m_pFontSets) {
            if (find(table)) {
                found = &table;
                break;
            }
        }
    }
    if (!found)
        return false;
    const CPipFont& pip = m_pPipFont ? *m_pPipFont : CPipFont::GetBuiltIn(0);
    if (found->m_strPipFace != pip.GetFace() || !(found->m_dpiOutput == DeviceDpi(DEV_OUTPUT))
        || !(found->m_dpiReference == DeviceDpi(DEV_REFERENCE))) {
        found->Clear();
        return false;
    }
    // The table in use is empty (just taken or cleared): it is free again.
    m_pFonts->Clear();
    found->m_bKept = false;
    m_pFonts = found;
    m_bMetricsValid = false;
    m_bMetricsPending = true;
    return true;
}

CFontSpec* CDrawText::SetFontSpec(CFontSpec* spec, bool owned)
{
    CFontSpec* previous = m_pBase;
    // The fonts in use are those of the new base font when it has the
    // values they were made from (the same font set again, or a copy):
    // they stay, as putting them aside and taking them back would leave
    // them.
    const bool keep = spec && CanKeepFonts() && m_pFonts->m_madeFrom.Matches(*spec)
        && (m_bMetricsPending
            || (m_dpiOutput == DeviceDpi(DEV_OUTPUT) && m_dpiReference == DeviceDpi(DEV_REFERENCE)));
    if (!keep)
        KeepFonts();
    if (m_bOwnsBase && previous != spec) {
        delete previous;
        previous = nullptr;
    }
    m_pBase = spec;
    m_bOwnsBase = owned && spec;
    // A symbol face counts only when it is installed: otherwise its
    // brackets would be drawn as brackets in a stand-in face.
    // The name is looked at once for the faces set one after another.
    if (spec) {
        const QString& face = spec->GetFaceName();
        if (face != m_strSymbolName) {
            m_strSymbolName = face;
            m_bSymbolName = IsSymbolFontName(face);
        }
        m_bSymbolBase = m_bSymbolName && FontFaceResolves(face);
    } else {
        m_bSymbolBase = false;
    }
    if (!keep) {
        ClearFonts();
        RestoreFonts();
    }
    return previous;
}

void CDrawText::SetZoom(double zoom)
{
    if (!std::isfinite(zoom) || zoom <= 0 || zoom == m_dZoom)
        return;
    m_dZoom = zoom;
    m_nZoomPercent = static_cast<int>(std::floor(m_dZoom * 100 + 0.5));
    ResetFonts();
}

void CDrawText::SetPipFont(const CPipFont* pip)
{
    m_pPipFont = pip;
    ResetFonts();
}

void CDrawText::SetNonAntialiased(bool on)
{
    if (on != m_bNonAntialiased) {
        m_bNonAntialiased = on;
        ResetFonts();
    }
}

CDpi CDrawText::ScreenDpi()
{
    return CPrinterHost::Current().GetScreenDPI();
}

void CDrawText::ComputeMetrics()
{
    // Whatever the line grid comes from (the reference metrics, the devices
    // and their resolutions, the zoom) changes only with the metrics made
    // invalid, so it is made again after each new reading of them.
    m_lineGrid.m_bValid = false;
    m_dpiOutput = DeviceDpi(DEV_OUTPUT);
    if (!m_pReference) {
        m_pReference = m_pOutput;
        NoteDevices();
    }
    m_dpiReference = DeviceDpi(DEV_REFERENCE);
    m_bMetricsValid = true;
    if (m_bMetricsPending) {
        // The fonts taken back from a table: their metrics, as made again.
        m_bMetricsPending = false;
        const CFontTable& table = *m_pFonts;
        m_tmOutput = m_pOutput && m_pBase ? table.m_tmOutput : CTextMetrics{};
        m_tmReference = m_pReference && m_pBase ? table.m_tmReference : CTextMetrics{};
        if (m_pOutput && m_pBase) {
            m_nUnderlinePosition = table.m_nUnderlinePosition;
            m_nUnderlineThickness = table.m_nUnderlineThickness;
        }
        return;
    }
    m_tmOutput = CTextMetrics{};
    m_tmReference = CTextMetrics{};
    if (!m_pBase)
        return;
    if (m_pOutput) {
        if (const CFontEntry* entry = CreateFont(0, DEV_OUTPUT)) {
            m_tmOutput = entry->m_pFace->GetTextMetrics();
            m_nUnderlinePosition = entry->m_pFace->GetUnderlineOffset();
            m_nUnderlineThickness = entry->m_pFace->GetUnderlineThickness();
        }
    }
    if (m_pReference) {
        if (const CFontEntry* entry = CreateFont(0, DEV_REFERENCE))
            m_tmReference = entry->m_pFace->GetTextMetrics();
    }
}

void CDrawText::ComputeLineGrid()
{
    CLineGrid& grid = m_lineGrid;
    grid.m_nFixed = m_nFixedLineHeight;
    grid.m_nHeight =
        m_nFixedLineHeight != 0 ? m_nFixedLineHeight : m_tmReference.tmHeight + m_tmReference.tmExternalLeading;
    if (!m_pOutput && !m_pReference) {
        grid.m_nNumerator = 1;
        grid.m_nDenominator = 1;
    } else {
        grid.m_nNumerator = m_dpiOutput.y;
        grid.m_nDenominator = m_dpiReference.y;
    }
    grid.m_nNumerator *= m_nZoomPercent;
    grid.m_nDenominator *= 100;
    grid.m_bUnscaled = grid.m_nNumerator == grid.m_nDenominator && grid.m_nDenominator != 0;
    grid.m_bValid = true;
}

const CDrawText::CFontEntry* CDrawText::MakeFont(int style, int device)
{
    if ((device != DEV_OUTPUT && device != DEV_REFERENCE) || style < 0 || style >= STYLE_COUNT)
        throw std::invalid_argument("CDrawText::CreateFont: device or style out of range");
    UpdateMetrics();
    if (!Device(device))
        throw std::invalid_argument("CDrawText::CreateFont: device not attached");
    CFontTable& table = *m_pFonts;
    CFontEntry& entry = table.m_fonts[device][style];
    table.m_nAsked[device] |= std::uint32_t(1) << style;
    if (entry.m_nFlags & FONT_FAILED)
        return nullptr;
    if (entry.m_nFlags & FONT_CREATED)
        return &entry;
    if (!m_pBase)
        throw std::invalid_argument("CDrawText::CreateFont: no base font");

    CMadeFrom& madeFrom = table.m_madeFrom;
    if (!madeFrom.m_bKnown) {
        madeFrom.m_bKnown = true;
        madeFrom.m_strFace = m_pBase->GetFaceName();
        madeFrom.m_nSize = m_pBase->GetSize();
        madeFrom.m_nWeight = m_pBase->GetWeight();
        madeFrom.m_nStyle = m_pBase->GetStyle();
    } else if (!madeFrom.Matches(*m_pBase)) {
        madeFrom.m_bMixed = true;
    }
    const double zoom = device == DEV_REFERENCE ? 1.0 : m_dZoom;
    CLogFont lf;
    lf.m_nHeight = static_cast<int>(std::trunc(m_pBase->GetSize() * zoom));
    lf.m_nWeight = m_pBase->GetWeight();
    lf.m_bItalic = (m_pBase->GetStyle() & CFontSpec::STYLE_ITALIC) != 0;
    lf.m_strFace = m_pBase->GetFaceName().left(31);
    QString key = lf.m_strFace;
    bool pipSubstituted = false;
    CFontMatch match;
    if (style & STYLE_SYMBOL) {
        const CPipFont& pip = m_pPipFont ? *m_pPipFont : CPipFont::GetBuiltIn(0);
        lf.m_strFace = pip.GetFace().left(31);
        key = lf.m_strFace;
    }
    if (style & STYLE_BOLD)
        lf.m_nWeight = 700;
    if (style & STYLE_ITALIC)
        lf.m_bItalic = true;
    if (style & STYLE_UNDERLINE)
        lf.m_bUnderline = true;
    if (style & STYLE_SUPERSCRIPT)
        lf.m_nHeight = lf.m_nHeight * 7 / 10;
    lf.m_bNoAntialias = m_bNonAntialiased;
    const CDpi dpi = DeviceDpi(device);
    // The styles that change the font beyond its face, weight and slant.
    const int madeStyle = style & (STYLE_SYMBOL | STYLE_UNDERLINE | STYLE_SUPERSCRIPT);
    const CMadeFontKey madeKey{lf.m_strFace, lf.m_nHeight, lf.m_nWeight, dpi.y, madeStyle, lf.m_bItalic,
                               lf.m_bNoAntialias};
    // A board's renderers ask for the same few fonts in turn: the last ones
    // found or made are compared before the face name is hashed.
    if (const CMadeFont* recent = FindRecentFont(madeKey)) {
        entry.m_pFace = recent->m_pFace;
        entry.m_nFlags |= FONT_CREATED | (recent->m_bPipSubstituted ? FONT_PIP_SUBSTITUTED : 0u);
        return &entry;
    }
    if (const auto made = MadeFonts().constFind(madeKey); made != MadeFonts().cend()) {
        NoteRecentFont(madeKey, *made);
        entry.m_pFace = made->m_pFace;
        entry.m_nFlags |= FONT_CREATED | (made->m_bPipSubstituted ? FONT_PIP_SUBSTITUTED : 0u);
        return &entry;
    }
    // The key names the font made, whatever set its weight and slant, so
    // that a bold base font never shares the faces of a regular one.
    if (lf.m_nWeight >= 700)
        key += QStringLiteral(" Bold");
    else if (lf.m_nWeight != 400 && lf.m_nWeight != 0)
        key += QStringLiteral(" W%1").arg(lf.m_nWeight);
    if (lf.m_bItalic)
        key += QStringLiteral(" Italic");
    if (lf.m_bUnderline)
        key += QStringLiteral(" Underline");
    if (style & STYLE_SUPERSCRIPT)
        key += QStringLiteral(" Superscript");
    if (lf.m_bNoAntialias)
        key += QStringLiteral(" NonAntiAliased");
    // " 10.5pt 600dpi": the height in tenths of a point, written without a
    // floating-point conversion (every text block asks for its fonts again).
    const int tenths = lf.m_nHeight;
    key += u' ';
    if (tenths < 0)
        key += u'-';
    key += QString::number(std::abs(tenths / 10));
    key += u'.';
    key += QChar(u'0' + std::abs(tenths % 10));
    key += QLatin1StringView("pt ");
    key += QString::number(dpi.y);
    key += QLatin1StringView("dpi");

    auto& cache = FaceCache();
    std::shared_ptr<CFontFace> face;
    // A face made before is found by its key alone: the match is needed
    // only to make one (fonts are asked for again after every change of the
    // base font). The pip face's key depends on the match.
    if (!(style & STYLE_SYMBOL))
        face = cache.value(key);
    if (!face) {
        match = ResolveFontFace(lf.m_strFace, lf.m_nWeight, lf.m_bItalic);
        if ((style & STYLE_SYMBOL) && !match.m_bResolved) {
            // No pip face installed (no "Cards" face ships with Linux): the
            // suit symbols of DejaVu Sans stand in, silently.
            pipSubstituted = true;
            match = ResolveFontFace(QString::fromUtf16(kPipFallbackFace), lf.m_nWeight, lf.m_bItalic);
            key += QStringLiteral(" Pips");
        }
        face = cache.value(key);
    }
    if (!face) {
        auto made = std::make_shared<CFontFace>();
        QString error;
        if (match.m_strPath.isEmpty() || !made->Init(lf, match, dpi.y, &error)) {
            if (!(entry.m_nFlags & FONT_FAILED)) {
                QString description = QStringLiteral("%1, %2 point").arg(lf.m_strFace).arg(lf.m_nHeight / 10);
                if (lf.m_nWeight > 699)
                    description += QStringLiteral(", Bold");
                if (lf.m_bItalic)
                    description += QStringLiteral(", Italic");
                CReporter::Current().MessageBox(
                    QStringLiteral("Font[%1][%2]: Could not create font: %3").arg(device).arg(style).arg(description),
                    MB_OK | MB_ICONERROR);
            }
            entry.m_nFlags |= FONT_FAILED;
            table.m_bFailed = true;
            return nullptr;
        }
        if (m_bSymbolBase)
            made->ClearCoverage(0x202F);
        face = std::move(made);
        cache.insert(key, face);
    }
    MadeFonts().insert(madeKey, CMadeFont{face, pipSubstituted});
    NoteRecentFont(madeKey, CMadeFont{face, pipSubstituted});
    entry.m_pFace = std::move(face);
    entry.m_nFlags |= FONT_CREATED | (pipSubstituted ? FONT_PIP_SUBSTITUTED : 0u);
    return &entry;
}

int CDrawText::AdvanceLines(int n)
{
    m_nLine += n;
    return GetLineY(m_nLine) + m_nTop;
}

void CDrawText::PushOutput(bool draw)
{
    m_outputStack.push_back(COutputState{draw, m_bSuppressOutput, m_nLine});
    m_bSuppressOutput = m_bSuppressOutput || !draw;
}

void CDrawText::PopOutput()
{
    if (m_outputStack.empty())
        throw std::invalid_argument("CDrawText::PopOutput: empty output stack");
    const COutputState state = m_outputStack.back();
    m_outputStack.pop_back();
    m_bSuppressOutput = state.m_bSuppress;
    if (!state.m_bDraw)
        m_nLine = state.m_nLine;
}

namespace {

QStringView Clip(QStringView text, int length)
{
    if (length < 0 || length > text.size())
        return text;
    return text.first(length);
}

} // namespace

void CDrawText::TextOut(int x, int y, QStringView text, int length, int style)
{
    if (m_bSuppressOutput || !m_pOutput)
        return;
    text = Clip(text, length);
    const CFontEntry* entry = CreateFont(style, DEV_OUTPUT);
    std::shared_ptr<CFontFace> previous;
    if (entry)
        previous = m_pOutput->SelectFont(entry->m_pFace);
    if (style & STYLE_SUPERSCRIPT) {
        const int ascent = entry ? entry->m_pFace->GetTextMetrics().tmAscent : 0;
        y += ascent - m_tmOutput.tmExternalLeading;
        m_pOutput->TextOut(x, y, text);
    } else if (m_bBaselineMode) {
        m_pOutput->TextOut(m_ptCurrent.x, m_ptCurrent.y, text);
        m_ptCurrent.x += m_pOutput->GetTextExtent(text).cx;
    } else {
        m_pOutput->TextOut(x, y, text);
    }
    if (entry)
        m_pOutput->SelectFont(std::move(previous));
}

bool CDrawText::ExtTextOut(QStringView text, const int* advances, int style)
{
    if (m_bSuppressOutput || !m_pOutput)
        return true;
    const CFontEntry* entry = CreateFont(style, DEV_OUTPUT);
    std::shared_ptr<CFontFace> previous;
    if (entry)
        previous = m_pOutput->SelectFont(entry->m_pFace);
    m_pOutput->ExtTextOut(m_ptCurrent.x, m_ptCurrent.y, text, advances);
    long long total = 0;
    for (qsizetype i = 0; advances && i < text.size(); ++i)
        total += advances[i];
    if (!advances)
        total = m_pOutput->GetTextExtent(text).cx;
    m_ptCurrent.x += static_cast<int>(std::clamp<long long>(total, INT_MIN, INT_MAX));
    if (entry)
        m_pOutput->SelectFont(std::move(previous));
    return true;
}

int CDrawText::DrawPlacedText(bool draw, QStringView text)
{
    if (!m_pOutput || text.isEmpty())
        return 0;
    const CFontEntry* entry = CreateFont(0, DEV_OUTPUT);
    if (!entry)
        return 0;
    CFontFace& face = *entry->m_pFace;
    // Kept from call to call: placing a text allocates nothing once they
    // have grown. Nothing placing calls places text again.
    thread_local std::vector<int> advances;
    thread_local QString spaced;
    advances.resize(static_cast<std::size_t>(text.size()));
    // Special spaces are shown as plain ones: the text is copied only when
    // it has one.
    QStringView shown = text;
    long long total = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair's advance goes on its first half.
        const qsizetype at = i;
        const char32_t ch = CFontFace::CodePointAt(text, i);
        const int width = face.Covers(ch) ? face.GetCharWidth(ch) : GetCharWidth(static_cast<int>(ch), 0, DEV_OUTPUT);
        advances[static_cast<std::size_t>(at)] = width;
        for (qsizetype k = at + 1; k <= i; ++k)
            advances[static_cast<std::size_t>(k)] = 0;
        total += width;
        if (ch <= 0xFFFF && IsSpecialSpace(static_cast<char16_t>(ch))) {
            if (shown.data() == text.data()) {
                spaced.resize(text.size());
                std::copy(text.begin(), text.end(), spaced.begin());
                shown = spaced;
            }
            spaced[at] = u' ';
        }
    }
    if (draw)
        ExtTextOut(shown, advances.data(), 0);
    return static_cast<int>(std::clamp<long long>(total, INT_MIN, INT_MAX));
}

CSize CDrawText::GetTextExtent(QStringView text, int length, int style)
{
    if (!m_pOutput)
        return CSize{};
    text = Clip(text, length);
    const CFontEntry* entry = CreateFont(style, DEV_OUTPUT);
    if (!entry)
        return m_pOutput->GetTextExtent(text);
    // What the output measures with the face selected (the face's advances
    // and its height), without selecting it there and back: card and call
    // texts are measured a piece at a time.
    CFontFace* face = entry->m_pFace.get();
    if (!face)
        return CSize{};
    return CSize{face->GetTextWidth(text), face->GetTextMetrics().tmHeight};
}

int CDrawText::ScaleByFontSize(int percent, int device)
{
    if (!m_pBase)
        return 0;
    const CDpi dpi = DeviceDpi(device);
    double value = m_pBase->GetSize() / 10.0 * percent * dpi.x / 72.0;
    if (device == DEV_OUTPUT)
        value *= m_dZoom;
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(value, -2e9, 2e9));
}

const CPipFont& CDrawText::GetPipFont() const
{
    return m_pPipFont ? *m_pPipFont : CPipFont::GetBuiltIn(0);
}

char16_t CDrawText::PipChar(const CFontEntry& entry, int suit) const
{
    if (entry.m_nFlags & FONT_PIP_SUBSTITUTED)
        return kSuitSymbols[suit];
    const CPipFont& pip = m_pPipFont ? *m_pPipFont : CPipFont::GetBuiltIn(0);
    return pip.GetGlyph(suit).unicode();
}

namespace {

// Where a character stands among the four suit glyphs at the start of a pip
// font's glyph text (0-3), or -1. The character is taken as a UTF-16 unit.
qsizetype PipSuitOf(const CPipFont& pip, int ch)
{
    const QStringView glyphs(pip.GetGlyphs());
    return glyphs.first(std::min<qsizetype>(glyphs.size(), 4)).indexOf(QChar(static_cast<char16_t>(ch)));
}

} // namespace

int CDrawText::GetCharWidthInContext(QStringView text, qsizetype i, int style, int device)
{
    qsizetype at = i;
    const char32_t ch = CFontFace::CodePointAt(text, at);
    const CFontEntry* entry = style == STYLE_SYMBOL || !IsJoiningChar(ch) ? nullptr : CreateFont(style, device);
    if (!entry)
        return GetCharWidth(static_cast<int>(ch), style, device);
    return entry->m_pFace->GetCharWidthInContext(text, i);
}

int CDrawText::MeasureChar(int ch, int style, int device)
{
    if (m_bSymbolBase && style == STYLE_SYMBOL && ch >= 0) {
        // Only the four suit positions of the glyph text stand for suits.
        const qsizetype i = PipSuitOf(m_pPipFont ? *m_pPipFont : CPipFont::GetBuiltIn(0), ch);
        if (i >= 0) {
            ch = kSymbolSuits[i];
            style = 0;
        }
    }
    const CFontEntry* entry = CreateFont(style, device);
    if (!entry)
        return 0;
    if (ch < 0) {
        const CTextMetrics& tm = device == DEV_OUTPUT ? m_tmOutput : m_tmReference;
        return (tm.tmHeight + tm.tmExternalLeading) * 3 / 8;
    }
    CFontFace& face = *entry->m_pFace;
    if ((entry->m_nFlags & FONT_PIP_SUBSTITUTED) && style == STYLE_SYMBOL) {
        const qsizetype i = PipSuitOf(m_pPipFont ? *m_pPipFont : CPipFont::GetBuiltIn(0), ch);
        if (i >= 0)
            ch = kSuitSymbols[i];
    }
    const int width = face.GetCharWidth(static_cast<char32_t>(ch));
    if (face.Covers(static_cast<char32_t>(ch)))
        return width;
    int percent = -1;
    switch (ch) {
    case 0x0020: case 0x00A0: percent = 25; break;
    case 0x2009: case 0x202F: percent = 20; break;
    case 0x200A: percent = 8; break;
    case 0x2060: percent = 0; break;
    default: break;
    }
    // A space the face lacks takes a share of the size, but in a fixed-pitch
    // face, where every character has the face's own advance.
    if (percent < 0 || (m_pBase && m_pBase->GetGenericFamily() == u"monospace"))
        return width;
    return ScaleByFontSize(percent, device) / 100;
}

std::uint32_t CDrawText::SuitColor(int suit) const
{
    const int index = COLOR_SPADE + suit;
    std::uint32_t color = suit >= 0 && index < COLOR_COUNT ? CAppServices::Current().GetColor(index) : 0;
    return m_bGrayscale ? ToGrayscale(color) : color;
}

CSize CDrawText::DrawSuitSymbol(int suit, bool color)
{
    if (!m_pOutput)
        return CSize{};
    const bool known = suit >= 0 && suit <= 3;
    // The symbol is one character, drawn from here without a text of its own.
    QChar symbol;
    int style = 0;
    const CFontEntry* entry = nullptr;
    if (!known) {
        // A suit outside 0-3 has no symbol and no colour: "?" in black.
        symbol = u'?';
        entry = CreateFont(0, DEV_OUTPUT);
        color = false;
    } else if (m_bSymbolBase) {
        symbol = QChar(kSymbolSuits[suit]);
        entry = CreateFont(0, DEV_OUTPUT);
    } else {
        style = STYLE_SYMBOL;
        entry = CreateFont(STYLE_SYMBOL, DEV_OUTPUT);
        if (entry)
            symbol = QChar(PipChar(*entry, suit));
    }
    const QStringView glyph(&symbol, 1);
    if (!entry) {
        const QString letter = known ? QString(QChar(kSuitLetters[suit])) : QStringLiteral("?");
        TextOut(m_ptCurrent.x, m_ptCurrent.y, letter, -1, 0);
        return GetTextExtent(letter, -1, 0);
    }
    const std::uint32_t oldColor = m_pOutput->GetTextColor();
    if (color)
        m_pOutput->SetTextColor(SuitColor(suit));
    else if (!known)
        m_pOutput->SetTextColor(0);
    std::shared_ptr<CFontFace> previous = m_pOutput->SelectFont(entry->m_pFace);
    if (!m_bSuppressOutput)
        m_pOutput->TextOut(m_ptCurrent.x, m_ptCurrent.y, glyph);
    const CSize extent = m_pOutput->GetTextExtent(glyph);
    m_ptCurrent.x += extent.cx;
    m_pOutput->SelectFont(std::move(previous));
    m_pOutput->SetTextColor(oldColor);
    (void)style;
    return extent;
}

std::pair<int, int> CDrawText::GetTextInk(QStringView text, bool suitSymbols, int device)
{
    const CFontEntry* base = CreateFont(0, device);
    if (!base || !base->m_pFace)
        return {0, 0};
    double above = 0;
    double below = 0;
    auto add = [&](CFontFace& face, char16_t ch) {
        const std::uint16_t glyph = face.GlyphIndex(ch);
        if (glyph == 0)
            return;
        // Outline boxes grow downwards: their top is minus the height above the baseline.
        const QRectF box = face.GetRawFont().boundingRect(glyph);
        if (box.isEmpty())
            return;
        above = std::max(above, -box.top());
        below = std::max(below, box.bottom());
    };
    for (const QChar ch : text)
        add(*base->m_pFace, ch.unicode());
    const CFontEntry* symbols = !suitSymbols ? nullptr : m_bSymbolBase ? base : CreateFont(STYLE_SYMBOL, device);
    if (symbols && symbols->m_pFace) {
        for (int suit = 0; suit < 4; ++suit)
            add(*symbols->m_pFace, m_bSymbolBase ? kSymbolSuits[suit] : PipChar(*symbols, suit));
    }
    return {static_cast<int>(std::ceil(above)), static_cast<int>(std::ceil(below))};
}

bool CDrawText::SetBaselineMode(bool on)
{
    const bool previous = m_bBaselineMode;
    if (on == previous || !m_pOutput) {
        m_bBaselineMode = on && m_pOutput;
        return previous;
    }
    if (on)
        m_nSavedAlign = m_pOutput->SetTextAlign(TA_BASELINE);
    else
        m_pOutput->SetTextAlign(m_nSavedAlign);
    m_bBaselineMode = on;
    return previous;
}

void CDrawText::MoveTo(int x, int y)
{
    if (m_bSuppressOutput)
        return;
    UpdateMetrics();
    m_ptCurrent = CPoint{x, m_bBaselineMode ? y + m_tmOutput.tmAscent : y};
    if (m_pOutput)
        m_pOutput->MoveTo(m_ptCurrent.x, m_ptCurrent.y);
}

void CDrawText::SizeObjectToText(CBVObject& object)
{
    if (object.m_strLabel.isEmpty()) {
        object.SetSize(0, 0);
    } else {
        const int width = GetTextExtent(object.m_strLabel, -1, object.m_nLabelFlags & (STYLE_COUNT - 1)).cx;
        object.SetSize(width, GetLineY(m_nLine + 1) - GetLineY(m_nLine));
    }
    object.m_dwFlags |= CBVObject::BVF_POSITION | CBVObject::BVF_SIZE;
}

std::optional<CPen> CDrawText::GetHairlinePen()
{
    if (!m_pOutput)
        return std::nullopt;
    if (!m_hairline) {
        CPen pen;
        pen.m_nWidth = MulDiv(1, m_pOutput->GetDpiY(), 300);
        m_hairline = pen;
    }
    return m_hairline;
}

int CDrawText::OutputToReferenceX(int value)
{
    return MulDiv(value, DeviceDpi(DEV_REFERENCE).x, DeviceDpi(DEV_OUTPUT).x);
}

int CDrawText::OutputToReferenceY(int value)
{
    return MulDiv(value, DeviceDpi(DEV_REFERENCE).y, DeviceDpi(DEV_OUTPUT).y);
}

int CDrawText::ReferenceToOutputX(int value)
{
    return MulDiv(value, DeviceDpi(DEV_OUTPUT).x, DeviceDpi(DEV_REFERENCE).x);
}

int CDrawText::ReferenceToOutputY(int value)
{
    return MulDiv(value, DeviceDpi(DEV_OUTPUT).y, DeviceDpi(DEV_REFERENCE).y);
}

QString CardCharText(QChar ch)
{
    switch (ch.unicode()) {
    case u'2': return QStringLiteral("2");
    case u'3': return QStringLiteral("3");
    case u'4': return QStringLiteral("4");
    case u'5': return QStringLiteral("5");
    case u'6': return QStringLiteral("6");
    case u'7': return QStringLiteral("7");
    case u'8': return QStringLiteral("8");
    case u'9': return QStringLiteral("9");
    case u'T': return QStringLiteral("T");
    case u'J': return QStringLiteral("J");
    case u'Q': return QStringLiteral("Q");
    case u'K': return QStringLiteral("K");
    case u'A': return QStringLiteral("A");
    case u't': return QStringLiteral("t");
    case u'j': return QStringLiteral("j");
    case u'q': return QStringLiteral("q");
    case u'k': return QStringLiteral("k");
    case u'a': return QStringLiteral("a");
    case u'x': return QStringLiteral("x");
    case u'?': return QStringLiteral("?");
    default: return QString(ch);
    }
}

QString CourtPhrase(const CTranslate& translate, int court)
{
    const int phrase = CTranslate::PHRASE_JACK + court;
    QString translation = translate.GetTranslation(phrase);
    if (!translation.isEmpty())
        return translation;
    static const QString* const builtIn = new QString[4]{
        CTranslate::BuiltInPhrase(CTranslate::PHRASE_JACK), CTranslate::BuiltInPhrase(CTranslate::PHRASE_JACK + 1),
        CTranslate::BuiltInPhrase(CTranslate::PHRASE_JACK + 2), CTranslate::BuiltInPhrase(CTranslate::PHRASE_JACK + 3)};
    return builtIn[court];
}

namespace {


// Where the card that starts at i ends: at the next blank, or after one
// character ("10" counting as one) in the one-character form.
qsizetype CardEnd(QStringView text, qsizetype i, bool singleChars)
{
    qsizetype end = i + 1;
    if (singleChars) {
        if (text[i] == u'1' && end < text.size() && text[end] == u'0')
            ++end;
    } else {
        while (end < text.size() && !text[end].isSpace())
            ++end;
    }
    return end;
}

// A card as written.
QString CardRaw(QStringView card)
{
    return card.size() == 1 ? CardCharText(card[0]) : card.toString();
}

// A card as shown: a single character in capitals, the court cards as
// their phrases; "?", "x" and longer cards as written.
QString CardShown(const QString& raw, const CTranslate& translate)
{
    static constexpr char kRanks[] = "23456789TJQKA";
    if (raw.size() != 1)
        return raw;
    const char16_t code = raw[0].unicode();
    if (code == u'?' || code == u'x' || code == 0)
        return raw;
    const QString shown =
        code < 128 ? CardCharText(QChar(code >= u'a' && code <= u'z' ? code - u'a' + u'A' : code)) : raw.toUpper();
    const char* rank = shown[0].unicode() < 128 ? std::strchr(kRanks, shown[0].toLatin1()) : nullptr;
    const int index = rank && *rank ? static_cast<int>(rank - kRanks) : -1;
    return index >= 9 && index <= 12 ? CourtPhrase(translate, index - 9) : shown;
}

// A text put together in a buffer on the stack and made once.
class CTextBuffer
{
public:
    void Append(QChar ch) { m_chars.append(ch); }
    void Append(const QString& text) { m_chars.append(text.constData(), text.size()); }
    int Size() const { return static_cast<int>(m_chars.size()); }
    QString Text() const { return m_chars.isEmpty() ? QString() : QString(m_chars.constData(), m_chars.size()); }

private:
    QVarLengthArray<QChar, 64> m_chars;
};

} // namespace

QString CDrawText::CardDisplayText(const QString& text, bool singleChars) const
{
    // Most lines show just as they are written (ranks in capitals, court
    // cards whose phrases are their letters): the text itself is answered,
    // shared, instead of being put together again card by card.
    static constexpr char kCourts[] = "JQKA";
    unsigned courts = 0;
    for (qsizetype i = 0; i < text.size();) {
        const char16_t code = text[i].unicode();
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        const qsizetype end = CardEnd(text, i, singleChars);
        if (end - i == 1 && code != u'?' && code != u'x' && code != 0) {
            if (code >= 128 || (code >= u'a' && code <= u'z'))
                return CardDisplayText(QStringView(text), singleChars);
            switch (code) {
            case u'J': courts |= 1u; break;
            case u'Q': courts |= 2u; break;
            case u'K': courts |= 4u; break;
            case u'A': courts |= 8u; break;
            default: break;
            }
        }
        i = end;
    }
    if (courts == 0)
        return text;
    const CTranslate& translate = m_pTranslate ? *m_pTranslate : CTranslate::GetTranslate();
    for (int court = 0; court < 4; ++court) {
        if ((courts & (1u << court)) && CourtPhrase(translate, court) != QLatin1Char(kCourts[court]))
            return CardDisplayText(QStringView(text), singleChars);
    }
    return text;
}

QString CDrawText::CardDisplayText(QStringView text, bool singleChars) const
{
    const CTranslate& translate = m_pTranslate ? *m_pTranslate : CTranslate::GetTranslate();
    CTextBuffer display;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i].isSpace()) {
            display.Append(text[i++]);
            continue;
        }
        const qsizetype end = CardEnd(text, i, singleChars);
        display.Append(CardShown(CardRaw(text.sliced(i, end - i)), translate));
        i = end;
    }
    return display.Text();
}

void CDrawText::MakeCardObjects(QStringView text, int xOffset, CBVObject& parent, bool singleChars)
{
    const CTranslate& translate = m_pTranslate ? *m_pTranslate : CTranslate::GetTranslate();
    int count = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i].isSpace()) {
            ++i;
        } else {
            i = CardEnd(text, i, singleChars);
            ++count;
        }
    }
    parent.SetChildCount(count);

    // Each card's place in the display text.
    struct CSpan
    {
        int start;
        int end;
    };
    QVarLengthArray<CSpan, 32> spans;
    CTextBuffer buffer;
    int card = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i].isSpace()) {
            buffer.Append(text[i++]);
            continue;
        }
        const qsizetype end = CardEnd(text, i, singleChars);
        CBVObject& child = parent.GetChild(card++);
        child.m_strLabel = CardRaw(text.sliced(i, end - i));
        const QString shown = CardShown(child.m_strLabel, translate);
        const int start = buffer.Size();
        buffer.Append(shown);
        spans.push_back(CSpan{start, buffer.Size()});
        child.SetText(shown);
        i = end;
    }
    const QString display = buffer.Text();
    parent.m_strLabel = display;
    if (display.isEmpty()) {
        parent.m_rect.SetEmptyAt(parent.m_rect.left, parent.m_rect.top);
        return;
    }
    // A card's left and right are the widths of the display text before its
    // start and its end, in the base font as the output measures it: with a
    // font, one pass over the text adds them up.
    const CFontEntry* entry = m_pOutput ? CreateFont(0, DEV_OUTPUT) : nullptr;
    CFontFace* face = entry ? entry->m_pFace.get() : nullptr;
    const int height = face ? face->GetTextMetrics().tmHeight : GetTextExtent(display, -1, 0).cy;
    const int base = parent.m_rect.left + xOffset;
    int measured = 0;       // characters of the display text added up
    int width = 0;
    auto widthTo = [&](int n) {
        if (!face)
            return GetTextExtent(display, n, 0).cx;
        for (; measured < n; ++measured)
            width += face->GetCharWidth(display[measured].unicode());
        return width;
    };
    for (int c = 0; c < parent.GetChildCount(); ++c) {
        CBVObject& child = parent.GetChild(c);
        const CSpan span = spans[c];
        const int left = base + widthTo(span.start);
        const int right = base + widthTo(span.end);
        child.m_rect = CRect{left, parent.m_rect.top, right, parent.m_rect.top + height};
        child.m_rcAlt = child.m_rect;   // the exact text rectangle
        child.m_nId = CBVObject::ID_CARD;
        child.m_dwFlags |= CBVObject::BVF_POSITION | CBVObject::BVF_SIZE | CBVObject::BVF_HITTEST;
    }
    // Every point between two cards belongs to the nearer card.
    for (int c = 0; c + 1 < parent.GetChildCount(); ++c) {
        CBVObject& left = parent.GetChild(c);
        CBVObject& right = parent.GetChild(c + 1);
        const int middle = (left.m_rcAlt.right + right.m_rcAlt.left) / 2;
        left.m_rect.right = middle;
        right.m_rect.left = middle;
    }
}
