/*
 * These tests cover the operations that change a board or work out values from it: turning it by a
 * seat, deriving contract, result and score, describing hands, and editing the deal. They set
 * tags, call one operation and compare the tags, the cached fields and the state bits afterwards.
 * Much of the checking concerns values that depend on each other: new hands make the double-dummy
 * table, its optimum score, the parsed play and the single suit out of date, while turning hands
 * and table together keeps them in step. Display options come from a small host object, and play
 * has to be parsed before the played cards can be left out.
 */
#include "model/CardSelection.h"
#include "model/Cards.h"
#include "model/DDA.h"
#include "model/Deal.h"
#include "model/PBNGame.h"
#include "model/PBNGameHost.h"
#include "model/PlayState.h"

#include "OracleBoard.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>

#include <functional>
#include <map>
#include <vector>

namespace {

// Deal 1 of the double-dummy oracle, its trick table by strain S, H, D, C,
// NT, each for N, E, S, W, and its par: EW make 2S (EW 110).
const char* const kOracleDeal = "N:QJ6.K652.J85.T98 873.J97.AT764.Q4 K5.T83.KQ9.A7652 AT942.AQ4.32.KJ3";
// Entry [0][1] is 8: East takes eight tricks with spades as trumps, just enough for the 2S of the
// par result.
const int kOracleTable[5][4] = {{5, 8, 5, 8}, {6, 6, 6, 6}, {5, 7, 5, 7}, {7, 5, 7, 5}, {6, 6, 6, 6}};

const char* const kFullDeal = "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.8765.876.765 432.432.5432.432";

// The array is indexed strain first, but SetTricks takes the seat first, hence the swapped
// arguments.
CDDA OracleTable()
{
    CDDA table;
    for (int strain = 0; strain < 5; ++strain)
        for (int seat = 0; seat < 4; ++seat)
            table.SetTricks(seat, strain, kOracleTable[strain][seat]);
    return table;
}

// A host that answers only the document options.
class COptionsHost : public CPBNGameHost
{
public:
    int IndexOfGame(const CPBNGame*) override { return -1; }
    QString GetTagValue(int, int) override { return QString(); }
    bool IsPreAllOn() override { return false; }
    CTextLayout* GetEditingLayout() override { return nullptr; }
    void RefreshCommentaryField(CTextLayout&) override {}
    // Together with IsZarEvalOn this reads a public field, so a test can switch the option between
    // two calls on the same board.
    bool IsHidePlayedCardsOn() override { return hidePlayed; }
    bool IsZarEvalOn() override { return zar; }

    bool hidePlayed = false;
    bool zar = false;

private:
    // Tests declare a host without handing it to any board; this member, built from the host
    // itself, makes the connection. Being declared after the two options, it is constructed once
    // they have their values and destroyed before them.
    ScopedPBNGameHost m_scope{*this};
};

// Builds the description of one picked card. Insertions pass seat -1 for a card that comes from no
// hand; removals pass the seat and suit row in which the card was picked.
CCardSelection Selection(int seat, int suit, int card)
{
    CCardSelection selection;
    selection.m_bSelected = 1;
    selection.m_nSeat = seat;
    selection.m_nSuitRow = suit;
    selection.m_nCard = card;
    return selection;
}

// Takes the suit letter first and then the rank, as in "SK", and gives the card code that the
// selection and deal methods use.
int Card(const char* text)
{
    return ParseCardCode(QString::fromLatin1(text));
}

// Everything a board holds that rotation may touch: tag values, flags and
// commentary, and the tokens with their commentary.
std::map<int, QString> Snapshot(const CPBNGame& game)
{
    std::map<int, QString> items;
    // Index -1 is a record as well, outside the counted tags, so the loop starts there to notice
    // changes to it too.
    for (int i = -1; i < game.GetTagCount(); ++i) {
        const CPBNTag* tag = game.GetTagRecord(i);
        QString text = tag->m_strValue + QLatin1Char('|') + QString::number(tag->m_dwFlags) + QLatin1Char('|')
            + tag->m_strCommentary;
        // The separators keep neighbouring texts apart, so moving a word from a token to its
        // commentary also changes the snapshot.
        for (const auto& token : tag->m_tokens)
            text += QLatin1Char('|') + token->m_strText + QLatin1Char('/') + token->m_strCommentary;
        items[i] = text;
    }
    return items;
}

// A board with every field that rotation turns.
void SetUpRotationBoard(CPBNGame& game)
{
    game.SetTag(TAG_EVENT, QStringLiteral("Club night"));
    // Holds seat names in several settings: capitalised, in lower case, with 's, and as the
    // beginning of the longer word "Northern", which must stay.
    game.SetCommentary(TAG_EVENT, QStringLiteral("North leads; west follows. Northern lights, South's turn."), false);
    game.SetTag(TAG_DEALER, QStringLiteral("N"));
    game.SetTag(TAG_VULNERABLE, QStringLiteral("ns"));
    game.SetTag(TAG_DEAL, QString::fromLatin1(kOracleDeal));
    game.SetTag(TAG_NORTH, QStringLiteral("Ann"));
    game.SetTag(TAG_EAST, QStringLiteral("Bob"));
    game.SetTag(TAG_SOUTH, QStringLiteral("Cy"));
    game.SetTag(TAG_WEST, QStringLiteral("Di"));
    game.SetTag(TAG_DECLARER, QStringLiteral("E"));
    game.SetTag(TAG_CONTRACT, QStringLiteral("2S"));
    game.SetTag(TAG_RESULT, QStringLiteral("8"));
    game.SetTag(TAG_AUCTION, QStringLiteral("N"));
    // North passes first, so 1S is East's and 2S West's. East named spades first and is declarer,
    // in agreement with the Declarer tag.
    for (const char* call : {"Pass", "1S", "Pass", "2S", "Pass", "Pass", "Pass"})
        game.AddToken(TAG_AUCTION, QString::fromLatin1(call));
    game.AppendTokenCommentary(TAG_AUCTION, QStringLiteral("North passes"), false);
    game.SetCommentary(TAG_AUCTION, QStringLiteral("South opens? No: east."), false);
    game.SetTag(TAG_PLAY, QStringLiteral("S"));
    for (const char* card : {"HT", "HA", "H2", "H7"})
        game.AddToken(TAG_PLAY, QString::fromLatin1(card));
    game.SetTag(TAG_HIDDEN, QStringLiteral("EW"));
    // Both sides appear in different case, so that rotation has to swap two side names in one
    // value and keep the case of each.
    game.SetTag(TAG_SCORE, QStringLiteral("ns -110 EW 110"));
    game.SetTag(TAG_NORTHNA, QStringLiteral("n1"));
    game.SetTag(TAG_EASTNA, QStringLiteral("e1"));
    game.SetTag(TAG_SOUTHNA, QStringLiteral("s1"));
    game.SetTag(TAG_WESTNA, QStringLiteral("w1"));
    game.SetTag(TAG_NORTHTYPE, QStringLiteral("human"));
    game.SetTag(TAG_EASTTYPE, QStringLiteral("robot"));
    game.SetTag(TAG_SOUTHTYPE, QStringLiteral("human"));
    game.SetTag(TAG_WESTTYPE, QStringLiteral("robot"));
    game.SetTag(TAG_BIDSYSTEMNS, QStringLiteral("Acol"));
    game.SetTag(TAG_BIDSYSTEMEW, QStringLiteral("SAYC"));
    game.SetTag(TAG_PAIRNS, QStringLiteral("3"));
    game.SetTag(TAG_PAIREW, QStringLiteral("7"));
    const CDDA table = OracleTable();
    // Comes after the other tags, so that the optimum score stored with the table is worked out
    // for the vulnerability set above.
    game.SetDoubleDummy(&table);
}

} // namespace

// A turn moves each seat one place clockwise: North to East, East to South, South to West and West
// to North. North therefore receives West's name, and East-West values change places with
// North-South ones. The contract and the number of tricks have no seat in them and stay.
TEST(PBNGameOps, RotateTurnsEveryFieldOneSeat)
{
    CPBNGame game;
    SetUpRotationBoard(game);
    ASSERT_EQ(game.GetTagValue(TAG_OPTIMUMSCORE), QStringLiteral("EW 110"));
    CCards before[4];
    ASSERT_TRUE(game.GetHands(before));
    // Turned separately from the board, this table says what the board's own double-dummy data has
    // to become.
    CDDA rotated = OracleTable();
    rotated.Rotate();

    game.Rotate(false);

    // Hidden "EW" becomes "SN": each letter is turned where it stands and the set is not sorted.
    // Sides keep their case, so "ns" becomes "ew". The Deal changes its first seat only, because
    // moving the letter already moves all four hands.
    const std::pair<int, const char*> expected[] = {
        {TAG_DEALER, "E"},
        {TAG_DEAL, "E:QJ6.K652.J85.T98 873.J97.AT764.Q4 K5.T83.KQ9.A7652 AT942.AQ4.32.KJ3"},
        {TAG_VULNERABLE, "ew"},
        {TAG_NORTH, "Di"},
        {TAG_EAST, "Ann"},
        {TAG_SOUTH, "Bob"},
        {TAG_WEST, "Cy"},
        {TAG_NORTHNA, "w1"},
        {TAG_EASTNA, "n1"},
        {TAG_SOUTHNA, "e1"},
        {TAG_WESTNA, "s1"},
        {TAG_NORTHTYPE, "robot"},
        {TAG_EASTTYPE, "human"},
        {TAG_SOUTHTYPE, "robot"},
        {TAG_WESTTYPE, "human"},
        {TAG_BIDSYSTEMNS, "SAYC"},
        {TAG_BIDSYSTEMEW, "Acol"},
        {TAG_PAIRNS, "7"},
        {TAG_PAIREW, "3"},
        {TAG_DECLARER, "S"},
        {TAG_CONTRACT, "2S"},
        {TAG_RESULT, "8"},
        {TAG_AUCTION, "E"},
        {TAG_PLAY, "W"},
        {TAG_HIDDEN, "SN"},
        {TAG_SCORE, "ew -110 NS 110"},
        {TAG_OPTIMUMSCORE, "NS 110"},
        {TAG_EVENT, "Club night"},
    };
    for (const auto& [tag, value] : expected)
        EXPECT_EQ(game.GetTagValue(tag), QString::fromLatin1(value)) << g_pbnTagNames[tag];

    // Whole words are turned and keep their capital: "North leads; west follows" becomes "East
    // leads; north follows". "Northern" is another word, but "South's" still counts as the seat.
    EXPECT_EQ(game.GetCommentary(TAG_EVENT), QStringLiteral("East leads; north follows. Northern lights, West's turn."));
    EXPECT_EQ(game.GetCommentary(TAG_AUCTION), QStringLiteral("West opens? No: south."));
    // Token commentary stays as written.
    EXPECT_EQ(game.GetTokenCommentary(TAG_AUCTION, 6), QStringLiteral("North passes"));

    // Each hand moved one seat on, and the table with it.
    CCards after[4];
    ASSERT_TRUE(game.GetHands(after));
    for (int seat = 0; seat < 4; ++seat)
        for (int suit = 0; suit < 4; ++suit)
            EXPECT_EQ(after[(seat + 1) % 4].m_suits[suit], before[seat].m_suits[suit]);
    EXPECT_EQ(game.GetTagValue(TAG_DOUBLEDUMMYTRICKS), rotated.FormatTricks());
    // The tricks are stored twice, as a string and as table rows. Reading the rows back makes sure
    // that both were turned.
    CDDA fromTable;
    ASSERT_TRUE(fromTable.ReadOptimumResultTable(game));
    EXPECT_EQ(fromTable.FormatTricks(), rotated.FormatTricks());

    // The contract follows the auction's new seats, and the play is current.
    EXPECT_EQ(game.m_strDerivedContract, QStringLiteral("2S"));
    // East's contract is now South's, seat 2. Rotation leaves these derived fields up to date
    // without a further call from the test.
    EXPECT_EQ(game.m_nDerivedDeclarer, 2);
    EXPECT_TRUE(game.m_dwState & GS_PLAY_PARSED);
    EXPECT_EQ(game.GetPlayState()->m_nFirstColumnSeat, 3);
    // The winner is counted from the first column, not from North. West has the first column, and
    // the ace of hearts is the second card, so column 1 is North: 3 + 1 wraps round to 0.
    EXPECT_EQ(game.GetPlayState()->m_tricks[0].m_nWinner, 1);
}

// Seats repeat after four turns, so the snapshot must match again, presence flags and commentary
// included. This catches text that a single turn would change for good, such as lost case or
// spacing.
TEST(PBNGameOps, FourRotationsGiveTheBoardBack)
{
    CPBNGame game;
    SetUpRotationBoard(game);
    const auto original = Snapshot(game);
    for (int turn = 1; turn <= 4; ++turn) {
        game.Rotate(false);
        // The first three turns must differ from the original, otherwise a rotation that did
        // nothing would pass.
        if (turn < 4) {
            EXPECT_NE(Snapshot(game), original) << turn;
        }
    }
    EXPECT_EQ(Snapshot(game), original);

    // Turning only the hands four times also comes back.
    for (int turn = 0; turn < 4; ++turn)
        game.Rotate(true);
    EXPECT_EQ(Snapshot(game), original);
}

// Every deal of the double-dummy oracle with its table: rotating the board
// moves the table and the par result to the other side.
TEST(PBNGameOps, RotatingOracleDealsMovesTheirPar)
{
    int deals = 0;
    CPBNGame game;
    for (const CDdOracleDeal& deal : DdOracleDeals()) {
        // One board serves for all deals, so it is cleared first; a table or score left from the
        // deal before could hide a mistake.
        game.Clear();
        game.SetTag(TAG_DEALER, QString(QLatin1Char(kSeatLetters[deal.dealer])));
        game.SetTag(TAG_VULNERABLE, deal.VulnerableText());
        game.SetTag(TAG_DEAL, deal.deal);
        SCOPED_TRACE(deal.deal.toStdString());
        CDDA table = OracleTable(deal);
        game.SetDoubleDummy(&table);
        // The score text is split into a value for each side, so that the comparison does not
        // depend on how it is written.
        int ns = 0;
        int ew = 0;
        ASSERT_TRUE(ReadOptimumScoreText(game.GetTagValue(TAG_OPTIMUMSCORE), ns, ew));
        const QString vulnerable = game.GetTagValue(TAG_VULNERABLE);

        game.Rotate(false);
        table.Rotate();
        EXPECT_EQ(game.GetTagValue(TAG_DOUBLEDUMMYTRICKS), table.FormatTricks());
        int rotatedNs = 0;
        int rotatedEw = 0;
        ASSERT_TRUE(ReadOptimumScoreText(game.GetTagValue(TAG_OPTIMUMSCORE), rotatedNs, rotatedEw));
        // Dealer, vulnerability, hands and tricks all turn together, so the par stays the same
        // size and passes to the other side.
        EXPECT_EQ(rotatedNs, ew);
        EXPECT_EQ(rotatedEw, ns);

        // With the turn above this makes four, which must bring back the vulnerability and the
        // first par.
        for (int turn = 0; turn < 3; ++turn)
            game.Rotate(false);
        EXPECT_EQ(game.GetTagValue(TAG_VULNERABLE), vulnerable);
        int backNs = 0;
        int backEw = 0;
        ASSERT_TRUE(ReadOptimumScoreText(game.GetTagValue(TAG_OPTIMUMSCORE), backNs, backEw));
        EXPECT_EQ(backNs, ns);
        EXPECT_EQ(backEw, ew);
        ++deals;
    }
    // Guards against an oracle file that yields too few deals, in which case the loop would check
    // little or nothing.
    EXPECT_EQ(deals, 100);
}

TEST(PBNGameOps, RotateSidesOfVulnerabilityAndScores)
{
    // The swap keeps case, hyphen and trailing blank: "N-S" becomes "E-W" and "NS " becomes "EW ".
    // Values that favour neither side, such as "Both" and "love", stay as they are.
    const std::pair<const char*, const char*> vulnerabilities[] = {
        {"NS", "EW"}, {"ew", "ns"}, {"N-S", "E-W"}, {"NS ", "EW "}, {"Both", "Both"},
        {"None", "None"}, {"love", "love"}, {"-", "-"}, {"", ""},
    };
    for (const auto& [from, to] : vulnerabilities) {
        CPBNGame game;
        game.SetTag(TAG_VULNERABLE, QString::fromLatin1(from));
        game.Rotate(false);
        EXPECT_EQ(game.GetTagValue(TAG_VULNERABLE), QString::fromLatin1(to)) << from;
    }

    // Only the side names move; the amounts and their signs stay. "NS 420 EW -420" becomes "EW 420
    // NS -420", and a bare "420" names no side to turn.
    const std::pair<const char*, const char*> scores[] = {
        {"NS 420", "EW 420"}, {"NS 420 EW -420", "EW 420 NS -420"}, {"ew -50", "ns -50"}, {"420", "420"},
    };
    for (const auto& [from, to] : scores) {
        CPBNGame game;
        game.SetTag(TAG_SCORE, QString::fromLatin1(from));
        game.SetTag(TAG_OPTIMUMSCORE, QString::fromLatin1(from));
        game.Rotate(false);
        EXPECT_EQ(game.GetTagValue(TAG_SCORE), QString::fromLatin1(to)) << from;
        // Without a double-dummy table the optimum score is only turned.
        EXPECT_EQ(game.GetTagValue(TAG_OPTIMUMSCORE), QString::fromLatin1(to)) << from;
    }
}

// The leading # marks are copied and the letters behind them turned, so "##NES" gives "##ESW". A
// lone # has no letters and stays. Letters come out in capitals: "#w" gives "#N".
TEST(PBNGameOps, RotateKeepsTheInheritanceMarkOfHidden)
{
    for (const auto& [before, after] : {std::pair{"##NES", "##ESW"}, std::pair{"#", "#"}, std::pair{"#w", "#N"}}) {
        CPBNGame game;
        game.SetTag(TAG_HIDDEN, QString::fromLatin1(before));
        game.Rotate(false);
        EXPECT_EQ(game.GetTagValue(TAG_HIDDEN), QString::fromLatin1(after)) << before;
    }
}

// Tags treat odd spelling differently. Hidden is written anew, so "n e" loses its blank and
// becomes "ES". Declarer and Dealer keep their case, and Declarer its leading mark too. A Deal
// whose first letter is no seat is left alone. In commentary "SOUTH" becomes "West", with just the
// first letter a capital.
TEST(PBNGameOps, RotateSeatLettersAndNames)
{
    CPBNGame game;
    game.SetTag(TAG_HIDDEN, QStringLiteral("n e"));
    game.SetTag(TAG_DECLARER, QStringLiteral("^w"));
    game.SetTag(TAG_DEALER, QStringLiteral("s"));
    game.SetTag(TAG_DEAL, QStringLiteral("x:..."));
    game.SetTag(TAG_SITE, QStringLiteral("Home"));
    game.SetCommentary(TAG_SITE, QStringLiteral("north into east, West into North, SOUTH; Northern and NorthEast stay"),
                       false);
    // Stores West's value without the presence flag, so the check at the end can tell whether
    // moving it to North sets that flag.
    game.SetTagValue(TAG_WESTNA, QStringLiteral("w1"), false);
    game.GetTagRecord(TAG_COMMENT)->m_strCommentary = QStringLiteral("North");
    game.Rotate(false);
    EXPECT_EQ(game.GetTagValue(TAG_HIDDEN), QStringLiteral("ES"));
    EXPECT_EQ(game.GetTagValue(TAG_DECLARER), QStringLiteral("^n"));
    EXPECT_EQ(game.GetTagValue(TAG_DEALER), QStringLiteral("w"));
    EXPECT_EQ(game.GetTagValue(TAG_DEAL), QStringLiteral("x:..."));
    EXPECT_EQ(game.GetCommentary(TAG_SITE),
              QStringLiteral("east into south, North into East, West; Northern and NorthEast stay"));
    EXPECT_EQ(game.GetTagRecord(TAG_COMMENT)->m_strCommentary, QStringLiteral("North"));
    // Rotated values are not marked present.
    EXPECT_EQ(game.GetTagValue(TAG_NORTHNA), QStringLiteral("w1"));
    EXPECT_FALSE(game.IsTagFlagged(TAG_NORTHNA));
}

// With true the cards move but the table stays: Dealer, Vulnerable, names and Hidden keep their
// values. Whatever belongs to the cards goes with them, so Declarer passes from North to East and
// the scores change sides. The Deal still starts with North, who now holds what West held.
TEST(PBNGameOps, RotateHandsOnly)
{
    CPBNGame game;
    game.SetTag(TAG_DEALER, QStringLiteral("N"));
    game.SetTag(TAG_VULNERABLE, QStringLiteral("None"));
    game.SetTag(TAG_NORTH, QStringLiteral("Ann"));
    game.SetTag(TAG_DEAL, QString::fromLatin1(kFullDeal));
    game.SetTag(TAG_HIDDEN, QStringLiteral("E"));
    game.SetTag(TAG_DECLARER, QStringLiteral("N"));
    game.SetTag(TAG_SCORE, QStringLiteral("NS 420"));
    game.SetTag(TAG_OPTIMUMSCORE, QStringLiteral("NS 420"));
    game.Rotate(true);
    EXPECT_EQ(game.GetTagValue(TAG_DEALER), QStringLiteral("N"));
    EXPECT_EQ(game.GetTagValue(TAG_DEAL),
              QStringLiteral("N:432.432.5432.432 AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.8765.876.765"));
    EXPECT_EQ(game.GetTagValue(TAG_NORTH), QStringLiteral("Ann"));
    EXPECT_EQ(game.GetTagValue(TAG_HIDDEN), QStringLiteral("E"));
    EXPECT_EQ(game.GetTagValue(TAG_DECLARER), QStringLiteral("E"));
    EXPECT_EQ(game.GetTagValue(TAG_SCORE), QStringLiteral("EW 420"));
    EXPECT_EQ(game.GetTagValue(TAG_OPTIMUMSCORE), QStringLiteral("EW 420"));

    // With one side alone vulnerable the par of the turned hands is another
    // one: without a table to compute it from, it is dropped.
    game.SetTag(TAG_VULNERABLE, QStringLiteral("NS"));
    game.Rotate(true);
    // While neither side was vulnerable the score could simply change sides above. Now the cards
    // move to a side with other vulnerability, so the old amount may no longer be right. The
    // played Score is still just turned, back to North-South.
    EXPECT_EQ(game.GetTagValue(TAG_OPTIMUMSCORE), QString());
    EXPECT_EQ(game.GetTagValue(TAG_SCORE), QStringLiteral("NS 420"));

    // With a table the optimum score is computed for the turned hands.
    CPBNGame withTable;
    withTable.SetTag(TAG_DEALER, QStringLiteral("E"));
    withTable.SetTag(TAG_VULNERABLE, QStringLiteral("NS"));
    withTable.SetTag(TAG_DEAL, QString::fromLatin1(kOracleDeal));
    CDDA table = OracleTable();
    withTable.SetDoubleDummy(&table);
    withTable.Rotate(true);
    // The Deal was stored starting with North, but it is written again starting with the Dealer,
    // East.
    EXPECT_EQ(withTable.GetTagValue(TAG_DEAL).left(2), QStringLiteral("E:"));
    table.Rotate();
    EXPECT_EQ(withTable.GetTagValue(TAG_DOUBLEDUMMYTRICKS), table.FormatTricks());
    QString par;
    withTable.ComputePar(table, &par, nullptr);
    // Two empty texts would be equal as well, so the computed par must first be shown to exist.
    EXPECT_FALSE(par.isEmpty());
    EXPECT_EQ(withTable.GetTagValue(TAG_OPTIMUMSCORE), par);
}

TEST(PBNGameOps, RotateLeavesWhatItCannotReadWhole)
{
    // Turning the hands of a Deal that does not read would destroy it.
    CPBNGame game;
    game.SetTag(TAG_DEALER, QStringLiteral("N"));
    game.SetTag(TAG_DEAL, QStringLiteral("N:AKQ.JT9 QQ... ... ..."));
    game.SetTag(TAG_DECLARER, QStringLiteral("S"));
    game.SetTag(TAG_SCORE, QStringLiteral("NS 100"));
    // North's hand has two suits where four are needed. Turning only the hands has to refuse as a
    // whole: if Declarer or Score moved while the cards stayed, the board would contradict itself.
    const auto before = Snapshot(game);
    game.Rotate(true);
    EXPECT_EQ(Snapshot(game), before);
    // The whole board turns: the Deal's letter moves, its text stays.
    game.Rotate(false);
    EXPECT_EQ(game.GetTagValue(TAG_DEAL), QStringLiteral("E:AKQ.JT9 QQ... ... ..."));
    EXPECT_EQ(game.GetTagValue(TAG_DECLARER), QStringLiteral("W"));

    // A table that does not read whole turns as text, nothing lost.
    CPBNGame partial;
    partial.SetTag(TAG_DOUBLEDUMMYTRICKS, QStringLiteral("0123456789abcdABCDz?"));
    partial.SetTag(TAG_OPTIMUMSCORE, QStringLiteral("NS 100"));
    partial.Rotate(false);
    // The 20 characters are four groups of five in the order North, South, East, West. North
    // receives West's "BCDz?", South East's "abcdA", East North's "01234" and West South's
    // "56789". The characters themselves are not examined, so odd ones survive.
    EXPECT_EQ(partial.GetTagValue(TAG_DOUBLEDUMMYTRICKS), QStringLiteral("BCDz?abcdA0123456789"));
    EXPECT_EQ(partial.GetTagValue(TAG_OPTIMUMSCORE), QStringLiteral("EW 100"));

    CPBNGame rows;
    rows.SetTag(TAG_OPTIMUMRESULTTABLE, CDDA::kOptimumResultColumns);
    // Each row has three cells: declarer, strain and tricks. The S in the second cell means spades
    // and must stay, while N and e in the first cells are seats and become E and s.
    for (const char* cell : {"N", "S", "8", "e", "NT", "7"})
        rows.AddToken(TAG_OPTIMUMRESULTTABLE, QString::fromLatin1(cell));
    rows.Rotate(false);
    std::vector<QString> cells;
    for (int j = 0; j < rows.GetTokenCount(TAG_OPTIMUMRESULTTABLE); ++j)
        cells.push_back(rows.GetToken(TAG_OPTIMUMRESULTTABLE, j)->m_strText);
    EXPECT_EQ(cells, (std::vector<QString>{"E", "S", "8", "s", "NT", "7"}));
}

// Contract and Declarer may each come from their own tag or from the auction. The test asks the
// text, the parsed numbers and the declarer of one board, so that these three ways of reading
// cannot drift apart.
TEST(PBNGameOps, ContractTexts)
{
    struct CCase {
        const char* contract;
        const char* declarer;
        const char* auction;    // calls from North, or null for none
        bool emptyIsNoTrump;
        const char* text;
        int level;
        int strain;
        int doubling;
        int seat;
        int declarerOrWest;     // GetDeclarerOr(3)
    };
    // A written tag wins over the auction: with Declarer N and 1H bid by East, the contract is 1HX
    // by North. For the written 2D the seat still comes from the auction, where East named hearts
    // before West raised them. More than two X count as two. With no contract at all the strain is
    // notrump or -1, depending on emptyIsNoTrump, and the level is 0.
    const CCase cases[] = {
        {"4sx", "n", nullptr, true, "4SX", 4, 0, 1, 0, 0},
        {"Pass", "", nullptr, true, "Pass", 0, -1, 0, -1, -1},
        {"3NT", "W", nullptr, true, "3NT", 3, 4, 0, 3, 3},
        {"3n", "E", nullptr, true, "3NT", 3, 4, 0, 1, 1},
        {"7CXX", "S", nullptr, false, "7CXX", 7, 3, 2, 2, 2},
        {"4HXXX", "S", nullptr, false, "4HXX", 4, 1, 2, 2, 2},
        {"", "", "Pass 1H Pass Pass Pass", true, "1H", 1, 1, 0, 1, 1},
        {"", "N", "Pass 1H Pass Pass X Pass Pass Pass", true, "1HX", 1, 1, 1, 0, 0},
        {"2D", "", "Pass 1H Pass 2H AP", true, "2D", 2, 2, 0, 1, 1},
        {"", "", "Pass Pass Pass Pass", true, "Pass", 0, -1, 0, -1, -1},
        {"", "", nullptr, true, "NT", 0, 4, 0, -1, 3},
        {"", "", nullptr, false, "", 0, -1, 0, -1, 3},
        {"4S", "", nullptr, false, "4S", 4, 0, 0, -1, 3},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2 / %3").arg(c.contract, c.declarer, c.auction ? c.auction : "").toStdString());
        CPBNGame game;
        game.SetTag(TAG_DEALER, QStringLiteral("N"));
        game.SetTag(TAG_CONTRACT, QString::fromLatin1(c.contract));
        game.SetTag(TAG_DECLARER, QString::fromLatin1(c.declarer));
        if (c.auction) {
            game.SetTag(TAG_AUCTION, QStringLiteral("N"));
            for (const QString& call : QString::fromLatin1(c.auction).split(u' '))
                game.AddToken(TAG_AUCTION, call);
        }
        EXPECT_EQ(game.GetContractText(c.emptyIsNoTrump), QString::fromLatin1(c.text));
        // -1 is a valid answer for strain and seat, so the variables start at -9 to reveal an
        // output that was not written.
        int level = -9;
        int strain = -9;
        int doubling = -9;
        int seat = -9;
        game.ParseContract(&level, &strain, &doubling, &seat, c.emptyIsNoTrump);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(strain, c.strain);
        EXPECT_EQ(doubling, c.doubling);
        EXPECT_EQ(seat, c.seat);
        EXPECT_EQ(game.GetDeclarerText(), c.seat >= 0 ? QString(QLatin1Char(kSeatLetters[c.seat])) : QString());
        // The stand-in seat only where there is a contract without a declarer.
        EXPECT_EQ(game.GetDeclarerOr(3), c.declarerOrWest);
    }
}

TEST(PBNGameOps, DerivedContractAndItsCaches)
{
    CPBNGame game;
    game.SetTag(TAG_DEALER, QStringLiteral("E"));
    game.SetTag(TAG_AUCTION, QStringLiteral("E"));
    for (const char* call : {"1S", "Pass", "4S", "AP"})
        game.AddToken(TAG_AUCTION, QString::fromLatin1(call));
    // East opens spades and West raises to 4S, so the contract is East's, seat 1, although West
    // made the last bid.
    EXPECT_EQ(game.DeriveContract(), 1);
    EXPECT_EQ(game.GetContractByText(), QStringLiteral("4S by E"));
    // Deriving the contract does not fill the strain cache; ParseContract does, on the first
    // request. The outputs that are not wanted may be null.
    EXPECT_EQ(game.m_nContractStrain, -1);
    int strain = -1;
    game.ParseContract(nullptr, &strain, nullptr, nullptr, true);
    EXPECT_EQ(strain, 0);
    EXPECT_EQ(game.m_nContractStrain, 0);
    // A new Contract value makes the cached strain unknown again.
    game.SetTag(TAG_CONTRACT, QStringLiteral("3NT"));
    EXPECT_EQ(game.m_nContractStrain, -1);

    CPBNGame open;
    // One bid without the closing passes is an unfinished auction. It gives -1 and no contract
    // text.
    open.SetTag(TAG_AUCTION, QStringLiteral("N"));
    open.AddToken(TAG_AUCTION, QStringLiteral("1C"));
    EXPECT_EQ(open.DeriveContract(), -1);
    EXPECT_EQ(open.GetContractByText(), QString());
}

// A Score is worked out only if it is empty and result, contract and declarer can all be read. A
// Result that is present is left as written, even when it is unusable.
TEST(PBNGameOps, DeriveResultAndScore)
{
    struct CCase {
        const char* result;
        const char* score;
        const char* contract;
        const char* declarer;
        const char* vulnerable;
        int tricksPlaced;
        const char* newResult;
        const char* newScore;
    };
    // 4S made is 120 plus 300 = 420 when not vulnerable and 120 plus 500 = 620 when vulnerable.
    // Eight tricks in 4S doubled are two down, vulnerable, for -500. " 7 " is read despite its
    // blanks, but "10x", 14, -1 and a number too large for an int give no score. In the last case
    // 12 tricks are placed, one short of a complete play, so no result is derived.
    const CCase cases[] = {
        {"10", "", "4S", "N", "None", 0, "10", "NS +420"},
        {"10", "", "4S", "E", "EW", 0, "10", "EW +620"},
        {"8", "", "4sx", "w", "Both", 0, "8", "EW -500"},
        {"9", "", "3NT", "S", "None", 13, "9", "NS +400"},
        {" 7 ", "", "1C", "N", "None", 0, " 7 ", "NS +70"},
        {"10", "NS 1", "4S", "N", "None", 0, "10", "NS 1"},
        {"14", "", "4S", "N", "None", 0, "14", ""},
        {"-1", "", "4S", "N", "None", 0, "-1", ""},
        {"10x", "", "4S", "N", "None", 0, "10x", ""},
        {"99999999999", "", "4S", "N", "None", 0, "99999999999", ""},
        {"7", "", "Pass", "N", "None", 0, "7", ""},
        {"7", "", "8S", "N", "None", 0, "7", ""},
        {"7", "", "S", "N", "None", 0, "7", ""},
        {"7", "", "4Z", "N", "None", 0, "7", ""},
        {"10", "", "4S", "", "None", 0, "10", ""},
        {"", "", "4S", "N", "None", 12, "", ""},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.result, c.contract, c.declarer).toStdString());
        CPBNGame game;
        game.SetTag(TAG_RESULT, QString::fromLatin1(c.result));
        game.SetTag(TAG_SCORE, QString::fromLatin1(c.score));
        game.SetTag(TAG_CONTRACT, QString::fromLatin1(c.contract));
        game.SetTag(TAG_DECLARER, QString::fromLatin1(c.declarer));
        game.SetTag(TAG_VULNERABLE, QString::fromLatin1(c.vulnerable));
        game.DeriveResultAndScore(c.tricksPlaced);
        // A Result given at the start must come back unchanged; newResult is consulted only when
        // it was empty.
        EXPECT_EQ(game.GetTagValue(TAG_RESULT), QString::fromLatin1(c.result[0] ? c.result : c.newResult));
        EXPECT_EQ(game.GetTagValue(TAG_SCORE), QString::fromLatin1(c.newScore));
    }
}

// With spades as trumps and all of them in North's hand, North wins every trick. The same play
// therefore gives 13 tricks when North is declarer and 0 when East is, which shows that tricks are
// counted for the declarer's side.
TEST(PBNGameOps, DeriveResultFromACompletePlay)
{
    // Each seat holds one suit: North ruffs every trick in spades.
    const QString deal = QStringLiteral("N:AKQJT98765432... .AKQJT98765432.. ..AKQJT98765432. ...AKQJT98765432");
    for (const char* declarer : {"N", "E"}) {
        SCOPED_TRACE(declarer);
        CPBNGame game;
        game.SetTag(TAG_DEAL, deal);
        game.SetTag(TAG_CONTRACT, QStringLiteral("7S"));
        game.SetTag(TAG_DECLARER, QString::fromLatin1(declarer));
        game.SetTag(TAG_VULNERABLE, QStringLiteral("None"));
        game.SetTag(TAG_PLAY, QStringLiteral("E"));
        // QByteArray leaves out the closing null character that a loop over the bare literal would
        // also visit. The suits follow the columns from East: hearts for East, diamonds for South,
        // clubs for West and spades for North.
        for (char rank : QByteArray("23456789TJQKA"))
            for (char suit : QByteArray("HDCS"))
                game.AddToken(TAG_PLAY, QString(QLatin1Char(suit)) + QLatin1Char(rank));
        game.DeriveResultAndScore(13);
        const bool north = declarer[0] == 'N';
        EXPECT_EQ(game.GetTagValue(TAG_RESULT), north ? QStringLiteral("13") : QStringLiteral("0"));
        EXPECT_TRUE(game.IsTagFlagged(TAG_RESULT));
        // 7S made is 210 + 300 + 1000 = 1510. Thirteen down, undoubled and not vulnerable, is 13 *
        // 50 = 650 against East-West.
        EXPECT_EQ(game.GetTagValue(TAG_SCORE), north ? QStringLiteral("NS +1510") : QStringLiteral("EW -650"));
        EXPECT_TRUE(game.m_dwState & GS_PLAY_PARSED);
    }

    // A play whose tricks cannot all be told gives no result.
    CPBNGame broken;
    broken.SetTag(TAG_DEAL, QStringLiteral("N:AK... QJ... T9... 87..."));
    broken.SetTag(TAG_CONTRACT, QStringLiteral("1NT"));
    broken.SetTag(TAG_DECLARER, QStringLiteral("N"));
    // The caller says that 13 tricks are placed, but there is no play and each hand has two cards.
    // The number alone must not produce a result.
    broken.DeriveResultAndScore(13);
    EXPECT_EQ(broken.GetTagValue(TAG_RESULT), QString());
    EXPECT_EQ(broken.GetTagValue(TAG_SCORE), QString());
}

// The text needs a seat in range with exactly 13 cards: twelve cards, an absent hand or seat 4
// give an empty text. Numbers are padded to two places, and the units turn singular for 1 and for
// a half, as in "1 Control" and "1 Loser".
TEST(PBNGameOps, HandEvaluation)
{
    COptionsHost host;
    const QString half = QStringLiteral("\u00BD");
    struct CCase {
        const char* deal;
        int seat;
        bool zar;
        QString text;
    };
    // In the first hand A, K and Q make 9 points; the fifth spade adds one for length and the
    // doubleton club one for shortage. The ace is two controls and the king one. The Zar value of
    // 23 is 9 + 3, plus 5 + 3 for the two longest suits, plus 5 - 2 for the longest less the
    // shortest.
    const CCase cases[] = {
        {"N:A5432.K32.Q32.32 - - -", 0, false,
         QStringLiteral(" 9 HCP|10 Length Points|10 Shortage Points|10 Support Points| 3 Controls| 1") + half
             + QStringLiteral(" Quick Tricks| 8") + half + QStringLiteral(" Losers")},
        {"W:A5432.K32.Q32.32 - - -", 3, true,
         QStringLiteral(" 9 HCP|10 Length Points|10 Shortage Points|10 Support Points|23 Zar Points| 3 Controls| 1")
             + half + QStringLiteral(" Quick Tricks| 8") + half + QStringLiteral(" Losers")},
        {"N:- K2.5432.5432.543 - -", 1, false,
         QStringLiteral(" 3 HCP| 3 Length Points| 4 Shortage Points| 4 Support Points| 1 Control| ") + half
             + QStringLiteral(" Quick Trick|10 Losers")},
        {"N:AKQ.AKQ.AKQ.AK32 - - -", 0, false,
         QStringLiteral("34 HCP|34 Length Points|34 Shortage Points|34 Support Points|12 Controls| 8 Quick Tricks| 1 Loser")},
        {"N:AKQ.AKQ.AKQ.AK3 - - -", 0, false, QString()},
        {"N:AKQ.AKQ.AKQ.AK32 - - -", 2, false, QString()},
        {"N:AKQ.AKQ.AKQ.AK32 - - -", 4, false, QString()},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.deal);
        // The host is shared by all cases, so the option is set each time instead of staying as
        // the case before left it.
        host.zar = c.zar;
        CPBNGame game;
        game.SetTag(TAG_DEAL, QString::fromLatin1(c.deal));
        EXPECT_EQ(game.GetHandEvaluationText(c.seat, QStringLiteral("|")), c.text);
    }
}

// Holdings are read leniently: the lower-case seat letter is accepted, and a lower-case t counts
// as a ten. The ten is shown as "10". With noBlanks the cards run together as "K102". A hand
// written "-" and a seat or suit out of range give an empty text.
TEST(PBNGameOps, HandTextsAndDealCards)
{
    CPBNGame game;
    game.SetTag(TAG_DEAL, QStringLiteral("e:KT2.x?.. AQt9.J.. - ...5432"));
    struct CCase {
        int seat;
        int suit;
        bool noBlanks;
        const char* text;
    };
    const CCase cases[] = {
        {1, 0, false, "K 10 2"}, {1, 0, true, "K102"}, {1, 1, false, "x ?"}, {1, 2, false, ""},
        {2, 0, false, "A Q 10 9"}, {2, 1, true, "J"}, {3, 0, false, ""}, {3, 3, false, ""},
        {0, 3, false, "5 4 3 2"}, {4, 0, false, ""}, {0, 4, false, ""}, {-1, 0, false, ""},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(game.GetHandText(c.seat, c.suit, c.noBlanks), QString::fromLatin1(c.text)) << c.seat << " " << c.suit;

    // Cards are counted from 0 in the order written. The East heart holding "x?" gives the spot
    // card, then the unknown card, then CARD_NONE once the index is past its end.
    EXPECT_EQ(game.GetDealCard(1, 0, 0), Card("SK"));
    EXPECT_EQ(game.GetDealCard(1, 0, 1), Card("ST"));
    EXPECT_EQ(game.GetDealCard(1, 1, 0), CARD_SPOT);
    EXPECT_EQ(game.GetDealCard(1, 1, 1), CARD_UNKNOWN);
    EXPECT_EQ(game.GetDealCard(1, 1, 2), CARD_NONE);
    EXPECT_EQ(game.GetDealCard(2, 0, 2), Card("ST"));
    EXPECT_EQ(game.GetDealCard(3, 0, 0), CARD_NONE);
    EXPECT_EQ(game.GetDealCard(1, 0, -1), CARD_NONE);

    // A Deal without a seat letter has no holdings; the colon is optional.
    game.SetTag(TAG_DEAL, QStringLiteral(":AK... ... ... ..."));
    EXPECT_EQ(game.GetHandText(0, 0, false), QString());
    // Without the colon the first letter is still the seat: S is South, and the spades that follow
    // are AK.
    game.SetTag(TAG_DEAL, QStringLiteral("SAK... ... ... ..."));
    EXPECT_EQ(game.GetHandText(2, 0, true), QStringLiteral("AK"));
}

// Cards are left out only if the host option is on and the play has been parsed. North, East and
// South have played to the first trick, so with the option on North's A K Q J becomes K Q J and
// East's 10 9 8 becomes 10 9.
TEST(PBNGameOps, PlayedCardsLeftOutOnRequest)
{
    COptionsHost host;
    CPBNGame game;
    game.SetTag(TAG_DEAL, QString::fromLatin1(kFullDeal));
    game.SetTag(TAG_CONTRACT, QStringLiteral("3NT"));
    game.SetTag(TAG_DECLARER, QStringLiteral("W"));
    game.SetTag(TAG_PLAY, QStringLiteral("N"));
    for (const char* card : {"SA", "S8", "S5"})
        game.AddToken(TAG_PLAY, QString::fromLatin1(card));
    game.ReparsePlay();
    EXPECT_EQ(game.GetHandText(0, 0, false), QStringLiteral("A K Q J"));
    host.hidePlayed = true;
    EXPECT_EQ(game.GetHandText(0, 0, false), QStringLiteral("K Q J"));
    EXPECT_EQ(game.GetHandText(1, 0, true), QStringLiteral("109"));
    EXPECT_TRUE(game.IsCardGoneAt(0, Card("SA")));
    EXPECT_FALSE(game.IsCardGoneAt(0, Card("SK")));
    // Seat 4 and card 52 are out of range and count as not gone.
    EXPECT_FALSE(game.IsCardGoneAt(4, Card("SK")));
    EXPECT_FALSE(game.IsCardGoneAt(0, 52));
    // Until the play is parsed again every card is shown.
    game.m_dwState &= ~GS_PLAY_PARSED;
    EXPECT_EQ(game.GetHandText(0, 0, false), QStringLiteral("A K Q J"));
}

TEST(PBNGameOps, AllHoldingsReadAsEachAlone)
{
    // Well-formed, short, over-long and malformed Deals: the sixteen read
    // at once are each what the holding reads alone.
    const char* const deals[] = {
        kFullDeal,
        "E:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9",
        "W:A.K.Q.J.T.9 x?.. - 2.3.4.5 6.7.8.9 AK",
        "SAK... ... ... ...",
        ":AK... ... ... ...",
        "N:  AKx. .T.. ..",
        "n:akqj.t98..2 ... ...  ",
        "N:AKQJ.AKQ.AKQ.AKQ",
        "",
    };
    COptionsHost host;
    // The option is tried both ways, because reading all sixteen holdings at once must leave out
    // the same cards as reading one. It makes a difference for the full deal, the one board here
    // with a play.
    for (const bool hidePlayed : {false, true}) {
        host.hidePlayed = hidePlayed;
        for (const char* deal : deals) {
            CPBNGame game;
            game.SetTag(TAG_DEAL, QString::fromLatin1(deal));
            // Compares pointers, not text. This works because the list contains kFullDeal itself.
            if (deal == kFullDeal) {
                game.SetTag(TAG_CONTRACT, QStringLiteral("3NT"));
                game.SetTag(TAG_DECLARER, QStringLiteral("W"));
                game.SetTag(TAG_PLAY, QStringLiteral("N"));
                for (const char* card : {"SA", "S8", "S5", "S2"})
                    game.AddToken(TAG_PLAY, QString::fromLatin1(card));
                game.ReparsePlay();
            }
            for (const bool noBlanks : {false, true}) {
                QString texts[4][4];
                game.GetHandTexts(texts, noBlanks);
                for (int seat = 0; seat < 4; ++seat)
                    for (int suit = 0; suit < 4; ++suit)
                        EXPECT_EQ(texts[seat][suit], game.GetHandText(seat, suit, noBlanks))
                            << deal << " seat " << seat << " suit " << suit << " hidden " << hidePlayed;
            }
        }
    }
}

// Valid means four complete hands of known cards: a spot card, a hand of twelve or a missing hand
// is enough to fail. The checked bit is set for either answer, so a failed check is remembered as
// well.
TEST(PBNGameOps, DealValidityAndSingleSuit)
{
    const std::pair<const char*, bool> validity[] = {
        {kFullDeal, true},
        {"", false},
        {"N:... ... ... ...", false},
        {"N:AKQJ.AKQ.AKQ.AKx T98.JT9.JT9.JT98 765.8765.876.765 432.432.5432.432", false},
        {"N:AKQJ.AKQ.AKQ.AK T98.JT9.JT9.JT98 765.8765.876.765 432.432.5432.432", false},
        {"N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.8765.876.765", false},
    };
    for (const auto& [deal, valid] : validity) {
        CPBNGame game;
        game.SetTag(TAG_DEAL, QString::fromLatin1(deal));
        EXPECT_EQ(game.IsDealValid(), valid) << deal;
        EXPECT_TRUE(game.m_dwState & GS_DEAL_CHECKED);
    }
    // The answer is cached until the hands change through SetDeal.
    CPBNGame game;
    game.SetTag(TAG_DEAL, QString::fromLatin1(kFullDeal));
    ASSERT_TRUE(game.IsDealValid());
    EXPECT_TRUE(game.SetDeal(QStringLiteral("N:AK... ... ... ...")));
    EXPECT_FALSE(game.m_dwState & GS_DEAL_CHECKED);
    EXPECT_FALSE(game.IsDealValid());

    // The result is the suit number if all cards lie in one suit, -1 if they are mixed, if there
    // are none or if the Deal does not split. Spot and unknown cards count as cards of their suit.
    const std::pair<const char*, int> single[] = {
        {"N:AKQ... JT9... ... ...", 0}, {"N:.xx.. ... .?.. ...", 1}, {"S:...2 ...A ... ...", 3},
        {"N:A...2 ... ... ...", -1}, {"N:... ... ... ...", -1}, {"", -1}, {"N:AKQ... JT9...", -1},
    };
    for (const auto& [deal, suit] : single) {
        CPBNGame board;
        board.SetTag(TAG_DEAL, QString::fromLatin1(deal));
        // Starts from a value that no case expects, so an update that writes nothing is noticed
        // even where the answer is -1.
        board.m_nSingleSuit = 7;
        board.UpdateSingleSuit();
        EXPECT_EQ(board.m_nSingleSuit, suit) << deal;
        EXPECT_TRUE(board.m_dwState & GS_SINGLE_SUIT);
    }

    // Whatever way the Deal is written, the single suit and the check are
    // worked out again from the new hands; a write of another tag keeps them.
    const QString spadesOnly = QStringLiteral("N:AKQ... JT9... ... ...");
    // Four ways to change the Deal, the last one putting the string straight into the tag record.
    // After each of them the answers cached for the old hands have to be gone.
    const std::pair<const char*, std::function<void(CPBNGame&)>> writers[] = {
        {"SetTag", [](CPBNGame& g) { g.SetTag(TAG_DEAL, QString::fromLatin1(kFullDeal)); }},
        {"SetTagValue", [](CPBNGame& g) { g.SetTagValue(TAG_DEAL, QString::fromLatin1(kFullDeal), false); }},
        {"HoldTagValue", [](CPBNGame& g) {
             // Static, because a pointer to the string is handed over and the string has to
             // outlive the lambda.
             static const QString full = QString::fromLatin1(kFullDeal);
             g.HoldTagValue(TAG_DEAL, full, &full);
         }},
        {"record", [](CPBNGame& g) { g.GetTagRecord(TAG_DEAL)->m_strValue = QString::fromLatin1(kFullDeal); }},
    };
    for (const auto& [name, write] : writers) {
        CPBNGame board;
        board.SetTag(TAG_DEAL, spadesOnly);
        board.UpdateSingleSuit();
        ASSERT_FALSE(board.IsDealValid()) << name;
        // Both answers are cached at this point. A write to Event does not touch the hands and
        // must not discard them.
        board.SetTag(TAG_EVENT, QStringLiteral("Pairs"));
        EXPECT_TRUE(board.m_dwState & GS_SINGLE_SUIT) << name;
        EXPECT_TRUE(board.m_dwState & GS_DEAL_CHECKED) << name;
        write(board);
        EXPECT_FALSE(board.m_dwState & GS_SINGLE_SUIT) << name;
        EXPECT_TRUE(board.IsDealValid()) << name;
        board.UpdateSingleSuit();
        EXPECT_EQ(board.m_nSingleSuit, -1) << name;
    }
}

// The visible seats are a bit mask, with bit 0 for North: 15 is all four, and hiding East takes
// away 2 and leaves 13. Lower-case letters in Hidden hide nobody, so East is added behind "ew".
// Adding East again or a seat out of range changes nothing.
TEST(PBNGameOps, HiddenSeatsAndDealer)
{
    CPBNGame game;
    EXPECT_EQ(game.GetVisibleSeats(), 15);
    game.SetTag(TAG_HIDDEN, QStringLiteral("ew"));
    EXPECT_EQ(game.GetVisibleSeats(), 15);
    game.AddHiddenSeat(1);
    game.AddHiddenSeat(1);
    game.AddHiddenSeat(7);
    EXPECT_EQ(game.GetTagValue(TAG_HIDDEN), QStringLiteral("ewE"));
    EXPECT_TRUE(game.IsSeatHidden(1));
    EXPECT_FALSE(game.IsSeatHidden(3));
    EXPECT_FALSE(game.IsSeatHidden(-1));
    EXPECT_EQ(game.GetVisibleSeats(), 13);

    // The first letter decides, in either case: "west" is seat 3. An empty or unknown value gives
    // -1.
    const std::pair<const char*, int> dealers[] = {{"S", 2}, {"west", 3}, {"", -1}, {"X", -1}};
    for (const auto& [dealer, seat] : dealers) {
        game.SetTag(TAG_DEALER, QString::fromLatin1(dealer));
        EXPECT_EQ(game.GetDealerSeat(), seat) << dealer;
    }
}

// The result is 1 for a holding already in order, 2 for one that was rewritten and 0 for one that
// cannot be a holding. The order is ranks from high to low, then x, then ?, all known ranks in
// capitals. A repeated rank, a point, a capital X or a fourteenth card gives 0 and leaves the text
// as it was.
TEST(PBNGameOps, NormalizeHolding)
{
    const std::tuple<const char*, int, const char*> cases[] = {
        {"tk2x?", 2, "KT2x?"}, {"KK", 0, "KK"}, {"X", 0, "X"}, {"AK", 1, "AK"}, {"", 1, ""},
        {"?x?x2a", 2, "A2xx??"}, {"AKQJT98765432x", 0, "AKQJT98765432x"}, {"A.K", 0, "A.K"},
    };
    for (const auto& [text, result, normal] : cases) {
        QString holding = QString::fromLatin1(text);
        EXPECT_EQ(NormalizeHolding(holding), result) << text;
        EXPECT_EQ(holding, QString::fromLatin1(normal)) << text;
    }
}

TEST(PBNGameOps, SetDeal)
{
    CPBNGame game;
    // Stored without the presence flag; a check further down makes sure that SetDeal does not set
    // it.
    game.SetTagValue(TAG_DEAL, QString::fromLatin1(kOracleDeal), false);
    const CDDA table = OracleTable();
    game.SetDoubleDummy(&table);
    ASSERT_FALSE(game.GetTagValue(TAG_OPTIMUMSCORE).isEmpty());
    // The bits are set by hand, so the tests below can see whether SetDeal keeps or clears them.
    game.m_dwState |= GS_PLAY_PARSED | GS_SINGLE_SUIT | GS_DEAL_CHECKED;

    EXPECT_FALSE(game.SetDeal(QString::fromLatin1(kOracleDeal)));
    // The same hands from another first seat: stored, but nothing else changes.
    const QString fromWest = QStringLiteral("W:AT942.AQ4.32.KJ3 QJ6.K652.J85.T98 873.J97.AT764.Q4 K5.T83.KQ9.A7652");
    // Whether the deal has changed is judged by who holds what, not by the text. Here each seat
    // keeps its hand, so the table and the cached answers stay valid and the result is false,
    // although the new text is stored.
    EXPECT_FALSE(game.SetDeal(fromWest));
    EXPECT_EQ(game.GetTagValue(TAG_DEAL), fromWest);
    EXPECT_EQ(game.GetTagValue(TAG_DOUBLEDUMMYTRICKS), table.FormatTricks());
    EXPECT_EQ(game.m_dwState & (GS_PLAY_PARSED | GS_SINGLE_SUIT | GS_DEAL_CHECKED),
              GS_PLAY_PARSED | GS_SINGLE_SUIT | GS_DEAL_CHECKED);

    // New hands: the double-dummy data and the optimum score go.
    EXPECT_TRUE(game.SetDeal(QString::fromLatin1(kFullDeal)));
    EXPECT_EQ(game.GetTagValue(TAG_DEAL), QString::fromLatin1(kFullDeal));
    EXPECT_FALSE(game.IsTagFlagged(TAG_DEAL));
    EXPECT_EQ(game.GetTagValue(TAG_DOUBLEDUMMYTRICKS), QString());
    EXPECT_EQ(game.GetTokenCount(TAG_OPTIMUMRESULTTABLE), 0);
    EXPECT_EQ(game.GetTagValue(TAG_OPTIMUMSCORE), QString());
    EXPECT_FALSE(game.IsTagFlagged(TAG_OPTIMUMSCORE));
    EXPECT_EQ(game.m_dwState & (GS_PLAY_PARSED | GS_SINGLE_SUIT | GS_DEAL_CHECKED), 0u);

    // Clearing the Deal tag goes the same way.
    game.SetDoubleDummy(&table);
    game.ClearTags({TAG_DEAL}, true);
    EXPECT_EQ(game.GetTagValue(TAG_DEAL), QString());
    EXPECT_EQ(game.GetTagValue(TAG_DOUBLEDUMMYTRICKS), QString());

    // From a CDeal: the first seat becomes the Dealer.
    CDeal deal;
    ASSERT_TRUE(deal.Parse(fromWest));
    EXPECT_TRUE(game.SetDealFromCDeal(deal));
    EXPECT_EQ(game.GetTagValue(TAG_DEALER), QStringLiteral("W"));
    EXPECT_TRUE(game.IsTagFlagged(TAG_DEALER));
    EXPECT_EQ(game.GetTagValue(TAG_DEAL), fromWest);
    // The same deal a second time is no change, and an empty CDeal is refused without touching the
    // stored Deal.
    EXPECT_FALSE(game.SetDealFromCDeal(deal));
    EXPECT_FALSE(game.SetDealFromCDeal(CDeal()));
    EXPECT_EQ(game.GetTagValue(TAG_DEAL), fromWest);
}

TEST(PBNGameOps, DoubleDummyDataAndTheOptimumScore)
{
    const CDDA table = OracleTable();
    CPBNGame game;
    game.SetTag(TAG_DEAL, QString::fromLatin1(kOracleDeal));
    EXPECT_TRUE(game.SetDoubleDummy(&table));
    EXPECT_EQ(game.GetTagValue(TAG_DOUBLEDUMMYTRICKS), table.FormatTricks());
    EXPECT_TRUE(game.IsTagFlagged(TAG_DOUBLEDUMMYTRICKS));
    // Four seats times five strains make 20 rows of three cells each.
    EXPECT_EQ(game.GetTokenCount(TAG_OPTIMUMRESULTTABLE), 60);
    EXPECT_EQ(game.GetTagValue(TAG_OPTIMUMSCORE), QStringLiteral("EW 110"));
    // The same table again changes nothing.
    EXPECT_FALSE(game.SetDoubleDummy(&table));

    // An incomplete table removes the stored one and its optimum score.
    CDDA incomplete = table;
    // 99 is no possible number of tricks, so this one entry, South in clubs, makes the whole table
    // incomplete.
    incomplete.SetTricks(2, 3, 99);
    EXPECT_TRUE(game.SetDoubleDummy(&incomplete));
    EXPECT_EQ(game.GetTagValue(TAG_DOUBLEDUMMYTRICKS), QString());
    EXPECT_FALSE(game.IsTagFlagged(TAG_DOUBLEDUMMYTRICKS));
    EXPECT_EQ(game.GetTagValue(TAG_OPTIMUMRESULTTABLE), QString());
    EXPECT_EQ(game.GetTokenCount(TAG_OPTIMUMRESULTTABLE), 0);
    EXPECT_EQ(game.GetTagValue(TAG_OPTIMUMSCORE), QString());

    // A board that has an optimum score but never had a table keeps it.
    CPBNGame scoreOnly;
    scoreOnly.SetTag(TAG_OPTIMUMSCORE, QStringLiteral("NS 620"));
    // There is no table to remove, so the score cannot have come from one and stays, with its
    // flag.
    EXPECT_TRUE(scoreOnly.SetDoubleDummy(nullptr));
    EXPECT_EQ(scoreOnly.GetTagValue(TAG_OPTIMUMSCORE), QStringLiteral("NS 620"));
    EXPECT_TRUE(scoreOnly.IsTagFlagged(TAG_OPTIMUMSCORE));
}

// Both edits rewrite the one holding concerned and leave the rest of the Deal as written. The
// three state bits are clear after each attempt, even a refused one.
TEST(PBNGameOps, InsertAndRemoveDealCards)
{
    struct CCase {
        const char* deal;
        const char* dealer;
        int seat;
        int suit;
        const char* card;   // "x", "?" or a card
        bool inserted;
        const char* result;
    };
    // A card goes in by rank, with x behind the ranks and ? last. A void hand "-" is written out
    // when it gets a card, as "..A.". An empty Deal is started from the Dealer, so "s" makes South
    // the first hand and East the last; "NS" or "Z" is no dealer seat and the card is refused. So
    // is a card that another hand already holds.
    const CCase cases[] = {
        {"N:AQ... ... ... ...", "N", 0, 0, "SK", true, "N:AKQ... ... ... ..."},
        {"N:AQ?... ... ... ...", "N", 0, 0, "x", true, "N:AQx?... ... ... ..."},
        {"N:AQx... ... ... ...", "N", 0, 0, "?", true, "N:AQx?... ... ... ..."},
        {"N:AQx... ... ... ...", "N", 0, 0, "S2", true, "N:AQ2x... ... ... ..."},
        {"E:... .T2.. ... ...", "N", 2, 1, "HA", true, "E:... .AT2.. ... ..."},
        {"E:... ... ... ...", "N", 3, 3, "C9", true, "E:... ... ...9 ..."},
        {"N:AKQJT98765432 - - -", "N", 2, 2, "DA", true, "N:AKQJT98765432 - ..A. -"},
        {"", "s", 1, 3, "CK", true, "S:... ... ... ...K"},
        {"", "", 0, 0, "SA", false, ""},
        {"", "NS", 0, 0, "SA", false, ""},
        {"", "Z", 0, 0, "SA", false, ""},
        {"N:AQ... ... ... K...", "N", 0, 0, "SK", false, "N:AQ... ... ... K..."},
        {"N:AQ... ... ... ...", "N", 4, 0, "SK", false, "N:AQ... ... ... ..."},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 + %2").arg(c.deal, c.card).toStdString());
        CPBNGame game;
        game.SetTag(TAG_DEAL, QString::fromLatin1(c.deal));
        game.SetTag(TAG_DEALER, QString::fromLatin1(c.dealer));
        game.m_dwState |= GS_PLAY_PARSED | GS_SINGLE_SUIT | GS_DEAL_CHECKED;
        const int card = c.card[0] == 'x' ? CARD_SPOT : c.card[0] == '?' ? CARD_UNKNOWN : Card(c.card);
        EXPECT_EQ(game.InsertDealCard(Selection(-1, c.suit, card), c.seat), c.inserted);
        EXPECT_EQ(game.GetTagValue(TAG_DEAL), QString::fromLatin1(c.result));
        EXPECT_EQ(game.m_dwState & (GS_PLAY_PARSED | GS_SINGLE_SUIT | GS_DEAL_CHECKED), 0u);
    }

    struct CRemoval {
        const char* deal;
        int seat;
        int suit;
        const char* card;
        bool removed;
        const char* result;
    };
    // A known card is found wherever it is: the king of spades leaves North although South was
    // selected. Spot and unknown cards look alike, so they are taken from the selected holding
    // only, the first match going, as "x?x" becomes "?x". The diamond ten is not taken for the ten
    // of spades, and a Deal without its colon is not edited.
    const CRemoval removals[] = {
        {"N:AKQ... ... ... ...", 2, 0, "SK", true, "N:AQ... ... ... ..."},
        {"N:... .kq.. ... ...", 0, 1, "HK", true, "N:... .q.. ... ..."},
        {"N:... ... ..T. ...", 0, 2, "ST", false, "N:... ... ..T. ..."},
        {"N:x... x?x... ... ...", 1, 0, "x", true, "N:x... ?x... ... ..."},
        {"N:x... x?x... ... ...", 1, 0, "?", true, "N:x... xx... ... ..."},
        {"N:x... ... ... ...", 2, 0, "x", false, "N:x... ... ... ..."},
        {"NAKQ... ... ... ...", 0, 0, "SK", false, "NAKQ... ... ... ..."},
        {"N:", 0, 0, "SK", false, "N:"},
    };
    for (const CRemoval& c : removals) {
        SCOPED_TRACE(QStringLiteral("%1 - %2").arg(c.deal, c.card).toStdString());
        CPBNGame game;
        game.SetTag(TAG_DEAL, QString::fromLatin1(c.deal));
        game.m_dwState |= GS_PLAY_PARSED | GS_SINGLE_SUIT | GS_DEAL_CHECKED;
        const int card = c.card[0] == 'x' ? CARD_SPOT : c.card[0] == '?' ? CARD_UNKNOWN : Card(c.card);
        EXPECT_EQ(game.RemoveDealCard(Selection(c.seat, c.suit, card)), c.removed);
        EXPECT_EQ(game.GetTagValue(TAG_DEAL), QString::fromLatin1(c.result));
        EXPECT_EQ(game.m_dwState & (GS_PLAY_PARSED | GS_SINGLE_SUIT | GS_DEAL_CHECKED), 0u);
    }

    // A card swap: each card out of its hand, then into the other's.
    CPBNGame game;
    game.SetTag(TAG_DEAL, QString::fromLatin1(kFullDeal));
    const CDDA table = OracleTable();
    game.SetDoubleDummy(&table);
    // Removal has to come first, since a card still held by a hand would be refused. The spade ace
    // is inserted with suit row 3 but ends up among West's spades, because the card itself decides
    // the suit. Halfway through, the hands are uneven; after the second pair the deal is valid
    // again.
    ASSERT_TRUE(game.RemoveDealCard(Selection(0, 0, Card("SA"))));
    ASSERT_TRUE(game.InsertDealCard(Selection(0, 3, Card("SA")), 3));
    ASSERT_TRUE(game.RemoveDealCard(Selection(3, 3, Card("C2"))));
    ASSERT_TRUE(game.InsertDealCard(Selection(3, 3, Card("C2")), 0));
    EXPECT_EQ(game.GetTagValue(TAG_DEAL),
              QStringLiteral("N:KQJ.AKQ.AKQ.AKQ2 T98.JT9.JT9.JT98 765.8765.876.765 A432.432.5432.43"));
    EXPECT_TRUE(game.IsDealValid());
    EXPECT_EQ(game.GetTagValue(TAG_DOUBLEDUMMYTRICKS), QString());
}

// The hidden mark travels with the hand: North was hidden, so after the exchange South is. The
// Deal is written again starting with the Dealer, East. The old table is dropped, since the cards
// lie differently.
TEST(PBNGameOps, ExchangeHands)
{
    CPBNGame game;
    game.SetTag(TAG_DEALER, QStringLiteral("E"));
    game.SetTag(TAG_DEAL, QString::fromLatin1(kFullDeal));
    game.SetTag(TAG_HIDDEN, QStringLiteral("N"));
    const CDDA table = OracleTable();
    game.SetDoubleDummy(&table);
    EXPECT_TRUE(game.ExchangeHands(0, 2));
    EXPECT_EQ(game.GetTagValue(TAG_DEAL),
              QStringLiteral("E:T98.JT9.JT9.JT98 AKQJ.AKQ.AKQ.AKQ 432.432.5432.432 765.8765.876.765"));
    EXPECT_EQ(game.GetTagValue(TAG_HIDDEN), QStringLiteral("S"));
    EXPECT_EQ(game.GetTagValue(TAG_DOUBLEDUMMYTRICKS), QString());

    // Both hidden: the set of hidden seats stays, and so does the tag.
    game.SetTag(TAG_HIDDEN, QStringLiteral("WS"));
    EXPECT_TRUE(game.ExchangeHands(3, 2));
    EXPECT_EQ(game.GetTagValue(TAG_HIDDEN), QStringLiteral("WS"));
    EXPECT_EQ(game.GetTagValue(TAG_DEAL),
              QStringLiteral("E:T98.JT9.JT9.JT98 432.432.5432.432 AKQJ.AKQ.AKQ.AKQ 765.8765.876.765"));

    // A hand exchanged with itself and a seat out of range are no exchange.
    EXPECT_FALSE(game.ExchangeHands(1, 1));
    EXPECT_FALSE(game.ExchangeHands(0, 4));

    // Without a Dealer seat the Deal starts with North.
    game.SetTag(TAG_DEALER, QString());
    game.SetTag(TAG_HIDDEN, QString());
    EXPECT_TRUE(game.ExchangeHands(1, 3));
    EXPECT_EQ(game.GetTagValue(TAG_DEAL),
              QStringLiteral("N:765.8765.876.765 AKQJ.AKQ.AKQ.AKQ 432.432.5432.432 T98.JT9.JT9.JT98"));

    // Only the hidden mark moves on an empty deal.
    CPBNGame empty;
    empty.SetTag(TAG_HIDDEN, QStringLiteral("E"));
    // True means that something changed, here only the mark. The later exchange of North and West
    // finds neither cards nor a mark to move and gives false.
    EXPECT_TRUE(empty.ExchangeHands(1, 2));
    EXPECT_EQ(empty.GetTagValue(TAG_HIDDEN), QStringLiteral("S"));
    EXPECT_EQ(empty.GetTagValue(TAG_DEAL), QString());
    EXPECT_FALSE(empty.ExchangeHands(0, 3));

    // A Deal that does not read is left whole, hidden seats too.
    CPBNGame broken;
    broken.SetTag(TAG_DEAL, QStringLiteral("N:AKQ.JT9 QQ... ... ..."));
    broken.SetTag(TAG_HIDDEN, QStringLiteral("N"));
    EXPECT_FALSE(broken.ExchangeHands(0, 1));
    EXPECT_EQ(broken.GetTagValue(TAG_DEAL), QStringLiteral("N:AKQ.JT9 QQ... ... ..."));
    EXPECT_EQ(broken.GetTagValue(TAG_HIDDEN), QStringLiteral("N"));
}

// The suit to follow is the suit led, but only for a seat that can still follow. South has spades
// left after playing the five, while West has none and is free, which gives -1.
TEST(PBNGameOps, FollowSuitOfTheTrickInProgress)
{
    COptionsHost host;
    CPBNGame game;
    game.SetTag(TAG_DEAL, QStringLiteral("N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765432..8762.765 .8765432.543.432"));
    game.SetTag(TAG_CONTRACT, QStringLiteral("3NT"));
    game.SetTag(TAG_DECLARER, QStringLiteral("W"));
    game.SetTag(TAG_PLAY, QStringLiteral("N"));
    EXPECT_EQ(game.GetFollowSuit(3), -1);   // nothing parsed, nothing led
    for (const char* card : {"SA", "S8", "S5"})
        game.AddToken(TAG_PLAY, QString::fromLatin1(card));
    game.ReparsePlay();
    EXPECT_EQ(game.GetFollowSuit(2), 0);    // still holds spades
    EXPECT_EQ(game.GetFollowSuit(3), -1);   // West has none
    EXPECT_EQ(game.GetFollowSuit(4), -1);
    // West's heart completes the trick, so North, asked next, has no lead to follow even though
    // the trick before was in spades.
    game.AddToken(TAG_PLAY, QStringLiteral("H2"));
    game.ReparsePlay();
    EXPECT_EQ(game.GetFollowSuit(0), -1);   // a new trick: no suit led yet
}
