/*
 * Moves values between a page's members and its fields, in the direction the mode picks, and holds
 * the locale-free parsing and formatting behind that. Outside WRITE a field's text is parsed into
 * a local and copied to the member only once it has passed its checks, so a refused text never
 * leaves a half-read value. A refusal goes through Fail, which sets a flag that nothing clears
 * again. One exchange object therefore serves one pass over a page, and the order of the page's
 * calls decides which bad field is reported.
 */
#include "widgets/DataExchange.h"

#include "platform/Reporter.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

bool IsBlank(QChar c)
{
    // The blanks C's readers skip: space, tab, line ends, vertical tab, form feed.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// Takes ASCII digits only. ParseInteger subtracts u'0' and ParseNumber narrows to char, and both
// would give wrong values for the digits of other scripts that QChar::isDigit accepts.
bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

std::optional<int> CDataExchange::ParseInteger(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    if (begin == end)
        return std::nullopt;
    bool negative = false;
    if (text[begin] == u'+' || text[begin] == u'-') {
        negative = text[begin] == u'-';
        ++begin;
    }
    // A sign with nothing after it, as in "-", is not a number.
    if (begin == end)
        return std::nullopt;
    // The limit is tested after each digit, so value never grows past 21474836489 and a long run
    // of digits cannot overflow it. It lies one above the largest int so that "-2147483648" reads;
    // "2147483648" without the minus passes the loop and is refused by the test after the sign is
    // applied.
    long long value = 0;
    for (qsizetype i = begin; i < end; ++i) {
        if (!IsDigit(text[i]))
            return std::nullopt;
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<double> CDataExchange::ParseNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsBlank(text[i]))
        ++i;
    // [sign] digits [. digits] [e [sign] digits], at least one digit in the
    // mantissa; anything after it (blanks too) refuses the text.
    std::string chars;
    // A plus is read but not copied, because from_chars does not accept one before the mantissa.
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            chars += '-';
        ++i;
    }
    // Counts the digits on both sides of the point together, so "5." and ".5" pass the test below
    // and "." alone does not.
    int mantissaDigits = 0;
    while (i < n && IsDigit(text[i])) {
        chars += char(text[i++].unicode());
        ++mantissaDigits;
    }
    if (i < n && text[i] == u'.') {
        chars += '.';
        ++i;
        while (i < n && IsDigit(text[i])) {
            chars += char(text[i++].unicode());
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        chars += 'e';
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            chars += char(text[i++].unicode());
        int exponentDigits = 0;
        while (i < n && IsDigit(text[i])) {
            chars += char(text[i++].unicode());
            ++exponentDigits;
        }
        // An "e" must be followed by digits: "1e" and "1e+" are refused as a whole, not read as 1.
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    double value = 0;
    const char* first = chars.data();
    const char* last = first + chars.size();
    // from_chars takes no leading '.', which the text may have after its sign.
    std::string fixed;
    // The zero goes in at the point's own place: ".5" becomes "0.5" and "-.5" becomes "-0.5",
    // while "1.5" stays as it is. The new string is declared outside this block because first and
    // last go on pointing into it.
    if (chars.find('.') != std::string::npos) {
        const std::size_t dot = chars.find('.');
        if (dot == 0 || (dot == 1 && chars[0] == '-')) {
            fixed = chars;
            fixed.insert(dot, 1, '0');
            first = fixed.data();
            last = first + fixed.size();
        }
    }
    // A number too large for a double, such as "1e999", comes back as an error here and is
    // refused.
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Gives an empty text for infinity or NaN. Zeros are cut only when there is a point, so 100 with
// no decimals stays "100"; 1.25 with three decimals goes from "1.250" to "1.25".
QString CDataExchange::FormatNumber(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString();
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A small negative value can round to nothing: -0.001 with two decimals is "-0.00", which the
    // cutting above leaves as "-0".
    if (text == u"-0")
        text = QStringLiteral("0");
    return text;
}

QString CDataExchange::IntegerMessage()
{
    return QStringLiteral("Please enter an integer.");
}

QString CDataExchange::IntegerRangeMessage(int min, int max)
{
    return QStringLiteral("Please enter an integer between %1 and %2.").arg(min).arg(max);
}

QString CDataExchange::NumberMessage()
{
    return QStringLiteral("Please enter a number.");
}

// Records the refusal in every mode, even when it stays silent, so IsOk() turns false while typing
// too. The focus is set after the message, since a message box takes the focus itself. The
// constant false lets a reader end with "return Fail(...)".
bool CDataExchange::Fail(QWidget& field, const QString& message, bool evenWhileTyping)
{
    m_bFailed = true;
    m_pRefused = &field;
    if (m_mode == LEAVING || evenWhileTyping) {
        CReporter::Current().MessageBox(message, MB_ICONWARNING);
        field.setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(&field))
            edit->selectAll();
    }
    return false;
}

bool CDataExchange::Integer(QLineEdit& edit, int& value, unsigned flags)
{
    if (m_bFailed)
        return false;
    if (m_mode == WRITE) {
        edit.setText(QString::number(value));
        return true;
    }
    const QString text = edit.text();
    if ((flags & DX_EMPTY_IS_ZERO) && text.trimmed().isEmpty()) {
        value = 0;
        return true;
    }
    const std::optional<int> number = ParseInteger(text);
    if (!number)
        return Fail(edit, IntegerMessage());
    value = *number;
    return true;
}

bool CDataExchange::Integer(QLineEdit& edit, int& value, int min, int max, unsigned flags)
{
    if (m_bFailed)
        return false;
    // Writing does no range check: a member outside min..max is shown as it is.
    if (m_mode == WRITE)
        return Integer(edit, value, flags);
    const QString text = edit.text();
    // This comes before the range check, so a blank field in a 1 to 99 range stores 0; a caller
    // using the flag must cope with that.
    if ((flags & DX_EMPTY_IS_ZERO) && text.trimmed().isEmpty()) {
        value = 0;
        return true;
    }
    const std::optional<int> number = ParseInteger(text);
    if (!number)
        return Fail(edit, IntegerMessage());
    // A complete number out of range is no longer being typed: say so now.
    if (*number < min || *number > max)
        return Fail(edit, IntegerRangeMessage(min, max), true);
    value = *number;
    return true;
}

// The shared reading half of Number and Scaled, which test the failed flag and the mode before
// calling it. An unreadable text and a number out of range get the same message, and neither is
// reported while typing: "1" may be on its way to "15" in a 10 to 20 field.
bool CDataExchange::ReadNumber(QLineEdit& edit, double min, double max, unsigned flags, const QString& message,
                               double& number)
{
    const QString text = edit.text();
    if ((flags & DX_EMPTY_IS_ZERO) && text.trimmed().isEmpty()) {
        number = 0;
        return true;
    }
    const std::optional<double> read = ParseNumber(text);
    if (!read || !(*read >= min && *read <= max))
        return Fail(edit, message.isEmpty() ? NumberMessage() : message);
    number = *read;
    return true;
}

bool CDataExchange::Number(QLineEdit& edit, double& value, double min, double max, int decimals, unsigned flags,
                           const QString& message)
{
    if (m_bFailed)
        return false;
    if (m_mode == WRITE) {
        edit.setText(FormatNumber(value, decimals));
        return true;
    }
    double number = 0;
    if (!ReadNumber(edit, min, max, flags, message, number))
        return false;
    value = number;
    return true;
}

bool CDataExchange::Scaled(QLineEdit& edit, int& value, int scale, double min, double max, unsigned flags,
                           const QString& message)
{
    if (m_bFailed)
        return false;
    // One decimal for each factor of ten in the scale: 1000 gives 3 and 1 gives 0. With a power of
    // ten this is just enough to show every stored value exactly.
    int decimals = 0;
    for (int s = scale; s >= 10; s /= 10)
        ++decimals;
    if (m_mode == WRITE) {
        // The division must be done in double; as ints, 1250 / 1000 would show "1".
        edit.setText(FormatNumber(double(value) / scale, decimals));
        return true;
    }
    double number = 0;
    if (!ReadNumber(edit, min, max, flags, message, number))
        return false;
    // Truncated toward zero, as stored; a product that misses a whole number
    // only by the binary rounding of the decimal text (1.005 inches is
    // 1004.9999999999999 thousandths) is taken as that whole number.
    double product = number * scale;
    // The tolerance is relative above 1 and a fixed 1e-9 below it, far too small to round a real
    // fraction up: ".0009" at scale 1000 gives 0.9, which is 0.1 away from 1 and still truncates
    // to 0.
    const double nearest = std::round(product);
    if (std::fabs(product - nearest) <= 1e-9 * std::max(1.0, std::fabs(product)))
        product = nearest;
    const double scaled = std::trunc(product);
    // Tested before the cast, because converting a double outside int's range is undefined. The
    // caller's min and max are in field units and need not keep the product in range.
    if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0))
        return Fail(edit, message.isEmpty() ? NumberMessage() : message);
    value = static_cast<int>(scaled);
    return true;
}

// Cannot refuse anything itself; it only leaves the member alone once an earlier field was
// refused.
void CDataExchange::Check(QAbstractButton& button, bool& value)
{
    if (m_mode == WRITE)
        button.setChecked(value);
    else if (!m_bFailed)
        value = button.isChecked();
}
