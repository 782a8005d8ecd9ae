#pragma once
// Reads the one data file packed in a zip archive shipped beside the program
// (the spelling dictionary, the Unicode character names): the first entry of
// the archive, found by the local file header at the start, inflated with
// zlib. Archives may be damaged or replaced, so nothing in the header is
// trusted: the declared size is bounded before anything is allocated, the
// stream must fill exactly that size, and only deflate is accepted.

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <cstdint>
#include <optional>

class CZipFile
{
public:
    // The largest entry read: the program's data files are a few MiB.
    static constexpr std::int64_t kMaxEntrySize = 64ll * 1024 * 1024;
    // Deflate cannot pack more than 1032 bytes into one: a declared size
    // above that many times the input is a lie.
    static constexpr std::int64_t kMaxRatio = 1032;
    // The largest archive file read into memory.
    static constexpr std::int64_t kMaxArchiveSize = 2 * kMaxEntrySize;

    // The data of the archive's first entry; nothing on any failure (file
    // missing or unreadable, header cut short, a method other than deflate,
    // sizes deferred to a data descriptor, a size out of bounds, a stream
    // that is damaged, ends short or runs long, a wrong CRC).
    static std::optional<QByteArray> ReadFirstEntry(const QString& path);
    // The same on an archive already in memory.
    static std::optional<QByteArray> ReadFirstEntryData(QByteArrayView archive);
};
