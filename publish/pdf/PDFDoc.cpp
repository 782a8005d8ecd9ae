/*
 * Keeps the table of numbered PDF objects and turns text into PDF show operators. An object's
 * number is its index in m_XRefs, handed out by AddXRef and given back through ReleaseXRef.
 * ShowText and ShowGlyphs mark what they use in the current font, build one Tj or TJ operator and
 * pass it to WriteContent. The versions of WriteContent and of the font and image methods defined
 * here only throw.
 */
#include "publish/pdf/PDFDoc.h"

#include "publish/pdf/PDFException.h"
#include "publish/pdf/PDFFont.h"

#include <charconv>

#include <algorithm>
#include <cmath>
#include <limits>

CPDFDoc::CPDFDoc()
{
    // Entry 0 exists from the start, so no object is ever given number 0.
    ResetXRefs();
}

CPDFDoc::~CPDFDoc() = default;

void CPDFDoc::ResetXRefs()
{
    m_XRefs.clear();
    m_XRefs.push_back({0, 65535, XREF_FREE, nullptr});
}

// Always appends, even when freed entries exist, so after a reset the first object gets number 1.
// The table keeps the object's address, not a copy.
std::uint32_t CPDFDoc::AddXRef(CPDFObject& object)
{
    if (m_XRefs.size() >= std::numeric_limits<std::uint32_t>::max())
        ThrowPDFException(PDFERR_INTERNAL);
    m_XRefs.push_back({0, 0, 0, &object});
    return static_cast<std::uint32_t>(m_XRefs.size() - 1);
}

void CPDFDoc::ReleaseXRef(std::uint32_t number, const CPDFObject& object)
{
    if (number == 0 || number >= m_XRefs.size())
        return;
    CXRef& entry = m_XRefs[number];
    // The number may be stale, after a reset or an earlier release, and now belong to another
    // object or to none. Only the entry's own object may free it, so a second release does
    // nothing.
    if (entry.m_pObject != &object)
        return;
    entry.m_pObject = nullptr;
    entry.m_nOffset = 0;
    entry.m_nFlags |= XREF_FREE;
    // A freed number is reused only with the next generation.
    entry.m_nGeneration = entry.m_nGeneration < 65535 ? entry.m_nGeneration + 1 : 65535;
}

void CPDFDoc::WriteContent(QByteArrayView /*text*/)
{
    ThrowPDFException(PDFERR_CREATE);
}

QString CPDFDoc::AddFont(const CPDFFontRequest& /*request*/)
{
    ThrowPDFException(PDFERR_CREATE);
}

CPDFFont* CPDFDoc::FindFont(const QString& name)
{
    ThrowPDFException(PDFERR_CREATE, name);
}

void CPDFDoc::AddImage(const QString& name, const QImage& /*image*/)
{
    ThrowPDFException(PDFERR_CREATE, name);
}

// Writes one byte of a literal string into out, which needs room for 4 characters, and returns the
// length without adding a terminator. Bytes from 128 up pass unchanged.
int CPDFDoc::EscapeChar(std::uint8_t byte, char* out)
{
    char escaped = 0;
    switch (byte) {
    case '\n': escaped = 'n'; break;
    case '\r': escaped = 'r'; break;
    case '\t': escaped = 't'; break;
    case '\b': escaped = 'b'; break;
    case '\f': escaped = 'f'; break;
    case '(': case ')': case '\\': escaped = static_cast<char>(byte); break;
    default: break;
    }
    if (escaped) {
        out[0] = '\\';
        out[1] = escaped;
        return 2;
    }
    if (byte < 32 || byte == 127) {
        out[0] = '\\';
        // Always three octal digits, so a digit that follows in the text is not read as part of
        // the escape: 27 becomes \033 and 127 becomes \177.
        out[1] = static_cast<char>('0' + ((byte >> 6) & 7));
        out[2] = static_cast<char>('0' + ((byte >> 3) & 7));
        out[3] = static_cast<char>('0' + (byte & 7));
        return 4;
    }
    out[0] = static_cast<char>(byte);
    return 1;
}

namespace {

// An adjustment between two characters: ")n(".
void AppendAdjustment(QByteArray& out, int first, int second, double scale)
{
    if (second == first)
        return;
    // With first 10, second 13 and scale -50.5 the product is -151.5, cut toward zero to -151, and
    // the text becomes ")-151(".
    const double value = std::trunc((static_cast<double>(second) - first) * scale);
    char buffer[32];
    // Casting NaN or a value beyond long long is undefined, so the first becomes 0 and large ones
    // are clamped.
    const long long n = std::isfinite(value) ? static_cast<long long>(std::clamp(value, -1e15, 1e15)) : 0;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    out += ')';
    out.append(buffer, result.ptr - buffer);
    out += '(';
}

} // namespace

void CPDFDoc::ShowText(const std::uint8_t* bytes, int count, const int* first, const int* second, double scale)
{
    if (count <= 0)
        return;
    int balance = 0;
    for (int i = 0; i < count; ++i) {
        if (m_pCurFont)
            m_pCurFont->MarkUsed(bytes[i]);
        // Once a ")" has come without its "(", balance stays negative because later "(" no longer
        // count. So ")(" does not pass as balanced.
        if (bytes[i] == '(' && balance >= 0)
            ++balance;
        else if (bytes[i] == ')')
            --balance;
    }
    const bool arrays = first && second;
    // PDF allows balanced parentheses unescaped in a string: "(a)" is written as "((a))Tj". With
    // arrays an adjustment may split the string between a pair, so there they are always escaped.
    const bool plainParens = !arrays && balance == 0;
    QByteArray out;
    out.reserve(count * 2 + 8);
    out += arrays ? "[(" : "(";
    char buffer[4];
    for (int i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        if (plainParens && (byte == '(' || byte == ')'))
            out += static_cast<char>(byte);
        else
            out.append(buffer, EscapeChar(byte, buffer));
        // Closes the string and opens a new one; after the last character this leaves an empty
        // "()", which is harmless in a TJ array.
        if (arrays)
            AppendAdjustment(out, first[i], second[i], scale);
    }
    out += arrays ? ")]TJ\n" : ")Tj\n";
    WriteContent(out);
}

// The counterpart of ShowText for 16-bit glyph numbers, written as hex strings, so nothing needs
// escaping. first and second take effect only when both are given, and then each needs count
// entries.
void CPDFDoc::ShowGlyphs(const std::uint16_t* glyphs, const char32_t* chars, int count, const int* first,
                         const int* second, double scale)
{
    if (count <= 0)
        return;
    static constexpr char kHex[] = "0123456789ABCDEF";
    const bool arrays = first && second;
    QByteArray out;
    out += arrays ? "[<" : "<";
    for (int i = 0; i < count; ++i) {
        if (m_pCurFont)
            m_pCurFont->MarkGlyphUsed(glyphs[i], chars ? chars[i] : 0);
        const std::uint16_t g = glyphs[i];
        // Four digits with the high byte first, so glyph 431 becomes "01AF".
        out += kHex[g >> 12];
        out += kHex[(g >> 8) & 15];
        out += kHex[(g >> 4) & 15];
        out += kHex[g & 15];
        if (arrays && second[i] != first[i]) {
            // The same truncation and limits as in AppendAdjustment, but between ">" and "<"
            // because the string is hex.
            const double value = std::trunc((static_cast<double>(second[i]) - first[i]) * scale);
            char buffer[32];
            const long long n = std::isfinite(value) ? static_cast<long long>(std::clamp(value, -1e15, 1e15)) : 0;
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
            out += '>';
            out.append(buffer, result.ptr - buffer);
            out += '<';
        }
    }
    out += arrays ? ">]TJ\n" : ">Tj\n";
    WriteContent(out);
}
