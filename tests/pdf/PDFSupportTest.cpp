// The exception, the memory file and the output file of the PDF writer.

#include "pdf/PDFException.h"
#include "pdf/PDFFile.h"
#include "pdf/PDFMemFile.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

// Codes with a message of their own, codes that give only a short name such as typecheck, and
// codes that fall back to the internal error text are all checked here, with and without a font
// name.
TEST(PDFException, MessagesByCode)
{
    // Codes 0, 20, 25 and -1 expect one and the same text, so a number past the named codes or
    // below zero must still give a message.
    const std::pair<int, const char*> cases[] = {
        {0, "Unable to create PDF file: Internal error"},
        {1, "Unable to create PDF file"},
        {3, "Font not supported for PDF use"},
        {5, "Font not supported for PDF subsetting"},
        {7, "A PDF stream object exceeded the implementation size limit"},
        {8, "Data compression error"},
        {9, "I/O error"},
        {10, "noerror"},
        {13, "notimpl"},
        {17, "typecheck"},
        {19, "unmatchedmark"},
        {20, "Unable to create PDF file: Internal error"},
        {25, "Unable to create PDF file: Internal error"},
        {-1, "Unable to create PDF file: Internal error"},
    };
    for (auto [code, message] : cases) {
        const CPDFException e(code);
        EXPECT_EQ(e.GetErrorMessage(), QString::fromLatin1(message)) << code;
        EXPECT_STREQ(e.what(), message);
    }
    // The text argument goes in front of the message, followed by a colon and a space. The
    // accented letter shows that a name outside ASCII comes through unchanged.
    const CPDFException named(4, QStringLiteral("DejaVu Sans \u00C9"));
    EXPECT_EQ(named.GetErrorMessage(), QStringLiteral("DejaVu Sans \u00C9: Font not supported for PDF embedding"));
    try {
        ThrowPDFException(6, QStringLiteral("Arial"));
    } catch (const CException& e) {
        EXPECT_EQ(e.GetErrorMessage(), QStringLiteral("Arial: Font PDF embedding was unsuccessful"));
    }
}

TEST(PDFMemFile, BigAndLittleEndian)
{
    CPDFMemFile file;
    file.WriteU16(0x1234);
    file.WriteU32(0xA1B2C3D4);
    // The flag acts on later writes only: 0x1234 was stored as 12 34 before the switch and is
    // stored as 34 12 after it.
    file.m_bBigEndian = false;
    file.WriteU16(0x1234);
    file.WriteU32(0xA1B2C3D4);
    file.WriteU8(0x7F);
    // 2 + 4 + 2 + 4 + 1 bytes make 13, so three zero bytes are added to reach 16.
    file.PadTo4();
    EXPECT_EQ(file.GetSize(), 16u);
    EXPECT_EQ(file.GetBuffer().toHex(), "1234a1b2c3d43412d4c3b2a17f000000");

    // Reading begins at the first byte although writing has reached the end. The bytes carry no
    // mark of their order, so the flag must be switched at the same points as during writing.
    file.m_bBigEndian = true;
    EXPECT_EQ(file.ReadU16(), 0x1234);
    EXPECT_EQ(file.ReadU32(), 0xA1B2C3D4u);
    file.m_bBigEndian = false;
    EXPECT_EQ(file.ReadU16(), 0x1234);
    EXPECT_EQ(file.ReadU32(), 0xA1B2C3D4u);
    EXPECT_EQ(file.ReadU8(), 0x7F);
    EXPECT_EQ(file.GetRemaining(), 3u);

    const QByteArray bytes = file.Detach();
    EXPECT_EQ(bytes.size(), 16);
    EXPECT_EQ(file.GetSize(), 0u);
}

TEST(PDFMemFile, ReadsPastTheEndThrowTheSetError)
{
    const std::uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    CPDFMemFile file;
    file.Attach(data, sizeof(data));
    // The pointer leads into the attached array itself, not to a copy. The position is now 2, with
    // four bytes left.
    EXPECT_EQ(file.ReadPointer(2), data);
    // Added to position 2, the first two sizes wrap round to 1 and 0, so a test of position plus
    // size against the end would let them pass. The third stays huge without wrapping, and 5 is
    // just one more than the four bytes left.
    const std::size_t huge[] = {std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::size_t>::max() - 1,
                                std::numeric_limits<std::size_t>::max() - 3, 5};
    for (std::size_t n : huge) {
        try {
            file.ReadPointer(n);
            ADD_FAILURE() << n;
        } catch (const CPDFException& e) {
            // Until SetReadError is called, a failed read reports PDFERR_IO with no text.
            EXPECT_EQ(e.m_nCode, PDFERR_IO);
            EXPECT_TRUE(e.m_strText.isEmpty());
        }
        EXPECT_EQ(file.GetPosition(), 2u);
    }
    file.SetReadError(PDFERR_FONT_SUBSET, QStringLiteral("Font"));
    // Only correct if the failed reads moved nothing: bytes 3 to 6 are still there, and they are
    // read in big-endian order without the flag being set.
    EXPECT_EQ(file.ReadU32(), 0x03040506u);
    try {
        file.ReadU16();
        ADD_FAILURE();
    } catch (const CPDFException& e) {
        EXPECT_EQ(e.GetErrorMessage(), QStringLiteral("Font: Font not supported for PDF subsetting"));
    }
    EXPECT_THROW(file.ReadU8(), CPDFException);
    // An attached buffer is for reading only.
    EXPECT_THROW(file.WriteU8(1), CPDFException);
}

TEST(PDFFile, CountsBytesAcrossTheBuffer)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CPDFFile file(buffer);
    QByteArray expected;
    // Pieces run from 2 to 16 bytes, so their ends fall at shifting offsets, and a piece that
    // straddles the end of a buffer must not lose or repeat bytes.
    for (int i = 0; i < 1000; ++i) {
        const QByteArray piece = QByteArray::number(i) + QByteArray(i % 13, 'x') + '\n';
        file.Write(piece);
        expected += piece;
    }
    file.Write(QByteArray(10000, 'y'));
    expected += QByteArray(10000, 'y');
    // Taken before Close, so the count must include bytes that have not reached the device yet.
    EXPECT_EQ(file.GetCount(), static_cast<std::uint64_t>(expected.size()));
    file.Close();
    EXPECT_EQ(bytes, expected);
    EXPECT_FALSE(file.IsOpen());
}

TEST(PDFFile, DeviceErrorIsAFileException)
{
    QFile full(QStringLiteral("/dev/full"));
    // Unbuffered keeps QFile from holding the data back itself, so the device's refusal shows up
    // at the write that caused it.
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    CPDFFile file(full);
    // Write and Close stand in one block because the error may surface in either, depending on how
    // much is buffered first.
    EXPECT_THROW(
        {
            file.Write(QByteArray(5000, 'z'));
            file.Close();
        },
        CFileException);

    // Abort drops what is buffered.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the file's life before the check, so its destructor must not write
        // the dropped bytes either.
        CPDFFile aborted(buffer);
        aborted.Write("partial");
        aborted.Abort();
    }
    EXPECT_TRUE(bytes.isEmpty());
}
