#include "engines/DDACommands.h"

#include "document/QuorvelDoc.h"
#include "engines/DDABatches.h"
#include "engines/DDADialog.h"
#include "engines/DDASession.h"
#include "engines/EngineHost.h"
#include "model/TextStore.h"
#include "platform/Format.h"

namespace {

// Update hint of a changed double-dummy table.
constexpr unsigned kHintDoubleDummy = 4;


// The run of one board whose table the batches solved ahead: the run's
// status, then the table as a delivered job would store it.
void StartFromBatch(CDDASession& session, CDDATableBatches& batches, int k, const DdsBackend& backend)
{
    session.m_dda.Clear();
    session.m_strEngineName = backend.GetName();
    session.m_strEngineVersion = backend.GetVersionText();
    session.ShowStatus();
    if (!batches.WaitFor(k, session.m_pKeepRunning))
        return;     // cancelled: the call in flight is dropped
    CDDAJob job(session, batches.GetDeal(k), -1);
    job.m_nReturn[0] = batches.GetReturn(k);
    if (job.m_nReturn[0] == 1) {
        const CDDATableBatches::CTable& table = batches.GetTable(k);
        for (int strain = 0; strain < 5; ++strain)
            for (int seat = 0; seat < 4; ++seat)
                job.m_table[strain][seat] = static_cast<std::uint8_t>(table[static_cast<std::size_t>(strain)][static_cast<std::size_t>(seat)]);
    }
    job.Deliver();
}

} // namespace

void CDDACommands::OnBoardDoubleDummy(CQuorvelDoc& doc)
{
    CPBNGame* game = doc.m_pCurGame;
    if (!game || !game->IsDealValid())
        return;
    CDDASession session(&doc);
    CDDADialog dialog;
    CDDA stored;
    game->ReadDoubleDummyTable(stored);
    dialog.m_dda = stored;
    session.m_pDialog = &dialog;
    dialog.Create(session.m_strEngineFolder, &CDDASession::Start, &session);
    const int result = dialog.WaitWhileBusy();
    session.m_pDialog = nullptr;
    if (result != 1)
        return;
    // The board the dialog was opened on is still the current one: the
    // dialog kept the main window disabled.
    const bool store = DDATablesDiffer(dialog.m_dda, stored) || game->ComputePar(dialog.m_dda, nullptr, nullptr);
    if (!store)
        return;
    CTextStore snapshot;
    doc.MakeSnapshot(snapshot, QStringLiteral("Double Dummy"), CQuorvelDoc::SNAP_BOARD, doc.m_nCurGame);
    doc.PushUndo(snapshot);
    game->SetDoubleDummy(&dialog.m_dda);
    doc.SetModifiedFlag();
    doc.InvalidateGameLayout(*game);
    CViewHost::Current().UpdateAllViews(doc, kHintDoubleDummy);
}

int CDDACommands::DoubleDummyAllBoards(CQuorvelDoc& doc, bool allBoards)
{
    CEngineHost& host = CEngineHost::Current();
    const int count = doc.GetGameCount();
    CTextStore snapshot;
    doc.MakeSnapshot(snapshot, QStringLiteral("Double Dummy All Boards"), CQuorvelDoc::SNAP_DOCUMENT, doc.m_nCurGame);
    doc.BuildBoardLabels(false, true);

    CAllBoardsDialog dialog;
    dialog.Create();
    dialog.SetRange(0, count);
    dialog.SetStatusText(QString());
    dialog.SetText(QString());
    const bool hidden = host.IsHidden();
    const bool noUI = host.IsWithoutUserInterface();
    if (!hidden && !noUI)
        dialog.Show();
    const std::int64_t start = SteadyMilliseconds();

    // Whole tables are solved ahead of the loop, many deals a call; the loop
    // takes them in its own order.
    const bool tables = GetSolverVersion() >= 2;
    DdsBackend* backend = nullptr;
    std::vector<int> batchIndex(static_cast<std::size_t>(count), -1);
    std::unique_ptr<CDDATableBatches> batches;
    if (tables) {
        std::vector<QString> deals;
        for (int i = 0; i < count; ++i) {
            CPBNGame* game = doc.GetGame(i);
            CDDA stored;
            if (!game->IsDealValid() || (!allBoards && game->ReadDoubleDummyTable(stored)))
                continue;
            batchIndex[static_cast<std::size_t>(i)] = static_cast<int>(deals.size());
            deals.push_back(game->GetTagValue(TAG_DEAL));
        }
        // The solver is loaded only when there is something to solve; one
        // that cannot be loaded is reported by the first board's session.
        if (!deals.empty())
            backend = DdsBackend::Ready();
        if (backend) {
            batches = std::make_unique<CDDATableBatches>(*backend, std::move(deals));
            batches->Start();
        }
    }

    bool solverReported = false;
    bool cancelled = false;
    bool failed = false;
    bool changed = false;
    QString engineName;
    QString engineVersion;
    for (int i = 0; i < count; ++i) {
        if (dialog.m_nGoOn.load() == 0) {
            cancelled = true;
            break;
        }
        CPBNGame* game = doc.GetGame(i);
        QString label;
        doc.GetBoardLabel(label, i);
        dialog.SetStatusText(FormatString("Board %s (%d of %d)", label, i + 1, count));
        CDDASession session(&doc);
        session.m_pStatusWindow = &dialog;
        session.m_pKeepRunning = &dialog.m_nGoOn;
        session.m_pbSolverReported = &solverReported;
        if (game->IsDealValid()) {
            CDDA stored;
            const bool complete = game->ReadDoubleDummyTable(stored);
            if (allBoards || !complete) {
                if (hidden && !noUI)
                    dialog.Show();
                doc.SetCurrentBoard(i, SCB_NAVIGATE, 0x40000);
                const int k = batchIndex[static_cast<std::size_t>(i)];
                if (batches && k >= 0 && batches->GetDeal(k) == game->GetTagValue(TAG_DEAL))
                    StartFromBatch(session, *batches, k, *backend);
                else
                    CDDASession::Start(&session);
                engineName = session.m_strEngineName;
                engineVersion = session.m_strEngineVersion;
                if (dialog.m_nGoOn.load() == 0) {
                    cancelled = true;
                    break;
                }
                if (session.m_dda.IsComplete()) {
                    if (game->SetDoubleDummy(&session.m_dda)) {
                        doc.SetModifiedFlag();
                        CViewHost::Current().UpdateAllViews(doc, kHintDoubleDummy);
                        changed = true;
                    }
                } else {
                    // The solver is missing or could not solve the deal:
                    // the board keeps what it had, and the run has failed.
                    failed = true;
                }
            }
        }
        dialog.SetPos(i + 1);
    }
    // A call still in flight is dropped, not waited for.
    batches.reset();

    FormatElapsedTime(FormatString("%s %s Solve Time", engineName, engineVersion).trimmed(), start,
                      SteadyMilliseconds());
    if (changed)
        doc.PushUndo(snapshot);
    if (!cancelled && !hidden && !noUI)
        host.NoticeBeep();
    return cancelled || failed ? 0 : 1;
}

bool DDATablesDiffer(const CDDA& a, const CDDA& b)
{
    for (int seat = 0; seat < 4; ++seat)
        for (int strain = 0; strain < 5; ++strain)
            if (a.GetTricks(seat, strain) != b.GetTricks(seat, strain))
                return true;
    return false;
}
