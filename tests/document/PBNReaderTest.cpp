#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "document/LoadText.h"
#include "document/PBNReader.h"
#include "document/QuorvelDoc.h"
#include "model/Lex.h"
#include "model/PlayState.h"
#include "model/ReadArena.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <gtest/gtest.h>

namespace {

class PBNReaderTest : public ::testing::Test
{
protected:
    PBNReaderTest() { SetAlerts(false); }

    void SetAlerts(bool on)
    {
        if (on)
            m_doc.m_dwDocFlags |= DF_PARSE_ALERTS;
        else
            m_doc.m_dwDocFlags &= ~std::uint32_t(DF_PARSE_ALERTS);
    }

    // Reads text in a mode; the text lives as long as the fixture, as a loaded
    // text does.
    int Read(const char* text, int mode = PBN_READ_FILE, int* insertAt = nullptr, int* boardsFollow = nullptr)
    {
        m_texts.push_back(QString::fromUtf8(text));
        return m_doc.ReadPbn(m_texts.back(), insertAt, mode, boardsFollow);
    }

    CPBNGame& Game(int i)
    {
        CPBNGame* game = m_doc.GetGame(i);
        EXPECT_NE(game, nullptr);
        static CPBNGame empty;
        return game ? *game : empty;
    }

    int Alerts() const { return static_cast<int>(m_reporter.messages.size()); }

    CRecordingReporter m_reporter;
    CFakeDocumentHost m_host;
    CQuorvelDoc m_doc;
    std::vector<QString> m_texts;
};

QStringList TokenTexts(const CPBNGame& game, int tag)
{
    QStringList texts;
    for (int j = 0; j < game.GetTokenCount(tag); ++j)
        texts.append(game.GetToken(tag, j)->m_strText);
    return texts;
}

const char kHeader[] =
    "% PBN 2.1\r\n"
    "% EXPORT\r\n"
    "%Content-type: text/x-pbn; charset=ISO-8859-1\r\n"
    "%Creator: Someone\r\n"
    "%Created: today\r\n"
    "%QVOptions Center Float\r\n"
    "% <META name=Generator content=\"x\">\r\n"
    "%\r\n";

} // namespace

TEST_F(PBNReaderTest, TagsValuesAndOtherTags)
{
    EXPECT_EQ(Read("[Event \"?\"]\r\n"
                   "[Site \"Den \\\"Haag\\\"\"]\r\n"
                   "[Dealer \"N\"]\r\n"
                   "[Auction \"?\"]\r\n"
                   "[Room \"Open\"]\r\n"
                   "[\xD0\x9E\xD1\x80\xD1\x82\xD1\x81 \"north\"]\r\n"     // a name in Cyrillic
                   "[EventDate \"2012.01.24\"]\r\n"
                   "[EventDate \"again\"]\r\n"),
              1);
    const CPBNGame& game = Game(0);
    // Only the standard tags read "?" as no value.
    EXPECT_EQ(game.GetTagValue(TAG_EVENT), QString());
    EXPECT_EQ(game.GetTagValue(TAG_AUCTION), QStringLiteral("?"));
    // Values keep their escapes as read.
    EXPECT_EQ(game.GetTagValue(TAG_SITE), QStringLiteral("Den \\\"Haag\\\""));
    EXPECT_EQ(game.GetTagValue(TAG_ROOM), QStringLiteral("Open"));
    EXPECT_TRUE(game.IsTagFlagged(TAG_ROOM));
    // Other tags keep their names, in any alphabet, and repeat as read.
    ASSERT_EQ(game.GetTagCount(), TAG_KNOWN_COUNT + 3);
    EXPECT_EQ(game.GetTagRecord(45)->m_strName, QStringLiteral("\u041E\u0440\u0442\u0441"));
    EXPECT_EQ(game.GetTagValue(45), QStringLiteral("north"));
    EXPECT_EQ(game.GetTagRecord(46)->m_strName, QStringLiteral("EventDate"));
    EXPECT_EQ(game.GetTagValue(47), QStringLiteral("again"));
    EXPECT_EQ(Alerts(), 0);
}

TEST_F(PBNReaderTest, DuplicateKnownTagKeepsTheFirstAndAlerts)
{
    SetAlerts(true);
    EXPECT_EQ(Read("[Dealer \"N\"]\r\n[Dealer \"S\"]\r\n[Site \"\"]\r\n[Site \"Hall\"]\r\n"), 1);
    EXPECT_EQ(Game(0).GetTagValue(TAG_DEALER), QStringLiteral("N"));
    // An empty value read first is still the first value.
    EXPECT_EQ(Game(0).GetTagValue(TAG_SITE), QString());
    ASSERT_EQ(Alerts(), 2);
    EXPECT_EQ(m_reporter.messages[0].text, QStringLiteral("PBN Parse Error"));
    EXPECT_EQ(m_reporter.messages[0].type, unsigned(MB_OK | MB_ICONWARNING));
}

TEST_F(PBNReaderTest, AlertsOnlyWithTheDocumentFlag)
{
    Read("[Dealer \"N\"]\r\n[Dealer \"S\"]\r\n");
    EXPECT_EQ(Alerts(), 0);
}

// Malformed tags are reported and never swallow a board's end or the next tag.
TEST_F(PBNReaderTest, MalformedTagsKeepTheBoardsApart)
{
    SetAlerts(true);
    EXPECT_EQ(Read("[Event \"a\"\r\n"               // no "]"
                   "[Site \"b\" extra]\r\n"         // a token instead of "]"
                   "[Dealer]\r\n"                   // no value
                   "[\"Board\" \"1\"]\r\n"          // a string for a name
                   "[Vulnerable \"None\"\r\n"
                   "\r\n"
                   "[Event \"second\"]\r\n"
                   "[Deal \"N:...\""),              // the end of the text
              2);
    EXPECT_EQ(Game(0).GetTagValue(TAG_EVENT), QStringLiteral("a"));
    EXPECT_EQ(Game(0).GetTagValue(TAG_SITE), QStringLiteral("b"));
    EXPECT_EQ(Game(0).GetTagValue(TAG_VULNERABLE), QStringLiteral("None"));
    EXPECT_EQ(Game(1).GetTagValue(TAG_EVENT), QStringLiteral("second"));
    EXPECT_EQ(Game(1).GetTagValue(TAG_DEAL), QStringLiteral("N:..."));
    // What stood inside a broken tag is not taken for a section.
    EXPECT_EQ(Game(0).GetTagCount(), TAG_FIXED_COUNT);
    EXPECT_EQ(Game(0).GetTokenCount(TAG_SITE), 0);
    EXPECT_EQ(Alerts(), 6);
}

// A line with a string left open or a stray quote costs no board: the string
// ends at its line's end with an alert, and reading goes on with the next line.
TEST_F(PBNReaderTest, OpenStringsEndAtTheirLine)
{
    SetAlerts(true);
    std::string text;
    for (int board = 1; board <= 5; ++board) {
        const std::string number = std::to_string(board);
        text += "[Event \"" + (board == 2 ? std::string("Club night]") : "e" + number + "\"]") + "\r\n";
        text += "[Board \"" + number + "\"]\r\n";
        text += "[Auction \"N\"]\r\n";
        text += board == 4 ? "1S 2S\" Pass\r\nPass Pass\r\n" : "1S Pass Pass Pass\r\n";
        text += "\r\n";
    }
    ASSERT_EQ(Read(text.c_str()), 5);
    for (int board = 0; board < 5; ++board) {
        const CPBNGame& game = Game(board);
        EXPECT_EQ(game.GetTagValue(TAG_EVENT), board == 1 ? QStringLiteral("Club night") : QStringLiteral("e%1").arg(board + 1));
        EXPECT_EQ(game.GetTagValue(TAG_BOARD), QString::number(board + 1));
        const QStringList calls = board == 3 ? QStringList{"1S", "2S", "Pass", "Pass", "Pass"}
                                             : QStringList{"1S", "Pass", "Pass", "Pass"};
        EXPECT_EQ(TokenTexts(game, TAG_AUCTION), calls) << board;
    }
    EXPECT_EQ(Alerts(), 2);

    // A value left open without a "]" ends with its line, a lone backslash
    // at its end dropped; a tag that breaks does not take the next line's
    // section tokens along.
    EXPECT_EQ(Read("[Site \"Hall\r\n[Event \"C:\\\r\n[Auction \"S\"\r\n1H Pass\r\n[Room \"Open\"]\r\n"), 1);
    const CPBNGame& game = Game(5);
    EXPECT_EQ(game.GetTagValue(TAG_SITE), QStringLiteral("Hall"));
    EXPECT_EQ(game.GetTagValue(TAG_EVENT), QStringLiteral("C:"));
    EXPECT_EQ(TokenTexts(game, TAG_AUCTION), (QStringList{"1H", "Pass"}));
    EXPECT_EQ(game.GetTagValue(TAG_ROOM), QStringLiteral("Open"));
    EXPECT_EQ(Alerts(), 5);
}

// Two boards run together: a second Board tag ends the board being read and
// begins the next, with an alert.
TEST_F(PBNReaderTest, RepeatedBoardTagStartsTheNextBoard)
{
    SetAlerts(true);
    EXPECT_EQ(Read("[Board \"1\"]\r\n[Dealer \"N\"]\r\n[Board \"2\"]\r\n[Dealer \"E\"]\r\n\r\n[Board \"3\"]\r\n"), 3);
    EXPECT_EQ(Game(0).GetTagValue(TAG_DEALER), QStringLiteral("N"));
    EXPECT_EQ(Game(1).GetTagValue(TAG_BOARD), QStringLiteral("2"));
    EXPECT_EQ(Game(1).GetTagValue(TAG_DEALER), QStringLiteral("E"));
    EXPECT_EQ(Game(1).m_nSourceOffset, m_texts.back().indexOf(u"[Board \"2\""));
    EXPECT_EQ(Game(2).GetTagValue(TAG_BOARD), QStringLiteral("3"));
    EXPECT_EQ(Alerts(), 1);
    // A stream holds its first board only.
    EXPECT_EQ(Read("[Board \"7\"]\r\n[Board \"8\"]\r\n", PBN_READ_OLE_STREAM), 1);
    EXPECT_EQ(m_doc.GetGameCount(), 4);
    EXPECT_EQ(Game(3).GetTagValue(TAG_BOARD), QStringLiteral("7"));
}

// A "%" that is not in the first column is no directive: nothing is applied,
// and the line is kept as it stands, with an alert.
TEST_F(PBNReaderTest, PercentOutsideTheFirstColumnIsNoDirective)
{
    SetAlerts(true);
    const CInchRect margins = m_doc.m_rcMargins;
    EXPECT_EQ(Read("% PBN 2.1\r\n  %Margins 0,0,0,0\r\n%Creator: x\r\n[Board \"1\"]\r\n\r\n\t%GutterSize 0,0\r\n[Board \"2\"]\r\n"), 2);
    EXPECT_EQ(m_doc.m_rcMargins, margins);
    EXPECT_EQ(m_doc.m_nGutterWidth, 500);
    EXPECT_EQ(m_doc.m_unknownHeaderLines,
              (QStringList{QStringLiteral("  %Margins 0,0,0,0"), QStringLiteral("\t%GutterSize 0,0")}));
    EXPECT_EQ(Game(1).GetTagValue(TAG_BOARD), QStringLiteral("2"));
    EXPECT_EQ(Alerts(), 2);
}

TEST_F(PBNReaderTest, UnknownHeaderLinesAreKeptWordForWord)
{
    std::string text = kHeader;
    text += "[Event \"e\"]\r\n\r\n%Between boards  \r\n[Event \"f\"]\r\n";
    EXPECT_EQ(Read(text.c_str()), 2);
    // The program's own directives are applied, not kept; the standard lines
    // are written anew.
    EXPECT_EQ(m_doc.m_unknownHeaderLines,
              (QStringList{QStringLiteral("% <META name=Generator content=\"x\">"), QStringLiteral("%"),
                           QStringLiteral("%Between boards  ")}));
    EXPECT_EQ(m_doc.m_dwOptions, std::uint32_t(QVO_CENTER | QVO_FLOAT));
}

TEST_F(PBNReaderTest, ModesDecideWhatIsKept)
{
    // 1: the first board only, even after a header.
    std::string text = kHeader;
    text += "[Board \"1\"]\r\n\r\n[Board \"2\"]\r\n";
    EXPECT_EQ(Read(text.c_str(), PBN_READ_OLE_STREAM), 1);
    EXPECT_EQ(m_doc.GetGameCount(), 1);
    EXPECT_EQ(m_doc.m_unknownHeaderLines.size(), 2);

    // 3 and 7: no directive is kept; insertion at an index.
    m_doc.m_unknownHeaderLines.clear();
    int at = 0;
    EXPECT_EQ(Read("%Kept no\r\n[Board \"7\"]\r\n\r\n[Board \"8\"]\r\n", PBN_READ_INSERT, &at), 2);
    EXPECT_EQ(at, 2);
    EXPECT_EQ(Game(0).GetTagValue(TAG_BOARD), QStringLiteral("7"));
    EXPECT_EQ(Game(1).GetTagValue(TAG_BOARD), QStringLiteral("8"));
    EXPECT_EQ(Game(2).GetTagValue(TAG_BOARD), QStringLiteral("1"));
    EXPECT_EQ(Read("%Kept no\r\n[Board \"9\"]\r\n", PBN_READ_SECONDARY), 1);
    EXPECT_TRUE(m_doc.m_unknownHeaderLines.isEmpty());

    // 6: the header only; whether boards follow.
    int follow = -1;
    EXPECT_EQ(Read("%A 1\r\n%B 2\r\n", PBN_READ_LAYOUT, nullptr, &follow), 0);
    EXPECT_EQ(follow, 0);
    const int before = m_doc.GetGameCount();
    EXPECT_EQ(Read("%A 1\r\n\r\n[Board \"1\"]\r\n", PBN_READ_LAYOUT, nullptr, &follow), 0);
    EXPECT_EQ(follow, 1);
    EXPECT_EQ(m_doc.GetGameCount(), before);
    EXPECT_TRUE(m_doc.m_unknownHeaderLines.isEmpty());
}

TEST_F(PBNReaderTest, Commentary)
{
    EXPECT_EQ(Read("{Before the tags \\b one}\r\n"
                   "[Event \"e\"]\r\n"
                   "; line one  \r\n"
                   "{second}\r\n"
                   "[Auction \"N\"]\r\n"
                   "{about the auction}\r\n"
                   "1S {strong} Pass ; weak\r\n"
                   "2S Pass Pass Pass\r\n"),
              1);
    const CPBNGame& game = Game(0);
    EXPECT_EQ(game.GetCommentary(TAG_COMMENT), QStringLiteral("Before the tags \u2022 one"));
    EXPECT_EQ(game.GetCommentary(TAG_EVENT), QStringLiteral(" line one\r\nsecond"));
    EXPECT_EQ(game.GetCommentary(TAG_AUCTION), QStringLiteral("about the auction"));
    EXPECT_EQ(game.GetTokenCommentary(TAG_AUCTION, 0), QStringLiteral("strong"));
    EXPECT_EQ(game.GetTokenCommentary(TAG_AUCTION, 1), QStringLiteral(" weak"));
    EXPECT_TRUE(game.GetToken(TAG_AUCTION, 1)->m_dwFlags & TF_LINE_COMMENT);
    EXPECT_EQ(TokenTexts(game, TAG_AUCTION).size(), 6);

    // Pasted text keeps the backslash.
    EXPECT_EQ(Read("{a \\b b \\\\b}\r\n[Event \"p\"]\r\n", PBN_READ_INSERT), 1);
    EXPECT_EQ(Game(1).GetCommentary(TAG_COMMENT), QStringLiteral("a \\b b \\\\b"));
}

TEST_F(PBNReaderTest, UnclosedBraceAtTheEndIsKept)
{
    SetAlerts(true);
    EXPECT_EQ(Read("[Event \"e\"]\r\n{never closed\r\nsecond line\r\n"), 1);
    EXPECT_EQ(Game(0).GetCommentary(TAG_EVENT), QStringLiteral("never closed\r\nsecond line"));
    EXPECT_EQ(Alerts(), 1);
    // An escaped brace does not close it either.
    EXPECT_EQ(Read("[Event \"e\"]\r\n{ends in \\}"), 1);
    EXPECT_EQ(Game(1).GetCommentary(TAG_EVENT), QStringLiteral("ends in \\}"));
    EXPECT_EQ(Alerts(), 2);
}

TEST_F(PBNReaderTest, CommentaryWithoutATokenStaysWithTheTag)
{
    SetAlerts(true);
    EXPECT_EQ(Read("[Auction \"N\"]\r\n$1 {lonely} 1S\r\n"), 1);
    EXPECT_EQ(Game(0).GetCommentary(TAG_AUCTION), QStringLiteral("lonely"));
    EXPECT_EQ(TokenTexts(Game(0), TAG_AUCTION), QStringList{QStringLiteral("1S")});
    EXPECT_EQ(Alerts(), 2);     // the NAG and the commentary had no token
}

TEST_F(PBNReaderTest, AuctionPlayAndTableTokens)
{
    EXPECT_EQ(Read("[Auction \"N\"]\r\n"
                   "1S! pass p dbl\r\n"
                   "rdbl =1= 2h $14 Pass\r\n"
                   "[Note \"1:strong\"]\r\n"
                   "[Play \"E\"]\r\n"
                   "sa? HK!? D2 C3\r\n"
                   "- - ?\r\n"
                   "[ScoreTable \"Names\\10;Score\\4\"]\r\n"
                   "\"Smith - Jones\" 3/4 pass\r\n"),
              1);
    const CPBNGame& game = Game(0);
    EXPECT_EQ(TokenTexts(game, TAG_AUCTION),
              (QStringList{"1S", "Pass", "Pass", "X", "XX", "2H", "Pass"}));
    const CPBNToken* oneSpade = game.GetToken(TAG_AUCTION, 0);
    EXPECT_EQ(oneSpade->m_strSuffix, QStringLiteral("!"));
    EXPECT_EQ(oneSpade->m_nags, std::vector<std::int32_t>{1});
    EXPECT_EQ(game.GetToken(TAG_AUCTION, 4)->m_strNoteRef, QStringLiteral("1"));
    EXPECT_EQ(game.GetToken(TAG_AUCTION, 5)->m_nags, std::vector<std::int32_t>{14});
    ASSERT_NE(game.GetNote(TAG_AUCTION, 0), nullptr);
    EXPECT_EQ(game.GetNote(TAG_AUCTION, 0)->m_strText, QStringLiteral("1:strong"));

    EXPECT_EQ(TokenTexts(game, TAG_PLAY), (QStringList{"SA", "HK", "D2", "C3", "-", "-", "+"}));
    EXPECT_EQ(game.GetToken(TAG_PLAY, 0)->m_strSuffix, QStringLiteral("?"));
    EXPECT_EQ(game.GetToken(TAG_PLAY, 0)->m_nags, std::vector<std::int32_t>{8});
    EXPECT_EQ(game.GetToken(TAG_PLAY, 1)->m_nags, std::vector<std::int32_t>{11});

    // Table cells are free tokens and keep their case.
    EXPECT_EQ(TokenTexts(game, TAG_SCORETABLE), (QStringList{"Smith - Jones", "3/4", "pass"}));
}

// Short cells are looked up among the common texts through a small table
// that many different cells share: each cell keeps its own text, the common
// ones as well as those that meet them in the table, in two boards read one
// after the other.
TEST_F(PBNReaderTest, ShortCellsKeepTheirTexts)
{
    QStringList cells;
    for (char first = 'A'; first <= 'Z'; ++first)
        for (char second = 'a'; second <= 'z'; ++second)
            cells << QString(QLatin1Char(first)) + QLatin1Char(second);
    for (int n = 0; n < 600; ++n)
        cells << QString::number(n * 7 % 1000) + QLatin1Char('x');
    for (const char* common : {"S2", "7NT", "13", "NS", "Pass", "-", "X", "XX", "0", "E", "AP"})
        cells << QString::fromLatin1(common);
    // Common texts again, after every other cell has had its turn.
    cells << QStringLiteral("S2") << QStringLiteral("13") << QStringLiteral("Pass");

    QString board = QStringLiteral("[ScoreTable \"Cell\\4\"]\r\n") + cells.join(QStringLiteral("\r\n"))
        + QStringLiteral("\r\n\r\n");
    m_texts.push_back(board + board);
    ASSERT_EQ(m_doc.ReadPbn(m_texts.back(), nullptr, PBN_READ_FILE), 2);
    EXPECT_EQ(TokenTexts(Game(0), TAG_SCORETABLE), cells);
    EXPECT_EQ(TokenTexts(Game(1), TAG_SCORETABLE), cells);
}

TEST_F(PBNReaderTest, ValuesThatRepeatAcrossBoardsStayEachBoards)
{
    // More distinct values than a tag's recent ones, revisited out of order;
    // short common texts (seats, board numbers up to 13) and longer ones.
    const QStringList vulnerable = {"None", "NS", "EW", "All", "Love", "Both", "-", "None", "Both", "NS", "Love", "EW"};
    const QStringList dealers = {"N", "E", "S", "W", "E", "N", "W", "W", "S", "N", "E", "N"};
    QString text;
    for (int i = 0; i < vulnerable.size(); ++i)
        text += QStringLiteral("[Board \"%1\"]\r\n[Dealer \"%2\"]\r\n[Vulnerable \"%3\"]\r\n[Room \"%4\"]\r\n\r\n")
                    .arg(i + 8)
                    .arg(dealers[i], vulnerable[i], i % 3 == 0 ? QString() : vulnerable[i]);
    m_texts.push_back(text);
    ASSERT_EQ(m_doc.ReadPbn(m_texts.back(), nullptr, PBN_READ_FILE), vulnerable.size());
    for (int i = 0; i < vulnerable.size(); ++i) {
        EXPECT_EQ(Game(i).GetTagValue(TAG_BOARD), QString::number(i + 8)) << i;
        EXPECT_EQ(Game(i).GetTagValue(TAG_DEALER), dealers[i]) << i;
        EXPECT_EQ(Game(i).GetTagValue(TAG_VULNERABLE), vulnerable[i]) << i;
        EXPECT_EQ(Game(i).GetTagValue(TAG_ROOM), i % 3 == 0 ? QString() : vulnerable[i]) << i;
        EXPECT_TRUE(Game(i).IsTagFlagged(TAG_ROOM)) << i;
    }
    // A value changed on one board is that board's only.
    Game(0).SetTagValue(TAG_VULNERABLE, QStringLiteral("Changed"), true);
    EXPECT_EQ(Game(7).GetTagValue(TAG_VULNERABLE), QStringLiteral("None"));
    EXPECT_EQ(Game(0).GetTagValue(TAG_VULNERABLE), QStringLiteral("Changed"));
}

// Read from a text the document keeps, a long value that no board before
// had lies where it was read; once a later board has it too, the boards
// after that share one string of it. Either way each board reads its own
// value, also after the text is gone.
TEST_F(PBNReaderTest, LongValuesOfAKeptTextAreHeldWhereTheyLie)
{
    // A, then more distinct events than a tag's recent ones before A again.
    const QStringList events = {"Spring Pairs A", "Spring Pairs B", "Spring Pairs A", "Spring Pairs C",
                                "Spring Pairs D", "Spring Pairs E", "Spring Pairs F", "Spring Pairs A"};
    auto kept = std::make_unique<QString>();
    for (int i = 0; i < events.size(); ++i)
        *kept += QStringLiteral("[Event \"%1\"]\r\n[Board \"%2\"]\r\n[Deal \"N:%3.T98.765.432 - - -\"]\r\n\r\n")
                     .arg(events[i])
                     .arg(i + 1)
                     .arg(QStringLiteral("AKQJ").left(i % 4 + 1));
    ASSERT_EQ(m_doc.ReadPbn(*kept, nullptr, PBN_READ_FILE, nullptr, kept.get()), events.size());
    const auto valueOf = [this](int i, int tag) -> const CTagValue& { return Game(i).GetTagRecord(tag)->m_strValue; };
    const QChar* const begin = kept->constData();
    const QChar* const end = begin + kept->size();
    EXPECT_TRUE(valueOf(0, TAG_DEAL).IsHeld());
    EXPECT_TRUE(valueOf(0, TAG_DEAL).View().data() >= begin && valueOf(0, TAG_DEAL).View().data() < end);
    EXPECT_TRUE(valueOf(0, TAG_EVENT).IsHeld());
    EXPECT_FALSE(valueOf(2, TAG_EVENT).IsHeld());    // the second board with A
    EXPECT_TRUE(valueOf(7, TAG_EVENT).IsHeld());     // A again, no longer a recent one
    kept.reset();
    for (int i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Game(i).GetTagValue(TAG_EVENT), events[i]);
        EXPECT_EQ(Game(i).GetTagValue(TAG_BOARD), QString::number(i + 1));
        EXPECT_EQ(Game(i).GetTagValue(TAG_DEAL),
                  QStringLiteral("N:%1.T98.765.432 - - -").arg(QStringLiteral("AKQJ").left(i % 4 + 1)));
    }
    Game(0).SetTagValue(TAG_EVENT, QStringLiteral("Changed on the first board"), true);
    EXPECT_EQ(Game(2).GetTagValue(TAG_EVENT), events[2]);
    EXPECT_EQ(Game(7).GetTagValue(TAG_EVENT), events[7]);
}

// The cells of a table are stored together, in their order, whatever
// comes between them: strings, special tokens, a stray quote, commentary
// (which goes with the cell before it).
TEST_F(PBNReaderTest, TableCellsKeepTheirOrderAroundCommentary)
{
    SetAlerts(true);
    EXPECT_EQ(Read("[OptimumResultTable \"Declarer;Denomination\\2R;Result\\2R\"]\r\n"
                   "N S 9 {nine} N H \"ten\" *\r\n"
                   "N D 10 ; line\r\n"
                   "S \" NT 7\r\n"),
              1);
    const CPBNGame& game = Game(0);
    EXPECT_EQ(Alerts(), 1);     // the stray quote
    const CPBNTokenList& tokens = game.GetTagRecord(TAG_OPTIMUMRESULTTABLE)->m_tokens;
    ASSERT_TRUE(tokens.IsCompact());
    const QStringList expected = {"N", "S", "9", "N", "H", "ten", "*", "N", "D", "10", "S", "NT", "7"};
    ASSERT_EQ(tokens.size(), std::size_t(expected.size()));
    for (std::size_t k = 0; k < tokens.size(); ++k)
        EXPECT_EQ(tokens.TextAt(k).toString(), expected[qsizetype(k)]) << k;
    EXPECT_EQ(tokens.CommentaryAt(2), QStringLiteral("nine"));
    EXPECT_EQ(tokens.CommentaryAt(9), QStringLiteral(" line"));
    EXPECT_EQ(tokens.FlagsAt(9), std::uint32_t(TF_LINE_COMMENT));
    const std::size_t plain[] = {0, 3, 8, 10, 12};
    for (std::size_t k : plain)
        EXPECT_TRUE(tokens.IsPlainAt(k)) << k;
}

// Calls and cards are read many plain words at a time: the words of a long
// line keep their order across every run of words, an uncommon word in a run
// is kept upper-cased in its place, and a suffix or note right after a word
// goes to that word, wherever the run ends.
TEST_F(PBNReaderTest, LongLinesOfCallsAndCardsKeepTheirOrderAndAnnotations)
{
    QStringList cards;
    for (QChar suit : QStringView(u"SHDC"))
        for (QChar rank : QStringView(u"23456789TJQKA"))
            cards.append(QString(suit) + rank);
    struct CCase
    {
        const char* name;
        int tag;
        QStringList words;      // as written, on one line
        int annotated;          // the word a suffix or note follows at once
        const char* annotation; // "!" (a suffix) or "=1=" (a note)
        QStringList expected;
    };
    const auto lower = [](QStringList words) {
        for (QString& word : words)
            word = word.toLower();
        return words;
    };
    QStringList passes(31, QStringLiteral("p"));
    QStringList withOdd = passes;
    withOdd << "zz_9" << "1c" << "dbl";
    QStringList withOddExpected(31, QStringLiteral("Pass"));
    withOddExpected << "ZZ_9" << "1C" << "X";
    const CCase cases[] = {
        {"41 cards, suffix on the last", TAG_PLAY, lower(cards.mid(0, 41)), 40, "!", cards.mid(0, 41)},
        {"32 cards, suffix on the 32nd", TAG_PLAY, lower(cards.mid(0, 32)), 31, "!", cards.mid(0, 32)},
        {"33 cards, suffix on the 32nd", TAG_PLAY, lower(cards.mid(0, 33)), 31, "!", cards.mid(0, 33)},
        {"52 cards, suffix on the 33rd", TAG_PLAY, lower(cards), 32, "!", cards},
        {"an uncommon call in a run, note on it", TAG_AUCTION, withOdd, 31, "=1=", withOddExpected},
        {"an uncommon call in a run, note after the next", TAG_AUCTION, withOdd, 32, "=1=", withOddExpected},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CQuorvelDoc doc;
        QStringList line;
        for (qsizetype k = 0; k < c.words.size(); ++k)
            line.append(k == c.annotated ? c.words[k] + QLatin1String(c.annotation) : c.words[k]);
        const char* tagName = c.tag == TAG_PLAY ? "Play" : "Auction";
        const QString text = QStringLiteral("[%1 \"N\"]\r\n%2\r\n[Note \"1:odd\"]\r\n")
                                 .arg(QLatin1String(tagName), line.join(u' '));
        ASSERT_EQ(doc.ReadPbn(text, nullptr, PBN_READ_FILE, nullptr), 1);
        const CPBNGame& game = *doc.GetGame(0);
        EXPECT_EQ(TokenTexts(game, c.tag), c.expected);
        for (int k = 0; k < game.GetTokenCount(c.tag); ++k) {
            const CPBNToken* token = game.GetToken(c.tag, k);
            const bool annotated = k == c.annotated;
            if (QLatin1String(c.annotation) == QLatin1String("!"))
                EXPECT_EQ(token->m_strSuffix, annotated ? QStringLiteral("!") : QString()) << k;
            else
                EXPECT_EQ(token->m_strNoteRef, annotated ? QStringLiteral("1") : QString()) << k;
        }
    }
}

// Board numbers, and the names and values of tags the program does not
// know, read the same on every board whether or not an earlier board had
// them, and a change on one board stays that board's.
TEST_F(PBNReaderTest, BoardNumbersAndOtherTagsStayEachBoards)
{
    const QStringList numbers = {"7", "007", "120", "999", "1000", "12a", "120", "0", "7", " 5"};
    QString text;
    for (int i = 0; i < numbers.size(); ++i)
        text += QStringLiteral("[Board \"%1\"]\r\n[Competition \"%2\"]\r\n[EventDate \"2012\"]\r\n\r\n")
                    .arg(numbers[i], i % 2 ? QStringLiteral("Pairs") : QStringLiteral("Teams"));
    m_texts.push_back(text);
    ASSERT_EQ(m_doc.ReadPbn(m_texts.back(), nullptr, PBN_READ_FILE), numbers.size());
    const auto otherTag = [](const CPBNGame& game, int index) { return game.GetTagRecord(index); };
    for (int i = 0; i < numbers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Game(i).GetTagValue(TAG_BOARD), numbers[i]);
        ASSERT_NE(otherTag(Game(i), TAG_KNOWN_COUNT), nullptr);
        EXPECT_EQ(otherTag(Game(i), TAG_KNOWN_COUNT)->m_strName, QStringLiteral("Competition"));
        EXPECT_EQ(otherTag(Game(i), TAG_KNOWN_COUNT)->m_strValue, i % 2 ? QStringLiteral("Pairs") : QStringLiteral("Teams"));
        EXPECT_EQ(otherTag(Game(i), TAG_KNOWN_COUNT + 1)->m_strName, QStringLiteral("EventDate"));
        EXPECT_EQ(otherTag(Game(i), TAG_KNOWN_COUNT + 1)->m_strValue, QStringLiteral("2012"));
    }
    Game(2).SetTagValue(TAG_BOARD, QStringLiteral("121"), true);
    Game(2).GetTagRecord(TAG_KNOWN_COUNT + 1)->m_strValue = QStringLiteral("3012");
    EXPECT_EQ(Game(6).GetTagValue(TAG_BOARD), QStringLiteral("120"));
    EXPECT_EQ(Game(6).GetTagRecord(TAG_KNOWN_COUNT + 1)->m_strValue, QStringLiteral("2012"));
    EXPECT_EQ(Game(2).GetTagRecord(TAG_KNOWN_COUNT + 1)->m_strValue, QStringLiteral("3012"));
}

TEST_F(PBNReaderTest, MalformedAnnotationsAlert)
{
    SetAlerts(true);
    EXPECT_EQ(Read("[Auction \"N\"]\r\n1S!!! 1NT! !? $8\r\n"), 1);
    const CPBNGame& game = Game(0);
    // "!!!": more than a suffix, the suffix still counts.
    EXPECT_EQ(game.GetToken(TAG_AUCTION, 0)->m_strSuffix, QStringLiteral("!!"));
    EXPECT_EQ(game.GetToken(TAG_AUCTION, 0)->m_nags, std::vector<std::int32_t>{3});
    // A second suffix, and a card's NAG on a call, are refused.
    EXPECT_EQ(game.GetToken(TAG_AUCTION, 1)->m_nags, std::vector<std::int32_t>{1});
    EXPECT_EQ(Alerts(), 3);
}

TEST_F(PBNReaderTest, NotesAttachToTheTagBefore)
{
    EXPECT_EQ(Read("[Note \"1:orphan\"]\r\n"
                   "[Auction \"S\"]\r\n"
                   "1C =1= 1H =2=\r\n"
                   "[Note \"1:clubs\"]\r\n"
                   "[Note \"2:hearts\"]\r\n"
                   "{after the notes}\r\n"
                   "[Note \"more about hearts\"]\r\n"
                   "Pass\r\n"
                   "[Deal \"N:...\"]\r\n"
                   "[QVNote \"0:about the deal\"]\r\n"),
              1);
    const CPBNGame& game = Game(0);
    ASSERT_NE(game.GetNote(TAG_AUCTION, 1), nullptr);
    EXPECT_EQ(game.GetNote(TAG_AUCTION, 0)->m_strText, QStringLiteral("1:clubs"));
    EXPECT_EQ(game.GetNote(TAG_AUCTION, 1)->m_strText, QStringLiteral("2:hearts\\nmore about hearts"));
    EXPECT_EQ(game.GetCommentary(TAG_AUCTION), QStringLiteral("after the notes"));
    // A call after the notes is still the auction's.
    EXPECT_EQ(TokenTexts(game, TAG_AUCTION), (QStringList{"1C", "1H", "Pass"}));
    ASSERT_NE(game.GetNote(TAG_DEAL, 0), nullptr);
    EXPECT_EQ(game.GetNote(TAG_DEAL, 0)->m_strText, QStringLiteral("0:about the deal"));
    // A note before any tag is kept as a tag of its own.
    EXPECT_EQ(game.GetTagRecord(TAG_KNOWN_COUNT)->m_strName, QStringLiteral("Note"));
    EXPECT_EQ(game.GetTagValue(TAG_KNOWN_COUNT), QStringLiteral("1:orphan"));
}

TEST_F(PBNReaderTest, SectionEndsAtATagOrADirectiveLine)
{
    EXPECT_EQ(Read("[ScoreTable \"A;B\"]\r\n1 2\r\n%Inside the table\r\n3 4\r\n[Room \"Open\"]\r\n"), 1);
    EXPECT_EQ(TokenTexts(Game(0), TAG_SCORETABLE), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(m_doc.m_unknownHeaderLines, QStringList{QStringLiteral("%Inside the table")});
    EXPECT_EQ(Game(0).GetTagValue(TAG_ROOM), QStringLiteral("Open"));
}

TEST_F(PBNReaderTest, BoardOffsetsInTheText)
{
    const char text[] = "% PBN 2.1\r\n{c}\r\n[Board \"1\"]\r\n\r\n\r\n[Board \"2\"]\r\n\r\n[Board \"3\"]";
    EXPECT_EQ(Read(text), 3);
    const QString& loaded = m_texts.back();
    EXPECT_EQ(Game(0).m_nSourceOffset, loaded.indexOf(u'{'));
    EXPECT_EQ(Game(1).m_nSourceOffset, loaded.indexOf(u"\r\n\r\n") + 4);
    EXPECT_EQ(Game(2).m_nSourceOffset, loaded.lastIndexOf(u"\r\n\r\n") + 4);
}

TEST_F(PBNReaderTest, ParseGameFlagsFromQVFlags)
{
    EXPECT_EQ(Read("[QVFlags \"##3f\"]\r\n\r\n"
                   "[Board \"2\"]\r\n\r\n"
                   "[QVFlags \"#\"]\r\n\r\n"
                   "[QVFlags \"1005\"]\r\n\r\n"
                   "[QVFlags \"zz\"]\r\n"),
              5);
    // The read marks every board changed.
    EXPECT_EQ(Game(0).m_dwFlags, 0x3Fu | QVF_MODIFIED);
    EXPECT_EQ(Game(1).m_dwFlags, 0x3Fu | QVF_MODIFIED);
    EXPECT_EQ(Game(2).m_dwFlags, 0x3Fu | QVF_MODIFIED);
    EXPECT_EQ(Game(3).m_dwFlags, 0x1005u | QVF_MODIFIED);
    // A value that does not read keeps the flags passed on.
    EXPECT_EQ(Game(4).m_dwFlags, 0x1005u | QVF_MODIFIED);
    // "#" values are kept without their marks and not as present.
    EXPECT_EQ(Game(0).GetTagValue(TAG_QVFLAGS), QStringLiteral("3f"));
    EXPECT_FALSE(Game(0).IsTagFlagged(TAG_QVFLAGS));
    EXPECT_TRUE(Game(3).IsTagFlagged(TAG_QVFLAGS));
}

TEST_F(PBNReaderTest, ParseGameFlagsWithoutQVFlags)
{
    EXPECT_EQ(Read("[Application \"Quorvel; Views=010\"]\r\n\r\n"
                   "[Application \"Quorvel; Views=2ff\"]\r\n\r\n"
                   "[Date \"?\"]\r\n{event text}\r\n[Deal \"N:...\"]\r\n{diagram text}\r\n\r\n"
                   "[Contract \"\"]\r\n[Declarer \"N\"]\r\n[DoubleDummyTricks \"0123456789abcd012345\"]\r\n"),
              4);
    EXPECT_EQ(Game(0).m_dwFlags, (QVF_DEFAULT & ~0x5u) | QVF_MODIFIED);
    EXPECT_EQ(Game(0).GetTagValue(TAG_APPLICATION), QString());
    EXPECT_FALSE(Game(0).IsTagFlagged(TAG_APPLICATION));
    EXPECT_EQ(Game(1).m_dwFlags, 0x2FFu);
    EXPECT_EQ(Game(2).m_dwFlags, QVF_DEFAULT | QVF_SHOW_EVENT_COMMENTARY | QVF_SHOW_DIAGRAM_COMMENTARY | QVF_MODIFIED);
    // A Declarer without a Contract goes; the optimum result table follows
    // from the double-dummy tricks.
    EXPECT_EQ(Game(3).GetTagValue(TAG_DECLARER), QString());
    EXPECT_EQ(Game(3).GetTokenCount(TAG_OPTIMUMRESULTTABLE), 60);
    EXPECT_TRUE(Game(3).m_dwState & GS_PLAY_PARSED);

    // A board made by a command.
    CPBNGame* made = m_doc.NewGame();
    made->m_dwFlags |= QVF_MODIFIED;
    m_doc.ParseGameFlags(*made, PBN_READ_COMMAND);
    EXPECT_EQ(made->m_dwFlags, QVF_DEFAULT | QVF_MADE_BY_COMMAND);
}

TEST_F(PBNReaderTest, FragmentAndAnnotation)
{
    CPBNGame game;
    game.SetTagValue(TAG_AUCTION, QStringLiteral("N"), true);
    game.SetTagValue(TAG_PLAY, QStringLiteral("E"), true);
    m_doc.ParsePbnFragment(TAG_AUCTION, &game, u"1nt! pass {why} dbl\r\n\r\n2C");
    EXPECT_EQ(TokenTexts(game, TAG_AUCTION), (QStringList{"1NT", "Pass", "X"}));
    EXPECT_EQ(game.GetTokenCommentary(TAG_AUCTION, 1), QStringLiteral("why"));
    EXPECT_EQ(game.GetToken(TAG_AUCTION, 0)->m_nags, std::vector<std::int32_t>{1});

    QString text = QStringLiteral("SA [Event \"x\"]");
    CLex lex(CLex::modePbn, text);
    EXPECT_EQ(m_doc.ReadSectionTokens(TAG_PLAY, &game, lex, PBN_READ_FRAGMENT), int(CLex::kindSpecial));
    // The "[" is given back to the lexer.
    EXPECT_EQ(lex.GetToken(), int(CLex::kindSpecial));
    EXPECT_EQ(lex.Token(), QStringView(u"["));

    m_doc.ReadAnnotation(TAG_PLAY, &game, u"?!");
    EXPECT_EQ(game.GetToken(TAG_PLAY, 0)->m_nags, std::vector<std::int32_t>{12});
}

// A "%" line at the end of a board is followed by the blank line that ends
// it; the boards stay apart. After the header a blank line ends nothing.
TEST_F(PBNReaderTest, BlankLineAfterADirectiveLineEndsTheBoard)
{
    SetAlerts(true);
    EXPECT_EQ(Read("[Board \"1\"]\r\n[Play \"N\"]\r\nSA\r\n% unused note\r\n\r\n[Board \"2\"]\r\n"), 2);
    EXPECT_EQ(Game(1).GetTagValue(TAG_BOARD), QStringLiteral("2"));
    EXPECT_EQ(Alerts(), 0);
    EXPECT_EQ(Read("% PBN 2.1\r\n% EXPORT\r\n\r\n[Board \"3\"]\r\n", PBN_READ_OLE_STREAM), 1);
    EXPECT_EQ(Game(2).GetTagValue(TAG_BOARD), QStringLiteral("3"));
}

// Every outside PBN file reads to its end in every mode, with parse alerts
// on; the files without syntax errors give none.
TEST_F(PBNReaderTest, OutsideFilesRead)
{
    struct Expected {
        const char* name;
        int boards;
        bool clean;
    };
    const Expected expected[] = {
        {"basic_10.pbn", 1, true},    {"basic_20.pbn", 1, true},      {"correct_10.pbn", 32, true},
        {"correct_20.pbn", 46, true}, {"correct_21.pbn", 2, true},    {"errors_10.pbn", 72, false},
        {"errors_20.pbn", 22, false}, {"errors_21.pbn", 2, true},     {"Hazlemere_Trophy.pbn", 30, true},
        {"Schiphol.pbn", 1, true},    {"Wed_Individual.pbn", 28, true}, {"ruter71.pbn", 21, true},
        {"big-deal.pbn", 2, true},
    };
    QStringList files = TestDataFiles(QStringLiteral("pbn-conformance"), {QStringLiteral(".pbn")});
    files += TestDataFiles(QStringLiteral("pbn-real"), {QStringLiteral(".pbn")});
    files.append(TestDataPath(QStringLiteral("formats/big-deal.pbn")));
    ASSERT_GE(files.size(), int(std::size(expected)));
    for (const QString& path : files) {
        const std::string name = QFileInfo(path).fileName().toStdString();
        const Expected* known = nullptr;
        for (const Expected& e : expected)
            if (name == e.name)
                known = &e;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString text;
        CQuorvelDoc::ReadFileText(file, text);
        for (int mode : {PBN_READ_FILE, PBN_READ_OLE_STREAM, PBN_READ_INSERT, PBN_READ_LAYOUT, PBN_READ_SECONDARY}) {
            CRecordingReporter reporter;
            CQuorvelDoc doc;
            doc.m_dwDocFlags |= DF_PARSE_ALERTS;
            const int boards = doc.ReadPbn(text, nullptr, mode);
            EXPECT_EQ(boards, doc.GetGameCount()) << name;
            if (mode == PBN_READ_OLE_STREAM) {
                EXPECT_LE(boards, 1) << name;
            }
            if (mode != PBN_READ_FILE || !known)
                continue;
            EXPECT_EQ(boards, known->boards) << name;
            if (known->clean) {
                EXPECT_TRUE(reporter.messages.empty()) << name;
            }
        }
    }

    CQuorvelDoc doc;
    QFile ruter(TestDataPath(QStringLiteral("pbn-real/ruter71.pbn")));
    ASSERT_TRUE(ruter.open(QIODevice::ReadOnly));
    doc.LoadText(ruter);
    bool found = false;
    for (int i = 0; i < doc.GetGameCount() && !found; ++i) {
        const CPBNGame* game = doc.GetGame(i);
        for (int t = TAG_KNOWN_COUNT; t < game->GetTagCount() && !found; ++t)
            for (int j = 0; j < game->GetTokenCount(t) && !found; ++j)
                found = game->GetToken(t, j)->m_strText == QStringLiteral("Magne T\u00F8nnessen - Dagfinn Iversen");
    }
    EXPECT_TRUE(found);
}

// Reading makes no play state: it is made, and parsed from the board as it
// then is, when first asked for.
TEST_F(PBNReaderTest, PlayStateIsMadeWhenFirstAskedFor)
{
    ASSERT_EQ(Read("[Deal \"N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765\"]\r\n"
                   "[Declarer \"S\"]\r\n[Contract \"3NT\"]\r\n[Play \"W\"]\r\nS4 SA S8 S7\r\n"),
              1);
    CPBNGame& game = Game(0);
    EXPECT_EQ(game.m_pPlayState, nullptr);
    EXPECT_TRUE(game.m_dwState & GS_PLAY_PARSED);
    const CPlayState* state = game.GetPlayState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_nOpeningLeader, 3);
    EXPECT_EQ(state->m_tricks[0].m_nWinner, 1);
    EXPECT_EQ(state->m_nTricksWon[0], 1);
    EXPECT_EQ(game.GetPlayState(), state);
}

// Suffixes, note references, annotations and commentary on calls and cards
// are read into the sections as they are held, without token objects.
TEST_F(PBNReaderTest, AnnotatedSectionsAreReadWithoutTokenObjects)
{
    ASSERT_EQ(Read("[Auction \"N\"]\r\n"
                   "1S! pass =1= 2h $14 {why} Pass\r\n"
                   "[Note \"1:strong\"]\r\n"
                   "[Play \"E\"]\r\n"
                   "sa? HK =2= D2 ; led\r\n"
                   "C3\r\n"
                   "[Note \"2:odd\"]\r\n"),
              1);
    const CPBNGame& game = Game(0);
    const CPBNTokenList& auction = game.GetTagRecord(TAG_AUCTION)->m_tokens;
    const CPBNTokenList& play = game.GetTagRecord(TAG_PLAY)->m_tokens;
    ASSERT_TRUE(auction.IsCompact());
    ASSERT_TRUE(play.IsCompact());
    const auto nags = [](const CPBNTokenList& list, std::size_t k) {
        return std::vector<std::int32_t>(list.NagsAt(k).begin(), list.NagsAt(k).end());
    };
    EXPECT_EQ(auction.SuffixAt(0).toString(), QStringLiteral("!"));
    EXPECT_EQ(nags(auction, 0), std::vector<std::int32_t>{1});
    EXPECT_EQ(auction.NoteRefAt(1).toString(), QStringLiteral("1"));
    EXPECT_EQ(nags(auction, 2), std::vector<std::int32_t>{14});
    EXPECT_EQ(auction.CommentaryAt(2), QStringLiteral("why"));
    EXPECT_TRUE(auction.IsPlainAt(3));
    EXPECT_EQ(play.SuffixAt(0).toString(), QStringLiteral("?"));
    EXPECT_EQ(nags(play, 0), std::vector<std::int32_t>{8});
    EXPECT_EQ(play.NoteRefAt(1).toString(), QStringLiteral("2"));
    EXPECT_EQ(play.CommentaryAt(2).trimmed(), QStringLiteral("led"));
    EXPECT_TRUE(play.FlagsAt(2) & TF_LINE_COMMENT);
    EXPECT_TRUE(game.IsNoteReferenced(2, TAG_PLAY));
}

TEST_F(PBNReaderTest, ALargeReadKeepsEveryBoardWholeAndGivesItsMemoryBack)
{
    // Enough boards for the reader to take their records from the read arena.
    const std::size_t regionsBefore = CReadArena::RegionCount();
    constexpr int kBoards = 6000;
    QString text;
    for (int i = 1; i <= kBoards; ++i)
        text += QStringLiteral("[Event \"Heat %1\"]\r\n[Board \"%2\"]\r\n[Dealer \"N\"]\r\n"
                               "[Deal \"N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765\"]\r\n"
                               "[Competition \"Pairs\"]\r\n[Auction \"N\"]\r\n1NT Pass 3NT Pass\r\nPass Pass\r\n"
                               "[OptimumResultTable \"Declarer;Denomination\\2R;Result\\2R\"]\r\nN NT %3\r\nS NT 9\r\n\r\n")
                    .arg(i % 7)
                    .arg(i)
                    .arg(i % 14);
    m_texts.push_back(text);
    ASSERT_EQ(m_doc.ReadPbn(m_texts.back(), nullptr, PBN_READ_FILE), kBoards);
    EXPECT_GT(CReadArena::RegionCount(), regionsBefore);
    for (int i : {0, kBoards / 2, kBoards - 1}) {
        SCOPED_TRACE(i);
        const CPBNGame& game = Game(i);
        EXPECT_EQ(game.GetTagValue(TAG_EVENT), QStringLiteral("Heat %1").arg((i + 1) % 7));
        EXPECT_EQ(game.GetTagValue(TAG_BOARD), QString::number(i + 1));
        EXPECT_EQ(TokenTexts(game, TAG_AUCTION), QStringList({"1NT", "Pass", "3NT", "Pass", "Pass", "Pass"}));
        EXPECT_EQ(TokenTexts(game, TAG_OPTIMUMRESULTTABLE),
                  QStringList({"N", "NT", QString::number((i + 1) % 14), "S", "NT", "9"}));
        ASSERT_NE(game.GetTagRecord(TAG_KNOWN_COUNT), nullptr);
        EXPECT_EQ(game.GetTagRecord(TAG_KNOWN_COUNT)->m_strValue, QStringLiteral("Pairs"));
    }
#if defined(__SANITIZE_ADDRESS__)
    // The long values live on the heap and are held only by records in the
    // arena: the leak checker must see them as reachable.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
    m_doc.DeleteContents();
    EXPECT_EQ(CReadArena::RegionCount(), regionsBefore);
}
