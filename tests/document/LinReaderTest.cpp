// LIN import: a file written by an online bridge server, each key on small
// texts, the placing of the play into PBN columns, commentary that must
// survive a save, and malformed input that must never stop the reader.

#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "document/LinReader.h"
#include "document/QuorvelDoc.h"
#include "model/Cards.h"
#include "model/PBNGame.h"
#include "model/TextStore.h"
#include "platform/CodePage.h"

#include <QtCore/QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A section's tokens as one text: each token's text, suffix and "=n=" note
// reference, blank-separated.
QString SectionText(const CPBNGame& game, int tag)
{
    QStringList tokens;
    for (int j = 0; j < game.GetTokenCount(tag); ++j) {
        const CPBNToken* token = game.GetToken(tag, j);
        QString text = token->m_strText + token->m_strSuffix;
        if (!token->m_strNoteRef.isEmpty())
            text += QLatin1Char('=') + token->m_strNoteRef + QLatin1Char('=');
        tokens.append(text);
    }
    return tokens.join(QLatin1Char(' '));
}

// Every card of the Play section stands in the column of the seat that
// holds it, the columns starting at the Play tag's seat.
void ExpectCardsInHoldersColumns(const CPBNGame& game, const char* what)
{
    const QString leader = game.GetTagValue(TAG_PLAY);
    ASSERT_EQ(leader.size(), 1) << what;
    const int first = SeatIndexFromChar(leader[0]);
    for (int j = 0; j < game.GetTokenCount(TAG_PLAY); ++j) {
        const QString card = game.GetToken(TAG_PLAY, j)->m_strText;
        if (card == u"-")
            continue;
        EXPECT_EQ(game.FindCardHolderByText(card), (first + j) % 4) << what << " card " << j << " " << card.toStdString();
    }
}

class LinReaderTest : public ::testing::Test
{
protected:
    LinReaderTest() { m_doc.m_dwDocFlags &= ~std::uint32_t(DF_PARSE_ALERTS); }

    // The boards of a LIN text read into the emptied document.
    void Read(QStringView text)
    {
        m_doc.DeleteContents();
        const CExactText exact(text);
        m_doc.ReadLin(exact.View());
    }
    void Read(const char* text) { Read(QString::fromUtf8(text)); }

    const CPBNGame& Board(int i)
    {
        const CPBNGame* game = m_doc.GetGame(i);
        EXPECT_NE(game, nullptr) << "no board " << i;
        static const CPBNGame empty;
        return game ? *game : empty;
    }

    // The document saved as PBN and read into another one; the number of
    // boards read back.
    int SaveAndReadBack(CQuorvelDoc& again)
    {
        CTextStore store;
        m_doc.WriteDocumentSafe(store);
        QByteArray bytes = store.GetBuffer();
        while (bytes.endsWith('\0'))
            bytes.chop(1);
        const QString saved = store.GetCodePage() == CP_UTF8 ? QString::fromUtf8(bytes) : DecodeCp1252(bytes);
        return again.ReadPbn(saved, nullptr, 0);
    }

    CRecordingReporter m_reporter;
    CFakeDocumentHost m_host;
    CQuorvelDoc m_doc;
};

// A deal with dealer South in which East holds the spade ace, South the two,
// West the three and North the four to king (LIN order South, West, North,
// East).
const char kDeal[] = "md|1S2HAD23456789TJQ,S3DKAC23456789TJ,S456789TJQKCQKA,SAH23456789TJQK|";

} // namespace

TEST(LinKeyTable, ThirteenKeysMatchedExactly)
{
    EXPECT_EQ(FindLinKey(u"qx"), LIN_QX);
    EXPECT_EQ(FindLinKey(u"pg"), LIN_PG);
    for (int i = 0; i < LIN_KEY_COUNT; ++i)
        EXPECT_EQ(FindLinKey(QString::fromLatin1(LinKeyTable[i])), i);
    for (const char16_t* other : {u"QX", u"q", u"qxx", u"", u"zz", u"st"})
        EXPECT_EQ(FindLinKey(other), LIN_KEY_NONE) << QString::fromUtf16(other).toStdString();
}

// The outside file, opened as File Open opens it.
TEST_F(LinReaderTest, ClubBoardsFromAnOnlineServer)
{
    const QString path = TestDataPath(QStringLiteral("lin/club-boards.lin"));
    ASSERT_TRUE(m_doc.OnOpenDocument(path));
    EXPECT_TRUE(m_reporter.messages.empty());
    EXPECT_TRUE(m_doc.m_dwDocFlags & DF_NOT_PBN);
    ASSERT_EQ(m_doc.GetGameCount(), 12);
    EXPECT_EQ(m_doc.m_nCurGame, 0);
    EXPECT_EQ(m_host.selectorLabels.size(), 12);

    for (int i = 0; i < 12; ++i) {
        const CPBNGame& game = Board(i);
        const std::string what = "board " + std::to_string(i + 1);
        EXPECT_EQ(game.GetTagValue(TAG_ROOM), u"Open") << what;
        EXPECT_EQ(game.GetTagValue(TAG_BOARD), QString::number(i + 1)) << what;
        EXPECT_EQ(game.GetTagValue(TAG_SOUTH), u"aam135") << what;
        EXPECT_EQ(game.GetTagValue(TAG_NORTH), u"kemistry") << what;
        EXPECT_FALSE(game.GetTagValue(TAG_WEST).isEmpty()) << what;
        EXPECT_FALSE(game.GetTagValue(TAG_EAST).isEmpty()) << what;
        // Each line gives three hands; the fourth is the rest of the pack.
        CCards hands[4];
        ASSERT_TRUE(game.GetHands(hands)) << what;
        for (const CCards& hand : hands)
            EXPECT_EQ(hand.m_nCards, 13) << what;
        EXPECT_EQ(game.CountDealCards(), 52) << what;
        ExpectCardsInHoldersColumns(game, what.c_str());
        // The source window shows each board from its own line.
        EXPECT_EQ(game.m_nSourceOffset, m_doc.m_strLoadedText.indexOf(QStringLiteral("qx|o%1|").arg(i + 1))) << what;
    }

    const CPBNGame& first = Board(0);
    EXPECT_EQ(first.GetTagValue(TAG_WEST), u"cocottina");
    EXPECT_EQ(first.GetTagValue(TAG_EAST), u"miche41");
    EXPECT_EQ(first.GetTagValue(TAG_DEALER), u"N");
    EXPECT_EQ(first.GetTagValue(TAG_VULNERABLE), u"None");
    EXPECT_EQ(first.GetTagValue(TAG_CONTRACT), u"3HX");
    EXPECT_EQ(first.GetTagValue(TAG_DECLARER), u"W");
    EXPECT_EQ(first.GetTagValue(TAG_PLAY), u"N");
    EXPECT_EQ(first.GetTagValue(TAG_RESULT), u"7");
    EXPECT_EQ(first.GetTagValue(TAG_SCORE), u"EW -300");
    EXPECT_EQ(SectionText(first, TAG_AUCTION), u"1S Pass Pass 2H X Pass 2S Pass Pass 3H Pass Pass X AP");
    EXPECT_EQ(first.GetTokenCount(TAG_PLAY), 52);

    const CPBNGame& third = Board(2);
    EXPECT_EQ(SectionText(third, TAG_AUCTION), u"2D!=1= 2NT AP");
    ASSERT_NE(third.GetNote(TAG_AUCTION, 0), nullptr);
    EXPECT_EQ(third.GetNote(TAG_AUCTION, 0)->m_strText, u"1:4441 or 5440, unspec short, 11-15");

    const CPBNGame& sixth = Board(5);
    EXPECT_EQ(sixth.GetTagValue(TAG_AUCTION), u"E");
    EXPECT_TRUE(SectionText(sixth, TAG_AUCTION).startsWith(u"Pass 1D X XX 1S 3C"));
    EXPECT_EQ(sixth.GetTagValue(TAG_RESULT), u"12");

    // Claims in the middle of a trick: 37 and 45 cards. The last row holds
    // the one card played, in its holder's column, and "-" elsewhere.
    for (int i : {8, 10}) {
        const CPBNGame& game = Board(i);
        const int rows = i == 8 ? 10 : 12;
        ASSERT_EQ(game.GetTokenCount(TAG_PLAY), rows * 4) << i + 1;
        int dashes = 0;
        for (int k = 0; k < 4; ++k)
            dashes += game.GetToken(TAG_PLAY, (rows - 1) * 4 + k)->m_strText == u"-";
        EXPECT_EQ(dashes, 3) << i + 1;
        EXPECT_EQ(game.GetTagValue(TAG_RESULT), i == 8 ? u"9" : u"10");
        EXPECT_FALSE(game.GetTagValue(TAG_SCORE).isEmpty()) << i + 1;
    }
}

// One key at a time: the tag or section it fills on the first board.
TEST_F(LinReaderTest, EachKey)
{
    struct Case {
        const char* lin;
        int tag;
        bool tokens;        // compare the section's tokens, else the tag's value
        const char* expected;
    };
    const Case cases[] = {
        // Calls: a level serves the next call only.
        {"mb|1D|mb|d|", TAG_AUCTION, true, "1D X"},
        {"mb|1Dd|", TAG_AUCTION, true, "1D X"},
        {"mb|1N!|", TAG_AUCTION, true, "1NT!"},
        {"mb|d|", TAG_AUCTION, true, "X"},
        {"mb|?|", TAG_AUCTION, true, "+"},
        {"mb|1s!?p|mb|r|", TAG_AUCTION, true, "1S!? Pass XX"},
        {"mb|S|mb|8|mb|1x|mb|c|mb|2c|", TAG_AUCTION, true, "2C"},
        {"mb|!|mb|1C|", TAG_AUCTION, true, "1C"},
        {"mb|p|mb|p|mb|p|mb|p|", TAG_AUCTION, true, "AP"},
        {"md|4|mb|p|", TAG_AUCTION, false, "E"},
        // Cards: a suit without a rank is a small card; "?" a card not given.
        {"pc|sah2?c|", TAG_PLAY, true, "SA H2 + C-"},
        {"pc|SA|pc|x|pc|H2|", TAG_PLAY, true, "SA H2"},
        // The opening leader follows the declarer; a board without calls
        // counts as no trump by South, a passed-out board has North lead.
        {"pc|SA|", TAG_PLAY, false, "W"},
        {"mb|p|mb|p|mb|p|mb|p|pc|SA|", TAG_PLAY, false, "N"},
        {"mb|p|mb|p|mb|p|mb|p|pc|SA|", TAG_CONTRACT, false, "Pass"},
        {"mb|1S|mb|p|mb|p|mb|p|pc|HA|", TAG_PLAY, false, "E"},
        {"mb|1S|mb|p|mb|p|mb|p|pc|HA|", TAG_CONTRACT, false, "1S"},
        {"mb|1S|mb|p|mb|p|mb|p|pc|HA|", TAG_DECLARER, false, "N"},
        {"pc|SA|an|!?|", TAG_PLAY, true, "SA!?"},
        {"wt|e|", TAG_PLAY, false, "E"},
        {"wt|x|", TAG_PLAY, false, ""},
        // Board, room, deal and vulnerability.
        {"qx|o12|", TAG_BOARD, false, "12"},
        {"qx|o12|", TAG_ROOM, false, "Open"},
        {"qx|C3|", TAG_ROOM, false, "Closed"},
        {"qx|o0|", TAG_BOARD, false, ""},
        {"qx|o99999999999|", TAG_BOARD, false, ""},
        {"md|3S23456789TJQKA,,,|", TAG_DEAL, false, "N:... ... AKQJT98765432... ..."},
        {"md|3S23456789TJQKA,,,|", TAG_DEALER, false, "N"},
        {"md|2sa2a,h7-h8,|", TAG_DEAL, false, "W:.7.. .8.. ... A2..."},
        {"md|5SA|", TAG_DEALER, false, ""},
        {"sv|b|", TAG_VULNERABLE, false, "All"},
        {"sv|-|", TAG_VULNERABLE, false, "None"},
        {"sv|0|", TAG_VULNERABLE, false, "None"},
        {"sv|o|", TAG_VULNERABLE, false, "None"},
        {"sv|N|", TAG_VULNERABLE, false, "NS"},
        {"sv|e|", TAG_VULNERABLE, false, "EW"},
        {"sv|x|", TAG_VULNERABLE, false, ""},
        {"mc|9|", TAG_RESULT, false, "9"},
        // Description and annotator; what follows a second colon is skipped.
        {"mn|Final:Ann:junk|sv|n|", TAG_DESCRIPTION, false, "Final"},
        {"mn|Final:Ann:junk|sv|n|", TAG_ANNOTATOR, false, "Ann"},
        {"mn|Final:Ann:junk|sv|n|", TAG_VULNERABLE, false, "NS"},
        {"mn|a||b|", TAG_DESCRIPTION, false, "a|b"},
        {"mn|a||", TAG_DESCRIPTION, false, "a|"},
        {"mn|a", TAG_DESCRIPTION, false, "a"},
        {"sv|n|mn||", TAG_DESCRIPTION, false, ""},
        // Players: South, West, North, East; more than eight are skipped.
        {"pn|s,w,n,e|", TAG_WEST, false, "w"},
        {"pn|s,w,n,e|", TAG_EAST, false, "e"},
        {"pn|1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20|sv|b|", TAG_NORTH, false, "3"},
        {"pn|1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20|sv|b|", TAG_VULNERABLE, false, "All"},
        // Tag settings in text keys.
        {"at|[Contract]4SX:W|", TAG_CONTRACT, false, "4SX"},
        {"at|[Contract]4SX:W|", TAG_DECLARER, false, "W"},
        {"nt|[Contract]3N:  S ]|", TAG_CONTRACT, false, "3NT"},
        {"nt|[Contract]3N:  S ]|", TAG_DECLARER, false, "S"},
        {"nt|[Contract]0Hxx-E|", TAG_CONTRACT, false, "HXX"},
        {"nt|[Contract]99999999999999999999S:N|", TAG_CONTRACT, false, "2147483647S"},
        {"nt|[Date]20240131|", TAG_DATE, false, "2024.01.31"},
        {"nt|[Date]2024.1.31|", TAG_DATE, false, "2024.1.31"},
        {"nt|[Event] Club night ]rest|", TAG_EVENT, false, "Club night"},
        {"pg||sv|e|", TAG_VULNERABLE, false, "EW"},
        {"zz|1.5|st||sv|e|", TAG_VULNERABLE, false, "EW"},
    };
    for (const Case& c : cases) {
        Read(c.lin);
        ASSERT_EQ(m_doc.GetGameCount(), 1) << c.lin;
        const CPBNGame& game = Board(0);
        const QString actual = c.tokens ? SectionText(game, c.tag) : game.GetTagValue(c.tag);
        EXPECT_EQ(actual, QString::fromUtf8(c.expected)) << c.lin;
    }

    // A tag name that is no known tag is kept as another tag.
    Read("at|[Foo_1] bar |");
    ASSERT_EQ(m_doc.GetGameCount(), 1);
    ASSERT_EQ(Board(0).GetTagCount(), TAG_KNOWN_COUNT + 1);
    EXPECT_EQ(Board(0).GetTagRecord(TAG_KNOWN_COUNT)->m_strName, u"Foo_1");
    EXPECT_EQ(Board(0).GetTagValue(TAG_KNOWN_COUNT), u"bar");
}

// Free text becomes a note of the last call or card; the numbers start again
// in each section.
TEST_F(LinReaderTest, NotesAndAnnotations)
{
    Read("mb|1C|an|free text|an|!|mb|p|an|second|pc|SA|an|card note|an|??|");
    const CPBNGame& game = Board(0);
    EXPECT_EQ(SectionText(game, TAG_AUCTION), u"1C!=1= Pass=2=");
    EXPECT_EQ(SectionText(game, TAG_PLAY), u"SA?\?=1=");
    ASSERT_NE(game.GetNote(TAG_AUCTION, 1), nullptr);
    EXPECT_EQ(game.GetNote(TAG_AUCTION, 0)->m_strText, u"1:free text");
    EXPECT_EQ(game.GetNote(TAG_AUCTION, 1)->m_strText, u"2:second");
    ASSERT_NE(game.GetNote(TAG_PLAY, 0), nullptr);
    EXPECT_EQ(game.GetNote(TAG_PLAY, 0)->m_strText, u"1:card note");
    EXPECT_EQ(game.GetToken(TAG_PLAY, 0)->m_nags, std::vector<std::int32_t>{10});

    // Without a call or card there is nothing to annotate.
    Read("an|lost|qx|o1|an|!|");
    ASSERT_EQ(m_doc.GetGameCount(), 1);
    EXPECT_EQ(Board(0).GetNote(TAG_AUCTION, 0), nullptr);
}

// LIN lists a trick's cards in the order played; the Play section has one
// column per seat from the opening leader. A claim can cut a trick short.
TEST_F(LinReaderTest, PlayIsPlacedInHoldersColumns)
{
    Read(QString::fromLatin1(kDeal)
         + QStringLiteral("pc|SA|pc|S2|pc|S3|pc|S4|pc|HA|pc|DK|pc|S5|pc|H2|pc|C2|pc|S6|mc|10|"));
    const CPBNGame& game = Board(0);
    EXPECT_EQ(game.GetTagValue(TAG_PLAY), u"E");
    EXPECT_EQ(SectionText(game, TAG_PLAY), u"SA S2 S3 S4 H2 HA DK S5 - - C2 S6");
    ExpectCardsInHoldersColumns(game, "cut short");

    // A last trick of one card led by North.
    Read(QString::fromLatin1(kDeal) + QStringLiteral("pc|SA|pc|S2|pc|S3|pc|S4|pc|SK|"));
    EXPECT_EQ(SectionText(Board(0), TAG_PLAY), u"SA S2 S3 S4 - - - SK");

    // A first card not given: the trick is placed by its second card.
    Read(QString::fromLatin1(kDeal) + QStringLiteral("pc|?|pc|S3|pc|S4|pc|SA|"));
    EXPECT_EQ(Board(0).GetTagValue(TAG_PLAY), u"S");
    EXPECT_EQ(SectionText(Board(0), TAG_PLAY), u"+ S3 S4 SA");

    // A trick without a known card, or with a card nobody holds, stops the
    // placing; the rest stays as read.
    Read(QString::fromLatin1(kDeal) + QStringLiteral("pc|S2|pc|S3|pc|S4|pc|SA|pc|?|pc|?|"));
    EXPECT_EQ(SectionText(Board(0), TAG_PLAY), u"S2 S3 S4 SA + +");
    Read("md|1S2,,,|pc|S3|pc|S2|");
    EXPECT_EQ(SectionText(Board(0), TAG_PLAY), u"S3 S2");
}

// Where boards begin: a qx or an md on a board that has its deal; a key on no
// board makes one that the next qx or md takes over.
TEST_F(LinReaderTest, BoardsBeginAtBoardIdsAndDeals)
{
    Read("pn|a,b,c,d|md|1S2|sv|n|md|2S3|");
    ASSERT_EQ(m_doc.GetGameCount(), 2);
    EXPECT_EQ(Board(0).GetTagValue(TAG_DEALER), u"S");
    EXPECT_EQ(Board(0).GetTagValue(TAG_VULNERABLE), u"NS");
    EXPECT_EQ(Board(1).GetTagValue(TAG_DEALER), u"W");
    EXPECT_EQ(Board(1).GetTagValue(TAG_SOUTH), u"a");
    EXPECT_EQ(Board(1).GetTagValue(TAG_EAST), u"d");

    Read("qx|o12|pn|s1,w1,n1,e1,s2,w2,n2,e2|md|1|qx|c12|md|1|");
    ASSERT_EQ(m_doc.GetGameCount(), 2);
    EXPECT_EQ(Board(0).GetTagValue(TAG_ROOM), u"Open");
    EXPECT_EQ(Board(0).GetTagValue(TAG_BOARD), u"12");
    EXPECT_EQ(Board(0).GetTagValue(TAG_SOUTH), u"s1");
    EXPECT_EQ(Board(1).GetTagValue(TAG_ROOM), u"Closed");
    EXPECT_EQ(Board(1).GetTagValue(TAG_SOUTH), u"s2");
    EXPECT_EQ(Board(1).GetTagValue(TAG_WEST), u"w2");

    // Boards keep file order, ahead of boards already in the document.
    m_doc.DeleteContents();
    m_doc.NewGame()->SetTagValue(TAG_BOARD, QStringLiteral("99"), true);
    m_doc.ReadLin(u"qx|o1|qx|o2|");
    ASSERT_EQ(m_doc.GetGameCount(), 3);
    EXPECT_EQ(Board(0).GetTagValue(TAG_BOARD), u"1");
    EXPECT_EQ(Board(1).GetTagValue(TAG_BOARD), u"2");
    EXPECT_EQ(Board(2).GetTagValue(TAG_BOARD), u"99");
}

// Leading "%" lines are a header; a "%" later on is text of the next field.
TEST_F(LinReaderTest, HeaderLinesAndOffsets)
{
    const QString text = QStringLiteral("% LIN 1\r\n%x\r\n  qx|o1|\r\n%qx|o2|mc|9|\r\n qx|o3|qx|o4|");
    Read(text);
    ASSERT_EQ(m_doc.GetGameCount(), 3);
    EXPECT_EQ(Board(0).GetTagValue(TAG_BOARD), u"1");
    EXPECT_EQ(Board(0).GetTagValue(TAG_RESULT), u"9");     // "%qx" is no key
    EXPECT_EQ(Board(0).m_nSourceOffset, text.indexOf(u"qx|o1"));
    EXPECT_EQ(Board(1).m_nSourceOffset, text.indexOf(u"qx|o3"));
    EXPECT_EQ(Board(2).m_nSourceOffset, text.indexOf(u"qx|o3"));

    // Recognised by its first line whatever the file is called.
    m_doc.DeleteContents();
    m_doc.LoadDecodedText(QStringLiteral("%LIN\r\nqx|o7|"), QStringLiteral("deals.txt"));
    ASSERT_EQ(m_doc.GetGameCount(), 1);
    EXPECT_EQ(Board(0).GetTagValue(TAG_BOARD), u"7");
    EXPECT_TRUE(m_doc.m_dwDocFlags & DF_NOT_PBN);
    EXPECT_TRUE(m_reporter.messages.empty());
}

// Free text goes to the final commentary escaped as typed text is, so that
// nothing in it can end the braces it is saved in; "@S" is a suit. Text that
// only looks like a tag setting stays commentary.
TEST_F(LinReaderTest, CommentarySurvivesASave)
{
    Read(QStringLiteral("qx|o1|nt|Lead @s, not \\ or } or <b> \u2660|nt|[Event|nt|[not a tag]x|nt|[event]y|at|a||b|"));
    ASSERT_EQ(m_doc.GetGameCount(), 1);
    const CPBNGame& game = Board(0);
    const QString expected = QStringLiteral(
        "Lead \\s, not \\\\ or \\} or \\<b> \\S\\n\r\n"
        "[Event\\n\r\n"
        "[not a tag]x\\n\r\n"
        "[event]y\\n\r\n"
        "a|b\\n\r\n");
    EXPECT_EQ(game.GetCommentary(TAG_RESULT), expected);
    EXPECT_FALSE(game.GetTagRecord(TAG_RESULT)->m_dwFlags & TF_LINE_COMMENT);
    EXPECT_TRUE(game.GetTagValue(TAG_EVENT).isEmpty());
    EXPECT_LE(game.GetTagCount(), TAG_KNOWN_COUNT);
    EXPECT_TRUE(game.m_dwFlags & QVF_SHOW_FINAL_COMMENTARY);

    CQuorvelDoc again;
    ASSERT_EQ(SaveAndReadBack(again), 1);
    EXPECT_EQ(again.GetGame(0)->GetCommentary(TAG_RESULT), expected);
    EXPECT_EQ(again.GetGame(0)->GetTagValue(TAG_BOARD), u"1");
}

// Values and notes are stored as tag values are: a double quote in them
// cannot end the value it is saved in and swallow the boards after it.
TEST_F(LinReaderTest, QuotesInValuesSurviveASave)
{
    Read(R"(qx|o1|mn|the "final":Jo "J" \|pn|O"K,b,c,d|mb|1C|an|say "hi"|mc|"9"|nt|[Site]"x"|qx|o2|)");
    ASSERT_EQ(m_doc.GetGameCount(), 2);
    const CPBNGame& game = Board(0);
    EXPECT_EQ(game.GetTagValue(TAG_DESCRIPTION), QString::fromUtf8(R"(the \"final\")"));
    EXPECT_EQ(game.GetTagValue(TAG_ANNOTATOR), QString::fromUtf8(R"(Jo \"J\" \\)"));
    EXPECT_EQ(game.GetTagValue(TAG_SOUTH), QString::fromUtf8(R"(O\"K)"));
    EXPECT_EQ(game.GetSectionText(TAG_AUCTION), QString::fromUtf8("1:say \"hi\"\r\n"));

    CQuorvelDoc again;
    ASSERT_EQ(SaveAndReadBack(again), 2);
    for (int tag : {TAG_DESCRIPTION, TAG_ANNOTATOR, TAG_SOUTH, TAG_RESULT, TAG_SITE})
        EXPECT_EQ(again.GetGame(0)->GetTagValue(tag), game.GetTagValue(tag)) << tag;
    EXPECT_EQ(again.GetGame(0)->GetSectionText(TAG_AUCTION), game.GetSectionText(TAG_AUCTION));
    EXPECT_EQ(again.GetGame(1)->GetTagValue(TAG_BOARD), u"2");
}

// Malformed files: whatever is cut off or repeated, reading ends normally.
TEST_F(LinReaderTest, MalformedInputNeverStopsTheReader)
{
    const QByteArray bytes = ReadWholeFile(TestDataPath(QStringLiteral("lin/club-boards.lin")));
    const QString whole = QString::fromLatin1(bytes);
    for (qsizetype n = 0; n <= whole.size(); ++n) {
        const QStringView cut = QStringView(whole).first(n);
        EXPECT_NO_THROW(Read(cut)) << n;
        for (int i = 0; i < m_doc.GetGameCount(); ++i) {
            const CPBNGame& game = Board(i);
            ASSERT_GE(game.GetTagCount(), TAG_FIXED_COUNT) << n;
            ASSERT_TRUE(game.m_nSourceOffset >= 0 && game.m_nSourceOffset <= n) << n;
        }
    }

    // A thousand cards: every trick is placed.
    QString many = QString::fromLatin1(kDeal);
    for (int i = 0; i < 1000; ++i)
        many += QStringLiteral("pc|SA|");
    EXPECT_NO_THROW(Read(many));
    ASSERT_EQ(m_doc.GetGameCount(), 1);
    EXPECT_EQ(Board(0).GetTokenCount(TAG_PLAY), 1000);
    EXPECT_EQ(Board(0).GetTagValue(TAG_PLAY), u"E");

    // Odd fragments: keys without values, lone bars, values without keys.
    for (const char* odd : {"|", "||||", "qx", "qx|", "md|", "md|1", "md|1,,,,,,|", "pn|", "pn|,,,,,,,,,",
                            "mn|:", "mn|:::|", "an|", "mb|", "pc|", "at|[", "at|[]", "at|[Contract]",
                            "at|[Contract]4", "nt|@", "nt|\\", "mb|1|pc|s|an|x|an|!|an|!|"}) {
        EXPECT_NO_THROW(Read(odd)) << odd;
    }
}

// The reader reads the caller's text in place: a text that stops inside a
// value (no closing bar, or a line end after the last one) gives the boards
// that the same text with a closing bar gives, and reads nothing past its end
// (the text is placed at the end of its memory).
TEST_F(LinReaderTest, TheEndOfTheTextEndsTheLastValue)
{
    const auto written = [this](const QString& lin) {
        Read(lin);
        CTextStore store;
        m_doc.WriteDocumentSafe(store);
        // The time stamp may change between two writes.
        QByteArray bytes = store.GetBuffer();
        const qsizetype created = bytes.indexOf("%Created:");
        if (created >= 0)
            bytes.remove(created, bytes.indexOf('\n', created) + 1 - created);
        return std::pair(m_doc.GetGameCount(), bytes);
    };
    const QString deal = QString::fromLatin1(kDeal);
    const QString cases[] = {
        QStringLiteral("qx|o1|") + deal + QStringLiteral("sv|b|mb|1S|mb|p|mb|p|mb|p|pc|D2"),
        QStringLiteral("qx|o1|") + deal + QStringLiteral("pn|Ann,Bob,Cy"),
        QStringLiteral("qx|o1|") + deal + QStringLiteral("mn|Final:Jo"),
        QStringLiteral("qx|o1|") + deal + QStringLiteral("mn|Final"),
        QStringLiteral("qx|o2|") + deal + QStringLiteral("ah|Board 7"),
        QStringLiteral("qx|o2|") + deal + QStringLiteral("mb|2H|an|weak"),
        QStringLiteral("qx|o1|") + deal + QStringLiteral("md|1S2H,S3,S4,SA"),
        QStringLiteral("qx|o1|") + deal + QStringLiteral("pg||\r\n"),
    };
    for (const QString& lin : cases) {
        const auto [count, bytes] = written(lin);
        const auto [closedCount, closedBytes] = written(lin + QLatin1Char('|'));
        EXPECT_EQ(count, closedCount) << lin.toStdString();
        EXPECT_EQ(bytes, closedBytes) << lin.toStdString();
    }
}

// Records of the outside file without their "qx" board ids, as a hand viewer
// writes one board: names, then the deal, then "ah|Board n|". Two of them in
// one file: each board keeps its own players and takes its number from "ah".
TEST_F(LinReaderTest, RecordsWithoutBoardIdsKeepTheirPlayersAndNumbers)
{
    const QString whole = QString::fromLatin1(ReadWholeFile(TestDataPath(QStringLiteral("lin/club-boards.lin"))));
    const QStringList lines = whole.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4);
    auto withoutId = [](QString line) {
        // "qx|o4|pn|..." becomes "pn|...".
        const qsizetype pn = line.indexOf(QLatin1String("pn|"));
        return pn >= 0 ? line.mid(pn) : line;
    };
    const QString text = withoutId(lines[0]) + QLatin1Char('\n') + withoutId(lines[3]) + QLatin1Char('\n');
    ASSERT_TRUE(text.startsWith(QLatin1String("pn|aam135,cocottina,")));
    ASSERT_TRUE(text.contains(QLatin1String("\npn|aam135,usvi,kemistry,jelsma|")));
    Read(text);
    ASSERT_EQ(m_doc.GetGameCount(), 2);
    const struct {
        const char* west;
        const char* east;
        const char* board;
        const char* dealer;
    } expected[2] = {{"cocottina", "miche41", "1", "N"}, {"usvi", "jelsma", "4", "W"}};
    for (int i = 0; i < 2; ++i) {
        const CPBNGame& game = Board(i);
        EXPECT_EQ(game.GetTagValue(TAG_SOUTH), u"aam135") << i;
        EXPECT_EQ(game.GetTagValue(TAG_NORTH), u"kemistry") << i;
        EXPECT_EQ(game.GetTagValue(TAG_WEST), QLatin1String(expected[i].west)) << i;
        EXPECT_EQ(game.GetTagValue(TAG_EAST), QLatin1String(expected[i].east)) << i;
        EXPECT_EQ(game.GetTagValue(TAG_BOARD), QLatin1String(expected[i].board)) << i;
        EXPECT_EQ(game.GetTagValue(TAG_DEALER), QLatin1String(expected[i].dealer)) << i;
        EXPECT_EQ(game.CountDealCards(), 52) << i;
        EXPECT_EQ(game.GetTokenCount(TAG_PLAY), 52) << i;
    }
    // The second board's text starts at its names.
    EXPECT_EQ(Board(1).m_nSourceOffset, text.indexOf(QLatin1String("pn|aam135,usvi")));

    // Saved and read back, the numbers and players stay.
    CQuorvelDoc again;
    ASSERT_EQ(SaveAndReadBack(again), 2);
    EXPECT_EQ(again.GetGame(0)->GetTagValue(TAG_BOARD), u"1");
    EXPECT_EQ(again.GetGame(1)->GetTagValue(TAG_BOARD), u"4");
    EXPECT_EQ(again.GetGame(0)->GetTagValue(TAG_WEST), u"cocottina");
    EXPECT_EQ(again.GetGame(1)->GetTagValue(TAG_WEST), u"usvi");
}

// Where the players and the heading number belong on small texts.
TEST_F(LinReaderTest, PlayersAndHeadingNumbersOfEachBoard)
{
    struct Case {
        const char* lin;
        const char* south[3];   // South of boards 1 to 3; null: no such board
        const char* board[3];
    };
    const Case cases[] = {
        // Names before each deal.
        {"pn|a,b,c,d|md|1|pn|e,f,g,h|md|1|pn|i,j,k,l|md|1|", {"a", "e", "i"}, {"", "", ""}},
        // Names after each deal: each board's own.
        {"md|1|pn|a,b,c,d|md|1|pn|e,f,g,h|", {"a", "e", nullptr}, {"", "", nullptr}},
        // Names once for every board.
        {"pn|a,b,c,d|md|1|md|1|md|1|", {"a", "a", "a"}, {"", "", ""}},
        // A board opened by qx keeps a second list of names.
        {"qx|o1|pn|a,b,c,d|md|1|pn|e,f,g,h|qx|o2|md|1|", {"e", "e", nullptr}, {"1", "2", nullptr}},
        // The heading number when nothing else numbers the board.
        {"md|1|ah|Board 9|md|1|ah|board  12 |md|1|ah|Round 3|", {nullptr, nullptr, nullptr}, {"9", "12", ""}},
        {"qx|o5|md|1|ah|Board 9|qx|o0|ah|Board 7|", {nullptr, nullptr, nullptr}, {"5", "7", nullptr}},
        // A heading before any board has no board; "Board 0" gives no number.
        {"ah|Board 3|md|1|ah|Board 0|", {nullptr, nullptr, nullptr}, {"", nullptr, nullptr}},
        // A second heading after the deal opens the next board, as names do.
        {"pn|a,b,c,d|md|1|ah|Board 1|ah|Board 2|md|1|", {"a", "a", nullptr}, {"1", "2", nullptr}},
    };
    for (const Case& c : cases) {
        Read(c.lin);
        int boards = 0;
        while (boards < 3 && c.board[boards])
            ++boards;
        ASSERT_EQ(m_doc.GetGameCount(), boards) << c.lin;
        for (int i = 0; i < boards; ++i) {
            EXPECT_EQ(Board(i).GetTagValue(TAG_BOARD), QLatin1String(c.board[i])) << c.lin << " board " << i;
            if (c.south[i]) {
                EXPECT_EQ(Board(i).GetTagValue(TAG_SOUTH), QLatin1String(c.south[i])) << c.lin << " board " << i;
            }
        }
    }
}

// Boards read from LIN and saved: their tags, auction and placed play are
// those the reader has always given (results and scores derived from the
// play, claims, short tricks, notes and odd records). The deal's play: East
// wins the spade ace, North the other twelve tricks.
TEST_F(LinReaderTest, SavedBoardsOfPlayClaimsAndOddRecords)
{
    const QString deal = QString::fromLatin1(kDeal);
    const QString play = QStringLiteral(
        "pc|SA|pc|S2|pc|S3|pc|S4|pc|HK|pc|HA|pc|DA|pc|S5|pc|SK|pc|H2|pc|D2|pc|DK|pc|SQ|pc|H3|pc|D3|pc|C2|"
        "pc|SJ|pc|H4|pc|D4|pc|C3|pc|ST|pc|H5|pc|D5|pc|C4|pc|S9|pc|H6|pc|D6|pc|C5|pc|S8|pc|H7|pc|D7|pc|C6|"
        "pc|S7|pc|H8|pc|D8|pc|C7|pc|S6|pc|H9|pc|D9|pc|C8|pc|CA|pc|HT|pc|DT|pc|C9|pc|CK|pc|HJ|pc|DJ|pc|CT|"
        "pc|CQ|pc|HQ|pc|DQ|pc|CJ|");
    const struct {
        const char* what;
        QString lin;
        const char* saved;   // the boards saved, without Event, Site, Date, Scoring and QVFlags
    } cases[] = {
        {"7S by North down one: the result and score come from the play",
         QStringLiteral("qx|o1|") + deal + QStringLiteral("sv|o|mb|p|mb|p|mb|7S|mb|p|mb|p|mb|p|") + play,
             "[Board \"1\"]\n"
             "[West \"\"]\n"
             "[North \"\"]\n"
             "[East \"\"]\n"
             "[South \"\"]\n"
             "[Dealer \"S\"]\n"
             "[Vulnerable \"None\"]\n"
             "[Deal \"S:2.A.QJT98765432. 3..AK.JT98765432 KQJT987654...AKQ A.KQJT98765432..\"]\n"
             "[Declarer \"N\"]\n"
             "[Contract \"7S\"]\n"
             "[Result \"12\"]\n"
             "[Room \"Open\"]\n"
             "[Score \"NS -50\"]\n"
             "[Auction \"S\"]\n"
             "Pass Pass 7S AP\n"
             "[Play \"E\"]\n"
             "SA S2 S3 S4\n"
             "HK HA DA S5\n"
             "H2 D2 DK SK\n"
             "H3 D3 C2 SQ\n"
             "H4 D4 C3 SJ\n"
             "H5 D5 C4 ST\n"
             "H6 D6 C5 S9\n"
             "H7 D7 C6 S8\n"
             "H8 D8 C7 S7\n"
             "H9 D9 C8 S6\n"
             "HT DT C9 CA\n"
             "HJ DJ CT CK\n"
             "HQ DQ CJ CQ\n"},
        {"6S by North made: the same play scores for the declarer",
         QStringLiteral("qx|o2|") + deal + QStringLiteral("sv|o|mb|p|mb|p|mb|6S|mb|p|mb|p|mb|p|") + play,
             "[Board \"2\"]\n"
             "[West \"\"]\n"
             "[North \"\"]\n"
             "[East \"\"]\n"
             "[South \"\"]\n"
             "[Dealer \"S\"]\n"
             "[Vulnerable \"None\"]\n"
             "[Deal \"S:2.A.QJT98765432. 3..AK.JT98765432 KQJT987654...AKQ A.KQJT98765432..\"]\n"
             "[Declarer \"N\"]\n"
             "[Contract \"6S\"]\n"
             "[Result \"12\"]\n"
             "[Room \"Open\"]\n"
             "[Score \"NS +980\"]\n"
             "[Auction \"S\"]\n"
             "Pass Pass 6S AP\n"
             "[Play \"E\"]\n"
             "SA S2 S3 S4\n"
             "HK HA DA S5\n"
             "H2 D2 DK SK\n"
             "H3 D3 C2 SQ\n"
             "H4 D4 C3 SJ\n"
             "H5 D5 C4 ST\n"
             "H6 D6 C5 S9\n"
             "H7 D7 C6 S8\n"
             "H8 D8 C7 S7\n"
             "H9 D9 C8 S6\n"
             "HT DT C9 CA\n"
             "HJ DJ CT CK\n"
             "HQ DQ CJ CQ\n"},
        {"a claim after a trick and one card: the short trick is padded",
         QStringLiteral("qx|o3|") + deal + QStringLiteral("sv|o|mb|p|mb|p|mb|6S|mb|p|mb|p|mb|p|"
                                                           "pc|SA|pc|S2|pc|S3|pc|S4|pc|HK|pc|HA|pc|DA|pc|S5|pc|SQ|mc|11|"),
             "[Board \"3\"]\n"
             "[West \"\"]\n"
             "[North \"\"]\n"
             "[East \"\"]\n"
             "[South \"\"]\n"
             "[Dealer \"S\"]\n"
             "[Vulnerable \"None\"]\n"
             "[Deal \"S:2.A.QJT98765432. 3..AK.JT98765432 KQJT987654...AKQ A.KQJT98765432..\"]\n"
             "[Declarer \"N\"]\n"
             "[Contract \"6S\"]\n"
             "[Result \"11\"]\n"
             "[Room \"Open\"]\n"
             "[Score \"NS -50\"]\n"
             "[Auction \"S\"]\n"
             "Pass Pass 6S AP\n"
             "[Play \"E\"]\n"
             "SA S2 S3 S4\n"
             "HK HA DA S5\n"
             "- - - SQ\n"},
        {"lower-case cards, unknown cards, suffixes, notes, a claim and commentary, vulnerable redoubled",
         QStringLiteral("qx|c4|pn|s1,w1,n1,e1,s2,w2,n2,e2|") + deal
             + QStringLiteral("sv|b|mb|p|mb|p|mb|7S!|mb|d|an|penalty|mb|r|mb|p|mb|p|mb|p|"
                              "pc|sa|pc|s2|an|low|pc|S3|pc|S4|pc|HK|pc|H?|pc|?|pc|S5|pc|SK|pc|HA|mc|9|"
                              "at|Well @S played.|"),
             "[Board \"4\"]\n"
             "[West \"w2\"]\n"
             "[North \"n2\"]\n"
             "[East \"e2\"]\n"
             "[South \"s2\"]\n"
             "[Dealer \"S\"]\n"
             "[Vulnerable \"All\"]\n"
             "[Deal \"S:2.A.QJT98765432. 3..AK.JT98765432 KQJT987654...AKQ A.KQJT98765432..\"]\n"
             "[Declarer \"N\"]\n"
             "[Contract \"7SXX\"]\n"
             "[Result \"9\"]\n"
             "{Well \\S played.\\n\n"
             "}\n"
             "[Room \"Closed\"]\n"
             "[Score \"NS -2200\"]\n"
             "[Auction \"S\"]\n"
             "Pass Pass 7S $1 X =1=\n"
             "XX AP\n"
             "[Note \"1:penalty\"]\n"
             "[Play \"E\"]\n"
             "SA S2 =1= S3 S4\n"
             "HK H- + +\n"
             "SK HA - S5\n"
             "[Note \"1:low\"]\n"},
        {"calls run together, a double after a level, a contract set by a text key",
         QStringLiteral("qx|o5|") + deal + QStringLiteral("mb|1Dd2Nr3C!p|pc|SA|pc|C2|pc|S3|pc|S4|"
                                                           "ah|Board 7|zz|x|nt|[Contract]3NTX:W|"),
             "[Board \"5\"]\n"
             "[West \"\"]\n"
             "[North \"\"]\n"
             "[East \"\"]\n"
             "[South \"\"]\n"
             "[Dealer \"S\"]\n"
             "[Vulnerable \"\"]\n"
             "[Deal \"S:2.A.QJT98765432. 3..AK.JT98765432 KQJT987654...AKQ A.KQJT98765432..\"]\n"
             "[Declarer \"W\"]\n"
             "[Contract \"3NTX\"]\n"
             "[Result \"\"]\n"
             "[Room \"Open\"]\n"
             "[Auction \"S\"]\n"
             "1D X 2NT XX\n"
             "3C $1 Pass\n"
             "[Play \"E\"]\n"
             "SA C2 S3 S4\n"},
        {"suffixes and notes of cards go with them when a trick is turned, also into a short trick",
         QStringLiteral("qx|o6|") + deal + QStringLiteral("mb|p|mb|p|mb|6S|mb|p|mb|p|mb|p|"
                                                           "pc|SA|pc|S2|pc|S3|pc|S4|pc|HK|pc|HA|pc|DA|pc|S5|"
                                                           "pc|SK|an|!|an|top|pc|H2|an|?|pc|D2|pc|DK|an|wins|"
                                                           "pc|SQ|an|?!|pc|H3|an|last|mc|11|"),
             "[Board \"6\"]\n"
             "[West \"\"]\n"
             "[North \"\"]\n"
             "[East \"\"]\n"
             "[South \"\"]\n"
             "[Dealer \"S\"]\n"
             "[Vulnerable \"\"]\n"
             "[Deal \"S:2.A.QJT98765432. 3..AK.JT98765432 KQJT987654...AKQ A.KQJT98765432..\"]\n"
             "[Declarer \"N\"]\n"
             "[Contract \"6S\"]\n"
             "[Result \"11\"]\n"
             "[Room \"Open\"]\n"
             "[Score \"NS -50\"]\n"
             "[Auction \"S\"]\n"
             "Pass Pass 6S AP\n"
             "[Play \"E\"]\n"
             "SA S2 S3 S4\n"
             "HK HA DA S5\n"
             "H2 $8 D2 DK =2= SK =1= $7\n"
             "H3 =3= - - SQ $12\n"
             "[Note \"1:top\"]\n"
             "[Note \"2:wins\"]\n"
             "[Note \"3:last\"]\n"},
        {"a Deal set by a text key after the md: the play is placed by its hands",
         QStringLiteral("qx|o7|") + deal
             + QStringLiteral("nt|[Deal]N:2.A.QJT98765432. 3..AK.JT98765432 KQJT987654...AKQ A.KQJT98765432..|"
                              "mb|p|mb|p|mb|7S|mb|p|mb|p|mb|p|pc|SA|pc|S2|pc|S3|pc|S4|pc|S5|mc|12|"),
             "[Board \"7\"]\n"
             "[West \"\"]\n"
             "[North \"\"]\n"
             "[East \"\"]\n"
             "[South \"\"]\n"
             "[Dealer \"S\"]\n"
             "[Vulnerable \"\"]\n"
             "[Deal \"N:2.A.QJT98765432. 3..AK.JT98765432 KQJT987654...AKQ A.KQJT98765432..\"]\n"
             "[Declarer \"N\"]\n"
             "[Contract \"7S\"]\n"
             "[Result \"12\"]\n"
             "[Room \"Open\"]\n"
             "[Score \"NS -50\"]\n"
             "[Auction \"S\"]\n"
             "Pass Pass 7S AP\n"
             "[Play \"W\"]\n"
             "SA S2 S3 S4\n"
             "- - - S5\n"},
        {"boards begun by their deals, numbered by their headings",
         QStringLiteral("pn|a,b,c,d|") + deal + QStringLiteral("ah|Board 9|mb|p|mb|p|mb|7S|mb|p|mb|p|mb|p|") + play
             + deal + QStringLiteral("ah|Board 10|mb|1C|mb|p|mb|p|mb|p|"),
             "[Board \"9\"]\n"
             "[West \"b\"]\n"
             "[North \"c\"]\n"
             "[East \"d\"]\n"
             "[South \"a\"]\n"
             "[Dealer \"S\"]\n"
             "[Vulnerable \"\"]\n"
             "[Deal \"S:2.A.QJT98765432. 3..AK.JT98765432 KQJT987654...AKQ A.KQJT98765432..\"]\n"
             "[Declarer \"N\"]\n"
             "[Contract \"7S\"]\n"
             "[Result \"12\"]\n"
             "[Score \"NS -50\"]\n"
             "[Auction \"S\"]\n"
             "Pass Pass 7S AP\n"
             "[Play \"E\"]\n"
             "SA S2 S3 S4\n"
             "HK HA DA S5\n"
             "H2 D2 DK SK\n"
             "H3 D3 C2 SQ\n"
             "H4 D4 C3 SJ\n"
             "H5 D5 C4 ST\n"
             "H6 D6 C5 S9\n"
             "H7 D7 C6 S8\n"
             "H8 D8 C7 S7\n"
             "H9 D9 C8 S6\n"
             "HT DT C9 CA\n"
             "HJ DJ CT CK\n"
             "HQ DQ CJ CQ\n"
             "\n"
             "[Board \"10\"]\n"
             "[West \"b\"]\n"
             "[North \"c\"]\n"
             "[East \"d\"]\n"
             "[South \"a\"]\n"
             "[Dealer \"S\"]\n"
             "[Vulnerable \"\"]\n"
             "[Deal \"S:2.A.QJT98765432. 3..AK.JT98765432 KQJT987654...AKQ A.KQJT98765432..\"]\n"
             "[Declarer \"\"]\n"
             "[Contract \"\"]\n"
             "[Result \"\"]\n"
             "[Auction \"S\"]\n"
             "1C AP\n"},
    };
    for (const auto& c : cases) {
        Read(c.lin);
        CTextStore store;
        m_doc.WriteDocumentSafe(store);
        QByteArray bytes = store.GetBuffer();
        while (bytes.endsWith('\0'))
            bytes.chop(1);
        const QString text = DecodeCp1252(bytes).remove(u'\r');
        QStringList boards;
        const qsizetype first = text.indexOf(QLatin1String("\n[")) + 1;
        for (const QString& line : text.sliced(first).split(u'\n')) {
            static const QStringList skipped = {QStringLiteral("[Event "), QStringLiteral("[Site "),
                                                QStringLiteral("[Date "), QStringLiteral("[Scoring "),
                                                QStringLiteral("[QVFlags ")};
            if (std::none_of(skipped.begin(), skipped.end(), [&](const QString& s) { return line.startsWith(s); }))
                boards.append(line);
        }
        while (!boards.isEmpty() && boards.last().isEmpty())
            boards.removeLast();
        EXPECT_EQ(boards.join(u'\n') + u'\n', QString::fromLatin1(c.saved)) << c.what;
    }
}
