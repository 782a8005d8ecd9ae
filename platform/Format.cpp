/*
 * Turns a printf-style format and a list of tagged values into a QString in one pass from left to
 * right. Ordinary characters are copied, while a conversion is parsed into a Spec and takes the
 * next unused argument. The conversion letter, not the argument's kind, decides which reader is
 * called, and the reader converts whatever kind it finds. Digits or FormatReal then writes the
 * bare number, a sign or prefix goes in front, and Pad comes last because the place of its fill
 * depends on the finished text.
 */
#include "platform/Format.h"

#include <QtCore/QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// A precision of -1 means none was given, which differs from 0: the integer 0 prints as "0" with
// %d but as nothing with %.0d.
struct Spec {
    bool left = false;
    bool zero = false;
    bool plus = false;
    bool blank = false;
    bool alt = false;
    int width = 0;
    int precision = -1;
};

long long AsInt(const CFormatArg& a)
{
    switch (a.m_kind) {
    case CFormatArg::Int: return a.m_int;
    case CFormatArg::UInt: return static_cast<long long>(a.m_uint);
    // Infinity and NaN have no integer value to convert to, so they read as 0.
    case CFormatArg::Real: return std::isfinite(a.m_real) ? static_cast<long long>(a.m_real) : 0;
    case CFormatArg::Char: return a.m_char.unicode();
    // Text that is not a whole decimal number reads as 0.
    case CFormatArg::Text: return a.m_text.toLongLong();
    }
    return 0;
}

unsigned long long AsUInt(const CFormatArg& a)
{
    if (a.m_kind == CFormatArg::UInt)
        return a.m_uint;
    // Negative values wrap modulo 2^64. Signed arguments were widened to 64 bits before, so -1
    // under %x prints sixteen f digits whatever its first type was.
    return static_cast<unsigned long long>(AsInt(a));
}

double AsReal(const CFormatArg& a)
{
    switch (a.m_kind) {
    case CFormatArg::Real: return a.m_real;
    case CFormatArg::Int: return static_cast<double>(a.m_int);
    case CFormatArg::UInt: return static_cast<double>(a.m_uint);
    // The C locale keeps "1.5" readable where the user's locale has a decimal comma; text that is
    // no number gives 0.
    case CFormatArg::Text: return QLocale::c().toDouble(a.m_text);
    case CFormatArg::Char: return a.m_char.unicode();
    }
    return 0;
}

QString AsText(const CFormatArg& a)
{
    switch (a.m_kind) {
    case CFormatArg::Text: return a.m_text;
    case CFormatArg::Char: return QString(a.m_char);
    case CFormatArg::Int: return QString::number(a.m_int);
    case CFormatArg::UInt: return QString::number(a.m_uint);
    // Under %s a real gets QString's default of six significant digits: 1234567.0 becomes
    // "1.23457e+06".
    case CFormatArg::Real: return QString::number(a.m_real);
    }
    return {};
}

// The width is a minimum: a longer body is written whole. Left alignment wins over zero fill, and
// zeros are used only when the caller says the body is numeric.
void Pad(QString& out, const QString& body, const Spec& s, bool numeric)
{
    const qsizetype fill = s.width - body.size();
    if (fill <= 0) {
        out += body;
    } else if (s.left) {
        out += body;
        out += QString(fill, u' ');
    } else if (s.zero && numeric) {
        // Zeros go after a sign or a "0x" prefix.
        qsizetype prefix = 0;
        // With width 6 "-42" becomes "-00042", and with width 8 "0x1f" becomes "0x00001f".
        if (!body.isEmpty() && (body[0] == u'-' || body[0] == u'+' || body[0] == u' '))
            prefix = 1;
        if (body.size() >= prefix + 2 && body[prefix] == u'0'
            && (body[prefix + 1] == u'x' || body[prefix + 1] == u'X'))
            prefix += 2;
        out += body.left(prefix);
        out += QString(fill, u'0');
        out += body.mid(prefix);
    } else {
        out += QString(fill, u' ');
        out += body;
    }
}

QString Digits(unsigned long long value, int base, bool upper, int precision)
{
    // Room to spare: the smallest base passed here is 8, where a 64-bit value takes at most 22
    // digits.
    char buffer[72];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    QString digits = QString::fromLatin1(buffer, end - buffer);
    if (upper)
        digits = digits.toUpper();
    // For integers the precision is a minimum count of digits: 42 with precision 5 gives "00042".
    // Signs and prefixes are added by the caller and so do not count.
    if (precision >= 0) {
        if (precision == 0 && value == 0)
            digits.clear();
        else if (digits.size() < precision)
            digits.prepend(QString(precision - digits.size(), u'0'));
    }
    return digits;
}

// A real as printf writes it in the C locale (correctly rounded, so 2.5 with
// no decimals is "2"), whatever the process locale.
QString FormatReal(double v, char16_t conv, int precision, bool alt)
{
    if (!std::isfinite(v)) {
        QString text = std::isnan(v) ? QStringLiteral("nan") : (v < 0 ? QStringLiteral("-inf") : QStringLiteral("inf"));
        return (conv == u'F' || conv == u'E' || conv == u'G') ? text.toUpper() : text;
    }
    std::chars_format format = std::chars_format::fixed;
    if (conv == u'e' || conv == u'E')
        format = std::chars_format::scientific;
    else if (conv == u'g' || conv == u'G')
        format = std::chars_format::general;
    // As in printf, %g takes a precision of 0 as one significant digit.
    if (format == std::chars_format::general && precision == 0)
        precision = 1;
    char buffer[400];
    // The cap of 300 bounds the decimals, but a huge value in fixed notation can still outgrow the
    // buffer: 1e200 with 250 decimals needs 452 characters. to_chars then reports an error and the
    // shorter QString::number form is used.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, format, std::min(precision, 300));
    if (ec != std::errc())
        return QString::number(v);
    QString text = QString::fromLatin1(buffer, end - buffer);
    if (format == std::chars_format::general && alt && !text.contains(u'.'))
        text += u'.';
    if (conv == u'E' || conv == u'G' || conv == u'F')
        text = text.toUpper();
    return text;
}

} // namespace

QString FormatArgs(QStringView format, std::initializer_list<CFormatArg> args)
{
    QString out;
    out.reserve(format.size() + 16);
    auto next = args.begin();
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        // A "%" that ends the format starts no conversion and is copied.
        if (c != u'%' || i + 1 >= n) {
            out += c;
            continue;
        }
        ++i;
        if (format[i] == u'%') {
            out += u'%';
            continue;
        }
        Spec s;
        // Flags may come in any order or repeat. Leading zeros are used up here, so %08d reads as
        // the flag 0 and the width 8.
        for (; i < n; ++i) {
            const char16_t f = format[i].unicode();
            if (f == u'-') s.left = true;
            else if (f == u'0') s.zero = true;
            else if (f == u'+') s.plus = true;
            else if (f == u' ') s.blank = true;
            else if (f == u'#') s.alt = true;
            else break;
        }
        // Clamping after each digit keeps the multiplication from overflowing on a long run of
        // digits and bounds the padding.
        for (; i < n && format[i].isDigit(); ++i)
            s.width = std::min(s.width * 10 + format[i].digitValue(), 4096);
        if (i < n && format[i] == u'.') {
            // A dot without digits after it means precision 0, not the default.
            s.precision = 0;
            for (++i; i < n && format[i].isDigit(); ++i)
                s.precision = std::min(s.precision * 10 + format[i].digitValue(), 4096);
        }
        // Length modifiers can be skipped because each argument already carries its value in full
        // width.
        while (i < n && QStringView(u"hlLqjzt").contains(format[i]))
            ++i;
        // The format ended inside a conversion, so there is no letter to act on and the unfinished
        // part is dropped.
        if (i >= n)
            break;
        const char16_t conv = format[i].unicode();
        if (next == args.end())
            continue;
        // The argument is used up before the letter is looked at, so an unknown conversion takes
        // one too.
        const CFormatArg& arg = *next++;
        switch (conv) {
        case u'd':
        case u'i': {
            const long long v = AsInt(arg);
            // Negating in unsigned arithmetic also works for the lowest long long, whose magnitude
            // 9223372036854775808 does not fit a long long.
            const unsigned long long mag = v < 0 ? 0ULL - static_cast<unsigned long long>(v)
                                                 : static_cast<unsigned long long>(v);
            QString body = Digits(mag, 10, false, s.precision);
            if (v < 0) body.prepend(u'-');
            else if (s.plus) body.prepend(u'+');
            else if (s.blank) body.prepend(u' ');
            // A given precision switches zero fill off, as in printf: 5 under %08.3d is five
            // blanks and then "005".
            Pad(out, body, s, s.precision < 0);
            break;
        }
        case u'u':
            Pad(out, Digits(AsUInt(arg), 10, false, s.precision), s, s.precision < 0);
            break;
        case u'x':
        case u'X': {
            const unsigned long long v = AsUInt(arg);
            QString body = Digits(v, 16, conv == u'X', s.precision);
            // Zero gets no prefix, as in printf.
            if (s.alt && v != 0) body.prepend(conv == u'X' ? QStringLiteral("0X") : QStringLiteral("0x"));
            Pad(out, body, s, s.precision < 0);
            break;
        }
        case u'o':
            Pad(out, Digits(AsUInt(arg), 8, false, s.precision), s, s.precision < 0);
            break;
        case u'c':
            // An argument of another kind is taken as a UTF-16 code unit, so 65 prints "A"; only
            // its low 16 bits count.
            Pad(out, arg.m_kind == CFormatArg::Char ? QString(arg.m_char)
                                                    : QString(QChar(static_cast<char16_t>(AsInt(arg)))),
                s, false);
            break;
        case u's': {
            QString text = AsText(arg);
            // For text the precision is a maximum, counted in UTF-16 units.
            if (s.precision >= 0 && text.size() > s.precision)
                text.truncate(s.precision);
            Pad(out, text, s, false);
            break;
        }
        case u'f': case u'F': case u'e': case u'E': case u'g': case u'G': {
            const double v = AsReal(arg);
            QString body = FormatReal(v, conv, s.precision < 0 ? 6 : s.precision, s.alt);
            if (v >= 0 && s.plus) body.prepend(u'+');
            else if (v >= 0 && s.blank) body.prepend(u' ');
            Pad(out, body, s, true);
            break;
        }
        default:
            // An unknown conversion is written as it stands.
            out += u'%';
            out += QChar(conv);
            break;
        }
    }
    return out;
}
