/*
 * Checks the walker that goes through a board's Play section four tokens, one row, at a time.
 * Begin takes trumps and the first seat from the board, ReadTrick fetches the next row, and
 * ResolveTrick finds its winner and leaves it in m_nNextLeader, which the following ReadTrick
 * makes the leader. The calls have to come in that order. Seats count from 0 for North clockwise,
 * and a winner of -1 means that nobody is known to have won. The last two tests compare whole
 * walks with the play state and with a walker made afresh.
 */
#include "model/Cards.h"
#include "model/PBNGame.h"
#include "model/PBNGameHost.h"
#include "model/PlayState.h"
#include "model/TrickIterator.h"

#include "OracleBoard.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>

#include <vector>

namespace {

// A board with a Play section from the given seat; tokens blank-separated.
void SetPlay(CPBNGame& game, const char* seat, const char* tokens)
{
    // The tag value names the seat of column 0; the tokens follow column by column from there.
    game.SetTag(TAG_PLAY, QString::fromLatin1(seat));
    // An empty token string adds nothing, which leaves a board with a Play tag but no cards.
    for (const QString& token : QString::fromLatin1(tokens).split(u' ', Qt::SkipEmptyParts))
        game.AddToken(TAG_PLAY, token);
}

// A host that gives drawing metrics for any layout context.
class CMetricsHost : public CPBNGameHost
{
public:
    int IndexOfGame(const CPBNGame*) override { return -1; }
    QString GetTagValue(int, int) override { return QString(); }
    bool IsPreAllOn() override { return false; }
    CTextLayout* GetEditingLayout() override { return nullptr; }
    void RefreshCommentaryField(CTextLayout&) override {}
    bool IsPBNPlayOn() override { return pbnPlay; }
    bool GetLayoutMetrics(CLayoutContext&, int& fontSizeTenths, int& pixelsPerInch, double& zoomFactor) override
    {
        // Counting the calls lets a test show that a walk without drawing does not ask.
        ++asked;
        fontSizeTenths = size;
        pixelsPerInch = dpi;
        zoomFactor = zoom;
        return true;
    }

    bool pbnPlay = false;
    int size = 120;
    int dpi = 600;
    double zoom = 1.0;
    int asked = 0;

private:
    // Puts this host in use without a test passing it to the walker. It is declared last, so the
    // values above are set before the host is handed over.
    ScopedPBNGameHost m_scope{*this};
};

} // namespace

TEST(TrickIterator, EmptyPlaySection)
{
    CPBNGame game;
    CTrickIterator walk;
    walk.Begin(&game);
    // A board with no tags at all can be walked: it reads no row and falls back to North and to 4,
    // no trumps.
    EXPECT_EQ(walk.ReadTrick(), 0);
    EXPECT_EQ(walk.m_nRowsWithCards, 0);
    EXPECT_EQ(walk.m_nFirstSeat, 0);
    EXPECT_EQ(walk.m_nTrump, 4);
    EXPECT_EQ(walk.GetCardText(0), QString());
}

TEST(TrickIterator, RowsAndWinners)
{
    struct CCase {
        const char* contract;
        const char* playSeat;
        const char* row;
        int read;           // ReadTrick
        int resolved;       // ResolveTrick
        int nextLeader;
    };
    // The winner is a seat: in "4H" from East, H3 trumps in column 2, so (1 + 2) % 4 = 3. "C-" has
    // no rank but wins as the only trump. In "S- SK - +" the "-" adds nothing, and the "+" counts
    // as read but not as resolved, hence 3 and 2. "Pass" is played as no trumps.
    const CCase cases[] = {
        {"4H", "N", "SA S2 H3 SK", 4, 4, 2},
        {"3NT", "N", "SA S2 H3 SK", 4, 4, 0},
        {"4H", "E", "SA S2 H3 SK", 4, 4, 3},
        {"2S", "W", "H5 h9 HQ Hj", 4, 4, 1},
        {"2S", "S", "H5 S2 HQ S3", 4, 4, 1},
        {"2C", "N", "S- S2 D3 C-", 4, 4, 3},
        {"3NT", "N", "SA S2 H3", 3, 3, -1},
        {"3NT", "N", "S- SK - +", 3, 2, -1},
        {"3NT", "N", "Sx S? S -", 0, 0, -1},
        {"Pass", "N", "SA S2 H3 SK", 4, 4, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2: %3").arg(c.contract, c.playSeat, c.row).toStdString());
        CPBNGame game;
        game.SetTag(TAG_CONTRACT, QString::fromLatin1(c.contract));
        SetPlay(game, c.playSeat, c.row);
        CTrickIterator walk;
        walk.Begin(&game);
        EXPECT_EQ(walk.ReadTrick(), c.read);
        EXPECT_EQ(walk.ResolveTrick(), c.resolved);
        EXPECT_EQ(walk.m_nNextLeader, c.nextLeader);
        // A row in which no token counts as a card is not counted as a row either.
        EXPECT_EQ(walk.m_nRowsWithCards, c.read > 0 ? 1 : 0);
        // Empty parts are kept and invalid tokens too, since GetCardText must give each text as
        // written and an empty string past the end.
        const QStringList tokens = QString::fromLatin1(c.row).split(u' ');
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(walk.GetCardText(column), column < tokens.size() ? tokens[column] : QString());
        // The walk ends with the tokens.
        EXPECT_EQ(walk.ReadTrick(), 0);
        // Even the ReadTrick that finds nothing moves the winner on, so the last winner can still
        // be read as the leader.
        EXPECT_EQ(walk.m_nLeader, c.nextLeader);
    }
}

TEST(TrickIterator, LeaderOfEachRow)
{
    CPBNGame game;
    game.SetTag(TAG_CONTRACT, QStringLiteral("4S"));
    // Column 0 is East: East wins the first row, West the second.
    SetPlay(game, "e", "HA H2 H3 H4 D2 D3 S2 D4 C2 - C3 C4");
    // In row 1 the HA in column 0 wins for East, seat 1. In row 2 the S2 in column 2 trumps, (1 +
    // 2) % 4 = 3, West. Row 3 has a "-" and so no winner.
    CTrickIterator walk;
    walk.Begin(&game);
    EXPECT_EQ(walk.m_nFirstSeat, 1);
    EXPECT_EQ(walk.m_nLeader, 1);
    const int leaders[] = {1, 1, 3};
    const int winners[] = {1, 3, -1};
    for (int row = 0; row < 3; ++row) {
        ASSERT_GT(walk.ReadTrick(), 0) << row;
        EXPECT_EQ(walk.m_nLeader, leaders[row]) << row;
        walk.ResolveTrick();
        EXPECT_EQ(walk.m_nNextLeader, winners[row]) << row;
    }
    EXPECT_EQ(walk.m_nRowsWithCards, 3);
    // Each row takes four tokens, the "-" included.
    EXPECT_EQ(walk.m_nTokenIndex, 12);
    // After a row without a winner the leader is unknown and nothing wins.
    game.AddToken(TAG_PLAY, QStringLiteral("SA"));
    for (const char* card : {"S3", "S4", "S5"})
        game.AddToken(TAG_PLAY, QString::fromLatin1(card));
    // The walker looks at the board's tokens as it goes, so the cards added just now are read
    // without another Begin.
    EXPECT_EQ(walk.ReadTrick(), 4);
    EXPECT_EQ(walk.m_nLeader, -1);
    EXPECT_EQ(walk.ResolveTrick(), 4);
    EXPECT_EQ(walk.m_nNextLeader, -1);
}

TEST(TrickIterator, TrumpsFromTheBoard)
{
    // The cached strain first, then the Contract tag, then the auction.
    CPBNGame game;
    game.SetTag(TAG_CONTRACT, QStringLiteral("2D"));
    CTrickIterator walk;
    walk.Begin(&game);
    EXPECT_EQ(walk.m_nTrump, 2);
    // The Contract tag still says diamonds, so 3 can come from the cached strain alone. Begin
    // works out trumps anew on each call.
    game.m_nContractStrain = 3;
    walk.Begin(&game);
    EXPECT_EQ(walk.m_nTrump, 3);

    CPBNGame auction;
    auction.SetTag(TAG_DEALER, QStringLiteral("N"));
    auction.SetTag(TAG_AUCTION, QStringLiteral("N"));
    for (const char* call : {"1S", "Pass", "4H", "AP"})
        auction.AddToken(TAG_AUCTION, QString::fromLatin1(call));
    walk.Begin(&auction);
    // There is no Contract tag here, so hearts come from the final bid of the auction. The
    // contract found that way is also left on the board, as the next check shows.
    EXPECT_EQ(walk.m_nTrump, 1);
    EXPECT_EQ(auction.m_strDerivedContract, QStringLiteral("4H"));

    CPBNGame passed;
    passed.SetTag(TAG_CONTRACT, QStringLiteral("Pass"));
    walk.Begin(&passed);
    EXPECT_EQ(walk.m_nTrump, 4);
    // A null board is allowed and replaces the earlier one, so nothing more is read from it.
    walk.Begin(nullptr);
    EXPECT_EQ(walk.ReadTrick(), 0);
}

TEST(TrickIterator, DrawingStart)
{
    CPBNGame game;
    SetPlay(game, "N", "SA");
    CTrickIterator walk;
    // Values other than 0 are put in first, so that the check below shows Begin resetting them.
    walk.m_nDrawValues[0] = walk.m_nDrawValues[1] = 5;
    // Without a view nothing is measured.
    walk.Begin(&game);
    EXPECT_EQ(walk.m_nColumnWidths[0], 0);
    EXPECT_EQ(walk.m_nDrawValues[0], 0);
    EXPECT_FALSE(walk.m_bPBNPlay);

    CMetricsHost host;
    host.pbnPlay = true;
    int contextStorage = 0;
    // This is just an address to pass along, with no layout context behind it. The test holds as
    // long as neither the walker nor the host looks inside.
    auto* context = reinterpret_cast<CLayoutContext*>(&contextStorage);
    struct CCase {
        int size;
        int dpi;
        double zoom;
        int width;
    };
    // Each width is four times the font height in pixels. 120 tenths of a point at 600 dpi is 100
    // pixels, so 400, and zoom 1.5 makes it 600. 105 tenths at 96 dpi is 14 pixels, so 56.
    const CCase cases[] = {{120, 600, 1.0, 400}, {120, 600, 1.5, 600}, {105, 96, 1.0, 56}, {100, 96, 0.75, 40}};
    for (const CCase& c : cases) {
        host.size = c.size;
        host.dpi = c.dpi;
        host.zoom = c.zoom;
        // The metrics are fetched in Begin, so the host's values must be set before it.
        walk.Begin(&game, context, nullptr);
        for (int width : walk.m_nColumnWidths)
            EXPECT_EQ(width, c.width) << c.size << " " << c.dpi << " " << c.zoom;
    }
    EXPECT_EQ(walk.m_pLayoutContext, context);
    EXPECT_TRUE(walk.m_bPBNPlay);
    // Only a walk that draws asks for the metrics.
    const int asked = host.asked;
    walk.Begin(&game);
    EXPECT_EQ(host.asked, asked);
}

// Every real play of the double-dummy oracle, set out by seat columns, gives
// the same trick winners as the play state.
TEST(TrickIterator, OraclePlaysAgreeWithThePlayState)
{
    const std::vector<CDdOracleDeal>& plays = DdOracleDeals();
    ASSERT_EQ(plays.size(), 100u);
    int tricks = 0;
    for (const CDdOracleDeal& play : plays) {
        SCOPED_TRACE(QStringLiteral("line %1: %2").arg(play.line).arg(play.deal).toStdString());
        CPBNGame game;
        SetUpOracleBoard(game, play);
        // Rounds up, so that a last row with fewer than four cards counts: 5 cards make (5 + 3) /
        // 4 = 2 rows.
        const int rows = static_cast<int>((play.play.size() + 3) / 4);
        game.ReparsePlay();
        const CPlayState& state = *game.GetPlayState();

        CTrickIterator walk;
        walk.Begin(&game);
        EXPECT_EQ(walk.m_nTrump, play.trump);
        int row = 0;
        // ReadTrick can give 0 for a row without cards in the middle of the section. The token
        // index keeps the loop going until the section is used up.
        while (walk.ReadTrick() > 0 || walk.m_nTokenIndex < game.GetTokenCount(TAG_PLAY)) {
            // A deal has 13 tricks; this guards the index into m_tricks below.
            ASSERT_LT(row, 13);
            const int cards = walk.ResolveTrick();
            const CPlayState::CTrick& trick = state.m_tricks[row];
            // 15 has all four low bits set, one for each column, so the trick is complete.
            if (trick.m_presence == 15) {
                EXPECT_EQ(cards, 4) << "row " << row + 1;
                ASSERT_GE(trick.m_nWinner, 0);
                // The play state keeps the winner as a column and the walker as a seat, so the
                // first column's seat is added before comparing.
                EXPECT_EQ(walk.m_nNextLeader, (state.m_nFirstColumnSeat + trick.m_nWinner) % 4) << "row " << row + 1;
                ++tricks;
            } else {
                EXPECT_EQ(walk.m_nNextLeader, -1) << "row " << row + 1;
            }
            for (int column = 0; column < 4; ++column)
                EXPECT_EQ(walk.GetCardText(column), game.GetToken(TAG_PLAY, row * 4 + column)->m_strText);
            ++row;
        }
        EXPECT_EQ(row, rows);
        EXPECT_EQ(walk.m_nRowsWithCards, rows);
    }
    // Makes sure that the comparison above really ran on many complete tricks.
    EXPECT_GT(tricks, 500);
}

// One walker taken over several boards in turn reads each board's own rows,
// as a walker made for that board alone does: nothing of an earlier board's
// Play section is read for the next one, and a section filled after Begin is
// read.
TEST(TrickIterator, OneWalkerOverBoardsInTurn)
{
    struct CCase {
        const char* contract;
        const char* playSeat;   // null: no Play tag or tokens
        const char* tokens;
        bool fillAfterBegin;    // the tokens are added after Begin
    };
    // The order matters: the shared walker comes from a long section to a board without one, then
    // to a short row and an empty section, where anything left over would show.
    const CCase cases[] = {
        {"4H", "N", "SA S2 H3 SK D2 D3 D4 DA", false},
        {"3NT", nullptr, "", false},
        {"2S", "E", "H5 + HQ", false},
        {"1C", "S", "", false},
        {"6D", "W", "C2 CA C3 C4 S- S2 D3 C-", true},
        {"4S", "N", "HA H2 H3 H4", false},
    };
    // The rows a walk reads: per row the count read, the count resolved,
    // the next leader and the four texts.
    auto rowsOf = [](CTrickIterator& walk, CPBNGame& game, const CCase& c) {
        walk.Begin(&game);
        if (c.fillAfterBegin)
            SetPlay(game, c.playSeat, c.tokens);
        QStringList rows;
        // Thirteen tricks and the final empty read make 14, which also bounds the loop should the
        // walk fail to end.
        for (int row = 0; row < 14; ++row) {
            const int read = walk.ReadTrick();
            // The empty row is resolved and recorded too, so a leftover winner or card text would
            // show there as well.
            const int resolved = walk.ResolveTrick();
            rows << QStringLiteral("%1/%2/%3 %4 %5 %6 %7")
                        .arg(read)
                        .arg(resolved)
                        .arg(walk.m_nNextLeader)
                        .arg(walk.GetCardText(0), walk.GetCardText(1), walk.GetCardText(2), walk.GetCardText(3));
            if (read == 0)
                break;
        }
        return rows;
    };
    auto makeBoard = [](CPBNGame& game, const CCase& c) {
        game.SetTag(TAG_CONTRACT, QString::fromLatin1(c.contract));
        if (c.playSeat && !c.fillAfterBegin)
            SetPlay(game, c.playSeat, c.tokens);
    };

    // Lives outside the loop on purpose: its state is carried from board to board, while fresh is
    // new for each.
    CTrickIterator shared;
    for (const CCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(c.contract), QString::fromLatin1(c.tokens)).toStdString());
        CPBNGame alone;
        makeBoard(alone, c);
        CTrickIterator fresh;
        const QStringList expected = rowsOf(fresh, alone, c);
        // A second board is built because the first has already been walked and, for the
        // late-filled case, has had its tokens added.
        CPBNGame inTurn;
        makeBoard(inTurn, c);
        EXPECT_EQ(rowsOf(shared, inTurn, c), expected);
        // The row count must start again at each Begin and not add up over the boards.
        EXPECT_EQ(shared.m_nRowsWithCards, fresh.m_nRowsWithCards);
    }
}
