// The double-dummy commands and the play analysis on the real solver,
// checked against the outside oracle (tables, par, every-card answers and
// the double-dummy trace of real plays).

#include "DDATestSupport.h"

#include "engines/DDABatches.h"
#include "engines/Engines.h"
#include "engines/PlayAnalysisThread.h"
#include "model/PlayState.h"

#include <set>

namespace {

// The cards a solver answer marks: each listed card of the best score and
// its equivalent lower cards.
std::set<int> MarkedCards(int count, const int* suits, const int* ranks, const int* equals, const int* scores)
{
    std::set<int> cards;
    int best = -1;
    for (int k = 0; k < count; ++k)
        best = std::max(best, scores[k]);
    for (int k = 0; k < count; ++k) {
        if (scores[k] != best)
            continue;
        cards.insert(CardCode(suits[k], ranks[k] - 2));
        for (int r = 2; r <= 14; ++r)
            if ((static_cast<unsigned>(equals[k]) >> r) & 1u)
                cards.insert(CardCode(suits[k], r - 2));
    }
    return cards;
}

// The cards the play state marks among those the seat to play holds.
std::set<int> MarkedByPlayState(CPlayState& state)
{
    std::set<int> cards;
    const int seat = state.m_nNextPlayer;
    for (int card = 0; card < 52; ++card)
        if (state.m_hands[seat].HasCard(CardSuit(card), CardRank(card)) && state.IsCardOptimal(card))
            cards.insert(card);
    return cards;
}

// A board of the deal whose play has reached card n (the declarer sits
// before the leader, the contract is one of the play's strain).
QString PositionBoard(const CDdOracleDeal& deal, int number, int n)
{
    CDeal parsed;
    EXPECT_TRUE(parsed.Parse(deal.deal));
    const int declarer = (deal.leader + 3) % 4;
    QString text = QStringLiteral("[Board \"%1\"]\r\n[Dealer \"%2\"]\r\n[Vulnerable \"%3\"]\r\n[Deal \"%4\"]\r\n")
                       .arg(number)
                       .arg(QLatin1Char(kSeatLetters[deal.dealer]))
                       .arg(deal.VulnerableText(), deal.deal);
    text += QStringLiteral("[Declarer \"%1\"]\r\n[Contract \"1%2\"]\r\n")
                .arg(QLatin1Char(kSeatLetters[declarer]))
                .arg(deal.trump == 4 ? QStringLiteral("NT") : QString(QLatin1Char(kSuitLetters[deal.trump])));
    text += QStringLiteral("[Play \"%1\"]\r\n").arg(QLatin1Char(kSeatLetters[deal.leader]));
    // Each card in the column of the seat that holds it, rows of four.
    const int rows = (n + 3) / 4;
    std::vector<QString> cells(static_cast<std::size_t>(rows) * 4, QStringLiteral("-"));
    for (int i = 0; i < n; ++i) {
        const QString card = deal.play[i];
        const int suit = SuitIndexFromChar(card[0]);
        const int rank = RankFromChar(card[1]);
        int holder = -1;
        for (int seat = 0; seat < 4; ++seat)
            if (parsed.m_hands[seat].HasCard(suit, rank))
                holder = seat;
        EXPECT_GE(holder, 0);
        cells[static_cast<std::size_t>(i / 4 * 4 + (holder - deal.leader + 4) % 4)] = card;
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 4; ++c)
            text += cells[static_cast<std::size_t>(r * 4 + c)] + (c < 3 ? QStringLiteral(" ") : QStringLiteral("\r\n"));
    }
    return text + QStringLiteral("\r\n");
}

// The solver's own answer for the position after n cards of the play.
std::set<int> SolvePosition(const CDdOracleDeal& deal, int n)
{
    CDeal parsed;
    EXPECT_TRUE(parsed.Parse(deal.deal));
    int leader = deal.leader;
    ::deal dl{};
    dl.trump = deal.trump;
    // Walk the complete tricks: the winner leads the next one.
    const int complete = n / 4 * 4;
    auto holderOf = [&](int suit, int rank) {
        for (int seat = 0; seat < 4; ++seat)
            if (parsed.m_hands[seat].HasCard(suit, rank))
                return seat;
        return -1;
    };
    int trickLeader = leader;
    for (int t = 0; t < complete; t += 4) {
        int best = -1;
        int bestSuit = -1;
        int bestRank = -1;
        const int ledSuit = SuitIndexFromChar(deal.play[t][0]);
        for (int k = 0; k < 4; ++k) {
            const int suit = SuitIndexFromChar(deal.play[t + k][0]);
            const int rank = RankFromChar(deal.play[t + k][1]);
            const int seat = holderOf(suit, rank);
            const bool beats = best < 0 || (suit == bestSuit && rank > bestRank)
                || (suit == deal.trump && bestSuit != deal.trump);
            if (beats && (suit == ledSuit || suit == deal.trump)) {
                best = seat;
                bestSuit = suit;
                bestRank = rank;
            }
            parsed.m_hands[seat].RemoveCard(suit, rank);
        }
        trickLeader = best;
    }
    dl.first = trickLeader;
    for (int k = complete; k < n; ++k) {
        const int suit = SuitIndexFromChar(deal.play[k][0]);
        const int rank = RankFromChar(deal.play[k][1]);
        dl.currentTrickSuit[k - complete] = suit;
        dl.currentTrickRank[k - complete] = rank + 2;
        parsed.m_hands[holderOf(suit, rank)].RemoveCard(suit, rank);
    }
    for (int seat = 0; seat < 4; ++seat)
        for (int suit = 0; suit < 4; ++suit)
            dl.remainCards[seat][suit] = static_cast<unsigned>(parsed.m_hands[seat].m_suits[suit]) << 2;
    futureTricks result{};
    EXPECT_EQ(RealSolver().SolveBoard(dl, -1, 2, 1, &result), 1) << "line " << deal.line << " card " << n;
    // Solutions 2 lists the best cards only.
    std::vector<int> scores(static_cast<std::size_t>(result.cards), result.score[0]);
    return MarkedCards(result.cards, result.suit, result.rank, result.equals, scores.data());
}

class DDAOracleTest : public ::testing::Test
{
protected:
    DDAOracleTest() : solver(&RealSolver()), hostScope(host), enginesScope(engines), analysisScope(analysis) {}
    ~DDAOracleTest() override
    {
        analysis.Stop();
        CDDATableBatches::JoinAbandoned();
    }

    // Waits for the play state's answer to its current position.
    ::testing::AssertionResult Analysed(CPlayState& state)
    {
        state.IsCardOptimal(0);
        if (!PumpUntil([&] { return state.m_nAnalysisState != 0; }))
            return ::testing::AssertionFailure() << "no answer";
        if (state.m_nAnalysisState != 1)
            return ::testing::AssertionFailure() << "code " << state.m_nAnalysisState;
        return ::testing::AssertionSuccess();
    }

    ScopedDdsBackend solver;
    CFakeEngineHost host;
    ScopedEngineHost hostScope;
    CEngines engines;
    ScopedEngineServices enginesScope;
    CPlayAnalysisThread analysis;
    ScopedPlayAnalysis analysisScope;
};

} // namespace

// Every deal of the oracle through Double Dummy All Boards: its table and par
// as the oracle has them, one undo step. Meanwhile the play analysis of the
// board made current answers as the oracle's every-card answer says.
TEST_F(DDAOracleTest, AllBoardsGivesTheOraclesTablesAndParWhileThePlayIsAnalysed)
{
    const std::vector<CDdOracleDeal>& deals = DdOracleDeals();
    QString text = QStringLiteral("% PBN 2.1\r\n\r\n");
    for (std::size_t i = 0; i < deals.size(); ++i)
        text += PositionBoard(deals[i], static_cast<int>(i + 1), 0);
    CQuorvelDoc doc;
    doc.LoadDecodedText(text, QStringLiteral("list100.pbn"));
    ASSERT_EQ(doc.GetGameCount(), 100);
    const std::size_t undoBefore = doc.m_undo.size();

    // Each time the run moves on, the board it left is asked about; answers
    // that came back are checked.
    int checked = 0;
    std::vector<bool> seen(deals.size(), false);
    auto checkAnswered = [&] {
        for (int i = 0; i < doc.GetGameCount(); ++i) {
            CPlayState& state = *doc.GetGame(i)->GetPlayState();
            if (seen[static_cast<std::size_t>(i)] || state.m_nAnalysisState != 1)
                continue;
            const CDdOracleDeal& d = deals[static_cast<std::size_t>(i)];
            EXPECT_EQ(MarkedByPlayState(state), MarkedCards(d.futCards, d.futSuit, d.futRank, d.futEquals, d.futScore))
                << "line " << d.line;
            seen[static_cast<std::size_t>(i)] = true;
            ++checked;
        }
    };
    host.withUI = true;
    host.onBoardLine = [&](CAllBoardsDialog&, const QString&) {
        checkAnswered();
        // Every fifth board is enough to see the two share the solver.
        if (doc.m_pCurGame && doc.m_nCurGame % 5 == 0)
            doc.m_pCurGame->GetPlayState()->IsCardOptimal(0);
    };
    EXPECT_EQ(doc.DoubleDummyAllBoards(false), 1);
    PumpUntil([&] { return !analysis.IsPending(); });
    checkAnswered();
    EXPECT_GT(checked, 0);

    for (std::size_t i = 0; i < deals.size(); ++i) {
        const CPBNGame& game = *doc.GetGame(static_cast<int>(i));
        CDDA table;
        EXPECT_TRUE(game.ReadDoubleDummyTable(table)) << "line " << deals[i].line;
        EXPECT_EQ(table.FormatTricks(), OracleTable(deals[i]).FormatTricks()) << "line " << deals[i].line;
        int ns = 0;
        int ew = 0;
        EXPECT_TRUE(ReadOptimumScoreText(game.GetTagValue(TAG_OPTIMUMSCORE), ns, ew)) << "line " << deals[i].line;
        EXPECT_EQ(ns, deals[i].parNs) << "line " << deals[i].line;
        EXPECT_EQ(ew, deals[i].parEw) << "line " << deals[i].line;
    }
    EXPECT_EQ(doc.m_undo.size(), undoBefore + 1);
    ASSERT_FALSE(host.lastPositions.empty());
    EXPECT_EQ(host.lastPositions.back(), 100);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_TRUE(host.lastDetails.contains(QStringLiteral("DDS 2.9.0")));
}

// One board at a time through the DDS callback: strain jobs (version 1) and
// whole tables (version 2) give the oracle's tables.
TEST_F(DDAOracleTest, StartSolvesEachBoardInBothVersions)
{
    const std::vector<CDdOracleDeal> deals = OracleDeals(10);
    for (const int version : {1, 2}) {
        const CScopedSolverVersion scoped(version);
        CQuorvelDoc doc;
        doc.LoadDecodedText(OracleDocumentText(deals), QStringLiteral("list10.pbn"));
        ASSERT_EQ(doc.GetGameCount(), 10);
        for (int i = 0; i < 10; ++i) {
            doc.SetCurrentBoard(i, SCB_SELECT);
            CDDASession session(&doc);
            EXPECT_EQ(session.m_nSolverVersion, version);
            EXPECT_EQ(CDDASession::Start(&session), 0);
            EXPECT_EQ(session.m_dda.FormatTricks(), OracleTable(deals[static_cast<std::size_t>(i)]).FormatTricks())
                << "version " << version << " line " << deals[static_cast<std::size_t>(i)].line;
            EXPECT_EQ(session.m_strEngineName + QLatin1Char(' ') + session.m_strEngineVersion, QStringLiteral("DDS 2.9.0"));
        }
    }
}

// At each opening lead the marked cards are the solver's best cards.
TEST_F(DDAOracleTest, OpeningLeadMarksAreTheBestCards)
{
    const std::vector<CDdOracleDeal>& deals = DdOracleDeals();
    QString text = QStringLiteral("% PBN 2.1\r\n\r\n");
    for (std::size_t i = 0; i < deals.size(); ++i)
        text += PositionBoard(deals[i], static_cast<int>(i + 1), 0);
    CQuorvelDoc doc;
    doc.LoadDecodedText(text, QStringLiteral("leads.pbn"));
    ASSERT_EQ(doc.GetGameCount(), 100);
    for (int i = 0; i < 100; ++i) {
        const CDdOracleDeal& d = deals[static_cast<std::size_t>(i)];
        ASSERT_TRUE(d.hasFut) << "line " << d.line;
        doc.SetCurrentBoard(i, SCB_SELECT);
        CPlayState& state = *doc.m_pCurGame->GetPlayState();
        ASSERT_EQ(state.m_nNextPlayer, d.leader) << "line " << d.line;
        ASSERT_TRUE(Analysed(state)) << "line " << d.line;
        EXPECT_EQ(MarkedByPlayState(state), MarkedCards(d.futCards, d.futSuit, d.futRank, d.futEquals, d.futScore))
            << "line " << d.line;
    }
}

// Through every position of real plays the marks equal the solver's own
// answer, and the card played is marked exactly when the double-dummy
// result stays.
TEST_F(DDAOracleTest, PlayPositionsMarkTheSolversCardsAndTheTraceAgrees)
{
    const std::vector<CDdOracleDeal> deals = OracleDeals(10);
    for (const CDdOracleDeal& d : deals) {
        QString text = QStringLiteral("% PBN 2.1\r\n\r\n");
        for (int n = 0; n < d.play.size(); ++n)
            text += PositionBoard(d, n + 1, n);
        CQuorvelDoc doc;
        doc.LoadDecodedText(text, QStringLiteral("positions.pbn"));
        ASSERT_EQ(doc.GetGameCount(), d.play.size());
        for (int n = 0; n < d.play.size(); ++n) {
            doc.SetCurrentBoard(n, SCB_SELECT);
            CPlayState& state = *doc.m_pCurGame->GetPlayState();
            ASSERT_TRUE(Analysed(state)) << "line " << d.line << " card " << n;
            const std::set<int> marked = MarkedByPlayState(state);
            EXPECT_EQ(marked, SolvePosition(d, n)) << "line " << d.line << " card " << n;
            if (static_cast<std::size_t>(n + 1) < d.trace.size()) {
                const int played = CardCode(SuitIndexFromChar(d.play[n][0]), RankFromChar(d.play[n][1]));
                const bool kept = d.trace[static_cast<std::size_t>(n + 1)] == d.trace[static_cast<std::size_t>(n)];
                EXPECT_EQ(marked.count(played) == 1, kept) << "line " << d.line << " card " << n;
            }
        }
    }
}
