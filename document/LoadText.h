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
