// The offer of the copies left by sessions that ended unexpectedly, driven
// through the dialog object: which copies get a row, what the rows show, and
// what each way out does to the copies (the trash is a folder of the test's).

#include "ExpectDialogs.h"
#include "TrashFolder.h"

#include "app/dialogs/RecoveryDialog.h"
#include "platform/Profile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Writes small recovery copies into a temporary folder, hands their paths to the dialog and checks
// both the rows and where each file ends up. Copy makes the text of a valid one: its state line
// ends with the quoted path of the original document, and an empty path stands for a document
// never saved. The first cases build the dialog directly. The later ones call
// CRecoveryDialog::Run, where a CExpectDialogs handler plays the user, and then read the result
// and the chosen index. The profile file is shared between cases, so it is deleted before and
// after each.
QByteArray Copy(const char* path)
{
    return QByteArrayLiteral("% PBN 2.1\r\n%RecoveryState 3,1,0,8,0,0,-1,-1,0,0,0x00000000,\"") + path
        + QByteArrayLiteral("\"\r\n[Board \"1\"]\r\n");
}

class RecoveryDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Column widths remembered by an earlier case would otherwise decide the layout of this
        // one.
        QFile::remove(CProfile::GetFilePath());
    }
    void TearDown() override { QFile::remove(CProfile::GetFilePath()); }

    // Returns the full path. The file is closed when the QFile goes out of scope on return, so its
    // bytes are on disk before a dialog reads them.
    QString Write(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QStringList Trash() const { return trash.Files(); }
    // Buttons are named by their result or control number; null when the dialog has no such
    // button.
    static QPushButton* Button(QDialog& dialog, int id)
    {
        return dialog.findChild<QPushButton*>(QString::number(id));
    }

    CTrashFolder trash;
    QTemporaryDir dir;
};

} // namespace

TEST_F(RecoveryDialog, CopiesWithoutAStateLineGoToTheTrashAndGetNoRow)
{
    const QStringList files = {Write("QVRecov1.pbn", "% PBN 2.1\r\n[Board \"1\"]\r\n"),
                               Write("QVRecov2.pbn", Copy("/home/u/club/Monday.pbn")),
                               Write("QVRecov3.pbn", Copy(""))};
    CRecoveryDialog dialog(files, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quorvel - Recover Previous Session"));
    // The rows are dereferenced below, so a wrong count must end the test here. Of the three files
    // the first gets no row, so files[1] is row 0 and files[2] is row 1.
    ASSERT_EQ(dialog.RowCount(), 2);
    EXPECT_EQ(Trash(), QStringList{QStringLiteral("QVRecov1.pbn")});
    EXPECT_TRUE(QFile::exists(files[1]));

    QTreeWidget& list = dialog.List();
    EXPECT_EQ(list.headerItem()->text(0), QStringLiteral("File"));
    EXPECT_EQ(list.headerItem()->text(1), QStringLiteral("In Folder"));
    EXPECT_EQ(list.headerItem()->text(2), QStringLiteral("Date/Time"));
    const QTreeWidgetItem* named = list.topLevelItem(0);
    EXPECT_EQ(named->text(0), QStringLiteral("Monday.pbn"));
    EXPECT_EQ(named->text(1), QStringLiteral("/home/u/club"));
    // The time differs from run to run, so only its presence is checked.
    EXPECT_FALSE(named->text(2).isEmpty());
    // A document that was never saved.
    const QTreeWidgetItem* untitled = list.topLevelItem(1);
    EXPECT_EQ(untitled->text(0), QStringLiteral("Untitled"));
    EXPECT_TRUE(untitled->text(1).isEmpty());

    // The first row is selected: Recover works at once, and only with a row.
    EXPECT_TRUE(named->isSelected());
    QPushButton* recover = Button(dialog, CRecoveryDialog::RESULT_RECOVER);
    ASSERT_NE(recover, nullptr);
    EXPECT_TRUE(recover->isEnabled());
    list.clearSelection();
    EXPECT_FALSE(recover->isEnabled());
    untitled = list.topLevelItem(1);
    // Making an item current in a QTreeWidget also selects it, which turns Recover on again.
    list.setCurrentItem(list.topLevelItem(1));
    EXPECT_TRUE(recover->isEnabled());
}

TEST_F(RecoveryDialog, TheDefaultSizeShowsTheHeadingsAndRowsWhole)
{
    // One long folder name and one empty one, so that both the cell texts and the headings get to
    // set a column's width.
    const QStringList files = {Write("QVRecov12.pbn", Copy("/home/u/club/autumn pairs/Monday heat.pbn")),
                               Write("QVRecov13.pbn", Copy(""))};
    const QFont original = QApplication::font();
    // The larger font shows that the default widths follow the font and are not fixed numbers of
    // pixels.
    for (const qreal scale : {1.0, 1.5}) {
        QFont font = original;
        font.setPointSizeF(original.pointSizeF() * scale);
        QApplication::setFont(font);
        // Widths saved by the dialog of the previous pass would replace the defaults that this
        // pass measures.
        QFile::remove(CProfile::GetFilePath());
        CRecoveryDialog dialog(files, nullptr);
        dialog.show();
        QApplication::processEvents();
        QTreeWidget& list = dialog.List();
        ASSERT_EQ(list.topLevelItemCount(), 2);
        QHeaderView* header = list.header();
        const QFontMetrics metrics(list.font());
        // A cell's text keeps this margin on either side.
        const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
        for (int column = 0; column < 3; ++column) {
            const std::string name = list.headerItem()->text(column).toStdString();
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << scale << name;
            for (int row = 0; row < list.topLevelItemCount(); ++row)
                EXPECT_GE(header->sectionSize(column),
                          metrics.horizontalAdvance(list.topLevelItem(row)->text(column)) + 2 * margin)
                    << scale << name << " " << row;
        }
        // All the columns show at once, with no scrolling.
        EXPECT_LE(header->length(), list.viewport()->width()) << scale;
    }
    // The application font is global and would carry over into later tests.
    QApplication::setFont(original);
}

TEST_F(RecoveryDialog, RecoverNamesTheCopyChosen)
{
    // The first copy has no state line, so row 1 is files[2], and the index handed back must be 2,
    // not 1.
    const QStringList files = {Write("QVRecov4.pbn", "no state line"), Write("QVRecov5.pbn", Copy("/a/b.pbn")),
                               Write("QVRecov6.pbn", Copy("/a/c.pbn"))};
    CExpectDialogs dialogs;
    // The handler runs in place of the user, and the second argument is the result the dialog is
    // expected to end with.
    dialogs.Expect<CRecoveryDialog>(
        [](CRecoveryDialog& dialog) {
            dialog.List().setCurrentItem(dialog.List().topLevelItem(1));
            // A double-click on the row is Recover.
            emit dialog.List().itemDoubleClicked(dialog.List().topLevelItem(1), 0);
            EXPECT_EQ(dialog.result(), int(CRecoveryDialog::RESULT_RECOVER));
        },
        CRecoveryDialog::RESULT_RECOVER);
    int chosen = -1;
    EXPECT_EQ(CRecoveryDialog::Run(files, nullptr, chosen), int(CRecoveryDialog::RESULT_RECOVER));
    // The index in the list given, past the copy that got no row.
    EXPECT_EQ(chosen, 2);
    // Recover leaves both copies in place, the chosen one as well as the other.
    EXPECT_TRUE(QFile::exists(files[1]) && QFile::exists(files[2]));
    // The list's columns are remembered.
    EXPECT_FALSE(CProfile::GetString(QStringLiteral("RecoveryDialog"), QStringLiteral("Width")).isEmpty());
}

TEST_F(RecoveryDialog, StartNewSessionSendsEveryCopyToTheTrash)
{
    const QStringList files = {Write("QVRecov7.pbn", Copy("/a/b.pbn")), Write("QVRecov8.pbn", Copy("/a/c.pbn"))};
    CExpectDialogs dialogs;
    dialogs.Expect<CRecoveryDialog>(
        [](CRecoveryDialog& dialog) {
            QTest::mouseClick(Button(dialog, CRecoveryDialog::IDC_START_NEW), Qt::LeftButton);
            EXPECT_EQ(dialog.result(), int(CRecoveryDialog::RESULT_START_NEW));
            // Starting anew picks no copy, so the index stays at -1 although the first row is
            // selected when the dialog opens.
            EXPECT_EQ(dialog.Chosen(), -1);
        },
        CRecoveryDialog::RESULT_START_NEW);
    int chosen = -1;
    EXPECT_EQ(CRecoveryDialog::Run(files, nullptr, chosen), int(CRecoveryDialog::RESULT_START_NEW));
    // Run has moved the files by the time it returns; the handler only clicks the button.
    EXPECT_FALSE(QFile::exists(files[0]) || QFile::exists(files[1]));
    EXPECT_EQ(Trash(), (QStringList{QStringLiteral("QVRecov7.pbn"), QStringLiteral("QVRecov8.pbn")}));
}

TEST_F(RecoveryDialog, EscapeEndsTheProgramAndKeepsTheCopies)
{
    const QStringList files = {Write("QVRecov9.pbn", Copy("/a/b.pbn"))};
    CExpectDialogs dialogs;
    dialogs.Expect<CRecoveryDialog>(
        [](CRecoveryDialog& dialog) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
            EXPECT_EQ(dialog.result(), int(CRecoveryDialog::RESULT_CANCEL));
        },
        QDialog::Rejected);
    int chosen = -1;
    // Cancel is a result of its own, apart from starting anew: the caller can tell them apart, and
    // the copy stays where it was for another time.
    EXPECT_EQ(CRecoveryDialog::Run(files, nullptr, chosen), int(CRecoveryDialog::RESULT_CANCEL));
    EXPECT_EQ(chosen, -1);
    EXPECT_TRUE(QFile::exists(files[0]));
    EXPECT_TRUE(Trash().isEmpty());
}

TEST_F(RecoveryDialog, NothingReadableIsNeverShown)
{
    // The first file has a state line, but one that starts with 4 where Copy writes 3, and it gets
    // no row. The second path is never written, so it names a file that does not exist.
    const QStringList files = {Write("QVRecov10.pbn", "%RecoveryState 4,0,0,0,0,0,-1,-1,0,0,0x0,\"/a\"\n"),
                               dir.filePath(QStringLiteral("QVRecov11.pbn"))};
    CExpectDialogs dialogs;     // no dialog expected
    // Starts at a value that is neither -1 nor a valid index, to prove that Run resets it even
    // when no dialog comes up.
    int chosen = 5;
    // With no row to offer, the answer is the same as if the user had chosen to start a new
    // session.
    EXPECT_EQ(CRecoveryDialog::Run(files, nullptr, chosen), int(CRecoveryDialog::RESULT_START_NEW));
    EXPECT_EQ(chosen, -1);
    EXPECT_EQ(dialogs.Shown(), 0);
    // Only the file that exists reaches the trash; the missing one leaves no trace there.
    EXPECT_EQ(Trash(), QStringList{QStringLiteral("QVRecov10.pbn")});
}
