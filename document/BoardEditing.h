#pragma once
// The values the board editor shows and edits, and the text helpers the
// document uses to move them between the editor and a board.

#include "model/TextStore.h"

#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <vector>

class CPBNGame;

// The board editor's values (filled by CQuorvelDoc::LoadBoardDialog and
// committed by CQuorvelDoc::CommitBoardDialog). Seats are N, E, S, W.
struct CBoardEditorValues
{
    QString m_strEvent;
    QString m_strBoard;
    int m_nDealer = 0;              // 0-3 for N, E, S, W
    int m_nVulnerability = 0;       // 0 None, 1 NS, 2 EW, 3 All
    QString m_strHands[4];
    QString m_strAuction;           // the Auction section as table text
    QString m_strAuctionNotes;
    QString m_strContract;
    int m_nDeclarer = 0;            // 0 none, 1-4 for N, E, S, W
    QString m_strPlay;              // the Play section as table text
    QString m_strPlayNotes;
    int m_nResult = 0;              // 0 none, else tricks + 1
    QString m_strScore;
    QString m_strNames[4];
    QString m_strDealId;
    QString m_strDescription;
    bool m_bHidden[4] = {false, false, false, false};
    // The undo step the editor keeps between its own steps; the commit
    // pushes it and forgets it.
    std::unique_ptr<CTextStore> m_pPendingSnapshot;
    // The board being edited.
    CPBNGame* m_pGame = nullptr;
};

// The index of a Vulnerable value ("None", "NS", "EW", "All", "Both", "-",
// "Love", any case); -1 when it is none of them.
int VulnerabilityIndex(const QString& value);
// The stored Vulnerable value of an index 0-3.
QString VulnerabilityValue(int index);

// Bit 0 for N to bit 3 for W (any case); any other character sets bit 31.
std::uint32_t SeatMaskFromLetters(const QString& letters);

// A section (Auction or Play) as the editor shows it: its tokens as table text.
QString GetSectionTableText(CPBNGame& game, int tag);
// Cuts the text into note entries and adds each as a note line of the tag.
void AddNoteEntries(int tag, CPBNGame& game, const QString& text);
// Orders the ranked cards of each suit of one hand ("qa2x.." -> "AQ2x..")
// in place; x, ? and 2 keep their order behind them.
void NormalizeHandText(QString& text);
