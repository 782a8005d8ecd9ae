#pragma once
// The benchmarks' shared document generator and memory probes.
//
// GenerateDocument writes a seeded PBN document: each board with a full
// deal, an auction with a note and an annotation, the play of all thirteen
// tricks, a double-dummy table (DoubleDummyTricks and the
// OptimumResultTable), an optimum score, a few other tags and four pieces of
// commentary (about 2 kB per board). The same seed gives the same bytes on
// every machine.

#include "platform/Reporter.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <vector>

QByteArray GenerateDocument(int boards, std::uint64_t seed);

// The generated document of one board whose commentary after the deal is
// about commentaryBytes bytes longer: words in lines of fourteen, as a long
// article kept with one board.
QByteArray GenerateLongCommentary(qint64 commentaryBytes, std::uint64_t seed);

// Writes the generated document of `boards` boards to path, with the seed
// every benchmark uses for that size; its size in bytes goes to *bytes when
// given. False when the file cannot be written.
bool WriteGeneratedDocument(const QString& path, int boards, double* bytes = nullptr);

// One deal of the double-dummy oracle's list100: dealer and vulnerability
// as PBN values, the deal in PBN form.
struct CBenchDeal
{
    QString dealer;
    QString vulnerable;
    QString deal;
};
// The oracle's 100 deals (dd-oracle/list100.txt); ends the program with a
// message when the file cannot be read.
std::vector<CBenchDeal> ReadList100Deals();
// A PBN document of the deals as boards 1, 2, ... with no tables.
QString DealsDocumentText(const std::vector<CBenchDeal>& deals);

// The benchmarks' reporter: messages go to standard error and take the
// default button, events are dropped.
class CQuietReporter : public CReporter
{
public:
    using CReporter::LogEvent;
    int MessageBox(const QString& text, unsigned type) override;
    void LogEvent(int, unsigned, const QStringList&) override {}
};

// Resident set sizes in kB from /proc/self/status: "VmRSS" now, "VmHWM"
// peak; -1 when unreadable.
long StatusKb(const char* field);

// Makes the peak resident size start again from the current one; false
// when the system does not allow it.
bool ResetPeakRss();

// The bytes the allocator has handed out and not taken back, from its heap
// and from the blocks it maps on their own (mallinfo2). What an object kept
// alive holds is the growth of this, whether its pages were fresh or reused
// from memory freed before, which the resident size does not show.
double AllocatedBytes();

// The processor time of this thread in seconds, page faults included: on a
// shared machine the wall clock also counts the time spent waiting for a core.
double ThreadSeconds();

// The median of values (the mean of the two middle ones when their number
// is even); every value counts.
double MedianOf(std::vector<double> values);

// A file of the outside test data: under QV_TESTDATA when that is set, as
// the tests find it, else under the folder the build was configured with.
QString BenchTestDataPath(const QString& relative);
