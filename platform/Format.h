#pragma once
// Type-safe printf-style formatting into a QString. The program's message
// texts are printf formats ("%s does not have exactly four suits"); this
// formatter reads such a format and takes its arguments as typed values, so a
// wrong argument never reads the stack. The format must be the program's own
// text, never text from a file.
//
// Conversions: d i u x X o c s f F e E g G and %%, with the flags - 0 + blank
// #, a width and a precision (given or '*' is not supported), and the length
// modifiers h l ll z j t (ignored). A conversion without an argument left
// formats as nothing; extra arguments are ignored.

#include <QtCore/QString>
#include <QtCore/QStringView>
#include <initializer_list>
#include <type_traits>

class CFormatArg
{
public:
    enum Kind { Int, UInt, Real, Text, Char };

    CFormatArg(const QString& text) : m_kind(Text), m_text(text) {}
    CFormatArg(QStringView text) : m_kind(Text), m_text(text.toString()) {}
    CFormatArg(const char* utf8) : m_kind(Text), m_text(QString::fromUtf8(utf8)) {}
    CFormatArg(QChar ch) : m_kind(Char), m_char(ch) {}
    CFormatArg(char ch) : m_kind(Char), m_char(QLatin1Char(ch)) {}
    CFormatArg(char16_t ch) : m_kind(Char), m_char(ch) {}
    CFormatArg(double value) : m_kind(Real), m_real(value) {}
    CFormatArg(float value) : m_kind(Real), m_real(value) {}
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>
                 && !std::is_same_v<T, char16_t>)
    CFormatArg(T value)
    {
        if constexpr (std::is_signed_v<T>) {
            m_kind = Int;
            m_int = static_cast<long long>(value);
        } else {
            m_kind = UInt;
            m_uint = static_cast<unsigned long long>(value);
        }
    }
    CFormatArg(bool value) : m_kind(Int), m_int(value ? 1 : 0) {}

    Kind m_kind = Int;
    long long m_int = 0;
    unsigned long long m_uint = 0;
    double m_real = 0;
    QString m_text;
    QChar m_char;
};

QString FormatArgs(QStringView format, std::initializer_list<CFormatArg> args);

template <typename... Args>
QString FormatString(QStringView format, const Args&... args)
{
    return FormatArgs(format, {CFormatArg(args)...});
}

template <typename... Args>
QString FormatString(const char* format, const Args&... args)
{
    return FormatArgs(QString::fromUtf8(format), {CFormatArg(args)...});
}
