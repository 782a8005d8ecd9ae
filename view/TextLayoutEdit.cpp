// Hit testing, caret movement, editing, change detection, conversions of the
// records back to markup, plain text, clipboard forms and RTF, and the
// spelling marks of a rich-text layout.

#include "view/TextLayoutState.h"

#include "document/AppServices.h"
#include "document/PipFont.h"
#include "model/TextHelpers.h"
#include "platform/FileAccess.h"
#include "platform/FontService.h"
#include "platform/RtfWriter.h"
#include "view/DrawText.h"
#include "view/ViewWindow.h"

#include <algorithm>
#include <array>
#include <utility>
#include <bit>
#include <climits>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t kSuitLetters[4] = {u'S', u'H', u'D', u'C'};
constexpr char16_t kSymbolBaseSuits[4] = {u'[', u']', u'{', u'}'};

struct CTagRow
{
    const char* name;
    int bit;
};
constexpr CTagRow kTagRows[3] = {{"b", CTextLayoutState::FMT_BOLD}, {"i", CTextLayoutState::FMT_ITALIC},
                                 {"u", CTextLayoutState::FMT_UNDERLINE}};

bool IsAlnum(char16_t ch)
{
    return QChar(ch).isLetterOrNumber();
}

bool IsEscaped(char16_t ch)
{
    return ch == u'\\' || ch == u'}' || ch == u'<';
}

// The first index in units[from, to) whose character is a control (below
// U+0020) or one of a, b, c and d; `to` when there is none. A long commentary
// is millions of characters that are none of them: eight are looked at a
// time where the processor has the instructions for it.
qsizetype FindControlOr(const char16_t* units, qsizetype from, qsizetype to, char16_t a, char16_t b, char16_t c,
                        char16_t d)
{
    qsizetype k = from;
#if defined(__SSE2__)
    const __m128i as = _mm_set1_epi16(static_cast<short>(a));
    const __m128i bs = _mm_set1_epi16(static_cast<short>(b));
    const __m128i cs = _mm_set1_epi16(static_cast<short>(c));
    const __m128i ds = _mm_set1_epi16(static_cast<short>(d));
    const __m128i lastControl = _mm_set1_epi16(0x1F);
    const __m128i zero = _mm_setzero_si128();
    for (; to - k >= 8; k += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + k));
        // Unsigned: a unit at or below U+001F saturates to zero.
        const __m128i control = _mm_cmpeq_epi16(_mm_subs_epu16(v, lastControl), zero);
        const __m128i stops =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, as), _mm_cmpeq_epi16(v, bs)),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, cs), _mm_cmpeq_epi16(v, ds)), control));
        const unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(stops));
        if (marks != 0)
            return k + std::countr_zero(marks) / 2;
    }
#endif
    for (; k < to; ++k) {
        const char16_t ch = units[k];
        if (ch < 0x20 || ch == a || ch == b || ch == c || ch == d)
            return k;
    }
    return to;
}

// Opens and closes tags so that the open ones are exactly the format's,
// always properly nested.
void EmitFormatTags(int format, std::vector<int>& open, QString& out)
{
    int kept = 0;
    for (std::size_t k = 0; k < open.size(); ++k) {
        const int row = open[k];
        if (format & kTagRows[row].bit) {
            kept |= kTagRows[row].bit;
            continue;
        }
        // Close this tag and every one above it.
        for (std::size_t t = open.size(); t-- > k;)
            out += QStringLiteral("</%1>").arg(QLatin1String(kTagRows[open[t]].name));
        open.resize(k);
        kept = 0;
        for (int r : open)
            kept |= kTagRows[r].bit;
        break;
    }
    for (int row = 0; row < 3; ++row) {
        if ((format & kTagRows[row].bit) && !(kept & kTagRows[row].bit)) {
            out += QStringLiteral("<%1>").arg(QLatin1String(kTagRows[row].name));
            open.push_back(row);
        }
    }
}

} // namespace

// ---------------------------------------------------------------- geometry

char16_t CTextLayoutState::GetCharAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_chars.size()))
        throw std::invalid_argument("CTextLayoutState::GetCharAt: index out of range");
    return m_chars[static_cast<std::size_t>(index)].m_ch;
}

int CTextLayoutState::GetSelectionWidth(const CTextSelection& sel) const
{
    CTextSelection s = sel;
    ClampSelection(s);
    long long sum = 0;
    for (int i = std::min(s.m_nAnchor, s.m_nCaret); i < std::max(s.m_nAnchor, s.m_nCaret); ++i)
        sum += m_chars[static_cast<std::size_t>(i)].m_nOutWidth;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

int CTextLayoutState::ScreenOffset(int line) const
{
    const int offset = line >= 0 && line < static_cast<int>(m_lineOffsets.size()) ? m_lineOffsets[line] : 0;
    return static_cast<int>(std::llround(offset * m_dScreenScale));
}

void CTextLayoutState::CharFromPoint(int px, int py, int& index, bool& pastEnd) const
{
    pastEnd = false;
    if (m_chars.empty()) {
        index = 0;
        return;
    }
    const int lastIndex = static_cast<int>(m_chars.size()) - 1;
    const int lines = m_chars.back().m_nLine + 1;
    int line = 0;
    while (line < lines && LineTop(CDrawText::RENDER_SCREEN, line + 1) <= py)
        ++line;
    if (line >= lines) {
        index = lastIndex;
        return;
    }
    const int left = ScreenOffset(line);
    int i = LineFirst(line);
    for (; i <= lastIndex && m_chars[i].m_nLine == line; ++i) {
        const CChar& c = m_chars[i];
        if (QChar::isLowSurrogate(c.m_ch))
            continue;
        const bool hardBreak = c.m_ch == 10 || (c.m_nFlags & CF_BREAK);
        if (hardBreak) {
            // A break followed by more records of the same line is passed over.
            if (i + 1 <= lastIndex && m_chars[i + 1].m_nLine == line)
                continue;
            index = i;
            return;
        }
        if (left + c.m_nOutX + c.m_nOutAdvance / 2 > px) {
            index = i;
            return;
        }
    }
    if (i > lastIndex) {
        index = lastIndex;
        return;
    }
    index = i;
    pastEnd = true;
}

CTextLayoutState::CCharRect CTextLayoutState::GetCharRect(int index) const
{
    CCharRect r;
    if (m_chars.empty())
        return r;
    index = std::clamp(index, 0, static_cast<int>(m_chars.size()) - 1);
    const CChar& c = m_chars[static_cast<std::size_t>(index)];
    r.left = c.m_nOutX + ScreenOffset(c.m_nLine);
    r.right = r.left + (c.m_nOutAdvance ? c.m_nOutAdvance : m_metrics[CDrawText::RENDER_SCREEN].m_nWidthM);
    r.top = static_cast<int>(LineTop(CDrawText::RENDER_SCREEN, c.m_nLine));
    r.bottom = static_cast<int>(LineTop(CDrawText::RENDER_SCREEN, c.m_nLine + 1));
    return r;
}

// ---------------------------------------------------------------- caret

void CTextLayoutState::MoveCaretLines(CTextSelection& sel, int n) const
{
    ClampSelection(sel);
    if (m_chars.empty())
        return;
    const int last = static_cast<int>(m_chars.size()) - 1;
    int current = m_chars[static_cast<std::size_t>(sel.m_nCaret)].m_nLine;
    if (sel.m_bCaretAtLineEnd)
        --current;
    sel.m_bCaretAtLineEnd = 0;
    const int target = current + n;
    if (target < 0 || current < 0)
        return;
    if (!sel.m_bGoalValid) {
        long long sum = 0;
        for (int i = LineFirst(current); i < sel.m_nCaret && m_chars[i].m_nLine == current; ++i)
            sum += m_chars[i].m_nOutAdvance;
        sel.m_nGoalX = static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
        sel.m_bGoalValid = 1;
    }
    int p = LineFirst(target);
    if (p > last) {
        sel.m_nCaret = last;
        return;
    }
    long long sum = 0;
    while (p < last && m_chars[p].m_nLine == target) {
        const CChar& c = m_chars[p];
        if (c.m_ch == 10 || (c.m_nFlags & CF_BREAK))
            break;
        if (sum + c.m_nOutAdvance / 2 >= sel.m_nGoalX)
            break;
        sum += c.m_nOutAdvance;
        ++p;
    }
    if (p < last && QChar::isLowSurrogate(m_chars[p].m_ch))
        ++p;
    if (m_chars[p].m_nLine != target)
        sel.m_bCaretAtLineEnd = 1;
    sel.m_nCaret = p;
}

void CTextLayoutState::MoveCaretLineStart(CTextSelection& sel) const
{
    ClampSelection(sel);
    if (m_chars.empty())
        return;
    int line = m_chars[static_cast<std::size_t>(sel.m_nCaret)].m_nLine;
    if (sel.m_bCaretAtLineEnd)
        --line;
    sel.m_nCaret = LineFirst(std::max(line, 0));
    sel.m_bCaretAtLineEnd = 0;
}

void CTextLayoutState::MoveCaretLineEnd(CTextSelection& sel) const
{
    ClampSelection(sel);
    if (m_chars.empty() || sel.m_bCaretAtLineEnd)
        return;
    const int last = static_cast<int>(m_chars.size()) - 1;
    int p = sel.m_nCaret;
    const int line = m_chars[p].m_nLine;
    while (p < last) {
        const CChar& c = m_chars[p];
        if (c.m_ch == 10 || (c.m_nFlags & CF_BREAK))
            break;
        if (c.m_nLine != line) {
            sel.m_bCaretAtLineEnd = 1;
            break;
        }
        ++p;
    }
    if (p == last && m_chars[p].m_nLine != line)
        sel.m_bCaretAtLineEnd = 1;
    sel.m_nCaret = p;
}

int CTextLayoutState::NextWordBoundary(int position) const
{
    const int last = static_cast<int>(m_chars.size()) - 1;
    if (last < 0)
        return 0;
    int p = std::clamp(position, 0, last);
    auto ch = [this](int i) { return m_chars[static_cast<std::size_t>(i)].m_ch; };
    if (ch(p) == u' ') {
        while (p < last && ch(p) == u' ')
            ++p;
    } else if (IsAlnum(ch(p)) || p == last) {
        while (p < last && IsAlnum(ch(p)))
            ++p;
        while (p < last && ch(p) == u' ')
            ++p;
    } else {
        ++p;
        while (p < last && !IsAlnum(ch(p)))
            ++p;
    }
    if (p > 0 && p <= last && QChar::isLowSurrogate(ch(p)))
        ++p;
    return std::min(p, last);
}

int CTextLayoutState::PrevWordBoundary(int position) const
{
    const int last = static_cast<int>(m_chars.size()) - 1;
    if (last < 0)
        return 0;
    int p = std::clamp(position, 0, last);
    auto ch = [this](int i) { return m_chars[static_cast<std::size_t>(i)].m_ch; };
    if (p > 0)
        --p;
    while (p > 0 && ch(p) == u' ')
        --p;
    if (IsAlnum(ch(p))) {
        while (p > 0 && IsAlnum(ch(p - 1)))
            --p;
    } else {
        while (p > 0 && !IsAlnum(ch(p - 1)))
            --p;
    }
    if (p > 0 && QChar::isLowSurrogate(ch(p)))
        --p;
    return p;
}

// ---------------------------------------------------------------- editing

bool CTextLayoutState::DeleteSelection(CTextSelection& sel, CDrawText* dc)
{
    ++m_nRecordEdits;
    // What was measured stays for the lines the reflow below leaves alone.
    m_printerExtent.m_bValid = false;
    ForgetParse();
    if (m_chars.empty())
        Clear();
    ClampSelection(sel);
    if (sel.m_nAnchor > sel.m_nCaret)
        std::swap(sel.m_nAnchor, sel.m_nCaret);
    const int last = static_cast<int>(m_chars.size()) - 1;
    bool removedBreak = false;
    if (sel.m_nAnchor < sel.m_nCaret) {
        const int stop = std::min(sel.m_nCaret, last);
        m_chars.erase(m_chars.begin() + sel.m_nAnchor, m_chars.begin() + stop);
    } else {
        if (sel.m_nCaret == 0)
            return false;
        int from = sel.m_nCaret - 1;
        // A surrogate pair goes as one character.
        if (from > 0 && QChar::isLowSurrogate(m_chars[from].m_ch) && QChar::isHighSurrogate(m_chars[from - 1].m_ch))
            --from;
        removedBreak = m_chars[from].m_ch == 10;
        m_chars.erase(m_chars.begin() + from, m_chars.begin() + sel.m_nCaret);
        sel.m_nAnchor = from;
    }
    sel.m_nCaret = sel.m_nAnchor;
    if (dc)
        ReflowChanged(*dc, sel.m_nCaret, sel.m_nCaret);
    else
        ForgetEdit();
    if (removedBreak && sel.m_nCaret > 0 && sel.m_nCaret < static_cast<int>(m_chars.size())) {
        const CChar& before = m_chars[sel.m_nCaret - 1];
        if (before.m_ch != 10 && before.m_nLine < m_chars[sel.m_nCaret].m_nLine)
            sel.m_bCaretAtLineEnd = 1;
    }
    return true;
}

bool CTextLayoutState::ToggleFormat(int bit, CTextSelection& sel, CDrawText* dc)
{
    ++m_nRecordEdits;
    ClampSelection(sel);
    const int lo = std::min(sel.m_nAnchor, sel.m_nCaret);
    const int hi = std::max(sel.m_nAnchor, sel.m_nCaret);
    if (lo == hi) {
        sel.m_nFormatBits ^= bit;
        return false;
    }
    ForgetPrinterExtent();
    ForgetParse();
    bool all = true;
    for (int i = lo; i < hi; ++i)
        all = all && (m_chars[i].m_nFormat & bit);
    for (int i = lo; i < hi; ++i) {
        if (all)
            m_chars[i].m_nFormat &= static_cast<std::uint16_t>(~bit);
        else
            m_chars[i].m_nFormat |= static_cast<std::uint16_t>(bit);
    }
    if (all)
        sel.m_nFormatBits &= ~bit;
    else
        sel.m_nFormatBits |= bit;
    if (dc)
        Reflow(*dc);
    else
        ForgetLaidOut();
    return true;
}

int CTextLayoutState::GetFormatAt(int position) const
{
    if (m_chars.empty())
        return 0;
    const int p = std::clamp(position, 0, static_cast<int>(m_chars.size()) - 1);
    if (p > 0 && m_chars[p - 1].m_nLine == m_chars[p].m_nLine)
        return m_chars[p - 1].m_nFormat;
    return m_chars[p].m_nFormat;
}

void CTextLayoutState::UpdateSelectionFormat(CTextSelection& sel) const
{
    ClampSelection(sel);
    const int lo = std::min(sel.m_nAnchor, sel.m_nCaret);
    const int hi = std::max(sel.m_nAnchor, sel.m_nCaret);
    if (lo == hi) {
        sel.m_nFormatBits = GetFormatAt(sel.m_nCaret);
        return;
    }
    int bits = 0xFFFF;
    for (int i = lo; i < hi; ++i)
        bits &= m_chars[i].m_nFormat;
    sel.m_nFormatBits = bits;
}

int CTextLayoutState::FindFirstChange() const
{
    const CScreenChange& change = m_screenChange;
    if (!m_bDrawnKnown || m_nDrawnRecords == 0 || m_nDrawnRecords >= m_chars.size() || change.m_bAll
        || !change.m_bAny || !change.m_bFromRecord || change.m_nFirst != m_nDrawnRecords - 1)
        return -1;
    return static_cast<int>(m_nDrawnRecords) - 1;
}

void CTextLayoutState::NoteScreenChange(std::size_t first, int line, bool fromRecord, std::size_t tail)
{
    CScreenChange& change = m_screenChange;
    if (change.m_bAll)
        return;
    if (!change.m_bAny) {
        change.m_bAny = true;
        change.m_nFirst = first;
        change.m_nFirstLine = line;
        change.m_bFromRecord = fromRecord;
        change.m_nTail = tail;
        return;
    }
    // A change after the one noted leaves its start where it is (its
    // records and lines keep their numbers).
    if (line < change.m_nFirstLine || (line == change.m_nFirstLine && first < change.m_nFirst)) {
        change.m_nFirst = first;
        change.m_bFromRecord = fromRecord && (line < change.m_nFirstLine || change.m_bFromRecord);
        change.m_nFirstLine = line;
    } else if (line == change.m_nFirstLine && !fromRecord) {
        change.m_bFromRecord = false;
    }
    change.m_nTail = std::min(change.m_nTail, tail);
}

int CTextLayoutState::InvalidateChanges(CPoint origin)
{
    m_ptOrigin = origin;
    const CScreenChange& change = m_screenChange;
    const bool known = m_bDrawnKnown && !change.m_bAll;
    if ((known && !change.m_bAny) || m_chars.empty())
        return 0;
    const std::size_t n = m_chars.size();
    constexpr int kScreen = CDrawText::RENDER_SCREEN;
    // Justified lines move every character of a changed line.
    const bool justified = m_env.m_bJustify && m_env.m_bCommentarySection;
    const int firstLine = known ? change.m_nFirstLine : 0;
    const int widthM = std::max(1, m_metrics[kScreen].m_nWidthM);
    // What the screen showed and what it will show reach no further right
    // than this (preformatted lines do not wrap: to the window's edge).
    const long long layoutRight = std::llround(static_cast<double>(m_nLayoutWidth) * m_dScreenScale);
    const long long right = m_env.m_bPreformatted ? INT_MAX / 4
                                                  : std::max<long long>(m_nDrawnRight, layoutRight) + widthM;
    // The lines the change reaches: to the first unchanged record's line,
    // or, when lines moved, the foot of the longer of the two texts.
    long long bottom = 0;
    if (known && change.m_nTail > 0 && change.m_nTail <= n) {
        bottom = LineTop(kScreen, m_chars[n - change.m_nTail].m_nLine) + m_nCaretHeight;
    } else {
        const int drawnLines = static_cast<int>(m_drawnLineOffsets.size());
        const int lines = std::max(m_chars.back().m_nLine + 1, known ? drawnLines : 0);
        bottom = std::max<long long>({m_nDrawnHeight, m_nScreenHeight, LineTop(kScreen, std::max(lines - 1, 0)) + m_nCaretHeight});
    }
    auto offsetOf = [&](int line) {
        long long offset = ScreenOffset(line);
        if (line >= 0 && line < static_cast<int>(m_drawnLineOffsets.size()))
            offset = std::min<long long>(offset, std::llround(m_drawnLineOffsets[static_cast<std::size_t>(line)] * m_dScreenScale));
        return offset;
    };
    auto clamp = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN / 2, INT_MAX / 2)); };
    int count = 0;
    auto invalidate = [&](long long left, long long top, long long r, long long b) {
        if (r <= left || b <= top)
            return;
        ++count;
        if (m_env.m_pWindow)
            m_env.m_pWindow->InvalidateRect(CRect{clamp(origin.x + left), clamp(origin.y + top), clamp(origin.x + r),
                                                  clamp(origin.y + b)});
    };
    // The first line from the first changed character on: the characters
    // before it stand where they stood.
    const long long firstTop = LineTop(kScreen, firstLine);
    long long left = -(widthM / 2) - 1;
    const std::size_t k = known ? change.m_nFirst : 0;
    if (known && change.m_bFromRecord && !justified && k > 0 && k <= n
        && m_chars[k - 1].m_nLine == firstLine) {
        const CChar& previous = m_chars[k - 1];
        const int advance = k < n ? m_chars[k].m_nOutAdvance : widthM;
        const int margin = (advance / 2) | 1;
        left = offsetOf(firstLine) + previous.m_nOutX + previous.m_nOutAdvance - margin;
    }
    m_nRecordsVisited += 1;
    const long long nextTop = LineTop(kScreen, firstLine + 1);
    invalidate(left, firstTop, right, std::max(firstTop + m_nCaretHeight, std::min(bottom, nextTop)));
    // The lines after it, whole.
    invalidate(-(widthM / 2) - 1, nextTop, right, bottom);
    return count;
}

// ---------------------------------------------------------------- conversions

namespace {

// Writes records back as markup, one at a time: format tags, suit escapes,
// "\\n" before a line end that follows text, and, when wrapping, a line end
// in place of the last blank before column 80.
class CMarkupWriter
{
public:
    using CChar = CTextLayoutState::CChar;

    CMarkupWriter(QString& out, int flags, bool wrap)
        : m_out(out), m_flags(flags), m_wrap(wrap), m_tags(!(flags & CTextLayoutState::GT_NOTAGS))
    {
    }
    // Goes on from where another writer stood (State), with out empty.
    CMarkupWriter(QString& out, int flags, bool wrap, const CTextLayoutState::CMarkupState& state)
        : CMarkupWriter(out, flags, wrap)
    {
        m_open = state.m_open;
        m_column = state.m_nColumn;
        m_limit = state.m_nLimit;
        m_pending = state.m_bPending;
        m_nBase = state.m_nOffset;
    }

    // Where the writer stands between two records, to go on from there:
    // only while no blank waits to become a line end (a wrap would change
    // markup already written).
    bool CanResume() const { return !m_wrap || m_lastBlank < 0; }
    CTextLayoutState::CMarkupState State() const
    {
        CTextLayoutState::CMarkupState state;
        state.m_open = m_open;
        state.m_nColumn = m_column;
        state.m_nLimit = m_limit;
        state.m_bPending = m_pending;
        state.m_nOffset = Offset();
        return state;
    }
    // Whether what follows is written the same by both writers: the same
    // records after this point give the same markup.
    bool SameFuture(const CMarkupWriter& other) const
    {
        return CanResume() && other.CanResume() && m_open == other.m_open && m_column == other.m_column
            && m_limit == other.m_limit && m_pending == other.m_pending;
    }
    // Where the next character goes in the whole text's markup.
    qsizetype Offset() const { return m_nBase + m_nSent + m_out.size() + m_nWaiting; }
    void Drain() { Flush(); }

    // Writes a record; twoFollow tells whether two more records follow it
    // in the list and next is the next one's character then. False at the
    // end marker, where the text stops.
    bool Put(const CChar& r, bool twoFollow, char16_t next)
    {
        using S = CTextLayoutState;
        if (r.m_ch == 0 && (r.m_nFlags & S::CF_BREAK))
            return false;
        QString& out = m_out;
        const bool symbol = (r.m_nFormat & S::FMT_SYMBOL) != 0;
        const bool newline = r.m_ch == 10;
        const bool isPending = (r.m_nFlags & S::CF_PENDING) != 0;
        const int weight = symbol ? 2 : (newline || isPending) ? 0 : IsEscaped(r.m_ch) ? 2 : 1;
        // Wrap only before a character that is written, at a blank that
        // does not begin an output line.
        const bool wrap = m_wrap && weight > 0 && m_column + weight >= m_limit && m_lastBlank >= 0
            && (r.m_ch != u' ' || m_column >= m_limit);
        // A plain character in the open tags' format joins the waiting
        // characters; anything else works on the markup itself.
        const bool plain = !symbol && !newline && !isPending;
        const bool retag = m_tags && (r.m_nFormat & kTagBits) != OpenTagBits();
        if (!plain || wrap || retag)
            Flush();
        if (wrap)
            WrapAtLastBlank();
        if (symbol) {
            if (m_tags)
                EmitFormatTags(r.m_nFormat, m_open, out);
            if (S::IsSuitCode(r.m_ch)) {
                out += u'\\';
                out += QChar(kSuitLetters[S::SuitOfCode(r.m_ch)]);
            } else {
                out += QChar(r.m_ch);
            }
        } else if (newline) {
            if (m_tags)
                EmitFormatTags(0, m_open, out);
            if (!(m_flags & (S::GT_NOTAGS | S::GT_NOESCAPEN))) {
                const bool empty = m_nBase == 0 && m_nSent == 0 && out.isEmpty();
                if (empty && !(m_flags & S::GT_NOWRAP))
                    out += QStringLiteral("\r\n");
                else if (!empty && m_column > 0 && twoFollow && next != 10)
                    out += QStringLiteral("\\n");
            }
            out += QStringLiteral("\r\n");
            m_column = 0;
            m_limit = 80;
            // A blank before a break never wraps a later line.
            m_lastBlank = -1;
        } else if (isPending) {
            m_pending = true;
        } else {
            if (retag)
                EmitFormatTags(r.m_nFormat, m_open, out);
            if (IsEscaped(r.m_ch))
                Push(u'\\');
            if (r.m_ch == u' ' && m_column > 0)
                m_lastBlank = out.size() + m_nWaiting;
            Push(r.m_ch);
        }
        m_column += weight;
        return true;
    }

    // Writes plain characters of one format that the parser made records
    // of as they stand (no symbol, line end or pending escape), as Put
    // would one at a time. unescaped: the run holds no character that is
    // written escaped.
    void PutPlain(QStringView run, std::uint16_t format, bool unescaped = false)
    {
        if (run.isEmpty())
            return;
        bool retag = m_tags && (format & kTagBits) != OpenTagBits();
        const qsizetype n = run.size();
        for (qsizetype k = 0; k < n; ++k) {
            // Where no wrap can come (the column stays two short of the
            // limit) and nothing is escaped, the characters join the markup
            // a segment at a time.
            const qsizetype room = m_wrap ? qsizetype(m_limit - 2 - m_column) : n - k;
            if (!retag && room > 1) {
                // Up to the first escaped character (past a control, which
                // is written as it stands); the last blank before it is
                // where a wrap would come.
                const char16_t* const units = run.utf16();
                const qsizetype limit = std::min(n, k + room);
                qsizetype end = limit;
                if (!unescaped) {
                    end = FindControlOr(units, k, limit, u'\\', u'}', u'<', u'<');
                    while (end < limit && !IsEscaped(units[end]))
                        end = FindControlOr(units, end + 1, limit, u'\\', u'}', u'<', u'<');
                }
                qsizetype lastBlank = -1;
                for (qsizetype e = end; e-- > k;) {
                    if (units[e] == u' ') {
                        if (e > k || m_column > 0)
                            lastBlank = e;
                        break;
                    }
                }
                if (end > k) {
                    Flush();
                    if (lastBlank >= 0)
                        m_lastBlank = m_out.size() + (lastBlank - k);
                    m_out.append(run.sliced(k, end - k));
                    m_column += end - k;
                    k = end - 1;
                    continue;
                }
            }
            const char16_t ch = run[k].unicode();
            const bool escaped = IsEscaped(ch);
            const int weight = escaped ? 2 : 1;
            if (m_wrap && m_column + weight >= m_limit && m_lastBlank >= 0 && (ch != u' ' || m_column >= m_limit)) {
                Flush();
                WrapAtLastBlank();
            }
            if (retag) {
                Flush();
                EmitFormatTags(format, m_open, m_out);
                retag = false;
            }
            if (escaped)
                Push(u'\\');
            if (ch == u' ' && m_column > 0)
                m_lastBlank = m_out.size() + m_nWaiting;
            Push(ch);
            m_column += weight;
        }
    }

    void Finish()
    {
        Flush();
        // The tags close before a pending escape, which would otherwise
        // escape the first closing tag's "<".
        if (m_tags)
            EmitFormatTags(0, m_open, m_out);
        if (m_pending)
            m_out += u'\\';
    }

    // Hands the markup that no later record can change to send, in pieces
    // of at most kPiece characters that never end between the halves of a
    // surrogate pair, and drops it from the output string. A wrap may still
    // turn the last blank into a line end, so the text from it waits.
    template <class Send>
    void SendFinal(Send send, bool all)
    {
        Flush();
        qsizetype ready = m_out.size();
        if (!all && m_wrap && m_lastBlank >= 0)
            ready = std::min(ready, m_lastBlank);
        qsizetype at = 0;
        while (at < ready) {
            qsizetype n = std::min(ready - at, kPiece);
            if ((at + n < m_out.size() || !all) && m_out[at + n - 1].isHighSurrogate()) {
                if (n == 1)
                    break;
                --n;
            }
            send(QStringView(m_out).sliced(at, n));
            at += n;
        }
        if (at == 0)
            return;
        m_out.remove(0, at);
        m_nSent += at;
        if (m_lastBlank >= 0)
            m_lastBlank -= at;
    }

    // The most characters of markup handed on at once.
    static constexpr qsizetype kPiece = qsizetype(1) << 15;

private:
    static constexpr int kTagBits = CTextLayoutState::FMT_BOLD | CTextLayoutState::FMT_ITALIC
        | CTextLayoutState::FMT_UNDERLINE;

    // A line end in place of the last blank; the column counts from it.
    void WrapAtLastBlank()
    {
        m_out[m_lastBlank] = u'\r';
        m_out.insert(m_lastBlank + 1, u'\n');
        m_limit = 80;
        m_column = m_out.size() - (m_lastBlank + 2);
        m_lastBlank = -1;
    }

    int OpenTagBits() const
    {
        int bits = 0;
        for (int row : m_open)
            bits |= kTagRows[row].bit;
        return bits;
    }

    // Plain characters wait in a small array and join the markup a stretch
    // at a time: a long commentary is millions of them, and an append to
    // the string for each costs a call and its checks each time.
    void Push(char16_t ch)
    {
        if (m_nWaiting == kWaitingSize)
            Flush();
        m_waiting[m_nWaiting++] = ch;
    }

    void Flush()
    {
        if (m_nWaiting > 0)
            m_out.append(reinterpret_cast<const QChar*>(m_waiting), m_nWaiting);
        m_nWaiting = 0;
    }

    static constexpr qsizetype kWaitingSize = 512;

    QString& m_out;
    const int m_flags;
    const bool m_wrap;
    const bool m_tags;
    char16_t m_waiting[kWaitingSize];
    qsizetype m_nWaiting = 0;
    std::vector<int> m_open;
    long long m_column = 0;
    long long m_limit = 79;
    qsizetype m_lastBlank = -1;
    bool m_pending = false;
    qsizetype m_nSent = 0;      // characters already handed on
    qsizetype m_nBase = 0;      // characters of the text written before this writer's
};

} // namespace

QString CTextLayoutState::GetText(int first, int end, int flags) const
{
    return WriteText(first, end, flags, -1, nullptr);
}

QString CTextLayoutState::WriteText(int first, int end, int flags, int noteBefore, CMarkupAnchor* note) const
{
    const int n = static_cast<int>(m_chars.size());
    if (end < 0 || end > n)
        end = n;
    first = std::clamp(first, 0, end);
    // About a character of markup a record, some more for tags, escapes and
    // line ends; a long text's is written on large pages.
    constexpr qsizetype kLarge = 1 << 16;
    const qsizetype room = static_cast<qsizetype>(end - first) + (end - first) / 16 + 16;
    QString out;
    if (room >= kLarge) {
        out = LargePageText(room);
        out.resize(0);
    } else {
        out.reserve(room);
    }
    CMarkupWriter writer(out, flags, !(flags & GT_NOWRAP) && !m_env.m_bPreformatted);
    // Runs of plain characters of one format (no symbol, line end, pending
    // escape or end) go to the writer a stretch at a time, as they would one
    // at a time.
    auto plain = [](const CChar& r) {
        return !(r.m_nFormat & FMT_SYMBOL) && r.m_ch != 10 && r.m_ch != 0 && !(r.m_nFlags & CF_PENDING);
    };
    std::array<char16_t, 4096> stretch;
    // The records just before noteBefore go one at a time, to find where
    // the writer could go on from among them.
    constexpr int kNoteSpan = 1024;
    if (!note)
        noteBefore = -1;
    const int noteFrom = noteBefore >= 0 ? std::max(first, noteBefore - kNoteSpan) : end;
    const auto noting = [&](int j) { return j >= noteFrom && j <= noteBefore; };
    for (int j = first; j < end;) {
        const CChar& r = m_chars[static_cast<std::size_t>(j)];
        if (noting(j) && writer.CanResume()) {
            note->m_nRecord = j;
            note->m_state = writer.State();
        }
        if (plain(r) && !noting(j)) {
            std::size_t length = 0;
            while (j < end && length < stretch.size() && plain(m_chars[static_cast<std::size_t>(j)])
                   && m_chars[static_cast<std::size_t>(j)].m_nFormat == r.m_nFormat && !noting(j))
                stretch[length++] = m_chars[static_cast<std::size_t>(j++)].m_ch;
            writer.PutPlain(QStringView(stretch.data(), static_cast<qsizetype>(length)), r.m_nFormat);
            continue;
        }
        const bool twoFollow = j < n - 2;
        if (!writer.Put(r, twoFollow, twoFollow ? m_chars[static_cast<std::size_t>(j) + 1].m_ch : char16_t(0)))
            break;
        ++j;
    }
    writer.Finish();
    return out;
}

void CTextLayoutState::BeginMarkupEdit(const CTextSelection& selection)
{
    m_markupEdit = CMarkupEdit{};
    if (m_chars.empty())
        return;
    CTextSelection sel = selection;
    ClampSelection(sel);
    const int n = static_cast<int>(m_chars.size());
    const int lo = std::min(sel.m_nAnchor, sel.m_nCaret);
    const int hi = std::max(sel.m_nAnchor, sel.m_nCaret);
    // An edit changes the records of its selection and, before it, those
    // the parser looks back at, a pending backslash and the first half of
    // a surrogate pair; one more after it for good measure.
    const int first = std::max(0, lo - 4);
    const int end = std::min(n, hi + 1);
    m_markupEdit.m_old.assign(m_chars.begin() + first, m_chars.begin() + end);
    m_markupEdit.m_nFirst = first;
    m_markupEdit.m_nRecords = m_chars.size();
    m_markupEdit.m_nEdits = m_nRecordEdits;
    m_markupEdit.m_bValid = true;
}

bool CTextLayoutState::SpliceMarkup(QStringView stored, CMarkupSplice& splice)
{
    // The edit stays for the whole text's writing when this fails.
    const CMarkupEdit& edit = m_markupEdit;
    CMarkupAnchor& anchor = m_markupAnchor;
    if (!edit.m_bValid || m_nRecordEdits != edit.m_nEdits + 1 || m_chars.empty() || !anchor.m_bValid
        || anchor.m_pText != stored.utf16() || anchor.m_nSize != stored.size() || anchor.m_nEdits != edit.m_nEdits)
        return false;
    anchor.m_bValid = false;
    const int first = edit.m_nFirst;
    const int oldCount = static_cast<int>(edit.m_old.size());
    const int nNew = static_cast<int>(m_chars.size());
    const int nOld = static_cast<int>(edit.m_nRecords);
    const int delta = nNew - nOld;
    const int newEnd = first + oldCount + delta;
    if (newEnd < first)
        return false;
    const bool wrap = !m_env.m_bPreformatted;

    // The record before the first changed one writes what follows it too
    // (a line end looks at the next character): the writer goes on from a
    // point before that one, from the anchor when it lies there, else from
    // the start.
    const int limit = std::max(0, first - 1);
    CMarkupState resume;
    int from = 0;
    if (anchor.m_nRecord <= limit) {
        resume = anchor.m_state;
        from = anchor.m_nRecord;
    }
    const auto newAt = [&](int i) -> const CChar& { return m_chars[static_cast<std::size_t>(i)]; };
    const auto oldAt = [&](int i) -> const CChar& {
        if (i < first)
            return m_chars[static_cast<std::size_t>(i)];
        if (i < first + oldCount)
            return edit.m_old[static_cast<std::size_t>(i - first)];
        return m_chars[static_cast<std::size_t>(i + delta)];
    };
    // Writes record i of a list of n; false at the end marker.
    const auto put = [](CMarkupWriter& writer, const auto& at, int i, int n) {
        const bool twoFollow = i < n - 2;
        return writer.Put(at(i), twoFollow, twoFollow ? at(i + 1).m_ch : char16_t(0));
    };
    {
        // The last point before the edit the writer can go on from.
        QString walked;
        CMarkupWriter writer(walked, 0, wrap, resume);
        for (int i = from; i < limit; ++i) {
            if (writer.CanResume()) {
                resume = writer.State();
                from = i;
            }
            put(writer, newAt, i, nNew);
        }
        if (writer.CanResume()) {
            resume = writer.State();
            from = limit;
        }
        m_nMarkupWritten += static_cast<std::uint64_t>(walked.size());
    }

    // The old records and the new, written side by side from there until
    // the two writers stand alike at the same record after the edit.
    QString oldOut;
    QString newOut;
    CMarkupWriter oldWriter(oldOut, 0, wrap, resume);
    CMarkupWriter newWriter(newOut, 0, wrap, resume);
    int io = from;
    int in = from;
    bool oldDone = false;
    bool newDone = false;
    while (!oldDone && io < std::min(first + oldCount, nOld))
        oldDone = !put(oldWriter, oldAt, io++, nOld);
    while (!newDone && in < std::min(newEnd, nNew))
        newDone = !put(newWriter, newAt, in++, nNew);
    while (!oldDone || !newDone) {
        if (!oldDone && !newDone && in - io == delta && oldWriter.SameFuture(newWriter))
            break;
        if (!oldDone)
            oldDone = io >= nOld || !put(oldWriter, oldAt, io++, nOld);
        if (!newDone)
            newDone = in >= nNew || !put(newWriter, newAt, in++, nNew);
    }
    if (oldDone) {
        oldWriter.Finish();
        newWriter.Finish();
    } else {
        oldWriter.Drain();
        newWriter.Drain();
    }
    m_nMarkupWritten += static_cast<std::uint64_t>(oldOut.size() + newOut.size());
    // The old markup must be what is stored there, to its end when the
    // writers reached it.
    const qsizetype at = resume.m_nOffset;
    if (at < 0 || at + oldOut.size() > stored.size() || (oldDone && at + oldOut.size() != stored.size())
        || stored.sliced(at, oldOut.size()) != oldOut)
        return false;
    // What the two have in common at either end stays.
    qsizetype head = 0;
    const qsizetype shorter = std::min(oldOut.size(), newOut.size());
    while (head < shorter && oldOut[head] == newOut[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && oldOut[oldOut.size() - 1 - tail] == newOut[newOut.size() - 1 - tail])
        ++tail;
    splice.at = at + head;
    splice.removed = oldOut.size() - head - tail;
    splice.inserted = QStringView(newOut).sliced(head, newOut.size() - head - tail).toString();
    anchor.m_nRecord = from;
    anchor.m_state = std::move(resume);
    m_markupEdit = CMarkupEdit{};
    return true;
}

QString CTextLayoutState::GetStoredMarkup()
{
    const CMarkupEdit edit = std::exchange(m_markupEdit, CMarkupEdit{});
    CMarkupAnchor& anchor = m_markupAnchor;
    anchor = CMarkupAnchor{};
    // The record before the edit's first writes what follows it too.
    const int noteBefore = edit.m_bValid ? std::max(0, edit.m_nFirst - 1) : 0;
    QString markup = WriteText(0, -1, 0, noteBefore, &anchor);
    m_nMarkupWritten += static_cast<std::uint64_t>(markup.size());
    return markup;
}

void CTextLayoutState::MarkupStored(QStringView stored)
{
    CMarkupAnchor& anchor = m_markupAnchor;
    anchor.m_pText = stored.utf16();
    anchor.m_nSize = stored.size();
    anchor.m_nEdits = m_nRecordEdits;
    anchor.m_bValid = true;
}

QString CTextLayoutState::ConvertMarkup(QStringView markup, bool hardNewlines, int flags) const
{
    // A long text's markup is megabytes written once from its start: on
    // large pages it is not faulted in 4 KB at a time.
    constexpr qsizetype kLarge = 1 << 16;
    const qsizetype room = markup.size() + markup.size() / 16 + 16;
    QString out;
    if (room >= kLarge) {
        out = LargePageText(room);
        out.resize(0);
    } else {
        out.reserve(room);
    }
    ConvertMarkup(markup, hardNewlines, flags, [&out](QStringView piece) { out += piece; });
    return out;
}

void CTextLayoutState::ConvertMarkup(QStringView markup, bool hardNewlines, int flags,
                                     const std::function<void(QStringView)>& sink) const
{
    // The records of an empty state with the markup inserted and no device:
    // symbols stay symbols; the end marker follows them.
    constexpr qsizetype kStretch = 1 << 16;
    constexpr std::size_t kKept = 4;    // the parser looks back three
    constexpr qsizetype kLookBack = 3;
    // The markup is made in a small string that is handed on whenever it
    // holds a piece: the converted text never waits whole in memory.
    QString out;
    out.reserve(CMarkupWriter::kPiece + 512);
    CMarkupWriter writer(out, flags, !(flags & GT_NOWRAP) && !m_env.m_bPreformatted);
    std::vector<CChar> records;
    records.reserve(static_cast<std::size_t>(std::min(markup.size(), kStretch)) + 8);
    CParseState parse;
    parse.hardNewlines = hardNewlines;
    // A character the parser takes as it stands (any but a control, "<", a
    // backslash and the no-trump word's first letter; "}", which is written
    // escaped, is left to the records too): a record of the
    // current format, no flags, that no later character changes. Runs of
    // them skip the record list; records of a run's last three stay for the
    // parser, which looks back at them.
    const QString& notrump = m_env.m_strNotrump;
    const char16_t notrumpFirst = notrump.isEmpty() ? char16_t(0) : notrump.front().unicode();
    constexpr qsizetype kShortestRun = 16;
    const qsizetype size = markup.size();
    qsizetype at = 0;
    bool stopped = false;
    // The first `written` records are in the markup already: they stay
    // for the parser's look-back only.
    std::size_t written = 0;
    // Writes the records that wait but the last `keep`; next is the
    // character of the record that follows the last one written.
    const auto putRecords = [&](std::size_t keep, char16_t next) {
        if (records.size() <= keep)
            return;
        const std::size_t ready = records.size() - keep;
        for (std::size_t k = written; k < ready; ++k) {
            if (!writer.Put(records[k], true, k + 1 < records.size() ? records[k + 1].m_ch : next)) {
                stopped = true;
                break;
            }
            if (out.size() >= CMarkupWriter::kPiece)
                writer.SendFinal(sink, false);
        }
        records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(ready));
        written = written > ready ? written - ready : 0;
    };
    // Writes every record that waits; the last ones stay for the look-back.
    const auto putAll = [&](char16_t next) {
        for (std::size_t k = written; k < records.size(); ++k) {
            writer.Put(records[k], true, k + 1 < records.size() ? records[k + 1].m_ch : next);
            if (out.size() >= CMarkupWriter::kPiece)
                writer.SendFinal(sink, false);
        }
        const std::size_t kept = std::min(records.size(), static_cast<std::size_t>(kLookBack));
        records.erase(records.begin(), records.end() - static_cast<std::ptrdiff_t>(kept));
        written = kept;
    };
    while (at < size && !stopped) {
        qsizetype run = 0;
        if (!parse.escape) {
            const qsizetype limit = std::min(size, at + kStretch);
            run = FindControlOr(markup.utf16(), at, limit, u'<', u'\\', u'}', notrumpFirst ? notrumpFirst : u'<') - at;
        }
        if (run >= kShortestRun) {
            putRecords(0, markup[at].unicode());
            qsizetype from = at;
            qsizetype end = at + run;
            for (;;) {
                for (qsizetype k = from; k < end;) {
                    const qsizetype part = std::min<qsizetype>(end - k, 4096);
                    writer.PutPlain(markup.sliced(k, part), parse.format, true);
                    if (out.size() >= CMarkupWriter::kPiece)
                        writer.SendFinal(sink, false);
                    k += part;
                }
                parse.since += static_cast<int>(end - from);
                // A single line end between two runs (outside preformatted
                // text) is the parser's soft blank, which only a line end
                // right after it would make a break: before a run of at
                // least the look-back it is a blank to the writer.
                if (hardNewlines || end >= size)
                    break;
                qsizetype after = end;
                if (markup[after] == u'\r' && after + 1 < size && markup[after + 1] == u'\n')
                    after += 2;
                else if (markup[after] == u'\n')
                    after += 1;
                else
                    break;
                const qsizetype next = FindControlOr(markup.utf16(), after, std::min(size, after + kStretch), u'<',
                                                     u'\\', u'}', notrumpFirst ? notrumpFirst : u'<');
                if (next - after < kLookBack)
                    break;
                writer.PutPlain(u" ", parse.format, true);
                parse.since = 0;
                from = after;
                end = next;
            }
            // The run's last characters are the records the parser would
            // have made of them (plain characters take no flags), kept for
            // its look-back.
            for (qsizetype k = end - kLookBack; k < end; ++k) {
                CChar& c = records.emplace_back();
                c.m_ch = markup[k].unicode();
                c.m_nFormat = parse.format;
            }
            written = records.size();
            at = end;
            continue;
        }
        QChar symbol;
        QChar letter;
        if (run == 0 && !parse.escape && parse.symbolFont && markup[at] == u'\\' && at + 1 < size
            && SuitLetterToSymbol(markup[at + 1], symbol, letter)) {
            // A suit escape: its symbol goes to the markup at once, and its
            // record stays for the look-back (the flags the parser would
            // give it change no markup).
            putAll(symbol.unicode());
            CChar& c = records.emplace_back();
            c.m_ch = symbol.unicode();
            c.m_nFormat = static_cast<std::uint16_t>(parse.format | FMT_SYMBOL);
            writer.Put(c, true, 0);
            if (out.size() >= CMarkupWriter::kPiece)
                writer.SendFinal(sink, false);
            written = records.size();
            parse.since += 2;
            at += 2;
            continue;
        }
        // Up to where a run could start: the parser reads the characters
        // before it (a backslash or line end with the character after it).
        at = ParseMarkup(records, markup, at, std::min(size, at + (run > 0 ? run : 2)), parse);
        // A record is final once another follows it; those with more than
        // the parser's look-back after them are written and dropped.
        if (records.size() > 64)
            putRecords(kKept, 0);
    }
    if (!stopped) {
        FinishMarkup(records, parse);
        records.push_back(CChar{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, CF_BREAK});
        const std::size_t n = records.size();
        for (std::size_t j = written; j < n; ++j) {
            const bool twoFollow = j + 2 < n;
            if (!writer.Put(records[j], twoFollow, twoFollow ? records[j + 1].m_ch : char16_t(0)))
                break;
        }
    }
    writer.Finish();
    writer.SendFinal(sink, true);
}

QString CTextLayoutState::GetPlainText() const
{
    QString out;
    out.reserve(static_cast<qsizetype>(m_chars.size()));
    for (const CChar& c : m_chars) {
        if ((c.m_nFormat & FMT_SYMBOL) && IsSuitCode(c.m_ch))
            out += QChar(kSuitSymbols[SuitOfCode(c.m_ch)]);
        else
            out += QChar(c.m_ch);
    }
    return out;
}

bool CTextLayoutState::GetClipboardData(QByteArray& data, const QString& mimeType, int first, int end) const
{
    QString text;
    if (mimeType == u"text/rtf") {
        GetRtfData(data, first, end);
        return true;
    }
    if (mimeType == u"text/plain") {
        text = SuitEscapesToSymbols(GetText(first, end, GT_NOWRAP | GT_NOTAGS));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    } else if (mimeType == u"text/x-qvtext") {
        text = GetText(first, end, GT_NOWRAP | GT_NOESCAPEN);
    } else if (mimeType == u"text/html") {
        text = GetText(first, end, GT_NOWRAP);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    } else {
        return false;
    }
    data.append(text.toUtf8());
    return true;
}

void CTextLayoutState::GetRtfData(QByteArray& data, int first, int end) const
{
    const int n = static_cast<int>(m_chars.size());
    if (end < 0 || end > n)
        end = n;
    first = std::clamp(first, 0, end);
    const CPipFont& pip = m_env.m_pPipFont ? *m_env.m_pPipFont : CPipFont::GetBuiltIn(0);
    const bool pipResolved = ResolveFontFace(pip.GetFace(), 400, false).m_bResolved;
    CRtfWriter writer;
    CRtfWriter::CRun base;
    base.m_strFace = m_env.m_strTextFace;
    base.m_nCharset = m_env.m_bTextSymbolFace ? CRtfWriter::CHARSET_SYMBOL : CRtfWriter::CHARSET_ANSI;
    base.m_nHalfPoints = std::max(1, m_env.m_nTextSize / 10) * 2;
    QString run;
    CRtfWriter::CRun current = base;
    auto flush = [&]() {
        if (!run.isEmpty())
            writer.AddText(run, current);
        run.clear();
    };
    for (int j = first; j < end; ++j) {
        const CChar& c = m_chars[static_cast<std::size_t>(j)];
        if (c.m_ch == 0 && (c.m_nFlags & CF_BREAK))
            break;
        CRtfWriter::CRun format = base;
        format.m_bBold = (c.m_nFormat & FMT_BOLD) != 0;
        format.m_bItalic = (c.m_nFormat & FMT_ITALIC) != 0;
        format.m_bUnderline = (c.m_nFormat & FMT_UNDERLINE) != 0;
        QChar shown(c.m_ch);
        if (c.m_ch == 10) {
            flush();
            writer.AddParagraph();
            continue;
        }
        if ((c.m_nFormat & FMT_SYMBOL) && IsSuitCode(c.m_ch)) {
            const int suit = SuitOfCode(c.m_ch);
            if (m_env.m_bTextSymbolFace) {
                shown = QChar(kSymbolBaseSuits[suit]);
            } else if (pipResolved) {
                format.m_strFace = pip.GetFace();
                format.m_nCharset = static_cast<int>(pip.GetCharSet());
                const QChar glyph = pip.GetGlyph(suit);
                shown = glyph.isNull() ? QChar(u'?') : glyph;
            } else {
                // No pip face here: the suit symbols of DejaVu Sans, as drawn.
                format.m_strFace = QStringLiteral("DejaVu Sans");
                format.m_nCharset = CRtfWriter::CHARSET_ANSI;
                shown = QChar(kSuitSymbols[suit]);
            }
            format.m_bColor = true;
            format.m_color = CAppServices::Current().GetColor(COLOR_SPADE + suit);
            flush();
            current = format;
            run += shown;
            flush();
            continue;
        }
        if (format.m_strFace != current.m_strFace || format.m_bBold != current.m_bBold ||
            format.m_bItalic != current.m_bItalic || format.m_bUnderline != current.m_bUnderline ||
            format.m_bColor != current.m_bColor || format.m_nCharset != current.m_nCharset) {
            flush();
            current = format;
        }
        run += shown;
    }
    flush();
    data.append(writer.Finish());
}

void CTextLayoutState::Append(const CTextLayoutState& other)
{
    ++m_nRecordEdits;
    ForgetPrinterExtent();
    ForgetParse();
    ForgetLaidOut();
    if (!m_chars.empty())
        m_chars.pop_back();
    m_chars.insert(m_chars.end(), other.m_chars.begin(), other.m_chars.end());
    if (m_chars.empty() || m_chars.back().m_ch != 0)
        m_chars.push_back(CChar{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, CF_BREAK});
}

void CTextLayoutState::TrimTrailingBreaks()
{
    ++m_nRecordEdits;
    ForgetPrinterExtent();
    ForgetParse();
    ForgetLaidOut();
    if (m_chars.empty())
        return;
    CChar end = m_chars.back();
    m_chars.pop_back();
    while (!m_chars.empty() && (m_chars.back().m_ch == 10 || m_chars.back().m_ch == u' '))
        m_chars.pop_back();
    if (!m_chars.empty())
        end.m_nLine = m_chars.back().m_nLine;
    m_chars.push_back(end);
}

void CTextLayoutState::AppendBlankLine()
{
    ++m_nRecordEdits;
    ForgetPrinterExtent();
    ForgetParse();
    ForgetLaidOut();
    if (!m_chars.empty())
        m_chars.pop_back();
    CChar nl;
    nl.m_ch = 10;
    m_chars.push_back(nl);
    m_chars.push_back(nl);
    m_chars.push_back(CChar{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, CF_BREAK});
}

// ---------------------------------------------------------------- spelling

bool CTextLayoutState::IsWordChar(int i) const
{
    const CChar& c = m_chars[static_cast<std::size_t>(i)];
    if (c.m_nFormat & FMT_SYMBOL)
        return false;
    return QChar(c.m_ch).isLetterOrNumber() || c.m_ch == u'\'' || QChar::isSurrogate(c.m_ch);
}

bool CTextLayoutState::GetNextWord(CTextSelection& sel, QString& word)
{
    if (!m_env.m_pSpellChecker || m_chars.empty())
        return false;
    ClampSelection(sel);
    const int last = static_cast<int>(m_chars.size()) - 1;
    int p = sel.m_nCaret;
    for (;;) {
        while (p < last && !IsWordChar(p))
            ++p;
        if (p >= last)
            return false;
        const int start = p;
        while (p < last && IsWordChar(p))
            ++p;
        if (p > start) {
            word.clear();
            for (int i = start; i < p; ++i)
                word += QChar(m_chars[i].m_ch);
            sel.m_nAnchor = sel.m_nOrigin = start;
            sel.m_nCaret = p;
            UpdateSelectionFormat(sel);
            return true;
        }
    }
}

bool CTextLayoutState::MarkMisspelled(const CTextSelection& sel, bool on)
{
    if (!m_env.m_pSpellChecker)
        return false;
    CTextSelection s = sel;
    ClampSelection(s);
    bool changed = false;
    for (int i = std::min(s.m_nAnchor, s.m_nCaret); i < std::max(s.m_nAnchor, s.m_nCaret); ++i) {
        const std::uint16_t before = m_chars[i].m_nFlags;
        if (on)
            m_chars[i].m_nFlags |= CF_MISSPELLED;
        else
            m_chars[i].m_nFlags &= ~CF_MISSPELLED;
        changed = changed || before != m_chars[i].m_nFlags;
    }
    // A word checked again with the same answer changes nothing: what was
    // measured and drawn of the records stays. A mark changes no width:
    // only the word's place is repainted.
    if (changed) {
        ForgetParse();
        const int lo = std::min(s.m_nAnchor, s.m_nCaret);
        const int hi = std::max(s.m_nAnchor, s.m_nCaret);
        NoteScreenChange(static_cast<std::size_t>(lo), m_chars[static_cast<std::size_t>(lo)].m_nLine, true,
                         m_chars.size() - static_cast<std::size_t>(hi));
    }
    return changed;
}

bool CTextLayoutState::SpellCheckNextWord(CTextSelection& sel)
{
    if (!m_env.m_pSpellChecker)
        return false;
    if (sel.m_nCaret == 0)
        m_nMisspelled = 0;
    QString word;
    if (!GetNextWord(sel, word)) {
        m_bSpellingComplete = true;
        return false;
    }
    const bool ok = m_env.m_pSpellChecker->CheckWord(word);
    if (!ok)
        ++m_nMisspelled;
    MarkMisspelled(sel, !ok);
    return true;
}

void CTextLayoutState::SpellCheckRange(int first, int end)
{
    if (!m_env.m_pSpellChecker || m_chars.empty())
        return;
    const int last = static_cast<int>(m_chars.size()) - 1;
    first = std::clamp(first, 0, last);
    end = std::clamp(end, first, last);
    // From the start of the word the range begins in to the end of the one
    // it ends in.
    while (first > 0 && IsWordChar(first - 1))
        --first;
    while (end < last && IsWordChar(end))
        ++end;
    // The words marked in the range now, which an edit may have split or
    // joined: the count comes out right while no mark is split or joined,
    // and is made again from the whole text when it reaches nothing.
    const auto markedWords = [this](std::size_t from, std::size_t to) {
        int count = 0;
        for (std::size_t i = from; i < to; ++i) {
            if ((m_chars[i].m_nFlags & CF_MISSPELLED) && (i == from || !(m_chars[i - 1].m_nFlags & CF_MISSPELLED)))
                ++count;
        }
        return count;
    };
    const auto from = static_cast<std::size_t>(first);
    const auto to = static_cast<std::size_t>(end);
    m_nMisspelled -= markedWords(from, to);
    CTextSelection sel;
    sel.m_nAnchor = sel.m_nOrigin = sel.m_nCaret = first;
    QString word;
    while (GetNextWord(sel, word) && sel.m_nAnchor < end) {
        MarkMisspelled(sel, !m_env.m_pSpellChecker->CheckWord(word));
        sel.m_nAnchor = sel.m_nOrigin = sel.m_nCaret;
    }
    m_nMisspelled += markedWords(from, to);
    if (m_nMisspelled <= 0)
        m_nMisspelled = markedWords(0, m_chars.size());
}

void CTextLayoutState::SpellCheckAll()
{
    if (!m_env.m_pSpellChecker)
        return;
    CTextSelection sel;
    while (SpellCheckNextWord(sel)) {
    }
}
