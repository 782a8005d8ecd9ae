#include "document/HeaderDirectives.h"

#include "document/AppServices.h"
#include "document/HtmlOptions.h"
#include "document/PBNReader.h"
#include "document/PBNWriter.h"
#include "document/PageLayout.h"
#include "document/PrinterHost.h"
#include "document/QuorvelDoc.h"
#include "document/ScanText.h"
#include "model/Lex.h"
#include "model/TextStore.h"
#include "model/Translate.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <type_traits>

static_assert(std::is_same_v<std::uint32_t, unsigned>, "the option word is read as a keyword flag word");

const CKeywordFlag g_qvOptionKeywords[] = {
    {"Center", QVO_CENTER},
    {"Float", QVO_FLOAT},
    {"GutterH", QVO_GUTTERH},
    {"GutterV", QVO_GUTTERV},
    {"Justify", QVO_JUSTIFY},
    {"Landscape", QVO_LANDSCAPE},
    {"NoHRStats", QVO_NOHRSTATS},
    {"PageHeader", QVO_PAGEHEADER},
    {"PBNPlay", QVO_PBNPLAY},
    {"PreAll", QVO_PREALL},
    {"ShowHCP", QVO_SHOWHCP},
    {"STBorder", QVO_STBORDER},
    {"STFixedPitch", QVO_STFIXEDPITCH},
    {"STShade", QVO_STSHADE},
    {"STSortMP", QVO_STSORTMP},
    {"STSortPair", QVO_STSORTPAIR},
    {"STSortScore", QVO_STSORTSCORE},
    {"STSortSection", QVO_STSORTSECTION},
    {"STSortSxScore", QVO_STSORTSXSCORE},
    {"TableFontSize", QVO_TABLEFONTSIZE},
    {"ZarEval", QVO_ZAREVAL},
    {nullptr, 0},
};

namespace {

constexpr QStringView kCrLf(u"\r\n");

// The keywords of the older %ScoreTable directive, and every score-table bit
// it replaces.
const CKeywordFlag kScoreTableKeywords[] = {
    {"FixedPitch", QVO_STFIXEDPITCH},
    {"Border", QVO_STBORDER},
    {"Shade", QVO_STSHADE},
    {"PairSort", QVO_STSORTPAIR},
    {"SectionSort", QVO_STSORTSECTION},
    {"MPSort", QVO_STSORTMP},
    {"ScoreSort", QVO_STSORTSCORE},
    {nullptr, 0},
};
constexpr std::uint32_t kScoreTableBits = QVO_STFIXEDPITCH | QVO_STBORDER | QVO_STSHADE | QVO_STSORTPAIR
    | QVO_STSORTSECTION | QVO_STSORTMP | QVO_STSORTSCORE | QVO_STSORTSXSCORE;

constexpr std::u16string_view kSpacingNames[] = {u"None", u"Hair", u"Thin", u"Full", u"Asis"};
constexpr int kDefaultSpacing = 2;

// Colour table entries of the colour directives, in the order of their lists.
constexpr int kCardTableColorSlots[] = {COLOR_CARD_TABLE_FILL, COLOR_CARD_TABLE_TEXT, COLOR_CARD_TABLE_BORDER};
constexpr int kPipColorSlots[] = {COLOR_SPADE, COLOR_HEART, COLOR_DIAMOND, COLOR_CLUB};
constexpr int kScoreTableColorSlots[] = {COLOR_SCORE_SHADE_BACK, COLOR_SCORE_SHADE_TEXT};

// The font lines are written in the alphabetical order of their slot names.
constexpr int kFontWriteOrder[] = {CFontSpec::SLOT_CARDTABLE, CFontSpec::SLOT_COMMENTARY, CFontSpec::SLOT_DIAGRAM,
                                   CFontSpec::SLOT_EVENT,     CFontSpec::SLOT_FIXEDPITCH, CFontSpec::SLOT_HANDRECORD};

// The older one-value font directives, by slot.
struct CLegacyFont {
    std::u16string_view face;
    std::u16string_view size;
    std::u16string_view weight;
    int slot;
};
constexpr CLegacyFont kLegacyFonts[] = {
    {u"FontFace", u"FontSize", u"FontWeight", CFontSpec::SLOT_DIAGRAM},
    {u"CommentaryFontFace", u"CommentaryFontSize", u"CommentaryFontWeight", CFontSpec::SLOT_COMMENTARY},
    {u"EventFontFace", u"EventFontSize", u"EventFontWeight", CFontSpec::SLOT_EVENT},
};

// The older number directives that set one option bit from bit 0 of their
// value, with the directive seen that the end of the read asks about.
struct CLegacyOption {
    std::u16string_view name;
    std::uint32_t bit;
    std::uint32_t seen;
};
constexpr CLegacyOption kLegacyOptions[] = {
    {u"PlayFormat", QVO_PBNPLAY, 0},
    {u"PageHeader", QVO_PAGEHEADER, 0},
    {u"Float", QVO_FLOAT, SEEN_FLOAT},
    {u"ShowHCP", QVO_SHOWHCP, SEEN_SHOW_HCP},
    {u"JustifyText", QVO_JUSTIFY, SEEN_JUSTIFY_TEXT},
    {u"AllCommentaryPreformatted", QVO_PREALL, SEEN_ALL_PREFORMATTED},
    {u"UseCardTableFontSize", QVO_TABLEFONTSIZE, 0},
};

// A value that runs to the end of the line, without the blanks and tabs
// around it.
QStringView TrimBlanks(QStringView text)
{
    qsizetype start = 0;
    SkipBlanks(text, start);
    qsizetype end = text.size();
    while (end > start && IsBlank(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

// A number value: blanks and tabs, then decimal digits without a sign; no
// digits read as 0. A value beyond the int range is INT_MAX.
int ReadNumber(QStringView text, qsizetype& pos)
{
    SkipBlanks(text, pos);
    long long value = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos)
        value = std::min<long long>(value * 10 + (text[pos].unicode() - u'0'), INT_MAX);
    return static_cast<int>(value);
}

int ReadNumber(QStringView text)
{
    qsizetype pos = 0;
    return ReadNumber(text, pos);
}

// One "%d" field: blanks and tabs, an optional sign and at least one digit.
// A value beyond the int range is clamped to it.
bool ScanInt(QStringView text, qsizetype& pos, int& value)
{
    qsizetype i = pos;
    SkipBlanks(text, i);
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    const qsizetype digits = i;
    long long number = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        number = std::min<long long>(number * 10 + (text[i].unicode() - u'0'), 1LL + INT_MAX);
    if (i == digits)
        return false;
    number = negative ? -number : number;
    value = static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
    pos = i;
    return true;
}

// "%d,%d,...": the count of numbers read, up to count.
int ScanInts(QStringView text, int* values, int count)
{
    qsizetype pos = 0;
    for (int n = 0; n < count; ++n) {
        if (n > 0) {
            if (pos >= text.size() || text[pos] != u',')
                return n;
            ++pos;
        }
        if (!ScanInt(text, pos, values[n]))
            return n;
    }
    return count;
}

// The first double-quoted string from pos on; a backslash takes the next
// character literally and, with unescape, is dropped. A string that is not
// closed runs to the end of the line. False (and an empty text) when there
// is no double quote.
bool ReadQuoted(QStringView text, qsizetype& pos, bool unescape, QString& out)
{
    out.clear();
    const qsizetype open = text.indexOf(u'"', std::min(pos, text.size()));
    if (open < 0) {
        pos = text.size();
        return false;
    }
    qsizetype i = open + 1;
    for (; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'"') {
            pos = i + 1;
            return true;
        }
        if (ch == u'\\' && i + 1 < text.size()) {
            if (!unescape)
                out += ch;
            out += text[++i];
            continue;
        }
        out += ch;
    }
    pos = i;
    return true;
}

// The next token from pos, blanks and tabs before it skipped: a quoted string
// as ReadQuoted reads it, else a run of characters up to a blank, a tab or a
// quote, with backslash escapes undone when asked. Empty at the end of the
// text.
void ReadDirectiveToken(QStringView text, qsizetype& pos, bool unescape, QString& out)
{
    out.clear();
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t'))
        ++pos;
    if (pos < text.size() && text[pos] == u'"') {
        ReadQuoted(text, pos, unescape, out);
        return;
    }
    for (; pos < text.size() && text[pos] != u' ' && text[pos] != u'\t' && text[pos] != u'"'; ++pos) {
        if (unescape && text[pos] == u'\\' && pos + 1 < text.size())
            ++pos;
        out += text[pos];
    }
}

// The colour table holds red in the low byte; the file writes RRGGBB. The
// swap of red and blue goes both ways.
std::uint32_t SwapRedBlue(std::uint32_t color)
{
    return ((color >> 16) & 0xFF) | (color & 0xFF00) | ((color & 0xFF) << 16);
}

QString FormatColor(std::uint32_t color)
{
    return u'#' + QString::number(SwapRedBlue(color & 0xFFFFFF), 16).rightJustified(6, u'0');
}

QString FormatColorList(CAppServices& host, const int* entries, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += u',';
        text += FormatColor(host.GetColor(entries[i]));
    }
    return text;
}

// Sets the colour table entries from "#RRGGBB" values separated by commas.
// Fewer or more colours than entries, or one not in that form, stop the list
// there without a word: the colours before stay set.
void ReadColorList(QStringView value, const int* entries, int count)
{
    CAppServices& host = CAppServices::Current();
    qsizetype pos = 0;
    for (int n = 0;; ++n) {
        SkipBlanks(value, pos);
        if (n >= count || pos >= value.size() || value[pos] != u'#')
            return;
        ++pos;
        std::uint32_t rgb = 0;
        const qsizetype digits = pos;
        for (; pos < value.size() && HexDigit(value[pos]) >= 0; ++pos) {
            rgb = rgb * 16 + static_cast<std::uint32_t>(HexDigit(value[pos]));
            if (rgb > 0xFFFFFF)
                return;
        }
        if (pos == digits)
            return;
        SkipBlanks(value, pos);
        if (pos < value.size() && value[pos] != u',')
            return;
        const std::uint32_t color = SwapRedBlue(rgb);
        if (host.GetColor(entries[n]) != color)
            host.SetColor(entries[n], color);
        if (pos >= value.size())
            return;
        ++pos;
    }
}

// Applies one directive line to the document.
class CDirectiveReader
{
public:
    CDirectiveReader(CQuorvelDoc& doc, int mode, CPBNReaderState& state) : m_doc(doc), m_nMode(mode), m_state(state) {}

    bool Read(QStringView name, QStringView rest);

private:
    // A parse error, shown with parse alerts; counted unless it is only shown.
    void Error(bool counted = true)
    {
        if (counted && m_state.m_nParseErrors < INT_MAX)
            ++m_state.m_nParseErrors;
        m_doc.ReportParseError();
    }

    bool ReadLegacy(QStringView name, QStringView value);
    void ReadQVOptions(QStringView value);
    void ReadFont(QStringView rest);
    void ReadLegacyFont(const CLegacyFont& font, int field, QStringView value);
    void ReadTitle(QStringView name, QStringView rest);
    void ReadPageFooter(QStringView rest);
    void ReadTranslate(QStringView rest);
    void ReadGeometry(QStringView value, int* values, int count, int defaultValue);
    void ReadPaperSize(QStringView value);
    int ReadBoundedNumber(QStringView value, int maximum);
    void ReadShowValue(QStringView value, int& target);
    void SetOptionBit(std::uint32_t bit, bool on);

    CQuorvelDoc& m_doc;
    int m_nMode;
    CPBNReaderState& m_state;
};

bool CDirectiveReader::Read(QStringView name, QStringView rest)
{
    const QStringView value = TrimBlanks(rest);

    // The standard lines, which the writer writes anew.
    if (name == u"PBN" || name == u"EXPORT" || name == u"Content-type" || name == u"Creator" || name == u"Created")
        return true;
    if (name.startsWith(u"Html")) {
        // What the HTML options do not take is dropped without a word.
        if (m_doc.m_pHtmlOptions)
            m_doc.m_pHtmlOptions->ParsePseudoTag(name, value);
        return true;
    }
    if (name.startsWith(u"HRTitle")) {
        if (name != u"HRTitleDate" && name != u"HRTitleEvent" && name != u"HRTitleSetID"
            && name != u"HRTitleSetIDPrefix" && name != u"HRTitleSite" && name != u"HRTitleLogo")
            return false;
        ReadTitle(name, rest);
        return true;
    }

    if (name == u"QVOptions") {
        ReadQVOptions(value);
    } else if (name == u"BidAndCardSpacing" || name == u"CallAndCardSpacing") {
        m_doc.m_nBidCardSpacing = SpacingIndex(value);
    } else if (name == u"BoardsPerPage") {
        // "fit," and a column count n is the kind 7 + n.
        const bool fit = value.startsWith(u"fit,");
        qsizetype pos = fit ? 4 : 0;
        int number = 0;
        ScanInt(value, pos, number);
        const long long kind = (fit ? 7LL : 0LL) + number;
        m_doc.m_nLayoutKind = NormalizeLayoutKind(static_cast<int>(std::clamp<long long>(kind, 0, INT_MAX)));
    } else if (name == u"CardTableColors") {
        ReadColorList(value, kCardTableColorSlots, int(std::size(kCardTableColorSlots)));
    } else if (name == u"PipColors") {
        ReadColorList(value, kPipColorSlots, int(std::size(kPipColorSlots)));
    } else if (name == u"ScoreTableColors") {
        ReadColorList(value, kScoreTableColorSlots, int(std::size(kScoreTableColorSlots)));
    } else if (name == u"EventSpacing") {
        m_doc.m_nEventSpacing = ReadBoundedNumber(value, kMaxPoints);
    } else if (name == u"ParaIndent") {
        m_doc.m_nParaIndent = ReadBoundedNumber(value, kMaxInchThousandths);
    } else if (name == u"Font") {
        ReadFont(rest);
    } else if (name == u"GutterSize") {
        int gutters[2];
        ReadGeometry(value, gutters, 2, 500);
        m_doc.m_nGutterWidth = gutters[0];
        m_doc.m_nGutterHeight = gutters[1];
    } else if (name == u"Margins") {
        int margins[4];
        ReadGeometry(value, margins, 4, 1000);
        m_doc.m_rcMargins = CInchRect{margins[0], margins[1], margins[2], margins[3]};
    } else if (name == u"PaperSize") {
        ReadPaperSize(value);
    } else if (name == u"TitleBoxText" || name == u"LastPageText") {
        // The lines of one text are joined; the joined text replaces the
        // document's at the end of the read.
        qsizetype pos = 0;
        QString text;
        ReadQuoted(rest, pos, true, text);
        if (name == u"TitleBoxText") {
            m_state.m_strTitleBoxText += text;
            m_state.m_dwSeen |= SEEN_TITLE_BOX_TEXT;
        } else {
            m_state.m_strLastPageText += text;
            m_state.m_dwSeen |= SEEN_LAST_PAGE_TEXT;
        }
    } else if (name == u"TitleBoxTextCenter") {
        m_doc.m_bTitleBoxCenter = ReadNumber(value) != 0;
    } else if (name == u"LastPageTextCenter") {
        m_doc.m_bLastPageCenter = ReadNumber(value) != 0;
    } else if (name == u"PageFooter") {
        ReadPageFooter(rest);
    } else if (name == u"PageFooterFlags") {
        m_doc.m_pageFooter.m_dwFlags = static_cast<std::uint32_t>(ReadNumber(value));
    } else if (name == u"PipFont") {
        // What the text form does not hold keeps its value, without a word.
        m_doc.m_pipFont.Parse(value);
    } else if (name == u"RecoveryState") {
        m_doc.m_strRecoveryState = value.toString();
    } else if (name == u"ShowBoardLabels") {
        ReadShowValue(value, m_doc.m_nShowBoardLabels);
    } else if (name == u"ShowCardTable") {
        ReadShowValue(value, m_doc.m_nShowCardTable);
    } else if (name == u"Translate") {
        ReadTranslate(rest);
    } else {
        return ReadLegacy(name, value);
    }
    return true;
}

// The directives of older files: read, never written.
bool CDirectiveReader::ReadLegacy(QStringView name, QStringView value)
{
    for (const CLegacyOption& option : kLegacyOptions) {
        if (name == option.name) {
            SetOptionBit(option.bit, (ReadNumber(value) & 1) != 0);
            m_state.m_dwSeen |= option.seen;
            return true;
        }
    }
    for (const CLegacyFont& font : kLegacyFonts) {
        const int field = name == font.face ? 0 : name == font.size ? 1 : name == font.weight ? 2 : -1;
        if (field >= 0) {
            ReadLegacyFont(font, field, value);
            return true;
        }
    }
    if (name == u"Center") {
        m_doc.SetCenter((ReadNumber(value) & 1) != 0);
        m_state.m_dwSeen |= SEEN_CENTER;
    } else if (name == u"PageOrientation") {
        m_doc.SetLandscape((ReadNumber(value) & 1) != 0);
    } else if (name == u"GutterLines") {
        const int lines = ReadNumber(value);
        SetOptionBit(QVO_GUTTERH, (lines & 1) != 0);
        SetOptionBit(QVO_GUTTERV, (lines & 2) != 0);
    } else if (name == u"ScoreTable") {
        std::uint32_t options = m_doc.m_dwOptions & ~kScoreTableBits;
        QString words = value.toString();
        words.replace(u'\t', u' ');
        if (!ParseKeywordFlags(options, words, kScoreTableKeywords))
            Error();
        m_doc.m_dwOptions = options;
    } else if (name == u"PipNoHide") {
        m_state.m_nPipNoHide = ReadNumber(value);
    } else {
        return false;
    }
    return true;
}

void CDirectiveReader::SetOptionBit(std::uint32_t bit, bool on)
{
    const std::uint32_t options = on ? (m_doc.m_dwOptions | bit) : (m_doc.m_dwOptions & ~bit);
    if (options == m_doc.m_dwOptions)
        return;
    m_doc.m_dwOptions = options;
    m_doc.SetModifiedFlag();
}

void CDirectiveReader::ReadQVOptions(QStringView value)
{
    std::uint32_t options = 0;
    QString words = value.toString();
    words.replace(u'\t', u' ');
    // An unknown word is an error; the words known still count.
    if (!ParseKeywordFlags(options, words, g_qvOptionKeywords))
        Error();
    const bool landscapeChanged = ((options ^ m_doc.m_dwOptions) & QVO_LANDSCAPE) != 0;
    m_doc.m_dwOptions = options;
    if (landscapeChanged)
        CPrinterHost::Current().SetLandscape((options & QVO_LANDSCAPE) != 0);
    m_state.m_dwSeen |= SEEN_CENTER | SEEN_FLOAT | SEEN_SHOW_HCP | SEEN_JUSTIFY_TEXT | SEEN_ALL_PREFORMATTED;
}

// ":", a slot name, then the font's text form.
void CDirectiveReader::ReadFont(QStringView rest)
{
    if (rest.isEmpty() || rest[0] != u':') {
        Error();
        return;
    }
    qsizetype end = 1;
    while (end < rest.size() && CLex::IsWordChar(rest[end].unicode(), false))
        ++end;
    const QStringView key = rest.sliced(1, end - 1);
    int slot = CFontSpec::SLOT_NONE;
    for (int i = 0; i < CFontSpec::SLOT_COUNT; ++i)
        if (key == CFontSpec::SlotKey(i))
            slot = i;
    if (key == u"Commenatry")
        slot = CFontSpec::SLOT_COMMENTARY;  // the spelling older versions wrote
    if (slot == CFontSpec::SLOT_NONE) {
        Error();
        return;
    }
    // Parsed on a copy: a text that fails half way would otherwise leave a
    // half-changed font, with a weight of 0 among the possibilities.
    CFontSpec font = m_doc.m_fonts[std::size_t(slot)];
    if (!font.Parse(TrimBlanks(rest.sliced(end)))) {
        Error();
        return;
    }
    m_doc.m_fonts[std::size_t(slot)] = font;
}

// field 0 face, 1 size in points, 2 weight. A size or a weight of 0 is
// ignored; only a size change marks the document modified.
void CDirectiveReader::ReadLegacyFont(const CLegacyFont& legacy, int field, QStringView value)
{
    CFontSpec& font = m_doc.m_fonts[std::size_t(legacy.slot)];
    if (field == 1) {
        const int points = ReadNumber(value);
        if (points == 0)
            return;
        if (points < CFontSpec::MIN_POINTS || points > CFontSpec::MAX_POINTS) {
            Error();
            return;
        }
        font.Set(QString(), points, 0, font.GetStyle());
        return;
    }
    // The face is saved in the quoted form of "%Font:", which cannot hold a
    // double quote: such a face would not read back.
    if (field == 0 && value.contains(u'"')) {
        Error();
        return;
    }
    CFontSpecOwner* owner = font.GetOwner();
    font.SetOwner(nullptr);
    if (field == 0) {
        font.SetFaceName(value.toString());
    } else {
        const int weight = ReadNumber(value);
        if (weight != 0)
            font.SetWeight(weight);
    }
    font.SetOwner(owner);
}

void CDirectiveReader::ReadTitle(QStringView name, QStringView rest)
{
    if (name == u"HRTitleLogo") {
        qsizetype pos = 0;
        ReadQuoted(rest, pos, true, m_doc.m_strTitleLogo);
        return;
    }
    m_state.m_dwSeen |= SEEN_TITLE;
    // A layout file carries no titles of its own.
    if (m_nMode == PBN_READ_LAYOUT)
        return;
    CHandRecordTitles& titles = m_doc.m_titles;
    if (name == u"HRTitleDate") {
        // No number at all, like a single 0, clears the date; a date the
        // parser refuses leaves the date as it was.
        const QStringView date = TrimBlanks(rest);
        if (date.isEmpty())
            titles.m_tDate = 0;
        else if (!ParseDate(titles.m_tDate, date))
            Error();
        return;
    }
    QString* target = name == u"HRTitleEvent"         ? &titles.m_strEvent
                      : name == u"HRTitleSetID"       ? &titles.m_strSetId
                      : name == u"HRTitleSetIDPrefix" ? &titles.m_strSetIdPrefix
                                                      : &titles.m_strSite;
    qsizetype pos = 0;
    ReadQuoted(rest, pos, true, *target);
}

// ":", the page kind, ",", the position, then the quoted text. A part outside
// the nine is dropped without a word.
void CDirectiveReader::ReadPageFooter(QStringView rest)
{
    if (rest.isEmpty() || rest[0] != u':')
        return;
    qsizetype pos = 1;
    const int kind = ReadNumber(rest, pos);
    if (pos >= rest.size() || rest[pos] != u',')
        return;
    ++pos;
    const int position = ReadNumber(rest, pos);
    if (!CPageFooterData::IsValidPart(kind, position))
        return;
    QString text;
    ReadQuoted(rest, pos, true, text);
    m_doc.m_pageFooter.SetText(kind, position, text);
}

// The next token of the line and the one after it: the phrase as written (a
// quoted one without its quotes, backslashes kept), then the translation
// with its escapes undone. A token is a quoted string or, unquoted, a run of
// characters up to a blank or a quote; a token missing from the line is
// empty.
void CDirectiveReader::ReadTranslate(QStringView rest)
{
    qsizetype pos = 0;
    QString phrase;
    QString translation;
    ReadDirectiveToken(rest, pos, false, phrase);
    ReadDirectiveToken(rest, pos, true, translation);
    CTranslate::GetTranslate().SetTranslation(phrase, translation);
}

// Lengths in thousandths of an inch: 0 stands, a negative length is 0, and a
// value that is not the numbers asked for or a length above 100 inches is an
// error that gives every value the default.
void CDirectiveReader::ReadGeometry(QStringView value, int* values, int count, int defaultValue)
{
    bool valid = ScanInts(value, values, count) == count;
    for (int i = 0; valid && i < count; ++i) {
        values[i] = std::max(values[i], 0);
        valid = values[i] <= kMaxInchThousandths;
    }
    if (!valid) {
        Error();
        std::fill(values, values + count, defaultValue);
    }
}

// The paper size code, width and length (tenths of a millimetre) for the
// printer, whose 0 fields stay as they are; an error leaves the paper alone.
void CDirectiveReader::ReadPaperSize(QStringView value)
{
    int paper[3];
    if (ScanInts(value, paper, 3) != 3) {
        Error();
        return;
    }
    for (int& field : paper)
        field = std::max(field, 0);
    if (paper[1] > kMaxPaperTenthsMm || paper[2] > kMaxPaperTenthsMm) {
        Error();
        return;
    }
    CPrinterHost::Current().SetPaperInfo(CPaperInfo{paper[0], paper[1], paper[2]});
}

// A number value that is a length: above the maximum it is an error and 0.
int CDirectiveReader::ReadBoundedNumber(QStringView value, int maximum)
{
    const int number = ReadNumber(value);
    if (number <= maximum)
        return number;
    Error();
    return 0;
}

// 0 to 2; anything else gives 2 and is shown, not counted.
void CDirectiveReader::ReadShowValue(QStringView value, int& target)
{
    const int number = ReadNumber(value);
    if (number > 2) {
        target = 2;
        Error(false);
    } else {
        target = number;
    }
    m_state.m_dwSeen |= SEEN_SHOW_VALUES;
}

} // namespace

QString SpacingName(int index)
{
    if (index < 0 || index >= int(std::size(kSpacingNames)))
        return QString();
    return QString::fromUtf16(kSpacingNames[index].data(), qsizetype(kSpacingNames[index].size()));
}

int SpacingIndex(QStringView name)
{
    for (std::size_t i = 0; i < std::size(kSpacingNames); ++i)
        if (name == QStringView(kSpacingNames[i]))
            return int(i);
    return kDefaultSpacing;
}

bool ReadHeaderDirective(CQuorvelDoc& doc, QStringView name, QStringView rest, int mode, CPBNReaderState& state)
{
    CDirectiveReader reader(doc, mode, state);
    return reader.Read(name, rest);
}

void WriteStringDirective(CTextStore& store, QStringView name, QStringView text, int columnLimit)
{
    // A line break would end the directive: it goes out as the backslash
    // and "n" that multi-line values hold.
    QString value;
    value.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'\r' || ch == u'\n') {
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            value += QLatin1StringView("\\n");
        } else {
            value += ch;
        }
    }

    const bool limited = columnLimit > 0;
    QString out;
    qsizetype pos = 0;
    do {
        out += u'%';
        out += name;
        out += QLatin1StringView(" \"");
        qsizetype column = name.size() + 3;
        bool any = false;
        while (pos < value.size()) {
            const QChar ch = value[pos];
            const bool escaped = ch == u'"' || ch == u'\\';
            const bool pair = ch.isHighSurrogate() && pos + 1 < value.size() && value[pos + 1].isLowSurrogate();
            const int width = escaped || pair ? 2 : 1;
            if (limited && any && column + width > columnLimit)
                break;
            if (escaped)
                out += u'\\';
            out += ch;
            if (pair)
                out += value[pos + 1];
            pos += pair ? 2 : 1;
            column += width;
            any = true;
        }
        out += QLatin1StringView("\"\r\n");
    } while (pos < value.size());
    store.Write(out);
}

void CQuorvelDoc::WriteHeader(CTextStore& store, bool omitKeptLines, const QString* recoveryState, int codePage)
{
    if (codePage == -1)
        codePage = store.GetCodePage();
    CAppServices& host = CAppServices::Current();
    QString text;
    const auto line = [&text](const QString& content) {
        text += content;
        text += kCrLf;
    };
    const auto flush = [&text, &store] {
        store.Write(text);
        text.clear();
    };

    line(QStringLiteral("% PBN 2.1"));
    line(QStringLiteral("% EXPORT"));
    line(QStringLiteral("%Content-type: text/x-pbn; charset=") + CharsetName(codePage));
    line(QStringLiteral("%Creator: ") + host.GetVersionTitle());
    line(QStringLiteral("%Created: ") + FormatCreatedTime(CWriterClock::CurrentTime()));
    if (recoveryState)
        line(QStringLiteral("%RecoveryState ") + *recoveryState);

    QString options = QStringLiteral("%QVOptions");
    for (const CKeywordFlag* entry = g_qvOptionKeywords; entry->keyword; ++entry) {
        if (m_dwOptions & entry->flags)
            options += u' ' + QString::fromLatin1(entry->keyword);
    }
    line(options);
    QString spacing = SpacingName(m_nBidCardSpacing);
    if (spacing.isEmpty())
        spacing = SpacingName(kDefaultSpacing);
    line(QStringLiteral("%BidAndCardSpacing ") + spacing);
    if (m_nLayoutKind >= LAYOUT_FIT_FIRST && m_nLayoutKind <= LAYOUT_FIT_LAST)
        line(QStringLiteral("%BoardsPerPage fit,") + QString::number(m_nLayoutKind - 7));
    else
        line(QStringLiteral("%BoardsPerPage ") + QString::number(m_nLayoutKind));
    line(QStringLiteral("%CardTableColors ")
         + FormatColorList(host, kCardTableColorSlots, int(std::size(kCardTableColorSlots))));
    line(QStringLiteral("%EventSpacing ") + QString::number(m_nEventSpacing));
    for (int slot : kFontWriteOrder)
        line(QStringLiteral("%Font:") + CFontSpec::SlotKey(slot) + u' ' + m_fonts[std::size_t(slot)].Format());
    line(QStringLiteral("%GutterSize ") + QString::number(m_nGutterWidth) + u',' + QString::number(m_nGutterHeight));
    line(QStringLiteral("%HRTitleDate ") + FormatTitleDate(m_titles.m_tDate));
    flush();

    WriteStringDirective(store, u"HRTitleEvent", m_titles.m_strEvent, kNoColumnLimit);
    if (!m_strTitleLogo.isEmpty())
        WriteStringDirective(store, u"HRTitleLogo", m_strTitleLogo, kNoColumnLimit);
    WriteStringDirective(store, u"HRTitleSetID", m_titles.m_strSetId, kNoColumnLimit);
    WriteStringDirective(store, u"HRTitleSetIDPrefix", m_titles.m_strSetIdPrefix, kNoColumnLimit);
    WriteStringDirective(store, u"HRTitleSite", m_titles.m_strSite, kNoColumnLimit);
    if (m_pHtmlOptions)
        m_pHtmlOptions->WritePseudoTags(store);
    if (!m_strLastPageText.isEmpty()) {
        WriteStringDirective(store, GetPageTextDirective(PAGE_TEXT_LAST_PAGE, false), m_strLastPageText,
                             kPageTextColumns);
        line(u'%' + GetPageTextDirective(PAGE_TEXT_LAST_PAGE, true) + u' ' + QString::number(m_bLastPageCenter));
    }
    line(QStringLiteral("%Margins ") + QString::number(m_rcMargins.left) + u',' + QString::number(m_rcMargins.top)
         + u',' + QString::number(m_rcMargins.right) + u',' + QString::number(m_rcMargins.bottom));
    flush();

    for (int kind = 0; kind < CPageFooterData::KIND_COUNT; ++kind) {
        for (int position = 0; position < CPageFooterData::POSITION_COUNT; ++position) {
            const QString footer = m_pageFooter.GetText(kind, position);
            if (!footer.isEmpty())
                WriteStringDirective(store,
                                     QStringLiteral("PageFooter:") + QString::number(kind) + u','
                                         + QString::number(position),
                                     footer, kNoColumnLimit);
        }
    }
    if (m_pageFooter.m_dwFlags != 0)
        line(QStringLiteral("%PageFooterFlags ") + QString::number(m_pageFooter.m_dwFlags));
    const CPaperInfo paper = CPrinterHost::Current().GetPaperInfo();
    line(QStringLiteral("%PaperSize ") + QString::number(paper.m_nSize) + u',' + QString::number(paper.m_nWidth)
         + u',' + QString::number(paper.m_nLength));
    line(QStringLiteral("%ParaIndent ") + QString::number(m_nParaIndent));
    line(QStringLiteral("%PipColors ") + FormatColorList(host, kPipColorSlots, int(std::size(kPipColorSlots))));
    line(QStringLiteral("%PipFont ") + m_pipFont.Format());
    line(QStringLiteral("%ScoreTableColors ")
         + FormatColorList(host, kScoreTableColorSlots, int(std::size(kScoreTableColorSlots))));
    line(QStringLiteral("%ShowBoardLabels ") + QString::number(m_nShowBoardLabels));
    line(QStringLiteral("%ShowCardTable ") + QString::number(m_nShowCardTable));
    flush();

    if (!m_strTitleBoxText.isEmpty()) {
        WriteStringDirective(store, GetPageTextDirective(PAGE_TEXT_TITLE_BOX, false), m_strTitleBoxText,
                             kPageTextColumns);
        line(u'%' + GetPageTextDirective(PAGE_TEXT_TITLE_BOX, true) + u' ' + QString::number(m_bTitleBoxCenter));
        flush();
    }
    CTranslate::GetTranslate().Write(store);
    if (!omitKeptLines) {
        for (const QString& kept : m_unknownHeaderLines)
            line(kept);
        flush();
    }
}
