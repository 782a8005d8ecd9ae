#pragma once
// Small path, file and text functions many parts of the program share. Paths
// use "/" between their elements; a path may be as long as the system allows
// (PATH_MAX), and a function that would make it longer fails and leaves it as
// it was, so that a long path is never cut into the name of another file.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <cstdint>

// The longest path the functions build, in characters (the system's PATH_MAX
// less the terminating NUL).
int MaxPathLength();

// Appends `more` with exactly one "/" between (a leading "/" of more is
// dropped). False, path unchanged, when the result would be too long.
bool PathAppendCS(QString& path, QStringView more);
// Adds the extension (with its dot) when the last element has none.
bool PathAddExtensionCS(QString& path, QStringView extension);
// Removes the extension of the last element, if any.
void PathRemoveExtensionCS(QString& path);
// Removes the last element, leaving its folder ("/" for a file at the root);
// false when there was nothing to remove.
bool PathRemoveFileSpecCS(QString& path);
// A folder and a file name combined, "." and ".." resolved; an absolute file
// name stands alone. False, out empty, when the result would be too long.
bool PathCombineStr(QString& out, QStringView folder, QStringView file);
// Replaces the extension (or adds it).
bool PathRenameExtensionStr(QString& path, QStringView extension);
// Keeps only the last element.
void PathStripPathStr(QString& path);
// The position of the last element's extension (its dot), -1 when none. A
// dot that starts the element (a hidden file) is no extension.
int FindPathExtension(QStringView path);

// The folder of the program file; empty when its name cannot be read.
QString GetModuleDirectory();

// Data shipped with the program (help pages, archives), by its path below the
// data folder ("help/index.html"): in the build tree it lies beside the
// program, in an install under share/quorvel beside the program's bin folder.
// The first place that holds it wins; empty when neither does.
QString FindProgramData(const QString& programDirectory, QStringView relative);
// The same below the running program's folder.
QString GetProgramDataPath(QStringView relative);
// Where an install keeps the data: share/quorvel beside the program's folder.
QString GetInstalledDataDirectory(const QString& programDirectory);

// Standard Base64 without line breaks.
QByteArray Base64Encode(const char* bytes, std::size_t count);
QByteArray Base64Encode(const QByteArray& bytes);
// The encoding of a whole file; empty when it cannot be opened for reading.
// A file of 2 GB or more throws CFileTooLargeException.
QByteArray Base64EncodeFile(const QString& path);

// "%s%d": numbered profile value names.
QString FormatNameNumber(QStringView name, int n);
// From n with its lowest bit set, the first odd number no odd number from 3
// up to its square root divides (1 gives 1).
std::uint64_t NextOddPrime(std::uint32_t n);
