// The document writer on disk: creation dates in several zones, the file
// identifier recomputed from what the file says, a finished file that qpdf
// accepts, and failures (deflate, write, font, folder) that leave an older
// file exactly as it was.

#include "FileSizeLimit.h"
#include "FontBuilder.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdf/PDFDeflate.h"
#include "pdf/PDFDoc.h"
#include "pdf/PDFException.h"
#include "pdf/PDFFont.h"
#include "platform/Exceptions.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets TZ for the lifetime of the object.
class CScopedZone
{
public:
    explicit CScopedZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) {
            m_old = old;
            m_hadOld = true;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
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

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

struct CRun {
    int exitCode = -1;
    QByteArray out;
};

CRun RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program.toStdString() << " did not run";
        return {};
    }
    return {process.exitCode(), process.readAllStandardOutput() + process.readAllStandardError()};
}

// The file names in a folder: nothing partial may be left beside the target.
QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A test font of six glyphs for the printable ASCII codes and the extra
// codes, named family, written into the folder; its path.
QString WriteTestFont(const QTemporaryDir& folder, const QString& family,
                      const std::map<std::uint16_t, std::uint16_t>& extra = {})
{
    std::vector<QByteArray> outlines;
    for (int i = 1; i <= 6; ++i)
        outlines.push_back(SimpleGlyph(10 * i, 300));
    std::map<std::uint16_t, std::uint16_t> codes = extra;
    for (std::uint16_t c = 0x20; c < 0x7F; ++c)
        codes[c] = static_cast<std::uint16_t>(1 + c % 6);
    CFontBuilder builder = CFontBuilder::Basic(outlines, codes);
    builder.Set("name", FamilyNameTable(family));
    const QString path = folder.filePath(QStringLiteral("club.ttf"));
    WriteAll(path, builder.Build());
    return path;
}

// The bytes this process holds open in files of the folder that have no
// name there (unnamed, or removed while open): where finished pages wait.
qint64 UnnamedBytesIn(const QString& folder)
{
    const QString prefix = QFileInfo(folder).canonicalFilePath() + u'/';
    qint64 total = 0;
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& fd : fds) {
        const QByteArray link = QFile::encodeName(QStringLiteral("/proc/self/fd/") + fd);
        char target[4096];
        const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        const QString name = QFile::decodeName(QByteArray(target, length));
        struct stat info {};
        if (name.startsWith(prefix) && name.endsWith(QStringLiteral(" (deleted)")) && ::stat(link.constData(), &info) == 0)
            total += info.st_size;
    }
    return total;
}

// Every in-use entry of the file's cross-reference table points at its
// object's "n g obj" line.
void ExpectOffsetsPointAtTheirObjects(const QByteArray& pdf)
{
    const qsizetype start = pdf.lastIndexOf("startxref\n");
    ASSERT_GE(start, 0);
    const qsizetype xref = pdf.mid(start + 10).split('\n').value(0).toLongLong();
    ASSERT_TRUE(pdf.mid(xref).startsWith("xref\n0 "));
    const QList<QByteArray> lines = pdf.mid(xref).split('\n');
    const int count = lines.value(1).mid(2).toInt();
    ASSERT_GT(count, 1);
    for (int i = 1; i < count; ++i) {
        const QByteArray& line = lines.value(i + 2);
        if (!line.endsWith(" n "))
            continue;
        const qsizetype offset = line.left(10).toLongLong();
        EXPECT_TRUE(pdf.mid(offset).startsWith(QByteArray::number(i) + " 0 obj\n")) << "object " << i;
    }
}

constexpr std::time_t kMidsummer = 1719835200; // 2024-07-01 12:00:00 UTC

} // namespace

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
        CScopedZone zone(c.zone);
        EXPECT_EQ(CPDFDoc::FormatCreationDate(kMidsummer), QByteArray(c.date)) << c.zone;
    }
}

TEST(PDFDocTest, SubsetTagsCountOnInBase26)
{
    struct Case { std::uint32_t n; const char* tag; };
    const Case cases[] = {{0, "AAAAAA"}, {1, "AAAAAB"}, {25, "AAAAAZ"}, {26, "AAAABA"}, {27, "AAAABB"},
                          {702, "AAABBA"}, {26u * 26 * 26 * 26 * 26 - 1, "AZZZZZ"}};
    for (const Case& c : cases)
        EXPECT_EQ(CPDFDoc::SubsetTagFor(c.n), QString::fromLatin1(c.tag)) << c.n;

    CPDFDoc doc;
    EXPECT_EQ(doc.NextSubsetTag(), QStringLiteral("AAAAAA"));
    EXPECT_EQ(doc.NextSubsetTag(), QStringLiteral("AAAAAB"));
    doc.m_bSubsetFonts = false;
    EXPECT_TRUE(doc.NextSubsetTag().isEmpty());
}

TEST(PDFDocTest, EmptyDocumentIsCompleteAndItsIdentifierRecomputes)
{
    CScopedZone zone("IST-5:30");
    CRecordingReporter reporter;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Empty \u00C5r.pdf"));
    CPDFDoc doc;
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
    EXPECT_EQ(pdf.indexOf("1 0 obj"), 16);
    EXPECT_TRUE(pdf.contains("/Kids []\n/MediaBox [0 792 612 0]\n"));
    EXPECT_TRUE(pdf.contains("/Count 0\n"));
    EXPECT_TRUE(pdf.contains("xref\n0 3\n0000000000 65535 f \n0000000016 00000 n \n"));
    EXPECT_TRUE(pdf.endsWith("%%EOF\n"));
    const CRun check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();

    // The identifier: MD5 of the date, the path in UTF-16LE, the 16 header
    // bytes as a 32-bit count, and the Info values as written.
    const QByteArray date = "D:20240701173000+05'30'";
    EXPECT_TRUE(pdf.contains("/CreationDate (" + date + ")"));
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(date);
    const QString absolute = QDir(folder.path()).absoluteFilePath(QStringLiteral("Empty \u00C5r.pdf"));
    for (const QChar ch : absolute) {
        const char unit[2] = {static_cast<char>(ch.unicode() & 0xFF), static_cast<char>(ch.unicode() >> 8)};
        md5.addData(QByteArrayView(unit, 2));
    }
    md5.addData(QByteArrayView("\x10\0\0\0", 4));
    md5.addData(QByteArray("(Quorvel Version 6.0)(Quorvel Version 6.0)(" + date + ")"));
    const QByteArray hex = md5.result().toHex().toUpper();
    EXPECT_TRUE(pdf.contains("/ID [<" + hex + "> <" + hex + ">]")) << pdf.toStdString();
}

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
    logo.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            logo.setPixel(x, y, qRgba(200, 0, 0, 255));
    doc.AddImage(QStringLiteral("R1"), logo);
    doc.WriteContent("q 200 0 0 100 100 600 cm /R1 Do Q\n");
    doc.NewPage();
    doc.WriteContent("0 0 1 rg 10 10 100 100 re f\n");
    ASSERT_TRUE(doc.Close());
    EXPECT_TRUE(reporter.messages.empty());

    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).exitCode, 0);
    const CRun info = RunTool(QStringLiteral("pdfinfo"), {path});
    EXPECT_TRUE(info.out.contains("Pages:           2")) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("595 x 841 pts")) << info.out.toStdString();
    const CRun list = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    EXPECT_TRUE(QString::fromUtf8(list.out).contains(QRegularExpression(QStringLiteral("image\\s+40\\s+20\\s+rgb\\s+3\\s+8"))))
        << list.out.toStdString();
    const QString prefix = folder.filePath(QStringLiteral("img"));
    ASSERT_EQ(RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), path, prefix}).exitCode, 0);
    const QImage extracted(prefix + QStringLiteral("-000.png"));
    ASSERT_FALSE(extracted.isNull());
    EXPECT_EQ(extracted.pixelColor(5, 5), QColor(200, 0, 0));
    EXPECT_EQ(extracted.pixelColor(35, 5), QColor(Qt::white));
}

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
        SetPdfDeflateCallForTesting(nullptr);
        EXPECT_FALSE(closed);
        EXPECT_TRUE(doc.HasFailed());
        ASSERT_EQ(reporter.messages.size(), 1u);
        EXPECT_EQ(reporter.messages[0].text, QStringLiteral("Data compression error"));
        EXPECT_EQ(ReadAll(path), old);
        EXPECT_EQ(FolderEntries(folder.path()), QStringList{QStringLiteral("old.pdf")});
    }

    // The file system refuses the bytes (a file size limit): while the
    // trailer is written, and when the commit writes out what the file
    // still buffers. Both are a full disk, in those words.
    struct CFullCase {
        const char* name;
        int contentBytes;
        rlim_t limit;
    };
    for (const CFullCase& c : {CFullCase{"while written", 20000, 4096}, CFullCase{"with the last bytes", 3000, 1000}}) {
        SCOPED_TRACE(c.name);
        WriteAll(path, old);
        CRecordingReporter reporter;
        CPDFDoc doc;
        doc.Open(path, 8.5, 11);
        doc.NewPage();
        doc.m_bCompress = false;
        doc.WriteContent(QByteArray(c.contentBytes, ' '));
        bool closed = false;
        {
            const CFileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.Applied());
            closed = doc.Close();
        }
        EXPECT_FALSE(closed);
        ASSERT_EQ(reporter.messages.size(), 1u);
        EXPECT_TRUE(reporter.messages[0].text.startsWith(QStringLiteral("The disk is full while accessing %1.").arg(path)))
            << reporter.messages[0].text.toStdString();
        EXPECT_EQ(ReadAll(path), old);
        EXPECT_EQ(FolderEntries(folder.path()), QStringList{QStringLiteral("old.pdf")});
    }

    // Finished pages go out at once: a disk that fills while they do stops
    // the export at the page that meets it (the caller drops the document),
    // one that fills while they are copied into place fails the close. The
    // old file stays either way, and nothing is left beside it.
    struct CPagesCase {
        const char* name;
        rlim_t limit;
        bool failsAtPage;
    };
    for (const CPagesCase& c : {CPagesCase{"while pages go out", 50000, true},
                                CPagesCase{"while copied into place", 90000, false}}) {
        SCOPED_TRACE(c.name);
        WriteAll(path, old);
        CRecordingReporter reporter;
        CPDFDoc doc;
        doc.m_bCompress = false;
        doc.Open(path, 8.5, 11);
        QString thrown;
        bool closed = false;
        {
            const CFileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.Applied());
            try {
                for (int page = 0; page < 5; ++page) {
                    doc.NewPage();
                    doc.WriteContent(QByteArray(20000, ' '));
                }
                closed = doc.Close();
            } catch (const CFileException& e) {
                thrown = e.GetErrorMessage();
                doc.Abandon();
            }
        }
        EXPECT_FALSE(closed);
        const QString full = QStringLiteral("The disk is full while accessing %1.").arg(path);
        if (c.failsAtPage) {
            EXPECT_TRUE(thrown.startsWith(full)) << thrown.toStdString();
            EXPECT_TRUE(reporter.messages.empty());
        } else {
            EXPECT_TRUE(thrown.isEmpty()) << thrown.toStdString();
            ASSERT_EQ(reporter.messages.size(), 1u);
            EXPECT_TRUE(reporter.messages[0].text.startsWith(full)) << reporter.messages[0].text.toStdString();
        }
        EXPECT_EQ(ReadAll(path), old);
        EXPECT_EQ(FolderEntries(folder.path()), QStringList{QStringLiteral("old.pdf")});
        EXPECT_EQ(UnnamedBytesIn(folder.path()), 0);
    }

    // A font that cannot be used ends the export with an exception; the
    // document is then dropped, never finished.
    {
        WriteAll(path, old);
        CRecordingReporter reporter;
        {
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
        EXPECT_THROW(doc.Open(folder.filePath(QStringLiteral("missing/out.pdf")), 8.5, 11), CFileException);
        EXPECT_FALSE(doc.IsOpen());
        EXPECT_THROW(doc.NewPage(), CPDFException);
    }
}

// A page is final once the next one starts: it and its content, and each
// image when it is entered, wait on the target's disk instead of in memory.
// The font made on the first page is completed at the end with the codes
// of every page; the file comes out in number order all the same.
TEST(PDFDocTest, FinishedPagesWaitOnDiskAndComeBackInNumberOrder)
{
    CRecordingReporter reporter;
    QTemporaryDir folder;
    const QString fontPath = WriteTestFont(folder, QStringLiteral("Club Sans"));
    // Noise, so that its data is larger than the writer's buffer.
    QImage logo(100, 40, QImage::Format_RGB32);
    std::uint32_t seed = 1;
    for (int y = 0; y < logo.height(); ++y) {
        for (int x = 0; x < logo.width(); ++x) {
            seed = seed * 1103515245 + 12345;
            logo.setPixel(x, y, seed >> 8);
        }
    }
    // Finished bytes go through the writer's 4096-byte buffer on their way.
    constexpr qint64 kBuffer = 4096;

    const QString path = folder.filePath(QStringLiteral("pages.pdf"));
    const QByteArray filler = "% " + QByteArray(20000, 'x') + "\n";
    constexpr int kPages = 12;
    constexpr int kImagePage = 5;
    CPDFDoc doc;
    doc.m_bCompress = false;
    doc.Open(path, 8.5, 11);
    QByteArray resource;
    for (int page = 1; page <= kPages; ++page) {
        doc.NewPage();
        EXPECT_GE(UnnamedBytesIn(folder.path()), (page - 1) * filler.size() - kBuffer) << "page " << page;
        if (page == 1) {
            CPDFFontRequest request;
            request.m_strFaceName = QStringLiteral("Club Sans");
            request.m_strPath = fontPath;
            resource = doc.AddFont(request).toLatin1();
        }
        if (page == kImagePage) {
            const qint64 before = UnnamedBytesIn(folder.path());
            doc.AddImage(QStringLiteral("R1"), logo);
            EXPECT_GE(UnnamedBytesIn(folder.path()), before + 100 * 40 * 3 - kBuffer);
            doc.WriteContent("q 300 0 0 100 72 300 cm /R1 Do Q\n");
        }
        doc.m_pCurFont = doc.FindFont(QString::fromLatin1(resource));
        doc.WriteContent("BT /" + resource + " 24 Tf 72 700 Td\n");
        const QByteArray text = "Page " + QByteArray::number(page) + (page == kPages ? "!" : "");
        doc.ShowText(reinterpret_cast<const std::uint8_t*>(text.constData()), static_cast<int>(text.size()), nullptr,
                     nullptr, 1000.0 / 24);
        doc.WriteContent("ET\n" + filler);
    }
    ASSERT_TRUE(doc.Close());
    EXPECT_TRUE(reporter.messages.empty());
    EXPECT_EQ(UnnamedBytesIn(folder.path()), 0);
    EXPECT_EQ(FolderEntries(folder.path()), (QStringList{QStringLiteral("club.ttf"), QStringLiteral("pages.pdf")}));

    const QByteArray pdf = ReadAll(path);
    ExpectOffsetsPointAtTheirObjects(pdf);
    const CRun check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
    EXPECT_FALSE(check.out.contains("WARNING")) << check.out.toStdString();
    // Each page shows its own text, the last page's "!" included (a code
    // only it uses, so the font was completed after every page).
    const QList<QByteArray> pages = RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).out.split('\f');
    ASSERT_GE(pages.size(), kPages);
    for (int page = 1; page <= kPages; ++page) {
        EXPECT_EQ(pages[page - 1].trimmed(), "Page " + QByteArray::number(page) + (page == kPages ? "!" : ""))
            << "page " << page;
    }
    const CRun images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    EXPECT_TRUE(QString::fromUtf8(images.out).contains(
        QRegularExpression(QStringLiteral("\\n\\s*%1\\s+\\d+\\s+image\\s+100\\s+40\\s").arg(kImagePage))))
        << images.out.toStdString();
}

TEST(PDFDocTest, ContentNeedsAPageAndResourcesNeedAnOpenDocument)
{
    CPDFDoc doc;
    EXPECT_THROW(doc.WriteContent("q\n"), CPDFException);
    EXPECT_THROW(doc.FindFont(QStringLiteral("F1")), CPDFException);
    QTemporaryDir folder;
    doc.Open(folder.filePath(QStringLiteral("a.pdf")), 8.5, 11);
    try {
        doc.WriteContent("q\n");
        ADD_FAILURE() << "content without a page";
    } catch (const CPDFException& e) {
        EXPECT_EQ(e.m_nCode, PDFERR_CREATE);
    }
    EXPECT_THROW(doc.FindFont(QStringLiteral("F1")), CPDFException);
    doc.Abandon();
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("a.pdf"))));
}

// Every string the writer emits escapes what its syntax needs: text runs
// with parentheses balanced or not, backslashes, DEL and controls (bytes
// above 127 as they are), document information in Windows-1252 and in
// UTF-16, and font names holding name delimiters. The file passes qpdf and
// reads back as written.
TEST(PDFDocTest, StringsAndNamesEscapeWhatTheirSyntaxNeeds)
{
    CRecordingReporter reporter;
    QTemporaryDir folder;
    const QString fontPath = WriteTestFont(folder, QStringLiteral("Club (Test) #1/Sans"), {{0x00C5, 2}, {0x00F8, 3}});

    const QString path = folder.filePath(QStringLiteral("strings.pdf"));
    CPDFDoc doc;
    doc.m_bCompress = false;
    doc.Open(path, 8.5, 11);
    doc.SetInfo("Title", QStringLiteral("Club (night) \\ )( \u00C5sa"));
    doc.SetInfo("Subject", QStringLiteral("\u0141\u00F3d\u017A ) ( \\"));
    doc.NewPage();
    CPDFFontRequest request;
    request.m_strFaceName = QStringLiteral("Club (Test) #1/Sans");
    request.m_strPath = fontPath;
    const QByteArray resource = doc.AddFont(request).toLatin1();
    doc.m_pCurFont = doc.FindFont(QString::fromLatin1(resource));
    doc.WriteContent("BT /" + resource + " 12 Tf 72 700 Td\n");
    struct CRunCase {
        QByteArray bytes;
        bool adjusted;          // written with position adjustments
        QByteArray written;     // the operator as it must stand in the content
        QString extracted;      // what pdftotext must read, empty: not asked
    };
    const CRunCase runs[] = {
        {"a(b)c", false, "(a(b)c)Tj", QStringLiteral("a(b)c")},
        {")(", false, "(\\)\\()Tj", QStringLiteral(")(")},
        {"x(y", false, "(x\\(y)Tj", QStringLiteral("x(y")},
        {"back\\slash", false, "(back\\\\slash)Tj", QStringLiteral("back\\slash")},
        {"D\x7F\x01\r\nE", false, "(D\\177\\001\\r\\nE)Tj", QString()},
        {"\xC5sa L\xF8v", false, "(\xC5sa L\xF8v)Tj", QStringLiteral("\u00C5sa L\u00F8v")},
        {"(x)", true, "[(\\()83(x\\))83()]TJ", QStringLiteral("(x)")},
    };
    for (const CRunCase& run : runs) {
        const int first[3] = {3, 3, 3};
        const int second[3] = {4, 3, 4};
        doc.ShowText(reinterpret_cast<const std::uint8_t*>(run.bytes.constData()), static_cast<int>(run.bytes.size()),
                     run.adjusted ? first : nullptr, run.adjusted ? second : nullptr, 1000.0 / 12);
        doc.WriteContent("0 -30 Td\n");
    }
    doc.WriteContent("ET\n");
    ASSERT_TRUE(doc.Close());
    EXPECT_TRUE(reporter.messages.empty());

    const QByteArray bytes = ReadAll(path);
    for (const CRunCase& run : runs)
        EXPECT_TRUE(bytes.contains(run.written + "\n")) << run.written.toStdString();
    // Names: every delimiter and blank as #xx.
    EXPECT_TRUE(bytes.contains("/FontFamily /Club#28Test#29#231#2FSans\n")) << bytes.toStdString();

    const CRun check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
    EXPECT_FALSE(check.out.contains("WARNING")) << check.out.toStdString();
    const QString text = QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).out);
    QStringList lines = text.split(u'\n');
    for (const CRunCase& run : runs) {
        if (!run.extracted.isEmpty()) {
            EXPECT_TRUE(lines.contains(run.extracted)) << run.extracted.toStdString() << " in\n" << text.toStdString();
        }
    }
    const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {path}).out);
    auto infoValue = [&](const QString& key) {
        for (const QString& line : info.split(u'\n')) {
            if (line.startsWith(key + u':'))
                return line.mid(key.size() + 1).trimmed();
        }
        return QString();
    };
    EXPECT_EQ(infoValue(QStringLiteral("Title")), QStringLiteral("Club (night) \\ )( \u00C5sa")) << info.toStdString();
    EXPECT_EQ(infoValue(QStringLiteral("Subject")), QStringLiteral("\u0141\u00F3d\u017A ) ( \\")) << info.toStdString();
    const QString fonts = QString::fromUtf8(RunTool(QStringLiteral("pdffonts"), {path}).out);
    EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("\\n[A-Z]{6}\\+Club\\(Test\\)#1/Sans\\s+TrueType\\s"))))
        << fonts.toStdString();
}
