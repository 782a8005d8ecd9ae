/*
 * These tests check how a stream's collected bytes become a dictionary, a body and the closing
 * keyword, with and without compression. Writing also updates the stream's own dictionary, so the
 * tests read Length back from there to cut the body out and inflate it. A replaceable deflate call
 * lets them provoke failures and see that the stream can be written again afterwards. The last
 * test compares the compressor directly with zlib.
 */
#include "PdfTestSupport.h"

#include "pdf/PDFDeflate.h"
#include "pdf/PDFDict.h"
#include "pdf/PDFDoc.h"
#include "pdf/PDFException.h"
#include "pdf/PDFStream.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Replaces zlib's deflate for one test.
class ScopedDeflateCall
{
public:
    // The destructor puts zlib's own deflate back even when the test leaves the scope through an
    // exception, so a failing call can't leak into later tests.
    explicit ScopedDeflateCall(PdfDeflateCall call) { SetPdfDeflateCallForTesting(call); }
    ~ScopedDeflateCall() { SetPdfDeflateCallForTesting(nullptr); }
};

// The bytes between "stream\n" and the end-of-line before "endstream".
QByteArray StreamBody(const QByteArray& written, qsizetype length)
{
    // The marker is 8 bytes long, which is the offset added below. The caller supplies the length,
    // because a compressed body may itself contain newlines or any other byte.
    const qsizetype at = written.indexOf("\nstream\n");
    return at < 0 ? QByteArray() : written.mid(at + 8, length);
}

} // namespace

TEST(PDFStream, UncompressedForms)
{
    struct Case {
        QByteArray data;
        QByteArray written;
    };
    // A newline goes before "endstream" only if the data is not empty and does not already end in
    // one. It is not part of Length: "BT ET" stays 5, and "q\n" stays 2 with nothing added. The
    // last case ends in a carriage return, which does not count as a newline.
    const Case cases[] = {
        {"", "<<\n/Length 0\n>>\nstream\nendstream"},
        {"BT ET", "<<\n/Length 5\n>>\nstream\nBT ET\nendstream"},
        {"q\n", "<<\n/Length 2\n>>\nstream\nq\nendstream"},
        {QByteArray("\0\n\r", 3), "<<\n/Length 3\n>>\nstream\n" + QByteArray("\0\n\r", 3) + "\nendstream"},
    };
    for (const Case& c : cases) {
        CPDFDoc doc;
        doc.m_bCompress = false;
        CPDFStream stream(doc);
        stream.Write(c.data);
        EXPECT_EQ(ValueBytes(stream), c.written) << c.data.toStdString();
        EXPECT_TRUE(stream.IsIndirect());
    }
}

TEST(PDFStream, DeflatedWithFilterAndLengthLast)
{
    CPDFDoc doc;
    CPDFStream stream(doc);
    stream.GetDict().SetInt("Length", 999); // replaced and moved to the end
    stream.GetDict().SetName("Subtype", "Image");
    QByteArray content;
    for (int i = 0; i < 2000; ++i)
        content += "0 0 m 100 100 l S\n";
    // Two writes must add up to one body.
    stream.Write(content.left(10));
    stream.Write(content.mid(10));
    const QByteArray written = ValueBytes(stream);

    ASSERT_TRUE(written.startsWith("<<\n/Subtype /Image\n/Filter /FlateDecode\n/Length ")) << written.left(80).toStdString();
    const int length = stream.GetDict().Lookup("Length")->GetInt();
    // The content is 2000 lines of 18 bytes, 36000 in all, so the deflated body must stay below
    // 3600. GetLength still reports the 36000 bytes before compression.
    EXPECT_LT(length, content.size() / 10);
    EXPECT_EQ(Inflate(StreamBody(written, length)), content);
    EXPECT_EQ(stream.GetLength(), static_cast<std::size_t>(content.size()));

    // The empty stream stays uncompressed, with no Filter.
    CPDFStream empty(doc);
    EXPECT_EQ(ValueBytes(empty), "<<\n/Length 0\n>>\nstream\nendstream");

    // A stream can switch compression off for itself.
    CPDFStream raw(doc);
    raw.SetCompression(false);
    raw.Write("abc");
    EXPECT_EQ(ValueBytes(raw), "<<\n/Length 3\n>>\nstream\nabc\nendstream");
}

TEST(PDFStream, DeflateFailureKeepsTheData)
{
    CPDFDoc doc;
    // The second call reports success without ending the compressed data, which must count as a
    // failure too. The plus signs turn the lambdas into function pointers, so the list has one
    // element type.
    for (PdfDeflateCall call : {+[](z_stream_s*, int) { return Z_STREAM_ERROR; },
                                +[](z_stream_s*, int) { return Z_OK; }, // did not finish
                                +[](z_stream_s*, int) { return Z_BUF_ERROR; }}) {
        CPDFStream stream(doc);
        stream.Write("some content");
        {
            ScopedDeflateCall fail(call);
            try {
                ValueBytes(stream);
                ADD_FAILURE() << "no exception";
            } catch (const CPDFException& e) {
                EXPECT_EQ(e.m_nCode, PDFERR_COMPRESSION);
                EXPECT_EQ(e.GetErrorMessage(), QStringLiteral("Data compression error"));
            }
        }
        EXPECT_EQ(stream.GetData(), "some content");
        // Filter may be set only after deflate has succeeded. Otherwise the dictionary would
        // announce compression for data that is still plain.
        EXPECT_EQ(stream.GetDict().Lookup("Filter"), nullptr);
        // Once deflate works again, the stream writes normally.
        const QByteArray written = ValueBytes(stream);
        EXPECT_EQ(Inflate(StreamBody(written, stream.GetDict().Lookup("Length")->GetInt())), "some content");
    }
}

TEST(PDFStream, DeflateMatchesZlibAtLevel9)
{
    QByteArray data;
    for (int i = 0; i < 5000; ++i)
        data += QByteArray::number(i * 7919 % 1000) + ' ';
    // compressBound gives the largest possible result. compress2 then replaces the size with the
    // real one, to which the buffer is cut.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray expected(static_cast<qsizetype>(size), '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(expected.data()), &size,
                        reinterpret_cast<const Bytef*>(data.constData()), static_cast<uLong>(data.size()), 9),
              Z_OK);
    expected.truncate(static_cast<qsizetype>(size));
    // The bytes must match exactly, so a change of level or of the zlib wrapper shows up here even
    // if the data still inflates correctly.
    EXPECT_EQ(DeflatePdfData(data), expected);
}
