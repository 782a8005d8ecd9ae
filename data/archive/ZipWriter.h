#pragma once
// Packs one file into a zip archive the way the program's data archives are
// made: a single deflated entry with its CRC and sizes in the local header,
// followed by the central directory.

#include <QtCore/QByteArray>
#include <QtCore/QString>

// The archive bytes; the entry's name is stored as given (ASCII).
QByteArray MakeZipArchive(const QString& entryName, const QByteArray& data);
