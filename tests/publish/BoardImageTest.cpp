// Board images without a window: the margin and resolution texts, the sizes
// (a huge board is refused before any integer overflows), the suggested file
// name, the rendering (white margin, ink in the board, the resolution in the
// image) and saving through a temporary file; and the validation upload's
// form, boundary and reply rewriting.

#include "TestSupport.h"

#include "document/AppServices.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "publish/BoardImage.h"
#include "publish/HtmlDocument.h"
#include "publish/ValidationUpload.h"
#include "view/QuorvelView.h"
#include "view/ViewDocumentHost.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <unistd.h>

namespace {

// Whether a pixel is paper white.
class BoardImageRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CAppServices::Current().LoadColorSettings(false);
        doc = std::make_unique<CQuorvelDoc>();
        ASSERT_TRUE(doc->OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/Schiphol.pbn"))));
        view = std::make_unique<CQuorvelView>(*doc);
        view->OnInitialUpdate();
    }

    CViewDocumentHost host;
    ScopedDocumentHost hostScope{host};
    CRecordingReporter reporter;
    QTemporaryDir dir;
    std::unique_ptr<CQuorvelDoc> doc;
    std::unique_ptr<CQuorvelView> view;
};

} // namespace

TEST(BoardImage, MarginText)
{
    const struct {
        const char* text;
        double value;
        bool valid;
    } cases[] = {
        {".", 0.0, true},        {"3", 3.0, true},      {"3.5", 0.0, false}, {" 0.5", 0.5, true},
        {"0.5 ", 0.5, true},     {"0.5x", 0.0, false},  {"nan", 0.0, false}, {"inf", 0.0, false},
        {"-0.1", 0.0, false},    {"", 0.0, false},      {"0,5", 0.0, false}, {".25", 0.25, true},
        {"1e0", 1.0, true},      {"0x1", 0.0, false},   {"+2", 2.0, true},   {"3.0000001", 0.0, false},
        {"0.25\xC2\xA0", 0.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        bool valid = !c.valid;
        EXPECT_DOUBLE_EQ(CBoardImage::GetMargin(QString::fromUtf8(c.text), &valid), c.value);
        EXPECT_EQ(valid, c.valid);
        // Without a validity asked for, the same value.
        EXPECT_DOUBLE_EQ(CBoardImage::GetMargin(QString::fromUtf8(c.text), nullptr), c.value);
    }
    // A comma locale changes nothing: the point is the decimal sign.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        bool valid = false;
        EXPECT_DOUBLE_EQ(CBoardImage::GetMargin(QStringLiteral("0.75"), &valid), 0.75);
        EXPECT_TRUE(valid);
        EXPECT_FALSE((CBoardImage::GetMargin(QStringLiteral("0,75"), &valid), valid));
    }
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(CBoardImage::GetPpi(QStringLiteral("300")), 300);
    EXPECT_EQ(CBoardImage::GetPpi(QStringLiteral("x")), 0);
}

TEST(BoardImage, Sizes)
{
    // 5.5 by 4 inches at a 600 dpi printer, a quarter inch of margin, 96 PPI.
    const CImageSizes sizes = CBoardImage::ComputeSizes(CSize{3300, 2400}, CDpi{600, 600}, 0.25, 96);
    EXPECT_EQ(sizes.tenthsX, 60);
    EXPECT_EQ(sizes.tenthsY, 45);
    EXPECT_EQ(sizes.pixelsX, 576);
    EXPECT_EQ(sizes.pixelsY, 432);
    EXPECT_EQ(sizes.marginPixels, 24);
    EXPECT_TRUE(sizes.fits);
    // Halves go up: 0.125 in at 100 PPI is 12.5 pixels.
    EXPECT_EQ(CBoardImage::ComputeSizes(CSize{600, 600}, CDpi{600, 600}, 0.125, 100).marginPixels, 13);

    // The zoom is the integer part of the percentage.
    EXPECT_EQ(CBoardImage::ZoomFor(300, 96), 312);
    EXPECT_EQ(CBoardImage::ZoomFor(96, 96), 100);
    EXPECT_EQ(CBoardImage::ZoomFor(72, 96), 75);

    // Too large: one side over 32767 pixels, or over 256 MiB, or a board
    // whose pixel count passes every integer; never an overflow.
    const struct {
        CSize extent;
        double margin;
        int ppi;
        bool fits;
    } limits[] = {
        {CSize{600 * 54, 600}, 0.0, 600, true},             // 32400 wide, 600 high
        {CSize{600 * 55, 600}, 0.0, 600, false},            // 33000 wide
        {CSize{600 * 20, 600 * 20}, 0.0, 600, false},        // 12000 square: 549 MiB
        {CSize{600 * 13, 600 * 13}, 0.0, 600, true},         // 7800 square: 232 MiB
        {CSize{2'000'000'000, 2'000'000'000}, 3.0, 600, false},
        {CSize{0, 0}, 0.0, 96, false},                      // no pixels at all
    };
    for (const auto& c : limits) {
        SCOPED_TRACE(c.extent.cx);
        const CImageSizes s = CBoardImage::ComputeSizes(c.extent, CDpi{600, 600}, c.margin, c.ppi);
        EXPECT_EQ(s.fits, c.fits);
        EXPECT_GE(s.pixelsX, 0);
    }

    // The preview stretches unless shown at pixel size or at the screen's resolution.
    EXPECT_FALSE(CBoardImage::PreviewStretches(false, 96, CDpi{96, 96}));
    EXPECT_FALSE(CBoardImage::PreviewStretches(true, 300, CDpi{96, 96}));
    EXPECT_TRUE(CBoardImage::PreviewStretches(false, 300, CDpi{96, 96}));
    EXPECT_TRUE(CBoardImage::PreviewStretches(false, 96, CDpi{96, 120}));
}

TEST(BoardImage, FileNames)
{
    EXPECT_EQ(CBoardImage::SuggestedFileName(QStringLiteral("/x/Club Night.pbn"), QStringLiteral("3/4: Hand.")),
              QStringLiteral("Club Night-34 Hand"));
    EXPECT_EQ(CBoardImage::SuggestedFileName(QStringLiteral("/x/a.b.pbn"), QStringLiteral("  7 ")),
              QStringLiteral("a.b-  7"));
    EXPECT_EQ(CBoardImage::SuggestedFileName(QString(), QStringLiteral("<>:\"/\\|?*. ")), QStringLiteral("Untitled"));
    // The extension is the file name's, never a dot in a folder.
    const struct {
        const char* path;
        const char* extension;
        int filter;
    } paths[] = {
        {"/home/a.b/picture", "", 0},  {"/home/a/b.JPG", "JPG", 2}, {"/home/a/b.bmp", "bmp", 1},
        {"/home/a.jpg/b", "", 0},      {"/home/a/b.tiff", "tiff", 0}, {"", "", 0},
    };
    for (const auto& c : paths) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CBoardImage::FileExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.extension));
        EXPECT_EQ(CBoardImage::FilterIndexOf(QString::fromUtf8(c.path)), c.filter);
    }
}

// The margin is white all round and the board leaves ink inside it, at the
// screen's resolution and at the printer's: a board drawn larger than it
// measures would run into the bottom margin and be cut.
TEST_F(BoardImageRender, WhiteMarginInkInTheBoard)
{
    CBoardImage image(*view);
    const CSize extent = image.BoardExtent();
    ASSERT_GT(extent.cx, 0);
    ASSERT_GT(extent.cy, 0);
    for (const int ppi : {96, 300, 600}) {
        SCOPED_TRACE(ppi);
        const CImageSizes sizes = image.ComputeSizes(0.25, ppi);
        const QImage picture = image.Render(sizes, true);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.format(), QImage::Format_RGB32);
        EXPECT_EQ(picture.width(), sizes.pixelsX);
        EXPECT_EQ(picture.height(), sizes.pixelsY);
        EXPECT_EQ(picture.dotsPerMeterX(), int(std::lround(ppi / 0.0254)));
        const int m = sizes.marginPixels;
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        int ink = 0;
        int lowest = -1;
        for (int y = 0; y < rgb.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < rgb.width(); ++x) {
                if ((line[x] & 0xFFFFFF) == 0xFFFFFF)
                    continue;
                const bool inMargin = x < m - 1 || y < m - 1 || x > rgb.width() - m || y > rgb.height() - m;
                if (inMargin) {
                    lowest = std::max(lowest, y);
                    continue;
                }
                ++ink;
            }
        }
        EXPECT_EQ(lowest, -1) << "ink in the margin down to row " << lowest << " of " << rgb.height();
        EXPECT_GT(ink, 500);
    }
    // The view's state comes back as it was.
    EXPECT_EQ(view->m_nZoom, 100);

    // Twice the resolution: twice the pixels, the same inches.
    const CImageSizes sizes = image.ComputeSizes(0.25, 96);
    const CImageSizes twice = image.ComputeSizes(0.25, 192);
    EXPECT_EQ(twice.tenthsX, sizes.tenthsX);
    EXPECT_NEAR(double(twice.pixelsX), 2.0 * sizes.pixelsX, 1.0);
    const QImage large = image.Render(twice, false);
    ASSERT_FALSE(large.isNull());
    EXPECT_EQ(large.dotsPerMeterY(), 7559);

    // Refused sizes give no image.
    CImageSizes huge = sizes;
    huge.fits = false;
    EXPECT_TRUE(image.Render(huge, true).isNull());
}

TEST_F(BoardImageRender, SaveEachFormatAndKeepTheOldFileOnFailure)
{
    CBoardImage image(*view);
    const QImage picture = image.Render(image.ComputeSizes(0.1, 150), true);
    ASSERT_FALSE(picture.isNull());
    const struct {
        CBoardImage::EFormat format;
        const char* name;
        const char* readAs;
    } formats[] = {{CBoardImage::PNG, "b.png", "png"}, {CBoardImage::BMP, "b.bmp", "bmp"}, {CBoardImage::JPEG, "b.jpg", "jpeg"}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        const QString path = dir.filePath(QLatin1String(f.name));
        EXPECT_EQ(CBoardImage::Save(picture, path, f.format), QString());
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray(f.readAs));
        const QImage back = reader.read();
        EXPECT_EQ(back.size(), picture.size());
        if (f.format != CBoardImage::BMP || back.dotsPerMeterX() != 0) {
            EXPECT_NEAR(back.dotsPerMeterX(), 5906, 1);
        }
    }
    // An unwritable folder: the writer's error, the old bytes kept.
    const QString folder = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/old.png");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old bytes");
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    const QString error = CBoardImage::Save(picture, path, CBoardImage::PNG);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (::geteuid() != 0) {
        EXPECT_FALSE(error.isEmpty());
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old bytes"));
    }
    // A path whose folder is missing fails the same way, whoever runs it.
    EXPECT_FALSE(CBoardImage::Save(picture, dir.filePath(QStringLiteral("none/x.png")), CBoardImage::PNG).isEmpty());
}

// ---- The validation upload's form ----

TEST(ValidationUpload, FormBoundaryAndTimeout)
{
    const QByteArray page = "<html>\r\n<p>12</p>\r\n</html>\r\n";
    // The first pair that is not in the page: "1" + "2" is.
    CScriptedRandomSource random({1, 2, 3, 4});
    const std::optional<QByteArray> boundary = ValidationUpload::ChooseBoundary(page, random);
    ASSERT_TRUE(boundary);
    EXPECT_EQ(*boundary, QByteArray("34"));
    EXPECT_EQ(ValidationUpload::HeaderLine(*boundary), QByteArray("Content-Type: multipart/form-data; boundary=34"));
    EXPECT_EQ(ValidationUpload::Body(*boundary, page),
              QByteArray("--34\r\nContent-Disposition: form-data; name=\"fragment\"\r\n\r\n"
                         "<html>\r\n<p>12</p>\r\n</html>\r\n--34--\r\n"));

    // A thousand collisions: nothing, after exactly a thousand pairs.
    CScriptedRandomSource colliding(std::vector<std::uint32_t>(2000, 1));
    EXPECT_FALSE(ValidationUpload::ChooseBoundary("x11x", colliding));
    EXPECT_EQ(colliding.calls, 2000);
    // A failing source gives up at once.
    CScriptedRandomSource failing;
    EXPECT_FALSE(ValidationUpload::ChooseBoundary(page, failing));

    // T + T / 2 with T at least 30 seconds.
    EXPECT_EQ(ValidationUpload::InactivityTimeoutMs(60, 1000), 45000);
    EXPECT_EQ(ValidationUpload::InactivityTimeoutMs(60, 100000), 150090);
    EXPECT_GT(ValidationUpload::InactivityTimeoutMs(60, qint64(1) << 40), 0);
}

TEST(ValidationUpload, BaseHref)
{
    const struct {
        const char* service;
        const char* reply;
        const char* expected;
    } cases[] = {
        {"https://validator.w3.org/check", "<html><head><title>x</title></head></html>",
         "<html><head><base href=\"https://validator.w3.org/\"><title>x</title></head></html>"},
        {"http://127.0.0.1:8123/check?x=1", "a<head>b<head>c", "a<head><base href=\"http://127.0.0.1:8123/\">b<head>c"},
        {"http://user:pw@host/check", "<head>", "<head><base href=\"http://host/\">"},
        {"https://validator.w3.org/check", "<HEAD> no lower-case head", "<HEAD> no lower-case head"},
        {"https://validator.w3.org/check", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(ValidationUpload::InsertBaseHref(c.reply, QUrl(QString::fromUtf8(c.service))), QByteArray(c.expected));
    }
}

TEST_F(BoardImageRender, ValidationPageIsTheSavedPage)
{
    QByteArray page;
    ASSERT_TRUE(ValidationUpload::WritePage(*view, nullptr, page));
    const QString path = dir.filePath(QStringLiteral("saved.htm"));
    ASSERT_TRUE(CHtmlDocument(*view).SaveHtmlFile(path, nullptr));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(page, saved.readAll());
    EXPECT_TRUE(page.endsWith("</html>\r\n"));
}
