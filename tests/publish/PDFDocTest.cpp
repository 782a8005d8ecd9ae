// The document writer on disk: creation dates in several zones, the file
// identifier recomputed from what the file says, a finished file that qpdf
// accepts, and failures (deflate, write, font, folder) that leave an older
// file exactly as it was.

#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "publish/pdf/PDFDeflate.h"
#include "publish/pdf/PDFDoc.h"
#include "publish/pdf/PDFException.h"
#include "publish/pdf/PDFFont.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

namespace {

// Sets TZ for the lifetime of the object.
class CScopedZone
{
public:
    // The old value is copied into a string because setenv may change or free the storage that
    // getenv points into. m_hadOld is kept apart from the text so that a TZ that was set but empty
    // can be told from one that was not set at all.
    explicit CScopedZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) {
            m_old = old;
            m_hadOld = true;
        }
        setenv("TZ", zone, 1);
        // The C library caches the zone rules, so the new TZ is read again here, before any local
        // time is worked out.
        tzset();
    }
    // Puts the earlier zone back, or removes TZ if there was none, and reloads the rules so that
    // later tests in the same process don't format dates in this zone.
    ~CScopedZone()
    {
        if (m_hadOld)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_old;
    bool m_hadOld = false;
};

// A file that cannot be opened gives the same empty array as an empty file. Comparing the result
// with non-empty old content therefore fails in both cases.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this helper only, so the calling test goes on after a failed open. The
// QFile destructor closes the file, and the bytes are flushed by the time the caller continues.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

struct CRun {
    // Stays at -1 when the tool did not run to a normal end, so a comparison with 0 fails as well.
    int exitCode = -1;
    QByteArray out;
};

// Runs a tool to its end and gathers its exit code and output. A tool that is not installed,
// crashes or needs more than 60 seconds is recorded as a test failure rather than skipped. A
// non-zero exit code is not a failure here; the caller judges it.
CRun RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program.toStdString() << " did not run";
        return {};
    }
    // Standard error is appended to standard output, so a failed expectation can print the tool's
    // complaints too.
    return {process.exitCode(), process.readAllStandardOutput() + process.readAllStandardError()};
}

// The file names in a folder: nothing partial may be left beside the target.
QStringList FolderEntries(const QString& folder)
{
    // Hidden files are listed as well, since a temporary file may have a name that starts with a
    // dot.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

constexpr std::time_t kMidsummer = 1719835200; // 2024-07-01 12:00:00 UTC

} // namespace

// Formats one fixed instant under several zones. TZ strings count hours west of Greenwich as
// positive, so the sign in the date is the opposite one: "IST-5:30" is 12:00 + 5:30 = 17:30 with
// "+05'30'", and "NST3:30" is 08:30 with "-03'30'". The half-hour zones catch code that handles
// whole hours only or loses the sign of the minutes.
TEST(PDFDocTest, CreationDateCarriesTheZoneOffset)
{
    struct Case { const char* zone; const char* date; };
    const Case cases[] = {
        {"UTC", "D:20240701120000Z00'00'"},
        {"CET-1", "D:20240701130000+01'00'"},
        {"EST5", "D:20240701070000-05'00'"},
        {"IST-5:30", "D:20240701173000+05'30'"},
        {"NST3:30", "D:20240701083000-03'30'"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "D:20240701140000+02'00'"},   // daylight saving in July
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so the zone is restored before the next case sets its
        // own.
        CScopedZone zone(c.zone);
        EXPECT_EQ(CPDFDoc::FormatCreationDate(kMidsummer), QByteArray(c.date)) << c.zone;
    }
}

// The tag is the number written with six base-26 digits, A for 0 up to Z for 25, padded on the
// left with A. For 702 = 1*676 + 1*26 + 0 the last three digits are B, B, A. The largest case,
// 26^5 - 1, has 25 in each of the five lower digits, one step before the first letter would
// change.
TEST(PDFDocTest, SubsetTagsCountOnInBase26)
{
    struct Case { std::uint32_t n; const char* tag; };
    const Case cases[] = {{0, "AAAAAA"}, {1, "AAAAAB"}, {25, "AAAAAZ"}, {26, "AAAABA"}, {27, "AAAABB"},
                          {702, "AAABBA"}, {26u * 26 * 26 * 26 * 26 - 1, "AZZZZZ"}};
    for (const Case& c : cases)
        EXPECT_EQ(CPDFDoc::SubsetTagFor(c.n), QString::fromLatin1(c.tag)) << c.n;

    // Each document counts from 0 by itself, and each call moves the counter on.
    CPDFDoc doc;
    EXPECT_EQ(doc.NextSubsetTag(), QStringLiteral("AAAAAA"));
    EXPECT_EQ(doc.NextSubsetTag(), QStringLiteral("AAAAAB"));
    // With subsetting off the tag is empty, even though this document has already handed out two.
    doc.m_bSubsetFonts = false;
    EXPECT_TRUE(doc.NextSubsetTag().isEmpty());
}

// Writes a document without pages and checks its bytes. Zone, time and path are all fixed or known
// to the test, which makes the date and the MD5 identifier predictable.
TEST(PDFDocTest, EmptyDocumentIsCompleteAndItsIdentifierRecomputes)
{
    CScopedZone zone("IST-5:30");
    CRecordingReporter reporter;
    QTemporaryDir folder;
    // The blank and the letter outside ASCII make the path bytes in the identifier depend on the
    // encoding used for hashing.
    const QString path = folder.filePath(QStringLiteral("Empty \u00C5r.pdf"));
    CPDFDoc doc;
    // Replaces the current time, which would otherwise make the expected date and identifier
    // change with each run.
    doc.m_tNow = kMidsummer;
    doc.Open(path, 8.5, 11);
    doc.SetInfo("Creator", QStringLiteral("Quorvel Version 6.0"));
    doc.SetInfo("Producer", QStringLiteral("Quorvel Version 6.0"));
    ASSERT_TRUE(doc.Close());
    EXPECT_TRUE(doc.Close());    // a second close finds nothing more to do
    EXPECT_TRUE(reporter.messages.empty());

    const QByteArray pdf = ReadAll(path);
    ASSERT_TRUE(pdf.startsWith("%PDF-1.6\n%\xD2\xD3\xB4\xB9\r\n"));
    EXPECT_TRUE(pdf.contains("1 0 obj\n<<\n/Type /Catalog\n/Pages 2 0 R\n>>\nendobj\n"));
    // The header takes 9 + 5 + 2 = 16 bytes: the version line, the percent sign with four high
    // bytes, and CR LF. The first object follows directly, and the cross-reference entry checked
    // below must name the same offset.
    EXPECT_EQ(pdf.indexOf("1 0 obj"), 16);
    // The page size is in points, 72 to the inch: 8.5 * 72 = 612 and 11 * 72 = 792.
    EXPECT_TRUE(pdf.contains("/Kids []\n/MediaBox [0 792 612 0]\n"));
    EXPECT_TRUE(pdf.contains("/Count 0\n"));
    EXPECT_TRUE(pdf.contains("xref\n0 3\n0000000000 65535 f \n0000000016 00000 n \n"));
    EXPECT_TRUE(pdf.endsWith("%%EOF\n"));
    // qpdf returns 0 only when it has neither errors nor warnings, so this also covers offsets and
    // structure that the text checks above do not reach.
    const CRun check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();

    // The identifier: MD5 of the date, the path in UTF-16LE, the 16 header
    // bytes as a 32-bit count, and the Info values as written.
    const QByteArray date = "D:20240701173000+05'30'";
    EXPECT_TRUE(pdf.contains("/CreationDate (" + date + ")"));
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(date);
    const QString absolute = QDir(folder.path()).absoluteFilePath(QStringLiteral("Empty \u00C5r.pdf"));
    // Each UTF-16 unit goes in low byte first, whatever the byte order of the machine: U+00C5
    // becomes C5 00.
    for (const QChar ch : absolute) {
        const char unit[2] = {static_cast<char>(ch.unicode() & 0xFF), static_cast<char>(ch.unicode() >> 8)};
        md5.addData(QByteArrayView(unit, 2));
    }
    // The length is given explicitly because the bytes contain zeros, at which a plain C string
    // would end. 0x10 is the 16 header bytes, low byte first.
    md5.addData(QByteArrayView("\x10\0\0\0", 4));
    // The values are hashed with their parentheses, Creator and Producer first and the date last.
    // Another order gives another identifier.
    md5.addData(QByteArray("(Quorvel Version 6.0)(Quorvel Version 6.0)(" + date + ")"));
    const QByteArray hex = md5.result().toHex().toUpper();
    EXPECT_TRUE(pdf.contains("/ID [<" + hex + "> <" + hex + ">]")) << pdf.toStdString();
}

// Builds two pages and lets separate programs read them back, so that a mistake shared by the
// writer and these tests does not go unnoticed.
TEST(PDFDocTest, PagesFontsAndImagesPassTheOutsideTools)
{
    CRecordingReporter reporter;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("page.pdf"));
    CPDFDoc doc;
    doc.Open(path, 8.27, 11.69);
    doc.NewPage();
    // A logo with a transparent half: it must come out white, not black.
    QImage logo(40, 20, QImage::Format_ARGB32);
    // Qt::transparent is black with alpha 0. Dropping the alpha channel without blending on white
    // would turn this half black.
    logo.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            logo.setPixel(x, y, qRgba(200, 0, 0, 255));
    // The name given here is the one the content stream uses in "/R1 Do"; the two must match.
    doc.AddImage(QStringLiteral("R1"), logo);
    doc.WriteContent("q 200 0 0 100 100 600 cm /R1 Do Q\n");
    doc.NewPage();
    doc.WriteContent("0 0 1 rg 10 10 100 100 re f\n");
    ASSERT_TRUE(doc.Close());
    EXPECT_TRUE(reporter.messages.empty());

    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).exitCode, 0);
    const CRun info = RunTool(QStringLiteral("pdfinfo"), {path});
    EXPECT_TRUE(info.out.contains("Pages:           2")) << info.out.toStdString();
    // 8.27 * 72 = 595.44 and 11.69 * 72 = 841.68. The expected 841 shows that the size is cut down
    // to whole points, not rounded to 842.
    EXPECT_TRUE(info.out.contains("595 x 841 pts")) << info.out.toStdString();
    const CRun list = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    EXPECT_TRUE(QString::fromUtf8(list.out).contains(QRegularExpression(QStringLiteral("image\\s+40\\s+20\\s+rgb\\s+3\\s+8"))))
        << list.out.toStdString();
    const QString prefix = folder.filePath(QStringLiteral("img"));
    ASSERT_EQ(RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), path, prefix}).exitCode, 0);
    // pdfimages numbers its output from 000 and adds that to the prefix.
    const QImage extracted(prefix + QStringLiteral("-000.png"));
    ASSERT_FALSE(extracted.isNull());
    // Column 5 lies in the opaque left half, x 0 to 19, and column 35 in the transparent right
    // half. The colours must match exactly, so the image has to be stored without loss.
    EXPECT_EQ(extracted.pixelColor(5, 5), QColor(200, 0, 0));
    EXPECT_EQ(extracted.pixelColor(35, 5), QColor(Qt::white));
}

// Each of the first three blocks rewrites the old file and uses its own reporter, so messages and
// content from one failure cannot hide another.
TEST(PDFDocTest, FailuresLeaveTheOldFileAsItWas)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("old.pdf"));
    const QByteArray old = "%PDF-1.4 an older export\n";

    // Deflate fails while the trailer is written.
    {
        WriteAll(path, old);
        CRecordingReporter reporter;
        SetPdfDeflateCallForTesting([](z_stream_s*, int) { return Z_STREAM_ERROR; });
        CPDFDoc doc;
        doc.Open(path, 8.5, 11);
        doc.NewPage();
        doc.WriteContent("0 0 m 10 10 l S\n");
        const bool closed = doc.Close();
        // The replacement is global, so it is removed before the checks: a failed ASSERT below
        // returns at once and would leave deflate broken for later tests.
        SetPdfDeflateCallForTesting(nullptr);
        EXPECT_FALSE(closed);
        EXPECT_TRUE(doc.HasFailed());
        // Must be an ASSERT, because the next line reads the first message.
        ASSERT_EQ(reporter.messages.size(), 1u);
        EXPECT_EQ(reporter.messages[0].text, QStringLiteral("Data compression error"));
        EXPECT_EQ(ReadAll(path), old);
        EXPECT_EQ(FolderEntries(folder.path()), QStringList{QStringLiteral("old.pdf")});
    }

    // The file system refuses the bytes (a file size limit).
    {
        WriteAll(path, old);
        CRecordingReporter reporter;
        CPDFDoc doc;
        doc.Open(path, 8.5, 11);
        doc.NewPage();
        // Uncompressed, the 20000 blanks exceed the 4096-byte limit set below. Deflated they would
        // shrink far under it and the write would succeed.
        doc.m_bCompress = false;
        doc.WriteContent(QByteArray(20000, ' '));
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // Only the soft limit is lowered. The hard limit keeps its value, so the process may raise
        // the soft one again afterwards.
        rlimit limited = saved;
        limited.rlim_cur = 4096;
        // By default SIGXFSZ ends the process. When it is ignored, the write past the limit fails
        // with an error that the writer can handle.
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const bool closed = doc.Close();
        // The limit applies to the whole process, so it is lifted before the checks report
        // anything.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_FALSE(closed);
        EXPECT_EQ(reporter.messages.size(), 1u);
        EXPECT_EQ(ReadAll(path), old);
        EXPECT_EQ(FolderEntries(folder.path()), QStringList{QStringLiteral("old.pdf")});
    }

    // A font that cannot be used ends the export with an exception; the
    // document is then dropped, never finished.
    {
        WriteAll(path, old);
        CRecordingReporter reporter;
        {
            // The inner scope destroys the document, without a Close, before the folder is
            // inspected.
            CPDFDoc doc;
            doc.Open(path, 8.5, 11);
            doc.NewPage();
            CPDFFontRequest request;
            request.m_strFaceName = QStringLiteral("Broken");
            request.m_strPath = path;   // not a font
            try {
                doc.AddFont(request);
                ADD_FAILURE() << "a file that is no font was accepted";
            } catch (const CPDFException& e) {
                EXPECT_EQ(e.m_nCode, PDFERR_FONT_USE);
                EXPECT_EQ(e.GetErrorMessage(), QStringLiteral("Broken: Font not supported for PDF use"));
            }
        }
        EXPECT_TRUE(reporter.messages.empty());   // the caller reports the exception, once
        EXPECT_EQ(ReadAll(path), old);
        EXPECT_EQ(FolderEntries(folder.path()), QStringList{QStringLiteral("old.pdf")});
    }

    // A folder that does not exist: a file exception, nothing made.
    {
        CPDFDoc doc;
        // After the failed Open the object counts as not open, so NewPage must throw as well.
        EXPECT_THROW(doc.Open(folder.filePath(QStringLiteral("missing/out.pdf")), 8.5, 11), CFileException);
        EXPECT_FALSE(doc.IsOpen());
        EXPECT_THROW(doc.NewPage(), CPDFException);
    }
}

TEST(PDFDocTest, ContentNeedsAPageAndResourcesNeedAnOpenDocument)
{
    CPDFDoc doc;
    EXPECT_THROW(doc.WriteContent("q\n"), CPDFException);
    EXPECT_THROW(doc.FindFont(QStringLiteral("F1")), CPDFException);
    QTemporaryDir folder;
    doc.Open(folder.filePath(QStringLiteral("a.pdf")), 8.5, 11);
    // Written out instead of EXPECT_THROW so that the error code can be checked too.
    try {
        doc.WriteContent("q\n");
        ADD_FAILURE() << "content without a page";
    } catch (const CPDFException& e) {
        EXPECT_EQ(e.m_nCode, PDFERR_CREATE);
    }
    EXPECT_THROW(doc.FindFont(QStringLiteral("F1")), CPDFException);
    // Ends the open document without finishing it; no file may appear under the target name.
    doc.Abandon();
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("a.pdf"))));
}
