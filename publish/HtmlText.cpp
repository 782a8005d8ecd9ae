// XHTML text and style helpers: fonts, cells, suit symbols, suit texts and
// commentary conversion.

#include "publish/HtmlText.h"

#include "document/AppServices.h"
#include "document/FontSpec.h"
#include "document/HtmlOptions.h"
#include "document/QuorvelDoc.h"
#include "model/Cards.h"
#include "model/TextStore.h"
#include "model/Translate.h"
#include "platform/FontService.h"
#include "platform/TextShaper.h"
#include "view/QuorvelView.h"
#include "view/SuitTokens.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <algorithm>
#include <bit>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t kUtf8Suits[4] = {0x2660, 0x2665, 0x2666, 0x2663};
constexpr const char* kSuitEntities[4] = {"&spades;", "&hearts;", "&diams;", "&clubs;"};
constexpr char16_t kSymbolFaceSuits[4] = {u'[', u']', u'{', u'}'};

bool IsAlnum(QChar ch)
{
    return ch.isLetterOrNumber();
}

bool IsLevelDigit(QChar ch)
{
    return ch >= u'1' && ch <= u'7';
}

// "%g" without the locale.
QString NumberG(double value)
{
    return QString::number(value, 'g', 6);
}

// The points of a size in tenths as CSS writes them in font shorthands.
QString FaceForCss(const QString& face)
{
    const QString escaped = XmlEscapeAttribute(face);
    return face.contains(u' ') ? u'\'' + escaped + u'\'' : escaped;
}

// The b, i and u tags a commentary text may carry: the tag letter and
// whether it closes, with the tag's length; 0 when the text at pos is not
// one of them.
int MatchInlineTag(QStringView text, qsizetype pos, QChar& letter, bool& closing)
{
    qsizetype i = pos + 1;
    closing = i < text.size() && text[i] == u'/';
    if (closing)
        ++i;
    if (i + 1 >= text.size())
        return 0;
    const QChar c = text[i].toLower();
    if ((c != u'b' && c != u'i' && c != u'u') || text[i + 1] != u'>')
        return 0;
    letter = c;
    return static_cast<int>(i + 2 - pos);
}

} // namespace

// ---- Escaping ----

char16_t XmlSafeChar(char16_t ch)
{
    if (ch < 0x20 && ch != u'\t' && ch != u'\r' && ch != u'\n')
        return u' ';
    if (ch == 0xFFFE || ch == 0xFFFF)
        return 0xFFFD;
    return ch;
}

namespace {

// Whether a text holds a digit that can be a bid's level.
bool HasLevelDigit(QStringView text)
{
    for (const QChar ch : text) {
        if (ch >= u'0' && ch <= u'7')
            return true;
    }
    return false;
}

// Appends one document character (and its low surrogate) at text[i];
// returns the index of the last character used.
qsizetype AppendDocChar(QString& out, QStringView text, qsizetype i, bool attribute)
{
    const char16_t ch = text[i].unicode();
    if (QChar::isHighSurrogate(ch)) {
        if (i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[i + 1];
            return i + 1;
        }
        out += QChar(0xFFFD);
        return i;
    }
    if (QChar::isLowSurrogate(ch)) {
        out += QChar(0xFFFD);
        return i;
    }
    switch (ch) {
    case u'&': out += u"&amp;"; break;
    case u'<': out += u"&lt;"; break;
    case u'>': out += u"&gt;"; break;
    case u'"':
        if (attribute)
            out += u"&quot;";
        else
            out += QChar(ch);
        break;
    default:
        // Controls that draw as nothing on paper are left out here too.
        if (!IsInvisibleControl(ch))
            out += QChar(XmlSafeChar(ch));
        break;
    }
    return i;
}

} // namespace

void AppendXmlText(QString& out, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        i = AppendDocChar(out, text, i, false);
}

QString XmlEscapeText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    AppendXmlText(out, text);
    return out;
}

QString HtmlDirAttribute(QStringView text)
{
    if (!NeedsComplexLayout(text))
        return QString();
    return AnalyseBidi(text).m_bRightToLeft ? QStringLiteral(" dir=\"rtl\"") : QStringLiteral(" dir=\"ltr\"");
}

QString XmlEscapeTextDirected(QStringView text)
{
    const QString dir = HtmlDirAttribute(text);
    if (dir.isEmpty())
        return XmlEscapeText(text);
    return QStringLiteral("<span") + dir + u'>' + XmlEscapeText(text) + QStringLiteral("</span>");
}

QString XmlEscapeAttribute(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        i = AppendDocChar(out, text, i, true);
    return out;
}

void WriteHtmlLines(CTextStore& store, int count, const QStringList& strings)
{
    const int n = std::min(count, static_cast<int>(strings.size()));
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            store.Write(QStringLiteral("<br/>"));
        store.Write(strings[i]);
    }
}

namespace {

// Every link prefix starts with one of these letters; only they, and
// characters outside ASCII, can start a link.
bool MayStartLink(char16_t first)
{
    switch (first | 0x20) {
    case u'w': case u'h': case u'm': case u'f': case u'n':
        return true;
    default:
        return first >= 0x80;
    }
}

// Whether the text at pos may begin a link prefix: its first three
// characters (as many as there are) agree with one, ignoring case; a
// character outside ASCII may agree.
bool MayStartLinkPrefix(QStringView text, qsizetype pos)
{
    static const char16_t* const kStarts[] = {u"www", u"htt", u"mai", u"ftp", u"fil", u"new"};
    // Most words that start with a prefix's first letter part from every
    // prefix at their second.
    if (pos + 1 < text.size() && text[pos].unicode() < 0x80 && text[pos + 1].unicode() < 0x80) {
        const auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c | 0x20) : c; };
        const char16_t first = lower(text[pos].unicode());
        const char16_t second = lower(text[pos + 1].unicode());
        bool agrees = false;
        for (const char16_t* start : kStarts)
            agrees = agrees || (start[0] == first && start[1] == second);
        if (!agrees)
            return false;
    }
    for (const char16_t* start : kStarts) {
        bool agrees = true;
        for (qsizetype k = 0; k < 3 && pos + k < text.size(); ++k) {
            const char16_t c = text[pos + k].unicode();
            if (c >= 0x80)
                return true;
            const char16_t lower = (c >= u'A' && c <= u'Z') ? char16_t(c | 0x20) : c;
            if (lower != start[k]) {
                agrees = false;
                break;
            }
        }
        if (agrees)
            return true;
    }
    return false;
}

bool IsAsciiAlnum(char16_t ch)
{
    return (ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z');
}

// The first index in units[from, to) whose character a stretch of plain
// commentary has to look at: a control (line ends among them), one outside
// printable ASCII, "&", "<", ">", '"', a backslash, the no-trump word's
// first character (0: none) and, when linkLetters, a letter a link prefix
// starts with that follows no letter or digit (where the next character
// shows, only if the two may start a prefix); `to` when there is none.
// from is above 0, and every character from from - 1 on that comes before
// the result is printable ASCII. A long commentary is millions of plain
// characters: eight are looked at a time where the processor has the
// instructions for it.
qsizetype NextToLookAt(const char16_t* units, qsizetype from, qsizetype to, char16_t notrump, bool linkLetters)
{
    qsizetype k = from;
#if defined(__SSE2__)
    const auto set = [](int ch) { return _mm_set1_epi16(static_cast<short>(ch)); };
    const __m128i zero = _mm_setzero_si128();
    const __m128i lastControl = set(0x1F);
    const __m128i lastPrintable = set(0x7E);
    const __m128i amp = set(u'&'), lt = set(u'<'), gt = set(u'>'), quote = set(u'"'), backslash = set(u'\\');
    const __m128i notrumps = set(notrump == 0 ? u'&' : notrump);
    const __m128i caseBit = set(0x20);
    const __m128i w = set(u'w'), h = set(u'h'), m = set(u'm'), f = set(u'f'), n = set(u'n');
    const __m128i below0 = set(u'0' - 1), above9 = set(u'9' + 1), belowA = set(u'A' - 1), aboveZ = set(u'Z' + 1),
                  belowa = set(u'a' - 1), abovez = set(u'z' + 1);
    const auto within = [](__m128i v, __m128i below, __m128i above) {
        return _mm_and_si128(_mm_cmpgt_epi16(v, below), _mm_cmplt_epi16(v, above));
    };
    // The character after each is read too.
    for (; to - k >= 9; k += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + k));
        // Unsigned: a unit at or below U+001F saturates to zero, one above
        // U+007E does not.
        __m128i look = _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(v, lastControl), zero),
                                    _mm_xor_si128(_mm_cmpeq_epi16(_mm_subs_epu16(v, lastPrintable), zero),
                                                  _mm_cmpeq_epi16(zero, zero)));
        look = _mm_or_si128(look, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, amp), _mm_cmpeq_epi16(v, lt)),
                                               _mm_or_si128(_mm_cmpeq_epi16(v, gt), _mm_cmpeq_epi16(v, quote))));
        look = _mm_or_si128(look, _mm_or_si128(_mm_cmpeq_epi16(v, backslash), _mm_cmpeq_epi16(v, notrumps)));
        if (linkLetters) {
            // A prefix's first two letters ("ww", "ht", "ma", "ft", "fi",
            // "ne"), or its first letter before a character outside ASCII.
            const __m128i lower = _mm_or_si128(v, caseBit);
            const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + k + 1));
            const __m128i next = _mm_or_si128(after, caseBit);
            const __m128i afterOutside = _mm_xor_si128(
                _mm_cmpeq_epi16(_mm_subs_epu16(after, lastPrintable), zero), _mm_cmpeq_epi16(zero, zero));
            const __m128i t = set(u't');
            const __m128i pairs = _mm_or_si128(
                _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi16(lower, w), _mm_cmpeq_epi16(next, w)),
                             _mm_and_si128(_mm_cmpeq_epi16(lower, h), _mm_cmpeq_epi16(next, t))),
                _mm_or_si128(
                    _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi16(lower, m), _mm_cmpeq_epi16(next, set(u'a'))),
                                 _mm_and_si128(_mm_cmpeq_epi16(lower, n), _mm_cmpeq_epi16(next, set(u'e')))),
                    _mm_and_si128(_mm_cmpeq_epi16(lower, f),
                                  _mm_or_si128(_mm_cmpeq_epi16(next, t), _mm_cmpeq_epi16(next, set(u'i'))))));
            const __m128i first =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(lower, w), _mm_cmpeq_epi16(lower, h)),
                             _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(lower, m), _mm_cmpeq_epi16(lower, f)),
                                          _mm_cmpeq_epi16(lower, n)));
            const __m128i letter = _mm_or_si128(pairs, _mm_and_si128(first, afterOutside));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + k - 1));
            const __m128i alnum = _mm_or_si128(within(before, below0, above9),
                                               _mm_or_si128(within(before, belowA, aboveZ), within(before, belowa, abovez)));
            look = _mm_or_si128(look, _mm_andnot_si128(alnum, letter));
        }
        const unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(look));
        if (marks != 0)
            return k + std::countr_zero(marks) / 2;
    }
#endif
    for (; k < to; ++k) {
        const char16_t c = units[k];
        if (c < 0x20 || c > 0x7E || c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\\'
            || (notrump != 0 && c == notrump) || (linkLetters && MayStartLink(c) && !IsAsciiAlnum(units[k - 1])))
            return k;
    }
    return to;
}

// Whether text at pos starts with the ASCII prefix, ignoring case; a
// character outside ASCII is compared as Qt compares it.
bool StartsWithNoCase(QStringView text, qsizetype pos, const char16_t* prefix)
{
    qsizetype k = 0;
    for (; prefix[k] != 0; ++k) {
        if (pos + k >= text.size())
            return false;
        const char16_t c = text[pos + k].unicode();
        if (c >= 0x80)
            return text.sliced(pos).startsWith(QStringView(prefix), Qt::CaseInsensitive);
        const char16_t lower = (c >= u'A' && c <= u'Z') ? char16_t(c | 0x20) : c;
        if (lower != prefix[k])
            return false;
    }
    return true;
}

} // namespace

bool FindHtmlLink(QStringView text, int pos, int& length, QString& anchor, bool* open)
{
    if (open)
        *open = false;
    if (pos < 0 || pos >= text.size())
        return false;
    if (pos > 0 && IsAlnum(text[pos - 1]))
        return false;
    const char16_t first = text[pos].unicode();
    if (!MayStartLink(first))
        return false;
    static const char16_t* const kPrefixes[] = {u"www.", u"http://", u"mailto:", u"https://",
                                                 u"ftp://", u"ftp.", u"file://", u"news://"};
    const QStringView rest = text.mid(pos);
    int prefix = -1;
    // An ASCII letter is compared only with the prefixes it begins.
    const char16_t lower = first < 0x80 ? char16_t(first | 0x20) : char16_t(0);
    for (int i = 0; i < 8; ++i) {
        if (lower != 0 && kPrefixes[i][0] != lower)
            continue;
        if (StartsWithNoCase(rest, 0, kPrefixes[i])) {
            prefix = i;
            break;
        }
    }
    if (prefix < 0)
        return false;
    qsizetype end = 0;
    while (end < rest.size()) {
        const QChar c = rest[end];
        if (c.isSpace() || c == u'<')
            break;
        // A line break, or a "<" the markup escapes, ends it too.
        if (c == u'\\' && end + 1 < rest.size() && (rest[end + 1] == u'n' || rest[end + 1] == u'<'))
            break;
        ++end;
    }
    // An address that runs to the end may go on in a text that follows.
    if (open && end == rest.size())
        *open = true;
    while (end > 0 && (rest[end - 1] == u'.' || rest[end - 1] == u','))
        --end;
    if (end <= QStringView(kPrefixes[prefix]).size())
        return false;
    const QStringView address = rest.first(end);
    const QString scheme = prefix == 0 ? QStringLiteral("http://") : prefix == 5 ? QStringLiteral("ftp://") : QString();
    anchor = QStringLiteral("<a href=\"") + scheme + XmlEscapeAttribute(address) + QStringLiteral("\">");
    length = static_cast<int>(end);
    return true;
}

// ---- The helpers ----

CHtmlText::CHtmlText(CQuorvelView& view) : m_view(view) {}

CQuorvelDoc& CHtmlText::GetDocument() const
{
    return m_view.GetDocument();
}

const CHtmlOptions& CHtmlText::GetOptions() const
{
    return *GetDocument().m_pHtmlOptions;
}

bool CHtmlText::StyleOK() const
{
    return (GetOptions().m_nFlags & HTO_NOSTYLE) == 0;
}

bool CHtmlText::House() const
{
    return StyleOK() && (GetOptions().m_nFlags & HTO_MARKER) != 0;
}

bool CHtmlText::Divs() const
{
    return (GetOptions().m_nFlags & (HTO_NODIVSPAN | HTO_NOSTYLE)) == 0;
}

int CHtmlText::MapSlot(int slot) const
{
    slot = std::clamp(slot, 0, CFontSpec::SLOT_COUNT - 1);
    if (slot == CFontSpec::SLOT_DIAGRAM && GetDocument().m_nLayoutKind == 18)
        return CFontSpec::SLOT_HANDRECORD;
    return slot;
}

bool CHtmlText::AnySuitUtf8() const
{
    const auto& modes = GetOptions().m_nSuitRender;
    return std::find(modes.begin(), modes.end(), static_cast<int>(HTML_SUIT_UTF8)) != modes.end();
}

QString CHtmlText::CssFontSpec(int slot, int section, int baseWeight, bool fixedPitch, bool force) const
{
    if ((GetOptions().m_nFlags & HTO_NOFONTS) && !force)
        return QString();
    CQuorvelDoc& doc = GetDocument();
    slot = MapSlot(slot);
    if (fixedPitch || (section >= 0 && m_view.GetTextBlockFontSlot(slot, section) == CFontSpec::SLOT_FIXEDPITCH))
        slot = CFontSpec::SLOT_FIXEDPITCH;
    CFontSpec& font = doc.m_fonts[static_cast<std::size_t>(slot)];
    QString out = QStringLiteral("font: ");
    if (font.IsItalic())
        out += u"italic ";
    const int weight = font.GetWeight();
    if (weight != baseWeight) {
        if (weight == 700)
            out += u"bold ";
        else if (weight == 400)
            out += u"normal ";
        else if (weight != 0)
            out += QString::number(weight) + u' ';
    }
    int points = font.GetSize() / 10;
    if (slot == CFontSpec::SLOT_CARDTABLE && !(doc.m_dwOptions & QVO_TABLEFONTSIZE))
        points = doc.m_fonts[static_cast<std::size_t>(MapSlot(CFontSpec::SLOT_DIAGRAM))].GetSize() / 10 - 1;
    out += QString::number(points) + QStringLiteral("pt ");
    out += FaceForCss(font.GetFaceName());
    const QString family = font.GetGenericFamily();
    if (!family.isEmpty())
        out += QStringLiteral(", ") + family;
    out += u';';
    return out;
}

QString CHtmlText::CssFontSpecScaled(bool bold, bool italic, int slot, double scale) const
{
    if (GetOptions().m_nFlags & HTO_NOFONTS)
        return QString();
    CFontSpec& font = GetDocument().m_fonts[static_cast<std::size_t>(MapSlot(slot))];
    QString out = QStringLiteral("font: ");
    if (italic || font.IsItalic())
        out += u"italic ";
    const int weight = font.GetWeight();
    if (bold || weight == 700)
        out += u"bold ";
    else if (weight != 0 && weight != 400)
        out += QString::number(weight) + u' ';
    out += NumberG((font.GetSize() / 10) * scale) + QStringLiteral("pt ");
    out += FaceForCss(font.GetFaceName());
    const QString family = font.GetGenericFamily();
    if (!family.isEmpty())
        out += QStringLiteral(", ") + family;
    return out;
}

int CHtmlText::GetHtmlFontPixels() const
{
    int points = 12;
    if (!(GetOptions().m_nFlags & HTO_NOFONTS))
        points = GetDocument().m_fonts[static_cast<std::size_t>(MapSlot(CFontSpec::SLOT_DIAGRAM))].GetSize() / 10;
    if (m_nScreenPixels == 0) {
        // The screen's vertical resolution, read once.
        int dpi = 96;
        if (const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                ? QGuiApplication::primaryScreen()
                : nullptr) {
            dpi = static_cast<int>(screen->logicalDotsPerInchY() + 0.5);
        }
        m_nScreenPixels = dpi > 0 ? dpi : 96;
    }
    return static_cast<int>((static_cast<long long>(points) * m_nScreenPixels + 36) / 72);
}

void CHtmlText::WriteHtmlCell(CTextStore& store, int flags, int span) const
{
    QString out = QStringLiteral("<td");
    if (flags & HTC_LEFT)
        out += u" align=\"left\"";
    if (flags & HTC_NOWRAP)
        out += u" nowrap=\"nowrap\"";
    if (span != 1)
        out += QStringLiteral(" colspan=\"%1\"").arg(span);
    QString font;
    if (!m_bPage) {
        font = CssFontSpec(CFontSpec::SLOT_DIAGRAM, -1, 400, false, false);
    } else {
        if (!m_cellFont)
            m_cellFont = CssFontSpec(CFontSpec::SLOT_DIAGRAM, -1, 400, false, false);
        font = *m_cellFont;
    }
    if (!font.isEmpty() || House()) {
        out += u" style=\"";
        out += font;
        if (!(flags & HTC_NOHOUSE) && House()) {
            if (!font.isEmpty())
                out += u' ';
            out += u"border-style: none; padding: 1px;";
        }
        out += u'"';
    }
    if (!(flags & HTC_OPEN))
        out += u'>';
    store.Write(out);
}

void CHtmlText::WriteHtmlBoxTable(CTextStore& store, bool withCell) const
{
    QString out = QStringLiteral("<table class=\"qvhd\"");
    if (NoStyle()) {
        out += QStringLiteral(" width=\"%1\"").arg(20 * GetHtmlFontPixels());
    } else {
        out += u" style=\"width: 20em;";
        if (House())
            out += u" margin: 0px; border-style: none; text-align: left";
        out += u'"';
    }
    out += u">\r\n<tr>";
    store.Write(out);
    if (withCell)
        WriteHtmlCell(store, 0, 1);
}

QString CHtmlText::GetHtmlSuitColor(int suit) const
{
    if (suit < 0 || suit > 3)
        return QString();
    const int mode = std::clamp(m_view.m_nOutputMode, 0, 2);
    if (!m_view.m_bColor[mode])
        return QString();
    const std::uint32_t color = CAppServices::Current().GetColor(COLOR_SPADE + suit) & 0xFFFFFF;
    if (color == 0x0000FF)
        return QStringLiteral("red");
    if (color == 0)
        return QString();
    // The colour table holds red in the low byte.
    const std::uint32_t rgb = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0'));
}

QString CHtmlText::SeparatorOf(int slot) const
{
    return m_view.GetGlyphs(std::clamp(slot, 0, CFontSpec::SLOT_COUNT - 1)).m_strSeparator;
}

const QString& CHtmlText::NotrumpWord() const
{
    if (!m_bPage || !m_notrump)
        m_notrump = CTranslate::GetTranslate().GetPhrase(CTranslate::PHRASE_NOTRUMP);
    return *m_notrump;
}

const QString& CHtmlText::NbspOf(int slot) const
{
    return m_view.GetGlyphs(std::clamp(slot, 0, CFontSpec::SLOT_COUNT - 1)).m_strNbsp;
}

QString CHtmlText::GetHtmlSuitGlyph(QChar ch, int slot, bool newlineBreak, int flags) const
{
    const int suit = SuitIndexFromChar(ch);
    if (suit < 0) {
        if (ch == u'n' && newlineBreak)
            return QStringLiteral("<br/>");
        if (ch == QChar(0x00A0))
            return NbspOf(slot);
        QString out;
        const char16_t c = ch.unicode();
        if (QChar::isSurrogate(c))
            out += QChar(0xFFFD);
        else
            AppendXmlText(out, QStringView(&c, 1));
        return out;
    }
    const bool pre = (flags & HTS_PRE) != 0;
    const CHtmlOptions& options = GetOptions();
    int render = options.m_nSuitRender[static_cast<std::size_t>(suit)];
    // Inside pre an image becomes the entity.
    if (render == HTML_SUIT_IMG && pre)
        render = HTML_SUIT_ENTITY;
    const QString color = GetHtmlSuitColor(suit);
    if (render == HTML_SUIT_IMG) {
        const QChar letter = QLatin1Char(kSuitLetters[suit]);
        return QStringLiteral("<img src=\"%1\" alt=\"%2\" />")
            .arg(XmlEscapeAttribute(options.m_strSuitImgSrc[static_cast<std::size_t>(suit)]), QString(letter));
    }
    if (render == HTML_SUIT_NATIVE) {
        CQuorvelDoc& doc = GetDocument();
        const CFontSpec& font = doc.m_fonts[static_cast<std::size_t>(MapSlot(slot))];
        QString glyph;
        QString fontStyle;
        if (IsSymbolFontName(font.GetFaceName())) {
            glyph = QChar(kSymbolFaceSuits[suit]);
        } else {
            const char16_t c = XmlSafeChar(doc.m_pipFont.GetGlyph(suit).unicode());
            AppendXmlText(glyph, QStringView(&c, 1));
            fontStyle = QStringLiteral("font: %1pt %2")
                            .arg(NumberG(font.GetSize() / 10.0), FaceForCss(doc.m_pipFont.GetFace()));
        }
        if (color.isEmpty() && fontStyle.isEmpty())
            return glyph;
        QString out = QStringLiteral("<span style=\"");
        if (!color.isEmpty())
            out += QStringLiteral("color: ") + color;
        if (!color.isEmpty() && !fontStyle.isEmpty())
            out += u"; ";
        out += fontStyle + QStringLiteral("\">") + glyph + QStringLiteral("</span>");
        return out;
    }
    const QString glyph = render == HTML_SUIT_UTF8 ? QString(QChar(kUtf8Suits[suit]))
                                                   : QString::fromLatin1(kSuitEntities[suit]);
    if (color.isEmpty())
        return glyph;
    if (pre && !(Divs() || StyleOK()))
        return QStringLiteral("<span style=\"color: %1\">").arg(color) + glyph + QStringLiteral("</span>");
    QString out;
    if (Divs() || StyleOK()) {
        out += QStringLiteral("<span");
        if (StyleOK())
            out += QStringLiteral(" style=\"color: %1\">").arg(color);
        else
            out += QStringLiteral("><font color=\"%1\">").arg(color);
    } else {
        out += QStringLiteral("<font color=\"%1\">").arg(color);
    }
    out += glyph;
    if (NoStyle())
        out += QStringLiteral("</font>");
    if (Divs() || StyleOK())
        out += QStringLiteral("</span>");
    return out;
}

qsizetype CHtmlText::AppendViewChar(QString& out, QStringView text, qsizetype i) const
{
    if (text[i] == u'&') {
        const QStringView rest = text.mid(i);
        for (int slot = 0; slot < CFontSpec::SLOT_COUNT; ++slot) {
            const CQuorvelView::CGlyphs& glyphs = m_view.GetGlyphs(slot);
            for (const QString* glyph : {&glyphs.m_strDash[0], &glyphs.m_strDash[1], &glyphs.m_strNbsp,
                                         &glyphs.m_strMinus, &glyphs.m_strTimes, &glyphs.m_strSeparator}) {
                if (glyph->startsWith(u'&') && rest.startsWith(*glyph)) {
                    out += *glyph;
                    return i + glyph->size() - 1;
                }
            }
        }
    }
    return AppendDocChar(out, text, i, false);
}

QString CHtmlText::EscapeWithGlyphs(QStringView text) const
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        i = AppendViewChar(out, text, i);
    return out;
}

bool CHtmlText::RankOrGlyphFollows(QStringView text) const
{
    if (text.isEmpty())
        return false;
    return RankFromChar(text[0]) >= 0 || m_view.MatchGlyphString(text);
}

void CHtmlText::WriteHtmlSuitText(CTextStore& store, QStringView text, int position, int slot, int flags) const
{
    QString out;
    AppendHtmlSuitText(out, text, position, slot, flags);
    store.Write(out);
}

void CHtmlText::AppendHtmlSuitText(QString& out, QStringView text, int position, int slot, int flags) const
{
    const bool given = position >= 0;
    int p = position;
    // A notrump word follows a level digit: a text without one (most score
    // cells, every name) has none, and the word is not looked up for it.
    if (!given)
        p = HasLevelDigit(text) ? FindNotrumpToken(text, -1, NotrumpWord()) : -1;
    const QString separator = (flags & HTS_PLAINBLANK) || GetDocument().m_nBidCardSpacing == 4
        ? QStringLiteral(" ")
        : SeparatorOf(MapSlot(slot));
    qsizetype i = 0;
    if (p > 0 && p <= text.size()) {
        qsizetype before = p;
        if (text[p - 1] == u' ')
            --before;
        for (; i < before; ++i)
            i = AppendViewChar(out, text, i);
        out += separator;
        i = p;
    }
    if (given && p < text.size() && SuitIndexFromChar(text[p]) >= 0) {
        out += GetHtmlSuitGlyph(text[p], slot, false, flags);
        i = p + 1;
        if (p == 0) {
            if (i < text.size() && text[i] == u' ')
                ++i;
            if (RankOrGlyphFollows(text.mid(i))) {
                out += separator;
                for (; i < text.size(); ++i) {
                    if (text[i] == u'T')
                        out += u"10";
                    else
                        i = AppendViewChar(out, text, i);
                }
            }
        }
    }
    for (; i < text.size(); ++i)
        i = AppendViewChar(out, text, i);
}

void CHtmlText::WriteHtmlText(CTextStore& store, QStringView text, int slot, int mode, const QString& style,
                              const QString& className) const
{
    CHtmlTextWriter writer(*this, store, slot, mode, style, className);
    writer.SetDirection(text);
    writer.WriteWhole(text);
    writer.Finish();
}

namespace {

// The markup goes to the store a stretch at a time: a long text never
// waits whole in memory.
constexpr qsizetype kStretch = 1 << 16;
// What a rule may look at before and after its character: the tags, escapes,
// no-trump words and glyph strings are all shorter. Web addresses and runs
// of blanks are followed to their ends.
constexpr qsizetype kLookBack = 8;
constexpr qsizetype kLookAhead = 64;

} // namespace

CHtmlTextWriter::CHtmlTextWriter(const CHtmlText& html, CTextStore& store, int slot, int mode, const QString& style,
                                 const QString& className)
    : m_html(html), m_store(store), m_slot(slot), m_mode(mode)
{
    m_attribute = (mode & (HTT_POPUP | HTT_ATTRIBUTE)) != 0;
    m_pre = (mode & HTT_PRE) != 0;
    m_paragraphs = (mode & HTT_PARAGRAPHS) && !m_attribute;
    const bool left = (mode & HTT_LEFT) != 0;
    const bool centred = (mode & HTT_CENTER) != 0;
    m_separator = (mode & (HTT_PRE | HTT_NOSEPARATOR)) || html.GetDocument().m_nBidCardSpacing == 4
        ? QString()
        : html.SeparatorOf(html.MapSlot(slot));
    m_links = !(mode & HTT_NOLINKS) && !(html.GetOptions().m_nFlags & HTO_NOHYPERLINKING) && !m_attribute;
    m_notrump = m_separator.isEmpty() ? QString() : html.NotrumpWord();
    // The word's first character (an empty word stands for "NT"): a cheap
    // test before the word is looked for at every character.
    m_notrumpFirst = m_notrump.isEmpty() ? QChar(u'N') : m_notrump.front();
    // The rank and glyph strings a suit symbol may be followed by, told
    // apart from other text by their first characters.
    const CQuorvelView& view = html.GetView();
    for (const QString& rank : view.m_strRanks) {
        if (!rank.isEmpty())
            m_glyphFirsts.push_back(rank.front().unicode());
    }
    if (!view.m_strFontDash[0].isEmpty())
        m_glyphFirsts.push_back(view.m_strFontDash[0].front().unicode());

    m_out.reserve(kStretch + 256);
    // Opening.
    m_useDiv = !m_attribute && html.Divs() && (left || centred || !style.isEmpty());
    QString& out = m_out;
    if (m_useDiv) {
        out += u"<div";
        if (!className.isEmpty())
            out += QStringLiteral(" class=\"%1\"").arg(XmlEscapeAttribute(className));
        if (left || centred || !style.isEmpty()) {
            out += u" style=\"";
            if (left)
                out += u"text-align: left;";
            if (centred)
                out += u"text-align: center;";
            if (!style.isEmpty()) {
                if (left)
                    out += u' ';
                out += XmlEscapeAttribute(style);
            }
            out += u'"';
        }
        out += u">\r\n";
        if (m_paragraphs)
            out += u"<p>\r\n";
    } else if (m_paragraphs) {
        if (left)
            m_paraAttributes += u" align=\"left\"";
        if (centred)
            m_paraAttributes += u" align=\"center\"";
        if (!style.isEmpty())
            m_paraAttributes += QStringLiteral(" style=\"%1\"").arg(XmlEscapeAttribute(style));
        out += u"<p";
        if (!className.isEmpty())
            out += u" class=\"qvhd\"";
        out += m_paraAttributes + QStringLiteral(">\r\n");
    }
    m_nLastBreak = out.size();
}

void CHtmlTextWriter::SetDirection(QStringView text)
{
    const QString dir = HtmlDirAttribute(text);
    if (dir.isEmpty() || m_attribute)
        return;
    if (m_useDiv) {
        m_out.insert(4, dir);   // after "<div"
    } else if (m_paragraphs) {
        // Every paragraph of the text, the first one already opened.
        m_paraAttributes += dir;
        m_out.insert(m_out.indexOf(u"<p") + 2, dir);
    } else {
        m_out += QStringLiteral("<span") + dir + u'>';
        m_dirSpan = true;
    }
    m_nLastBreak = m_out.size();
}

void CHtmlTextWriter::Write(QStringView piece)
{
    if (piece.isEmpty())
        return;
    m_pending += piece;
    // A web address or a run of blanks that waits for its end goes on
    // waiting while the pieces cannot end it: a long one is not looked at
    // again for every piece.
    if (m_wait == CWait::Address
        && std::none_of(piece.begin(), piece.end(), [](QChar c) { return c.isSpace() || c == u'<' || c == u'\\'; }))
        return;
    if (m_wait == CWait::Blanks && std::all_of(piece.begin(), piece.end(), [](QChar c) { return c.isSpace(); }))
        return;
    m_wait = CWait::Nothing;
    const qsizetype stop = Convert(m_pending, m_nFrom, false);
    // What is converted goes, but for the look-back of the rules.
    const qsizetype drop = std::max<qsizetype>(0, stop - kLookBack);
    if (drop > 0) {
        m_pending.remove(0, drop);
        if (m_nLinkEnd >= 0)
            m_nLinkEnd -= drop;
    }
    m_nFrom = stop - drop;
}

void CHtmlTextWriter::WriteWhole(QStringView text)
{
    if (m_pending.isEmpty())
        Convert(text, 0, true);
    else
        Write(text);
}

void CHtmlTextWriter::Finish()
{
    if (m_nFrom < m_pending.size())
        Convert(m_pending, m_nFrom, true);
    m_pending.clear();
    m_nFrom = 0;
    // Closing.
    QString& out = m_out;
    if (m_nLinkEnd >= 0)
        out += u"</a>";
    m_nLinkEnd = -1;
    CloseAll();
    if (m_dirSpan)
        out += u"</span>";
    if (!(m_mode & HTT_NOLINEEND) && !m_attribute)
        out += u"\r\n";
    if (m_paragraphs)
        out += u"</p>\r\n";
    if (m_useDiv)
        out += u"</div>\r\n";
    m_store.Write(out);
    m_nWritten += out.size();
    out.resize(0);
}

void CHtmlTextWriter::CloseAll()
{
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it)
        m_out += QStringLiteral("</%1>").arg(*it);
}

void CHtmlTextWriter::ReopenAll()
{
    for (QChar tag : m_open)
        m_out += QStringLiteral("<%1>").arg(tag);
}

bool CHtmlTextWriter::RankOrGlyphFollows(QStringView text) const
{
    if (text.isEmpty())
        return false;
    if (RankFromChar(text[0]) >= 0)
        return true;
    const char16_t first = text[0].unicode();
    if (std::find(m_glyphFirsts.begin(), m_glyphFirsts.end(), first) == m_glyphFirsts.end())
        return false;
    return m_html.GetView().MatchGlyphString(text);
}

const QString& CHtmlTextWriter::SuitGlyph(QChar letter)
{
    std::optional<QString>& glyph = m_suitGlyphs[SuitIndexFromChar(letter)];
    if (!glyph)
        glyph = m_html.GetHtmlSuitGlyph(letter, m_slot, true, m_pre ? HTS_PRE : 0);
    return *glyph;
}

qsizetype CHtmlTextWriter::Convert(QStringView text, qsizetype from, bool final)
{
    const int mode = m_mode;
    const int slot = m_slot;
    const bool attribute = m_attribute;
    const bool pre = m_pre;
    const bool paragraphs = m_paragraphs;
    const bool links = m_links;
    const bool useDiv = m_useDiv;
    const QString& separator = m_separator;
    const QString& notrump = m_notrump;
    const QChar notrumpFirst = m_notrumpFirst;
    QString& out = m_out;
    qsizetype& linkEnd = m_nLinkEnd;
    const qsizetype n = text.size();
    auto lineBreakText = [&]() { return (mode & HTT_POPUP) ? QStringLiteral("|") : QStringLiteral(" "); };

    // Where a stretch of plain characters from "from" ends: printable ASCII
    // that no rule below changes, up to where a link could start or end or
    // a no-trump word could stand (at most a few thousand characters, so
    // that the markup goes to the store in stretches as before).
    // A line end is plain where no blank line starts (always inside pre);
    // near the text's end it is left to the rules. A word that starts with
    // a link prefix's first letter is plain when its second letter starts
    // no prefix.
    const char16_t notrumpUnit = separator.isEmpty() ? char16_t(0) : notrumpFirst.unicode();
    // What each ASCII character is to the stretch: plain, the end of it, a
    // line end, a letter a link prefix starts with.
    enum : std::uint8_t { kPlain, kEnd, kLineEnd, kLinkLetter, kNotrump };
    std::uint8_t kinds[128];
    for (int c = 0; c < 128; ++c) {
        std::uint8_t kind = kPlain;
        if (c == u'\r' || c == u'\n')
            kind = kLineEnd;
        else if (c < 0x20 || c > 0x7E || c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\\')
            kind = kEnd;
        else if (links && MayStartLink(char16_t(c)))
            kind = kLinkLetter;
        kinds[c] = kind;
    }
    // The no-trump word's first character ends a stretch (not the text's
    // first); a character outside ASCII always does.
    const std::uint8_t notrumpKind = notrumpUnit < 128 ? kinds[notrumpUnit] : std::uint8_t(kEnd);
    if (notrumpUnit != 0 && notrumpUnit < 128)
        kinds[notrumpUnit] = kNotrump;
    const char16_t* const units = text.utf16();
    // Whether the stretch ends at k.
    const auto endsAt = [&](qsizetype k) {
        const char16_t c = units[k];
        if (c >= 0x80)
            return true;
        std::uint8_t kind = kinds[c];
        if (kind == kPlain)
            return false;
        if (kind == kNotrump) {
            if (k > 0)
                return true;
            kind = notrumpKind;
            if (kind == kPlain)
                return false;
        }
        switch (kind) {
        case kEnd:
            return true;
        case kLineEnd:
            if (pre)
                return false;
            if (k + 4 > n)
                return true;
            return c == u'\r' ? (units[k + 1] == u'\n' && units[k + 2] == u'\r' && units[k + 3] == u'\n')
                               : units[k + 1] == u'\n';
        default:
            return linkEnd < 0 && (k == 0 || !IsAlnum(text[k - 1])) && MayStartLinkPrefix(text, k);
        }
    };
    const char16_t notrumpStop = notrumpUnit < 128 ? notrumpUnit : char16_t(0);
    const auto plainEnd = [&](qsizetype start) {
        const qsizetype limit = std::min({n, linkEnd >= 0 ? linkEnd : n, start + 4096});
        if (start >= limit || endsAt(start))
            return start;
        // Past the first character only those the scan finds can end it.
        const bool linkLetters = links && linkEnd < 0;
        for (qsizetype k = start + 1;; ++k) {
            k = NextToLookAt(units, k, limit, notrumpStop, linkLetters);
            if (k >= limit || endsAt(k))
                return k;
        }
    };

    qsizetype i = from;
    for (; i < n; ++i) {
        // Unless the text ends here, a rule may look past its end: the
        // character waits for the next piece.
        if (!final && i + kLookAhead > n)
            return i;
        if (out.size() >= kStretch) {
            m_store.Write(out);
            m_nWritten += out.size();
            out.resize(0);
        }
        const QChar ch = text[i];
        if (linkEnd >= 0 && i >= linkEnd) {
            out += u"</a>";
            linkEnd = -1;
        }
        // A stretch of plain characters goes out as it stands, at once.
        if (!attribute) {
            const qsizetype end = plainEnd(i);
            if (end > i) {
                out.append(text.sliced(i, end - i));
                i = end - 1;
                continue;
            }
        }
        // A blank line.
        if (!pre && (ch == u'\r' || ch == u'\n')
            && ((ch == u'\r' && i + 3 < n && text[i + 1] == u'\n' && text[i + 2] == u'\r' && text[i + 3] == u'\n')
                || (ch == u'\n' && i + 1 < n && text[i + 1] == u'\n'))) {
            qsizetype after = i;
            while (after < n && text[after].isSpace())
                ++after;
            if (!final && after >= n) {
                m_wait = CWait::Blanks;     // they may go on in the next piece
                return i;
            }
            if (linkEnd >= 0) {
                out += u"</a>";
                linkEnd = -1;
            }
            if (attribute) {
                out += lineBreakText();
            } else {
                CloseAll();
                if (paragraphs) {
                    out += u"\r\n</p><p";
                    if (!useDiv)
                        out += m_paraAttributes;
                    out += u">\r\n";
                } else {
                    if (m_nWritten + out.size() > m_nLastBreak)
                        out += u"<br/>";
                    out += u"\r\n<br/>\r\n";
                }
                m_nLastBreak = m_nWritten + out.size();
                ReopenAll();
            }
            i = after - 1;
            continue;
        }
        if (links && linkEnd < 0) {
            int length = 0;
            QString anchor;
            bool open = false;
            const bool found = FindHtmlLink(text, static_cast<int>(i), length, anchor, &open);
            if (!final && open) {
                m_wait = CWait::Address;    // it may go on in the next piece
                return i;
            }
            if (found) {
                out += anchor;
                linkEnd = i + length;
            }
        }
        if (!separator.isEmpty() && i > 0 && ch == notrumpFirst
            && FindNotrumpToken(text, static_cast<int>(i), notrump) == 0)
            out += separator;
        if (ch == u'\\') {
            if (i + 1 >= n)
                break;
            const QChar next = text[i + 1];
            bool separated = false;
            if (SuitIndexFromChar(next) >= 0 && i > 0 && IsLevelDigit(text[i - 1])
                && (i == 1 || !IsAlnum(text[i - 2]))) {
                out += separator;
                separated = true;
            }
            if (attribute) {
                const int suit = SuitIndexFromChar(next);
                if (suit >= 0)
                    out += QChar(kUtf8Suits[suit]);
                else if (next == u'n')
                    out += lineBreakText();
                else if (next == u'\\' && (mode & HTT_POPUP))
                    out += u"\\\\";
                else if (next == u'\'' && (mode & HTT_POPUP))
                    ;
                else
                    AppendDocChar(out, text, i + 1, true);
            } else if (next == u'<') {
                out += u"&lt;";
            } else if (SuitIndexFromChar(next) >= 0) {
                out += SuitGlyph(next);
            } else {
                out += m_html.GetHtmlSuitGlyph(next, slot, true, pre ? HTS_PRE : 0);
            }
            ++i;
            if (!separated && !separator.isEmpty() && SuitIndexFromChar(next) >= 0
                && RankOrGlyphFollows(text.sliced(i + 1)))
                out += separator;
            continue;
        }
        if (ch == u'&') {
            out += (mode & HTT_RAWAMP) ? QStringLiteral("&") : QStringLiteral("&amp;");
            continue;
        }
        if (ch == QChar(0x00A0)) {
            out += m_html.NbspOf(slot);
            continue;
        }
        if (attribute) {
            if (ch == u'\r' || ch == u'\n') {
                if (ch == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                    ++i;
                out += lineBreakText();
            } else if (ch == u'\'') {
                // dropped: the popup script quotes its strings with it
            } else if (ch == u'\\' && (mode & HTT_POPUP)) {
                out += u"\\\\";
            } else if (ch == u'<') {
                QChar letter;
                bool closing = false;
                const int length = MatchInlineTag(text, i, letter, closing);
                if (length > 0)
                    i += length - 1;    // no markup in attributes
                else
                    out += u"&lt;";
            } else {
                i = AppendDocChar(out, text, i, true);
            }
            continue;
        }
        if (ch == u'<') {
            QChar letter;
            bool closing = false;
            const int length = MatchInlineTag(text, i, letter, closing);
            if (length == 0) {
                out += u"&lt;";
                continue;
            }
            i += length - 1;
            if (linkEnd >= 0) {
                out += u"</a>";
                linkEnd = -1;
            }
            if (!closing) {
                m_open.push_back(letter);
                out += QStringLiteral("<%1>").arg(letter);
            } else {
                const auto it = std::find(m_open.rbegin(), m_open.rend(), letter);
                if (it == m_open.rend())
                    continue;       // nothing to close
                // Close the tags inside it, then it, and reopen the inner ones.
                const std::vector<QChar> inner(m_open.rbegin(), it);
                for (QChar tag : inner)
                    out += QStringLiteral("</%1>").arg(tag);
                out += QStringLiteral("</%1>").arg(letter);
                m_open.erase(std::next(it).base());
                for (auto r = inner.rbegin(); r != inner.rend(); ++r)
                    out += QStringLiteral("<%1>").arg(*r);
            }
            continue;
        }
        i = AppendDocChar(out, text, i, false);
    }
    return n;
}

int CHtmlText::GetHtmlVisibleLength(QStringView text) const
{
    if (AnySuitUtf8())
        return static_cast<int>(text.size());
    int length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            const qsizetype end = text.indexOf(u';', i);
            if (end > i)
                i = end;
        }
        ++length;
    }
    return length;
}

QString CHtmlText::PadHtmlText(const QString& text, int width, int alignment) const
{
    const int length = GetHtmlVisibleLength(text);
    if (length >= width)
        return text;
    const QString blanks(width - length, u' ');
    return alignment == 2 ? blanks + text : text + blanks;
}

QString PreStyleAttribute(bool styleOK, const QString& font)
{
    if (styleOK)
        return QStringLiteral(" style=\"text-align: left") + (font.isEmpty() ? QString() : QStringLiteral("; ") + font)
            + u'"';
    return font.isEmpty() ? QString() : QStringLiteral(" style=\"") + font + u'"';
}
