#include "FakeDocumentHost.h"
#include "FixedWriterClock.h"
#include "TestSupport.h"

#include "document/PBNWriter.h"
#include "document/QuorvelDoc.h"
#include "model/ReadArena.h"
#include "model/TextStore.h"
#include "platform/CodePage.h"

#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A document (no profile file, a fixed clock, a recording host) whose
// output is read back as text.
class PBNWriterTest : public ::testing::Test
{
protected:
    CPBNGame& AddBoard(const QString& board)
    {
        CPBNGame& game = *m_doc.NewGame();
        game.SetTagValue(TAG_BOARD, board, true);
        game.SetTagValue(TAG_DEALER, QStringLiteral("N"), true);
        game.SetTagValue(TAG_VULNERABLE, QStringLiteral("None"), true);
        return game;
    }

    // The whole document as one recovery store writes it, with its state.
    QByteArray RecoveryWrite(const QString& state)
    {
        CTextStore store;
        store.SetPurposeFlags(STORE_PURPOSE_RECOVERY);
        m_doc.WriteDocumentSafe(store, &state);
        return store.GetBuffer();
    }

    // The bytes a save writes (the memory store's terminator left out).
    QByteArray Save(int purpose = 0, const QString* recoveryState = nullptr)
    {
        CTextStore store;
        store.SetPurposeFlags(purpose);
        m_doc.WriteDocumentSafe(store, recoveryState);
        QByteArray bytes = store.GetBuffer();
        while (bytes.endsWith('\0'))
            bytes.chop(1);
        m_codePage = store.GetCodePage();
        return bytes;
    }

    // The boards part of a save, decoded (the header's "%" lines left out).
    QString Boards(int purpose = 0)
    {
        const QByteArray bytes = Save(purpose);
        const QString text = m_codePage == CP_UTF8 ? QString::fromUtf8(bytes) : DecodeCp1252(bytes);
        qsizetype at = 0;
        while (text.mid(at, 1) == QLatin1String("%"))
            at = text.indexOf(QLatin1String("\r\n"), at) + 2;
        return text.mid(at);
    }

    int TokenCount(int tag) { return m_doc.GetGame(0)->GetTokenCount(tag); }

    CRecordingReporter m_reporter;
    CFakeDocumentHost m_host;
    CFixedWriterClock m_clock{QDateTime(QDate(2024, 12, 5), QTime(9, 43, 7), Qt::OffsetFromUTC, 3600)};
    CQuorvelDoc m_doc;
    int m_codePage = -1;
};

const char kHeader[] =
    "% PBN 2.1\r\n"
    "% EXPORT\r\n"
    "%Content-type: text/x-pbn; charset=ISO-8859-1\r\n"
    "%Creator: Quorvel Version 6.0\r\n"
    "%Created: Thu Dec  5 09:43:07 2024 +0100\r\n";

const char kEmptyTags[] =
    "[Event \"\"]\r\n"
    "[Site \"\"]\r\n"
    "[Date \"\"]\r\n";

} // namespace

TEST_F(PBNWriterTest, WholeDocumentLayout)
{
    m_doc.m_unknownHeaderLines = QStringList{QStringLiteral("% made by hand"), QStringLiteral("%Generator other 1.0")};
    CPBNGame& first = AddBoard(QStringLiteral("1"));
    first.SetCommentary(TAG_COMMENT, QStringLiteral("before the tags"), true);
    first.SetCommentary(TAG_EVENT, QStringLiteral("first line\r\nsecond line"), false);
    AddBoard(QStringLiteral("2"));

    const QByteArray bytes = Save();
    // The standard lines first, then the program's directives (their own
    // tests give each line), the kept lines last, then the boards.
    ASSERT_TRUE(bytes.startsWith(kHeader));
    const QByteArray expected = QByteArray("% made by hand\r\n"
          "%Generator other 1.0\r\n"
          ";before the tags\r\n"
          "[Event \"\"]\r\n"
          "{first line\r\nsecond line}\r\n"
          "[Site \"\"]\r\n"
          "[Date \"\"]\r\n"
          "[Board \"1\"]\r\n"
          "[West \"\"]\r\n"
          "[North \"\"]\r\n"
          "[East \"\"]\r\n"
          "[South \"\"]\r\n"
          "[Dealer \"N\"]\r\n"
          "[Vulnerable \"None\"]\r\n"
          "[Deal \"\"]\r\n"
          "[Scoring \"\"]\r\n"
          "[Declarer \"\"]\r\n"
          "[Contract \"\"]\r\n"
          "[Result \"\"]\r\n"
          "[QVFlags \"1f\"]\r\n"
          "\r\n")
        + kEmptyTags
        + "[Board \"2\"]\r\n"
          "[West \"\"]\r\n"
          "[North \"\"]\r\n"
          "[East \"\"]\r\n"
          "[South \"\"]\r\n"
          "[Dealer \"N\"]\r\n"
          "[Vulnerable \"None\"]\r\n"
          "[Deal \"\"]\r\n"
          "[Scoring \"\"]\r\n"
          "[Declarer \"\"]\r\n"
          "[Contract \"\"]\r\n"
          "[Result \"\"]\r\n"
          "[QVFlags \"1f\"]\r\n";
    ASSERT_TRUE(bytes.endsWith(expected)) << bytes.toStdString();
    const QByteArray directives = bytes.sliced(qsizetype(sizeof(kHeader)) - 1,
                                               bytes.size() - expected.size() - qsizetype(sizeof(kHeader)) + 1);
    EXPECT_TRUE(directives.startsWith("%QVOptions ")) << directives.toStdString();
    for (const QByteArray& line : directives.split('\n')) {
        EXPECT_TRUE(line.isEmpty() || (line.startsWith('%') && line.endsWith('\r'))) << line.toStdString();
    }
    EXPECT_EQ(m_codePage, int(CP_ACP));
}

TEST_F(PBNWriterTest, CharacterOutsideWindows1252RewritesTheWholeFileAsUtf8)
{
    AddBoard(QStringLiteral("1")).SetTagValue(TAG_EVENT, QStringLiteral("Caf\u00e9 \u20ac"), true);
    CPBNGame& last = AddBoard(QStringLiteral("2"));

    const QByteArray ansi = Save();
    EXPECT_TRUE(ansi.contains("charset=ISO-8859-1\r\n"));
    EXPECT_TRUE(ansi.contains("[Event \"Caf\xe9 \x80\"]"));

    last.SetTagValue(TAG_WEST, QStringLiteral("Ol\u00e1 \u0141ukasz"), true);
    const QByteArray utf8 = Save();
    EXPECT_EQ(m_codePage, int(CP_UTF8));
    // Once, from the start: nothing of the refused attempt is left.
    EXPECT_TRUE(utf8.startsWith("% PBN 2.1\r\n% EXPORT\r\n%Content-type: text/x-pbn; charset=UTF-8\r\n"));
    EXPECT_EQ(utf8.count("% PBN 2.1"), 1);
    EXPECT_TRUE(utf8.contains("[Event \"Caf\xc3\xa9 \xe2\x82\xac\"]"));
    EXPECT_TRUE(utf8.contains("[West \"Ol\xc3\xa1 \xc5\x81ukasz\"]"));

    // A kept header line outside the code page counts the same.
    last.SetTagValue(TAG_WEST, QString(), true);
    m_doc.m_unknownHeaderLines = QStringList{QStringLiteral("% \u0416")};
    const QByteArray kept = Save();
    EXPECT_TRUE(kept.contains("charset=UTF-8\r\n"));
    EXPECT_TRUE(kept.contains("\r\n% \xd0\x96\r\n"));
}

TEST_F(PBNWriterTest, EightBitOutputKeepsUndefinedBytesAndNoBreakSpace)
{
    // Windows-1252 leaves five bytes undefined; read as U+0081 etc. they go
    // back out as the same bytes. U+00A0 is 8-bit too.
    AddBoard(QStringLiteral("1")).SetTagValue(
        TAG_EVENT, QString::fromUtf16(u"\u0081\u008d\u008f\u0090\u009d\u00a0"), true);
    EXPECT_TRUE(Save().contains("[Event \"\x81\x8d\x8f\x90\x9d\xa0\"]"));
    EXPECT_EQ(m_codePage, int(CP_ACP));
}

TEST_F(PBNWriterTest, RecoveryCopyIsUtf8AndKeepsEveryDisplayBit)
{
    CPBNGame& game = AddBoard(QStringLiteral("1"));
    game.m_dwFlags = QVF_DEFAULT | QVF_MADE_BY_COMMAND | QVF_MODIFIED;
    const QString state = QStringLiteral("3,1,0,0,0,0,-1,-1,0,0,0x00000000,\"\"");

    const QByteArray recovery = Save(STORE_PURPOSE_RECOVERY, &state);
    EXPECT_EQ(m_codePage, int(CP_UTF8));
    EXPECT_TRUE(recovery.contains("charset=UTF-8\r\n"));
    EXPECT_TRUE(recovery.contains("%RecoveryState 3,1,0,0,0,0,-1,-1,0,0,0x00000000,\"\"\r\n"));
    EXPECT_TRUE(recovery.contains("[QVFlags \"31f\"]"));
    // Writing the flags does not mark the board changed by itself.
    EXPECT_TRUE(game.m_dwFlags & QVF_MODIFIED);

    game.m_dwFlags &= ~std::uint32_t(QVF_MODIFIED);
    EXPECT_TRUE(Save(STORE_PURPOSE_UNDO).contains("[QVFlags \"11f\"]"));
    EXPECT_FALSE(game.m_dwFlags & QVF_MODIFIED);
    const QByteArray saved = Save();
    EXPECT_TRUE(saved.contains("[QVFlags \"1f\"]"));
    EXPECT_FALSE(saved.contains("RecoveryState"));
    EXPECT_FALSE(game.m_dwFlags & QVF_MODIFIED);
}

// The recovery copy formats only the boards changed since the copy before
// and is, byte for byte, what writing the whole document gives, whatever
// the change: to a board's tags, deal or commentary, to its display flags,
// to the list of boards, or to a "##" value that the boards after it read.
TEST_F(PBNWriterTest, RecoveryCopyFormatsOnlyChangedBoardsAndEqualsAFullWrite)
{
    for (int i = 1; i <= 12; ++i)
        AddBoard(QString::number(i));
    m_doc.GetGame(4)->SetTagValue(TAG_EVENT, QStringLiteral("##Club Night"), true);
    m_doc.GetGame(6)->SetTagValue(TAG_EVENT, QStringLiteral("##Club Night"), true);
    m_doc.GetGame(8)->SetTagValue(TAG_EVENT, QStringLiteral("Caf\u00e9 \u2660"), true);
    QString longText;
    while (longText.size() < 70000)
        longText += QStringLiteral("a long line of commentary \u2665 ");
    m_doc.GetGame(10)->SetCommentary(TAG_COMMENT, longText, false);
    const QString state = QStringLiteral("3,1,0,0,0,0,-1,-1,0,0,0x00000000,\"\"");
    const auto full = [&] { return RecoveryWrite(state); };

    CRecoveryTexts texts;
    EXPECT_EQ(texts.Write(m_doc, state).join(), full());
    EXPECT_EQ(texts.Formatted(), 12);

    const auto game = [this](int i) { return m_doc.GetGame(i); };
    CPBNGame* const club = game(4);
    const struct {
        const char* what;
        std::function<void()> edit;
        int most;       // the boards formatted again at most
    } kEdits[] = {
        {"nothing", [] {}, 0},
        {"a tag", [&] { game(3)->SetTagValue(TAG_CONTRACT, QStringLiteral("4S"), true); }, 1},
        {"the deal",
         [&] { game(7)->SetTagValue(TAG_DEAL, QStringLiteral("N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765"), true); },
         1},
        {"the board's commentary", [&] { game(2)->SetCommentary(TAG_COMMENT, QStringLiteral("Lead the \u2660K"), false); }, 1},
        {"a tag's commentary", [&] { game(11)->SetCommentary(TAG_RESULT, QStringLiteral("Two down"), true); }, 1},
        {"a long commentary", [&] { game(10)->AppendCommentary(TAG_COMMENT, QStringLiteral(" and more"), false); }, 1},
        {"a display flag", [&] { game(9)->m_dwFlags ^= QVF_MODIFIED; }, 1},
        {"a board inserted",
         [&] {
             int at = 3;
             m_doc.NewGame(&at)->SetTagValue(TAG_BOARD, QStringLiteral("new"), true);
         },
         1},
        {"a board deleted", [&] { m_doc.RemoveGameAt(1); }, 1},
        {"a board moved", [&] { m_doc.m_games.insert(m_doc.m_games.begin() + 7, m_doc.m_games.Take(0)); }, 2},
        {"the \"##\" value the next boards read",
         [&] { club->SetTagValue(TAG_EVENT, QStringLiteral("Plain"), true); }, 3},
        {"a \"##\" value given again", [&] { club->SetTagValue(TAG_EVENT, QStringLiteral("##Club Night"), true); }, 3},
        {"the last board deleted", [&] { m_doc.RemoveGameAt(m_doc.GetGameCount() - 1); }, 0},
    };
    for (const auto& edit : kEdits) {
        SCOPED_TRACE(edit.what);
        edit.edit();
        const QByteArray copy = texts.Write(m_doc, state).join();
        EXPECT_LE(texts.Formatted(), edit.most);
        EXPECT_EQ(copy, full());
    }
}

TEST_F(PBNWriterTest, RecoveryTextsMadeAheadInSlicesGiveTheCopyOfAFullWrite)
{
    for (int i = 1; i <= 12; ++i)
        AddBoard(QString::number(i));
    m_doc.GetGame(4)->SetTagValue(TAG_EVENT, QStringLiteral("##Club Night"), true);
    const QString state = QStringLiteral("3,1,0,0,0,0,-1,-1,0,0,0x00000000,\"\"");
    const auto full = [&] { return RecoveryWrite(state); };
    CRecoveryTexts texts;
    // Edits land between the slices: on a board already made, on one not
    // yet made, and on the "##" value later boards read.
    const std::function<void()> kBetween[] = {
        [&] { m_doc.GetGame(1)->SetTagValue(TAG_CONTRACT, QStringLiteral("3NT"), true); },
        [&] { m_doc.GetGame(10)->SetCommentary(TAG_COMMENT, QStringLiteral("Late"), false); },
        [&] { m_doc.GetGame(4)->SetTagValue(TAG_EVENT, QStringLiteral("Plain"), true); },
    };
    for (const auto& edit : kBetween) {
        EXPECT_FALSE(texts.Prepare(m_doc, 4));
        EXPECT_LE(texts.Formatted(), 4);
        edit();
    }
    int slices = 0;
    while (!texts.Prepare(m_doc, 4) && ++slices < 10) {
    }
    EXPECT_LT(slices, 10);
    EXPECT_EQ(texts.Write(m_doc, state).join(), full());
    EXPECT_EQ(texts.Formatted(), 0);
}

TEST_F(PBNWriterTest, VulnerableValuesAreNormalised)
{
    const struct {
        const char16_t* stored;
        const char* written;
    } cases[] = {
        {u"none", "None"}, {u"NS", "NS"}, {u"ew", "EW"}, {u"ALL", "All"}, {u"Both", "All"},
        {u"-", "None"}, {u"love", "None"}, {u"None ", "None "}, {u"N-S", "N-S"}, {u"", ""},
    };
    CPBNGame& game = AddBoard(QStringLiteral("1"));
    for (const auto& c : cases) {
        game.SetTagValue(TAG_VULNERABLE, QString::fromUtf16(c.stored), true);
        const QString text = Boards();
        EXPECT_TRUE(text.contains(QStringLiteral("[Vulnerable \"%1\"]\r\n").arg(QLatin1String(c.written))))
            << c.written;
    }
}

TEST_F(PBNWriterTest, TagOrder)
{
    CPBNGame& game = AddBoard(QStringLiteral("1"));
    game.SetTagValue(TAG_AUCTION, QStringLiteral("N"), true);
    game.AddToken(TAG_AUCTION, QStringLiteral("1S"));
    game.SetTagValue(TAG_PLAY, QStringLiteral("E"), true);
    game.AddToken(TAG_PLAY, QStringLiteral("HA"));
    game.AddOtherTag(QStringLiteral("zeta"), QStringLiteral("1"));
    game.AddOtherTag(QStringLiteral("Custom"), QStringLiteral("second"));
    game.SetTagValue(TAG_SECTION, QStringLiteral("A"), true);
    game.SetTagValue(TAG_ROOM, QStringLiteral("Open"), true);
    game.SetTagValue(TAG_SCORE, QStringLiteral("NS 420"), true);
    game.SetTagValue(TAG_WESTTYPE, QStringLiteral("human"), true);
    game.SetTagValue(TAG_ANNOTATOR, QString(), true);
    game.SetTagValue(TAG_DESCRIPTION, QString(), false);      // neither value nor mark: left out
    game.AddOtherTag(QStringLiteral("Custom"), QStringLiteral("first"));
    game.SetTagValue(TAG_SCORETABLE, QStringLiteral("PairId_NS;Score"), true);
    game.AddToken(TAG_SCORETABLE, QStringLiteral("3"));
    game.AddToken(TAG_SCORETABLE, QStringLiteral("420"));
    const int other = game.AddOtherTag(QStringLiteral("Alpha"), QStringLiteral("Rank"));
    game.AddToken(other, QStringLiteral("x"));

    const QString text = Boards();
    QStringList tagLines;
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        if (line.startsWith(u'[') && !line.endsWith(QLatin1String(" \"\"]")))
            tagLines << line;
    const QStringList expected{
        QStringLiteral("[Board \"1\"]"), QStringLiteral("[Dealer \"N\"]"), QStringLiteral("[Vulnerable \"None\"]"),
        // Capitals first; other tags of the same name keep their order.
        QStringLiteral("[Custom \"second\"]"), QStringLiteral("[Custom \"first\"]"),
        QStringLiteral("[QVFlags \"1f\"]"), QStringLiteral("[Room \"Open\"]"), QStringLiteral("[Score \"NS 420\"]"),
        QStringLiteral("[Section \"A\"]"), QStringLiteral("[WestType \"human\"]"), QStringLiteral("[zeta \"1\"]"),
        QStringLiteral("[Auction \"N\"]"), QStringLiteral("[Play \"E\"]"),
        QStringLiteral("[Alpha \"Rank\"]"), QStringLiteral("[ScoreTable \"PairId_NS;Score\"]"),
    };
    EXPECT_EQ(tagLines, expected) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[Result \"\"]\r\n[Annotator \"\"]\r\n[Custom")));
    EXPECT_FALSE(text.contains(QStringLiteral("Description")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Auction \"N\"]\r\n1S\r\n[Play \"E\"]\r\nHA\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[ScoreTable \"PairId_NS;Score\"]\r\n3 420\r\n")));
}

TEST_F(PBNWriterTest, NotesCommentaryAndTheLastLine)
{
    CPBNGame& game = AddBoard(QStringLiteral("1"));
    game.SetTagValue(TAG_AUCTION, QStringLiteral("N"), true);
    game.AddToken(TAG_AUCTION, QStringLiteral("1S"));
    game.SetTokenNoteRef(TAG_AUCTION, 0, QStringLiteral("3"));
    game.AddNoteLine(TAG_AUCTION, QStringLiteral("0:opening"));
    game.AddNoteLine(TAG_AUCTION, QStringLiteral("3:five spades"));
    game.AddNoteLine(TAG_AUCTION, QStringLiteral("or more"));
    game.SetCommentary(TAG_AUCTION, QStringLiteral("a line"), true);
    game.SetCommentary(TAG_RESULT, QStringLiteral("two\r\nlines"), true);

    const QString text = Boards();
    EXPECT_TRUE(text.endsWith(QStringLiteral(
        "[Auction \"N\"]\r\n"
        ";a line\r\n"
        "1S =3=\r\n"
        "[QVNote \"0:opening\"]\r\n"
        "[Note \"3:five spades\\nor more\"]\r\n")))
        << text.toStdString();
    // A ';' comment cannot hold a line break: it goes in braces.
    EXPECT_TRUE(text.contains(QStringLiteral("[Result \"\"]\r\n{two\r\nlines}\r\n")));
}

TEST_F(PBNWriterTest, RepeatedValuesAreLeftOutUnderDoubleHash)
{
    AddBoard(QStringLiteral("1")).SetTagValue(TAG_EVENT, QStringLiteral("##Club Night"), true);
    AddBoard(QStringLiteral("2"));
    AddBoard(QStringLiteral("3")).SetTagValue(TAG_EVENT, QStringLiteral("Other"), true);
    const QStringList boards = Boards().split(QStringLiteral("\r\n\r\n"));
    ASSERT_EQ(boards.size(), 3);
    EXPECT_TRUE(boards[0].startsWith(QStringLiteral("[Event \"##Club Night\"]\r\n[Site \"\"]")));
    EXPECT_TRUE(boards[1].startsWith(QStringLiteral("[Site \"\"]")));
    EXPECT_TRUE(boards[2].startsWith(QStringLiteral("[Event \"Other\"]")));
    // Dealers never inherit: an empty one is still written.
    m_doc.GetGame(1)->SetTagValue(TAG_DEALER, QString(), false);
    EXPECT_TRUE(Boards().split(QStringLiteral("\r\n\r\n"))[1].contains(QStringLiteral("[Dealer \"\"]")));

    // One board alone (clipboard, source view) brings the omissions of the
    // boards before it up to date first.
    m_doc.GetGame(0)->SetTagValue(TAG_EVENT, QStringLiteral("Plain"), true);
    CTextStore store;
    store.SetCodePage(CP_UTF8);
    store.OpenMemory();
    m_doc.WriteGame(store, *m_doc.GetGame(1), true);
    store.Close();
    EXPECT_TRUE(store.GetBuffer().startsWith("[Event \"\"]\r\n"));
}

TEST_F(PBNWriterTest, OptimumScoreByPurpose)
{
    // North makes ten tricks in spades and NS nothing more; EW take three
    // tricks anywhere: par is 4S by North, NS 420 (nobody vulnerable).
    CPBNGame& game = AddBoard(QStringLiteral("1"));
    game.SetTagValue(TAG_DOUBLEDUMMYTRICKS, QStringLiteral("6a6666a666" "3333333333"), true);
    game.SetTagValue(TAG_OPTIMUMSCORE, QStringLiteral("NS 999"), true);

    EXPECT_TRUE(Boards(STORE_PURPOSE_UNDO).contains(QStringLiteral("[OptimumScore \"NS 999\"]")));
    EXPECT_TRUE(Boards(STORE_PURPOSE_RECOVERY).contains(QStringLiteral("[OptimumScore \"NS 999\"]")));
    // The source view shows the computed score and keeps the stored one.
    EXPECT_TRUE(Boards(STORE_PURPOSE_SOURCE).contains(QStringLiteral("[OptimumScore \"NS 420\"]")));
    EXPECT_EQ(game.GetTagValue(TAG_OPTIMUMSCORE), QStringLiteral("NS 999"));
    // Saving writes and stores it.
    EXPECT_TRUE(Boards().contains(QStringLiteral("[OptimumScore \"NS 420\"]")));
    EXPECT_EQ(game.GetTagValue(TAG_OPTIMUMSCORE), QStringLiteral("NS 420"));

    // Without a double-dummy table nothing can be computed: the stored value
    // is kept and written.
    game.SetTagValue(TAG_DOUBLEDUMMYTRICKS, QString(), false);
    game.SetTagValue(TAG_OPTIMUMSCORE, QStringLiteral("EW 50"), true);
    for (int purpose : {0, int(STORE_PURPOSE_SOURCE)})
        EXPECT_TRUE(Boards(purpose).contains(QStringLiteral("[OptimumScore \"EW 50\"]"))) << purpose;
    EXPECT_EQ(game.GetTagValue(TAG_OPTIMUMSCORE), QStringLiteral("EW 50"));

    // Nothing to compute and nothing stored: no tag.
    game.SetTagValue(TAG_OPTIMUMSCORE, QString(), true);
    EXPECT_FALSE(Boards().contains(QStringLiteral("OptimumScore")));
}

// The optimum score written follows each change of the vulnerability and
// the table, and the board an undo or a redo puts back.
TEST_F(PBNWriterTest, OptimumScoreFollowsChangesUndoAndRedo)
{
    CPBNGame& first = AddBoard(QStringLiteral("1"));
    first.SetTagValue(TAG_DOUBLEDUMMYTRICKS, QStringLiteral("6a6666a666" "3333333333"), true);
    first.SetTagValue(TAG_OPTIMUMSCORE, QStringLiteral("NS 999"), true);
    m_doc.SetCurrentBoard(0, SCB_SELECT, 0, nullptr);
    const auto written = [this](const char* optimum) {
        return Boards().contains(QStringLiteral("[OptimumScore \"%1\"]").arg(QLatin1String(optimum)));
    };
    EXPECT_TRUE(written("NS 420"));
    EXPECT_TRUE(written("NS 420"));

    // A board step, as the board commands make it.
    const auto command = [this](const std::function<void(CPBNGame&)>& change) {
        CTextStore store;
        m_doc.MakeSnapshot(store, QStringLiteral("&Change"), CQuorvelDoc::SNAP_BOARD, 0);
        m_doc.PushUndo(store);
        change(*m_doc.GetGame(0));
        m_doc.SetModifiedFlag();
    };
    command([](CPBNGame& game) { game.SetTagValue(TAG_VULNERABLE, QStringLiteral("NS"), true); });
    EXPECT_TRUE(written("NS 620"));
    command([](CPBNGame& game) {
        game.SetTagValue(TAG_DOUBLEDUMMYTRICKS, QStringLiteral("666666666666a6666666"), true);
    });
    EXPECT_TRUE(written("EW 420"));

    m_doc.OnEditUndo();
    EXPECT_TRUE(written("NS 620"));
    m_doc.OnEditUndo();
    EXPECT_TRUE(written("NS 420"));
    EXPECT_EQ(m_doc.GetGame(0)->GetTagValue(TAG_VULNERABLE), QStringLiteral("None"));
    m_doc.OnEditRedo();
    EXPECT_TRUE(written("NS 620"));
    m_doc.OnEditRedo();
    EXPECT_TRUE(written("EW 420"));
}

TEST_F(PBNWriterTest, CreatedTimeIsWrittenTheSameInAnyLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CScopedCommaLocale comma;
    EXPECT_EQ(FormatCreatedTime(m_clock.m_time), QStringLiteral("Thu Dec  5 09:43:07 2024 +0100"));
    EXPECT_EQ(FormatCreatedTime(QDateTime(QDate(1999, 1, 31), QTime(23, 5, 0), Qt::OffsetFromUTC, -(3 * 3600 + 1800))),
              QStringLiteral("Sun Jan 31 23:05:00 1999 -0330"));
    AddBoard(QStringLiteral("1"));
    EXPECT_TRUE(Save().startsWith(kHeader));
    QLocale::setDefault(saved);
}

TEST_F(PBNWriterTest, Utf8RewriteIntoAFileTarget)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pbn"));
    AddBoard(QStringLiteral("1")).SetTagValue(TAG_EVENT, QStringLiteral("\u2660 club"), true);
    CTextStore store;
    ASSERT_TRUE(store.OpenFile(path, nullptr));
    m_doc.WriteDocumentSafe(store);
    const QByteArray bytes = ReadWholeFile(path);
    EXPECT_TRUE(bytes.startsWith("% PBN 2.1\r\n% EXPORT\r\n%Content-type: text/x-pbn; charset=UTF-8\r\n"));
    EXPECT_EQ(bytes.count("% PBN 2.1"), 1);
    EXPECT_TRUE(bytes.endsWith("[QVFlags \"1f\"]\r\n"));
}

// Commentary with a '}' that braces cannot hold, after a tag and after a
// call, read from a file: the second save gives the bytes of the first, and
// the text read back is the text first read (trailing blanks, empty lines).
TEST_F(PBNWriterTest, CommentaryWithAStrayBraceSavesTheSameTwice)
{
    const struct {
        const char* comments;
        const char* expected;
    } cases[] = {
        {"{first  }\r\n;b}\r\n", "first  \r\nb}"},
        {";a}\r\n{\r\n\r\nc  }\r\n;d}  \r\n", "a}\r\n\r\n\r\nc  \r\nd}  "},
        {"{\r\n}\r\n;x}\r\n{y\r\n\r\n}\r\n", "\r\nx}\r\ny\r\n\r\n"},
    };
    for (const auto& c : cases) {
        for (const bool afterCall : {false, true}) {
            const std::string label = std::string(c.comments) + (afterCall ? " after a call" : "");
            m_doc.DeleteContents();
            const QString text = QStringLiteral("[Event \"Pairs\"]\r\n%1[Auction \"N\"]\r\n1S%2Pass Pass Pass\r\n")
                                     .arg(afterCall ? QString() : QString::fromLatin1(c.comments),
                                          afterCall ? u' ' + QString::fromLatin1(c.comments) : QStringLiteral(" "));
            ASSERT_EQ(m_doc.ReadPbn(text, nullptr, 0), 1) << label;
            const auto commentary = [this, afterCall] {
                const CPBNGame& game = *m_doc.GetGame(0);
                return afterCall ? game.GetTokenCommentary(TAG_AUCTION, 0) : game.GetCommentary(TAG_EVENT);
            };
            EXPECT_EQ(commentary(), QString::fromLatin1(c.expected)) << label;

            const QByteArray first = Save();
            m_doc.DeleteContents();
            ASSERT_EQ(m_doc.ReadPbn(DecodeCp1252(first), nullptr, 0), 1) << label;
            EXPECT_EQ(commentary(), QString::fromLatin1(c.expected)) << label;
            EXPECT_EQ(TokenCount(TAG_AUCTION), 4) << label;
            EXPECT_EQ(Save(), first) << label;
        }
    }
}

TEST_F(PBNWriterTest, CommentaryWithAClosingBraceReadsBackTheSame)
{
    // Two ';' comments join into one commentary; braces could not hold it.
    const QString text = QStringLiteral(
        "[Event \"Pairs\"]\r\n"
        ";lead {S}A } then\r\n"
        ";the rest\r\n"
        "[Board \"1\"]\r\n");
    ASSERT_EQ(m_doc.ReadPbn(text, nullptr, 0), 1);
    const QString commentary = m_doc.GetGame(0)->GetCommentary(TAG_EVENT);
    ASSERT_EQ(commentary, QStringLiteral("lead {S}A } then\r\nthe rest"));

    const QString saved = DecodeCp1252(Save());
    EXPECT_TRUE(saved.contains(QStringLiteral("[Event \"Pairs\"]\r\n;lead {S}A } then\r\n;the rest\r\n[Site")));
    m_doc.DeleteContents();
    ASSERT_EQ(m_doc.ReadPbn(saved, nullptr, 0), 1);
    EXPECT_EQ(m_doc.GetGame(0)->GetCommentary(TAG_EVENT), commentary);

    // An escaped brace stays in braces; a backslash at the end cannot.
    CPBNGame& game = *m_doc.GetGame(0);
    game.SetCommentary(TAG_SITE, QStringLiteral("a \\} b\r\nc"), false);
    game.SetCommentary(TAG_DATE, QStringLiteral("C:\\\r\nD:\\"), false);
    const QString again = DecodeCp1252(Save());
    EXPECT_TRUE(again.contains(QStringLiteral("[Site \"\"]\r\n{a \\} b\r\nc}\r\n")));
    EXPECT_TRUE(again.contains(QStringLiteral("[Date \"\"]\r\n;C:\\\r\n;D:\\\r\n")));
}

// A token of the auction or the play that is not a word (a string in the
// file) is written in quotes, so that it reads back as the one token it was
// and not as other tokens, a note reference or an annotation; a word, and a
// character the reader keeps as it stands, are written bare. The second save
// gives the bytes of the first.
TEST_F(PBNWriterTest, SectionTokensThatAreNotWordsReadBackAsThemselves)
{
    const struct {
        const char* read;       // after the section's first call or card
        const char* written;    // as the save writes it
        const char* tokens;     // the tokens after the first, as text[=ref=]
    } cases[] = {
        {"\"W:AKT\"", "\"W:AKT\"", "W:AKT"},
        {"\"4C*-NS-2\" X", "\"4C*-NS-2\" X", "4C*-NS-2|X"},
        {"\"=1=\"", "\"=1=\"", "=1="},
        {"\"!\" \"$5\" \"^s\"", "\"!\" \"$5\" ^S", "!|$5|^S"},
        {"$ ^R =", "$ ^R =", "$|^R|="},
        {"^\" ^[ \"^\"", "^\" ^[ ^", "^\"|^[|^"},
        {"\"a b\" \"x\\\"y\"", "\"A B\" \"X\\\"Y\"", "A B|X\\\"Y"},
        {"* : X =1=", "* : X =1=", "*|:|X=1="},
        {"\"1NT\" \"\u00e9\"", "1NT \"\u00c9\"", "1NT|\u00c9"},
    };
    for (const auto& c : cases) {
        for (const int tag : {TAG_AUCTION, TAG_PLAY}) {
            const QString read = QString::fromUtf8(c.read);
            const std::string label = std::string(c.read) + (tag == TAG_PLAY ? " in the play" : " in the auction");
            const QString section = tag == TAG_PLAY ? QStringLiteral("[Play \"E\"]\r\nSK ") : QStringLiteral("[Auction \"N\"]\r\n1C ");
            const QString text = QStringLiteral("[Event \"Pairs\"]\r\n[Board \"1\"]\r\n[Contract \"1C\"]\r\n"
                                                "[Declarer \"N\"]\r\n")
                + section + read + QStringLiteral("\r\n[Note \"1:x\"]\r\n");
            const auto tokens = [this, tag] {
                QStringList list;
                const CPBNGame& game = *m_doc.GetGame(0);
                for (int j = 1; j < game.GetTokenCount(tag); ++j) {
                    const CPBNToken* token = game.GetToken(tag, j);
                    list += token->m_strText + (token->m_strNoteRef.isEmpty() ? QString()
                                                    : u'=' + token->m_strNoteRef.Text() + u'=');
                }
                return list.join(u'|');
            };
            m_doc.DeleteContents();
            ASSERT_EQ(m_doc.ReadPbn(text, nullptr, 0), 1) << label;
            EXPECT_EQ(tokens(), QString::fromUtf8(c.tokens)) << label;

            const QByteArray first = Save(0);
            const QString saved = m_codePage == CP_UTF8 ? QString::fromUtf8(first) : DecodeCp1252(first);
            EXPECT_TRUE(saved.contains(section + QString::fromUtf8(c.written)))
                << label << "\n" << saved.toStdString();
            m_doc.DeleteContents();
            ASSERT_EQ(m_doc.ReadPbn(saved, nullptr, 0), 1) << label;
            EXPECT_EQ(tokens(), QString::fromUtf8(c.tokens)) << label;
            EXPECT_EQ(Save(0), first) << label;
        }
    }
}

// A character outside Windows-1252 met after boards already went out in it,
// in memory or in a file: the output is, byte for byte and line for line,
// what writing in UTF-8 from the start gives. The earlier boards carry the
// 8-bit characters (the euro sign, accents, an undefined byte) and line
// breaks inside commentary; a document of this size goes out in pieces.
TEST_F(PBNWriterTest, Utf8RewriteEqualsWritingInUtf8FromTheStart)
{
    constexpr int kBoards = 600;
    for (int i = 0; i < kBoards; ++i) {
        CPBNGame& game = AddBoard(QString::number(i + 1));
        game.SetTagValue(TAG_EVENT, QStringLiteral("Caf\u00e9 \u20ac \u0081 \u2030"), true);
        game.SetCommentary(TAG_PLAY, QStringLiteral("Line one \u00e6\nline two \u0152"), false);
    }
    QTemporaryDir dir;
    for (int board : {0, kBoards / 2, kBoards - 1}) {
        for (bool file : {false, true}) {
            CPBNGame& game = *m_doc.GetGame(board);
            game.SetTagValue(TAG_WEST, QStringLiteral("\u0141ukasz \u2660"), true);

            CTextStore direct;
            direct.SetCodePage(CP_UTF8);
            m_doc.WriteDocument(direct);
            QByteArray expected = direct.GetBuffer();
            expected.chop(1);

            CTextStore store;
            const QString path = dir.filePath(QStringLiteral("out.pbn"));
            if (file) {
                ASSERT_TRUE(store.OpenFile(path, nullptr));
            }
            m_doc.WriteDocumentSafe(store);
            QByteArray bytes = file ? ReadWholeFile(path) : store.GetBuffer();
            if (!file)
                bytes.chop(1);
            EXPECT_EQ(store.GetCodePage(), int(CP_UTF8));
            EXPECT_EQ(bytes, expected) << "board " << board << (file ? ", file" : ", memory");
            EXPECT_EQ(store.GetLineCount(), direct.GetLineCount()) << "board " << board;
            game.SetTagValue(TAG_WEST, QString(), true);
        }
    }
}

// A commentary long enough to go to the output from where the board keeps
// it, with line ends of every kind, characters of Windows-1252 and beyond,
// and a surrogate pair across each point where the text is cut for the
// encoder, comes out exactly as the same document with a short commentary
// in its place, the short text replaced by the long: in a save to memory and
// to a file (in Windows-1252, or in UTF-8 when a character needs it, also
// when that character comes after much of the commentary is written), in
// one board written alone in UTF-16, and in the new-PBN text.
TEST_F(PBNWriterTest, LongCommentaryIsWrittenAsAShortOneIs)
{
    constexpr qsizetype kPiece = qsizetype(1) << 15;   // the characters the encoder takes at once
    // Text of about length characters: the words repeated, with each extra
    // text put in so that it starts at its position in the result.
    const auto longText = [](qsizetype length, const QString& words,
                             const std::vector<std::pair<qsizetype, QString>>& extra) {
        QString text;
        while (text.size() < length)
            text += words;
        text.truncate(length);
        for (const auto& [at, piece] : extra)
            text.insert(at, piece);
        return text;
    };
    const QString pair = QStringLiteral("\U0001F0A1");
    const QString plain = QStringLiteral("one two\r\nthree\nfour\rfive caf\u00e9 \u20ac\u0081 ");
    const struct {
        const char* what;
        int tag;
        bool lineComment;
        QString text;
        bool utf8;
    } kCases[] = {
        {"Windows-1252, every line end", TAG_PLAY, false, longText(3 * kPiece + 17, plain, {}), false},
        {"a pair across each cut, before the tags", TAG_COMMENT, false,
         longText(3 * kPiece, plain, {{kPiece - 1, pair}, {2 * kPiece - 2, pair}, {3 * kPiece - 3, pair}}), true},
        {"a character beyond Windows-1252 in the last piece", TAG_RESULT, false,
         longText(3 * kPiece, plain, {{3 * kPiece - 40, QStringLiteral("\u2660")}}), true},
        {"one line after a semicolon, trailing blanks", TAG_RESULT, true,
         longText(2 * kPiece, QStringLiteral("word caf\u00e9 \u20ac "), {}) + QStringLiteral("   "), false},
        {"one line after a semicolon, UTF-8", TAG_PLAY, true,
         longText(2 * kPiece, QStringLiteral("word \u0141 "), {{kPiece - 1, pair}}), true},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pbn"));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        CPBNGame& game = AddBoard(QStringLiteral("1"));
        game.SetTagValue(TAG_AUCTION, QStringLiteral("N"), true);
        game.SetTagValue(TAG_PLAY, QStringLiteral("E"), true);
        // What is written of the text: a ';' comment without its trailing blanks.
        QString written = c.text;
        if (c.lineComment) {
            while (written.endsWith(u' '))
                written.chop(1);
        }
        const QString shortText = c.utf8 ? QStringLiteral("SHORT\u2660") : QStringLiteral("SHORT");
        const auto encode = [&c](const QString& text) {
            return c.utf8 ? text.toUtf8() : EncodeCp1252(text).value_or(QByteArray("not in 1252"));
        };
        const auto utf16 = [](const QString& text) {
            return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        };
        const auto writeAll = [&](QByteArray* memory, QByteArray* file, QByteArray* board, QString* source,
                                  int* lines) {
            CTextStore store;
            m_doc.WriteDocumentSafe(store);
            *memory = store.GetBuffer();
            memory->chop(1);
            *lines = store.GetLineCount();
            CTextStore disk;
            ASSERT_TRUE(disk.OpenFile(path, nullptr));
            m_doc.WriteDocumentSafe(disk);
            *file = ReadWholeFile(path);
            CTextStore one;
            one.SetCodePage(CP_UTF16LE);
            one.OpenMemory();
            m_doc.WriteGame(one, *m_doc.GetGame(0), false);
            one.Close();
            *board = one.GetBuffer();
            board->chop(2);
            std::vector<CGameData> data;
            *source = m_doc.GetNewPbnText(data);
        };

        game.SetCommentary(c.tag, shortText, c.lineComment);
        QByteArray memory, file, board;
        QString source;
        int lines = 0;
        writeAll(&memory, &file, &board, &source, &lines);
        ASSERT_EQ(memory.count(encode(shortText)), 1) << memory.constData();
        const QByteArray expected = memory.replace(encode(shortText), encode(written));
        const QByteArray expectedBoard = board.replace(utf16(shortText), utf16(written));
        const QString expectedSource = source.replace(shortText, written);

        game.SetCommentary(c.tag, c.text, c.lineComment);
        writeAll(&memory, &file, &board, &source, &lines);
        EXPECT_TRUE(memory == expected) << "memory";
        EXPECT_TRUE(file == expected) << "file";
        EXPECT_EQ(lines, int(expected.count('\n')));
        EXPECT_TRUE(board == expectedBoard) << "one board";
        EXPECT_TRUE(source == expectedSource) << "new-PBN text";
        m_doc.DeleteContents();
    }
}

TEST_F(PBNWriterTest, LargeSaveTakesItsQVFlagsRecordsFromTheReadArena)
{
    // Boards made outside a read get their QVFlags record when first written.
    // Past the first quarter megabyte, a large document's come from the read
    // arena; the text written is the same either way.
    constexpr int kBoards = 3000;
    for (int i = 1; i <= kBoards; ++i)
        AddBoard(QString::number(i));
    ASSERT_EQ(std::as_const(*m_doc.GetGame(kBoards - 1)).GetTagRecord(TAG_QVFLAGS), nullptr);
    const QByteArray saved = Save();
    const CPBNTag* first = std::as_const(*m_doc.GetGame(0)).GetTagRecord(TAG_QVFLAGS);
    const CPBNTag* last = std::as_const(*m_doc.GetGame(kBoards - 1)).GetTagRecord(TAG_QVFLAGS);
    ASSERT_TRUE(first && last);
    EXPECT_FALSE(CReadArena::Holds(first));
    EXPECT_TRUE(CReadArena::Holds(last));
    EXPECT_EQ(saved.count("[QVFlags \""), kBoards);
    EXPECT_TRUE(saved.contains("[Board \"3000\"]"));
    // Written again, the document is the same.
    EXPECT_EQ(Save(), saved);
}
