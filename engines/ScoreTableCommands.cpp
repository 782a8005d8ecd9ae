/*
 * Runs three document commands on score tables. The two that edit take a snapshot before touching
 * anything and push it as an undo step only once a change is certain; they then clear
 * DF_ST_ANALYZED, set the modified flag and update the views. The third takes no snapshot and
 * moves the current board along as it validates.
 */
#include "engines/ScoreTableCommands.h"

#include "document/FrameHost.h"
#include "document/QuorvelDoc.h"
#include "document/ViewHost.h"
#include "engines/ScoreDialogs.h"
#include "engines/ScoreImport.h"
#include "platform/Reporter.h"

namespace {

// The editor state of the document for the lifetime of a dialog: set while
// it runs, cleared on every way out, the validation report's buttons
// refreshed both times.
class CEditorOpen
{
public:
    explicit CEditorOpen(CQuorvelDoc& doc) : m_doc(doc)
    {
        m_doc.m_dwDocFlags |= DF_EDITING_BOARD;
        CFrameHost::Current().UpdateCommandStates();
    }
    ~CEditorOpen()
    {
        m_doc.m_dwDocFlags &= ~std::uint32_t(DF_EDITING_BOARD);
        CFrameHost::Current().UpdateCommandStates();
    }
    // A copy's destructor would clear the flag while the dialog still runs.
    CEditorOpen(const CEditorOpen&) = delete;
    CEditorOpen& operator=(const CEditorOpen&) = delete;

private:
    CQuorvelDoc& m_doc;
};

} // namespace

void RunScoreTableCommand(CQuorvelDoc& doc)
{
    if (!doc.m_pCurGame)
        return;
    CTextStore snapshot;
    // Taken before the dialog can edit the board; on Cancel or without a change it is simply
    // dropped.
    doc.MakeSnapshot(snapshot, QStringLiteral("Score Table"), CQuorvelDoc::SNAP_BOARD, doc.m_nCurGame);
    CScoreTableDialog dialog(doc);
    int answer = IDCANCEL;
    {
        // The inner block ends the editing state before the undo step, view update and validation
        // below; the early return on a failed Init clears it too.
        CEditorOpen open(doc);
        if (!dialog.Init())
            return;
        answer = CScoreDialogHost::Current().RunScoreTableDialog(dialog);
    }
    if (answer != IDOK || !dialog.m_bModified)
        return;
    doc.PushUndo(snapshot);
    doc.m_dwDocFlags &= ~DF_ST_ANALYZED;
    doc.SetModifiedFlag();
    CViewHost::Current().UpdateAllViews(doc, 0);
    doc.ValidateBoard(doc.m_pCurGame, CQuorvelDoc::VAL_AUTO);
}

bool RemoveRecapAndScoreTables(CQuorvelDoc& doc)
{
    if (doc.GetGameCount() == 0)
        return false;
    CTextStore snapshot;
    doc.MakeSnapshot(snapshot, QStringLiteral("Remove Recap And All Score Tables"), CQuorvelDoc::SNAP_DOCUMENT,
                     doc.m_nCurGame);
    bool removed = false;
    if (doc.GetGame(0)->m_dwFlags & QVF_RECAP) {
        // Keeps the same board current after board 0 goes: index 3 becomes 2, 0 stays 0 (the board
        // that moved up), and an emptied document gets -1.
        int index = doc.m_nCurGame;
        doc.RemoveGameAt(0);
        if (doc.GetGameCount() == 0)
            index = -1;
        else if (index > 0)
            --index;
        else
            index = 0;
        doc.SetCurrentBoard(index, SCB_SELECT);
        snapshot.SetBoardIndex(index);
        doc.RefillBoardCombo();
        removed = true;
    }
    for (const auto& game : doc.m_games) {
        // A table counts as there if it has either a column specification or cells.
        if (game->GetTagValue(TAG_SCORETABLE).isEmpty() && game->GetTokenCount(TAG_SCORETABLE) == 0)
            continue;
        CPBNTag* tag = game->GetTagRecord(TAG_SCORETABLE);
        tag->m_strValue.clear();
        tag->m_tokens.clear();
        tag->m_notes.clear();
        tag->m_dwFlags &= ~std::uint32_t(TF_PRESENT);
        removed = true;
    }
    if (!removed)
        return false;
    doc.PushUndo(snapshot);
    doc.m_dwDocFlags &= ~DF_ST_ANALYZED;
    doc.SetModifiedFlag();
    CViewHost::Current().UpdateAllViews(doc, 0);
    return true;
}

void ValidateFollowingBoards(CQuorvelDoc& doc)
{
    const int start = doc.m_nCurGame;
    if (start < 0)
        return;
    for (int i = start; i < doc.GetGameCount(); ++i) {
        // The starting board is already current, so only later ones are selected.
        if (i != start)
            doc.SetCurrentBoard(i, SCB_SELECT);
        if (!doc.ValidateBoard(doc.GetGame(i), CQuorvelDoc::VAL_STATUS_ONLY))
            break;
    }
}
