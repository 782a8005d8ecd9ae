#include "view/TextLayoutState.h"

#include "document/AppServices.h"
#include "document/FontSpec.h"
#include "document/PipFont.h"
#include "model/TextHelpers.h"
#include "view/DrawText.h"
#include "view/SpellQueue.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <typeinfo>

#include <sys/mman.h>

CSpellChecker::~CSpellChecker() = default;
CPartialLayoutCompleter::~CPartialLayoutCompleter() = default;

thread_local int CTextLayoutState::s_nHoldPartial = 0;
CPartialLayoutCompleter* CTextLayoutState::s_pCompleter = nullptr;

QStringList CTextLayoutEnv::DefaultRankStrings()
{
    // One list shared by every layout's options: a document makes a layout
    // for each text of each board.
    static const QStringList ranks{QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("Q"), QStringLiteral("J"),
            QStringLiteral("10"), QStringLiteral("T"), QStringLiteral("9"), QStringLiteral("8"),
            QStringLiteral("7"), QStringLiteral("6"), QStringLiteral("5"), QStringLiteral("4"),
            QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("x"), QStringLiteral("X")};
    return ranks;
}

namespace {

struct CTag
{
    const char* name;
    std::uint16_t bit;
};
constexpr CTag kTags[3] = {{"b", CTextLayoutState::FMT_BOLD}, {"i", CTextLayoutState::FMT_ITALIC},
                           {"u", CTextLayoutState::FMT_UNDERLINE}};

constexpr char16_t kSuitLetters[4] = {u'S', u'H', u'D', u'C'};
constexpr char16_t kSymbolBaseSuits[4] = {u'[', u']', u'{', u'}'};

bool IsAlnum(char16_t ch)
{
    return QChar(ch).isLetterOrNumber();
}

int Clamp64(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// Device resolutions of a context: output and reference.
struct CScale
{
    int outDpi = 96;
    int refDpi = 96;
    double zoom = 1.0;
    bool identity = true;

    explicit CScale(CDrawText& dc)
    {
        dc.UpdateMetrics();
        if (CQVDC* out = dc.GetOutputDC())
            outDpi = out->GetDpiX();
        if (CQVDC* ref = dc.GetReferenceDC())
            refDpi = ref->GetDpiX();
        else
            refDpi = outDpi;
        zoom = dc.GetZoom();
        identity = dc.m_nRenderKind == CDrawText::RENDER_PRINTER;
    }
    // Layout units to output units.
    int Out(long long v) const
    {
        if (identity)
            return Clamp64(v);
        return Clamp64(std::llround(static_cast<double>(v) * outDpi / refDpi * zoom));
    }
};

// Asks the system for large pages over the whole 2 MB pages of a buffer
// about to be filled: the records of a long text take hundreds of
// megabytes, and a fresh 4 KB page costs microseconds (on a virtual machine
// tens of them) where a 2 MB one costs little more. The system may decline.
void AdviseLargePages(void* data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kLargePage = 2u << 20;
    const auto first = (reinterpret_cast<std::uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kLargePage - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// Whether two texts are equal; the same shared text answers at once (a
// face name kept from the font it was read from).
bool SameText(const QString& a, const QString& b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// Whether a text is the decimal form of a number (as QString::number
// writes it), without making that form.
bool IsNumberText(QStringView text, int value)
{
    char16_t digits[12];
    int at = 12;
    long long v = value;
    const bool negative = v < 0;
    if (negative)
        v = -v;
    do {
        digits[--at] = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative)
        digits[--at] = u'-';
    return text == QStringView(digits + at, 12 - at);
}

// ParseTextTag: after the "<" at pos; on success sets or clears the tag's
// bit, moves pos to the ">" and returns true.
bool ParseTextTag(QStringView markup, qsizetype& pos, std::uint16_t& format)
{
    qsizetype i = pos + 1;
    bool closing = false;
    if (i < markup.size() && markup[i] == u'/') {
        closing = true;
        ++i;
    }
    QString name;
    while (i < markup.size()) {
        const char16_t ch = markup[i].unicode();
        if (ch == u'>')
            break;
        if (!IsAlnum(ch) || ch > 0x7F || name.size() == 4)
            return false;
        name.append(QChar(ch));
        ++i;
    }
    if (i >= markup.size())
        return false;
    for (const CTag& tag : kTags) {
        if (name.compare(QLatin1String(tag.name), Qt::CaseInsensitive) == 0) {
            if (closing)
                format &= static_cast<std::uint16_t>(~tag.bit);
            else
                format |= tag.bit;
            pos = i;
            return true;
        }
    }
    return false;
}

} // namespace

CTextLayoutState::CTextLayoutState(CTextLayout& owner) : m_layout(owner)
{
    Reset();
}

CTextLayoutState::~CTextLayoutState()
{
    // The background check must not reach a layout that is gone.
    if (CSpellQueue* queue = CSpellQueue::Current())
        queue->Remove(m_layout);
}

CTextLayoutState& CTextLayoutState::Of(CTextLayout& layout)
{
    // The class is final: comparing the exact type answers what a cast
    // through the hierarchy would, for every block of every board.
    if (CTextLayoutStateBase* base = layout.m_pState.get(); base && typeid(*base) == typeid(CTextLayoutState)) {
        CTextLayoutState& state = static_cast<CTextLayoutState&>(*base);
        if (state.m_bPartial && s_nHoldPartial == 0) {
            // Whoever reads the records gets the whole text: the view lays
            // it out whole (and its pages); without one, it is parsed whole
            // and laid out by the next layout.
            if (s_pCompleter)
                s_pCompleter->CompletePartialLayouts();
            state.FinishPartialParse();
        }
        return state;
    }
    layout.m_pState = std::make_unique<CTextLayoutState>(layout);
    return static_cast<CTextLayoutState&>(*layout.m_pState);
}

CTextLayoutState* CTextLayoutState::Find(CTextLayout& layout)
{
    CTextLayoutStateBase* base = layout.m_pState.get();
    return base && typeid(*base) == typeid(CTextLayoutState) ? static_cast<CTextLayoutState*>(base) : nullptr;
}

void CTextLayoutState::Reset()
{
    ++m_nRecordEdits;
    m_bPartial = false;
    m_strPartialMarkup.clear();
    if (CSpellQueue* queue = CSpellQueue::Current())
        queue->Remove(m_layout);
    ForgetPrinterExtent();
    ForgetParse();
    ForgetLaidOut();
    m_chars.clear();
    m_nDrawnRecords = 0;
    m_bDrawnKnown = false;
    m_screenChange = CScreenChange{};
    ForgetMeasures();
    m_lineOffsets.clear();
    m_drawnLineOffsets.clear();
    m_metrics = {};
    m_nCaretHeight = 0;
    m_strPrinterName.clear();
    m_strFontFace.clear();
    m_nFontSize = m_nFontWeight = m_nFontStyle = 0;
    m_nLayoutWidth = 0;
    m_dZoom = -1.0;
    m_bLaidOut = false;
    m_nScreenHeight = m_nDrawnHeight = m_nDrawnRight = 0;
    m_bVisibleLinesOnly = false;
    m_nLastLine = -1;
    m_nTextIndex = m_layout.m_nKind;
    m_nCentringWidth = 0;
    m_bSpelling = true;
    m_bSpellingComplete = true;
    m_bFixedCells = false;
    m_nExtraLeftOffset = 0;
    m_nIndentWidth = m_nIndentHeight = 0;
    m_strBreakChars = QStringLiteral(" -");
    m_nMaxLines = 0;
    m_nMisspelled = 0;
}

// ---------------------------------------------------------------- parsing

void CTextLayoutState::InsertRecord(int at, char16_t ch, std::uint16_t format, std::uint16_t flags)
{
    CChar c;
    c.m_ch = ch;
    c.m_nFormat = format;
    c.m_nFlags = flags;
    ForgetPrinterExtent();
    ForgetParse();
    m_chars.insert(m_chars.begin() + at, c);
}

void CTextLayoutState::ClampSelection(CTextSelection& sel) const
{
    const int last = std::max(0, static_cast<int>(m_chars.size()) - 1);
    sel.m_nAnchor = std::clamp(sel.m_nAnchor, 0, last);
    sel.m_nCaret = std::clamp(sel.m_nCaret, 0, last);
    // Never leave a caret between the halves of a surrogate pair.
    auto fix = [this](int& p) {
        if (p > 0 && p < static_cast<int>(m_chars.size()) && QChar::isLowSurrogate(m_chars[p].m_ch) &&
            QChar::isHighSurrogate(m_chars[p - 1].m_ch))
            --p;
    };
    fix(sel.m_nAnchor);
    fix(sel.m_nCaret);
}

void CTextLayoutState::SetText(CDrawText* dc, QStringView markup, int centringWidth, bool hardNewlines,
                               int indentWidth, int indentHeight)
{
    ++m_nRecordEdits;
    m_nCentringWidth = centringWidth;
    m_nIndentWidth = indentWidth;
    m_nIndentHeight = indentHeight;
    m_nTextIndex = m_layout.m_nKind;
    if (dc)
        ComputeLineMetrics(*dc);
    // Laid out below as a whole, if at all.
    ForgetLaidOut();
    // The printer's extent of the layout as it stands, should it only move.
    CPrinterExtent extent = m_printerExtent;
    ForgetPrinterExtent();
    const bool symbolFont = SymbolFontOn(dc);
    if (dc && IsParseOf(markup, hardNewlines, symbolFont) && ShiftReflow(*dc)) {
        // Only the extra left offset changed, and no line wraps otherwise.
        RememberValidity(*dc);
        m_bLaidOut = true;
        m_layout.m_nLaidOut = 1;
        // The lines, their offsets and the printer's advances (the layout's
        // own, unless justified lines stretch to the offset) are as they
        // were: measured for the printer the layout reaches as far from its
        // left as before, at the new offset.
        if (extent.m_bValid && !extent.m_bJustify) {
            extent.m_nExtraLeftOffset = m_nExtraLeftOffset;
            m_printerExtent = extent;
        }
        return;
    }
    if (dc && IsParseOf(markup, hardNewlines, symbolFont)) {
        // The records are this markup's parse: what measuring made of them
        // goes, and they are measured again as a fresh parse would be.
        for (CChar& c : m_chars) {
            c.m_nLine = 0;
            c.m_nOutWidth = 0;
            c.m_nLayoutX = 0;
            c.m_nLayoutAdvance = 0;
            c.m_nPrinterAdvance = 0;
            c.m_nLeadIn = 0;
            c.m_nOutX = 0;
            c.m_nOutAdvance = 0;
            c.m_nFlags &= static_cast<std::uint16_t>(~CF_GAP);
        }
        m_lineOffsets.clear();
    } else {
        ForgetParse();
        m_bPartial = false;
        m_strPartialMarkup.clear();
        if (dc && SetTextPartly(*dc, markup, symbolFont, hardNewlines)) {
            RememberValidity(*dc);
            m_bLaidOut = true;
            m_layout.m_nLaidOut = 1;
            return;
        }
        m_chars.clear();
        m_lineOffsets.clear();
        // About one record a character of markup, and the end's: room for
        // them at once rather than each time the list doubles.
        m_chars.reserve(static_cast<std::size_t>(markup.size()) + 1);
        AdviseLargePages(m_chars.Storage(), m_chars.capacity() * sizeof(CChar));
        CTextSelection sel;
        sel.m_nSection = m_layout.m_nKind;
        InsertParsed(markup, sel, symbolFont, hardNewlines);
        RememberParse(markup, hardNewlines, symbolFont);
    }
    if (dc) {
        Reflow(*dc);
        RememberValidity(*dc);
    }
    m_bLaidOut = true;
    m_layout.m_nLaidOut = 1;
}

bool CTextLayoutState::SetTextPartly(CDrawText& dc, QStringView markup, bool symbolFont, bool hardNewlines)
{
    // A text this short is laid out whole at once.
    constexpr qsizetype kFirstStretch = 16384;
    const QString& own = m_layout.m_strText;
    if (m_nLazyHeight <= 0 || dc.m_nRenderKind != CDrawText::RENDER_SCREEN || markup.size() <= 2 * kFirstStretch
        || markup.data() != own.constData() || markup.size() != own.size())
        return false;
    m_chars.clear();
    m_lineOffsets.clear();
    CParseState parse;
    parse.symbolFont = symbolFont;
    parse.hardNewlines = hardNewlines;
    const qsizetype n = markup.size();
    // The lines laid out are those the whole text gives them, all but the
    // last (a line ends where a character would pass the width, which
    // depends only on the characters before it): the parse may stop
    // anywhere, and the height wanted is reached with lines to spare.
    const int wanted = CScale(dc).Out(m_nLazyHeight);
    qsizetype at = 0;
    for (qsizetype stretch = kFirstStretch;; stretch *= 2) {
        // The end marker of the round before goes: the parse goes on.
        if (!m_chars.empty())
            m_chars.pop_back();
        at = ParseMarkup(m_chars, markup, at, std::min(n, at + stretch), parse);
        const bool whole = at >= n;
        if (whole)
            FinishMarkup(m_chars, parse);
        m_chars.push_back(CChar{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, CF_BREAK});
        Reflow(dc);
        if (whole) {
            RememberParse(markup, hardNewlines, symbolFont);
            return true;
        }
        if (m_nScreenHeight >= wanted) {
            m_bPartial = true;
            m_strPartialMarkup = own;
            m_nPartialAt = at;
            m_partialParse = parse;
            return true;
        }
    }
}

void CTextLayoutState::FinishPartialParse()
{
    if (!m_bPartial)
        return;
    m_bPartial = false;
    const QString markup = std::move(m_strPartialMarkup);
    m_strPartialMarkup.clear();
    if (!m_chars.empty() && m_chars.back().m_ch == 0 && (m_chars.back().m_nFlags & CF_BREAK))
        m_chars.pop_back();
    const int line = m_chars.empty() ? 0 : m_chars.back().m_nLine + 1;
    const std::size_t first = m_chars.size();
    m_chars.reserve(static_cast<std::size_t>(markup.size()) + 1);
    AdviseLargePages(m_chars.Storage(), m_chars.capacity() * sizeof(CChar));
    ParseMarkup(m_chars, markup, m_nPartialAt, markup.size(), m_partialParse);
    FinishMarkup(m_chars, m_partialParse);
    m_chars.push_back(CChar{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, CF_BREAK});
    // Until the next layout the new records stand on a line of their own,
    // after the others: lines stay in order.
    for (std::size_t k = first; k < m_chars.size(); ++k)
        m_chars[k].m_nLine = line;
    ForgetPrinterExtent();
    ForgetLaidOut();
    ForgetReflow();
    if (markup.constData() == m_layout.m_strText.constData())
        RememberParse(m_layout.m_strText, m_partialParse.hardNewlines, m_partialParse.symbolFont);
    m_bLaidOut = false;
    m_layout.m_nLaidOut = 0;
}

bool CTextLayoutState::SymbolFontOn(CDrawText* dc)
{
    if (!dc || !dc->GetFontSpec() || !(dc->GetOutputDC() || dc->GetReferenceDC()))
        return true;
    dc->UpdateMetrics();
    return dc->CreateFont(CDrawText::STYLE_SYMBOL, CDrawText::DEV_REFERENCE) != nullptr;
}

bool CTextLayoutState::IsParseOf(QStringView markup, bool hardNewlines, bool symbolFont) const
{
    const CParsedFrom& p = m_parsedFrom;
    return p.m_bValid && p.m_bHardNewlines == hardNewlines && p.m_bSymbolFont == symbolFont
        && p.m_bFixedCells == m_bFixedCells && p.m_strNotrump == m_env.m_strNotrump
        && p.m_rankStrings == m_env.m_rankStrings && markup == p.m_strMarkup;
}

void CTextLayoutState::RememberParse(QStringView markup, bool hardNewlines, bool symbolFont)
{
    CParsedFrom& p = m_parsedFrom;
    // Only the layout's own text is kept (shared): a copy of any other
    // markup would double the memory a long text takes.
    const QString& own = m_layout.m_strText;
    if (markup.data() != own.constData() || markup.size() != own.size()) {
        p = CParsedFrom{};
        return;
    }
    p.m_bValid = true;
    p.m_bHardNewlines = hardNewlines;
    p.m_bFixedCells = m_bFixedCells;
    p.m_bSymbolFont = symbolFont;
    p.m_strMarkup = own;
    p.m_rankStrings = m_env.m_rankStrings;
    p.m_strNotrump = m_env.m_strNotrump;
}

void CTextLayoutState::InsertText(QStringView markup, CTextSelection& sel, CDrawText* dc, bool hardNewlines)
{
    const int first = InsertParsed(markup, sel, SymbolFontOn(dc), hardNewlines);
    if (dc) {
        ReflowChanged(*dc, std::min(first, sel.m_nCaret), sel.m_nCaret);
        RememberValidity(*dc);
    } else {
        ForgetEdit();
    }
}

int CTextLayoutState::InsertParsed(QStringView markup, CTextSelection& sel, bool symbolFont, bool hardNewlines)
{
    ++m_nRecordEdits;
    // What was measured of the records stays for the lines the edit leaves
    // alone: the reflow that follows tells which.
    m_printerExtent.m_bValid = false;
    ForgetParse();
    if (m_chars.empty())
        m_chars.push_back(CChar{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, CF_BREAK});
    ClampSelection(sel);
    int caret = std::min(sel.m_nAnchor, sel.m_nCaret);
    const int hi = std::max(sel.m_nAnchor, sel.m_nCaret);
    if (hi > caret) {
        // The end marker is never part of what is replaced.
        const int stop = std::min(hi, static_cast<int>(m_chars.size()) - 1);
        if (stop > caret)
            m_chars.erase(m_chars.begin() + caret, m_chars.begin() + stop);
    }
    bool escape = false;
    if (caret > 0 && (m_chars[caret - 1].m_nFlags & CF_PENDING)) {
        m_chars.erase(m_chars.begin() + caret - 1);
        --caret;
        escape = true;
    }
    // The parser may change the three records before the caret (a soft
    // blank becomes a break): the first that changed is where the edit
    // starts.
    const int seeds = std::min(caret, 3);
    std::array<CChar, 3> before{};
    std::copy(m_chars.begin() + (caret - seeds), m_chars.begin() + caret, before.begin());
    const int start = caret;
    std::uint16_t format = static_cast<std::uint16_t>(sel.m_nFormatBits & ~FMT_SYMBOL & 0x0E);

    CParseState parse;
    parse.format = format;
    parse.escape = escape;
    parse.symbolFont = symbolFont;
    parse.hardNewlines = hardNewlines;
    const std::size_t tailSize = m_chars.size() - static_cast<std::size_t>(caret);
    if (tailSize <= static_cast<std::size_t>(markup.size())) {
        // A short rest of the text waits aside while the new records are
        // appended in place (a whole text set at once).
        std::vector<CChar> tail(m_chars.begin() + caret, m_chars.end());
        m_chars.erase(m_chars.begin() + caret, m_chars.end());
        ParseMarkup(m_chars, markup, 0, markup.size(), parse);
        FinishMarkup(m_chars, parse);
        caret = static_cast<int>(m_chars.size());
        m_chars.insert(m_chars.end(), tail.begin(), tail.end());
    } else {
        // The new records are parsed on their own after copies of the three
        // before the caret, as far as the parser looks back (it may turn
        // the last of them into a break), and go into the list in one move:
        // a key in a long text never copies the rest of it out and back.
        std::vector<CChar> added(m_chars.begin() + (caret - seeds), m_chars.begin() + caret);
        ParseMarkup(added, markup, 0, markup.size(), parse);
        FinishMarkup(added, parse);
        std::copy(added.begin(), added.begin() + seeds, m_chars.begin() + (caret - seeds));
        m_chars.insert(m_chars.begin() + caret, added.begin() + seeds, added.end());
        caret += static_cast<int>(added.size()) - seeds;
    }
    if (m_chars.empty() || m_chars.back().m_ch != 0 || !(m_chars.back().m_nFlags & CF_BREAK))
        InsertRecord(caret, 0, 0, CF_BREAK);
    sel.m_nAnchor = sel.m_nCaret = caret;
    sel.m_bCaretAtLineEnd = 0;
    int first = start;
    for (int k = 0; k < seeds; ++k) {
        const CChar& was = before[static_cast<std::size_t>(k)];
        const CChar& now = m_chars[static_cast<std::size_t>(start - seeds + k)];
        if (was.m_ch != now.m_ch || was.m_nFormat != now.m_nFormat || was.m_nFlags != now.m_nFlags) {
            first = start - seeds + k;
            break;
        }
    }
    // A suit before the edit opens a holding by what follows it, one after
    // it is a bid's strain by what precedes it: as far as the parser looks
    // either way.
    int ahead = 1;
    for (const QString& rank : m_env.m_rankStrings)
        ahead = std::max(ahead, static_cast<int>(rank.size()));
    const int reach = std::max(ahead, static_cast<int>(m_env.m_strNotrump.size())) + 2;
    return std::min(first, RefreshContextFlags(start - reach, caret + reach));
}

bool CTextLayoutState::OpensHolding(QStringView following) const
{
    return std::any_of(m_env.m_rankStrings.begin(), m_env.m_rankStrings.end(),
                       [following](const QString& rank) { return !rank.isEmpty() && following.startsWith(rank); });
}

int CTextLayoutState::RefreshContextFlags(int first, int last)
{
    const int count = static_cast<int>(m_chars.size());
    first = std::max(first, 0);
    last = std::min(last, count - 1);
    if (m_bFixedCells || first > last)
        return last + 1;
    const auto ch = [this, count](int i) -> char16_t {
        return i >= 0 && i < count ? m_chars[static_cast<std::size_t>(i)].m_ch : char16_t(0);
    };
    const QString& nt = m_env.m_strNotrump;
    int changed = last + 1;
    for (int i = first; i <= last; ++i) {
        CChar& c = m_chars[static_cast<std::size_t>(i)];
        std::uint16_t flags = 0;
        if ((c.m_nFormat & FMT_SYMBOL) && IsSuitCode(c.m_ch)) {
            const char16_t level = ch(i - 1);
            if (i >= 1 && level >= u'1' && level <= u'7' && (i < 2 || !IsAlnum(ch(i - 2)))) {
                flags = CF_STRAIN;
            } else {
                // The letters and digits that follow in the suit's format,
                // as the markup has them without a tag between.
                const std::uint16_t format = c.m_nFormat & ~FMT_SYMBOL;
                QString ranks;
                for (int k = i + 1; k < count && ranks.size() < 8; ++k) {
                    const CChar& r = m_chars[static_cast<std::size_t>(k)];
                    if (r.m_nFormat != format || !IsAlnum(r.m_ch))
                        break;
                    ranks += QChar(r.m_ch);
                }
                if (OpensHolding(ranks))
                    flags = CF_HOLDING;
            }
        } else if (!nt.isEmpty() && c.m_ch == nt.front().unicode() && !(c.m_nFormat & FMT_SYMBOL)) {
            bool spelled = !IsAlnum(ch(i + static_cast<int>(nt.size())));
            for (qsizetype k = 1; spelled && k < nt.size(); ++k)
                spelled = ch(i + static_cast<int>(k)) == nt[k].unicode();
            if (spelled) {
                int p = i - 1;
                if (ch(p) == u' ')
                    --p;
                const char16_t level = ch(p);
                if (p >= 0 && level >= u'0' && level <= u'7' && (p == 0 || !IsAlnum(ch(p - 1))))
                    flags = CF_STRAIN;
            }
        } else {
            continue;
        }
        const std::uint16_t now = static_cast<std::uint16_t>((c.m_nFlags & ~(CF_STRAIN | CF_HOLDING)) | flags);
        if (now != c.m_nFlags) {
            c.m_nFlags = now;
            changed = std::min(changed, i);
        }
    }
    return changed;
}

template <typename Records>
qsizetype CTextLayoutState::ParseMarkup(Records& records, QStringView markup, qsizetype from, qsizetype to,
                                        CParseState& state) const
{
    // The list's end is the caret: records are only appended, and the
    // parser looks back at most three of them.
    auto charAt = [&records](qsizetype i) -> char16_t {
        return i >= 0 && i < static_cast<qsizetype>(records.size()) ? records[static_cast<std::size_t>(i)].m_ch
                                                                    : char16_t(0);
    };
    auto insert = [&records](char16_t ch, std::uint16_t fmt, std::uint16_t flags) {
        CChar& c = records.emplace_back();
        c.m_ch = ch;
        c.m_nFormat = fmt;
        c.m_nFlags = flags;
    };
    auto caret = [&records] { return static_cast<qsizetype>(records.size()); };
    bool& escape = state.escape;
    int& since = state.since;
    std::uint16_t& format = state.format;
    const bool symbolFont = state.symbolFont;
    const bool hardNewlines = state.hardNewlines;
    const qsizetype n = markup.size();
    qsizetype i = from;
    for (; i < to; ++i) {
        char16_t ch = markup[i].unicode();
        if (escape) {
            escape = false;
            QChar symbol;
            QChar letter;
            if (SuitLetterToSymbol(QChar(ch), symbol, letter)) {
                std::uint16_t flags = 0;
                if (!m_bFixedCells) {
                    // Looking back in the records (not the markup) makes
                    // typed and parsed text agree.
                    const char16_t level = charAt(caret() - 1);
                    const char16_t before = charAt(caret() - 2);
                    if (caret() >= 1 && level >= u'1' && level <= u'7' && (caret() < 2 || !IsAlnum(before))) {
                        flags = CF_STRAIN;
                    } else {
                        qsizetype k = i + 1;
                        while (k < n && IsAlnum(markup[k].unicode()))
                            ++k;
                        const QStringView ranks = markup.sliced(i + 1, k - i - 1);
                        if (OpensHolding(ranks))
                            flags = CF_HOLDING;
                    }
                }
                if (symbolFont)
                    insert(symbol.unicode(), static_cast<std::uint16_t>(format | FMT_SYMBOL), flags);
                else
                    insert(letter.unicode(), format, flags);
                ++since;
            } else if (ch == u'n') {
                insert(10, format, CF_BREAK);
                if (i + 1 < n && markup[i + 1] == u'\n')
                    ++i;
                else if (i + 2 < n && markup[i + 1] == u'\r' && markup[i + 2] == u'\n')
                    i += 2;
                since = 0;
            } else {
                // Control characters never become records (a CR or LF after
                // a backslash would make a break no algorithm knows).
                insert(ch < 32 ? u' ' : ch, format, 0);
                ++since;
            }
            continue;
        }
        if (ch == 10) {
            if (hardNewlines || since == 0) {
                insert(10, format, CF_BREAK);
                if (records.size() >= 2 && (records[records.size() - 2].m_nFlags & CF_SOFT)) {
                    CChar& before = records[records.size() - 2];
                    before.m_ch = 10;
                    before.m_nFlags = CF_BREAK;
                }
            } else {
                insert(u' ', format, CF_SOFT);
            }
            since = 0;
        } else if (ch == 13) {
            // dropped
        } else if (ch == u'<') {
            if (!ParseTextTag(markup, i, format)) {
                insert(u'<', format, 0);
                ++since;
            }
        } else if (ch == u'\\') {
            escape = true;
            ++since;
        } else {
            if (ch < 32)
                ch = u' ';
            std::uint16_t flags = 0;
            const QString& nt = m_env.m_strNotrump;
            if (!m_bFixedCells && !nt.isEmpty() && markup[i] == nt.front() && markup.sliced(i).startsWith(nt) &&
                (i + nt.size() >= n || !IsAlnum(markup[i + nt.size()].unicode()))) {
                qsizetype p = caret() - 1;
                if (charAt(p) == u' ')
                    --p;
                const char16_t level = charAt(p);
                if (p >= 0 && level >= u'0' && level <= u'7' && (p == 0 || !IsAlnum(charAt(p - 1))))
                    flags = CF_STRAIN;
            }
            insert(ch, format, flags);
            ++since;
        }
    }
    return i;
}

template <typename Records>
void CTextLayoutState::FinishMarkup(Records& records, CParseState& state) const
{
    if (state.escape) {
        CChar& c = records.emplace_back();
        c.m_ch = u'\\';
        c.m_nFormat = state.format;
        c.m_nFlags = CF_PENDING;
        state.escape = false;
    }
    if (!records.empty() && (records.back().m_nFlags & CF_SOFT)) {
        records.back().m_ch = 10;
        records.back().m_nFlags = CF_BREAK;
    }
}

void CTextLayoutState::Clear()
{
    ++m_nRecordEdits;
    ForgetPrinterExtent();
    ForgetParse();
    ForgetLaidOut();
    m_chars.clear();
    m_chars.push_back(CChar{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, CF_BREAK});
    m_lineOffsets.clear();
    m_nScreenHeight = 0;
    m_nLastLine = -1;
    m_bLaidOut = true;
}

void CTextLayoutState::RememberValidity(CDrawText& dc)
{
    if (const CFontSpec* spec = dc.GetFontSpec()) {
        m_strFontFace = spec->GetFaceName();
        m_nFontSize = spec->GetSize();
        m_nFontWeight = spec->GetWeight();
        m_nFontStyle = spec->GetStyle();
    }
    m_nLayoutWidth = dc.m_nAvailableWidth;
    // The reference device stands for the printer the text was laid out for.
    const CScale scale(dc);
    if (!IsNumberText(m_strPrinterName, scale.refDpi))
        m_strPrinterName = QString::number(scale.refDpi);
}

bool CTextLayoutState::IsLayoutValid(CDrawText& dc) const
{
    if (!m_bLaidOut || dc.m_nAvailableWidth != m_nLayoutWidth)
        return false;
    const CFontSpec* spec = dc.GetFontSpec();
    if (!spec || spec->GetSize() != m_nFontSize || spec->GetWeight() != m_nFontWeight
        || spec->GetStyle() != m_nFontStyle || !SameText(spec->GetFaceName(), m_strFontFace))
        return false;
    // The reference device's resolution, as a measuring pass finds it (the
    // output stands in for a missing reference), without making any font.
    const CQVDC* reference = dc.GetReferenceDC() ? dc.GetReferenceDC() : dc.GetOutputDC();
    return IsNumberText(m_strPrinterName, reference ? reference->GetDpiX() : 96);
}

// ---------------------------------------------------------------- measuring

void CTextLayoutState::ComputeLineMetrics(CDrawText& dc)
{
    const int kind = std::clamp(dc.m_nRenderKind, 0, 3);
    CLineMetrics& row = m_metrics[kind];
    dc.GetLineMetrics(row.m_nHeight, row.m_nNumerator, row.m_nDenominator);
    if (row.m_nDenominator == 0)
        row.m_nDenominator = 1;
    row.m_nWidthM = dc.GetOutputDC() && dc.GetFontSpec() ? dc.GetCharWidth(u'M', 0, CDrawText::DEV_OUTPUT) : 0;
    if (kind == CDrawText::RENDER_SCREEN) {
        const CTextMetrics& tm = dc.GetOutputMetrics();
        m_nCaretHeight = std::max(tm.tmAscent + 3, tm.tmHeight + tm.tmExternalLeading);
    }
}

long long CTextLayoutState::LineTop(int kind, int line) const
{
    const CLineMetrics& row = m_metrics[std::clamp(kind, 0, 3)];
    return static_cast<long long>(row.m_nHeight) * line * row.m_nNumerator / std::max(1, row.m_nDenominator);
}

int CTextLayoutState::GetLineIndent(CDrawText* dc, int line, bool outputUnits) const
{
    if (m_nIndentHeight <= 0)
        return 0;
    const int kind = dc ? std::clamp(dc->m_nRenderKind, 0, 3) : CDrawText::RENDER_PRINTER;
    // The line's top in layout units: the metrics rows hold the line height
    // in layout units.
    const long long top = static_cast<long long>(m_metrics[kind].m_nHeight) * line;
    if (!m_env.m_bPreformatted && top > m_nIndentHeight)
        return 0;
    if (outputUnits && dc)
        return CScale(*dc).Out(m_nIndentWidth);
    return m_nIndentWidth;
}

char16_t CTextLayoutState::DrawnChar(CDrawText& dc, const CChar& c, int& style) const
{
    style = c.m_nFormat & 0x0F;
    if (!(c.m_nFormat & FMT_SYMBOL) || !IsSuitCode(c.m_ch))
        return c.m_ch;
    const int suit = SuitOfCode(c.m_ch);
    if (dc.IsSymbolBase()) {
        style &= ~FMT_SYMBOL;
        return kSymbolBaseSuits[suit];
    }
    const CDrawText::CFontEntry* entry =
        dc.GetOutputDC() || dc.GetReferenceDC() ? dc.CreateFont(style, CDrawText::DEV_REFERENCE) : nullptr;
    if (entry && (entry->m_nFlags & CDrawText::FONT_PIP_SUBSTITUTED))
        return kSuitSymbols[suit];
    const QChar glyph = dc.GetPipFont().GetGlyph(suit);
    return glyph.isNull() ? u'?' : glyph.unicode();
}

int CTextLayoutState::LayoutWidthOf(CDrawText& dc, const CChar& c, int device)
{
    if (QChar::isLowSurrogate(c.m_ch))
        return 0;
    int style = 0;
    int ch = DrawnChar(dc, c, style);
    const std::size_t i = m_chars.IndexOf(&c);
    // A surrogate pair is measured as one character, on its first half.
    if (QChar::isHighSurrogate(c.m_ch) && i + 1 < m_chars.size() && QChar::isLowSurrogate(m_chars[i + 1].m_ch))
        ch = static_cast<int>(QChar::surrogateToUcs4(c.m_ch, m_chars[i + 1].m_ch));
    // A letter of a joining script is as wide as the form it takes in its
    // word (the letters around it in the same format), as drawing shows it.
    if (ch >= 0x0600 && IsJoiningChar(static_cast<char32_t>(ch))) {
        auto inWord = [&](std::size_t k) { return IsJoiningChar(m_chars[k].m_ch) && m_chars[k].m_nFormat == c.m_nFormat; };
        std::size_t first = i;
        std::size_t end = i + 1;
        while (first > 0 && i - first < 64 && inWord(first - 1))
            --first;
        while (end < m_chars.size() && end - i < 64 && inWord(end))
            ++end;
        QString word(static_cast<qsizetype>(end - first), Qt::Uninitialized);
        for (std::size_t k = first; k < end; ++k)
            word[static_cast<qsizetype>(k - first)] = QChar(m_chars[k].m_ch);
        return dc.GetCharWidthInContext(word, static_cast<qsizetype>(i - first), style, device);
    }
    return dc.GetCharWidth(ch, style, device);
}

bool CTextLayoutState::ApplyMaxLines(CDrawText& dc, int a, int W)
{
    if (m_nMaxLines <= 0 || m_chars[a].m_nLine + 1 < m_nMaxLines)
        return false;
    ForgetPrinterExtent();
    ForgetParse();
    ForgetLaidOut();
    CChar ellipsis;
    ellipsis.m_ch = 0x2026;
    const int e = dc.GetCharWidth(0x2026, 0, CDrawText::DEV_REFERENCE);
    int k = a;
    while (k > 0 && W < e + m_chars[k].m_nLayoutX)
        --k;
    if (k > 0 && QChar::isLowSurrogate(m_chars[k].m_ch))
        --k;
    CChar& c = m_chars[k];
    c.m_ch = 0x2026;
    c.m_nFlags = 0;
    c.m_nFormat &= ~FMT_SYMBOL;
    c.m_nOutWidth = dc.GetCharWidth(0x2026, c.m_nFormat, CDrawText::DEV_OUTPUT);
    c.m_nLayoutAdvance = e;
    m_chars.resize(static_cast<std::size_t>(k) + 1);
    CChar end;
    end.m_nFlags = CF_BREAK;
    end.m_nLine = c.m_nLine;
    end.m_nLayoutX = c.m_nLayoutX + e;
    m_chars.push_back(end);
    return true;
}

CTextLayoutState::CReflowMemo CTextLayoutState::ReflowInputs(CDrawText& dc, int paraOffset) const
{
    CReflowMemo m;
    m.m_nWidth = dc.m_nAvailableWidth;
    m.m_nParaOffset = paraOffset;
    m.m_nLineHeight = m_metrics[CDrawText::RENDER_PRINTER].m_nHeight;
    m.m_nIndentWidth = m_nIndentWidth;
    m.m_nIndentHeight = m_nIndentHeight;
    m.m_nMaxLines = m_nMaxLines;
    m.m_nTextIndex = m_nTextIndex;
    m.m_nCentringWidth = m_nCentringWidth;
    m.m_bPreformatted = m_env.m_bPreformatted;
    m.m_bFixedCells = m_bFixedCells;
    m.m_chSpacing = m_env.m_chSpacing;
    if (const CFontSpec* spec = dc.GetFontSpec()) {
        m.m_strFace = spec->GetFaceName();
        m.m_nSize = spec->GetSize();
        m.m_nWeight = spec->GetWeight();
        m.m_nStyle = spec->GetStyle();
    }
    // Fonts are made at the vertical resolution of their device.
    m.m_nOutputDpi = dc.GetOutputDC() ? dc.GetOutputDC()->GetDpiY() : 0;
    m.m_nReferenceDpi = dc.GetReferenceDC() ? dc.GetReferenceDC()->GetDpiY() : 0;
    m.m_dZoom = dc.GetZoom();
    m.m_bNonAntialiased = dc.IsNonAntialiased();
    m.m_bSymbolBase = dc.IsSymbolBase();
    const CPipFont& pip = dc.GetPipFont();
    m.m_strPipFace = pip.GetFace();
    m.m_strPipGlyphs = pip.GetGlyphs();
    return m;
}

bool CTextLayoutState::SameReflowInputs(const CReflowMemo& a, const CReflowMemo& b)
{
    return a.m_nWidth == b.m_nWidth && a.m_nParaOffset == b.m_nParaOffset && a.m_nLineHeight == b.m_nLineHeight
        && a.m_nIndentWidth == b.m_nIndentWidth && a.m_nIndentHeight == b.m_nIndentHeight
        && a.m_nMaxLines == b.m_nMaxLines && a.m_nTextIndex == b.m_nTextIndex
        && a.m_nCentringWidth == b.m_nCentringWidth
        && a.m_bPreformatted == b.m_bPreformatted && a.m_bFixedCells == b.m_bFixedCells
        && a.m_chSpacing == b.m_chSpacing && a.m_nSize == b.m_nSize && a.m_nWeight == b.m_nWeight
        && a.m_nStyle == b.m_nStyle && a.m_nOutputDpi == b.m_nOutputDpi && a.m_nReferenceDpi == b.m_nReferenceDpi
        && a.m_dZoom == b.m_dZoom && a.m_bNonAntialiased == b.m_bNonAntialiased && a.m_bSymbolBase == b.m_bSymbolBase
        && SameText(a.m_strFace, b.m_strFace) && SameText(a.m_strPipFace, b.m_strPipFace)
        && SameText(a.m_strPipGlyphs, b.m_strPipGlyphs);
}

bool CTextLayoutState::ShiftReflow(CDrawText& dc)
{
    const CReflowMemo& memo = m_reflowMemo;
    if (!memo.m_bValid || dc.m_nRenderKind != CDrawText::RENDER_PRINTER || !dc.GetFontSpec() || m_chars.empty())
        return false;
    const CScale scale(dc);
    const int P = m_env.m_bCommentarySection
                      ? Clamp64(static_cast<long long>(m_env.m_nParaIndent) * scale.refDpi / 1000)
                      : 0;
    const long long delta = static_cast<long long>(m_nExtraLeftOffset) - memo.m_nExtraLeftOffset;
    // Moved right as far as the least room or further, some character would
    // reach the width and the lines could wrap anew.
    if (delta >= memo.m_nRoom || delta > INT_MAX / 4 || delta < -(INT_MAX / 4)
        || !SameReflowInputs(memo, ReflowInputs(dc, P)))
        return false;
    // Every line starts at the offset: each position moves by the change,
    // and what measuring made of the records goes, as a reflow would do.
    for (CChar& c : m_chars) {
        c.m_nLayoutX = static_cast<int>(c.m_nLayoutX + delta);
        c.m_nPrinterAdvance = 0;
        c.m_nLeadIn = 0;
        c.m_nOutX = 0;
        c.m_nOutAdvance = 0;
    }
    m_reflowMemo.m_nExtraLeftOffset = m_nExtraLeftOffset;
    m_reflowMemo.m_nRoom -= delta;
    ForgetLaidOut();
    m_dZoom = -1.0;
    m_bSpellingComplete = false;
    return true;
}

void CTextLayoutState::Reflow(CDrawText& dc)
{
    ReflowChanged(dc, -1, -1);
}

void CTextLayoutState::ReflowChanged(CDrawText& dc, int changedFirst, int changedLast)
{
    // What was measured is forgotten below unless only some lines change.
    m_printerExtent.m_bValid = false;
    ForgetReflow();
    if (m_chars.empty())
        Clear();
    dc.UpdateMetrics();
    ComputeLineMetrics(dc);
    const CScale scale(dc);
    const int W = dc.m_nAvailableWidth;
    const bool pre = m_env.m_bPreformatted;
    const bool spacing = m_env.m_chSpacing != u' ' && m_env.m_chSpacing != 0;
    const int spacingWidth = spacing ? dc.GetCharWidth(m_env.m_chSpacing, 0, CDrawText::DEV_REFERENCE) : 0;
    const int widthX = m_bFixedCells ? dc.GetCharWidth(u'X', 0, CDrawText::DEV_REFERENCE) : 0;
    m_bVisibleLinesOnly = m_nTextIndex == SECTION_FINAL_COMMENTARY || m_nTextIndex == 20;
    const int oldLastLine = m_nLastLine;
    m_nLastLine = m_bVisibleLinesOnly ? -1 : 0;
    const int L = m_nExtraLeftOffset;
    const int P = m_env.m_bCommentarySection
                      ? Clamp64(static_cast<long long>(m_env.m_nParaIndent) * scale.refDpi / 1000)
                      : 0;
    // A change in records laid out before with the same inputs lays out
    // again only the lines it touched: from the start of the line before
    // the first (a shorter word may now fit on it) until a line starts,
    // after the change, at a record where one started before (or the
    // paragraph ends). The records after that keep their places; their
    // lines only move down or up by as many lines as were gained or lost.
    const int kind = std::clamp(dc.m_nRenderKind, 0, 3);
    CReflowMemo inputs = ReflowInputs(dc, P);
    inputs.m_nExtraLeftOffset = L;
    const int n = static_cast<int>(m_chars.size());
    const bool partial = changedFirst >= 0 && m_laidOut.m_bValid && m_nLaidOutKind == kind && m_nMaxLines <= 0
        && m_nCentringWidth == 0 && m_nIndentHeight <= 0 && !m_lineOffsets.empty()
        && m_laidOut.m_nExtraLeftOffset == L && SameReflowInputs(m_laidOut, inputs);
    int from = 0;       // the first record laid out
    int to = n;         // one past the last
    int lineStart = 0;
    int oldNextLine = 0;        // the line the records after `to` were on
    const int oldLines = static_cast<int>(m_lineOffsets.size());
    // The last record that is not one of the text before the change.
    const int changedEnd = std::clamp(std::max(changedLast, changedFirst), 0, n - 1);
    if (partial && changedFirst > 0) {
        int startLine = std::max(m_chars[static_cast<std::size_t>(changedFirst) - 1].m_nLine - 1, 0);
        from = changedFirst - 1;
        for (;;) {
            while (from > 0 && m_chars[static_cast<std::size_t>(from) - 1].m_nLine >= startLine)
                --from;
            // A record that widens the one before it (a strain's gap, a
            // fixed cell) starts no pass: that one would be widened twice.
            const CChar& c = m_chars[static_cast<std::size_t>(from)];
            const bool widens = (spacing && (c.m_nFlags & CF_STRAIN)) || ((c.m_nFormat & FMT_SYMBOL) && m_bFixedCells);
            if (from > 0 && widens && startLine > 0) {
                --startLine;
                continue;
            }
            if (from > 0 && widens)
                from = 0;
            break;
        }
        lineStart = from == 0 ? 0 : m_chars[static_cast<std::size_t>(from)].m_nLine;
    }
    const bool paragraphStart = from == 0 || m_chars[static_cast<std::size_t>(from) - 1].m_ch == 10;
    m_laidOut.m_bValid = false;
    // The offsets of the lines laid out, from lineStart on.
    std::vector<int> offsets(1, paragraphStart ? P : 0);
    int line = lineStart;
    long long x = static_cast<long long>(paragraphStart ? P : 0) + GetLineIndent(&dc, line, false) + L;
    // After an edit, the lines and places the records laid out had, for
    // finding where the layout meets the old one again and what moved.
    const bool edit = changedFirst >= 0;
    std::vector<std::pair<int, int>> old;
    // Whether record k widens the one before it (a strain's gap, a fixed
    // cell): a pass that stops before it would leave that one narrower.
    auto widensBefore = [&](std::size_t k) {
        if (k >= m_chars.size())
            return false;
        const CChar& c = m_chars[k];
        return (spacing && (c.m_nFlags & CF_STRAIN)) || ((c.m_nFormat & FMT_SYMBOL) && m_bFixedCells);
    };
    // The first record before the change that moved, and the line it left.
    int firstMoved = -1;
    int firstMovedLine = 0;
    if (partial) {
        // The last line noted before the paragraphs (only visible lines
        // count in some texts, so it may lie further up).
        if (oldLastLine < lineStart) {
            m_nLastLine = oldLastLine;
        } else if (m_bVisibleLinesOnly) {
            for (int k = from - 1; k >= 0; --k) {
                const CChar& c = m_chars[static_cast<std::size_t>(k)];
                if (!(c.m_ch == 10 || (c.m_nFlags & CF_BREAK) || c.m_ch == u' ')) {
                    m_nLastLine = c.m_nLine;
                    break;
                }
            }
        }
    }
    // For the memo: the least room any character left before the width,
    // whether a line wrapped or the text was cut short, and how far from
    // zero any position went.
    long long room = LLONG_MAX;
    bool wrapped = false;
    bool cut = false;
    long long reach = 0;

    auto noteLine = [&](const CChar& c) {
        const bool blankish = c.m_ch == 10 || (c.m_nFlags & CF_BREAK) || c.m_ch == u' ';
        if (!(m_bVisibleLinesOnly && blankish))
            m_nLastLine = std::max(m_nLastLine, c.m_nLine);
    };
    // The widths of the characters met before in this pass: a text uses few
    // characters, many times each. A surrogate half is measured with its
    // neighbour, never from here.
    struct CWidths
    {
        char16_t ch = 0;
        std::uint16_t style = 0xFFFF;
        int out = 0;
        int reference = 0;
    };
    std::array<CWidths, 64> known{};
    auto widthsOf = [&](const CChar& c, int& out, int& reference) {
        if (QChar::isSurrogate(c.m_ch)) {
            out = LayoutWidthOf(dc, c, CDrawText::DEV_OUTPUT);
            reference = LayoutWidthOf(dc, c, CDrawText::DEV_REFERENCE);
            return;
        }
        const std::uint16_t style = c.m_nFormat & 0x0F;
        CWidths& k = known[c.m_ch & 63];
        if (k.style != style || k.ch != c.m_ch) {
            k.ch = c.m_ch;
            k.style = style;
            k.out = LayoutWidthOf(dc, c, CDrawText::DEV_OUTPUT);
            k.reference = LayoutWidthOf(dc, c, CDrawText::DEV_REFERENCE);
        }
        out = k.out;
        reference = k.reference;
    };
    auto newLine = [&](int offset) {
        ++line;
        offsets.push_back(offset);
    };

    for (std::size_t jj = static_cast<std::size_t>(from); jj < static_cast<std::size_t>(to); ++jj) {
        const int j = static_cast<int>(jj);
        CChar& c = m_chars[jj];
        ++m_nRecordsVisited;
        if (edit)
            old.emplace_back(c.m_nLine, c.m_nLayoutX);
        c.m_nFlags &= ~CF_GAP;      // derived: set again below where it applies
        c.m_nLine = line;
        c.m_nOutWidth = 0;
        c.m_nLayoutAdvance = 0;
        c.m_nPrinterAdvance = 0;
        c.m_nLayoutX = Clamp64(x);
        noteLine(c);
        reach = std::max(reach, x < 0 ? -x : x);
        if (c.m_ch == 10) {
            if (ApplyMaxLines(dc, j, W)) {
                cut = true;
                break;
            }
            newLine(P);
            x = static_cast<long long>(GetLineIndent(&dc, line, false)) + P + L;
            // The paragraph after the change's starts where it started.
            if (partial && j >= changedEnd && !widensBefore(jj + 1)) {
                to = j + 1;
                break;
            }
            continue;
        }
        if (c.m_nFlags & CF_BREAK)
            continue;
        int referenceWidth = 0;
        widthsOf(c, c.m_nOutWidth, referenceWidth);
        long long w = referenceWidth;
        if (spacing && (c.m_nFlags & CF_STRAIN) && j > 0) {
            m_chars[jj - 1].m_nLayoutAdvance += spacingWidth;
            m_chars[jj - 1].m_nFlags |= CF_GAP;
            x += spacingWidth;
            c.m_nLayoutX = Clamp64(x);
        }
        if ((c.m_nFormat & FMT_SYMBOL) && m_bFixedCells && j > 0) {
            const long long d = w - widthX;
            m_chars[jj - 1].m_nLayoutAdvance = Clamp64(m_chars[jj - 1].m_nLayoutAdvance - d);
            x -= d;
            c.m_nLayoutX = Clamp64(x);
        }
        if (spacing && (c.m_nFlags & CF_HOLDING))
            w += spacingWidth;
        c.m_nLayoutAdvance = Clamp64(w);
        reach = std::max(reach, x < 0 ? -x : x);

        if (!pre && (c.m_ch != u' ' || (c.m_nFlags & CF_GAP)))
            room = std::min(room, static_cast<long long>(W) - (x + w));
        if (!pre && (c.m_ch != u' ' || (c.m_nFlags & CF_GAP)) && x + w >= W) {
            int b = -1;
            for (int k = j - 1; k >= 0 && m_chars[k].m_nLine == line; --k) {
                if (m_strBreakChars.contains(QChar(m_chars[k].m_ch)) &&
                    !(m_chars[k].m_nFlags & (CF_BREAK | CF_GAP))) {
                    b = k + 1;
                    break;
                }
            }
            if (b < 0)
                b = j - 1;
            // Never split a surrogate pair.
            if (b > 0 && QChar::isLowSurrogate(m_chars[b].m_ch) && QChar::isHighSurrogate(m_chars[b - 1].m_ch))
                --b;
            // A break at the line's first record would leave it empty.
            int first = j;
            while (first > 0 && m_chars[first - 1].m_nLine == line)
                --first;
            if (b <= first)
                b = j > first ? j : -1;
            if (b >= 0 && !(b == j && QChar::isLowSurrogate(c.m_ch))) {
                if (ApplyMaxLines(dc, b, W)) {
                    cut = true;
                    break;
                }
                wrapped = true;
                newLine(0);
                x = static_cast<long long>(GetLineIndent(&dc, line, false)) + L;
                for (int r = b; r <= j; ++r) {
                    m_chars[r].m_nLine = line;
                    m_chars[r].m_nLayoutX = Clamp64(x);
                    noteLine(m_chars[r]);
                    if (r < j)
                        x += m_chars[r].m_nLayoutAdvance;
                }
                // After the change, a line that starts where one started
                // before goes on as it went: the rest is laid out already.
                if (partial && b - 1 > changedEnd && !widensBefore(jj + 1)
                    && old[static_cast<std::size_t>(b - from)].first != old[static_cast<std::size_t>(b - 1 - from)].first) {
                    x += c.m_nLayoutAdvance;
                    to = j + 1;
                    oldNextLine = old[static_cast<std::size_t>(b - from)].first;
                    break;
                }
            }
        }
        x += c.m_nLayoutAdvance;
    }
    // The last record after the change that moved (a whole pass).
    int lastMoved = -1;
    if (edit && !cut) {
        // Where the records before the change moved to, and from where.
        const std::size_t laid = std::min(old.size(), static_cast<std::size_t>(std::max(changedFirst - from, 0)));
        for (std::size_t k = 0; k < laid; ++k) {
            const CChar& c = m_chars[static_cast<std::size_t>(from) + k];
            if (c.m_nLine != old[k].first || c.m_nLayoutX != old[k].second) {
                firstMoved = from + static_cast<int>(k);
                firstMovedLine = std::min(c.m_nLine, old[k].first);
                break;
            }
        }
        if (!partial) {
            for (std::size_t k = old.size(); k-- > 0 && static_cast<int>(k) + from > changedEnd;) {
                const CChar& c = m_chars[static_cast<std::size_t>(from) + k];
                if (c.m_nLine != old[k].first || c.m_nLayoutX != old[k].second) {
                    lastMoved = from + static_cast<int>(k);
                    break;
                }
            }
        }
    }
    if (partial) {
        // The paragraph's end: the next record's line is where it was.
        if (to < n && m_chars[static_cast<std::size_t>(to) - 1].m_ch == 10)
            oldNextLine = m_chars[static_cast<std::size_t>(to)].m_nLine;
    }
    int oldEnd = oldLines;      // the lines laid out again, before and now
    int newEnd = line + 1;
    if (partial) {
        // The lines laid out replace theirs; those after them move.
        const int delta = line - oldNextLine;
        if (to < n) {
            // A line the pass ended in (not at a paragraph's end) holds
            // records it laid out: it is measured again too.
            const bool within = m_chars[static_cast<std::size_t>(to) - 1].m_ch != 10;
            oldEnd = oldNextLine + (within ? 1 : 0);
            newEnd = line + (within ? 1 : 0);
        }
        if (to < n) {
            offsets.pop_back();     // the next paragraph's first line, kept
            m_lineOffsets.erase(m_lineOffsets.begin() + lineStart, m_lineOffsets.begin() + oldNextLine);
        } else {
            m_lineOffsets.resize(static_cast<std::size_t>(lineStart));
        }
        m_lineOffsets.insert(m_lineOffsets.begin() + lineStart, offsets.begin(), offsets.end());
        if (delta != 0) {
            for (std::size_t k = static_cast<std::size_t>(to); k < m_chars.size(); ++k)
                m_chars[k].m_nLine += delta;
        }
        if (to < n && oldLastLine >= oldNextLine)
            m_nLastLine = oldLastLine + delta;
    } else {
        m_lineOffsets = std::move(offsets);
    }
    m_lineOffsets.resize(static_cast<std::size_t>(std::max(line, m_chars.empty() ? 0 : m_chars.back().m_nLine)) + 1, 0);
    if (partial) {
        if (to >= n)
            newEnd = static_cast<int>(m_lineOffsets.size());
        // The measure keeps the lines the pass left alone.
        NoteRelaidLines(lineStart, oldEnd, newEnd);
    } else {
        ForgetMeasures();
    }
    if (edit && !cut) {
        // The screen repaints from the first record that changed or moved
        // to the last.
        std::size_t first = static_cast<std::size_t>(std::clamp(changedFirst, 0, n - 1));
        int firstLine = first > 0 ? m_chars[first - 1].m_nLine : 0;
        bool fromRecord = true;
        if (firstMoved >= 0 && firstMoved < static_cast<int>(first)) {
            first = static_cast<std::size_t>(firstMoved);
            firstLine = firstMovedLine;
            fromRecord = false;
        }
        std::size_t tail = 0;
        if (partial && to < n && line == oldNextLine)
            tail = m_chars.size() - static_cast<std::size_t>(to);
        else if (!partial)
            tail = m_chars.size() - static_cast<std::size_t>(std::max(lastMoved, changedEnd)) - 1;
        NoteScreenChange(first, firstLine, fromRecord, tail);
    } else {
        m_screenChange.m_bAll = true;
    }
    if (!cut) {
        m_laidOut = std::move(inputs);
        m_laidOut.m_bValid = true;
        m_nLaidOutKind = kind;
    }

    if (!partial && !wrapped && !cut && dc.m_nRenderKind == CDrawText::RENDER_PRINTER && dc.GetFontSpec()
        && reach < INT_MAX / 4 && m_parsedFrom.m_bValid) {
        m_reflowMemo = ReflowInputs(dc, P);
        m_reflowMemo.m_bValid = true;
        m_reflowMemo.m_nRoom = room;
        m_reflowMemo.m_nExtraLeftOffset = L;
    }

    if (dc.m_nRenderKind == CDrawText::RENDER_SCREEN)
        m_nScreenHeight = Clamp64(LineTop(CDrawText::RENDER_SCREEN, m_nLastLine + 1));
    m_dZoom = -1.0;
    const bool spellingComplete = m_bSpellingComplete;
    m_bSpellingComplete = false;
    if (m_bSpelling && dc.m_nRenderKind == CDrawText::RENDER_SCREEN && !dc.m_bSuppressOutput &&
        m_env.m_bSpellingSwitch) {
        // In a long text, a pass after an edit checks the words the edit
        // changed (a text checked to its end stays so), and a pass over the
        // whole text leaves it to idle time, a word at a time.
        CSpellQueue* queue = CSpellQueue::Current();
        if (m_env.m_pSpellChecker && partial && m_chars.size() >= kIdleSpellingRecords) {
            SpellCheckRange(changedFirst, std::max(changedFirst, changedLast) + 1);
            m_bSpellingComplete = spellingComplete;
        } else if (m_env.m_pSpellChecker && (!queue || m_chars.size() < kIdleSpellingRecords))
            SpellCheckAll();
        else if (queue)
            queue->Add(m_layout);   // checked in idle time once the checker exists
    }

    if (m_nCentringWidth != 0) {
        for (std::size_t l = 0; l < m_lineOffsets.size(); ++l) {
            long long b = 0;
            long long sum = 0;
            for (const CChar& c : m_chars) {
                if (c.m_nLine != static_cast<int>(l) || c.m_ch == 10 || (c.m_nFlags & CF_BREAK))
                    continue;
                sum += c.m_nLayoutAdvance;
                if (c.m_ch != u' ')
                    b = sum;
            }
            m_lineOffsets[l] = Clamp64((m_nCentringWidth - b) / 2);
        }
    }
}

int CTextLayoutState::LineFirst(int line) const
{
    auto it = std::lower_bound(m_chars.begin(), m_chars.end(), line,
                               [](const CChar& c, int l) { return c.m_nLine < l; });
    return static_cast<int>(it - m_chars.begin());
}

int CTextLayoutState::LineOf(int index) const
{
    if (m_chars.empty())
        return 0;
    return m_chars[std::clamp<std::size_t>(static_cast<std::size_t>(std::max(index, 0)), 0, m_chars.size() - 1)].m_nLine;
}

CTextLayoutState::CMeasureMemo CTextLayoutState::MeasureInputs(CDrawText& dc) const
{
    CMeasureMemo m;
    m.m_nKind = std::clamp(dc.m_nRenderKind, 0, 3);
    m.m_inputs = ReflowInputs(dc, 0);
    m.m_nExtraLeftOffset = m_nExtraLeftOffset;
    m.m_bJustify = m_env.m_bJustify && m_env.m_bCommentarySection;
    m.m_metrics = m_metrics[static_cast<std::size_t>(m.m_nKind)];
    m.m_nRecords = m_chars.size();
    m.m_nLastLine = m_nLastLine;
    m.m_nLineOffsets = m_lineOffsets.size();
    return m;
}

bool CTextLayoutState::SameMeasureInputs(const CMeasureMemo& a, const CMeasureMemo& b)
{
    return a.m_nKind == b.m_nKind && a.m_nExtraLeftOffset == b.m_nExtraLeftOffset && a.m_bJustify == b.m_bJustify
        && a.m_metrics.m_nHeight == b.m_metrics.m_nHeight && a.m_metrics.m_nNumerator == b.m_metrics.m_nNumerator
        && a.m_metrics.m_nDenominator == b.m_metrics.m_nDenominator && a.m_metrics.m_nWidthM == b.m_metrics.m_nWidthM
        && a.m_nRecords == b.m_nRecords && a.m_nLastLine == b.m_nLastLine && a.m_nLineOffsets == b.m_nLineOffsets
        && SameReflowInputs(a.m_inputs, b.m_inputs);
}

int CTextLayoutState::MeasureChars(CDrawText& dc)
{
    const int kind = std::clamp(dc.m_nRenderKind, 0, 3);
    if (kind != CDrawText::RENDER_PRINTER)
        m_dZoom = dc.GetZoom();
    ComputeLineMetrics(dc);
    const CScale scale(dc);
    if (kind == CDrawText::RENDER_SCREEN)
        m_dScreenScale = static_cast<double>(scale.outDpi) / scale.refDpi * scale.zoom;
    CMeasureMemo inputs = MeasureInputs(dc);
    const std::size_t lines = m_chars.empty() ? 0 : static_cast<std::size_t>(m_chars.back().m_nLine) + 1;
    const bool printer = kind == CDrawText::RENDER_PRINTER;
    const bool justify = m_env.m_bJustify && m_env.m_bCommentarySection;
    CMeasureMemo& memo = m_measureMemos[static_cast<std::size_t>(kind)];
    // What another kind's measure keeps: the printer's pass writes only the
    // printer's advances; the others write every output field and set the
    // printer's advances back to the layout's, which justified lines
    // stretch.
    auto others = [&] {
        for (int k = 0; k < 4; ++k) {
            if (k != kind && (k == CDrawText::RENDER_PRINTER ? justify : !printer))
                m_measureMemos[static_cast<std::size_t>(k)].m_bValid = false;
        }
    };
    if (memo.m_bValid && SameMeasureInputs(memo, inputs)) {
        // Measured for this device already: only lines an edit laid out
        // again since are measured again.
        if (memo.m_bDirty) {
            memo.m_bDirty = false;
            const int first = std::clamp(memo.m_nDirtyFrom, 0, static_cast<int>(lines));
            const int end = std::clamp(memo.m_nDirtyTo, first, static_cast<int>(lines));
            if (first < end) {
                MeasureLines(dc, static_cast<std::size_t>(LineFirst(first)), static_cast<std::size_t>(LineFirst(end)));
                others();
            }
            // Edges kept for other lines than there are go (found again
            // by walking, as for lines out of order).
            if (memo.m_rights.size() != lines)
                memo.m_rights.clear();
        }
        const int height = Clamp64(LineTop(kind, m_nLastLine + 1));
        if (kind == CDrawText::RENDER_SCREEN)
            m_nScreenHeight = height;
        return height;
    }
    // What the screen shows is unchanged: measuring anew for it writes
    // what the records held when it drew them.
    m_printerExtent.m_bValid = false;
    // Another device's output widths replace the reflow's.
    if (!printer) {
        ForgetReflow();
        if (kind != m_nLaidOutKind)
            ForgetLaidOut();
    }
    const bool ordered = MeasureLines(dc, 0, m_chars.size());
    others();
    // Each line's edge is kept only while the records' lines run in order
    // (records added without a device to lay them out may not).
    CLineEdges rights = std::move(memo.m_rights);
    rights.Assign(ordered ? lines : 0);
    memo = std::move(inputs);
    memo.m_rights = std::move(rights);
    memo.m_bValid = true;
    const int height = Clamp64(LineTop(kind, m_nLastLine + 1));
    if (kind == CDrawText::RENDER_SCREEN)
        m_nScreenHeight = height;
    return height;
}

bool CTextLayoutState::MeasureLines(CDrawText& dc, std::size_t from, std::size_t to)
{
    bool ordered = true;
    int lastLine = -1;
    const int kind = std::clamp(dc.m_nRenderKind, 0, 3);
    const CScale scale(dc);
    m_nRecordsVisited += to - from;
    const bool spacing = m_env.m_chSpacing != u' ' && m_env.m_chSpacing != 0;
    const int spacingOut = spacing ? dc.GetCharWidth(m_env.m_chSpacing, 0, CDrawText::DEV_OUTPUT) : 0;

    int line = -1;
    long long x = 0;        // output x on the line
    long long rx = 0;       // running layout x since the line start
    int lineStartIndex = static_cast<int>(from);
    for (std::size_t i = from; i < to; ++i) {
        CChar& c = m_chars[i];
        ordered = ordered && c.m_nLine >= lastLine;
        lastLine = c.m_nLine;
        c.m_nPrinterAdvance = c.m_nLayoutAdvance;
        // The printer's pass leaves the screen's fields as they are.
        if (kind == CDrawText::RENDER_PRINTER)
            continue;
        c.m_nLeadIn = 0;
        if (c.m_nLine != line) {
            line = c.m_nLine;
            x = GetLineIndent(&dc, line, true);
            rx = 0;
            lineStartIndex = static_cast<int>(i);
        }
        if (c.m_ch == 10 || (c.m_nFlags & CF_BREAK)) {
            c.m_nOutX = Clamp64(x);
            c.m_nOutAdvance = 0;
            continue;
        }
        // The glyph's width on this output: the layout may have been built
        // on another device (a printer page laid out first), whose widths
        // would misplace every glyph here.
        c.m_nOutWidth = LayoutWidthOf(dc, c, CDrawText::DEV_OUTPUT);
        long long adv = 0;
        if (kind == CDrawText::RENDER_PICTURE) {
            adv = c.m_nOutWidth;
            if (spacing && (c.m_nFlags & CF_HOLDING))
                adv += spacingOut;
            if (spacing && (c.m_nFlags & CF_STRAIN) && static_cast<int>(i) > lineStartIndex) {
                m_chars[i - 1].m_nOutAdvance += spacingOut;
                m_chars[i - 1].m_nFlags |= CF_GAP;
                x += spacingOut;
            }
        } else if (m_env.m_bOwnWidths) {
            adv = c.m_nOutWidth;
        } else {
            adv = static_cast<long long>(scale.Out(rx + c.m_nLayoutAdvance)) - scale.Out(rx);
            if (c.m_ch != u' ' && !QChar::isLowSurrogate(c.m_ch)) {
                const long long diff = (adv - c.m_nOutWidth) / 2;
                if (static_cast<int>(i) > lineStartIndex)
                    m_chars[i - 1].m_nOutAdvance = Clamp64(m_chars[i - 1].m_nOutAdvance + diff);
                else
                    c.m_nLeadIn = Clamp64(diff);
                if (static_cast<int>(i) > lineStartIndex)
                    x += diff;
                adv -= diff;
            }
        }
        rx += c.m_nLayoutAdvance;
        c.m_nOutX = Clamp64(x);
        c.m_nOutAdvance = Clamp64(adv);
        x += adv;
    }
    JustifyLines(dc, from, to);
    return ordered;
}

void CTextLayoutState::NoteRelaidLines(int first, int oldEnd, int newEnd)
{
    for (CMeasureMemo& memo : m_measureMemos) {
        if (!memo.m_bValid)
            continue;
        // The lines' right edges follow the lines; those laid out are found again.
        CLineEdges& rights = memo.m_rights;
        if (0 <= first && first <= oldEnd && oldEnd <= static_cast<int>(rights.size())) {
            rights.Replace(static_cast<std::size_t>(first), static_cast<std::size_t>(oldEnd),
                           static_cast<std::size_t>(std::max(newEnd - first, 0)));
        } else {
            rights.clear();
        }
        // Lines noted before move with the lines after the pass.
        auto moved = [&](int l) { return l <= first ? l : l >= oldEnd ? l + (newEnd - oldEnd) : newEnd; };
        if (memo.m_bDirty) {
            memo.m_nDirtyFrom = std::min(moved(memo.m_nDirtyFrom), first);
            memo.m_nDirtyTo = std::max(moved(memo.m_nDirtyTo), newEnd);
        } else {
            memo.m_bDirty = true;
            memo.m_nDirtyFrom = first;
            memo.m_nDirtyTo = newEnd;
        }
        // The memo stands for the records as they are now.
        memo.m_nRecords = m_chars.size();
        memo.m_nLastLine = m_nLastLine;
        memo.m_nLineOffsets = m_lineOffsets.size();
    }
}

void CTextLayoutState::JustifyLines(CDrawText& dc, std::size_t from, std::size_t to)
{
    const bool justify = m_env.m_bJustify && m_env.m_bCommentarySection;
    const int kind = std::clamp(dc.m_nRenderKind, 0, 3);
    if (!justify && kind != CDrawText::RENDER_PICTURE)
        return;
    const bool printer = kind == CDrawText::RENDER_PRINTER;
    const CScale scale(dc);
    const int W = dc.m_nAvailableWidth;
    to = std::min(to, m_chars.size());
    std::size_t s = from;
    while (s < to) {
        const int line = m_chars[s].m_nLine;
        std::size_t e = s;
        while (e < to && m_chars[e].m_nLine == line)
            ++e;
        const CChar& last = m_chars[e - 1];
        const bool hardEnd = last.m_ch == 10 || (last.m_nFlags & CF_BREAK);
        if (justify && hardEnd) {
            s = e;
            continue;
        }
        long long a = GetLineIndent(&dc, line, !printer);
        if (justify) {
            const int offset = line < static_cast<int>(m_lineOffsets.size()) ? m_lineOffsets[line] : 0;
            a += printer ? offset : scale.Out(offset);
        }
        if (!printer)
            a += m_chars[s].m_nLeadIn;
        long long lastNB = -1;
        for (std::size_t r = s; r < e; ++r) {
            const CChar& c = m_chars[r];
            if (c.m_ch != u' ' && c.m_ch != 10 && !(c.m_nFlags & CF_BREAK))
                lastNB = static_cast<long long>(r);
        }
        if (lastNB < 0) {
            s = e;
            continue;
        }
        int m = 0;
        for (std::size_t r = s; r <= static_cast<std::size_t>(lastNB); ++r) {
            const CChar& c = m_chars[r];
            a += printer ? c.m_nPrinterAdvance : c.m_nOutAdvance;
            if (c.m_ch == u' ' && !(c.m_nFlags & CF_GAP))
                ++m;
        }
        // The target leaves out the extra left offset in both cases: it is
        // where the wrap put the line's edge.
        long long t = justify ? static_cast<long long>(W) - m_nExtraLeftOffset
                              : static_cast<long long>(m_chars[lastNB].m_nLayoutX) + m_chars[lastNB].m_nLayoutAdvance -
                                    m_nExtraLeftOffset;
        if (!printer)
            t = scale.Out(t);
        const long long d = t - a;
        const long long share = m ? d / m : 0;
        long long rem = d - share * m;
        const int step = d >= 0 ? 1 : -1;
        long long run = GetLineIndent(&dc, line, !printer);
        for (std::size_t r = s; r < e; ++r) {
            CChar& c = m_chars[r];
            if (!printer)
                c.m_nOutX = Clamp64(run);
            if (static_cast<long long>(r) <= lastNB && c.m_ch == u' ' && !(c.m_nFlags & CF_GAP) && m) {
                long long add = share;
                if (rem != 0) {
                    add += step;
                    rem -= step;
                }
                if (printer)
                    c.m_nPrinterAdvance = Clamp64(c.m_nPrinterAdvance + add);
                else
                    c.m_nOutAdvance = Clamp64(c.m_nOutAdvance + add);
            }
            run += printer ? c.m_nPrinterAdvance : c.m_nOutAdvance;
        }
        s = e;
    }
}

int CTextLayoutState::GetMinLineOffset(CDrawText& dc) const
{
    if (m_lineOffsets.empty() || m_nLastLine < 0)
        return 0;
    const CScale scale(dc);
    int best = INT_MAX;
    for (int l = 0; l <= m_nLastLine && l < static_cast<int>(m_lineOffsets.size()); ++l)
        best = std::min(best, m_lineOffsets[l]);
    if (best == INT_MAX)
        return 0;
    return scale.Out(best);
}

// ---------------------------------------------------------------- drawing

bool CTextLayoutState::PrinterExtentMatches(const CDrawText& dc) const
{
    const CPrinterExtent& e = m_printerExtent;
    const CLineMetrics& row = m_metrics[CDrawText::RENDER_PRINTER];
    return e.m_bValid && e.m_nRecords == m_chars.size() && e.m_nLastLine == m_nLastLine
        && e.m_nAvailableWidth == dc.m_nAvailableWidth && e.m_nExtraLeftOffset == m_nExtraLeftOffset
        && e.m_nIndentWidth == m_nIndentWidth && e.m_nIndentHeight == m_nIndentHeight
        && e.m_bPreformatted == m_env.m_bPreformatted
        && e.m_bJustify == (m_env.m_bJustify && m_env.m_bCommentarySection) && e.m_metrics.m_nHeight == row.m_nHeight
        && e.m_metrics.m_nNumerator == row.m_nNumerator && e.m_metrics.m_nDenominator == row.m_nDenominator;
}

void CTextLayoutState::RememberPrinterExtent(const CDrawText& dc, CDrawSize size)
{
    CPrinterExtent& e = m_printerExtent;
    e.m_bValid = true;
    e.m_nRecords = m_chars.size();
    e.m_nLastLine = m_nLastLine;
    e.m_nAvailableWidth = dc.m_nAvailableWidth;
    e.m_nExtraLeftOffset = m_nExtraLeftOffset;
    e.m_nIndentWidth = m_nIndentWidth;
    e.m_nIndentHeight = m_nIndentHeight;
    e.m_bPreformatted = m_env.m_bPreformatted;
    e.m_bJustify = m_env.m_bJustify && m_env.m_bCommentarySection;
    e.m_metrics = m_metrics[CDrawText::RENDER_PRINTER];
    e.m_size = size;
}

CTextLayoutState::CDrawSize CTextLayoutState::Draw(CDrawText& dc, int x, int y, bool suitColors, int firstChar,
                                                    const CRect* clip)
{
    const int kind = std::clamp(dc.m_nRenderKind, 0, 3);
    // A long text is left to the idle checks.
    if (m_bSpelling && !m_bSpellingComplete && kind == CDrawText::RENDER_SCREEN && !dc.m_bSuppressOutput &&
        m_env.m_bSpellingSwitch && m_env.m_pSpellChecker
        && (m_chars.size() < kIdleSpellingRecords || !CSpellQueue::Current()))
        SpellCheckAll();
    if (!IsLayoutValid(dc) || m_chars.empty())
        return {};
    ComputeLineMetrics(dc);
    const bool printer = kind == CDrawText::RENDER_PRINTER;
    CQVDC* out = dc.GetOutputDC();
    const bool drawing = out && !dc.m_bSuppressOutput;
    // Measuring for the printer what was measured before: the pass would
    // write the records as they are and find the same extent.
    if (printer && !drawing && firstChar == 0 && PrinterExtentMatches(dc))
        return m_printerExtent.m_size;
    MeasureChars(dc);
    const CScale scale(dc);
    const std::uint32_t baseColor = out ? out->GetTextColor() : 0;
    bool oldBaseline = false;
    if (drawing)
        oldBaseline = dc.SetBaselineMode(true);

    auto lineStartX = [&](int line, std::size_t first) -> long long {
        const int offset = line < static_cast<int>(m_lineOffsets.size()) ? m_lineOffsets[line] : 0;
        long long px = static_cast<long long>(x) + GetLineIndent(&dc, line, true) + (printer ? offset : scale.Out(offset));
        if (!printer)
            px += m_chars[first].m_nLeadIn;
        return px;
    };
    auto lineY = [&](int line) -> long long { return static_cast<long long>(y) + LineTop(kind, line); };

    QString run;
    std::vector<int> advances;
    if (drawing) {
        run.reserve(128);
        advances.reserve(128);
    }
    long long runX = 0;
    long long runY = 0;
    int runStyle = -1;
    std::uint32_t runColor = 0;
    auto flush = [&]() {
        if (!run.isEmpty() && drawing) {
            dc.MoveTo(Clamp64(runX), Clamp64(runY));
            out->SetTextColor(runColor);
            dc.ExtTextOut(run, advances.data(), runStyle);
        }
        run.clear();
        advances.clear();
    };

    // The records of the lines that meet the clip (all without one): lines
    // lie in y order, so the first and last are found by search.
    std::size_t drawFrom = 0;
    std::size_t drawTo = m_chars.size();
    if (clip && drawing) {
        const int lines = m_chars.back().m_nLine + 1;
        // The first line whose bottom is below the clip's top, and the first
        // whose top is at or below the clip's bottom.
        int lo = 0, hi = lines;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (lineY(mid + 1) <= clip->top)
                lo = mid + 1;
            else
                hi = mid;
        }
        const int firstLine = lo;
        hi = lines;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (lineY(mid) < clip->bottom)
                lo = mid + 1;
            else
                hi = mid;
        }
        drawFrom = static_cast<std::size_t>(LineFirst(firstLine));
        drawTo = static_cast<std::size_t>(LineFirst(lo));
    }
    // The extent: each line's right edge is kept with the measure, and
    // found again only for lines measured again since.
    const int lines = m_chars.back().m_nLine + 1;
    CMeasureMemo& memo = m_measureMemos[static_cast<std::size_t>(kind)];
    CLineEdges& rights = memo.m_rights;
    const bool keep = firstChar == 0 && memo.m_bValid && rights.size() == static_cast<std::size_t>(lines);
    // Measuring without drawing, with the edges kept: only the lines whose
    // edge is not known yet are walked, below.
    if (keep && !drawing)
        drawFrom = drawTo = 0;
    long long maxRight = 0;
    // The right edge of the line whose first record is i, less x; i moves
    // past the line.
    auto lineRightFrom = [&](std::size_t& i, std::size_t end) {
        const int l = m_chars[i].m_nLine;
        long long penX = lineStartX(l, i);
        long long right = 0;
        for (; i < end && m_chars[i].m_nLine == l; ++i) {
            const CChar& c = m_chars[i];
            ++m_nRecordsVisited;
            const int adv = printer ? c.m_nPrinterAdvance : c.m_nOutAdvance;
            if (c.m_ch != u' ' && static_cast<int>(i) >= firstChar && c.m_ch != 10 && !(c.m_nFlags & CF_BREAK))
                right = std::max(right, penX + adv - x);
            penX += adv;
        }
        return right;
    };

    int line = -1;
    long long penX = 0;
    long long lineRight = 0;
    for (std::size_t i = drawFrom; i < drawTo; ++i) {
        const CChar& c = m_chars[i];
        ++m_nRecordsVisited;
        if (c.m_nLine != line) {
            flush();
            if (keep && line >= 0)
                rights.Set(static_cast<std::size_t>(line), lineRight);
            maxRight = std::max(maxRight, lineRight);
            line = c.m_nLine;
            penX = lineStartX(line, i);
            lineRight = 0;
        }
        const int adv = printer ? c.m_nPrinterAdvance : c.m_nOutAdvance;
        const bool isBreak = c.m_ch == 10 || (c.m_nFlags & CF_BREAK);
        if (static_cast<int>(i) < firstChar || isBreak) {
            flush();
            penX += adv;
            continue;
        }
        // Measuring needs only the advances: the runs are for the output.
        if (drawing) {
            int style = 0;
            const char16_t shown = DrawnChar(dc, c, style);
            std::uint32_t color = baseColor;
            if (suitColors && (c.m_nFormat & FMT_SYMBOL) && IsSuitCode(c.m_ch))
                color = CAppServices::Current().GetColor(COLOR_SPADE + SuitOfCode(c.m_ch));
            if (style != runStyle || color != runColor) {
                flush();
                runStyle = style;
                runColor = color;
            }
            if (run.isEmpty()) {
                runX = penX;
                runY = lineY(line);
            }
            run.append(QChar(shown));
            advances.push_back(adv);
        }
        if (c.m_ch != u' ')
            lineRight = std::max(lineRight, penX + adv - x);
        penX += adv;
    }
    flush();
    if (keep && line >= 0)
        rights.Set(static_cast<std::size_t>(line), lineRight);
    maxRight = std::max(maxRight, lineRight);
    if (drawing) {
        out->SetTextColor(baseColor);
        dc.SetBaselineMode(oldBaseline);
    }
    if (keep) {
        // The lines not drawn whose edge is not known yet are walked, a run
        // of them at a time; the others' greatest edge is kept.
        const int unknownTo = static_cast<int>(rights.UnknownTo());
        for (int l = static_cast<int>(rights.UnknownFrom()); l < unknownTo;) {
            if (rights[static_cast<std::size_t>(l)] != kRightUnknown) {
                ++l;
                continue;
            }
            std::size_t i = static_cast<std::size_t>(LineFirst(l));
            for (; l < lines && rights[static_cast<std::size_t>(l)] == kRightUnknown; ++l) {
                const long long right =
                    i < m_chars.size() && m_chars[i].m_nLine == l ? lineRightFrom(i, m_chars.size()) : 0;
                rights.Set(static_cast<std::size_t>(l), right);
            }
        }
        maxRight = std::max(maxRight, rights.Greatest());
    } else {
        for (std::size_t i = 0; i < drawFrom;)
            maxRight = std::max(maxRight, lineRightFrom(i, drawFrom));
        for (std::size_t i = drawTo; i < m_chars.size();)
            maxRight = std::max(maxRight, lineRightFrom(i, m_chars.size()));
    }
    CDrawSize size;
    size.cx = Clamp64(maxRight);
    size.cy = Clamp64(LineTop(kind, m_nLastLine + 1));
    if (printer && firstChar == 0)
        RememberPrinterExtent(dc, size);

    if (kind == CDrawText::RENDER_SCREEN && drawing) {
        m_nDrawnRecords = m_chars.size();
        m_bDrawnKnown = true;
        m_screenChange = CScreenChange{};
        m_screenChange.m_bAll = false;
        m_drawnLineOffsets = m_lineOffsets;
        m_nDrawnHeight = m_nScreenHeight;
        m_nDrawnRight = size.cx;
        if (m_bSpelling && !m_env.m_bFullScreen) {
            // Misspelled runs: a zigzag under each run of marked records on a line.
            const int ascent = dc.GetOutputMetrics().tmAscent;
            CPen pen;
            pen.m_nWidth = 1;
            pen.m_color = m_env.m_checkLineColor;
            const CPen oldPen = out->SelectPen(pen);
            std::size_t i = drawFrom;
            while (i < drawTo) {
                if (!(m_chars[i].m_nFlags & CF_MISSPELLED)) {
                    ++i;
                    continue;
                }
                const int l = m_chars[i].m_nLine;
                std::size_t e = i;
                while (e < drawTo && (m_chars[e].m_nFlags & CF_MISSPELLED) && m_chars[e].m_nLine == l)
                    ++e;
                const std::size_t first = LineFirst(l);
                const long long left = lineStartX(l, first) - (printer ? 0 : m_chars[first].m_nLeadIn) +
                                       (m_chars[i].m_nOutX - m_chars[first].m_nOutX) +
                                       (printer ? 0 : m_chars[first].m_nLeadIn);
                long long right = left;
                for (std::size_t r = i; r < e; ++r)
                    right += printer ? m_chars[r].m_nPrinterAdvance : m_chars[r].m_nOutAdvance;
                const long long top = lineY(l);
                long long px = left;
                long long py = top + ascent + 1;
                out->MoveTo(Clamp64(px), Clamp64(py));
                bool down = true;
                while (px < right) {
                    px += 2;
                    py += down ? 2 : -2;
                    down = !down;
                    out->LineTo(Clamp64(px), Clamp64(py));
                }
                i = e;
            }
            out->SelectPen(oldPen);
        }
    }
    return size;
}

// The parse writes into the layout's own records and into the stretches
// a conversion keeps apart.
template qsizetype CTextLayoutState::ParseMarkup(CGapRecords<CChar>&, QStringView, qsizetype, qsizetype,
                                                 CParseState&) const;
template qsizetype CTextLayoutState::ParseMarkup(std::vector<CChar>&, QStringView, qsizetype, qsizetype,
                                                 CParseState&) const;
template void CTextLayoutState::FinishMarkup(CGapRecords<CChar>&, CParseState&) const;
template void CTextLayoutState::FinishMarkup(std::vector<CChar>&, CParseState&) const;
