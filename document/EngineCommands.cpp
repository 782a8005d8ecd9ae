// The document's side of deal statistics and score tables: what it keeps
// (the statistics and the score-table analysis, valid until the boards
// change) and the commands; the work itself is the engines', reached through
// the engine services.

#include "document/QuorvelDoc.h"

void CQuorvelDoc::GetDealStatistics(std::array<double, 20>& stats)
{
    if (!(m_dwDocFlags & DF_STATS_CURRENT)) {
        EngineServices().ComputeDealStatistics(*this, m_dealStats);
        m_dwDocFlags |= DF_STATS_CURRENT;
    }
    stats = m_dealStats;
}

void CQuorvelDoc::OnViewStats()
{
    if (m_games.empty())
        return;
    QString text;
    {
        const CScopedWaitCursor wait(FrameHost(), true);
        text = EngineServices().FormatDealSetStatistics(*this);
    }
    if (!text.isEmpty())
        DialogHost().ShowTextDialog(QStringLiteral("Deal Set Statistics"), text);
}

bool CQuorvelDoc::AnalyzeScoreTables(bool& severalSections)
{
    if (!(m_dwDocFlags & DF_ST_ANALYZED)) {
        bool several = false;
        const bool acrossField = EngineServices().AnalyzeScoreTables(*this, several);
        m_dwDocFlags = (m_dwDocFlags & ~DF_ST_ANALYSIS) | DF_ST_ANALYZED | (several ? DF_ST_SECTIONS : 0u)
            | (acrossField ? DF_ST_ACROSS_FIELD : 0u);
    }
    severalSections = (m_dwDocFlags & DF_ST_SECTIONS) != 0;
    return (m_dwDocFlags & DF_ST_ACROSS_FIELD) != 0;
}

void CQuorvelDoc::SortScoreTable(CPBNGame& game, bool acrossField)
{
    EngineServices().SortScoreTable(*this, game, acrossField);
}

void CQuorvelDoc::SortAllScoreTables()
{
    EngineServices().SortAllScoreTables(*this);
}

bool CQuorvelDoc::SplitScoreTableSections(int& newIndex)
{
    newIndex = m_nCurGame;
    return EngineServices().SplitScoreTableSections(*this, newIndex);
}

void CQuorvelDoc::OnSplitScoreSections()
{
    const CScopedWaitCursor wait(FrameHost(), true);
    CTextStore snapshot;
    MakeSnapshot(snapshot, QStringLiteral("Split Score Table Sections"), SNAP_DOCUMENT, m_nCurGame);
    int newIndex = m_nCurGame;
    bool changed = false;
    try {
        changed = SplitScoreTableSections(newIndex);
    } catch (...) {
        // A split stopped half way leaves the document as it was before.
        RestoreSnapshot(snapshot, false);
        throw;
    }
    if (!changed)
        return;
    SetCurrentBoard(newIndex, 4);
    snapshot.SetBoardIndex(m_nCurGame);
    PushUndo(snapshot);
    // The split has filled the board selector again.
    SetModifiedFlag();
    ViewHost().UpdateAllViews(*this, 0);
}
