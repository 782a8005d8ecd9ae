#pragma once
// A walk over the Play section of a board, row by row, straight from the
// tokens' texts: which tokens of a row are cards and which seat won it, so
// that the next row's leader is known. It never reports problems; the
// renderers, the HTML writer and the commands that step through the tricks
// use it on their stack.

#include <QtCore/QString>

class CBVObject;
class CLayoutContext;
class CPBNGame;
class CPBNTag;
class CPBNToken;

class CTrickIterator
{
public:
    // Starts a walk over the board's Play section. A layout context is given
    // when the walk draws: the column widths then start from its font.
    void Begin(CPBNGame* board, CLayoutContext* layoutContext = nullptr, CBVObject* viewObject = nullptr);
    // Reads the next row of up to four tokens; returns how many count as
    // cards (a suit letter with a rank or "-", or "+"). 0 with the tokens
    // used up ends the walk.
    int ReadTrick();
    // Finds the winner of the row just read; returns the number of its
    // cards with a suit and sets the next leader (-1 unless all four are).
    int ResolveTrick();
    // The text of the row's token in a column, empty when there is none.
    QString GetCardText(int column) const;
    // The suit of the row's card in a column (0-3), -1 when the token there
    // is no card (a suit letter with a rank or "-") or there is none.
    int GetCardSuit(int column) const { return column >= 0 && column < 4 ? m_nCardSuits[column] : -1; }

    CPBNGame* m_pBoard = nullptr;
    CLayoutContext* m_pLayoutContext = nullptr;
    CBVObject* m_pViewObject = nullptr;     // parent of the renderer's hit rectangles
    int m_nTrump = 4;                       // 0-3 a suit, 4 no trump
    int m_nFirstSeat = 0;                   // seat of column 0 (the Play tag's value)
    int m_nTokenIndex = 0;                  // Play tokens consumed
    int m_nRowsWithCards = 0;               // rows read that held a card
    int m_nLeader = 0;                      // seat leading the current row, -1 unknown
    int m_nNextLeader = 0;                  // winner of the current row, -1 when not complete
    int m_nColumnWidths[5] = {};            // start widths for the play-record renderer
    const CPBNToken* m_pTokens[4] = {};     // the row's tokens by column, null past the end
    int m_nRowValues[4] = {};               // the renderer's, cleared for each row
    int m_nDrawValues[2] = {};              // the renderer's, cleared by Begin
    bool m_bPBNPlay = false;                // the document's PBNPlay option
    bool m_bFixedColumns = false;           // the widths are set (a screen page keeps its paper's): no card widens them

private:
    // The board's Play record, looked up once a walk (a record stays where
    // it is while the board lives); looked up again while it holds nothing.
    const CPBNTag* PlayRecord();

    const CPBNTag* m_pPlay = nullptr;
    // The suit and rank of the row's token in each column, read with the
    // row: suit -1 unless the token is a suit letter followed by a rank or
    // "-" ("-" ranks below the two, as -1).
    int m_nCardSuits[4] = {-1, -1, -1, -1};
    int m_nCardRanks[4] = {-1, -1, -1, -1};
};
