#pragma once
// The parts of a board that Board > Copy Partial offers, which of them a
// board holds, and the board that keeps only the parts chosen.

#include <memory>

class CPBNGame;

enum : unsigned {
    PART_EVENT = 0x001,
    PART_EVENT_COMMENTARY = 0x002,
    PART_LABELS = 0x004,            // Board, Dealer, Vulnerable
    PART_DIAGRAM = 0x008,
    PART_DIAGRAM_COMMENTARY = 0x010,
    PART_MAKEABLE_CONTRACTS = 0x020,
    PART_AUCTION = 0x040,
    PART_AUCTION_COMMENTARY = 0x080,
    PART_PLAY = 0x100,
    PART_RESULTS = 0x200,
    PART_FINAL_COMMENTARY = 0x400,
    PART_ALL = 0x7FF,
};

// The parts the board holds.
unsigned GetBoardParts(const CPBNGame& board);
// A copy of the board (inherited values resolved, so that it stands alone)
// without the parts not kept.
std::unique_ptr<CPBNGame> MakePartialBoard(const CPBNGame& source, unsigned keep);
