#include "document/HtmlOptions.h"

#include "document/ScanText.h"

#include "document/AppServices.h"
#include "model/Cards.h"
#include "model/TextHelpers.h"
#include "model/TextStore.h"
#include "platform/Exceptions.h"
#include "platform/Profile.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <system_error>

namespace {

const char* const kRenderKeywords[HTML_SUIT_MODES] = {"entity", "img", "native", "utf8"};

// The directive of each suit: "Html", the suit word, "s".
const char16_t* const kSuitDirectives[4] = {u"HtmlSpades", u"HtmlHearts", u"HtmlDiamonds", u"HtmlClubs"};

// In this order %HtmlOptions lists its keywords.
const CKeywordFlag kOptionKeywords[] = {
    {"NoDivSpan", HTO_NODIVSPAN},
    {"NoStyle", HTO_NOSTYLE},
    {"NoFonts", HTO_NOFONTS},
    {"NoDHTML", HTO_NODHTML},
    {"NoHyperlinking", HTO_NOHYPERLINKING},
    {"LinkValidator", HTO_LINKVALIDATOR},
    {"LinkQuorvel", HTO_LINKQUORVEL},
    {"NavBar", HTO_NAVBAR},
    {"NavBarEvent", HTO_NAVBAREVENT},
    {"NavBarText", HTO_NAVBARTEXT},
    {"NavBarVert", HTO_NAVBARVERT},
    {"NoHR", HTO_NOHR},
    {"ShowStats", HTO_SHOWSTATS},
    {nullptr, 0},
};

constexpr double kDefaultNavBarHeight = 0.75;
// Taller than any page; a larger height in a file is not a height.
constexpr double kMaxNavBarHeight = 100.0;

const QString& SettingsSection()
{
    static const QString section = QStringLiteral("Settings");
    return section;
}

// A profile key name followed by a digit ("SuitRender0").
QString NameNumber(const char* name, int number)
{
    return QString::fromLatin1(name) + QString::number(number);
}

QStringView TrimBlanks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && IsBlank(text[start]))
        ++start;
    while (end > start && (IsBlank(text[end - 1]) || text[end - 1] == u'\r' || text[end - 1] == u'\n'))
        --end;
    return text.sliced(start, end - start);
}

// A text written inside one header line: a line break would end the
// directive early and turn the rest of the text into a header line of its own.
QString OneLine(const QString& text)
{
    QString result = text;
    result.remove(u'\r');
    result.remove(u'\n');
    return result;
}

// Leading decimal digits after blanks, saturated at INT_MAX; 0 without digits.
int ReadWidth(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        value = std::min<long long>(value * 10 + (text[i].unicode() - u'0'), INT_MAX);
    return static_cast<int>(value);
}

// A decimal floating-point number at the start of text (sign, digits, point,
// exponent), read independently of the locale. Sets length to the characters
// taken; 0 when there is no number. inRange is false when it overflows.
double ReadDecimal(QStringView text, qsizetype& length, bool& inRange)
{
    length = 0;
    inRange = true;
    std::string number;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            number.push_back('-');
        ++i;
    }
    qsizetype digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits)
        number.push_back(static_cast<char>(text[i].unicode()));
    if (i < text.size() && text[i] == u'.') {
        number.push_back('.');
        for (++i; i < text.size() && IsDigit(text[i]); ++i, ++digits)
            number.push_back(static_cast<char>(text[i].unicode()));
    }
    if (digits == 0)
        return 0.0;
    // An exponent counts only with at least one digit.
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            exponent.push_back(static_cast<char>(text[j++].unicode()));
        const qsizetype firstDigit = j;
        for (; j < text.size() && IsDigit(text[j]); ++j)
            exponent.push_back(static_cast<char>(text[j].unicode()));
        if (j > firstDigit) {
            number += exponent;
            i = j;
        }
    }
    length = i;
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small is a zero height; too large is no height.
        const auto exponentAt = number.find('e');
        inRange = exponentAt != std::string::npos && number[exponentAt + 1] == '-';
        return 0.0;
    }
    if (result.ec != std::errc() || !std::isfinite(value)) {
        inRange = false;
        return 0.0;
    }
    return value;
}

// The height as "%.3g" writes it, independently of the locale.
QString FormatHeight(double height)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, height, std::chars_format::general, 3);
    if (result.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// The rest of a suit directive after the comma: a quoted source ends at its
// last quote (so a quote inside the source survives a round trip), or at the
// end when it is never closed; an unquoted one is taken whole.
QString ReadImageSource(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    text = text.sliced(i);
    if (text.isEmpty() || text[0] != u'"')
        return text.toString();
    const qsizetype close = text.lastIndexOf(u'"');
    if (close <= 0)
        return text.sliced(1).toString();
    return text.sliced(1, close - 1).toString();
}

} // namespace

CHtmlOptions::CHtmlOptions()
{
    Load();
}

CHtmlOptions::CHtmlOptions(const CHtmlOptions& other)
{
    *this = other;
}

CHtmlOptions& CHtmlOptions::operator=(const CHtmlOptions& other)
{
    if (this == &other)
        return *this;
    m_nSuitRender = other.m_nSuitRender;
    m_strSuitImgSrc = other.m_strSuitImgSrc;
    m_nFlags = other.m_nFlags;
    m_strBoilerplate = other.m_strBoilerplate;
    m_nWidthDiagram = other.m_nWidthDiagram;
    m_nWidthLabels = other.m_nWidthLabels;
    m_dNavBarHeight = other.m_dNavBarHeight;
    return *this;
}

bool CHtmlOptions::operator==(const CHtmlOptions& other) const
{
    return m_nSuitRender == other.m_nSuitRender && m_strSuitImgSrc == other.m_strSuitImgSrc
        && m_nFlags == other.m_nFlags && m_strBoilerplate == other.m_strBoilerplate
        && m_nWidthDiagram == other.m_nWidthDiagram && m_nWidthLabels == other.m_nWidthLabels
        && m_dNavBarHeight == other.m_dNavBarHeight;
}

void CHtmlOptions::Load()
{
    // A mode outside the four would index past the keyword and glyph tables;
    // such a profile value gives the default mode.
    const auto validMode = [](int mode) { return mode >= 0 && mode < HTML_SUIT_MODES; };
    int defaultMode = CProfile::GetInt(SettingsSection(), QStringLiteral("SuitImages"), HTML_SUIT_ENTITY);
    if (!validMode(defaultMode))
        defaultMode = HTML_SUIT_ENTITY;
    for (int suit = 0; suit < 4; ++suit) {
        const int mode = CProfile::GetInt(SettingsSection(), NameNumber("SuitRender", suit), defaultMode);
        m_nSuitRender[suit] = validMode(mode) ? mode : defaultMode;
        m_strSuitImgSrc[suit] = CProfile::GetString(SettingsSection(), NameNumber("SuitImgSrc", suit),
                                                    GetDefaultImageSource(suit));
    }
    // Only bits with a keyword: the file can carry no others, so a record
    // written and read back stays equal.
    const auto flags = static_cast<std::uint32_t>(CProfile::GetInt(SettingsSection(), QStringLiteral("HtmlFlags"), 0));
    m_nFlags = (flags & HTO_KEYWORD_BITS) | HTO_MARKER;
    m_strBoilerplate = CProfile::GetString(SettingsSection(), QStringLiteral("HtmlBPPath"));
    m_dNavBarHeight = kDefaultNavBarHeight;
    m_nWidthDiagram = 0;
    m_nWidthLabels = 0;
}

void CHtmlOptions::SetDefaults()
{
    for (int suit = 0; suit < 4; ++suit) {
        m_nSuitRender[suit] = HTML_SUIT_ENTITY;
        m_strSuitImgSrc[suit] = GetDefaultImageSource(suit);
    }
    m_nFlags = HTO_MARKER;
    m_strBoilerplate.clear();
    m_nWidthDiagram = 0;
    m_nWidthLabels = 0;
    m_dNavBarHeight = kDefaultNavBarHeight;
}

bool CHtmlOptions::SetSuitImageSource(int suit, const QString& source)
{
    if (suit < 0 || suit > 3)
        ThrowInvalidArgException();
    if (m_strSuitImgSrc[suit] == source)
        return false;
    m_strSuitImgSrc[suit] = source;
    m_bModified = 1;
    return true;
}

bool CHtmlOptions::SetBoilerplatePath(const QString& path)
{
    if (m_strBoilerplate == path)
        return false;
    m_strBoilerplate = path;
    m_bModified = 1;
    return true;
}

QString CHtmlOptions::GetDefaultImageSource(int suit)
{
    return SuitImageName(suit);
}

QString CHtmlOptions::GetRenderKeyword(int mode)
{
    if (mode < 0 || mode >= HTML_SUIT_MODES)
        return QString();
    return QString::fromLatin1(kRenderKeywords[mode]);
}

void CHtmlOptions::WritePseudoTags(CTextStore& store) const
{
    const QString crlf = QStringLiteral("\r\n");
    const auto writeSuit = [&](int suit) {
        const int mode = m_nSuitRender[suit];
        const QString keyword = GetRenderKeyword(mode >= 0 && mode < HTML_SUIT_MODES ? mode : HTML_SUIT_ENTITY);
        store.Write(QLatin1Char('%') + QString::fromUtf16(kSuitDirectives[suit]) + QLatin1Char(' ') + keyword
                    + QStringLiteral(",\"") + OneLine(m_strSuitImgSrc[suit]) + QLatin1Char('"') + crlf);
    };

    if (!m_strBoilerplate.isEmpty())
        store.Write(QStringLiteral("%HtmlBoilerplate \"") + OneLine(m_strBoilerplate) + QLatin1Char('"') + crlf);
    for (int suit = 3; suit >= 1; --suit)
        writeSuit(suit);

    // The table holds a COLORREF (red in the low byte); the file has RRGGBB.
    const std::uint32_t color = CAppServices::Current().GetColor(COLOR_NAVBAR_BACK);
    const std::uint32_t rgb = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    store.Write(QStringLiteral("%HtmlNavBar ") + FormatHeight(m_dNavBarHeight) + QStringLiteral(",#")
                + QString::number(rgb, 16).rightJustified(6, u'0') + crlf);

    if (m_nFlags & HTO_KEYWORD_BITS) {
        QString line = QStringLiteral("%HtmlOptions");
        for (const CKeywordFlag* entry = kOptionKeywords; entry->keyword; ++entry) {
            if (m_nFlags & entry->flags)
                line += QLatin1Char(' ') + QString::fromLatin1(entry->keyword);
        }
        store.Write(line + crlf);
    }

    writeSuit(0);
    if (m_nWidthDiagram != 0)
        store.Write(QStringLiteral("%HtmlWidthDiagram ") + QString::number(static_cast<unsigned>(m_nWidthDiagram)) + crlf);
    if (m_nWidthLabels != 0)
        store.Write(QStringLiteral("%HtmlWidthLabels ") + QString::number(static_cast<unsigned>(m_nWidthLabels)) + crlf);
}

bool CHtmlOptions::ParsePseudoTag(QStringView name, QStringView value)
{
    if (name.startsWith(u'%'))
        name = name.sliced(1);
    value = TrimBlanks(value);

    for (int suit = 0; suit < 4; ++suit) {
        if (name != QStringView(kSuitDirectives[suit]))
            continue;
        const qsizetype comma = value.indexOf(u',');
        const QStringView part = TrimBlanks(comma < 0 ? value : value.first(comma));
        // The first keyword that begins with the whole part: "ut" is utf8,
        // an empty part is entity.
        int mode = -1;
        for (int i = 0; i < HTML_SUIT_MODES && mode < 0; ++i) {
            if (QLatin1String(kRenderKeywords[i]).startsWith(part))
                mode = i;
        }
        if (mode < 0)
            return false;
        m_nSuitRender[suit] = mode;
        m_strSuitImgSrc[suit] = comma < 0 ? QString() : ReadImageSource(value.sliced(comma + 1));
        return true;
    }

    if (name == u"HtmlOptions")
        return ParseKeywordFlags(m_nFlags, value, kOptionKeywords);

    if (name == u"HtmlBoilerplate") {
        if (value.size() < 2 || value.front() != u'"' || value.back() != u'"')
            return false;
        m_strBoilerplate = value.sliced(1, value.size() - 2).toString();
        return true;
    }

    if (name == u"HtmlWidthDiagram") {
        m_nWidthDiagram = ReadWidth(value);
        return true;
    }
    if (name == u"HtmlWidthLabels") {
        m_nWidthLabels = ReadWidth(value);
        return true;
    }

    if (name == u"HtmlNavBar") {
        qsizetype length = 0;
        bool inRange = true;
        const double height = ReadDecimal(value, length, inRange);
        if (length == 0)
            return false;
        if (!inRange || height > kMaxNavBarHeight) {
            m_dNavBarHeight = kDefaultNavBarHeight;
            return false;
        }
        m_dNavBarHeight = height > 0.0 ? height : 0.0;

        QStringView rest = value.sliced(length);
        while (!rest.isEmpty() && IsBlank(rest.front()))
            rest = rest.sliced(1);
        if (!rest.startsWith(u",#"))
            return false;
        rest = rest.sliced(2);
        std::uint32_t rgb = 0;
        qsizetype digits = 0;
        for (; digits < rest.size(); ++digits) {
            const int digit = HexDigit(rest[digits]);
            if (digit < 0)
                break;
            rgb = rgb * 16 + static_cast<std::uint32_t>(digit);
            // More than six significant digits is not a colour.
            if (rgb > 0xFFFFFF)
                return false;
        }
        if (digits == 0)
            return false;
        const std::uint32_t color = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
        CAppServices& host = CAppServices::Current();
        if (host.GetColor(COLOR_NAVBAR_BACK) != color)
            host.SetColor(COLOR_NAVBAR_BACK, color);
        return true;
    }

    return false;
}
