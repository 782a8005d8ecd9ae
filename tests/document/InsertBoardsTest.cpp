// Inserting boards: pasted or dropped PBN text, dropped files (Shift opens
// them as documents instead) and the untouched board of a new document.

#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "document/InsertBoards.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "platform/Profile.h"

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Builds a PBN text with one game per number. All games share the same deal, so the board number
// is what tells them apart. An empty list gives just the header line.
QByteArray Boards(std::initializer_list<int> numbers)
{
    QByteArray text = "% PBN 2.1\r\n";
    for (int n : numbers)
        text += "[Board \"" + QByteArray::number(n) + "\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n"
                "[Deal \"N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32\"]\r\n\r\n";
    return text;
}

// The caller owns the data and passes a plain pointer to InsertBoards, so it must keep the result
// alive during the call.
std::unique_ptr<QMimeData> PbnData(const QByteArray& bytes)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromUtf16(kPbnMimeType), bytes);
    return data;
}

class InsertBoardsTest : public ::testing::Test
{
protected:
    InsertBoardsTest() { QFile::remove(CProfile::GetFilePath()); }
    ~InsertBoardsTest() override { QFile::remove(CProfile::GetFilePath()); }

    // Gives each case the same start. DeleteContents comes first because the fixture's document is
    // used again by later cases. The modified flag and the undo steps are cleared last, so what a
    // test finds there afterwards comes from the insertion alone.
    void Load(std::initializer_list<int> numbers, int current)
    {
        m_doc.DeleteContents();
        m_doc.LoadDecodedText(QString::fromUtf8(Boards(numbers)), QStringLiteral("doc.pbn"));
        for (auto& game : m_doc.m_games)
            game->m_dwFlags |= QVF_MODIFIED;
        m_doc.SetCurrentBoard(current, SCB_SELECT);
        m_doc.SetModifiedFlag(false);
        m_doc.ClearUndoStacks();
    }
    QStringList Numbers() const
    {
        QStringList values;
        for (const auto& game : m_doc.m_games)
            values.append(game->GetTagValue(TAG_BOARD));
        return values;
    }
    // The file object closes when the function returns, so the boards are on disk before a caller
    // uses the path.
    QString WriteFile(const QString& name, std::initializer_list<int> numbers)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Boards(numbers));
        return path;
    }

    // Declared before the document, so the host exists while the document is built and is
    // destroyed after it.
    CFakeDocumentHost m_host;
    CQuorvelDoc m_doc;
    QTemporaryDir m_dir;
};

TEST_F(InsertBoardsTest, PbnTextGoesInAfterTheBoardAsOneStep)
{
    // The field after is the index of the board that the new ones follow, with -1 for the front.
    // The field current is the index of the last board inserted: three boards after index 0 give
    // 3.
    struct Case {
        const char* name;
        QByteArray bytes;
        int after;
        int count;
        QStringList numbers;
        int current;
        const char* label;
    };
    QByteArray cut = Boards({7, 8});
    // A zero byte directly before the second game: board 8 is never read, so one board is inserted
    // and the label says so.
    cut.insert(cut.indexOf("[Board \"8\""), '\0');
    const Case cases[] = {
        {"ThreeAfterTheFirst", Boards({7, 8, 9}), 0, 3, {"1", "7", "8", "9", "2"}, 3, "Board Paste 3 Boards"},
        {"OneAtTheFront", Boards({7}), -1, 1, {"7", "1", "2"}, 0, "Board Paste 1 Board"},
        {"AZeroByteEndsTheText", cut, 1, 1, {"1", "2", "7"}, 2, "Board Paste 1 Board"},
    };
    for (const Case& c : cases) {
        // The second board is current in all cases, while the insertion point varies, so the
        // position has to come from the argument.
        Load({1, 2}, 1);
        const auto data = PbnData(c.bytes);
        EXPECT_EQ(m_doc.InsertBoards(c.after, data.get(), {}, QStringLiteral("Board Paste")), c.count) << c.name;
        EXPECT_EQ(Numbers(), c.numbers) << c.name;
        EXPECT_EQ(m_doc.m_nCurGame, c.current) << c.name;
        // The index and the pointer to the current board are separate members and must move
        // together.
        EXPECT_EQ(m_doc.m_pCurGame, m_doc.GetGame(c.current)) << c.name;
        EXPECT_TRUE(m_doc.IsModified()) << c.name;
        EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QLatin1String(c.label)) << c.name;
        // One undo removes all inserted boards, even when there were three.
        m_doc.OnEditUndo();
        EXPECT_EQ(Numbers(), (QStringList{"1", "2"})) << c.name;
    }
}

TEST_F(InsertBoardsTest, TheUntouchedBoardOfANewDocumentGivesWayOnlyToBoardsRead)
{
    ASSERT_TRUE(m_doc.OnNewDocument());
    ASSERT_EQ(m_doc.GetGameCount(), 1);

    // A text with only a header reads nothing: the new document keeps its board.
    auto data = PbnData("% PBN 2.1\r\n%Creator: someone\r\n");
    EXPECT_EQ(m_doc.InsertBoards(m_doc.m_nCurGame, data.get(), {}, QStringLiteral("Board Paste")), 0);
    EXPECT_EQ(m_doc.GetGameCount(), 1);
    EXPECT_EQ(m_doc.m_nCurGame, 0);
    EXPECT_NE(m_doc.m_pCurGame, nullptr);
    // Nothing was inserted, so no undo step may be left behind; a null label means that there is
    // none.
    EXPECT_TRUE(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO).isNull());

    data = PbnData(Boards({4, 5, 6}));
    EXPECT_EQ(m_doc.InsertBoards(m_doc.m_nCurGame, data.get(), {}, QStringLiteral("Board Paste")), 3);
    EXPECT_EQ(Numbers(), (QStringList{"4", "5", "6"}));
    // The empty board was replaced, not kept in front, so the last of the three new boards has
    // index 2.
    EXPECT_EQ(m_doc.m_nCurGame, 2);
    EXPECT_EQ(m_doc.m_pCurGame, m_doc.GetGame(2));
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Board Paste 3 Boards"));
}

TEST_F(InsertBoardsTest, DroppedFilesAreInsertedOrOpenedWithShift)
{
    const QString one = WriteFile(QStringLiteral("one.pbn"), {11});
    const QString two = WriteFile(QStringLiteral("two.pbn"), {21, 22});
    // A file name of 304 characters is beyond the 255 bytes that common file systems allow. It is
    // passed over, the boards of the other files go in, and the label counts only the two
    // documents that were read.
    const QString tooLong = QStringLiteral("/") + QString(300, QLatin1Char('x')) + QStringLiteral(".pbn");
    struct Case {
        const char* name;
        QStringList files;
        bool shift;
        int count;
        QStringList numbers;
        // A single source file is named in the label, several are only counted. With Shift nothing
        // is inserted and no label is expected.
        QString label;
        QStringList opened;
    };
    const Case cases[] = {
        {"OneFile", {one}, false, 1, {"1", "11", "2"}, "Copy 1 Board from one.pbn", {}},
        {"TwoFilesAndALongPath", {one, tooLong, two}, false, 3, {"1", "11", "21", "22", "2"},
         "Copy 3 Boards from 2 Documents", {}},
        {"ShiftOpensThemAsDocuments", {one, two}, true, 0, {"1", "2"}, QString(), {one, two}},
    };
    for (const Case& c : cases) {
        Load({1, 2}, 0);
        m_host.shiftDown = c.shift;
        // The host serves all cases, so documents opened by an earlier one must be forgotten.
        m_host.openedDocuments.clear();
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : c.files)
            urls.append(QUrl::fromLocalFile(path));
        // A remote address is added to each drop. It shows up in none of the expected results,
        // since only local files are inserted or opened.
        urls.append(QUrl(QStringLiteral("https://example.org/remote.pbn")));
        data.setUrls(urls);
        EXPECT_EQ(m_doc.InsertBoards(0, &data, {}, QStringLiteral("Copy")), c.count) << c.name;
        EXPECT_EQ(Numbers(), c.numbers) << c.name;
        EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), c.label) << c.name;
        EXPECT_EQ(m_host.openedDocuments, c.opened) << c.name;
    }
}

TEST_F(InsertBoardsTest, PbnTextWinsOverFilesAndShift)
{
    Load({1}, 0);
    // Shift would open the file as a document, yet the PBN text in the same data is used first and
    // the file is left alone.
    m_host.shiftDown = true;
    auto data = PbnData(Boards({3}));
    data->setUrls({QUrl::fromLocalFile(WriteFile(QStringLiteral("f.pbn"), {9}))});
    EXPECT_EQ(m_doc.InsertBoards(0, data.get(), {}, QString()), 1);
    EXPECT_EQ(Numbers(), (QStringList{"1", "3"}));
    EXPECT_TRUE(m_host.openedDocuments.isEmpty());
    // Without a label no step is taken.
    EXPECT_TRUE(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO).isNull());
}

} // namespace

TEST_F(InsertBoardsTest, PipesDevicesAndUnreadableFilesAreReportedOnceWithoutWaiting)
{
    CRecordingReporter reporter;
    const QString one = WriteFile(QStringLiteral("one.pbn"), {11});
    const QString fifo = m_dir.filePath(QStringLiteral("fifo.pbn"));
    // Opening a pipe for reading normally waits until somebody opens it for writing. Nobody does
    // here, so an ordinary open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QStringList missing;
    for (int i = 0; i < 1000; ++i)
        missing.append(m_dir.filePath(QStringLiteral("missing%1.pbn").arg(i)));

    struct Case {
        const char* name;
        QStringList files;
        int count;
        QStringList says;       // what the one message holds
    };
    // /dev/zero never reaches its end, so reading it to the end would not finish. A bad file does
    // not stop the rest: one.pbn, last in the list, is still inserted. Of the 1000 missing files
    // 15 are listed, which leaves "and 985 more."
    const Case cases[] = {
        {"AFifoAlone", {fifo}, 0, {fifo + QStringLiteral(" is not a regular file")}},
        {"AnEndlessDevice", {QStringLiteral("/dev/zero"), one}, 1,
         {QStringLiteral("/dev/zero is not a regular file")}},
        {"AThousandMissingFiles", missing + QStringList{one}, 1,
         {QStringLiteral("1000 files could not be read:"), missing.front() + QStringLiteral(" was not found."),
          QStringLiteral("and 985 more.")}},
    };
    for (const Case& c : cases) {
        Load({1, 2}, 0);
        reporter.messages.clear();
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : c.files)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        EXPECT_EQ(m_doc.InsertBoards(0, &data, {}, QStringLiteral("Paste")), c.count) << c.name;
        // Must be an ASSERT, because the lines below index the first message and would read past
        // the end if there were none.
        ASSERT_EQ(reporter.messages.size(), 1u) << c.name;
        for (const QString& part : c.says)
            EXPECT_TRUE(reporter.messages[0].text.contains(part)) << c.name << ": " << reporter.messages[0].text.left(300).toStdString();
        // The limit leaves room for the 15 listed files and the lines around them, but not for a
        // list that grows with the number of files.
        EXPECT_LT(reporter.messages[0].text.count(QLatin1Char('\n')), 20) << c.name;
    }
}
