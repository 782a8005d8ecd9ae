// Format > Hand Record Titles: Generate's set number wrapping at 9999, a
// Cancel that takes back the page text, centring and logo applied while the
// dialog was open, and the logo copy into the logo folder: a file already
// there, a copy that fails (the old logo of that name left whole), a folder
// that cannot be made.

#include "../app/ActivateWindow.h"
#include "ExpectDialogs.h"
#include "FakeDocumentHost.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"

#include "app/dialogs/EnterDialog.h"
#include "app/dialogs/HRTitlesDialog.h"
#include "document/PBNWriter.h"
#include "document/QuorvelDoc.h"
#include "platform/Profile.h"
#include "widgets/QVEdit.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

namespace {

// Checks the hand record titles dialog through the document's command and on its own, and calls
// the logo copy directly. The fixture points the fake host at the real dialog and at a logo folder
// inside a temporary directory, so real files are copied. Dialogs opened from within the titles
// dialog are answered by CExpectDialogs, in the order they were registered. The writer's clock
// stands still, so two saves can be compared byte for byte, and copy errors are collected in a
// reporter and read back from there.
class CFixedClock : public CWriterClock
{
public:
    QDateTime Now() const override { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); }
};

// Clicks a check box on its box, as a user does.
void ClickBox(QCheckBox* box)
{
    // QTest clicks the centre of a widget by default, which can lie beyond the label of a wide
    // check box and miss it; 6 pixels in, at half height, hits the box.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// An ASSERT here ends only this helper, not the calling test. Opening for writing empties a file
// that already exists.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike to
// the caller.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

template <class T>
T* Control(QWidget& window, int id)
{
    return window.findChild<T*>(QString::number(id));
}

class HRTitlesDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Only a path so far: the folder is not made here, and tests that need it beforehand
        // create it themselves.
        m_folder = m_dir.filePath(QStringLiteral("QVLogoImages"));
        // The document's command runs the real dialog.
        m_host.titlesDialog = [this](CQuorvelDoc& doc, CHandRecordTitles& titles, bool& statistics) {
            CHRTitlesDialog dialog(doc, titles, statistics, m_folder);
            // Runs through the modal runner, so an expectation set by the test can stand in for
            // the loop and choose the result.
            if (RunModalDialog(dialog) != QDialog::Accepted)
                return int(IDCANCEL);
            // The caller's titles and statistics are written only on acceptance; a cancelled
            // dialog leaves both as they came.
            titles = dialog.m_titles;
            statistics = dialog.m_bShowStatistics;
            return int(IDOK);
        };
    }
    // Overwrites the same file each time, so the caller has to keep the returned bytes to compare
    // two saves.
    QByteArray Saved()
    {
        const QString path = m_dir.filePath(QStringLiteral("saved.pbn"));
        EXPECT_TRUE(m_doc.SaveFile(path));
        return ReadFile(path);
    }

    QTemporaryDir m_dir;
    QString m_folder;
    CFakeDocumentHost m_host;
    CRecordingReporter m_reporter;
    CFixedClock m_clock;
    ScopedWriterClock m_clockScope{m_clock};
    // Declared last, so the document is destroyed first, while the host, reporter and clock still
    // exist.
    CQuorvelDoc m_doc;
};

TEST_F(HRTitlesDialog, GenerateWrapsTheSetCountAfter9999)
{
    // The last number that fits four digits; the next Generate must start again at 1 instead of
    // giving 10000.
    CProfile::WriteInt(QStringLiteral("HandRecordTitles"), QStringLiteral("SetCount"), 9999);
    CHandRecordTitles titles;
    CHRTitlesDialog dialog(m_doc, titles, true, m_folder);
    Control<QLineEdit>(dialog, CHRTitlesDialog::IDC_SET_ID_PREFIX)->setText(QStringLiteral("CLUB"));
    dialog.show();
    QTest::mouseClick(Control<QPushButton>(dialog, CHRTitlesDialog::IDC_GENERATE), Qt::LeftButton);
    // The id uses the real date, not the fixture's clock. Adding 1000 keeps the day at four
    // digits: 1 February 2026 is day 32 and gives "CLUB-2026-1032-0001".
    const QDate today = QDate::currentDate();
    EXPECT_EQ(Control<QLineEdit>(dialog, CHRTitlesDialog::IDC_SET_ID)->text(),
              QStringLiteral("CLUB-%1-%2-0001").arg(today.year()).arg(1000 + today.dayOfYear()));
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("HandRecordTitles"), QStringLiteral("SetCount"), 0), 1);
}

TEST_F(HRTitlesDialog, CancelTakesBackWhatTheDialogApplied)
{
    m_doc.LoadDecodedText(QStringLiteral("% PBN 2.1\r\n[Board \"1\"]\r\n[Dealer \"N\"]\r\n"), QStringLiteral("t.pbn"));
    // Gives Cancel a logo to restore after the dialog has replaced it and then cleared it.
    m_doc.SetLogoPath(QStringLiteral("old.png"));
    const QByteArray before = Saved();
    const QString picked = m_dir.filePath(QStringLiteral("club.png"));
    // The length counts the first byte and the 14 characters after it. The content is no real
    // picture, as only the copied bytes are compared.
    WriteFile(picked, QByteArray("\x89PNG not really", 15));

    // The titles dialog comes first because the other two open while its action is still running.
    // Its entry leaves the queue before the action starts, so the Enter Text dialog and then the
    // file dialog find their own entries at the front.
    CExpectDialogs expect;
    expect.Expect<CHRTitlesDialog>(
        [&](CHRTitlesDialog& dialog) {
            // The hook takes the place of the modal loop, so the action shows the dialog itself
            // before clicking in it.
            dialog.show();
            QTest::mouseClick(Control<QPushButton>(dialog, CHRTitlesDialog::IDC_TITLE_BOX), Qt::LeftButton);
            // The real line break entered in the text dialog is held by the document as two
            // characters, a backslash and an n.
            EXPECT_EQ(m_doc.m_strTitleBoxText, QStringLiteral("Welcome\\nto the club"));
            ClickBox(Control<QCheckBox>(dialog, CHRTitlesDialog::IDC_TITLE_BOX_CENTER));
            EXPECT_EQ(m_doc.m_bTitleBoxCenter, 1);
            QTest::mouseClick(&dialog.Logo().BrowseButton(), Qt::LeftButton);
            // The document keeps the bare file name, not the path that was picked.
            EXPECT_EQ(m_doc.m_strTitleLogo, QStringLiteral("club.png"));
            EXPECT_EQ(dialog.Logo().GetText(), QStringLiteral("club.png"));
            ClickBox(Control<QCheckBox>(dialog, CHRTitlesDialog::IDC_STATISTICS));
            // The option bit is the reverse of the box: clearing Statistics sets it, at once and
            // without waiting for OK.
            EXPECT_TRUE(m_doc.m_dwOptions & QVO_NOHRSTATS);
            QTest::mouseClick(Control<QToolButton>(dialog, CHRTitlesDialog::IDC_CLEAR_LOGO), Qt::LeftButton);
            EXPECT_EQ(m_doc.m_strTitleLogo, QString());
        },
        QDialog::Rejected);
    expect.Expect<CEnterTextDialog>([](CEnterTextDialog& enter) { enter.Edit().setPlainText(QStringLiteral("Welcome\nto the club")); },
                                    QDialog::Accepted);
    expect.Expect<QFileDialog>([&](QFileDialog& files) { files.selectFile(picked); }, QDialog::Accepted);
    m_doc.OnHandRecordTitles();

    // The logo was copied; the document is as it was, byte for byte.
    EXPECT_EQ(ReadFile(QDir(m_folder).filePath(QStringLiteral("club.png"))), ReadFile(picked));
    EXPECT_EQ(Saved(), before);
    // A cancelled dialog leaves no undo step, even though it changed the document while open.
    EXPECT_TRUE(m_doc.m_undo.empty());
}

TEST_F(HRTitlesDialog, LogoAlreadyInTheFolderIsNotCopied)
{
    ASSERT_TRUE(QDir().mkpath(m_folder));
    const QString inFolder = QDir(m_folder).filePath(QStringLiteral("seal.png"));
    WriteFile(inFolder, "seal");
    // Reached through a link to the folder: the same folder.
    const QString link = m_dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(m_folder, link));
    QString name;
    // The path differs from the folder's own, but both lead to the same file, which must be
    // recognised and not copied onto itself.
    ASSERT_TRUE(CopyLogoIntoFolder(QDir(link).filePath(QStringLiteral("seal.png")), m_folder, name));
    EXPECT_EQ(name, QStringLiteral("seal.png"));
    // Exactly one entry rules out a second copy under another name.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files), QStringList{QStringLiteral("seal.png")});

    // A folder whose name differs only in case is another folder.
    const QString other = m_dir.filePath(QStringLiteral("qvlogoimages"));
    ASSERT_TRUE(QDir().mkpath(other));
    WriteFile(QDir(other).filePath(QStringLiteral("crest.png")), "crest");
    // Treating the two folders as one would skip the copy and leave crest.png out of the logo
    // folder.
    ASSERT_TRUE(CopyLogoIntoFolder(QDir(other).filePath(QStringLiteral("crest.png")), m_folder, name));
    EXPECT_EQ(ReadFile(QDir(m_folder).filePath(QStringLiteral("crest.png"))), QByteArray("crest"));
    EXPECT_TRUE(m_reporter.messages.empty());
}

TEST_F(HRTitlesDialog, AFailedCopyLeavesTheOldLogoAndTheDocument)
{
    ASSERT_TRUE(QDir().mkpath(m_folder));
    const QString target = QDir(m_folder).filePath(QStringLiteral("logo.png"));
    WriteFile(target, "old logo");
    const QString source = m_dir.filePath(QStringLiteral("logo.png"));
    // 65536 bytes against the limit of 4096 set below, so the copy fails after it has begun.
    WriteFile(source, QByteArray(64 * 1024, 'n'));
    m_doc.SetLogoPath(QStringLiteral("logo.png"));

    CHandRecordTitles titles;
    CHRTitlesDialog dialog(m_doc, titles, true, m_folder);
    {
        // The disk fills up half way through the copy.
        const CFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Applied());
        // Hands the path to the logo field directly, with no file dialog involved.
        dialog.Logo().OnAfterUpdate(source);
    }
    ASSERT_EQ(m_reporter.messages.size(), 1u);
    EXPECT_EQ(m_reporter.messages[0].text, QStringLiteral("Copy %1 to %2 failed").arg(source, target));
    EXPECT_EQ(ReadFile(target), QByteArray("old logo"));
    // Hidden files are listed too, so a partial file left by the failed copy would show up.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("logo.png")});
    // The field goes back to the name the document still holds, so the two agree after the
    // failure.
    EXPECT_EQ(dialog.Logo().GetText(), QStringLiteral("logo.png"));
    EXPECT_EQ(m_doc.m_strTitleLogo, QStringLiteral("logo.png"));

    // A logo folder that cannot be made: a file holds its name.
    m_reporter.messages.clear();
    const QString blocked = m_dir.filePath(QStringLiteral("blocked"));
    WriteFile(blocked, "a file");
    // A marker value: on failure the output name must be left as it was.
    QString name = QStringLiteral("unchanged");
    EXPECT_FALSE(CopyLogoIntoFolder(source, blocked, name));
    EXPECT_EQ(name, QStringLiteral("unchanged"));
    ASSERT_EQ(m_reporter.messages.size(), 1u);
    EXPECT_TRUE(m_reporter.messages[0].text.startsWith(QStringLiteral("Copy ")));
}

} // namespace
