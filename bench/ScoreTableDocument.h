#pragma once
// The generated document of the benchmarks with a score table (30 rows unless
// asked for more) on every board, as the score-table and XHTML benchmarks
// read it.

#include <QtCore/QString>

// Writes the seeded document with score tables to path. Rows go round
// `sections` section letters (A, B, C, ...) and `rowsPerPair` rows share a
// pair number; a table has `rows` rows. False on failure.
bool WriteScoreTableDocument(const QString& path, int boards, int sections, int rowsPerPair, int rows = 30);
