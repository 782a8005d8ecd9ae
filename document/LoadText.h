#pragma once
// The first step of every open: the file's bytes become UTF-16 text with CR LF
// line ends (a byte-order mark or the "%" content-type line chooses UTF-8 or
// Windows-1252; unlabelled valid UTF-8 that holds non-ASCII is UTF-8; UTF-16
// is refused), and the text's format is recognised by its content, then by the
// file name's extension.

#include <QtCore/QByteArrayView>
#include <QtCore/QString>
#include <QtCore/QStringView>

// What the leading "%" lines of a file say about its charset.
enum : int {
    CHARSET_UNLABELLED = -1,    // no content-type line names a charset
};

// Looks at the run of "%" lines at the start of the bytes; the first
// content-type line decides: CP_UTF8 for a charset "utf-8" or "utf8" (either
// case, optionally quoted), CP_ACP for any other charset it names, and
// CHARSET_UNLABELLED when no such line names one.
int SniffContentTypeCharset(QByteArrayView bytes);

// True for bytes that UTF-16 would explain: a UTF-16 byte-order mark, or
// zero bytes at every odd (or every even) position among the first eight.
bool LooksLikeUtf16(QByteArrayView bytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF); nonAscii tells whether any byte is
// 0x80 or above.
bool IsValidUtf8(QByteArrayView bytes, bool& nonAscii);

// The code page the bytes are read in: CP_UTF8 or CP_ACP (Windows-1252).
int ChooseFileCodePage(QByteArrayView bytes);

// Turns lone CR and lone LF into CR LF.
QString NormalizeLineEnds(QString text);

// Decodes a whole file's bytes to text with CR LF line ends, a UTF-8
// byte-order mark left out. Throws CArchiveException (generic cause, with
// the path) for UTF-16, and for a file or text longer than INT_MAX (the
// loaded length is an int). Without normalizeLineEnds the line ends stay as
// the file has them (fixed-length records count them as data).
QString DecodeFileText(QByteArrayView bytes, const QString& path, bool normalizeLineEnds = true);

// The formats LoadText tells apart.
enum class EFileFormat {
    unknown,
    pbn,
    lin,
    dup,
    bri,
    dlm,
};

// By content first ("%" and blanks before "PBN" or "LIN", "[document]" at the
// start), then by the extension of the path's file name.
EFileFormat RecognizeFileFormat(QStringView text, const QString& path);
