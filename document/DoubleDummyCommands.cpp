/*
 * Passes double-dummy work to EngineServices. Each command handler first runs its own update
 * handler on a temporary CCmdUI, so a command invoked directly obeys the same condition as its
 * menu item.
 */
#include "document/QuorvelDoc.h"

void CQuorvelDoc::OnBoardDoubleDummy()
{
    CCmdUI state(ID_BOARD_DOUBLE_DUMMY);
    OnUpdateBoardDoubleDummy(state);
    if (state.m_bEnabled)
        EngineServices().OnBoardDoubleDummy(*this);
}

void CQuorvelDoc::OnUpdateBoardDoubleDummy(CCmdUI& cmdUI)
{
    cmdUI.Enable(m_pCurGame && m_pCurGame->IsDealValid());
}

void CQuorvelDoc::OnDoubleDummyAllBoards()
{
    CCmdUI state(ID_DOUBLE_DUMMY_ALL_BOARDS);
    OnUpdateDoubleDummyAllBoards(state);
    if (state.m_bEnabled)
        DoubleDummyAllBoards(AppServices().IsShiftKeyDown());
}

void CQuorvelDoc::OnUpdateDoubleDummyAllBoards(CCmdUI& cmdUI)
{
    // A single board counts only while flagged QVF_MODIFIED; the count is tested before front() is
    // read.
    cmdUI.Enable(GetGameCount() > 1 || (GetGameCount() == 1 && (m_games.front()->m_dwFlags & QVF_MODIFIED)));
}

int CQuorvelDoc::DoubleDummyAllBoards(bool allBoards)
{
    return EngineServices().DoubleDummyAllBoards(*this, allBoards);
}
