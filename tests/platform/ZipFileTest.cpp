#include "data/archive/ZipWriter.h"
#include "platform/CodePage.h"
#include "platform/ZipFile.h"
#include "platform/WordOrder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

void Put16(QByteArray& bytes, qsizetype at, unsigned value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void Put32(QByteArray& bytes, qsizetype at, std::uint32_t value)
{
    Put16(bytes, at, value & 0xFFFF);
    Put16(bytes, at + 2, value >> 16);
}

QByteArray SampleText()
{
    QByteArray text;
    for (int i = 0; i < 400; ++i)
        text += "word" + QByteArray::number(i) + "\n";
    return text;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray RunCmakeTar(const QString& folder, const QStringList& args)
{
    QProcess cmake;
    cmake.setWorkingDirectory(folder);
    cmake.start(QStringLiteral(QV_CMAKE_COMMAND), QStringList{QStringLiteral("-E"), QStringLiteral("tar")} + args);
    EXPECT_TRUE(cmake.waitForFinished(60000));
    EXPECT_EQ(cmake.exitCode(), 0) << cmake.readAllStandardError().toStdString();
    return cmake.readAllStandardOutput();
}

} // namespace

TEST(ZipFile, ReadsTheFirstEntry)
{
    const QByteArray text = SampleText();
    const QByteArray archive = MakeZipArchive(QStringLiteral("list.txt"), text);
    const std::optional<QByteArray> data = CZipFile::ReadFirstEntryData(archive);
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, text);

    // A name and an extra field in the header are skipped; the central
    // directory after the data does not disturb the result.
    QByteArray withExtra = archive;
    const qsizetype nameEnd = 30 + 8;
    withExtra.insert(nameEnd, QByteArray("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9));
    Put16(withExtra, 28, 9);
    const std::optional<QByteArray> again = CZipFile::ReadFirstEntryData(withExtra);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, text);

    // An empty entry is an empty result, not a failure.
    const std::optional<QByteArray> empty = CZipFile::ReadFirstEntryData(MakeZipArchive(QStringLiteral("e"), {}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}

TEST(ZipFile, DamagedOrUntrustedHeadersFail)
{
    const QByteArray text = SampleText();
    const QByteArray good = MakeZipArchive(QStringLiteral("list.txt"), text);
    const std::uint32_t size = static_cast<std::uint32_t>(text.size());
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
    };
    const Case cases[] = {
        {"stored, not deflated", [](QByteArray& a) { Put16(a, 8, 0); }},
        {"sizes deferred to a data descriptor", [](QByteArray& a) { Put16(a, 6, 8); Put32(a, 22, 0); }},
        {"size 0xFFFFFFFF", [](QByteArray& a) { Put32(a, 22, 0xFFFFFFFFu); }},
        {"size above 64 MiB", [](QByteArray& a) { Put32(a, 22, 64u * 1024 * 1024 + 1); }},
        // Deflate packs at most 1032 bytes into one: more is declared than
        // the input could hold, and nothing that size is allocated.
        {"size above 1032 times the input", [](QByteArray& a) { Put32(a, 22, static_cast<std::uint32_t>(a.size()) * 1100); }},
        // The stream ends before the declared size: its tail would be read
        // as text that was never written.
        {"stream ends short", [size](QByteArray& a) { Put32(a, 22, size + 1); }},
        {"stream runs long", [size](QByteArray& a) { Put32(a, 22, size - 1); }},
        {"wrong CRC", [](QByteArray& a) { a[14] = static_cast<char>(a[14] ^ 1); }},
        {"name runs past the end", [](QByteArray& a) { Put16(a, 26, 0xFFFF); }},
        {"data damaged", [](QByteArray& a) { a[40] = static_cast<char>(0xFF); a[41] = static_cast<char>(0xFF); }},
        {"cut inside the stream", [](QByteArray& a) { a.truncate(50); }},
        {"shorter than a header", [](QByteArray& a) { a.truncate(29); }},
    };
    for (const Case& c : cases) {
        QByteArray archive = good;
        c.damage(archive);
        EXPECT_FALSE(CZipFile::ReadFirstEntryData(archive)) << c.what;
    }
}

TEST(ZipFile, FilesOnDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(CZipFile::ReadFirstEntry(dir.filePath(QStringLiteral("missing.zip"))));
    EXPECT_FALSE(CZipFile::ReadFirstEntry(dir.path()));   // a folder
    const QString shortFile = dir.filePath(QStringLiteral("short.zip"));
    ASSERT_TRUE(WriteFile(shortFile, QByteArray(29, 'P')));
    EXPECT_FALSE(CZipFile::ReadFirstEntry(shortFile));

    // What another zip writer makes (sizes flagged as deferred, the entry's
    // size in the header all the same) reads.
    const QByteArray text = SampleText();
    ASSERT_TRUE(WriteFile(dir.filePath(QStringLiteral("words.txt")), text));
    RunCmakeTar(dir.path(), {QStringLiteral("cf"), QStringLiteral("other.zip"), QStringLiteral("--format=zip"),
                             QStringLiteral("words.txt")});
    const std::optional<QByteArray> data = CZipFile::ReadFirstEntry(dir.filePath(QStringLiteral("other.zip")));
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, text);
}

// The archives the build made beside the program hold their sources: the word
// list as Windows-1252 text in the order prefix search walks (so that loading
// it needs no sort), the character data byte for byte. Another zip
// reader extracts them as well.
TEST(ZipFile, BuiltArchivesHoldTheirSources)
{
    const std::optional<QByteArray> words = CZipFile::ReadFirstEntry(QStringLiteral(QV_WORDLIST_ARCHIVE));
    ASSERT_TRUE(words);
    // The American and British lists and the game's own words, comment
    // lines aside: each word once, in the dictionary's word order.
    QStringList sourceWords;
    for (const char* path : {QV_WORDLIST_SOURCE, QV_BRITISH_WORDLIST_SOURCE, QV_BRIDGE_WORDLIST_SOURCE}) {
        QFile source(QString::fromUtf8(path));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << path;
        for (const QString& line : QString::fromUtf8(source.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            const QString word = line.trimmed();
            if (!word.isEmpty() && !word.startsWith(QStringLiteral("//")))
                sourceWords.append(word);
        }
    }
    sourceWords.removeDuplicates();
    const QStringList archived = DecodeCp1252(*words).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(words->count('\n'), sourceWords.size());
    EXPECT_TRUE(words->endsWith('\n'));
    QStringList sortedSource = sourceWords, sortedArchived = archived;
    sortedSource.sort();
    sortedArchived.sort();
    EXPECT_EQ(sortedArchived, sortedSource);
    const auto before = [](const QString& a, const QString& b) {
        return WordSortsBefore(reinterpret_cast<const char16_t*>(a.utf16()), static_cast<std::size_t>(a.size()),
                               reinterpret_cast<const char16_t*>(b.utf16()), static_cast<std::size_t>(b.size()));
    };
    EXPECT_TRUE(std::is_sorted(archived.begin(), archived.end(), before));
    EXPECT_EQ(archived.mid(0, 4), (QStringList{"1NT", "2NT", "3NT", "4NT"}));

    const std::optional<QByteArray> names = CZipFile::ReadFirstEntry(QStringLiteral(QV_UNICODEDATA_ARCHIVE));
    ASSERT_TRUE(names);
    QFile data(QStringLiteral(QV_UNICODEDATA_SOURCE));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    EXPECT_EQ(*names, data.readAll());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RunCmakeTar(dir.path(), {QStringLiteral("xf"), QStringLiteral(QV_WORDLIST_ARCHIVE)});
    QFile extracted(dir.filePath(QStringLiteral("Wordlist.txt")));
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    EXPECT_EQ(extracted.readAll(), *words);
}

// The build's maker refuses a word list with a word outside Windows-1252, so
// that the build fails instead of shipping a dictionary that misreads it.
TEST(ZipFile, ArchiveMakerRefusesWordsOutsideWindows1252)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString input = dir.filePath(QStringLiteral("words.txt"));
    const QString output = dir.filePath(QStringLiteral("Wordlist.zip"));
    auto make = [&] {
        QProcess tool;
        tool.start(QStringLiteral(QV_MKARCHIVE), {QStringLiteral("wordlist"), input, output, QStringLiteral("Wordlist.txt")});
        EXPECT_TRUE(tool.waitForFinished(60000));
        return std::make_pair(tool.exitCode(), QString::fromUtf8(tool.readAllStandardError()));
    };
    ASSERT_TRUE(WriteFile(input, QStringLiteral("caf\u00E9\r\nna\u00EFve\n").toUtf8()));
    auto [code, error] = make();
    EXPECT_EQ(code, 0) << error.toStdString();
    const std::optional<QByteArray> made = CZipFile::ReadFirstEntry(output);
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, QByteArray("caf\xE9\nna\xEFve\n"));

    ASSERT_TRUE(QFile::remove(output));
    ASSERT_TRUE(WriteFile(input, QStringLiteral("caf\u00E9\n\u0142\u00F3d\u017A\n").toUtf8()));
    std::tie(code, error) = make();
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(error.contains(QStringLiteral(":2:"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(output));
}
