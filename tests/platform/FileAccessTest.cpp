#include "platform/FileAccess.h"

#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Writes bytes to a file named by its bytes, as another program would.
void WriteNative(const QByteArray& name, const QByteArray& bytes)
{
    std::FILE* file = std::fopen(name.constData(), "wb");
    ASSERT_NE(file, nullptr) << name.toStdString();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file);
    std::fclose(file);
}

} // namespace

TEST(FileNames, EveryByteSequenceGoesBackAsItCame)
{
    const QByteArray cases[] = {
        "plain.pbn",
        "caf\xc3\xa9 \xe2\x99\xa0 \xf0\x9f\x82\xa1.pbn",   // valid UTF-8, one character beyond 16 bits
        "caf\xe9.pbn",                                      // Latin-1
        "\xc3",                                             // a sequence cut short at the end
        "\xc3(\xe2\x82",                                    // cut short in the middle
        "\xc0\xaf \xe0\x80\xaf",                            // overlong forms
        "\xed\xb2\x80",                                     // an encoded surrogate
        "\xf4\x90\x80\x80 \xff\xfe",                        // above U+10FFFF, never-valid bytes
    };
    for (const QByteArray& native : cases) {
        const QString name = DecodeFileName(native);
        EXPECT_EQ(EncodeFileName(name), native) << native.toHex().toStdString();
        EXPECT_EQ(HasKeptBytes(name), QString::fromUtf8(native).toUtf8() != native) << native.toHex().toStdString();
    }
    EXPECT_EQ(DecodeFileName("caf\xc3\xa9"), QStringLiteral(u"caf\u00e9"));
    EXPECT_EQ(DecodeFileName("\xf0\x9f\x82\xa1"), QStringLiteral(u"\U0001F0A1"));
    EXPECT_EQ(DecodeFileName("caf\xe9"), QStringLiteral(u"caf\xdce9"));
}

TEST(FileNames, AFileWhoseNameIsNotUtf8Opens)
{
    QTemporaryDir dir;
    const QByteArray native = QFile::encodeName(dir.path()) + "/caf\xe9.pbn";
    WriteNative(native, "% PBN 2.1\r\n");
    // QTemporaryDir cannot remove a name Qt does not decode.
    const auto removeFile = qScopeGuard([&native] { ::unlink(native.constData()); });
    const QString name = DecodeFileName(native);
    EXPECT_FALSE(QFile::exists(name));   // what Qt alone makes of the name

    QFile file;
    ASSERT_TRUE(OpenFileForReading(file, name));
    EXPECT_EQ(ReadWholeFile(file, name, 100), QByteArray("% PBN 2.1\r\n"));

    QFile missing;
    EXPECT_FALSE(OpenFileForReading(missing, DecodeFileName(QFile::encodeName(dir.path()) + "/caf\xe8.pbn")));
    EXPECT_EQ(errno, ENOENT);
    QFile folder;
    EXPECT_FALSE(OpenFileForReading(folder, dir.path()));
    EXPECT_EQ(errno, EISDIR);
}

TEST(WholeFileReads, AreBoundedForFilesPipesAndDevices)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ten.txt"));
    WriteNative(QFile::encodeName(path), "0123456789");
    const auto read = [](const QString& name, qint64 limit) {
        QFile file;
        EXPECT_TRUE(OpenFileForReading(file, name)) << name.toStdString();
        return ReadWholeFile(file, name, limit);
    };
    EXPECT_EQ(read(path, 10), QByteArray("0123456789"));
    try {
        read(path, 9);
        ADD_FAILURE() << "a file over the limit was read";
    } catch (const CFileTooLargeException& e) {
        EXPECT_EQ(e.GetErrorMessage(), path + QStringLiteral(" is too large to read: it holds more than 9 bytes."));
    }

    // A regular file fills the room reserved for its size: its bytes are
    // not moved to a larger buffer to find its end.
    const QString large = dir.filePath(QStringLiteral("large.txt"));
    const QByteArray data(300000, 'y');
    WriteNative(QFile::encodeName(large), data);
    const QByteArray bytes = read(large, qint64(1) << 20);
    EXPECT_EQ(bytes, data);
    EXPECT_LT(bytes.capacity(), data.size() + (qsizetype(1) << 16));

    // A device without end: the read stops one byte past the limit.
    try {
        read(QStringLiteral("/dev/zero"), qint64(3) << 20);
        ADD_FAILURE() << "/dev/zero was read";
    } catch (const CFileTooLargeException& e) {
        EXPECT_EQ(e.GetErrorMessage(), QStringLiteral("/dev/zero is too large to read: it holds more than 3 MiB."));
    }

    // A pipe is read to its end in one pass, within the limit or not at all.
    // The writer of a pipe closed early gets EPIPE, not the signal.
    const auto oldPipeHandler = std::signal(SIGPIPE, SIG_IGN);
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    for (const qint64 limit : {qint64(1) << 20, qint64(100000)}) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QByteArray piped(300000, 'x');
        std::thread writer([&] {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_CLOEXEC);
            for (qsizetype done = 0; fd >= 0 && done < piped.size();) {
                const ssize_t wrote = ::write(fd, piped.constData() + done, static_cast<std::size_t>(piped.size() - done));
                if (wrote <= 0)
                    break;
                done += wrote;
            }
            if (fd >= 0)
                ::close(fd);
        });
        QFile file;
        ASSERT_TRUE(OpenFileForReading(file, fifo));
        if (limit > piped.size()) {
            EXPECT_EQ(ReadWholeFile(file, fifo, limit), piped);
        } else {
            EXPECT_THROW(ReadWholeFile(file, fifo, limit), CFileTooLargeException);
        }
        file.close();
        writer.join();
        QFile::remove(fifo);
    }
    std::signal(SIGPIPE, oldPipeHandler);
}

TEST(LargePageBuffers, StartOnALargePageAndBehaveAsAnyOther)
{
    constexpr qsizetype kLargePage = qsizetype(1) << 21;
    const auto startsOnLargePage = [&](const void* data) {
        return reinterpret_cast<std::uintptr_t>(data) % std::uintptr_t(kLargePage) == 0;
    };
    // Characters: too few for a large page; the last large page kept whole;
    // the last one left to small pages; exactly one large page's bytes.
    struct Case {
        qsizetype size;
        bool large;
    };
    for (const Case c : {Case{1000, false}, Case{900000, true}, Case{1300000, true}, Case{kLargePage / 2 - 1, true}}) {
        SCOPED_TRACE(c.size);
        QString text = LargePageText(c.size);
        ASSERT_EQ(text.size(), c.size);
        EXPECT_EQ(startsOnLargePage(text.constData()), c.large);
        EXPECT_EQ(CapacityFromStart(text), c.size);
        for (qsizetype i = 0; i < c.size; ++i)
            text.data()[i] = QChar(char16_t(u'a' + i % 26));
        EXPECT_EQ(text.constData()[c.size], u'\0');

        // Shared, detached, grown, cut at its start and squeezed as any text.
        const QString shared = text;
        EXPECT_EQ(shared.constData(), text.constData());
        text.append(u'!');
        EXPECT_NE(shared.constData(), text.constData());
        EXPECT_EQ(text.first(c.size), shared);
        EXPECT_EQ(text.back(), u'!');
        text.remove(0, 1);
        EXPECT_EQ(text.first(25), QStringLiteral("bcdefghijklmnopqrstuvwxyz"));
        text.squeeze();
        EXPECT_EQ(text.size(), c.size);
        EXPECT_EQ(shared.back(), QChar(char16_t(u'a' + (c.size - 1) % 26)));

        // Bytes: room for the bytes without growing.
        QByteArray bytes = LargePageBytes(2 * c.size);
        EXPECT_TRUE(bytes.isEmpty());
        EXPECT_EQ(startsOnLargePage(bytes.constData()), c.large);
        EXPECT_EQ(CapacityFromStart(bytes), 2 * c.size);
        const char* const before = bytes.constData();
        bytes.resize(2 * c.size);
        std::memset(bytes.data(), 'x', std::size_t(bytes.size()));
        EXPECT_EQ(bytes.constData(), before);
        bytes.append("yz");
        EXPECT_TRUE(bytes.endsWith("xyz"));
        EXPECT_EQ(bytes.count('x'), 2 * c.size);
    }
    EXPECT_TRUE(LargePageText(0).isEmpty());
    EXPECT_TRUE(LargePageBytes(0).isEmpty());
}

TEST(WholeFileReads, ALargeFileFillsItsBufferInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.pbn"));
    QByteArray data(3 * 1024 * 1024 + 17, 'z');
    for (qsizetype i = 0; i < data.size(); i += 4099)
        data[i] = char('0' + i % 10);
    WriteNative(QFile::encodeName(path), data);
    QFile file;
    ASSERT_TRUE(OpenFileForReading(file, path));
    QByteArray bytes = ReadWholeFile(file, path, qint64(64) << 20);
    EXPECT_EQ(bytes, data);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes.constData()) % (std::uintptr_t(1) << 21), 0u);
    EXPECT_EQ(CapacityFromStart(bytes), data.size() + 1);
}

TEST(RegularFileReads, OnlyRegularFilesOpenAndNothingWaits)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.pbn"));
    WriteNative(QFile::encodeName(plain), "% PBN 2.1\r\n");
    const QString fifo = dir.filePath(QStringLiteral("fifo.pbn"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString gone = dir.filePath(QStringLiteral("gone.pbn"));

    // A regular file opens and reads as ever.
    QFile file;
    OpenRegularFileForReading(file, plain);
    EXPECT_EQ(ReadWholeFile(file, plain, 1 << 20), QByteArray("% PBN 2.1\r\n"));

    // A pipe without a writer (whose plain open waits for ever) and endless
    // or blocking devices are refused at once, by name.
    for (const QString& path : {fifo, QStringLiteral("/dev/zero"), QStringLiteral("/dev/null")}) {
        QFile other;
        try {
            OpenRegularFileForReading(other, path);
            ADD_FAILURE() << path.toStdString() << " opened";
        } catch (const CNotRegularFileException& e) {
            EXPECT_EQ(e.GetErrorMessage(),
                      path + QStringLiteral(" is not a regular file (it is a pipe, a device or a socket) and cannot be read."));
        }
        EXPECT_FALSE(other.isOpen());
    }

    // A folder and a missing file are the ordinary failures.
    const struct {
        QString path;
        int cause;
    } failures[] = {{dir.path(), CFileException::accessDenied}, {gone, CFileException::fileNotFound}};
    for (const auto& f : failures) {
        QFile other;
        try {
            OpenRegularFileForReading(other, f.path);
            ADD_FAILURE() << f.path.toStdString() << " opened";
        } catch (const CNotRegularFileException&) {
            ADD_FAILURE() << f.path.toStdString() << " taken for a pipe or a device";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, f.cause) << f.path.toStdString();
        }
    }
}

TEST(FileStamps, TellAnotherProgramsWriteFromNone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.pbn"));
    EXPECT_FALSE(FileStampOf(path).has_value());
    WriteNative(QFile::encodeName(path), "first");
    const std::optional<CFileStamp> first = FileStampOf(path);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(FileStampOf(path), first);
    EXPECT_EQ(first->size, 5);

    // Another length written in place shows; so does a replacement by
    // rename (how every careful program saves), even of the same bytes.
    WriteNative(QFile::encodeName(path), "longer");
    const std::optional<CFileStamp> rewritten = FileStampOf(path);
    ASSERT_TRUE(rewritten.has_value());
    EXPECT_NE(rewritten, first);
    const QString beside = dir.filePath(QStringLiteral("a.tmp"));
    WriteNative(QFile::encodeName(beside), "longer");
    ASSERT_EQ(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()), 0);
    const std::optional<CFileStamp> renamed = FileStampOf(path);
    ASSERT_TRUE(renamed.has_value());
    EXPECT_NE(renamed, rewritten);
}
