// Board > Image's dialog over a real board: a new resolution renders again
// and is remembered, a bad margin shows its balloon and renders with none,
// each file type saves what it says (read back), a failed save keeps the old
// file, Copy puts the image on the clipboard, a board too large for a bitmap
// is refused with Copy and Save As off, and the preview as the user sees it.

#include "TestSupport.h"

#include "app/dialogs/ImageDialog.h"
#include "document/AppServices.h"
#include "document/LayoutFiles.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "platform/Profile.h"
#include "publish/BoardImage.h"
#include "view/QuorvelView.h"
#include "view/ViewDocumentHost.h"
#include "widgets/Balloon.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QImageReader>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const QString kSection = QStringLiteral("ImageDialog");

// A save dialog that answers with a path and a filter, and records what it
// was asked.
class CImageDialogHost : public CViewDocumentHost
{
public:
    CFileDialogResult RunFileDialog(const CFileDialogRequest& request) override
    {
        requests.push_back(request);
        CFileDialogResult result;
        result.m_bOk = !answer.isEmpty();
        result.m_strPath = answer;
        result.m_nFilterIndex = filter;
        return result;
    }
    QString answer;
    int filter = 0;
    std::vector<CFileDialogRequest> requests;
};

bool IsWhite(QRgb pixel)
{
    return (pixel & 0xFFFFFF) == 0xFFFFFF;
}

class ImageDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CAppServices::Current().LoadColorSettings(false);
        CProfile::DeleteSection(kSection);
        Open(TestDataPath(QStringLiteral("pbn-real/Schiphol.pbn")));
    }
    void TearDown() override { CProfile::DeleteSection(kSection); }

    void Open(const QString& path)
    {
        // The document before goes first: the one alive is the main document.
        view.reset();
        doc.reset();
        doc = std::make_unique<CQuorvelDoc>();
        ASSERT_TRUE(doc->OnOpenDocument(path));
        view = std::make_unique<CQuorvelView>(*doc);
        view->OnInitialUpdate();
    }
    template <class T>
    static T* Control(QWidget& dialog, int id)
    {
        T* control = dialog.findChild<T*>(QString::number(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    static void ChoosePpi(CImageDialog& dialog, const QString& ppi)
    {
        auto* list = Control<QComboBox>(dialog, CImageDialog::IDC_PPI);
        const int index = list->findText(ppi);
        ASSERT_GE(index, 0);
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    static void TypeMargin(CImageDialog& dialog, const QString& text)
    {
        auto* edit = Control<QLineEdit>(dialog, CImageDialog::IDC_MARGIN);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    CImageDialogHost host;
    ScopedDocumentHost hostScope{host};
    CRecordingReporter reporter;
    QTemporaryDir dir;
    std::unique_ptr<CQuorvelDoc> doc;
    std::unique_ptr<CQuorvelView> view;
};

} // namespace

TEST_F(ImageDialogTest, ResolutionRendersAgainAndIsRemembered)
{
    CImageDialog dialog(*view);
    const QSize at96 = dialog.Image().size();
    ASSERT_FALSE(at96.isEmpty());
    EXPECT_EQ(Control<QLineEdit>(dialog, CImageDialog::IDC_MARGIN)->text(), QStringLiteral("0.25"));
    const CImageSizes sizes = CBoardImage(*view).ComputeSizes(0.25, 96);
    EXPECT_EQ(Control<QLineEdit>(dialog, CImageDialog::IDC_PIXELS)->text(),
              QStringLiteral("%1 \u00D7 %2").arg(sizes.pixelsX).arg(sizes.pixelsY));
    EXPECT_EQ(Control<QLineEdit>(dialog, CImageDialog::IDC_INCHES)->text(),
              QString::asprintf("%.1f \u00D7 %.1f", sizes.tenthsX / 10.0, sizes.tenthsY / 10.0));

    ChoosePpi(dialog, QStringLiteral("300"));
    EXPECT_NEAR(dialog.Image().width(), at96.width() * 300.0 / 96, 2);
    EXPECT_EQ(dialog.Image().dotsPerMeterX(), 11811);
    EXPECT_EQ(CProfile::GetString(kSection, QStringLiteral("PPI"), QString()), QStringLiteral("300"));
    // The next dialog starts at the remembered resolution.
    CImageDialog again(*view);
    EXPECT_EQ(Control<QComboBox>(again, CImageDialog::IDC_PPI)->currentText(), QStringLiteral("300"));
    EXPECT_EQ(again.Image().size(), dialog.Image().size());
    EXPECT_TRUE(reporter.messages.empty());
}

TEST_F(ImageDialogTest, BadMarginShowsTheBalloonAndRendersWithoutMargin)
{
    CImageDialog dialog(*view);
    dialog.show();
    TypeMargin(dialog, QStringLiteral("0.5"));
    EXPECT_EQ(CProfile::GetString(kSection, QStringLiteral("Margin"), QString()), QStringLiteral("0.5"));
    const QSize withHalfInch = dialog.Image().size();

    // Pasted whole (typed, "3" and "3." would be good margins on the way).
    Control<QLineEdit>(dialog, CImageDialog::IDC_MARGIN)->setText(QStringLiteral("3.5"));
    CBalloon* balloon = dialog.MarginBalloon();
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_EQ(balloon->text(), QStringLiteral("Incorrect margin\nEnter a number between 0.0 and 3.0"));
    // Rendered with no margin; the setting keeps the last good margin.
    EXPECT_EQ(dialog.Image().width(), withHalfInch.width() - 96);
    EXPECT_EQ(CProfile::GetString(kSection, QStringLiteral("Margin"), QString()), QStringLiteral("0.5"));
    // A lone point is 0, and stored as typed.
    TypeMargin(dialog, QStringLiteral("."));
    EXPECT_FALSE(balloon->isVisible());
    EXPECT_EQ(dialog.Image().width(), withHalfInch.width() - 96);
    EXPECT_EQ(CProfile::GetString(kSection, QStringLiteral("Margin"), QString()), QStringLiteral("."));
    EXPECT_TRUE(Control<QPushButton>(dialog, CImageDialog::IDC_SAVE)->isEnabled());
}

TEST_F(ImageDialogTest, SaveEachTypeAndKeepTheOldFileOnFailure)
{
    CImageDialog dialog(*view);
    dialog.show();
    ChoosePpi(dialog, QStringLiteral("150"));
    const struct {
        int filter;
        const char* name;
        const char* format;
    } cases[] = {{0, "board.png", "png"}, {1, "board.bmp", "bmp"}, {2, "board.jpg", "jpeg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.answer = dir.filePath(QLatin1String(c.name));
        host.filter = c.filter;
        QTest::mouseClick(Control<QPushButton>(dialog, CImageDialog::IDC_SAVE), Qt::LeftButton);
        QImageReader reader(host.answer);
        EXPECT_EQ(reader.format(), QByteArray(c.format));
        const QImage back = reader.read();
        EXPECT_EQ(back.size(), dialog.Image().size());
        if (c.filter != 1 || back.dotsPerMeterX() != 0) {
            EXPECT_NEAR(back.dotsPerMeterX(), 5906, 1);
        }
        EXPECT_EQ(CProfile::GetString(kSection, QStringLiteral("SaveAsPath"), QString()), host.answer);
    }
    ASSERT_EQ(host.requests.size(), 3u);
    const CFileDialogRequest& first = host.requests[0];
    EXPECT_EQ(first.m_strTitle, QStringLiteral("Save Image As"));
    EXPECT_FALSE(first.m_bOpen);
    EXPECT_TRUE(first.m_nOptions & CFileDialogRequest::FD_OVERWRITE_PROMPT);
    // The document's title and the board's label; then the last folder and
    // the last file type.
    QString label;
    doc->GetBoardLabel(label, doc->m_nCurGame);
    EXPECT_EQ(first.m_strInitialPath, CBoardImage::SuggestedFileName(doc->GetPathName(), label));
    EXPECT_TRUE(first.m_strInitialPath.startsWith(QStringLiteral("Schiphol-"))) << first.m_strInitialPath.toStdString();
    EXPECT_EQ(host.requests[2].m_strInitialPath, dir.path() + u'/' + first.m_strInitialPath);
    EXPECT_EQ(host.requests[2].m_nFilterIndex, 1);
    // The dialog adds no extension of its own: the type chosen names a bare file.
    EXPECT_EQ(host.requests[2].m_strDefaultExtension, QString());
    EXPECT_TRUE(reporter.messages.empty());

    // A folder that cannot be written: the writer's message, the old file kept.
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    host.answer = locked + QStringLiteral("/board.png");
    host.filter = 0;
    {
        QFile old(host.answer);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old bytes");
    }
    const bool root = ::geteuid() == 0;
    // As root a read-only folder is writable: a missing folder fails for everyone.
    if (root)
        host.answer = dir.filePath(QStringLiteral("missing/board.png"));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    QTest::mouseClick(Control<QPushButton>(dialog, CImageDialog::IDC_SAVE), Qt::LeftButton);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_TRUE(reporter.messages[0].text.startsWith(QStringLiteral("Unable to save the image to '")))
        << reporter.messages[0].text.toStdString();
    QFile old(locked + QStringLiteral("/board.png"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old bytes"));
}

TEST_F(ImageDialogTest, ATypedExtensionPicksTheFormatAndABareNameTakesTheTypeChosen)
{
    CImageDialog dialog(*view);
    dialog.show();
    const struct {
        const char* answer;     // the name as the file dialog gives it back
        int filter;             // the type chosen there
        const char* written;    // the file that must appear
        const char* format;
    } cases[] = {
        {"bmpcase", 1, "bmpcase.bmp", "bmp"},
        {"bare", 2, "bare.jpg", "jpeg"},
        {"typed.jpg", 0, "typed.jpg", "jpeg"},
        {"upper.PNG", 1, "upper.PNG", "png"},
        {"long.jpeg", 1, "long.jpeg", "jpeg"},
        {"notes.v2", 1, "notes.v2.bmp", "bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        host.answer = dir.filePath(QLatin1String(c.answer));
        host.filter = c.filter;
        QTest::mouseClick(Control<QPushButton>(dialog, CImageDialog::IDC_SAVE), Qt::LeftButton);
        const QString written = dir.filePath(QLatin1String(c.written));
        EXPECT_EQ(QImageReader(written).format(), QByteArray(c.format));
        if (written != host.answer) {
            EXPECT_FALSE(QFile::exists(host.answer));
        }
        EXPECT_EQ(CProfile::GetString(kSection, QStringLiteral("SaveAsPath"), QString()), written);
        // The next save offers the type of the file just written.
        host.answer.clear();
        QTest::mouseClick(Control<QPushButton>(dialog, CImageDialog::IDC_SAVE), Qt::LeftButton);
        EXPECT_EQ(host.requests.back().m_nFilterIndex, QByteArray(c.format) == "png" ? 0 : QByteArray(c.format) == "bmp" ? 1 : 2);
    }
    EXPECT_TRUE(reporter.messages.empty());

    // A bare name whose typed file exists: asked, and No keeps the old file.
    const QString existing = dir.filePath(QStringLiteral("bmpcase.bmp"));
    {
        QFile old(existing);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old bytes");
    }
    host.answer = dir.filePath(QStringLiteral("bmpcase"));
    host.filter = 1;
    for (int answer : {IDNO, IDYES}) {
        reporter.answers.push_back(answer);
        QTest::mouseClick(Control<QPushButton>(dialog, CImageDialog::IDC_SAVE), Qt::LeftButton);
        ASSERT_EQ(reporter.messages.size(), answer == IDNO ? 1u : 2u);
        EXPECT_EQ(reporter.messages.back().text, QStringLiteral("bmpcase.bmp already exists.\nDo you want to replace it?"));
        EXPECT_EQ(QImageReader(existing).format(), answer == IDNO ? QByteArray() : QByteArray("bmp"));
    }
}

TEST_F(ImageDialogTest, CopyPutsTheImageOnTheClipboard)
{
    CImageDialog dialog(*view);
    dialog.show();
    ChoosePpi(dialog, QStringLiteral("72"));
    QApplication::clipboard()->clear();
    QTest::mouseClick(Control<QPushButton>(dialog, CImageDialog::IDC_COPY), Qt::LeftButton);
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), dialog.Image().size());
}

TEST_F(ImageDialogTest, ABoardTooLargeIsRefused)
{
    // A commentary of thousands of words makes a board some yards long.
    QString words;
    for (int i = 0; i < 6000; ++i)
        words += QStringLiteral("commentary ");
    const QString path = dir.filePath(QStringLiteral("long.pbn"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("% PBN 2.1\r\n[Event \"Long\"]\r\n[Board \"1\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n"
               "[Deal \"N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32\"]\r\n{"
               + words.toUtf8() + "}\r\n");
    file.close();
    Open(path);
    ASSERT_EQ(doc->GetGameCount(), 1);
    const CSize extent = CBoardImage(*view).BoardExtent();
    ASSERT_GT(extent.cy, 600 * 50);
    CProfile::WriteString(kSection, QStringLiteral("PPI"), QStringLiteral("600"));
    CProfile::WriteString(kSection, QStringLiteral("Margin"), QStringLiteral("3"));
    CImageDialog dialog(*view);
    EXPECT_TRUE(dialog.Image().isNull());
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].text, QStringLiteral("Unable to create a bitmap of this size"));
    EXPECT_FALSE(Control<QPushButton>(dialog, CImageDialog::IDC_COPY)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(dialog, CImageDialog::IDC_SAVE)->isEnabled());
    // The sizes still say how large it would be.
    const QStringList pixels = Control<QLineEdit>(dialog, CImageDialog::IDC_PIXELS)->text().split(u'\u00D7');
    ASSERT_EQ(pixels.size(), 2);
    EXPECT_GT(pixels[1].trimmed().toLongLong(), 32767);
    // At 72 PPI without margin it fits again.
    ChoosePpi(dialog, QStringLiteral("72"));
    TypeMargin(dialog, QStringLiteral("0"));
    EXPECT_FALSE(dialog.Image().isNull());
    EXPECT_TRUE(Control<QPushButton>(dialog, CImageDialog::IDC_SAVE)->isEnabled());
}

TEST_F(ImageDialogTest, PreviewAsTheUserSeesIt)
{
    CImageDialog dialog(*view);
    dialog.resize(900, 900);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    CImageView* preview = dialog.Preview();
    // 96 PPI on a 96 PPI screen never stretches, whatever the check box says.
    EXPECT_FALSE(preview->IsStretched());
    const QImage shot = preview->viewport()->grab().toImage();
    const QSize shown = dialog.Image().size();
    ASSERT_GE(shot.width(), 40);
    // The white margin's corner at the top-left; ink inside the board.
    EXPECT_TRUE(IsWhite(shot.pixel(2, 2)));
    int ink = 0;
    for (int y = 24; y < std::min(shot.height(), shown.height() - 24); ++y) {
        for (int x = 24; x < std::min(shot.width(), shown.width() - 24); ++x)
            ink += IsWhite(shot.pixel(x, y)) ? 0 : 1;
    }
    EXPECT_GT(ink, 200);

    // 300 PPI is stretched to the same physical size: as large as at 96.
    ChoosePpi(dialog, QStringLiteral("300"));
    EXPECT_TRUE(preview->IsStretched());
    EXPECT_NEAR(preview->GetImageSize().width(), shown.width(), 2);
    EXPECT_NEAR(preview->GetImageSize().height(), shown.height(), 2);
    const QImage stretched = preview->viewport()->grab().toImage();
    EXPECT_TRUE(IsWhite(stretched.pixel(2, 2)));
    // Shown at pixel size it is three times larger and scrolls.
    QTest::mouseClick(Control<QCheckBox>(dialog, CImageDialog::IDC_PIXEL_SIZE), Qt::LeftButton);
    EXPECT_FALSE(preview->IsStretched());
    EXPECT_EQ(preview->GetImageSize(), dialog.Image().size());
    EXPECT_EQ(CProfile::GetInt(kSection, QStringLiteral("ShowAtPixelSize"), 0), 1);
    QScrollBar* vertical = preview->verticalScrollBar();
    ASSERT_GT(vertical->maximum(), 0);
    preview->setFocus();
    QTest::keyClick(preview, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(vertical->value(), vertical->maximum());
    QTest::keyClick(preview, Qt::Key_PageUp);
    EXPECT_EQ(vertical->value(), vertical->maximum() - vertical->pageStep());
    QTest::keyClick(preview, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(vertical->value(), 0);
    QTest::keyClick(preview, Qt::Key_End);
    EXPECT_EQ(preview->horizontalScrollBar()->value(), preview->horizontalScrollBar()->maximum());
    // The wheel over the dialog scrolls the preview.
    QWheelEvent wheel(QPointF(5, 5), dialog.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&dialog, &wheel);
    EXPECT_GT(vertical->value(), 0);
    EXPECT_TRUE(reporter.messages.empty());
}
