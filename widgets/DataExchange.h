#pragma once
// The one way a settings page moves values between its members and its
// edit fields. A page writes its members into the fields when it opens and
// reads them back:
//  - while the user types (TYPING): lenient. A text that is not (yet) a
//    number, such as "-", "1e" or "0.5x", leaves the member as it was and
//    says nothing. An integer that is complete but out of its range is
//    reported at once ("1000" in a 0 to 999 field, at the fourth digit).
//  - when a tab is left or the sheet ends with OK (LEAVING): strict. Any
//    field that does not read is reported through the program's reporter,
//    gets the focus back with its text selected, and the exchange fails,
//    which keeps the user on the page.
// A reading stops at the first refused field: later calls do nothing and
// return false, so the members after it keep their values.
//
// Numbers are read without the locale: a decimal point, an optional sign and
// exponent, no thousands separators, never "nan" or "inf". Integers are read
// with surrounding blanks trimmed. Floating-point numbers, as C's strtod
// reads them, may have blanks before them but not after them (" 0.5"
// reads, "0.5 " does not).
//
// The messages are the program's own: "Please enter an integer.",
// "Please enter an integer between %1 and %2.", "Please enter a number."; a
// field may give its own message for a number out of its range.

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <optional>

class QAbstractButton;
class QLineEdit;
class QWidget;

class CDataExchange
{
public:
    enum Mode {
        WRITE,      // members into the fields
        TYPING,     // fields into members while the user types
        LEAVING,    // fields into members when the page is left or on OK
    };
    // Field flags.
    enum : unsigned {
        DX_EMPTY_IS_ZERO = 0x1, // an empty (or blank) field reads as 0, without a range check
    };

    explicit CDataExchange(Mode mode) : m_mode(mode) {}

    Mode GetMode() const { return m_mode; }
    bool IsSaving() const { return m_mode != WRITE; }
    bool IsLeaving() const { return m_mode == LEAVING; }
    // False once a field was refused.
    bool IsOk() const { return !m_bFailed; }
    // The field refused, if any.
    QWidget* GetRefusedField() const { return m_pRefused; }

    // An integer field; with a range, a value outside min..max is refused
    // with the range message (while typing too).
    bool Integer(QLineEdit& edit, int& value, unsigned flags = 0);
    bool Integer(QLineEdit& edit, int& value, int min, int max, unsigned flags = 0);
    // A floating-point field in min..max (inclusive), shown with at most
    // `decimals` places and no trailing zeros. A text that does not read, or
    // a number outside the range, is refused only when leaving, with
    // `message` or else "Please enter a number.".
    bool Number(QLineEdit& edit, double& value, double min, double max, int decimals, unsigned flags = 0,
                const QString& message = QString());
    // A floating-point field whose member holds the number times `scale`,
    // truncated toward zero (inches kept in thousandths: scale 1000, ".0009"
    // gives 0, 1250 shows "1.25"). The range is in the field's units and is
    // checked before the number is scaled, so nothing out of range or
    // non-finite ever becomes an int.
    bool Scaled(QLineEdit& edit, int& value, int scale, double min, double max, unsigned flags = 0,
                const QString& message = QString());
    // A check box or radio button as a bool.
    void Check(QAbstractButton& button, bool& value);

    // Refuses a field: with a message when leaving (or always when
    // `evenWhileTyping`), the focus back on the field. Pages use it for
    // their own checks. Returns false.
    bool Fail(QWidget& field, const QString& message, bool evenWhileTyping = false);

    // ---- The readers and writers, locale-free ----
    // A whole integer, blanks trimmed; nothing when the text is not one or
    // does not fit in an int.
    static std::optional<int> ParseInteger(QStringView text);
    // A finite floating-point number, blanks allowed only before it; nothing
    // otherwise (empty text included).
    static std::optional<double> ParseNumber(QStringView text);
    // "%.Nf" of the value with trailing zeros and then a trailing point
    // removed: 0.25, 1, 0.
    static QString FormatNumber(double value, int decimals);

    static QString IntegerMessage();
    static QString IntegerRangeMessage(int min, int max);
    static QString NumberMessage();

private:
    // Reads the field's text as a number in range; false (with the field
    // refused as the mode says) when it does not.
    bool ReadNumber(QLineEdit& edit, double min, double max, unsigned flags, const QString& message,
                    double& number);

    Mode m_mode;
    bool m_bFailed = false;
    QWidget* m_pRefused = nullptr;
};
