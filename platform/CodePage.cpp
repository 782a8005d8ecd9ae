/*
 * Maps characters through one 32-entry table for 0x80-0x9F and through identity for the other
 * bytes. Decoding indexes the table and encoding searches it, so both directions rest on the same
 * data. The text functions work one UTF-16 unit at a time, so a result is as long as its input.
 */
#include "platform/CodePage.h"

namespace {

// 0x80-0x9F; the undefined slots map to the C1 control of the same value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char16_t Cp1252ToChar(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kHighControls[byte - 0x80];
    return byte;
}

int Cp1252FromChar(char16_t ch)
{
    // U+0080 is in neither range nor the table, so it yields -1, while U+0081 is found at index 1
    // and yields 0x81.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == ch)
            return 0x80 + i;
    return -1;
}

QString DecodeCp1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(Cp1252ToChar(static_cast<unsigned char>(bytes[i])));
    return text;
}

std::optional<QByteArray> EncodeCp1252(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Surrogates have no byte, so a character beyond U+FFFF fails at its first half.
        const int b = Cp1252FromChar(text[i].unicode());
        if (b < 0)
            return std::nullopt;
        out[i] = static_cast<char>(b);
    }
    return bytes;
}

bool FitsCp1252(QStringView text)
{
    // ASCII, nearly all of any PBN text, is looked up no further.
    for (QChar c : text)
        if (c.unicode() >= 0x80 && Cp1252FromChar(c.unicode()) < 0)
            return false;
    return true;
}
