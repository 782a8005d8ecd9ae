#pragma once
// The first step of every open: the file's bytes become UTF-16 text with CR LF
// line ends (by the charset rules of model/FileCharset.h), and the text's
// format is recognised by its content, then by the file name's extension.

#include "model/FileCharset.h"

#include <QtCore/QString>
#include <QtCore/QStringView>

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

class QFile;

// The pieces a document whose pieces are of loadPieceBytes decodes a kept
// text of a regular file in.
qsizetype KeptTextPieceBytes(qsizetype loadPieceBytes);

// The text a document keeps of a regular file open on path, decoded straight
// into the one buffer it is held in, in pieces of pieceBytes; throws as
// CFileTextPieces does. size and digest, when given, get the file's bytes'
// count and CChecksum digest as they were decoded.
QString DecodeKeptFileText(QFile& file, const QString& path, qsizetype pieceBytes, int& strayBytes,
                           qint64* size = nullptr, quint64* digest = nullptr);

// Whether a file of this name may hold fixed-length records (DUP, BRI),
// whose line ends are data and are not made CR LF while decoding.
bool MayHoldRecords(const QString& path);
