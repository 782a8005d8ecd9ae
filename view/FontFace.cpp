/*
 * Measures text in one font at one pixel size and finds the glyphs that draw it. Building scales
 * the font file's units to pixels and fills a width table for characters 32 to 255, while other
 * widths, fallback files, raw fonts and shaped words are added on first use. Characters the file
 * lacks are taken from fallback files, and both measuring and glyph lookup go through the same
 * numbered sources. Letters of joining scripts are measured by shaping the whole run they stand
 * in. The cached pixel values hold for one em size, so a build empties them, and initialisation
 * must have succeeded before anything is measured.
 */
#include "view/FontFace.h"

#include <QtGui/QRawFont>

#include <algorithm>
#include <climits>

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
    // A resolution of zero or less counts as 96 dpi, so the em calculation gets a positive value.
    m_nDpiY = dpiY > 0 ? dpiY : 96;
    m_pFile = CFontFileMetrics::ForMatch(match, error);
    // On failure the font and match are already replaced but there is no file, so the face must
    // not be used for measuring.
    if (!m_pFile)
        return false;
    return Build(error);
}

// The em comes first because every scaled value depends on it. The caches are emptied before the
// width loop, since that loop already records fallback files in them through WidthOfMissing.
bool CFontFace::Build(QString* /*error*/)
{
    const CFontFileMetrics& file = *m_pFile;
    const int upem = file.GetUnitsPerEm();
    m_nEm = FontEmPixels(m_lf.m_nHeight, 1.0, m_nDpiY);
    m_tm.tmAscent = ScaleFontUnits(file.GetAscent(), m_nEm, upem);
    m_tm.tmDescent = ScaleFontUnits(file.GetDescent(), m_nEm, upem);
    // Added from the two scaled parts rather than scaled by itself, so ascent and descent fill the
    // height exactly.
    m_tm.tmHeight = m_tm.tmAscent + m_tm.tmDescent;
    m_tm.tmExternalLeading = ScaleFontUnits(file.GetExternalLeading(), m_nEm, upem);
    m_tm.tmAveCharWidth = ScaleFontUnits(file.GetAverageWidth(), m_nEm, upem);
    if (file.HasUnderline()) {
        // The file counts upwards from the baseline, this offset downwards: -200 units in an em of
        // 2000 at 20 pixels gives -2, kept as 2.
        m_nUnderlineOffset = -ScaleFontUnits(file.GetUnderlinePosition(), m_nEm, upem);
        m_nUnderlineThickness = std::max(1, ScaleFontUnits(file.GetUnderlineThickness(), m_nEm, upem));
    } else {
        m_nUnderlineOffset = 1;
        m_nUnderlineThickness = 1;
    }
    m_otherWidths.clear();
    m_fallbacks.clear();
    m_fallbackOf.clear();
    m_shapedWords.clear();
    m_pRawFont.reset();
    for (int ch = 32; ch < 256; ++ch) {
        const auto c = static_cast<char32_t>(ch);
        // Character 32 goes to entry 0 and 255 to entry 223. A symbol-encoded file answers for
        // itself even where it has no glyph, so no fallback is asked for it.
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

// A fallback's advance is scaled with that file's own units per em, which can differ from this
// face's, but to the same pixel em. When no fallback has the character, the advance the face's own
// file reports is used.
int CFontFace::WidthOfMissing(char32_t ch)
{
    if (IsInvisibleControl(ch))
        return 0;
    const int source = FallbackSource(ch);
    const CFontFileMetrics& file = *GetSourceFile(source == SOURCE_NONE ? SOURCE_OWN : source);
    return ScaleFontUnits(file.CharAdvance(ch), m_nEm, file.GetUnitsPerEm());
}

// Finds the fallback file for a character and remembers the answer, including that there is none,
// so the search runs once per character. Sources count from 1: source 1 is m_fallbacks[0].
int CFontFace::FallbackSource(char32_t ch)
{
    if (auto it = m_fallbackOf.find(ch); it != m_fallbackOf.end())
        return it->second;
    int source = SOURCE_NONE;
    if (auto file = FallbackFontFile(m_lf.m_strFace, m_lf.m_nWeight, m_lf.m_bItalic, ch)) {
        const auto known = std::find_if(m_fallbacks.begin(), m_fallbacks.end(),
                                        [&](const CFallback& fallback) { return fallback.m_pFile == file; });
        // Taken before the push, which may invalidate the iterator. With two files known and a new
        // one found, the result is 3, and the push then puts the file at index 2.
        source = static_cast<int>(known - m_fallbacks.begin()) + 1;
        if (known == m_fallbacks.end())
            m_fallbacks.push_back(CFallback{std::move(file), nullptr});
    }
    m_fallbackOf.emplace(ch, source);
    return source;
}

// The order matters: symbol fonts never fall back, and invisible controls are given no glyph even
// if the file has one, matching the zero width in WidthOfMissing.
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

// Any number outside the fallback list gives the face's own file. The reference may point into
// m_fallbacks, so it must not be held across a FallbackSource call, which can grow that list.
const std::shared_ptr<const CFontFileMetrics>& CFontFace::GetSourceFile(int source) const
{
    if (source > 0 && static_cast<std::size_t>(source) <= m_fallbacks.size())
        return m_fallbacks[static_cast<std::size_t>(source) - 1].m_pFile;
    return m_pFile;
}

void CFontFace::ClearCoverage(char32_t ch)
{
    // One bit per character up to 0xFFFF: for 0x41 that is bit 1 of byte 8. Higher characters have
    // no bit and are ignored.
    if (ch <= 0xFFFF && !m_coverage.empty())
        m_coverage[ch >> 3] &= static_cast<std::uint8_t>(~(1u << (ch & 7)));
}

COutlineTextMetrics CFontFace::GetOutlineTextMetrics() const
{
    COutlineTextMetrics otm;
    otm.otmEMSquare = m_pFile->GetUnitsPerEm();
    // Turned back to the upward direction. The underline values are in pixels here, while the em
    // square stays in font units.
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
    if (!raw) {
        // The file's bytes are shared by every face drawn with it.
        raw = std::make_unique<QRawFont>();
        // The size is raised to at least 1 pixel. A font that fails to load is kept too, so
        // loading is not tried again until the next build.
        raw->loadFromData(FontFileBytes(GetSourceFile(source)->GetPath()), std::max(m_nEm, 1), QFont::PreferNoHinting);
    }
    return *raw;
}

// ---- Joining scripts ----------------------------------------------------------------

int CFontFace::JoiningSource(char32_t ch)
{
    if (!IsJoiningChar(ch) || m_pFile->IsSymbolEncoding())
        return SOURCE_NONE;
    return GlyphOf(ch).m_nSource;
}

// Returns the half-open range of joining characters around i that come from the same source, or
// {i, i} when the one at i does not join. A change of source ends the run because a word is shaped
// with a single file. The index i must be the first unit of its character; CodePointAt moves its
// index to the last.
std::pair<qsizetype, qsizetype> CFontFace::JoiningWordAt(QStringView text, qsizetype i, int* source)
{
    qsizetype at = i;
    const int own = JoiningSource(CodePointAt(text, at));
    *source = own;
    if (own == SOURCE_NONE)
        return {i, i};
    qsizetype first = i;
    while (first > 0) {
        // Steps back a whole character: from 6, with a surrogate pair at 4 and 5, it goes to 4.
        qsizetype before = first - 1;
        if (QChar::isLowSurrogate(text[before].unicode()) && before > 0)
            --before;
        qsizetype probe = before;
        if (JoiningSource(CodePointAt(text, probe)) != own)
            break;
        first = before;
    }
    qsizetype end = at + 1;
    while (end < text.size()) {
        qsizetype probe = end;
        if (JoiningSource(CodePointAt(text, probe)) != own)
            break;
        end = probe + 1;
    }
    return {first, end};
}

// The returned reference lasts only until the table is emptied, which happens when a new word
// arrives with 1024 kept, so use it before shaping another word.
const CFontFace::CShapedWord& CFontFace::ShapeWord(QStringView word, int source)
{
    QString key;
    key.reserve(word.size() + 1);
    // The source leads the key, so the same letters shaped with two files get separate entries.
    key += QChar(static_cast<char16_t>(u'0' + source));
    key += word;
    if (const auto found = m_shapedWords.find(key); found != m_shapedWords.end())
        return found->second;
    // Kept for the words of a few pages; a face lives as long as its layout.
    if (m_shapedWords.size() >= 1024)
        m_shapedWords.clear();
    CShapedWord shaped;
    shaped.m_nSource = source;
    shaped.m_advances.assign(static_cast<std::size_t>(word.size()), 0);
    const CFontFileMetrics& file = *GetSourceFile(source);
    const int upem = file.GetUnitsPerEm();
    const bool rightToLeft = IsRightToLeftChar(word.isEmpty() ? 0 : word[0].unicode());
    shaped.m_glyphs = ShapeText(file, word, rightToLeft);
    if (shaped.m_glyphs.empty() && !word.isEmpty()) {
        // The file cannot be shaped: the letters as they are, one by one.
        for (qsizetype i = 0; i < word.size(); ++i) {
            const qsizetype at = i;
            const char32_t ch = CodePointAt(word, i);
            shaped.m_glyphs.push_back(CShapedGlyph{file.GlyphIndex(ch), file.CharAdvance(ch), 0, 0, at});
        }
        // Puts the last letter first for drawing from left to right; each cluster still names its
        // letter's place in the text.
        if (rightToLeft)
            std::reverse(shaped.m_glyphs.begin(), shaped.m_glyphs.end());
    }
    // Device pixels by the shared rule, glyph by glyph: drawing places each
    // glyph by the same numbers layout adds up.
    for (CShapedGlyph& glyph : shaped.m_glyphs) {
        glyph.m_nAdvance = ScaleFontUnits(glyph.m_nAdvance, m_nEm, upem);
        glyph.m_nOffsetX = ScaleFontUnits(glyph.m_nOffsetX, m_nEm, upem);
        glyph.m_nOffsetY = ScaleFontUnits(glyph.m_nOffsetY, m_nEm, upem);
        // A glyph's advance is credited to the text index of its cluster. If one glyph stands for
        // the letters at 2 and 3 with cluster 2, entry 2 gets the whole advance and entry 3 stays
        // 0, so the entries still add up to m_nWidth.
        const auto cluster = static_cast<std::size_t>(std::clamp<qsizetype>(glyph.m_nCluster, 0, word.size() - 1));
        shaped.m_advances[cluster] += glyph.m_nAdvance;
        shaped.m_nWidth += glyph.m_nAdvance;
    }
    return m_shapedWords.emplace(std::move(key), std::move(shaped)).first->second;
}

// Fills one entry per UTF-16 unit, so advances needs room for text.size() values. The second half
// of a surrogate pair gets 0, and the entries can simply be summed.
void CFontFace::GetAdvances(QStringView text, int* advances)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype at = i;
        const char32_t ch = CodePointAt(text, i);
        for (qsizetype k = at; k <= i; ++k)
            advances[k] = 0;
        int source = SOURCE_NONE;
        if (ch >= 0x0600 && IsJoiningChar(ch)) {
            const auto [first, end] = JoiningWordAt(text, at, &source);
            if (source != SOURCE_NONE) {
                const CShapedWord& word = ShapeWord(text.sliced(first, end - first), source);
                for (qsizetype k = first; k < end; ++k)
                    advances[k] = word.m_advances[static_cast<std::size_t>(k - first)];
                // The loop's own increment then lands on end, so a word is shaped once and not
                // again for each letter.
                i = end - 1;
                continue;
            }
        }
        advances[at] = GetCharWidth(ch);
    }
}

// Follows the same rules as GetAdvances for a single character, whose first unit must be at i. A
// letter merged into a neighbour's glyph can have width 0.
int CFontFace::GetCharWidthInContext(QStringView text, qsizetype i)
{
    qsizetype at = i;
    const char32_t ch = CodePointAt(text, at);
    if (ch < 0x0600 || !IsJoiningChar(ch))
        return GetCharWidth(ch);
    int source = SOURCE_NONE;
    const auto [first, end] = JoiningWordAt(text, i, &source);
    if (source == SOURCE_NONE)
        return GetCharWidth(ch);
    return ShapeWord(text.sliced(first, end - first), source).m_advances[static_cast<std::size_t>(i - first)];
}

int CFontFace::GetShapedTextWidth(QStringView text)
{
    std::vector<int> advances(static_cast<std::size_t>(text.size()));
    GetAdvances(text, advances.data());
    // Summed in a wider type and clamped, so a very long text gives INT_MAX instead of
    // overflowing; an empty one gives 0.
    long long width = 0;
    for (const int advance : advances)
        width += advance;
    return static_cast<int>(std::clamp<long long>(width, INT_MIN, INT_MAX));
}
