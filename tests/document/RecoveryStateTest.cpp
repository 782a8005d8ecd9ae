// The state line of a recovery copy: its text written and read back (also
// for paths no file dialog would offer), the older versions read, equality
// as the save uses it, the line found in a copy, and the document's own
// state taken and put back through a real copy.

#include "FakeDocumentHost.h"
#include "TestSupport.h"
#include "TrashFolder.h"

#include "document/PBNWriter.h"
#include "document/QuorvelDoc.h"
#include "document/RecoveryState.h"
#include "platform/Profile.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>

namespace {

CRecoveryState MakeState(const QString& path)
{
    CRecoveryState state;
    state.m_bValid = true;
    state.m_strPath = path;
    state.m_bModified = true;
    state.m_nBoard = 7;
    state.m_selection.m_nSection = 4;
    state.m_selection.m_nAnchor = 3;
    state.m_selection.m_nCaret = 9;
    state.m_selection.m_nHeadingSeat = -1;
    state.m_selection.m_nNote = 2;
    state.m_nScrollX = -5;
    state.m_nScrollY = 123456;
    state.m_dwDocFlags = 0x21;
    return state;
}

} // namespace

TEST(RecoveryState, AnyPathComesBackExactly)
{
    const QString longName = QStringLiteral("/home/u/") + QString(300, QLatin1Char('x')) + QStringLiteral(".pbn");
    const QStringList paths = {
        QString(),
        QStringLiteral("/home/u/club/Monday.pbn"),
        QStringLiteral("/home/u/a \"quoted\" name.pbn"),
        QStringLiteral("/home/u/line\nbreak.pbn"),
        QStringLiteral("/home/u/cr\r\nlf.pbn"),
        QStringLiteral("/home/u/back\\slash\\\"n.pbn"),
        QStringLiteral("/home/u/tab\tand\x01control.pbn"),
        QStringLiteral("/home/u/literal \\u0041 and \\n.pbn"),
        QStringLiteral("/home/u/Br\u00fccke \u2660\u2665 \u2028sep.pbn"),
        QStringLiteral("/home/u/trailing\\"),
        longName,
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const CRecoveryState written = MakeState(path);
        const QString text = written.Format();
        // One line, whatever the path holds.
        EXPECT_FALSE(text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
                     || text.contains(QChar(0x2028)));
        CRecoveryState read;
        ASSERT_TRUE(read.Parse(text));
        EXPECT_EQ(read.m_strPath, path);
        EXPECT_EQ(read, written);
        // Through the bytes of a copy as well.
        CRecoveryState fromBytes;
        ASSERT_TRUE(fromBytes.Parse(QString::fromUtf8(text.toUtf8())));
        EXPECT_EQ(fromBytes.m_strPath, path);
    }
}

TEST(RecoveryState, WrittenAsVersionThree)
{
    EXPECT_EQ(MakeState(QStringLiteral("/d/f.pbn")).Format(),
              QStringLiteral("3,1,7,4,3,9,-1,2,-5,123456,0x00000021,\"/d/f.pbn\""));
}

TEST(RecoveryState, VersionsAndShortLines)
{
    struct Case {
        const char* text;
        bool ok;
        int board;
        int section;
        int note;
        int heading;
        int scrollY;
        unsigned flags;
        const char* path;
    };
    const Case cases[] = {
        // Version 1: no note index, no flags.
        {"1,1,5,4,0,0,2,10,20,\"/a/b.pbn\"", true, 5, 4, -1, 2, 20, 0, "/a/b.pbn"},
        // Version 2: the note index after the heading seat.
        {"2,0,5,6,1,1,-1,3,10,20,\"/a/b.pbn\"", true, 5, 6, 3, -1, 20, 0, "/a/b.pbn"},
        {"3,0,5,8,1,1,-1,-1,10,20,0x00000001,\"/a/b.pbn\"", true, 5, 8, -1, -1, 20, 1, "/a/b.pbn"},
        // The path alone may be missing: an empty quoted path, or none at all.
        {"3,0,5,8,1,1,-1,-1,10,20,0x00000001,\"\"", true, 5, 8, -1, -1, 20, 1, ""},
        {"3,0,5,8,1,1,-1,-1,10,20,0x00000001", true, 5, 8, -1, -1, 20, 1, ""},
        // A path without its closing quote is kept.
        {"3,0,5,8,1,1,-1,-1,10,20,0x20,\"/a/b", true, 5, 8, -1, -1, 20, 0x20, "/a/b"},
        // Older copies wrote backslashes unescaped.
        {"2,0,0,8,0,0,-1,-1,0,0,\"C:\\Users\\me\\x.pbn\"", true, 0, 8, -1, -1, 0, 0, "C:\\Users\\me\\x.pbn"},
        // A section the board does not have selects nothing.
        {"3,0,1,99,4,4,-1,-1,0,0,0x0,\"/p\"", true, 1, 0, -1, -1, 0, 0, "/p"},
        // Versions this program does not know, and short or broken lines.
        {"4,0,5,8,1,1,-1,-1,10,20,0x00000001,\"/a/b.pbn\"", false, 0, 0, 0, 0, 0, 0, ""},
        {"0,0,5,8,1,1,-1,-1,10,20,\"/a\"", false, 0, 0, 0, 0, 0, 0, ""},
        {"3,0,5,8,1,1,-1,-1,10,20,\"/a/b.pbn\"", false, 0, 0, 0, 0, 0, 0, ""},
        {"2,0,5,8,1,1,-1", false, 0, 0, 0, 0, 0, 0, ""},
        {"3,0,99999999999,8,1,1,-1,-1,10,20,0x1,\"/a\"", false, 0, 0, 0, 0, 0, 0, ""},
        {"3,0,5,8,1,1,-1,-1,10,20,0x1FFFFFFFF,\"/a\"", false, 0, 0, 0, 0, 0, 0, ""},
        {"", false, 0, 0, 0, 0, 0, 0, ""},
        {"three", false, 0, 0, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CRecoveryState state;
        EXPECT_EQ(state.Parse(QString::fromLatin1(c.text)), c.ok);
        EXPECT_EQ(state.m_bValid, c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(state.m_nBoard, c.board);
        EXPECT_EQ(state.m_selection.m_nSection, c.section);
        EXPECT_EQ(state.m_selection.m_nNote, c.note);
        EXPECT_EQ(state.m_selection.m_nHeadingSeat, c.heading);
        EXPECT_EQ(state.m_nScrollY, c.scrollY);
        EXPECT_EQ(state.m_dwDocFlags, c.flags);
        EXPECT_EQ(state.m_strPath, QString::fromLatin1(c.path));
        EXPECT_EQ(state.m_nPristine, 0);
    }
}

TEST(RecoveryState, Equality)
{
    const CRecoveryState base = MakeState(QStringLiteral("/d/f.pbn"));
    EXPECT_EQ(base, base);
    EXPECT_FALSE(CRecoveryState() == CRecoveryState());
    EXPECT_NE(base, CRecoveryState());

    // Each recorded field makes a difference.
    const std::function<void(CRecoveryState&)> changes[] = {
        [](CRecoveryState& s) { s.m_strPath = QStringLiteral("/d/F.pbn"); },
        [](CRecoveryState& s) { s.m_bModified = false; },
        [](CRecoveryState& s) { s.m_nModStamp = 1; },
        [](CRecoveryState& s) { s.m_nBoard = 8; },
        [](CRecoveryState& s) { s.m_selection.m_nAnchor = 4; },
        [](CRecoveryState& s) { s.m_selection.m_nCaret = 4; },
        [](CRecoveryState& s) { s.m_selection.m_bCaretAtLineEnd = 1; },
        [](CRecoveryState& s) { s.m_selection.m_nSection = 5; },
        [](CRecoveryState& s) { s.m_selection.m_nNote = 3; },
        [](CRecoveryState& s) { s.m_selection.m_nHeadingSeat = 1; },
        [](CRecoveryState& s) { s.m_nScrollX = 0; },
        [](CRecoveryState& s) { s.m_nScrollY = 0; },
        [](CRecoveryState& s) { s.m_dwDocFlags = 0x1; },
        [](CRecoveryState& s) { s.m_nPristine = 1; },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        CRecoveryState other = base;
        changes[i](other);
        EXPECT_NE(base, other) << "change " << i;
    }
    // Fields the copy does not depend on: the goal column, the format bits.
    CRecoveryState same = base;
    same.m_selection.m_nGoalX = 77;
    same.m_selection.m_nFormatBits = 2;
    EXPECT_EQ(base, same);
    // Two pristine states are equal whatever else differs.
    CRecoveryState a = base;
    CRecoveryState b = MakeState(QStringLiteral("/elsewhere.pbn"));
    a.m_nPristine = b.m_nPristine = 1;
    b.m_nBoard = 0;
    EXPECT_EQ(a, b);
}

// Copies in a folder of their own; the trash in a data folder of their own.
class RecoveryCopies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile::remove(CProfile::GetFilePath());
    }
    void TearDown() override { QFile::remove(CProfile::GetFilePath()); }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    bool InTrash(const QString& name) const { return trash.Files().contains(name); }

    CTrashFolder trash;
    QTemporaryDir dir;
};

TEST_F(RecoveryCopies, TheStateLineIsFoundOrTheCopyGoesToTheTrash)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool read;
        bool trashed;
    };
    const Case cases[] = {
        {"QVRecov1.pbn", "\xEF\xBB\xBF% PBN 2.1\r\n%RecoveryState 3,1,0,8,0,0,-1,-1,0,0,0x0,\"/d/a.pbn\"\r\n[Event \"\"]\r\n",
         true, false},
        // A board text that only looks like the line further on does not count.
        {"QVRecov2.pbn", "% PBN 2.1\r\n[Event \"\"]\r\n{\r\n%RecoveryState 4,1\r\n}\r\n", false, true},
        {"QVRecov3.pbn", "% PBN 2.1\r\n[Event \"\"]\r\n", false, true},
        {"QVRecov4.pbn", "%RecoveryState 4,1,0,8,0,0,-1,-1,0,0,0x0,\"/d/a.pbn\"\n", false, true},
        {"QVRecov5.pbn", "%RecoveryState 2,0,3,8,0,0,-1,-1,0,0,\"\"\n", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(QString::fromLatin1(c.name), c.bytes);
        CRecoveryState state;
        EXPECT_EQ(ReadRecoveryStateFromFile(path, state), c.read);
        EXPECT_EQ(state.m_bValid, c.read);
        EXPECT_EQ(QFile::exists(path), !c.trashed);
        EXPECT_EQ(InTrash(QString::fromLatin1(c.name)), c.trashed);
    }
    // A copy that cannot be opened is left alone.
    CRecoveryState state;
    EXPECT_FALSE(ReadRecoveryStateFromFile(dir.filePath(QStringLiteral("QVRecov9.pbn")), state));
    EXPECT_FALSE(InTrash(QStringLiteral("QVRecov9.pbn")));
}

TEST_F(RecoveryCopies, TheDocumentGetsBackWhereTheUserWas)
{
    CFakeDocumentHost host;
    const QString ownPath = QStringLiteral("/home/u/a \"club\"\nnight.pbn");
    const QString copy = dir.filePath(QStringLiteral("QVRecov1.pbn"));
    QString text = QStringLiteral("% PBN 2.1\r\n");
    for (int i = 1; i <= 4; ++i)
        text += QStringLiteral("[Board \"%1\"]\r\n[Deal \"N:AKQJ.AKQ.AKQ.AKQ - - -\"]\r\n{Note %1}\r\n\r\n").arg(i);
    QString line;
    {
        CQuorvelDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        // A new document is pristine: its copy is empty.
        CRecoveryState pristine;
        doc.GetRecoveryState(pristine);
        EXPECT_TRUE(pristine.m_bValid);
        EXPECT_EQ(pristine.m_nPristine, 1);

        doc.DeleteContents();
        ASSERT_EQ(doc.ReadPbn(text, nullptr, 0), 4);
        doc.SetPathName(ownPath);
        CTextSelection selection;
        selection.m_nSection = 8;
        selection.m_nAnchor = 1;
        selection.m_nCaret = 4;
        selection.m_nNote = -1;
        selection.m_nHeadingSeat = -1;
        doc.SetCurrentBoard(2, SCB_SELECT, 0, &selection);
        doc.SetModifiedFlag(true);
        doc.m_dwDocFlags |= DF_NOT_PBN;

        CRecoveryState state;
        doc.GetRecoveryState(state);
        EXPECT_EQ(state.m_nPristine, 0);
        EXPECT_EQ(state.m_nBoard, 2);
        EXPECT_EQ(state.m_dwDocFlags, std::uint32_t(DF_NOT_PBN));

        // The copy as the recovery save writes it, read as a document.
        CTextStore store;
        store.OpenMemory();
        store.SetPurposeFlags(STORE_PURPOSE_RECOVERY);
        line = state.Format();
        doc.WriteDocumentSafe(store, &line);
        store.Close();
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        store.CopyToFile(file);
    }
    // The next session reads the copy into its (first) document.
    CRecoveryState fromFile;
    ASSERT_TRUE(ReadRecoveryStateFromFile(copy, fromFile));
    EXPECT_EQ(fromFile.m_strPath, ownPath);

    CQuorvelDoc recovered;
    ASSERT_TRUE(recovered.OnOpenDocument(copy));
    EXPECT_FALSE(recovered.IsModified());
    EXPECT_EQ(recovered.m_strRecoveryState, line);
    recovered.ApplyRecoveryState();
    EXPECT_EQ(recovered.GetPathName(), ownPath);
    EXPECT_EQ(recovered.m_nCurGame, 2);
    EXPECT_EQ(recovered.m_selection.m_nSection, 8);
    EXPECT_EQ(recovered.m_selection.m_nAnchor, 1);
    EXPECT_EQ(recovered.m_selection.m_nCaret, 4);
    EXPECT_TRUE(recovered.IsModified());
    EXPECT_EQ(recovered.m_dwDocFlags & CRecoveryState::kDocFlagsMask, std::uint32_t(DF_NOT_PBN));
    EXPECT_EQ(recovered.GetGameCount(), 4);

    // A copy without its line: no path, modified, the first board, the end
    // of its final commentary.
    CQuorvelDoc plain;
    ASSERT_EQ(plain.ReadPbn(text, nullptr, 0), 4);
    plain.SetPathName(copy);
    plain.ApplyRecoveryState();
    EXPECT_TRUE(plain.GetPathName().isEmpty());
    EXPECT_TRUE(plain.IsModified());
    EXPECT_EQ(plain.m_nCurGame, 0);
    EXPECT_EQ(plain.m_selection.m_nSection, 8);
    EXPECT_EQ(plain.m_selection.m_nCaret, INT_MAX);
}

TEST_F(RecoveryCopies, ALongDocumentIsRecoveredAtItsStart)
{
    CFakeDocumentHost host;
    CQuorvelDoc doc;
    QString text = QStringLiteral("% PBN 2.1\r\n");
    for (int i = 1; i <= 101; ++i)
        text += QStringLiteral("[Board \"%1\"]\r\n\r\n").arg(i);
    ASSERT_EQ(doc.ReadPbn(text, nullptr, 0), 101);
    CTextSelection selection;
    selection.m_nSection = 8;
    selection.m_nAnchor = selection.m_nCaret = 2;
    doc.SetCurrentBoard(60, SCB_SELECT, 0, &selection);
    CRecoveryState state;
    doc.GetRecoveryState(state);
    EXPECT_EQ(state.m_nBoard, 0);
    EXPECT_EQ(state.m_selection.m_nSection, 0);
    EXPECT_EQ(state.m_selection.m_nAnchor, 0);
    EXPECT_EQ(state.m_selection.m_nNote, -1);
    EXPECT_EQ(state.m_nPristine, 0);
}

TEST_F(RecoveryCopies, OnlyTheHeadOfALargeCopyIsRead)
{
    // Copies of 2 GB (sparse: they take no room), with the state line at the
    // head and without one; each is judged from its first bytes at once.
    struct Case {
        const char* name;
        QByteArray head;
        bool read;
    };
    const Case cases[] = {
        {"QVRecov11.pbn", "% PBN 2.1\r\n%RecoveryState 3,1,0,8,0,0,-1,-1,0,0,0x0,\"/d/a.pbn\"\r\n[Event \"\"]\r\n", true},
        {"QVRecov12.pbn", "% PBN 2.1\r\n% EXPORT\r\n", false},
        {"QVRecov13.pbn", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(QString::fromLatin1(c.name), c.head);
        ASSERT_TRUE(QFile::resize(path, qint64(2) << 30));
        QElapsedTimer timer;
        timer.start();
        CRecoveryState state;
        EXPECT_EQ(ReadRecoveryStateFromFile(path, state), c.read);
        EXPECT_LT(timer.elapsed(), 2000);
        QFile::remove(path);
    }
    // A pipe in the recovery folder makes nobody wait, and stays where it is.
    const QString fifo = dir.filePath(QStringLiteral("QVRecov14.pbn"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    CRecoveryState state;
    EXPECT_FALSE(ReadRecoveryStateFromFile(fifo, state));
    EXPECT_FALSE(InTrash(QStringLiteral("QVRecov14.pbn")));
}
