#include "view/FontFace.h"

#include <QtGui/QRawFont>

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
    for (int ch = 32; ch < 256; ++ch)
        m_widths[static_cast<std::size_t>(ch - 32)] = ScaleFontUnits(file.CharAdvance(static_cast<char32_t>(ch)), m_nEm, upem);
    m_coverage = file.GetCoverage();
    m_otherWidths.clear();
    m_pRawFont.reset();
    return true;
}

int CFontFace::GetOtherWidth(char32_t ch)
{
    if (auto it = m_otherWidths.find(ch); it != m_otherWidths.end())
        return it->second;
    const int width = ScaleFontUnits(m_pFile->CharAdvance(ch), m_nEm, m_pFile->GetUnitsPerEm());
    m_otherWidths.emplace(ch, width);
    return width;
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

const QRawFont& CFontFace::GetRawFont()
{
    if (!m_pRawFont) {
        m_pRawFont = std::make_unique<QRawFont>(m_pFile->GetPath(), std::max(m_nEm, 1), QFont::PreferNoHinting);
    }
    return *m_pRawFont;
}
