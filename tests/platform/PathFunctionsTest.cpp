// Path, file and text functions: paths of any length the system allows, "/"
// between elements, Base64 checked against the system's base64 program.

#include "TestSupport.h"

#include "platform/FileAccess.h"
#include "platform/PathFunctions.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A path of the given length under /tmp, made of 100-character folders.
QString LongPath(int length)
{
    // For 1000, nine rounds of a slash and 100 letters bring the 4 characters to 913, and 87 more
    // letters fill the rest. These lengthen the last name instead of starting a new one, so no
    // name exceeds 200 characters.
    QString path = QStringLiteral("/tmp");
    while (path.size() + 101 <= length)
        path += QLatin1Char('/') + QString(100, QLatin1Char('d'));
    while (path.size() < length)
        path += QLatin1Char('f');
    return path;
}

// One row of a table: the path before the call, the second argument (empty where the function
// takes none), the path expected afterwards and the expected return value.
struct CPathCase
{
    const char* name;
    const char* path;
    const char* arg;
    const char* expected;
    bool result;
};

} // namespace

TEST(PathFunctions, AppendAddRenameRemoveStrip)
{
    // Exactly one slash joins the parts, whichever side brings it. A leading slash on the second
    // part does not make it replace the path, unlike in PathCombineStr. An empty part adds no
    // slash.
    const CPathCase append[] = {
        {"Plain", "/a/b", "c.pbn", "/a/b/c.pbn", true},
        {"TrailingSlash", "/a/b/", "c", "/a/b/c", true},
        {"LeadingSlashOfMore", "/a", "/c", "/a/c", true},
        {"EmptyPath", "", "c", "c", true},
        {"EmptyMore", "/a", "", "/a", true},
    };
    for (const CPathCase& c : append) {
        QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(PathAppendCS(path, QString::fromUtf8(c.arg)), c.result) << c.name;
        EXPECT_EQ(path, QString::fromUtf8(c.expected)) << c.name;
    }
    // The extension starts at the last dot of the last name. A dot in a folder's name, or one that
    // begins the file's name, does not count, so /a/.conf gains .pbn instead of losing .conf.
    const CPathCase rename[] = {
        {"Replace", "/a/b.lin", ".pbn", "/a/b.pbn", true},
        {"Add", "/a/b", ".pbn", "/a/b.pbn", true},
        {"DotInFolderOnly", "/a.d/b", ".pbn", "/a.d/b.pbn", true},
        {"HiddenFileHasNoExtension", "/a/.conf", ".pbn", "/a/.conf.pbn", true},
        {"LastDotOnly", "/a/b.tar.gz", ".pbn", "/a/b.tar.pbn", true},
    };
    for (const CPathCase& c : rename) {
        QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(PathRenameExtensionStr(path, QString::fromUtf8(c.arg)), c.result) << c.name;
        EXPECT_EQ(path, QString::fromUtf8(c.expected)) << c.name;
    }
    // An extension that is already there stays, even when it differs from the one offered.
    const CPathCase addExtension[] = {
        {"HasOne", "/a/b.lin", ".pbn", "/a/b.lin", true},
        {"HasNone", "/a/b", ".pbn", "/a/b.pbn", true},
    };
    for (const CPathCase& c : addExtension) {
        QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(PathAddExtensionCS(path, QString::fromUtf8(c.arg)), c.result) << c.name;
        EXPECT_EQ(path, QString::fromUtf8(c.expected)) << c.name;
    }
    // False means that there was nothing to remove, as for the root or an empty path. A bare name
    // returns true and leaves an empty path, and a file in the root leaves the slash.
    const CPathCase removeFileSpec[] = {
        {"File", "/a/b/c.pbn", "", "/a/b", true},
        {"AtRoot", "/c.pbn", "", "/", true},
        {"Root", "/", "", "/", false},
        {"NameOnly", "c.pbn", "", "", true},
        {"TrailingSlash", "/a/b/", "", "/a/b", true},
        {"Empty", "", "", "", false},
    };
    for (const CPathCase& c : removeFileSpec) {
        QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(PathRemoveFileSpecCS(path), c.result) << c.name;
        EXPECT_EQ(path, QString::fromUtf8(c.expected)) << c.name;
    }
    // A folder's closing slash stays with its name: /a/b/ becomes b/, not an empty text.
    const CPathCase strip[] = {
        {"File", "/a/b/c.pbn", "", "c.pbn", true},
        {"Folder", "/a/b/", "", "b/", true},
        {"NameOnly", "c", "", "c", true},
    };
    for (const CPathCase& c : strip) {
        QString path = QString::fromUtf8(c.path);
        PathStripPathStr(path);
        EXPECT_EQ(path, QString::fromUtf8(c.expected)) << c.name;
    }
    // Here dots are resolved, and an absolute second path takes the place of the first.
    const CPathCase combine[] = {
        {"Relative", "/a/b", "c.pbn", "/a/b/c.pbn", true},
        {"DotDot", "/a/b", "../c.pbn", "/a/c.pbn", true},
        {"Dot", "/a/b/", "./c.pbn", "/a/b/c.pbn", true},
        {"Absolute", "/a/b", "/x/c.pbn", "/x/c.pbn", true},
    };
    for (const CPathCase& c : combine) {
        QString out;
        EXPECT_EQ(PathCombineStr(out, QString::fromUtf8(c.path), QString::fromUtf8(c.arg)), c.result) << c.name;
        EXPECT_EQ(out, QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST(PathFunctions, LongPathsAreKeptWholeOrLeftAsTheyWere)
{
    // Far beyond 260 characters, within the system's limit: nothing is cut.
    const QString folder = LongPath(1000);
    // Works on a copy, so that the folder stays available for the expected values.
    QString path = folder;
    ASSERT_TRUE(PathAppendCS(path, u"board.lin"));
    EXPECT_EQ(path, folder + QStringLiteral("/board.lin"));
    ASSERT_TRUE(PathRenameExtensionStr(path, u".pbn"));
    EXPECT_EQ(path, folder + QStringLiteral("/board.pbn"));
    QString combined;
    // The test creates none of these folders, so x/.. has to cancel out in the text alone, without
    // a look at the disk.
    ASSERT_TRUE(PathCombineStr(combined, folder, u"x/../board.pbn"));
    EXPECT_EQ(combined, folder + QStringLiteral("/board.pbn"));

    // Past the limit the call fails and the path is as it was: never another
    // file's name.
    const QString atLimit = LongPath(MaxPathLength() - 2);
    // Only two characters are left below the limit, while the slash and board.pbn need ten and
    // .pbn needs four.
    QString full = atLimit;
    EXPECT_FALSE(PathAppendCS(full, u"board.pbn"));
    EXPECT_EQ(full, atLimit);
    QString renamed = atLimit;
    EXPECT_FALSE(PathRenameExtensionStr(renamed, u".pbn"));
    EXPECT_EQ(renamed, atLimit);
    // A failed combine empties its output, where the two calls above leave their path alone. The
    // starting text makes that visible.
    QString out = QStringLiteral("untouched");
    EXPECT_FALSE(PathCombineStr(out, atLimit, u"board.pbn"));
    EXPECT_TRUE(out.isEmpty());
}

TEST(PathFunctions, ModuleDirectoryIsTheProgramsFolder)
{
    EXPECT_EQ(GetModuleDirectory(), QCoreApplication::applicationDirPath());
}

TEST(PathFunctions, ProgramDataIsFoundBesideTheProgramOrInTheInstall)
{
    // prefix/bin holds the program; the build tree keeps data beside it, an
    // install under prefix/share/quorvel.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bin = dir.filePath(QStringLiteral("prefix/bin"));
    const QString share = dir.filePath(QStringLiteral("prefix/share/quorvel"));
    // both.html exists in both places, which lets the table below show which one wins.
    for (const QString& file : {bin + QStringLiteral("/help/beside.html"), bin + QStringLiteral("/help/both.html"),
                                share + QStringLiteral("/help/installed.html"), share + QStringLiteral("/help/both.html")}) {
        // Opening a file for writing does not create its folders, so they are made first. The
        // files stay empty, as only their existence matters.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    struct Case
    {
        const char* relative;
        QString found;
    };
    // A folder is found just like a file. A name that is in neither place, or an empty one, gives
    // an empty path.
    const Case cases[] = {
        {"help/beside.html", bin + QStringLiteral("/help/beside.html")},
        {"help/installed.html", share + QStringLiteral("/help/installed.html")},
        {"help/both.html", bin + QStringLiteral("/help/both.html")},      // the build tree first
        {"help", bin + QStringLiteral("/help")},
        {"help/missing.html", QString()},
        {"", QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindProgramData(bin, QString::fromLatin1(c.relative)), c.found) << c.relative;
    EXPECT_EQ(GetInstalledDataDirectory(bin), share);
    // Without a program folder nothing is found, rather than something relative to the current
    // directory.
    EXPECT_EQ(FindProgramData(QString(), u"help"), QString());
}

TEST(TextFunctions, NameNumberAndNextOddPrime)
{
    EXPECT_EQ(FormatNameNumber(u"File", 12), QStringLiteral("File12"));
    EXPECT_EQ(FormatNameNumber(u"Col", -1), QStringLiteral("Col-1"));
    // An odd prime is its own answer, and 0 and 1 both give 1. From 25 the search passes 27, which
    // 3 divides, and stops at 29. The expected values have 64 bits because 4294967311 lies above
    // the 32-bit maximum of 4294967295.
    const std::pair<std::uint32_t, std::uint64_t> primes[] = {
        {100, 101}, {9, 11}, {1, 1}, {0, 1}, {2, 3}, {3, 3}, {25, 29}, {4294967291u, 4294967291u},
        // Above the last prime of 32 bits the answer no longer fits them.
        {4294967292u, 4294967311u},
    };
    for (const auto& [n, expected] : primes)
        EXPECT_EQ(NextOddPrime(n), expected) << n;
}

TEST(TextFunctions, Base64MatchesTheSystemsEncoder)
{
    // The lengths cover each remainder of a division by three: one byte over gives two equals
    // signs, two give one, and none gives no padding.
    const std::pair<const char*, const char*> known[] = {
        {"", ""}, {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {"Many", "TWFueQ=="},
    };
    for (const auto& [in, out] : known)
        EXPECT_EQ(Base64Encode(QByteArray(in)), QByteArray(out)) << in;

    // Every byte value, in a file, through our encoder and base64(1).
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray bytes;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append(static_cast<char>(b ^ round));
    // Three rounds of 256 make 768 bytes, a multiple of three. This byte makes 769, so the file's
    // encoding also ends in padding.
    bytes.append('\x7F');
    const QString path = dir.filePath(QStringLiteral("bytes.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the bytes to disk before the other program reads them.
    file.close();
    QProcess base64;
    // With -w0 the program does not break its output into lines, so the two results can be
    // compared directly.
    base64.start(QStringLiteral("base64"), {QStringLiteral("-w0"), path});
    ASSERT_TRUE(base64.waitForFinished(10000));
    EXPECT_EQ(Base64EncodeFile(path), base64.readAllStandardOutput().trimmed());

    // A missing file and a folder give an empty result, not an exception, unlike the oversized
    // file in the next test.
    EXPECT_TRUE(Base64EncodeFile(dir.filePath(QStringLiteral("missing.bin"))).isEmpty());
    EXPECT_TRUE(Base64EncodeFile(dir.path()).isEmpty());
}

TEST(TextFunctions, Base64OfTwoGigabytesIsTooLarge)
{
    // A sparse file of exactly 2 GB: refused before anything is read.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Setting the size writes no data, so the test stays quick. 1 << 31 is 2147483648, one more
    // than a signed 32-bit integer holds, and the shift is done in qint64 to keep it from
    // overflowing.
    ASSERT_TRUE(file.resize(qint64(1) << 31));
    file.close();
    EXPECT_THROW(Base64EncodeFile(path), CFileTooLargeException);
}
