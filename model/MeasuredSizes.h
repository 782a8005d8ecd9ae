#pragma once

// A board's measured sizes (CPBNGame::m_measured, one per measuring mode)
// are dropped through DropMeasuredSizes whenever what the board shows
// changes (its tags, texts, display flags or fonts). Each drop is noted
// with its board, valid sizes or not, so that pages worked out from many
// boards follow the few that changed without reading every board again.
// A size is only ever made valid after a drop: that is not noted.

#include <cstdint>

class CPBNGame;

// Drops both of the board's measured sizes.
void DropMeasuredSizes(CPBNGame& game);

// A count moved on by every noted drop.
std::uint64_t MeasureEpoch();

// The board whose drop moved the count to a value, while it is among the
// last kMeasureJournal drops. False when it is no longer remembered, or
// still being noted by another thread: the caller then takes every board
// as changed. The board may have been freed since: it is only compared.
constexpr std::uint64_t kMeasureJournal = 1024;
bool MeasureChangeAt(std::uint64_t epoch, const CPBNGame*& game);
