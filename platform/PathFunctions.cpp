/*
 * Edits "/"-separated path strings, finds the data kept with the program, encodes bytes as Base64
 * and holds two small number helpers. The functions that deal with extensions go through
 * FindPathExtension and so agree on what an extension is. Those that lengthen a path compare the
 * new length with MaxPathLength() before they store anything. GetProgramDataPath chains the
 * lookup: the running program's folder first, then the candidate places below and beside it.
 */
#include "platform/PathFunctions.h"

#include "platform/FileAccess.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <climits>
#include <filesystem>
#include <system_error>

namespace {

const QChar kSlash = QLatin1Char('/');

// The start of the last element.
qsizetype LastElementStart(QStringView path)
{
    const qsizetype slash = path.lastIndexOf(kSlash);
    return slash < 0 ? 0 : slash + 1;
}

} // namespace

int MaxPathLength()
{
    return PATH_MAX - 1;
}

int FindPathExtension(QStringView path)
{
    const qsizetype start = LastElementStart(path);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The last dot counts only inside the last element and not at its start: "dir/x.tar.gz" gives
    // 9, while "a.b/c" and ".rc" give -1. The same test covers a path without a dot, where dot is
    // -1.
    if (dot <= start)
        return -1;
    return static_cast<int>(dot);
}

bool PathAppendCS(QString& path, QStringView more)
{
    while (more.startsWith(kSlash))
        more = more.mid(1);
    // Built in a copy, so a result that is too long leaves path untouched.
    QString result = path;
    if (!more.isEmpty()) {
        if (!result.isEmpty() && !result.endsWith(kSlash))
            result += kSlash;
        result += more;
    }
    if (result.size() > MaxPathLength())
        return false;
    path = result;
    return true;
}

bool PathAddExtensionCS(QString& path, QStringView extension)
{
    // An extension already there is kept, even a different one, and counts as success.
    if (FindPathExtension(path) >= 0)
        return true;
    if (path.size() + extension.size() > MaxPathLength())
        return false;
    path += extension;
    return true;
}

void PathRemoveExtensionCS(QString& path)
{
    const int dot = FindPathExtension(path);
    if (dot >= 0)
        path.truncate(dot);
}

// Repeated calls climb to the root and stop: "/a/b", "/a", "/", then false. A relative name ends
// as an empty path, and the next call returns false.
bool PathRemoveFileSpecCS(QString& path)
{
    if (path.isEmpty())
        return false;
    // A trailing "/" ends the last element.
    if (path.size() > 1 && path.endsWith(kSlash)) {
        path.chop(1);
        return true;
    }
    const qsizetype slash = path.lastIndexOf(kSlash);
    if (slash < 0) {
        path.clear();
        return true;
    }
    if (slash == 0) {
        if (path.size() == 1)
            return false;
        path.truncate(1);
        return true;
    }
    path.truncate(slash);
    return true;
}

bool PathCombineStr(QString& out, QStringView folder, QStringView file)
{
    QString combined;
    if (file.startsWith(kSlash) || folder.isEmpty())
        combined = file.toString();
    else if (file.isEmpty())
        combined = folder.toString();
    else
        combined = folder.toString() + kSlash + file.toString();
    // The length is checked after cleaning, because ".." can shorten the path: "/a/b" with "../c"
    // gives "/a/c".
    combined = QDir::cleanPath(combined);
    if (combined.size() > MaxPathLength()) {
        out.clear();
        return false;
    }
    out = combined;
    return true;
}

bool PathRenameExtensionStr(QString& path, QStringView extension)
{
    QString result = path;
    PathRemoveExtensionCS(result);
    if (result.size() + extension.size() > MaxPathLength())
        return false;
    path = result + extension.toString();
    return true;
}

void PathStripPathStr(QString& path)
{
    // A folder named with its trailing "/" keeps it.
    const QStringView body = path.endsWith(kSlash) && path.size() > 1 ? QStringView(path).chopped(1) : QStringView(path);
    // The search leaves out a trailing "/", which would otherwise make the last element empty:
    // "/a/b/" gives "b/".
    const qsizetype start = LastElementStart(body);
    path = path.mid(start);
}

QString GetModuleDirectory()
{
    std::error_code error;
    // On Linux this link names the running executable, whatever the working directory or the
    // command line. With the error argument a failure is reported there instead of thrown.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty())
        return QString();
    return QString::fromStdString(program.parent_path().string());
}

QString GetInstalledDataDirectory(const QString& programDirectory)
{
    // cleanPath resolves the ".." in the text alone: "/opt/q/bin" gives "/opt/q/share/quorvel".
    return QDir::cleanPath(programDirectory + QStringLiteral("/../share/quorvel"));
}

QString FindProgramData(const QString& programDirectory, QStringView relative)
{
    // An empty folder would turn the lookup into one from the root, and an empty relative path
    // would match the folder itself.
    if (programDirectory.isEmpty() || relative.isEmpty())
        return QString();
    for (const QString& base : {programDirectory, GetInstalledDataDirectory(programDirectory)}) {
        const QString path = QDir::cleanPath(base + QLatin1Char('/') + relative.toString());
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

QString GetProgramDataPath(QStringView relative)
{
    return FindProgramData(GetModuleDirectory(), relative);
}

QByteArray Base64Encode(const char* bytes, std::size_t count)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray out;
    // Four characters for each started group of three bytes: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve(static_cast<qsizetype>((count + 2) / 3 * 4));
    // Bytes must be read as unsigned: a negative char would spread its sign bits over the
    // neighbouring bytes in v.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        // Three bytes make 24 bits, cut into four indexes of 6 bits: "Man" gives 19, 22, 5, 46,
        // which is "TWFu".
        const unsigned v = (unsigned(p[i]) << 16) | (unsigned(p[i + 1]) << 8) | p[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes left over are filled up with zero bits, and "=" completes the group of
    // four: "M" gives "TQ==" and "Ma" gives "TWE=".
    if (count - i == 1) {
        const unsigned v = unsigned(p[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (count - i == 2) {
        const unsigned v = (unsigned(p[i]) << 16) | (unsigned(p[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

QByteArray Base64Encode(const QByteArray& bytes)
{
    return Base64Encode(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QByteArray Base64EncodeFile(const QString& path)
{
    QFile file;
    if (!OpenFileForReading(file, path))
        return QByteArray();
    // Below 2 GB, as a file the program encodes whole must be.
    constexpr qint64 kLimit = (qint64(1) << 31) - 1;
    return Base64Encode(ReadWholeFile(file, path, kLimit));
}

QString FormatNameNumber(QStringView name, int n)
{
    return name.toString() + QString::number(n);
}

std::uint64_t NextOddPrime(std::uint32_t n)
{
    // 64 bits let the search go past the largest 32-bit n and keep d * d from overflowing. From 14
    // it tries 15, which 3 divides, and returns 17.
    std::uint64_t candidate = std::uint64_t(n) | 1u;
    for (;; candidate += 2) {
        bool divisible = false;
        // The candidate is odd, so even divisors need no test, and a composite one has a divisor
        // no larger than its square root.
        for (std::uint64_t d = 3; d * d <= candidate; d += 2) {
            if (candidate % d == 0) {
                divisible = true;
                break;
            }
        }
        if (!divisible)
            return candidate;
    }
}
