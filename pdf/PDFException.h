#pragma once
// The PDF writer's exception: a code from a fixed message table and an
// optional text (usually a font name) shown before the message.

#include "platform/Exceptions.h"

#include <QtCore/QString>

// Codes of CPDFException, as the writer throws them.
enum : int {
    PDFERR_INTERNAL = 0,        // "Unable to create PDF file: Internal error"
    PDFERR_CREATE = 1,          // a required object is missing or of the wrong kind
    PDFERR_UNSUPPORTED = 2,
    PDFERR_FONT_USE = 3,
    PDFERR_FONT_EMBED = 4,
    PDFERR_FONT_SUBSET = 5,
    PDFERR_FONT_EMBED_FAILED = 6,
    PDFERR_STREAM_SIZE = 7,
    PDFERR_COMPRESSION = 8,
    PDFERR_IO = 9,
    PDFERR_NO_TEXT_FORM = 12,   // the text form of a container was asked for
    PDFERR_INDEX = 13,          // an array index outside the array
    PDFERR_TYPE = 17,           // a value of the wrong kind
};

class CPDFException : public CException
{
public:
    explicit CPDFException(int code, const QString& text = QString());

    // The table message for the code; "text: message" when a text is set.
    QString GetErrorMessage() const override;
    // The table message alone; codes outside the table give the code-0 message.
    static QString MessageForCode(int code);

    int m_nCode = 0;
    QString m_strText;
};

[[noreturn]] void ThrowPDFException(int code, const QString& text = QString());
