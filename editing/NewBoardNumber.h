#pragma once
// The numbers the "Enter New Board" boxes (board editor, Enter Hands)
// propose around the document's dealt boards.

#include <cstdint>
#include <vector>

// The largest number the boxes take.
inline constexpr int kMaxNewBoardNumber = 999999;

// The number the box proposes when its arrows move it to target: upwards
// (target above stored) the first number from target on that is neither a
// dealt board's nor own; downwards the first such number from target down,
// stored when none is left above 0. dealt is ascending.
int SuggestNewBoardNumber(const std::vector<std::uint16_t>& dealt, int own, int stored, int target);

// The first number above board that no dealt board uses (kept within the
// box's range).
int FirstFreeBoardNumber(const std::vector<std::uint16_t>& dealt, int board);
