// Speed of the PDF writer's font embedding and stream compression.
//   Font: DejaVu Sans loaded, subset to all of Windows-1252 and written into a
//   font-program stream, without and with deflate (target: 2 ms uncompressed).
//   Content: 1 MB of page content in 40-byte writes, deflated at level 9,
//   against one bare compress2 of the same bytes (target: at most 1.2 times).

#include "pdf/FontFile.h"
#include "pdf/PDFDoc.h"
#include "pdf/PDFFile.h"
#include "pdf/PDFStream.h"

#include <QtCore/QBuffer>
#include <QtCore/QProcess>
#include <array>
#include <benchmark/benchmark.h>
#include <zlib.h>

namespace {

// fc-match prints the bare path with no newline, so the output needs no trimming. It answers with
// the closest match, which is another font's file where DejaVu Sans is not installed.
QString DejaVuSansPath()
{
    QProcess fcMatch;
    fcMatch.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{file}"), QStringLiteral("DejaVu Sans")});
    fcMatch.waitForFinished();
    return QString::fromLocal8Bit(fcMatch.readAllStandardOutput());
}

// Page content as the output facade writes it: short operator lines.
QByteArray PageContent(std::size_t size)
{
    QByteArray content;
    content.reserve(static_cast<qsizetype>(size));
    unsigned n = 1;
    while (static_cast<std::size_t>(content.size()) < size) {
        // Unsigned arithmetic wraps, and the fixed start of 1 gives the same bytes on every call,
        // so both content benchmarks compress identical input. The first step gives 1103527590,
        // hence "326 662 Td (Board 18)".
        n = n * 1103515245u + 12345u;
        content += "BT /F1 10 Tf " + QByteArray::number(72 + (n >> 8) % 400) + ' '
            + QByteArray::number(700 - (n >> 16) % 600) + " Td (Board " + QByteArray::number((n >> 4) % 36) + ") Tj ET\n";
    }
    // The last line usually overshoots; the cut may fall inside an operator, which does not matter
    // for bytes that are only compressed.
    content.truncate(static_cast<qsizetype>(size));
    return content;
}

// The path lookup stays outside the loop, so starting fc-match is not timed, while loading the
// font is part of each pass.
void FontSubset(benchmark::State& state, bool compress)
{
    const QString path = DejaVuSansPath();
    std::array<std::uint8_t, 256> used;
    used.fill(1);
    std::size_t written = 0;
    for (auto _ : state) {
        CPDFDoc doc;
        doc.m_bCompress = compress;
        CFontFile font;
        if (!font.Load(path, QStringLiteral("DejaVu Sans"))) {
            state.SkipWithError("DejaVu Sans cannot be loaded");
            return;
        }
        font.SubsetFont(used);
        CPDFStream stream(doc);
        font.Write(stream);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        CPDFFile file(buffer);
        stream.WriteValue(file);
        file.Close();
        written = static_cast<std::size_t>(bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    // Assigned rather than summed, so it reports the output size of the last pass, comparable
    // between the two variants.
    state.counters["bytes"] = static_cast<double>(written);
}

void BM_FontSubsetWrite(benchmark::State& state)
{
    FontSubset(state, false);
}
BENCHMARK(BM_FontSubsetWrite)->Unit(benchmark::kMillisecond);

void BM_FontSubsetWriteDeflated(benchmark::State& state)
{
    FontSubset(state, true);
}
BENCHMARK(BM_FontSubsetWriteDeflated)->Unit(benchmark::kMillisecond);

void BM_StreamContent40ByteWrites(benchmark::State& state)
{
    const QByteArray content = PageContent(1 << 20);
    for (auto _ : state) {
        CPDFDoc doc;
        CPDFStream stream(doc);
        // 1048576 bytes make 26214 full writes and a last one of 16, which the min keeps inside
        // the buffer.
        for (qsizetype at = 0; at < content.size(); at += 40)
            stream.Write(content.constData() + at, static_cast<std::size_t>(std::min<qsizetype>(40, content.size() - at)));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        CPDFFile file(buffer);
        stream.WriteValue(file);
        file.Close();
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_StreamContent40ByteWrites)->Unit(benchmark::kMillisecond);

void BM_Compress2(benchmark::State& state)
{
    const QByteArray content = PageContent(1 << 20);
    // compressBound gives the worst-case size, so the output always fits, and allocating once
    // keeps that cost out of the timing.
    std::vector<Bytef> out(compressBound(static_cast<uLong>(content.size())));
    for (auto _ : state) {
        // compress2 takes the capacity here and overwrites it with the compressed length, so it
        // must be set again on each pass.
        uLongf size = static_cast<uLongf>(out.size());
        compress2(out.data(), &size, reinterpret_cast<const Bytef*>(content.constData()),
                  static_cast<uLong>(content.size()), 9);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Compress2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
