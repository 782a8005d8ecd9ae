#include "view/FontFace.h"

#include <QtGui/QRawFont>

#include <algorithm>

CFontFace::CFontFace() = default;

CFontFace::~CFontFace() = default;

bool CFontFace::Init(const CLogFont& font, int dpiY, QString* error)
{
    return Init(font, ResolveFontFace(font.m_strFace, font.m_nWeight, font.m_bItalic), dpiY, error);
}

bool CFontFace::Init(const CLogFont& font, const CFontMatch& match, int dpiY, QString* error)
{
    m_lf = font;
    m_match = match;
    m_nDpiY = dpiY > 0 ? dpiY : 96;
    m_pFile = CFontFileMetrics::ForMatch(match, error);
    if (!m_pFile)
        return false;
    return Build(error);
}

bool CFontFace::Build(QString* /*error*/)
{
    const CFontFileMetrics& file = *m_pFile;
    const int upem = file.GetUnitsPerEm();
    m_nEm = FontEmPixels(m_lf.m_nHeight, 1.0, m_nDpiY);
    m_tm.tmAscent = ScaleFontUnits(file.GetAscent(), m_nEm, upem);
    m_tm.tmDescent = ScaleFontUnits(file.GetDescent(), m_nEm, upem);
    m_tm.tmHeight = m_tm.tmAscent + m_tm.tmDescent;
    m_tm.tmExternalLeading = ScaleFontUnits(file.GetExternalLeading(), m_nEm, upem);
    m_tm.tmAveCharWidth = ScaleFontUnits(file.GetAverageWidth(), m_nEm, upem);
    if (file.HasUnderline()) {
        m_nUnderlineOffset = -ScaleFontUnits(file.GetUnderlinePosition(), m_nEm, upem);
        m_nUnderlineThickness = std::max(1, ScaleFontUnits(file.GetUnderlineThickness(), m_nEm, upem));
    } else {
        m_nUnderlineOffset = 1;
        m_nUnderlineThickness = 1;
    }
    m_otherWidths.clear();
    m_fallbacks.clear();
    m_fallbackOf.clear();
    m_pRawFont.reset();
    for (int ch = 32; ch < 256; ++ch) {
        const auto c = static_cast<char32_t>(ch);
        m_widths[static_cast<std::size_t>(ch - 32)] =
            file.GlyphIndex(c) != 0 || file.IsSymbolEncoding() ? ScaleFontUnits(file.CharAdvance(c), m_nEm, upem)
                                                               : WidthOfMissing(c);
    }
    m_coverage = file.GetCoverage();
    return true;
}

int CFontFace::GetOtherWidth(char32_t ch)
{
    if (auto it = m_otherWidths.find(ch); it != m_otherWidths.end())
        return it->second;
    const int width = m_pFile->GlyphIndex(ch) != 0 || m_pFile->IsSymbolEncoding()
        ? ScaleFontUnits(m_pFile->CharAdvance(ch), m_nEm, m_pFile->GetUnitsPerEm())
        : WidthOfMissing(ch);
    m_otherWidths.emplace(ch, width);
    return width;
}

int CFontFace::WidthOfMissing(char32_t ch)
{
    if (IsInvisibleControl(ch))
        return 0;
    const int source = FallbackSource(ch);
    const CFontFileMetrics& file = *GetSourceFile(source == SOURCE_NONE ? SOURCE_OWN : source);
    return ScaleFontUnits(file.CharAdvance(ch), m_nEm, file.GetUnitsPerEm());
}

int CFontFace::FallbackSource(char32_t ch)
{
    if (auto it = m_fallbackOf.find(ch); it != m_fallbackOf.end())
        return it->second;
    int source = SOURCE_NONE;
    if (auto file = FallbackFontFile(m_lf.m_strFace, m_lf.m_nWeight, m_lf.m_bItalic, ch)) {
        const auto known = std::find_if(m_fallbacks.begin(), m_fallbacks.end(),
                                        [&](const CFallback& fallback) { return fallback.m_pFile == file; });
        source = static_cast<int>(known - m_fallbacks.begin()) + 1;
        if (known == m_fallbacks.end())
            m_fallbacks.push_back(CFallback{std::move(file), nullptr});
    }
    m_fallbackOf.emplace(ch, source);
    return source;
}

CFontFace::CGlyph CFontFace::GlyphOf(char32_t ch)
{
    if (m_pFile->IsSymbolEncoding())
        return CGlyph{SOURCE_OWN, m_pFile->GlyphIndex(ch)};
    if (IsInvisibleControl(ch))
        return CGlyph{};
    if (const std::uint16_t glyph = m_pFile->GlyphIndex(ch))
        return CGlyph{SOURCE_OWN, glyph};
    const int source = FallbackSource(ch);
    if (source == SOURCE_NONE)
        return CGlyph{};
    return CGlyph{source, GetSourceFile(source)->GlyphIndex(ch)};
}

const std::shared_ptr<const CFontFileMetrics>& CFontFace::GetSourceFile(int source) const
{
    if (source > 0 && static_cast<std::size_t>(source) <= m_fallbacks.size())
        return m_fallbacks[static_cast<std::size_t>(source) - 1].m_pFile;
    return m_pFile;
}

void CFontFace::ClearCoverage(char32_t ch)
{
    if (ch <= 0xFFFF && !m_coverage.empty())
        m_coverage[ch >> 3] &= static_cast<std::uint8_t>(~(1u << (ch & 7)));
}

COutlineTextMetrics CFontFace::GetOutlineTextMetrics() const
{
    COutlineTextMetrics otm;
    otm.otmEMSquare = m_pFile->GetUnitsPerEm();
    otm.otmsUnderscorePosition = -m_nUnderlineOffset;
    otm.otmsUnderscoreSize = m_nUnderlineThickness;
    otm.otmfsType = m_pFile->GetFsType();
    otm.otmItalicAngle = m_pFile->GetItalicAngle();
    otm.otmpFamilyName = m_pFile->GetFamilyName();
    otm.otmpFaceName = m_pFile->GetFullName();
    otm.otmpStyleName = m_pFile->GetStyleName();
    otm.otmpFullName = m_pFile->GetFullName();
    return otm;
}

const QRawFont& CFontFace::GetRawFont(int source)
{
    std::unique_ptr<QRawFont>& raw = source > 0 && static_cast<std::size_t>(source) <= m_fallbacks.size()
        ? m_fallbacks[static_cast<std::size_t>(source) - 1].m_pRawFont
        : m_pRawFont;
    if (!raw)
        raw = std::make_unique<QRawFont>(GetSourceFile(source)->GetPath(), std::max(m_nEm, 1), QFont::PreferNoHinting);
    return *raw;
}
