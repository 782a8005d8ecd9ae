/*
 * Rebinds a layout record to a place in a board, leaving its text unchanged.
 */
#include "model/TextLayout.h"

CTextLayoutStateBase::~CTextLayoutStateBase() = default;

CTextLayout::CTextLayout() = default;

CTextLayout::~CTextLayout() = default;

void CTextLayout::Attach(CPBNGame* game, int kind, int seat, int note)
{
    m_pGame = game;
    m_nKind = kind;
    m_nSeat = seat;
    m_nNote = note;
    // The state object is kept and only reset; null is skipped.
    if (m_pState)
        m_pState->Reset();
    m_bIncluded = true;
    m_nLaidOut = 0;
}
