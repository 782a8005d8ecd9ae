#pragma once
// The benchmarks' shared document generator and memory probes.
//
// GenerateDocument writes a seeded PBN document: each board with a full
// deal, an auction with a note and an annotation, the play of all thirteen
// tricks, a double-dummy table (DoubleDummyTricks and the
// OptimumResultTable), an optimum score, a few other tags and four pieces of
// commentary (about 2 kB per board). The same seed gives the same bytes on
// every machine.

#include <QtCore/QByteArray>

#include <cstdint>

QByteArray GenerateDocument(int boards, std::uint64_t seed);

// Resident set sizes in kB from /proc/self/status: "VmRSS" now, "VmHWM"
// peak; -1 when unreadable.
long StatusKb(const char* field);

// Makes the peak resident size start again from the current one; false
// when the system does not allow it.
bool ResetPeakRss();
