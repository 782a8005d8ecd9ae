#pragma once
// Windows-1252, the code page the program writes PBN files in ("ANSI").
// Decoding covers all 256 bytes: the five bytes 1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+0081 etc. and encode back to the
// same bytes. Encoding is strict: a character that does not fit is refused,
// never replaced by a look-alike.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <optional>

// Code page numbers as the rest of the program names them.
enum : int {
    CP_ACP = 0,        // the "ANSI" code page: Windows-1252 here
    CP_WINDOWS1252 = 1252,
    CP_UTF16LE = 1200,
    CP_UTF8 = 65001,
};

// The 1252 byte of a UTF-16 code unit, or -1 when it has none.
int Cp1252FromChar(char16_t ch);
// The character a 1252 byte stands for.
char16_t Cp1252ToChar(unsigned char byte);

QString DecodeCp1252(QByteArrayView bytes);
// The 1252 bytes of a text, or nothing when a character does not fit.
std::optional<QByteArray> EncodeCp1252(QStringView text);
bool FitsCp1252(QStringView text);
