#include "pdf/PDFObject.h"

#include "pdf/PDFDoc.h"
#include "pdf/PDFException.h"
#include "pdf/PDFFile.h"
#include "pdf/PDFOpBuffer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <typeinfo>

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

bool IsNameDelimiter(unsigned char c)
{
    // strchr also matches the terminating zero, so a zero byte counts as a delimiter; MakePdfName
    // has already excluded it by range.
    return std::strchr("#()<>[]{}/%", c) != nullptr;
}

// Decimal text of an integer, independent of the locale.
template <class T>
QByteArray NumberText(T value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return QByteArray(buffer, result.ptr - buffer);
}

// "%f" less trailing zeros and a bare point: 12.5, -12, 0.
QByteArray RealText(float value)
{
    // to_chars would spell these as "inf" or "nan", which are not PDF numbers.
    if (!std::isfinite(value))
        ThrowPDFException(PDFERR_INTERNAL);
    return FormatPdfFixed(value, 6);
}

} // namespace

QByteArray FormatPdfFixed(double value, int decimals)
{
    QByteArray text;
    AppendPdfFixed(text, value, decimals);
    return text;
}

namespace {

// The text of FormatPdfFixed written into buffer (room for any double in
// fixed notation); its length.
std::size_t PdfFixedChars(char (&buffer)[400], double value, int decimals)
{
    // The largest double has 309 digits before the point; with a sign, the point and at most 10
    // decimals that makes 321 characters, well inside the 400.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed,
                                      std::clamp(decimals, 0, 10));
    if (result.ec != std::errc()) {
        buffer[0] = '0';
        return 1;
    }
    const char* end = result.ptr;
    // Zeros are trimmed only behind a point, otherwise 100 with no decimals would shrink to 1.
    // With six decimals, 12.500000 becomes 12.5, and -12.000000 loses its zeros and then the
    // point.
    if (std::memchr(buffer, '.', static_cast<std::size_t>(end - buffer))) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    // Values that round to zero from below would read "-0".
    if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') {
        // For example -0.0000001 with six decimals prints as -0.000000 and is trimmed to -0 before
        // it gets here.
        buffer[0] = '0';
        return 1;
    }
    return static_cast<std::size_t>(end - buffer);
}

} // namespace

void AppendPdfFixed(QByteArray& out, double value, int decimals)
{
    char buffer[400];
    out.append(buffer, static_cast<qsizetype>(PdfFixedChars(buffer, value, decimals)));
}

void AppendPdfFixed(CPdfOpBuffer& out, double value, int decimals)
{
    char buffer[400];
    out.Append(buffer, PdfFixedChars(buffer, value, decimals));
}

QByteArray MakePdfName(QByteArrayView text)
{
    QByteArray name;
    name.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // "A B#" becomes "A#20B#23": the blank is out of range and # would otherwise read as the
        // start of an escape.
        if (c >= 33 && c <= 126 && !IsNameDelimiter(c)) {
            name.append(ch);
        } else {
            name.append('#');
            name.append(kHexDigits[c >> 4]);
            name.append(kHexDigits[c & 0x0F]);
        }
    }
    return name;
}

CPDFObject::CPDFObject(CPDFDoc& doc)
    : m_pDoc(&doc)
{
}

CPDFObject::~CPDFObject()
{
    if (m_nObjNum != 0)
        m_pDoc->ReleaseXRef(m_nObjNum, *this);
}

std::unique_ptr<CPDFObject> CPDFObject::MakeBool(CPDFDoc& doc, bool value)
{
    auto object = std::make_unique<CPDFObject>(doc);
    object->SetBool(value);
    return object;
}

std::unique_ptr<CPDFObject> CPDFObject::MakeInt(CPDFDoc& doc, int value)
{
    auto object = std::make_unique<CPDFObject>(doc);
    object->SetInt(value);
    return object;
}

std::unique_ptr<CPDFObject> CPDFObject::MakeReal(CPDFDoc& doc, double value)
{
    auto object = std::make_unique<CPDFObject>(doc);
    object->SetReal(value);
    return object;
}

std::unique_ptr<CPDFObject> CPDFObject::MakeString(CPDFDoc& doc, QByteArrayView bytes)
{
    auto object = std::make_unique<CPDFObject>(doc);
    object->SetString(bytes, PDFOBJ_STRING);
    return object;
}

std::unique_ptr<CPDFObject> CPDFObject::MakeName(CPDFDoc& doc, QByteArrayView text)
{
    auto object = std::make_unique<CPDFObject>(doc);
    object->SetString(text, PDFOBJ_NAME);
    return object;
}

std::unique_ptr<CPDFObject> CPDFObject::MakeText(CPDFDoc& doc, QByteArrayView text)
{
    auto object = std::make_unique<CPDFObject>(doc);
    object->SetString(text, PDFOBJ_TEXT);
    return object;
}

std::unique_ptr<CPDFObject> CPDFObject::MakeStandIn(const CPDFObject& written)
{
    auto object = std::make_unique<CPDFObject>(*written.m_pDoc);
    object->m_nObjNum = written.m_nObjNum;
    object->m_nGeneration = written.m_nGeneration;
    return object;
}

void CPDFObject::CheckSameClass(const CPDFObject& other) const
{
    // The dynamic types must match exactly; a derived class is not accepted in place of its base.
    if (typeid(*this) != typeid(other))
        ThrowPDFException(PDFERR_TYPE);
}

bool CPDFObject::HoldsXRef() const
{
    const auto& xrefs = m_pDoc->GetXRefs();
    // A number alone proves nothing, since copies share it; the table entry must point back to
    // this very object.
    return m_nObjNum != 0 && m_nObjNum < xrefs.size() && xrefs[m_nObjNum].m_pObject == this;
}

void CPDFObject::AssignBase(const CPDFObject& other)
{
    m_nKind = other.m_nKind;
    m_nValue = other.m_nValue;
    m_fValue = other.m_fValue;
    m_bytes = other.m_bytes;
    // Ownership and the written state belong to this object, not to the value.
    const unsigned own = PDFOBJF_OWNED | PDFOBJF_WRITTEN;
    // With target flags 0x16 (owned) and source flags 0x26 (written, not owned), the target keeps
    // 0x10 and takes 0x06, which gives 0x16 again.
    m_nFlags = (m_nFlags & own) | (other.m_nFlags & ~own);
    // An unregistered target takes the source's number too, even 0. A copy of an indirect object
    // is therefore written by containers as a reference to the original, not as a second value.
    if (!HoldsXRef()) {
        m_nObjNum = other.m_nObjNum;
        m_nGeneration = other.m_nGeneration;
    }
}

void CPDFObject::Assign(const CPDFObject& other)
{
    if (&other == this)
        return;
    CheckSameClass(other);
    AssignBase(other);
}

bool CPDFObject::IsEqual(const CPDFObject& other) const
{
    constexpr int numeric = PDFOBJ_INT | PDFOBJ_REAL;
    constexpr int textual = PDFOBJ_STRING | PDFOBJ_NAME | PDFOBJ_TEXT;
    // Integers and reals compare by value, so 1 equals 1.0.
    if ((m_nKind & numeric) && (other.m_nKind & numeric))
        return GetReal() == other.GetReal();
    // The kind is ignored here and the stored bytes decide, so a name compares in its escaped
    // form. Other kinds, booleans included, never compare equal in this class.
    if ((m_nKind & textual) && (other.m_nKind & textual))
        return m_bytes == other.m_bytes;
    return false;
}

std::unique_ptr<CPDFObject> CPDFObject::Clone() const
{
    // This makes a plain CPDFObject, so a derived class needs its own Clone: without one, the
    // class check in Assign would throw.
    auto copy = std::make_unique<CPDFObject>(*m_pDoc);
    copy->Assign(*this);
    return copy;
}

void CPDFObject::SetBool(bool value)
{
    m_nKind = PDFOBJ_BOOL;
    m_nValue = value ? 1 : 0;
}

void CPDFObject::SetInt(int value)
{
    m_nKind = PDFOBJ_INT;
    m_nValue = value;
}

void CPDFObject::SetReal(double value)
{
    const auto narrowed = static_cast<float>(value);
    // Checked before any member changes, so a throw leaves the old value and kind in place.
    if (!std::isfinite(value) || !std::isfinite(narrowed))
        ThrowPDFException(PDFERR_INTERNAL);
    m_nKind = PDFOBJ_REAL;
    m_fValue = narrowed;
}

void CPDFObject::SetString(QByteArrayView bytes, int kind)
{
    if (kind != PDFOBJ_STRING && kind != PDFOBJ_NAME && kind != PDFOBJ_TEXT)
        ThrowPDFException(PDFERR_TYPE);
    // Names must come in unescaped: passing the bytes of an existing name would escape them again,
    // turning #20 into #2320.
    m_bytes = kind == PDFOBJ_NAME ? MakePdfName(bytes) : bytes.toByteArray();
    m_nKind = kind;
    // A new value makes a copy a direct value again; a registered indirect
    // object stays what its cross-reference entry refers to.
    if (!HoldsXRef()) {
        m_nObjNum = 0;
        m_nGeneration = 0;
    }
}

void CPDFObject::SetBytes16(const std::uint8_t* digest)
{
    // The length is given explicitly, so a zero byte within the digest does not end the string.
    SetString(QByteArrayView(reinterpret_cast<const char*>(digest), 16), PDFOBJ_STRING);
}

bool CPDFObject::GetBool() const
{
    if (m_nKind != PDFOBJ_BOOL)
        ThrowPDFException(PDFERR_TYPE);
    return m_nValue != 0;
}

int CPDFObject::GetInt() const
{
    if (m_nKind != PDFOBJ_INT)
        ThrowPDFException(PDFERR_TYPE);
    return m_nValue;
}

double CPDFObject::GetReal() const
{
    if (m_nKind == PDFOBJ_INT)
        return m_nValue;
    if (m_nKind == PDFOBJ_REAL)
        return m_fValue;
    ThrowPDFException(PDFERR_TYPE);
}

const QByteArray& CPDFObject::GetBytes() const
{
    if (m_nKind != PDFOBJ_STRING && m_nKind != PDFOBJ_NAME && m_nKind != PDFOBJ_TEXT)
        ThrowPDFException(PDFERR_TYPE);
    return m_bytes;
}

bool CPDFObject::IsPrintable() const
{
    if (m_nKind != PDFOBJ_STRING)
        ThrowPDFException(PDFERR_TYPE);
    // An empty string passes the loop and counts as printable, so it is written as ().
    for (char ch : m_bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32 || c > 126)
            return false;
    }
    return true;
}

void CPDFObject::SetOwned(bool owned)
{
    if (owned)
        m_nFlags |= PDFOBJF_OWNED;
    else
        m_nFlags &= ~static_cast<unsigned>(PDFOBJF_OWNED);
}

QByteArray CPDFObject::ToString(bool bRequired) const
{
    switch (m_nKind) {
    case PDFOBJ_BOOL:
        return m_nValue ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    case PDFOBJ_INT:
        return NumberText(m_nValue);
    case PDFOBJ_REAL:
        return RealText(m_fValue);
    case PDFOBJ_STRING: {
        QByteArray text;
        // One byte outside 32-126 puts the whole string into hexadecimal: the bytes 01 FF give
        // <01FF>. In the literal form a backslash goes before parentheses and backslashes, so a(b
        // is written as (a\(b).
        if (IsPrintable()) {
            text.reserve(m_bytes.size() + 2);
            text.append('(');
            for (char ch : m_bytes) {
                if (ch == '\\' || ch == '(' || ch == ')')
                    text.append('\\');
                text.append(ch);
            }
            text.append(')');
        } else {
            text.reserve(2 * m_bytes.size() + 2);
            text.append('<');
            for (char ch : m_bytes) {
                const auto c = static_cast<unsigned char>(ch);
                text.append(kHexDigits[c >> 4]);
                text.append(kHexDigits[c & 0x0F]);
            }
            text.append('>');
        }
        return text;
    }
    case PDFOBJ_NAME:
        // The stored bytes were escaped in SetString; only the slash is added here.
        return '/' + m_bytes;
    case PDFOBJ_TEXT:
        return m_bytes;
    case PDFOBJ_NONE:
        // An object that never got a value has nothing valid to write.
        if (bRequired)
            ThrowPDFException(PDFERR_INTERNAL);
        return {};
    default:
        // Container kinds end up here, so their classes have to write themselves through an
        // override of WriteValue.
        if (bRequired)
            ThrowPDFException(PDFERR_NO_TEXT_FORM);
        return {};
    }
}

void CPDFObject::WriteValue(CPDFFile& file)
{
    file.Write(ToString(true));
}

void CPDFObject::MakeIndirect()
{
    if (m_nObjNum != 0)
        return;
    m_nObjNum = m_pDoc->AddXRef(*this);
    m_nGeneration = 0;
}

void CPDFObject::WriteIndirect(CPDFFile& file)
{
    // The number must exist before the header line is written.
    MakeIndirect();
    file.Write(NumberText(m_nObjNum) + ' ' + NumberText(m_nGeneration) + " obj\n");
    WriteValue(file);
    file.Write("\nendobj\n");
    // Set last, so an object whose value throws while being written is not marked as written.
    m_nFlags |= PDFOBJF_WRITTEN;
}

void CPDFObject::WriteElement(CPDFFile& file, CPDFObject* element)
{
    if (!element)
        ThrowPDFException(PDFERR_INTERNAL);
    // A reference needs only the number, as in "12 0 R", so the element's body may be written
    // before or after its container. A direct element held by two containers is written out in
    // full in both.
    if (element->IsIndirect())
        file.Write(NumberText(element->m_nObjNum) + ' ' + NumberText(element->m_nGeneration) + " R");
    else
        element->WriteValue(file);
}
