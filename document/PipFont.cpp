/*
 * Holds a pip font and converts it to and from its text form. Format writes the fields in the
 * order in which Parse reads them back. The Read helpers share one position and move it only on
 * success, so Parse can chain them with short-circuit tests and stop at the first mismatch. Set
 * and Parse both end in PadGlyphs, which keeps at least four glyphs for code that indexes by suit.
 */
#include "document/PipFont.h"

#include "document/ScanText.h"

#include <array>
#include <cstdint>

namespace {

constexpr QChar kNoGlyph = u'?';

// Reads literal characters at pos; false (pos unchanged) when they differ.
bool ReadLiteral(QStringView text, qsizetype& pos, QStringView literal)
{
    if (!text.mid(pos).startsWith(literal))
        return false;
    pos += literal.size();
    return true;
}

// Reads up to maxLength characters other than a double quote; at least one
// must be there. A field cut inside a surrogate pair loses the lone half.
bool ReadQuotedField(QStringView text, qsizetype& pos, qsizetype maxLength, QString& field)
{
    qsizetype end = pos;
    // A field that is too long stops at the limit instead of failing here. With a 64-character
    // name, 63 characters are stored, and Parse then fails because the next literal meets the
    // 64th.
    while (end < text.size() && end - pos < maxLength && text[end] != u'"')
        ++end;
    if (end == pos)
        return false;
    QStringView value = text.mid(pos, end - pos);
    if (value.back().isHighSurrogate())
        value.chop(1);
    // The position still passes the dropped surrogate half, so the following literal is looked for
    // after it. A field of nothing but that half succeeds with an empty value.
    field = value.toString();
    pos = end;
    return true;
}

// An unsigned decimal number (leading blanks allowed) that fits 32 bits.
bool ReadUnsigned(QStringView text, qsizetype& pos, unsigned& value)
{
    qsizetype p = pos;
    while (p < text.size() && IsBlank(text[p]))
        ++p;
    const qsizetype start = p;
    std::uint64_t number = 0;
    while (p < text.size() && text[p] >= u'0' && text[p] <= u'9') {
        number = number * 10 + (text[p].unicode() - u'0');
        // Testing after each digit keeps the 64-bit sum from overflowing on long input. 4294967295
        // is accepted; 4294967296 is refused with value and pos untouched.
        if (number > UINT32_MAX)
            return false;
        ++p;
    }
    if (p == start)
        return false;
    value = static_cast<unsigned>(number);
    pos = p;
    return true;
}

// A hexadecimal glyph code that fits 16 bits.
bool ReadGlyphCode(QStringView text, qsizetype& pos, char16_t& code)
{
    qsizetype p = pos;
    std::uint32_t number = 0;
    int digit = 0;
    while (p < text.size() && (digit = HexDigit(text[p])) >= 0) {
        number = number << 4 | static_cast<std::uint32_t>(digit);
        // Leading zeros are harmless, as the value is limited and not the digit count. 1F600 is
        // refused at its fifth digit, when 0x1F60 becomes 0x1F600.
        if (number > 0xFFFF)
            return false;
        ++p;
    }
    if (p == pos)
        return false;
    code = static_cast<char16_t>(number);
    pos = p;
    return true;
}

} // namespace

CPipFont::CPipFont()
    : m_strGlyphs(4, kNoGlyph)
{
}

CPipFont::CPipFont(const QString& name, const QString& face, const QString& glyphs, unsigned charSet)
{
    Set(name, face, glyphs, charSet);
}

void CPipFont::Set(const QString& name, const QString& face, const QString& glyphs, unsigned charSet)
{
    m_strName = name;
    m_strFace = face;
    m_strGlyphs = glyphs;
    m_nCharSet = charSet;
    PadGlyphs();
}

void CPipFont::SetDefault()
{
    *this = GetBuiltIn(0);
}

void CPipFont::PadGlyphs()
{
    while (m_strGlyphs.size() < 4)
        m_strGlyphs += kNoGlyph;
}

QChar CPipFont::GetGlyph(int suit) const
{
    if (suit < 0 || suit > 3 || suit >= m_strGlyphs.size())
        return kNoGlyph;
    return m_strGlyphs[suit];
}

QString CPipFont::Format() const
{
    QString text = u'"' + m_strName + QStringLiteral("\",\"") + m_strFace + QStringLiteral("\",")
        + QString::number(m_nCharSet);
    for (int suit = 0; suit < 4; ++suit) {
        text += QStringLiteral(",0x");
        // Two digits are the minimum, so a code such as 0x2660 is written with all four. Only the
        // digits are put in upper case: the x of the prefix must stay small, because Parse matches
        // it exactly.
        text += QStringLiteral("%1").arg(GetGlyph(suit).unicode(), 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

bool CPipFont::Parse(QStringView text)
{
    // The form is read like a C string: it ends at a zero character.
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text = text.left(zero);

    qsizetype pos = 0;
    if (!ReadLiteral(text, pos, u"\"") || !ReadQuotedField(text, pos, MAX_NAME, m_strName))
        return false;
    if (!ReadLiteral(text, pos, u"\",\"") || !ReadQuotedField(text, pos, MAX_FACE, m_strFace))
        return false;
    if (!ReadLiteral(text, pos, u"\",") || !ReadUnsigned(text, pos, m_nCharSet))
        return false;

    std::array<char16_t, 4> codes{};
    int read = 0;
    // The count is tested first, which keeps codes[read] inside the array. Text after the fourth
    // code is not looked at.
    while (read < 4 && ReadLiteral(text, pos, u",0x") && ReadGlyphCode(text, pos, codes[read]))
        ++read;
    // Glyphs that were not reached keep their values; a code 0 ends the
    // glyphs there, and the padding brings them back to four.
    for (int suit = 0; suit < read; ++suit) {
        if (codes[suit] == 0) {
            m_strGlyphs.truncate(suit);
            break;
        }
        m_strGlyphs[suit] = QChar(codes[suit]);
    }
    PadGlyphs();
    return read == 4;
}

const CPipFont& CPipFont::GetBuiltIn(int index)
{
    static const QChar symbolGlyphs[4] = {QChar(0xAA), QChar(0xA9), QChar(0xA8), QChar(0xA7)};
    // Built once, on first use, and kept until the program ends, so the returned reference stays
    // valid.
    static const std::array<CPipFont, BUILT_IN_COUNT> builtIn = {
        CPipFont(QStringLiteral("Symbol"), QStringLiteral("Symbol"), QString(symbolGlyphs, 4), SYMBOL_CHARSET),
        CPipFont(QStringLiteral("Cards"), QStringLiteral("Cards"), QStringLiteral("shdc"), 0),
        CPipFont(QStringLiteral("Cards Decorative"), QStringLiteral("Cards"), QStringLiteral("SHDC"), 0),
        CPipFont(QStringLiteral("Cards Filled"), QStringLiteral("Cards"), QStringLiteral("S12C"), 0),
        CPipFont(QStringLiteral("Cards Decorative Filled"), QStringLiteral("Cards"),
                 QStringLiteral("S34C"), 0),
    };
    if (index < 0 || index >= BUILT_IN_COUNT)
        index = 0;
    return builtIn[static_cast<std::size_t>(index)];
}
