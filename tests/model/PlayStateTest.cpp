#include "model/AuctionCheck.h"
#include "model/CardSelection.h"
#include "model/PBNGame.h"
#include "model/PlayAnalysis.h"
#include "model/PlayState.h"
#include "model/TrickIterator.h"
#include "model/ValReport.h"

#include "OracleBoard.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>

#include <climits>
#include <utility>
#include <vector>

namespace {

// Every seat follows suit for a while: North holds the top cards.
const char* const kDealA = "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.8765.876.765 432.432.5432.432";
// North holds every spade, so the others can ruff a spade lead.
const char* const kDealRuff = "N:AKQJT98765432... .AKQJ.AKQJ.AKQJT .5432.T9876.9876 .T9876.5432.5432";
// A partial deal with an unknown spade in each hand.
const char* const kDealUnknown = "N:AKx... QJx... T9x... 87x...";

int Card(const char* text)
{
    return ParseCardCode(QString::fromLatin1(text));
}

// A board with a deal, contract, declarer and Play section. Tokens are blank
// separated; "SA=3=" gives the token the note reference 3.
class CPlayBoard
{
public:
    CPlayBoard(const char* deal, const char* contract, const char* declarer, const char* playSeat, const QString& tokens)
    {
        game.SetTag(TAG_DEAL, QString::fromLatin1(deal));
        game.SetTag(TAG_CONTRACT, QString::fromLatin1(contract));
        game.SetTag(TAG_DECLARER, QString::fromLatin1(declarer));
        game.SetTag(TAG_PLAY, QString::fromLatin1(playSeat));
        AddTokens(tokens);
    }

    void AddTokens(const QString& tokens)
    {
        for (const QString& item : tokens.split(u' ', Qt::SkipEmptyParts)) {
            const QStringList parts = item.split(u'=');
            const int j = game.AddToken(TAG_PLAY, parts[0]);
            if (parts.size() > 1)
                game.SetTokenNoteRef(TAG_PLAY, j, parts[1]);
        }
    }

    // Re-parses with a report attached, as validation does.
    CPlayState& Parse()
    {
        report.RemoveAll();
        State().m_pReport = &report;
        game.ReparsePlay();
        State().m_pReport = nullptr;
        return State();
    }

    CPlayState& State() { return *game.GetPlayState(); }

    std::vector<std::pair<int, QString>> Messages() const
    {
        std::vector<std::pair<int, QString>> items;
        for (const auto& item : report.m_items)
            items.emplace_back(item.m_nCode, item.m_strText);
        return items;
    }

    CPBNGame game;
    CValReport report;
};

CCardSelection Pick(int seat, const char* card)
{
    CCardSelection selection;
    selection.m_bSelected = 1;
    selection.m_nSeat = seat;
    selection.m_nCard = Card(card);
    selection.m_nSuitRow = CardSuit(selection.m_nCard);
    selection.m_nPosInSuit = 0;
    return selection;
}

class CRecordingHost : public CPlayStateHost
{
public:
    void CloseValidationReport() override { ++closed; }
    void ShowMessage(const QString& text, int mode) override { shown.emplace_back(text, mode); }

    int closed = 0;
    std::vector<std::pair<QString, int>> shown;

private:
    ScopedPlayStateHost m_scope{*this};
};

class CRecordingAnalysis : public CPlayAnalysis
{
public:
    bool IsPending() override { return pending; }
    bool Submit(const CPlayAnalysisRequest& request) override
    {
        requests.push_back(request);
        return true;
    }
    void Stop() override { ++stopped; }

    bool pending = false;
    int stopped = 0;
    std::vector<CPlayAnalysisRequest> requests;

private:
    ScopedPlayAnalysis m_scope{*this};
};

} // namespace

TEST(PlayState, EmptyPlayWaitsForTheOpeningLead)
{
    CPlayBoard board(kDealA, "4S", "S", "", QString());
    CPlayState& state = board.Parse();
    EXPECT_EQ(state.m_nNextPlayer, 3);
    EXPECT_EQ(state.m_nStatus, CPlayState::StatusInProgress);
    EXPECT_EQ(state.m_nCurrentTrick, -1);
    EXPECT_EQ(state.m_nFirstColumnSeat, 3);
    EXPECT_EQ(state.m_nOpeningLeader, 3);
    EXPECT_TRUE(board.report.IsEmpty());
    EXPECT_TRUE(board.game.m_dwState & GS_PLAY_PARSED);
    EXPECT_TRUE(state.GetTricksWonText(false).isEmpty());
    EXPECT_EQ(state.GetTricksWonText(true), QStringLiteral("Won NS=0 EW=0"));
}

// The play messages, each with its exact text and trick prefix.
TEST(PlayState, PlayMessages)
{
    struct Case {
        const char* deal;
        const char* contract;
        const char* declarer;
        const char* playSeat;
        const char* tokens;
        std::vector<std::pair<int, const char*>> expected;
    };
    const Case cases[] = {
        {kDealA, "3NT", "S", "N", "SA S8 S5 S2",
         {{501, "[Play \"N\"] incorrect: Opening leader should be \"W\" according to the Declarer field"}}},
        {kDealA, "3NT", "S", "X", "SA",
         {{501, "[Play \"X\"] incorrect: Opening leader should be \"W\" according to the Declarer field"}}},
        {kDealA, "3NT", "W", "N", "+ +", {{502, "Trick  1: +: Duplicated"}}},
        {kDealRuff, "2H", "W", "N", "S- S-", {{503, "Trick  1: S-: East has no spades remaining"}}},
        {kDealA, "3NT", "W", "N", "SA ZZ", {{504, "Trick  1: ZZ: Incorrect token"}}},
        {kDealA, "3NT", "W", "N", "SA Sx", {{504, "Trick  1: Sx: Incorrect token"}}},
        {kDealA, "3NT", "W", "N", "SAK", {{504, "Trick  1: SAK: Incorrect token"}}},
        {kDealA, "3NT", "W", "N", "SK SA S5 S2", {{505, "Trick  1: SA: East never had it"}}},
        {kDealA, "3NT", "W", "N", "SA S8 S5 S2 SA S9 S6 S3", {{506, "Trick  2: SA: North played it previously"}}},
        {kDealA, "3NT", "W", "N", "SA S8 S5 C2", {{507, "Trick  1: C2: Revoke: West has 3 spades"}}},
        {kDealA, "3NT", "W", "N", "SA S8 S5 S2 SK S9 S6 S3 SQ ST S7 C2",
         {{507, "Trick  3: C2: Revoke: West has 1 spade"}}},
        {kDealA, "3NT", "W", "N", "SA - S5 S2", {{509, "Trick  1: S5: Play out of sequence"}}},
        // "*" ends the play early and takes no column.
        {kDealA, "3NT", "W", "N", "SA S8 * S5 S2", {}},
        {kDealA, "3NT", "W", "N", "SA S8 S5 S2 *", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tokens);
        CPlayBoard board(c.deal, c.contract, c.declarer, c.playSeat, QString::fromLatin1(c.tokens));
        board.Parse();
        std::vector<std::pair<int, QString>> expected;
        for (const auto& [code, text] : c.expected)
            expected.emplace_back(code, QString::fromUtf8(text));
        EXPECT_EQ(board.Messages(), expected);
    }
}

TEST(PlayState, OpeningLeaderFromTheAuctionNamesIt)
{
    CPlayBoard board(kDealA, "", "", "N", QStringLiteral("SA S8 S5 S2"));
    board.game.SetTag(TAG_DEALER, QStringLiteral("S"));
    board.game.SetTag(TAG_AUCTION, QStringLiteral("S"));
    for (const char* call : {"1NT", "Pass", "Pass", "Pass"})
        board.game.AddToken(TAG_AUCTION, QString::fromLatin1(call));
    CPlayState& state = board.Parse();
    EXPECT_EQ(state.m_strContract, QStringLiteral("1NT"));
    EXPECT_EQ(state.m_strDeclarer, QStringLiteral("S"));
    EXPECT_EQ(board.Messages(), (std::vector<std::pair<int, QString>>{
                                    {501, "[Play \"N\"] incorrect: Opening leader should be \"W\" according to the auction"}}));

    // Without Declarer and Auction the Play tag's seat leads, silently.
    CPlayBoard silent(kDealA, "3NT", "", "N", QStringLiteral("SA S8 S5 S2"));
    EXPECT_EQ(silent.Parse().m_nOpeningLeader, 0);
    EXPECT_TRUE(silent.report.IsEmpty());
}

TEST(PlayState, TrickWinners)
{
    struct Case {
        const char* deal;
        const char* contract;
        const char* declarer;
        const char* playSeat;
        const char* tokens;
        int winner;     // column
        int wonNS;
        int wonEW;
    };
    const Case cases[] = {
        {kDealA, "3NT", "W", "N", "SA S8 S5 S2", 0, 1, 0},
        {kDealA, "3NT", "S", "W", "S2 SA ST S7", 1, 1, 0},
        {kDealA, "3NT", "S", "W", "S2 SJ ST S7", 1, 1, 0},
        // A void seat's trump beats the suit led; of two trumps the higher wins.
        {kDealRuff, "2H", "W", "N", "SA CT H2 H6", 3, 0, 1},
        {kDealRuff, "2H", "W", "N", "SA HJ H2 H6", 1, 0, 1},
        {kDealRuff, "2H", "W", "N", "SA CT D6 D2", 0, 1, 0},
        // No trump contract: discards never win.
        {kDealRuff, "1NT", "W", "N", "SA CT H2 H6", 0, 1, 0},
        {kDealRuff, "Pass", "W", "N", "SA CT H2 H6", 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.contract) + " " + c.tokens);
        CPlayBoard board(c.deal, c.contract, c.declarer, c.playSeat, QString::fromLatin1(c.tokens));
        CPlayState& state = board.Parse();
        EXPECT_TRUE(board.report.IsEmpty());
        EXPECT_EQ(state.m_tricks[0].m_nWinner, c.winner);
        EXPECT_EQ(state.m_nTricksWon[0], c.wonNS);
        EXPECT_EQ(state.m_nTricksWon[1], c.wonEW);
        EXPECT_EQ(state.m_nCurrentTrick, 1);
        EXPECT_EQ(state.m_nNextPlayer, (state.m_nFirstColumnSeat + c.winner) % 4);
        EXPECT_EQ(state.m_nSuitLed, -1);
    }
}

// Contract and Declarer values with blanks around them (kept as read) mean
// what they say everywhere: the play replay, the trick walker, the contract
// parser, the auction check and rotation.
TEST(PlayState, ContractAndDeclarerWithBlanks)
{
    CPlayBoard board(kDealRuff, " 2H ", " W", "N", QStringLiteral("SA CT H2 H6"));
    CPlayState& state = board.Parse();
    EXPECT_TRUE(board.report.IsEmpty());
    EXPECT_EQ(state.m_tricks[0].m_nWinner, 3);     // West's heart ruffs
    EXPECT_EQ(state.m_nTricksWon[1], 1);
    EXPECT_EQ(state.m_nOpeningLeader, 0);

    CPBNGame& game = board.game;
    int level = 0, strain = -1, doubling = -1, declarer = -1;
    game.ParseContract(&level, &strain, &doubling, &declarer, false);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(strain, 1);
    EXPECT_EQ(doubling, 0);
    EXPECT_EQ(declarer, 3);
    EXPECT_EQ(game.GetDeclarerText(), QStringLiteral("W"));

    game.m_nContractStrain = -1;
    CTrickIterator walk;
    walk.Begin(&game);
    EXPECT_EQ(walk.m_nTrump, 1);

    // The auction gives 2H by West: the tags agree with it.
    game.SetTag(TAG_DEALER, QStringLiteral("N"));
    game.SetTag(TAG_AUCTION, QStringLiteral("N"));
    for (const char* call : {"Pass", "Pass", "Pass", "2H", "Pass", "Pass", "Pass"})
        game.AddToken(TAG_AUCTION, QString::fromLatin1(call));
    CValReport report;
    CAuctionCheck(&game).Check(&report);
    for (const auto& item : report.m_items)
        ADD_FAILURE() << item.m_nCode << " " << item.m_strText.toStdString();

    // Rotation moves the seat behind the blanks.
    game.Rotate(false);
    EXPECT_EQ(game.GetTagValue(TAG_DECLARER), QStringLiteral(" N"));
}

TEST(PlayState, SmallCardOfASuit)
{
    // Known spades only: the lowest is played.
    CPlayBoard known(kDealA, "3NT", "W", "N", QStringLiteral("S-"));
    CPlayState& state = known.Parse();
    EXPECT_EQ(state.m_tricks[0].m_cards[0], Card("SJ"));
    EXPECT_FALSE(state.m_hands[0].HasCard(0, CardRank(Card("SJ"))));
    EXPECT_EQ(state.m_nSuitLed, 0);
    EXPECT_EQ(state.m_nNextPlayer, 1);

    // Unknown spades: an unknown card, which never wins nor completes the row.
    CPlayBoard unknown(kDealUnknown, "1NT", "W", "N", QStringLiteral("S- SQ ST S8"));
    CPlayState& partial = unknown.Parse();
    EXPECT_EQ(partial.m_nStatus, CPlayState::StatusInProgress);
    EXPECT_EQ(partial.m_tricks[0].m_cards[0], CARD_SPOT);
    EXPECT_EQ(partial.m_tricks[0].m_nWinner, -1);
    EXPECT_EQ(partial.m_tricks[0].m_presence, 7);
    EXPECT_EQ(partial.m_hands[0].m_nUnknown[0], 1);
    EXPECT_EQ(partial.m_nCurrentTrick, 0);
    EXPECT_EQ(partial.m_nTricksWon[0] + partial.m_nTricksWon[1], 0);
    EXPECT_TRUE(partial.GetTricksWonText(false).isEmpty());
}

TEST(PlayState, NoteNumbersSaturate)
{
    CPlayBoard board(kDealA, "3NT", "W", "N", QStringLiteral("SA=1= S8=300= S5=99999999999= S2"));
    CPlayState& state = board.Parse();
    EXPECT_EQ(state.m_tricks[0].m_notes[0], 1);
    EXPECT_EQ(state.m_tricks[0].m_notes[1], 300);
    EXPECT_EQ(state.m_tricks[0].m_notes[2], INT_MAX);
    EXPECT_EQ(state.m_tricks[0].m_notes[3], 0);
}

TEST(PlayState, OpeningLeaderBeforeTheFirstColumn)
{
    // Play tag West, opening leader North: the lead is column 1, not -3.
    CPlayBoard board(kDealA, "3NT", "W", "W", QStringLiteral("- SA S8"));
    CPlayState& state = board.Parse();
    ASSERT_EQ(board.report.GetCount(), 1);
    EXPECT_EQ(board.report.GetItem(0).m_nCode, 501);
    EXPECT_EQ(state.m_tricks[0].m_presence, 6);
    EXPECT_EQ(state.m_nCurrentTrick, 0);
    EXPECT_EQ(state.m_nNextPlayer, 2);
    EXPECT_EQ(state.m_nSuitLed, 0);
}

TEST(PlayState, DealNotValidOrLeaderUnknown)
{
    // South also holds the spade ace: the deal is not valid; the played ace
    // leaves the first hand holding it.
    CPlayBoard invalid("N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 A65.8765.876.765 432.432.5432.432", "3NT", "W", "N",
                       QStringLiteral("SA"));
    CPlayState& state = invalid.Parse();
    EXPECT_EQ(state.m_nStatus, CPlayState::StatusDealInvalid);
    EXPECT_EQ(state.m_nNextPlayer, -1);
    EXPECT_FALSE(state.m_hands[0].HasCard(0, 12));
    EXPECT_TRUE(state.m_hands[2].HasCard(0, 12));

    // Unequal hands in a partial deal are not valid either; a Deal that does
    // not split is not taken for an empty one.
    for (const char* deal : {"N:AKQ... - - -", "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98", "N:AK.. ... ... ... ..."}) {
        CPlayBoard board(deal, "3NT", "W", "N", QString());
        EXPECT_EQ(board.Parse().m_nStatus, CPlayState::StatusDealInvalid) << deal;
    }

    // No declarer, no auction and a Play tag that names no seat.
    CPlayBoard leaderless(kDealA, "", "", "", QStringLiteral("SA S8"));
    CPlayState& none = leaderless.Parse();
    EXPECT_EQ(none.m_nStatus, CPlayState::StatusNoLeader);
    EXPECT_EQ(none.m_nNextPlayer, -1);
    EXPECT_FALSE(none.m_hands[0].HasCard(0, 12));
    EXPECT_TRUE(leaderless.report.IsEmpty());

    // Without a declarer the Play tag's seat leads.
    leaderless.game.SetTag(TAG_PLAY, QStringLiteral("E"));
    EXPECT_EQ(leaderless.Parse().m_nOpeningLeader, 1);
}

TEST(PlayState, AFailedParseLeavesNoEarlierPlay)
{
    CPlayBoard board(kDealA, "3NT", "W", "N", QStringLiteral("SA S8 S5 S2 SK"));
    CPlayState& state = board.Parse();
    EXPECT_EQ(state.m_nTricksWon[0], 1);
    board.game.SetTag(TAG_DEAL, QStringLiteral("N:AKQJ.AKQ.AKQ.AKQ"));
    board.Parse();
    EXPECT_EQ(state.m_nStatus, CPlayState::StatusDealInvalid);
    EXPECT_EQ(state.m_nTricksWon[0], 0);
    EXPECT_EQ(state.m_tricks[0].m_cards[0], CARD_NONE);
    EXPECT_EQ(state.m_tricks[0].m_nWinner, -1);
    EXPECT_TRUE(state.GetTricksWonText(false).isEmpty());
}

TEST(PlayState, CompletePlayAndTokensBeyondThirteenTricks)
{
    const std::vector<CDdOracleDeal>& plays = DdOracleDeals();
    auto complete = std::find_if(plays.begin(), plays.end(), [](const CDdOracleDeal& p) { return p.play.size() == 52; });
    ASSERT_NE(complete, plays.end());

    CPBNGame game;
    SetUpOracleBoard(game, *complete);
    // A 14th row: a card nobody holds any more and one nobody could hold.
    game.AddToken(TAG_PLAY, complete->play[0]);
    game.AddToken(TAG_PLAY, QStringLiteral("ZZ"));
    CValReport report;
    CPlayState& state = *game.GetPlayState();
    state.m_pReport = &report;
    game.ReparsePlay();
    state.m_pReport = nullptr;

    ASSERT_EQ(report.GetCount(), 1);
    EXPECT_EQ(report.GetItem(0).m_nCode, 508);
    EXPECT_EQ(report.GetItem(0).m_strText,
              QStringLiteral("Play section: %1: Play does not end after 13 tricks").arg(complete->play[0]));
    EXPECT_EQ(state.m_nStatus, CPlayState::StatusComplete);
    EXPECT_EQ(state.m_nNextPlayer, -1);
    EXPECT_EQ(state.m_nCurrentTrick, 13);
    EXPECT_EQ(state.m_nTricksWon[0] + state.m_nTricksWon[1], 13);
    EXPECT_EQ(state.GetTricksWonText(false),
              QStringLiteral("Won NS=%1 EW=%2").arg(state.m_nTricksWon[0]).arg(state.m_nTricksWon[1]));
    EXPECT_EQ(game.GetTricksWonText(0), state.GetTricksWonText(false));
    EXPECT_EQ(state.m_tricks[12].m_presence, 15);
    for (const CCards& hand : state.m_hands)
        EXPECT_EQ(hand.m_nCards, 0);

    // Nothing is playable once the play is over.
    CCardSelection any = Pick(0, "SA");
    EXPECT_FALSE(state.IsCardPlayable(any));
}

TEST(PlayState, WhichCardsArePlayable)
{
    CPlayBoard board(kDealA, "3NT", "W", "N", QStringLiteral("SA"));
    CPlayState& state = board.Parse();
    ASSERT_EQ(state.m_nNextPlayer, 1);
    struct Case {
        int seat;
        const char* card;
        bool playable;
    };
    const Case cases[] = {
        {1, "S8", true},
        {1, "HJ", false},   // East holds spades and a spade was led
        {2, "S5", false},   // not South's turn
        {1, "SA", false},   // not East's card
    };
    for (const Case& c : cases)
        EXPECT_EQ(state.IsCardPlayable(Pick(c.seat, c.card)), c.playable) << c.seat << c.card;
    CCardSelection none = Pick(1, "S8");
    none.m_bSelected = 0;
    EXPECT_FALSE(state.IsCardPlayable(none));

    // A discard is free once the suit led is gone.
    CPlayBoard ruff(kDealRuff, "2H", "W", "N", QStringLiteral("SA"));
    EXPECT_TRUE(ruff.Parse().IsCardPlayable(Pick(1, "CT")));

    // Before the lead: a full deal lets only the opening leader play; a
    // partial deal any seat holding the card.
    CPlayBoard full(kDealA, "3NT", "W", "", QString());
    full.Parse();
    EXPECT_TRUE(full.State().IsCardPlayable(Pick(0, "HA")));
    EXPECT_FALSE(full.State().IsCardPlayable(Pick(1, "HJ")));
    CPlayBoard partial(kDealUnknown, "1NT", "", "", QString());
    partial.Parse();
    EXPECT_TRUE(partial.State().IsCardPlayable(Pick(2, "ST")));
    EXPECT_FALSE(partial.State().IsCardPlayable(Pick(2, "SQ")));
}

TEST(PlayState, PlayingCardsWritesThePlaySection)
{
    CRecordingHost host;
    CPlayBoard board(kDealA, "3NT", "W", "", QString());
    CPlayState& state = board.Parse();
    auto play = [&](int seat, const char* card) {
        CCardSelection selection = Pick(seat, card);
        selection.m_nPlayable = state.IsCardPlayable(selection) ? 1 : 0;
        return state.OnCardSelected(selection, true);
    };

    EXPECT_FALSE(play(1, "HJ"));
    EXPECT_TRUE(play(0, "SA"));
    EXPECT_EQ(board.game.GetTagValue(TAG_PLAY), QStringLiteral("N"));
    EXPECT_EQ(board.game.GetToken(TAG_PLAY, 0)->m_strText, QStringLiteral("SA"));
    EXPECT_TRUE(play(1, "S8"));
    EXPECT_TRUE(play(2, "S5"));
    EXPECT_TRUE(host.shown.empty());
    EXPECT_TRUE(play(3, "S2"));
    EXPECT_EQ(host.shown, (std::vector<std::pair<QString, int>>{{QStringLiteral("Won NS=1 EW=0"), 1}}));
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(state.m_nNextPlayer, 0);
    EXPECT_TRUE(board.game.m_dwState & GS_PLAY_PARSED);

    // The same count is not announced twice; without the flag it goes to
    // the status bar or balloon.
    state.AnnounceTricksWon(true);
    EXPECT_EQ(host.shown.size(), 1u);
    state.m_nTricksWon[1] = 1;
    state.AnnounceTricksWon(false);
    EXPECT_EQ(host.shown.back(), std::make_pair(QStringLiteral("Won NS=1 EW=1"), 3));

    // A selection not marked playable is refused.
    CCardSelection unmarked = Pick(0, "SK");
    EXPECT_FALSE(state.OnCardSelected(unmarked, true));
}

TEST(PlayState, PlayedCardsGoToTheirColumnPastAStop)
{
    // "*" takes no column: South's card is the third cell, after the "*".
    CPlayBoard board(kDealA, "3NT", "W", "N", QStringLiteral("SA * S8"));
    CPlayState& state = board.Parse();
    ASSERT_EQ(state.m_nNextPlayer, 2);
    CCardSelection selection = Pick(2, "S5");
    selection.m_nPlayable = state.IsCardPlayable(selection) ? 1 : 0;
    ASSERT_TRUE(state.OnCardSelected(selection, false));
    ASSERT_EQ(board.game.GetTokenCount(TAG_PLAY), 4);
    EXPECT_EQ(board.game.GetToken(TAG_PLAY, 2)->m_strText, QStringLiteral("S8"));
    EXPECT_EQ(board.game.GetToken(TAG_PLAY, 3)->m_strText, QStringLiteral("S5"));
    EXPECT_EQ(state.m_tricks[0].m_cards[2], Card("S5"));
    EXPECT_EQ(state.m_nNextPlayer, 3);

    // A card after a gap goes into the first free cell of its column.
    CPlayBoard gap(kDealA, "3NT", "W", "N", QStringLiteral("SA S8 S5 S2 SK"));
    CPlayState& next = gap.Parse();
    CCardSelection east = Pick(1, "S9");
    east.m_nPlayable = next.IsCardPlayable(east) ? 1 : 0;
    ASSERT_TRUE(next.OnCardSelected(east, false));
    EXPECT_EQ(gap.game.GetToken(TAG_PLAY, 5)->m_strText, QStringLiteral("S9"));
}

TEST(PlayState, BackgroundAnalysis)
{
    CPlayBoard board(kDealA, "4S", "W", "N", QStringLiteral("SA S8"));
    CPlayState& state = board.Parse();
    // No analysis is installed: none runs.
    EXPECT_FALSE(state.StartAnalysis());
    EXPECT_FALSE(state.IsCardOptimal(Card("S5")));

    CRecordingAnalysis analysis;
    ASSERT_TRUE(state.StartAnalysis());
    ASSERT_EQ(analysis.requests.size(), 1u);
    const CPlayAnalysisRequest& request = analysis.requests[0];
    EXPECT_EQ(request.m_nChangeCount, CPlayState::GetPlayChangeCount());
    EXPECT_EQ(request.m_nTrump, 0);
    EXPECT_EQ(request.m_nNextPlayer, 2);
    EXPECT_EQ(request.m_nTrickCards, 2);
    EXPECT_EQ(request.m_trickCards[0], Card("SA"));
    EXPECT_EQ(request.m_trickCards[1], Card("S8"));
    EXPECT_FALSE(request.m_hands[0].HasCard(0, 12));
    EXPECT_EQ(request.m_hands[2].m_nCards, 13);

    analysis.pending = true;
    EXPECT_FALSE(state.StartAnalysis());
    analysis.pending = false;

    // The answer for the position: the five of spades, with the six as an equal.
    state.m_nAnalysisState = 1;
    state.m_solverResult.m_nCards = 1;
    state.m_solverResult.m_suit[0] = 0;
    state.m_solverResult.m_rank[0] = 5;
    state.m_solverResult.m_equals[0] = 1 << 6;
    EXPECT_TRUE(state.IsCardOptimal(Card("S5")));
    EXPECT_TRUE(state.IsCardOptimal(Card("S6")));
    EXPECT_FALSE(state.IsCardOptimal(Card("S7")));
    EXPECT_FALSE(state.IsCardOptimal(Card("H5")));
    EXPECT_FALSE(state.StartAnalysis());

    // A new parse forgets the answer; a passed-out board is not analysed.
    const std::uint32_t before = CPlayState::GetPlayChangeCount();
    board.game.SetTag(TAG_CONTRACT, QStringLiteral("Pass"));
    board.Parse();
    EXPECT_EQ(CPlayState::GetPlayChangeCount(), before + 1);
    EXPECT_EQ(state.m_nAnalysisState, 0);
    EXPECT_FALSE(state.StartAnalysis());
    EXPECT_EQ(analysis.requests.size(), 1u);

    CPlayState::StopAnalysis();
    EXPECT_EQ(analysis.stopped, 1);
}

TEST(PlayState, ClearResetsThePlayState)
{
    CPlayBoard board(kDealA, "3NT", "W", "N", QStringLiteral("SA S8 S5 S2"));
    CPlayState& state = board.Parse();
    state.m_nTricksAnnounced[0] = 1;
    board.game.Clear();
    EXPECT_EQ(board.game.GetPlayState(), &state);
    EXPECT_EQ(state.m_pBoard, &board.game);
    EXPECT_EQ(state.m_nStatus, CPlayState::StatusNoLeader);
    EXPECT_EQ(state.m_nNextPlayer, -1);
    EXPECT_EQ(state.m_nCurrentTrick, -1);
    EXPECT_EQ(state.m_nTricksWon[0], 0);
    EXPECT_EQ(state.m_nTricksAnnounced[0], -1);
    EXPECT_TRUE(state.m_strContract.isEmpty());
    EXPECT_FALSE(board.game.m_dwState & GS_PLAY_PARSED);
}

// Real plays of the double-dummy oracle replay without a play message;
// each trick's winner leads the next trick.
TEST(PlayState, OraclePlaysReplay)
{
    const std::vector<CDdOracleDeal>& plays = DdOracleDeals();
    ASSERT_EQ(plays.size(), 100u);
    int completePlays = 0;
    for (const CDdOracleDeal& play : plays) {
        SCOPED_TRACE(QStringLiteral("line %1: %2").arg(play.line).arg(play.deal).toStdString());
        CPBNGame game;
        SetUpOracleBoard(game, play);
        CValReport report;
        CPlayState& state = *game.GetPlayState();
        state.m_pReport = &report;
        game.ReparsePlay();
        state.m_pReport = nullptr;
        for (const auto& item : report.m_items)
            ADD_FAILURE() << item.m_nCode << " " << item.m_strText.toStdString();

        const int played = static_cast<int>(play.play.size());
        const int completeTricks = played / 4;
        EXPECT_EQ(state.m_nTricksWon[0] + state.m_nTricksWon[1], completeTricks);
        for (int t = 0; t < completeTricks && 4 * (t + 1) < played; ++t) {
            const int winnerSeat = (state.m_nFirstColumnSeat + state.m_tricks[t].m_nWinner) % 4;
            EXPECT_EQ(winnerSeat, game.FindCardHolderByText(play.play[4 * (t + 1)])) << "trick " << t + 1;
        }
        if (played == 52) {
            ++completePlays;
            EXPECT_EQ(state.m_nStatus, CPlayState::StatusComplete);
            EXPECT_EQ(state.m_nCurrentTrick, 13);
            EXPECT_EQ(state.m_nTricksWon[0] + state.m_nTricksWon[1], 13);
        } else {
            EXPECT_EQ(state.m_nStatus, CPlayState::StatusInProgress);
            EXPECT_EQ(state.m_nCurrentTrick, completeTricks);
            if (played % 4 != 0) {
                EXPECT_EQ(state.m_nNextPlayer, (game.FindCardHolderByText(play.play.back()) + 1) % 4);
            }
        }
        int remaining = 0;
        for (const CCards& hand : state.m_hands)
            remaining += hand.m_nCards;
        EXPECT_EQ(remaining, 52 - played);
    }
    EXPECT_GT(completePlays, 0);
}

// A reader that holds the hands it read replays the play from them: the
// state is the one a parse of the Deal's text gives, problems included. Hands
// that are not a complete deal are not taken: the Deal is read instead.
TEST(PlayState, ReplayFromTheHandsReadMatchesTheDeal)
{
    struct CCase {
        const char* deal;
        const char* contract;
        const char* declarer;
        const char* playSeat;
        const char* tokens;
    };
    const CCase cases[] = {
        // Complete tricks, a ruff and a revoke.
        {kDealA, "3NT", "S", "W", "ST S2 S7 SA HJ H2 H8 HA CA C9 C5 C2 DA D9 D6 D2 HK H3 S5 HT"},
        {kDealRuff, "4H", "E", "S", "S5 S6 SA H5 C9 CT C2 CA"},
        // Unknown and small cards, a "+" and a stop.
        {kDealA, "2S", "N", "E", "D- + D7 DA * C8"},
        // A partial deal and one with a card twice: the Deal's text decides.
        {kDealUnknown, "1S", "N", "E", "SQ ST S8 SA"},
        {"N:AKQJ.AKQ.AKQ.AKQ AKQJ.JT9.JT9.JT9 765.8765.876.765 432.432.5432.432", "3NT", "S", "W", "SA S2 S7 SA"},
        // No declarer: no first column without a Play seat.
        {kDealA, "", "", "", "ST"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.deal) + " / " + c.tokens);
        CPlayBoard fromText(c.deal, c.contract, c.declarer, c.playSeat, QString::fromLatin1(c.tokens));
        CPlayBoard fromHands(c.deal, c.contract, c.declarer, c.playSeat, QString::fromLatin1(c.tokens));
        const CPlayState& expected = fromText.Parse();

        CCards hands[4];
        fromHands.game.GetHands(hands);
        CPlayState& state = fromHands.State();
        state.m_pReport = &fromHands.report;
        state.ParsePlay(hands);
        state.m_pReport = nullptr;

        EXPECT_EQ(fromHands.Messages(), fromText.Messages());
        EXPECT_EQ(state.m_nStatus, expected.m_nStatus);
        EXPECT_EQ(state.m_nOpeningLeader, expected.m_nOpeningLeader);
        EXPECT_EQ(state.m_nFirstColumnSeat, expected.m_nFirstColumnSeat);
        EXPECT_EQ(state.m_nNextPlayer, expected.m_nNextPlayer);
        EXPECT_EQ(state.m_nCurrentTrick, expected.m_nCurrentTrick);
        EXPECT_EQ(state.m_nSuitLed, expected.m_nSuitLed);
        EXPECT_EQ(state.m_bPlus, expected.m_bPlus);
        EXPECT_EQ(state.m_nTricksWon[0], expected.m_nTricksWon[0]);
        EXPECT_EQ(state.m_nTricksWon[1], expected.m_nTricksWon[1]);
        for (int seat = 0; seat < 4; ++seat) {
            EXPECT_EQ(state.m_hands[seat].Format(), expected.m_hands[seat].Format()) << seat;
            EXPECT_EQ(state.m_hands[seat].m_nHCP, expected.m_hands[seat].m_nHCP) << seat;
        }
        for (int t = 0; t < 13; ++t) {
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(state.m_tricks[t].m_cards[k], expected.m_tricks[t].m_cards[k]) << t << " " << k;
            EXPECT_EQ(state.m_tricks[t].m_nWinner, expected.m_tricks[t].m_nWinner) << t;
            EXPECT_EQ(state.m_tricks[t].m_presence, expected.m_tricks[t].m_presence) << t;
        }
    }
}
