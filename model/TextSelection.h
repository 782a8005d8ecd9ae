#pragma once
// The caret and selected range inside one editable text of the current board.
// The ten fields are always copied together, in this order (undo snapshots and
// the recovery file store them as ten numbers).
//
// Conventional values: a caret of 2147483647 in both position fields means the
// end of the text and is clamped to the text's length by the view; without a
// board the selection has anchor and caret -1 in section 0.

struct CTextSelection
{
    bool operator==(const CTextSelection&) const = default;

    int m_nAnchor = 0;          // character index where the selection started
    int m_nCaret = 0;           // character index of the moving end; equal to the anchor for a bare caret
    int m_bCaretAtLineEnd = 0;  // 1: the caret shows after the last character of a wrapped line
    int m_nFormatBits = 0;      // character format that typing at the caret uses
    int m_nSection = 0;         // board section 0 to 8 holding the text
    int m_nNote = -1;           // note index in the Auction or Play section, -1 none
    int m_nHeadingSeat = -1;    // seat of the auction heading holding the selection, -1 none
    int m_bGoalValid = 0;       // 1 while m_nGoalX is valid
    int m_nGoalX = 0;           // horizontal caret position kept by up and down moves
    int m_nOrigin = 0;          // where a Shift or word-wise extension grows from
};
