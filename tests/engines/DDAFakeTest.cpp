// The double-dummy runs, commands and play analysis on a scripted solver:
// failures, a missing solver, cancels, skips, the dialog's buttons, stale
// and misdirected analysis answers, and the solver's concurrency rules.

#include "DDATestSupport.h"

#include "engines/DDABatches.h"
#include "engines/Engines.h"
#include "engines/PlayAnalysisThread.h"
#include "model/PlayState.h"

namespace {

// Runs a step once the dialog is not calculating (its buttons are enabled).
void WhenIdle(CDDADialog& dialog, std::function<void()> step)
{
    Later([&dialog, step] {
        if (dialog.m_nBusy)
            WhenIdle(dialog, step);
        else
            step();
    });
}

QStringList Texts(const CRecordingReporter& reporter)
{
    QStringList texts;
    for (const CRecordingReporter::Message& message : reporter.messages)
        texts.append(message.text);
    return texts;
}

class DDAFakeTest : public ::testing::Test
{
protected:
    DDAFakeTest() : hostScope(host), enginesScope(engines) {}
    ~DDAFakeTest() override
    {
        fake.tableGate.Open();
        fake.solveGate.Open();
        CDDATableBatches::JoinAbandoned();
    }

    // A document of the first n oracle deals, whose tables the fake knows.
    void Load(std::size_t n)
    {
        deals = OracleDeals(n);
        for (const CDdOracleDeal& d : deals)
            fake.AddTable(d.deal, d.tricks);
        doc.LoadDecodedText(OracleDocumentText(deals), QStringLiteral("fake.pbn"));
        ASSERT_EQ(static_cast<std::size_t>(doc.GetGameCount()), n);
    }
    QString Stored(int i) { return doc.GetGame(i)->GetTagValue(TAG_DOUBLEDUMMYTRICKS); }
    QString Oracle(int i) { return OracleTable(deals[static_cast<std::size_t>(i)]).FormatTricks(); }

    CFakeDdsBackend fake;
    CFakeEngineHost host;
    ScopedEngineHost hostScope;
    CEngines engines;
    ScopedEngineServices enginesScope;
    CRecordingReporter reporter;
    CQuorvelDoc doc;
    std::vector<CDdOracleDeal> deals;
};

} // namespace

// Table calls run alone; each solve holds a thread index nobody else holds;
// a waiting table call is not overtaken by later solves.
TEST(DdsBackendScheduling, TableCallsRunAloneAndSolvesHoldTheirOwnIndex)
{
    CFakeDdsBackend fake(3);
    const std::vector<CDdOracleDeal> deals = OracleDeals(1);
    unsigned masks[4][4];
    ASSERT_TRUE(ConvertDeal(deals[0].deal, masks));
    deal dl{};
    std::memcpy(dl.remainCards, masks, sizeof masks);
    ddTableDeal tableDeal;
    std::memcpy(tableDeal.cards, masks, sizeof masks);

    // Three solves hold every index; a table call waits behind them, and a
    // fourth solve waits behind the table call.
    fake.solveGate.Close();
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&] {
            futureTricks result;
            fake.SolveBoard(dl, -1, 1, 1, &result);
        });
    ASSERT_TRUE(fake.solveGate.WaitArrived(3));
    std::atomic<bool> tableDone{false};
    threads.emplace_back([&] {
        ddTableResults result;
        fake.CalcDDtable(tableDeal, &result);
        tableDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::atomic<bool> lateSolveDone{false};
    threads.emplace_back([&] {
        futureTricks result;
        fake.SolveBoard(dl, -1, 1, 1, &result);
        lateSolveDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(fake.tableCalls.load(), 0);
    EXPECT_EQ(fake.solveGate.Arrived(), 3);
    fake.tableGate.Close();
    fake.solveGate.Open();
    // The table call runs before the late solve, alone.
    ASSERT_TRUE(fake.tableGate.WaitArrived(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(lateSolveDone.load());
    fake.tableGate.Open();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(tableDone.load());
    EXPECT_TRUE(lateSolveDone.load());
    EXPECT_FALSE(fake.overlap.load());
    EXPECT_EQ(fake.solveCalls.load(), 4);
}

// Without a solver: reported once for the whole run, as the library not
// found; nothing changes and the run fails.
TEST_F(DDAFakeTest, AMissingSolverIsReportedOnceAndFailsTheRun)
{
    Load(3);
    for (const int version : {1, 2}) {
        const CScopedSolverVersion scoped(version);
        reporter.messages.clear();
        EXPECT_EQ(doc.DoubleDummyAllBoards(false), 0);
        EXPECT_EQ(Texts(reporter), QStringList{QStringLiteral("libdds was not found.")});
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Stored(i), QString());
        EXPECT_TRUE(doc.m_undo.empty());
        EXPECT_FALSE(doc.IsModified());
    }
}

// A solver library that cannot be loaded (absent, or without the solver's
// entry points) is reported once, by name and with the reason; the run
// fails and changes nothing, and the backend's own calls fail.
TEST_F(DDAFakeTest, ASolverLibraryThatCannotBeLoadedIsReportedByName)
{
    Load(3);
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"libqv-no-such-solver.so.0", "cannot open shared object file"},
        {"libm.so.6", "it has no SetMaxThreads."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::unique_ptr<LibDdsBackend> library = LibDdsBackend::Create(c.file);
        const ScopedDdsBackend installed(library.get());
        for (const int version : {1, 2}) {
            const CScopedSolverVersion scoped(version);
            reporter.messages.clear();
            EXPECT_EQ(doc.DoubleDummyAllBoards(false), 0);
            const QStringList texts = Texts(reporter);
            ASSERT_EQ(texts.size(), 1);
            EXPECT_TRUE(texts[0].startsWith(
                QStringLiteral("The double-dummy solver library %1 could not be loaded: ").arg(QLatin1String(c.file))))
                << texts[0].toStdString();
            EXPECT_TRUE(texts[0].contains(QLatin1String(c.reason))) << texts[0].toStdString();
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(Stored(i), QString());
            EXPECT_TRUE(doc.m_undo.empty());
            EXPECT_FALSE(doc.IsModified());
        }
        EXPECT_EQ(DdsBackend::Ready(), nullptr);
        ddTableDeal tableDeal{};
        ddTableResults result{};
        EXPECT_EQ(library->CalcDDtable(tableDeal, &result), RETURN_UNKNOWN_FAULT);
    }
}

// A deal the solver refuses keeps its board as it was and fails the run;
// the other boards get their tables. A strain that fails leaves only its
// own entries unknown.
TEST_F(DDAFakeTest, AFailedSolveLeavesItsEntriesUnknown)
{
    const ScopedDdsBackend solver(&fake);
    Load(4);
    fake.FailDeal(deals[1].deal, -4);
    EXPECT_EQ(doc.DoubleDummyAllBoards(false), 0);
    EXPECT_EQ(Stored(0), Oracle(0));
    EXPECT_EQ(Stored(1), QString());
    EXPECT_EQ(Stored(2), Oracle(2));
    EXPECT_EQ(Stored(3), Oracle(3));
    EXPECT_EQ(doc.m_undo.size(), 1u);

    // Version 1: diamonds fail for every declarer.
    const CScopedSolverVersion scoped(1);
    fake.solve = [&](const deal& dl, int, futureTricks* result) {
        if (dl.trump == 2)
            return -12;
        result->cards = 1;
        result->score[0] = 6;
        return 1;
    };
    doc.SetCurrentBoard(2, SCB_SELECT);
    CDDASession session(&doc);
    CDDASession::Start(&session);
    for (int seat = 0; seat < 4; ++seat)
        for (int strain = 0; strain < 5; ++strain)
            EXPECT_EQ(session.m_dda.GetTricks(seat, strain), strain == 2 ? CDDA::UNKNOWN : 7) << seat << strain;
}

// Complete tables are passed over; with all boards asked (Shift) every board
// is solved again. A run that changes nothing pushes no undo step.
TEST_F(DDAFakeTest, CompleteTablesAreSkippedUnlessAllBoardsAreAsked)
{
    const ScopedDdsBackend solver(&fake);
    Load(3);
    EXPECT_EQ(doc.DoubleDummyAllBoards(false), 1);
    EXPECT_EQ(doc.m_undo.size(), 1u);
    const int calls = fake.allTablesCalls.load();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fake.allTablesSizes, std::vector<int>{3});

    EXPECT_EQ(doc.DoubleDummyAllBoards(false), 1);
    EXPECT_EQ(fake.allTablesCalls.load() + fake.tableCalls.load(), calls);
    EXPECT_EQ(doc.m_undo.size(), 1u);

    EXPECT_EQ(doc.DoubleDummyAllBoards(true), 1);
    EXPECT_EQ(fake.allTablesCalls.load(), calls + 1);
    EXPECT_EQ(doc.m_undo.size(), 1u);     // the same tables: nothing changed
}

// Deals go to the solver 40 at a time, in board order, boards without a
// valid deal left out.
TEST_F(DDAFakeTest, TablesAreSolvedInCallsOfUpToForty)
{
    const ScopedDdsBackend solver(&fake);
    std::vector<CDdOracleDeal> many = OracleDeals(100);
    many.resize(85);
    deals = many;
    for (const CDdOracleDeal& d : deals)
        fake.AddTable(d.deal, d.tricks);
    QString text = OracleDocumentText(deals);
    text += QStringLiteral("[Board \"86\"]\r\n[Deal \"N:AKQ.. - - -\"]\r\n\r\n");
    doc.LoadDecodedText(text, QStringLiteral("many.pbn"));
    ASSERT_EQ(doc.GetGameCount(), 86);
    EXPECT_EQ(doc.DoubleDummyAllBoards(false), 1);
    EXPECT_EQ(fake.allTablesSizes, (std::vector<int>{40, 40, 5}));
    EXPECT_EQ(fake.tableCalls.load(), 0);
    for (int i = 0; i < 85; ++i)
        EXPECT_EQ(Stored(i), Oracle(i)) << i;
    EXPECT_EQ(Stored(85), QString());
}

// Cancel ends the run after the board in progress: the call in flight is
// dropped without waiting for it, nothing of it is stored, no beep.
TEST_F(DDAFakeTest, CancelDropsTheCallInFlight)
{
    const ScopedDdsBackend solver(&fake);
    Load(3);
    host.withUI = true;
    fake.tableGate.Close();
    host.onBoardLine = [&](CAllBoardsDialog& dialog, const QString& line) {
        if (line.startsWith(QStringLiteral("Board 1 ")))
            Later([&] {
                EXPECT_TRUE(fake.tableGate.WaitArrived(1));
                dialog.OnCancel();
            });
    };
    EXPECT_EQ(doc.DoubleDummyAllBoards(false), 0);
    EXPECT_EQ(fake.allTablesCalls.load(), 0);   // still held at the gate
    EXPECT_EQ(host.beeps, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Stored(i), QString());
    EXPECT_TRUE(doc.m_undo.empty());
    fake.tableGate.Open();
    CDDATableBatches::JoinAbandoned();

    // Version 1: the boards solved before the cancel keep their tables.
    const CScopedSolverVersion scoped(1);
    host.onBoardLine = [&](CAllBoardsDialog& dialog, const QString& line) {
        if (line.startsWith(QStringLiteral("Board 2 ")))
            dialog.OnCancel();
    };
    EXPECT_EQ(doc.DoubleDummyAllBoards(false), 0);
    EXPECT_EQ(Stored(0), Oracle(0));
    EXPECT_EQ(Stored(1), QString());
    EXPECT_EQ(doc.m_undo.size(), 1u);
}

// The dialog: a complete stored table is shown without calculating and OK
// stores nothing unless the optimum score is stale; Clear then OK removes
// the board's double-dummy data; without a window the command is cancelled.
TEST_F(DDAFakeTest, TheDialogStoresOnlyWhatChanged)
{
    const ScopedDdsBackend solver(&fake);
    Load(1);
    doc.SetCurrentBoard(0, SCB_SELECT);

    // No user interface: cancelled, nothing solved.
    doc.OnBoardDoubleDummy();
    EXPECT_EQ(fake.tableCalls.load(), 0);
    EXPECT_EQ(Stored(0), QString());

    host.withUI = true;
    host.onDDAShown = [&](CDDADialog& dialog, CFakeDDAWindow&) { WhenIdle(dialog, [&] { dialog.OnOK(); }); };
    doc.OnBoardDoubleDummy();
    EXPECT_EQ(fake.tableCalls.load(), 1);
    EXPECT_EQ(Stored(0), Oracle(0));
    ASSERT_EQ(doc.m_undo.size(), 1u);
    EXPECT_EQ(doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Double Dummy"));
    EXPECT_EQ(host.lastStatus.left(20), QStringLiteral("Fake 1.0 Solve Time "));
    EXPECT_EQ(host.lastGrid, CDDADialog::GridText(OracleTable(deals[0])));
    EXPECT_FALSE(host.lastPar.isEmpty());

    // Complete: no calculation, OK stores nothing.
    doc.OnBoardDoubleDummy();
    EXPECT_EQ(fake.tableCalls.load(), 1);
    EXPECT_EQ(doc.m_undo.size(), 1u);

    // A stale optimum score is stored again.
    doc.GetGame(0)->SetTagValue(TAG_OPTIMUMSCORE, QStringLiteral("NS 9999"), true);
    doc.OnBoardDoubleDummy();
    EXPECT_EQ(fake.tableCalls.load(), 1);
    EXPECT_EQ(doc.m_undo.size(), 2u);
    EXPECT_NE(doc.GetGame(0)->GetTagValue(TAG_OPTIMUMSCORE), QStringLiteral("NS 9999"));

    // Clear, then OK: the table and the optimum score go.
    host.onDDAShown = [&](CDDADialog& dialog, CFakeDDAWindow&) {
        WhenIdle(dialog, [&] {
            dialog.OnClear();
            dialog.OnOK();
        });
    };
    doc.OnBoardDoubleDummy();
    EXPECT_EQ(Stored(0), QString());
    EXPECT_EQ(doc.GetGame(0)->GetTagValue(TAG_OPTIMUMSCORE), QString());
    EXPECT_EQ(doc.m_undo.size(), 3u);

    // Cancel pressed during a calculation ends the dialog when it returns;
    // nothing is stored.
    fake.tableGate.Close();
    host.onDDAShown = [&](CDDADialog& dialog, CFakeDDAWindow&) {
        Later([&] {
            EXPECT_EQ(dialog.m_nBusy, 1);
            dialog.OnOK();      // disabled while busy
            dialog.OnCancel();
            fake.tableGate.Open();
        });
    };
    doc.OnBoardDoubleDummy();
    EXPECT_EQ(Stored(0), QString());
    EXPECT_EQ(doc.m_undo.size(), 3u);
}

// The grid and the elapsed-time forms.
TEST(DDADialogText, GridAndElapsedTime)
{
    CDDA table;
    table.ParseTricks(QStringLiteral("9a8b7c6d54321076abcd"));
    EXPECT_EQ(CDDADialog::GridText(table),
              QStringLiteral("N  9 10  8 11  7\r\nS 12  6 13  5  4\r\nE  3  2  1  0  7\r\nW  6 10 11 12 13\r\n"));
    table.SetTricks(0, 4, 255);
    EXPECT_TRUE(CDDADialog::GridText(table).startsWith(QStringLiteral("N  - 10")));
    EXPECT_EQ(FormatElapsedTime(QStringLiteral("X Solve Time"), 0, 8500), QStringLiteral("X Solve Time 8.500"));
    EXPECT_EQ(FormatElapsedTime(QStringLiteral("X"), 0, 9500), QStringLiteral("X 9.500"));
    EXPECT_EQ(FormatElapsedTime(QStringLiteral("X"), 0, 10000), QStringLiteral("X 0:10"));
    EXPECT_EQ(FormatElapsedTime(QStringLiteral("X"), 0, 75000), QStringLiteral("X 1:15"));
    EXPECT_EQ(FormatElapsedTime(QStringLiteral("X"), 0, 3725000), QStringLiteral("X 1:02:05"));
}

namespace {

// A play analysis on the scripted solver, over boards at their opening lead.
class PlayAnalysisFakeTest : public DDAFakeTest
{
protected:
    PlayAnalysisFakeTest() : solver(&fake), analysisScope(analysis)
    {
        // Each answer names its call in the node count.
        fake.solve = [this](const deal& dl, int solutions, futureTricks* result) {
            EXPECT_EQ(solutions, 2);
            result->nodes = ++answers;
            result->cards = 1;
            // The first card of the leader's longest... any held card.
            for (int suit = 0; suit < 4; ++suit)
                for (int rank = 14; rank >= 2; --rank)
                    if (result->cards == 1 && result->rank[0] == 0 && (dl.remainCards[dl.first][suit] >> rank) & 1u) {
                        result->suit[0] = suit;
                        result->rank[0] = rank;
                    }
            return 1;
        };
        deals = OracleDeals(2);
        QString text = QStringLiteral("% PBN 2.1\r\n\r\n");
        for (int i = 0; i < 2; ++i)
            text += QStringLiteral("[Board \"%1\"]\r\n[Deal \"%2\"]\r\n[Declarer \"S\"]\r\n[Contract \"4H\"]\r\n"
                                   "[Play \"W\"]\r\n\r\n")
                        .arg(i + 1)
                        .arg(deals[static_cast<std::size_t>(i)].deal);
        doc.LoadDecodedText(text, QStringLiteral("play.pbn"));
        doc.SetCurrentBoard(0, SCB_SELECT);
    }
    ~PlayAnalysisFakeTest() override
    {
        fake.solveGate.Open();
        analysis.Stop();
    }
    CPlayState& State(int i) { return *doc.GetGame(i)->GetPlayState(); }

    ScopedDdsBackend solver;
    CPlayAnalysisThread analysis;
    ScopedPlayAnalysis analysisScope;
    std::atomic<int> answers{0};
};

} // namespace

TEST_F(PlayAnalysisFakeTest, AnAnswerMarksItsCardsAndRepaintsThem)
{
    CPlayState& state = State(0);
    ASSERT_EQ(state.m_nNextPlayer, 3);
    state.IsCardOptimal(0);
    EXPECT_TRUE(analysis.IsPending());
    EXPECT_FALSE(state.StartAnalysis());    // one request at a time
    ASSERT_TRUE(PumpUntil([&] { return state.m_nAnalysisState != 0; }));
    EXPECT_EQ(state.m_nAnalysisState, 1);
    EXPECT_FALSE(analysis.IsPending());
    const int card = CardCode(state.m_solverResult.m_suit[0], state.m_solverResult.m_rank[0] - 2);
    EXPECT_TRUE(state.IsCardOptimal(card));
    EXPECT_EQ(host.invalidated, std::vector<int>{card});
    EXPECT_EQ(fake.solveCalls.load(), 1);

    // A contract of Pass asks for nothing.
    doc.GetGame(1)->SetTagValue(TAG_CONTRACT, QStringLiteral("Pass"), true);
    doc.SetCurrentBoard(1, SCB_SELECT);
    State(1).ParsePlay();
    EXPECT_FALSE(State(1).StartAnalysis());
    EXPECT_FALSE(analysis.IsPending());
}

// An answer for a position the play has left is dropped, and the position
// now shown is solved right after.
TEST_F(PlayAnalysisFakeTest, AStaleAnswerIsDroppedAndTheNewPositionSolved)
{
    CPlayState& state = State(0);
    fake.solveGate.Close();
    state.IsCardOptimal(0);
    ASSERT_TRUE(fake.solveGate.WaitArrived(1));
    state.ParsePlay();      // the play changed while the old position is solved
    fake.solveGate.Open();
    ASSERT_TRUE(PumpUntil([&] { return state.m_nAnalysisState != 0; }));
    EXPECT_EQ(fake.solveCalls.load(), 2);
    EXPECT_EQ(state.m_solverResult.m_nNodes, 2);
    EXPECT_FALSE(analysis.IsPending());
}

// An answer that arrives after another board became current goes to no
// board: the new board's position is asked for, and the first board's
// state stays unanswered.
TEST_F(PlayAnalysisFakeTest, AnAnswerForAnotherBoardIsNotAppliedAndFreesTheSlot)
{
    fake.solveGate.Close();
    State(0).IsCardOptimal(0);
    ASSERT_TRUE(fake.solveGate.WaitArrived(1));
    doc.SetCurrentBoard(1, SCB_SELECT);
    CPlayState& second = State(1);
    fake.solveGate.Open();
    ASSERT_TRUE(PumpUntil([&] { return second.m_nAnalysisState != 0; }));
    EXPECT_EQ(second.m_solverResult.m_nNodes, 2);
    EXPECT_EQ(State(0).m_nAnalysisState, 0);
    EXPECT_FALSE(analysis.IsPending());
}

// Stop joins the thread while its answer waits for delivery: the answer is
// dropped, the slot emptied, and the next request starts a new thread.
TEST_F(PlayAnalysisFakeTest, StopWhileAnAnswerWaitsForDelivery)
{
    CPlayState& state = State(0);
    state.IsCardOptimal(0);
    // Not delivered yet: no events have been dispatched since.
    while (analysis.GetSolvedCount() < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    analysis.Stop();
    EXPECT_FALSE(analysis.IsPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(state.m_nAnalysisState, 0);
    EXPECT_TRUE(state.StartAnalysis());
    ASSERT_TRUE(PumpUntil([&] { return state.m_nAnalysisState != 0; }));
    EXPECT_EQ(state.m_nAnalysisState, 1);
}

// A table call holds the solver: the analysis waits for it and answers
// after it.
TEST_F(PlayAnalysisFakeTest, TheAnalysisWaitsForATableCall)
{
    unsigned masks[4][4];
    ASSERT_TRUE(ConvertDeal(deals[0].deal, masks));
    ddTableDeal tableDeal;
    std::memcpy(tableDeal.cards, masks, sizeof masks);
    fake.tableGate.Close();
    std::thread table([&] {
        ddTableResults result;
        fake.CalcDDtable(tableDeal, &result);
    });
    ASSERT_TRUE(fake.tableGate.WaitArrived(1));
    CPlayState& state = State(0);
    state.IsCardOptimal(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.solveCalls.load(), 0);
    EXPECT_EQ(state.m_nAnalysisState, 0);
    fake.tableGate.Open();
    table.join();
    ASSERT_TRUE(PumpUntil([&] { return state.m_nAnalysisState != 0; }));
    EXPECT_EQ(state.m_nAnalysisState, 1);
    EXPECT_FALSE(fake.overlap.load());
}

// Without a solver the play shows no marks and nothing is reported; the
// slot is free again.
TEST_F(PlayAnalysisFakeTest, WithoutASolverNothingIsMarked)
{
    const ScopedDdsBackend none(nullptr);
    CPlayState& state = State(0);
    state.IsCardOptimal(0);
    ASSERT_TRUE(PumpUntil([&] { return state.m_nAnalysisState != 0; }));
    EXPECT_NE(state.m_nAnalysisState, 1);
    EXPECT_FALSE(state.IsCardOptimal(0));
    EXPECT_TRUE(Texts(reporter).isEmpty());
    EXPECT_FALSE(analysis.IsPending());
}
