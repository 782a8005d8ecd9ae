// The document's side of the clipboard without a view: the text of a data
// object, long dropped paths, deleting a list of boards, and the board items
// an undo step names.

#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "document/DataSource.h"
#include "document/InsertBoards.h"
#include "document/QuorvelDoc.h"
#include "document/ServerItem.h"
#include "model/PBNGame.h"
#include "platform/Profile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <gtest/gtest.h>

#include <functional>

namespace {

QByteArray Boards(std::initializer_list<int> numbers)
{
    QByteArray text = "% PBN 2.1\r\n";
    for (int n : numbers)
        text += "[Board \"" + QByteArray::number(n) + "\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n"
                "[Deal \"N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32\"]\r\n\r\n";
    return text;
}

class ClipboardDocTest : public ::testing::Test
{
protected:
    ClipboardDocTest() { QFile::remove(CProfile::GetFilePath()); }
    ~ClipboardDocTest() override { QFile::remove(CProfile::GetFilePath()); }

    void Load(CQuorvelDoc& doc, std::initializer_list<int> numbers)
    {
        doc.DeleteContents();
        doc.LoadDecodedText(QString::fromUtf8(Boards(numbers)), QStringLiteral("doc.pbn"));
        for (auto& game : doc.m_games)
            game->m_dwFlags |= QVF_MODIFIED;
        doc.SetCurrentBoard(0, SCB_SELECT);
        doc.SetModifiedFlag(false);
        doc.ClearUndoStacks();
    }
    static QStringList Numbers(const CQuorvelDoc& doc)
    {
        QStringList values;
        for (const auto& game : doc.m_games)
            values.append(game->GetTagValue(TAG_BOARD));
        return values;
    }

    CFakeDocumentHost m_host;
    CQuorvelDoc m_doc;
    QTemporaryDir m_dir;
};

// Text of a data object: suit symbols of plain text become escapes, a NUL
// ends the text, a format not offered gives nothing.
TEST_F(ClipboardDocTest, TextOfADataObject)
{
    struct CCase
    {
        const char* name;
        QString format;             // offered
        QByteArray bytes;
        QString asked;              // asked for
        QString text;
    };
    const CCase cases[] = {
        {"suits", QStringLiteral("text/plain"), "\xe2\x99\xa0" "AKQ \xe2\x99\xa5" "2 \xe2\x99\xa6\xe2\x99\xa3", QString(),
         QStringLiteral("\\SAKQ \\H2 \\D\\C")},
        {"nul in text", QStringLiteral("text/plain"), QByteArray("one\0two", 7), QStringLiteral("text/plain"),
         QStringLiteral("one")},
        {"nul in pbn", QStringLiteral("text/PBN"), QByteArray("[Board \"1\"]\0[Board \"2\"]", 24),
         QStringLiteral("text/PBN"), QStringLiteral("[Board \"1\"]")},
        {"own text first", QStringLiteral("text/x-qvtext"), "\xe2\x99\xa0" "5", QString(),
         QString::fromUtf8("\xe2\x99\xa0" "5")},
        {"not offered", QStringLiteral("text/html"), "<p>x</p>", QStringLiteral("text/plain"), QString()},
    };
    for (const CCase& c : cases) {
        QMimeData data;
        data.setData(c.format, c.bytes);
        EXPECT_EQ(GetClipboardText(data, c.asked), c.text) << c.name;
    }
}

// A dropped file is taken whatever the length of its local path.
TEST_F(ClipboardDocTest, ALongDroppedPathIsTaken)
{
    QDir dir(m_dir.path());
    const QString folder = QString(120, QLatin1Char('a')) + QLatin1Char('/') + QString(120, QLatin1Char('b'));
    ASSERT_TRUE(dir.mkpath(folder));
    const QString path = dir.filePath(folder + QLatin1Char('/') + QString(40, QLatin1Char('c')) + ".pbn");
    ASSERT_GT(path.size(), 300);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Boards({7}));
    file.close();

    Load(m_doc, {1});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    EXPECT_EQ(DroppedFilesOfData(data), QStringList{path});
    EXPECT_TRUE(DataOffersBoards(data));
    EXPECT_EQ(m_doc.InsertBoards(0, &data, {}, QStringLiteral("Drop")), 1);
    EXPECT_EQ(Numbers(m_doc), (QStringList{"1", "7"}));
}

// Only boards of the document are deleted, each once, as one step that is
// taken only when a board went.
TEST_F(ClipboardDocTest, DeleteBoardsTakesOnlyTheDocumentsOwnBoards)
{
    CPBNGame outside;
    struct CCase
    {
        const char* name;
        std::vector<int> boards;    // indices; -1 null, -2 a board of no document
        int deleted;
        QStringList left;
        QString label;
        QString current;
    };
    const CCase cases[] = {
        {"empty", {}, 0, {"1", "2", "3", "4"}, QString(), "3"},
        {"null and outside", {-1, -2}, 0, {"1", "2", "3", "4"}, QString(), "3"},
        {"one", {1}, 1, {"1", "3", "4"}, "Cut 1 board", "3"},
        {"repeated", {3, 3, -1, 0, 3}, 2, {"2", "3"}, "Cut 2 boards", "3"},
        {"the current one", {2, 1}, 2, {"1", "4"}, "Cut 2 boards", "4"},
    };
    for (const CCase& c : cases) {
        Load(m_doc, {1, 2, 3, 4});
        m_doc.SetCurrentBoard(2, SCB_SELECT);
        std::vector<CPBNGame*> list;
        for (int index : c.boards)
            list.push_back(index == -1 ? nullptr : index == -2 ? &outside : m_doc.GetGame(index));
        EXPECT_EQ(m_doc.DeleteBoards(list, QStringLiteral("Cut")), c.deleted) << c.name;
        EXPECT_EQ(Numbers(m_doc), c.left) << c.name;
        EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), c.label) << c.name;
        EXPECT_EQ(m_doc.m_undo.size(), c.label.isNull() ? 0u : 1u) << c.name;
        ASSERT_NE(m_doc.m_pCurGame, nullptr) << c.name;
        EXPECT_EQ(m_doc.m_pCurGame->GetTagValue(TAG_BOARD), c.current) << c.name;
        if (c.deleted > 0) {
            m_doc.OnEditUndo();
            EXPECT_EQ(Numbers(m_doc), (QStringList{"1", "2", "3", "4"})) << c.name;
        }
    }
    EXPECT_EQ(outside.GetTagValue(TAG_BOARD), QString());
}

// An undo step names a board's item by its number, never its address; only
// a restore of the same document takes the item back from the spares.
TEST_F(ClipboardDocTest, UndoStepsNameItemsByNumber)
{
    Load(m_doc, {1, 2});
    CServerItem* item = m_doc.GetServerItem(*m_doc.GetGame(1), true);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemName(), QStringLiteral("Board2"));
    CPBNGame outside;
    EXPECT_EQ(m_doc.GetServerItem(outside, true), nullptr);

    m_doc.SetCurrentBoard(1, SCB_SELECT);
    m_doc.DeleteBoard(QStringLiteral("Board Delete"));
    ASSERT_EQ(m_doc.m_undo.size(), 1u);
    QByteArray bytes = m_doc.m_undo.back().GetBuffer();
    // UTF-16 with its terminator.
    while (bytes.size() >= 2 && bytes.endsWith(QByteArray(2, '\0')))
        bytes.chop(2);
    const QString snapshot = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    const QString mark = QStringLiteral("; ServerItem=%1\"]").arg(item->GetId(), 0, 16);
    EXPECT_TRUE(snapshot.contains(mark)) << snapshot.toStdString();
    EXPECT_FALSE(snapshot.contains(QStringLiteral("%1").arg(quintptr(item), 0, 16))) << snapshot.toStdString();
    EXPECT_EQ(item->GetGame(), nullptr);

    // Another document reading the same step does not take this one's item.
    {
        CQuorvelDoc other;
        other.ReadPbn(snapshot, nullptr, 2);
        ASSERT_EQ(other.GetGameCount(), 2);
        EXPECT_EQ(other.GetGame(1)->GetServerItem(), nullptr);
        EXPECT_EQ(other.GetGame(1)->GetTagValue(TAG_QVFLAGS).indexOf(u"ServerItem"), -1);
    }
    EXPECT_EQ(CPBNGame::GetSpareServerItemCount(&m_doc), 1);
    m_doc.OnEditUndo();
    EXPECT_EQ(m_doc.GetGame(1)->GetServerItem(), item);
    EXPECT_EQ(item->GetGame(), m_doc.GetGame(1));
    EXPECT_EQ(CPBNGame::GetSpareServerItemCount(&m_doc), 0);
    // Saved files never name items.
    std::vector<CGameData> data;
    EXPECT_FALSE(m_doc.GetNewPbnText(data).contains(u"ServerItem"));
}

// A document's update reaches the items bound to its own boards, and only
// those: an item whose board was deleted waits unbound until an undo binds
// it again, and another document's items are that document's.
TEST_F(ClipboardDocTest, UpdatesReachTheItemsBoundToTheDocumentsBoards)
{
    Load(m_doc, {1, 2, 3});
    CQuorvelDoc other;
    Load(other, {7, 8});
    // No item anywhere yet: an update has nothing to tell, and tells nothing.
    m_doc.UpdateAllItems();
    CServerItem* first = m_doc.GetServerItem(*m_doc.GetGame(0), true);
    CServerItem* deleted = m_doc.GetServerItem(*m_doc.GetGame(2), true);
    CServerItem* others = other.GetServerItem(*other.GetGame(1), true);
    ASSERT_TRUE(first && deleted && others);
    m_doc.SetCurrentBoard(2, SCB_SELECT);
    m_doc.DeleteBoard(QStringLiteral("Board Delete"));
    ASSERT_EQ(deleted->GetGame(), nullptr);

    const struct
    {
        const char* name;
        std::function<void()> step;
        int first, deleted, others;
    } steps[] = {
        {"this document's update", [&] { m_doc.UpdateAllItems(); }, 1, 0, 0},
        {"the other document's update", [&] { other.UpdateAllItems(); }, 1, 0, 1},
        {"undo binds the deleted board's item again", [&] { m_doc.OnEditUndo(); m_doc.UpdateAllItems(); }, 2, 1, 1},
        {"the other document's board deleted",
         [&] {
             other.SetCurrentBoard(1, SCB_SELECT);
             other.DeleteBoard(QStringLiteral("Board Delete"));
             other.UpdateAllItems();
             m_doc.UpdateAllItems();
         },
         3, 2, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.step();
        EXPECT_EQ(first->GetUpdateCount(), s.first);
        EXPECT_EQ(deleted->GetUpdateCount(), s.deleted);
        EXPECT_EQ(others->GetUpdateCount(), s.others);
    }
}

} // namespace
