#pragma once
// One card picked in the diagram of the current board: the view fills it from
// its hit test and uses it to drag, swap and play cards; the play state says
// whether the card may be played now.

struct CCardRect
{
    bool operator==(const CCardRect&) const = default;

    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct CCardSelection
{
    bool operator==(const CCardSelection&) const = default;

    // Nothing picked.
    void Clear() { *this = CCardSelection(); }

    int m_bSelected = 0;        // 1 when a card is picked
    int m_nSeat = -1;           // seat 0 to 3 of the hand showing the card
    int m_nSuitRow = -1;        // suit row 0 to 3 (S, H, D, C) of that hand
    int m_nPosInSuit = -1;      // position of the card in the shown holding, from 0
    int m_nCard = -1;           // card code; -2 a spot card "x", -3 an unknown card "?", -1 none
    CCardRect m_rcCard;         // the card's rectangle on the screen
    int m_nPlayable = -1;       // 1 playable now, 0 not, -1 not yet asked
};
