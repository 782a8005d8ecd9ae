/*
 * Messages are found by position in kMessages, so the order of its entries must stay in step with
 * the PDFERR_ values. An exception stores the bare code and text, and the message is put together
 * when GetErrorMessage is called.
 */
#include "pdf/PDFException.h"

#include <array>

namespace {

constexpr std::array<const char*, 20> kMessages = {
    "Unable to create PDF file: Internal error",
    "Unable to create PDF file",
    "PDF file uses unsupported feature",
    "Font not supported for PDF use",
    "Font not supported for PDF embedding",
    "Font not supported for PDF subsetting",
    "Font PDF embedding was unsuccessful",
    "A PDF stream object exceeded the implementation size limit",
    "Data compression error",
    "I/O error",
    "noerror",
    "dictstackunderflow",
    "invalidfont",
    "notimpl",
    "rangecheck",
    "stackoverflow",
    "stackunderflow",
    "typecheck",
    "undefined",
    "unmatchedmark",
};

} // namespace

CPDFException::CPDFException(int code, const QString& text)
    : m_nCode(code), m_strText(text)
{
}

QString CPDFException::MessageForCode(int code)
{
    // Has to come before the cast: -1 as a std::size_t would index far past the 20 entries.
    if (code < 0 || code >= static_cast<int>(kMessages.size()))
        code = 0;
    return QString::fromLatin1(kMessages[static_cast<std::size_t>(code)]);
}

QString CPDFException::GetErrorMessage() const
{
    const QString message = MessageForCode(m_nCode);
    if (m_strText.isEmpty())
        return message;
    // Code 3 with the text "Arial" gives "Arial: Font not supported for PDF use".
    return m_strText + QStringLiteral(": ") + message;
}

void ThrowPDFException(int code, const QString& text)
{
    throw CPDFException(code, text);
}
