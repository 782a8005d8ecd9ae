// Speed of measuring and drawing text through the view's font service,
// each against the Qt way of doing the same, measured in the same run.
//   extent: warm CQVDC::GetTextExtent over 10 MB of commentary lines against
//     QFontMetricsF::horizontalAdvance of the same lines in the same font
//     file (target: at most 1x).
//   cold: the first page of a board in the six document fonts, measured by a
//     fresh process, against QTextLayout with QFonts in a fresh process
//     (target: at most 2x).
//   glyphs: 100k glyph runs drawn into a QImage through the QPainter backend
//     against bare QPainter::drawGlyphRun (target: at most 1.3x).
// Usage: view_bench [testdata folder]; the child modes are internal.

#include "BenchGenerator.h"

#include "document/FontSpec.h"
#include "platform/CodePage.h"
#include "platform/FontService.h"
#include "view/DrawText.h"
#include "view/QVDC.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGlyphRun>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QRawFont>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Set once in main before a bench runs, and handed on by RunChild so that the child processes read
// the same lines.
QString g_testData;

// Commentary lines of the real files (the text between braces), repeated
// to the size asked.
QStringList CommentaryLines(qsizetype bytes)
{
    QStringList source;
    for (const QString& name : QDir(g_testData + QStringLiteral("/pbn-real")).entryList({QStringLiteral("*.pbn")})) {
        QFile file(g_testData + QStringLiteral("/pbn-real/") + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = DecodeCp1252(file.readAll());
        bool inside = false;
        for (const QString& line : text.split(u'\n')) {
            // The flag goes up before the line is taken and down after it, so a comment opened and
            // closed on one line is still kept. A brace that opens in the middle of a line does
            // not start one.
            if (line.startsWith(u'{'))
                inside = true;
            if (inside && !line.trimmed().isEmpty())
                source.append(line.trimmed().remove(u'{').remove(u'}'));
            if (line.contains(u'}'))
                inside = false;
        }
    }
    QStringList lines;
    qsizetype size = 0;
    // The size counts characters plus one for a line end, so it grows even when stripping the
    // braces left an empty string, and the loop ends. With no source lines the list stays empty.
    for (int i = 0; size < bytes && !source.isEmpty(); ++i) {
        lines.append(source[i % source.size()]);
        size += lines.back().size() + 1;
    }
    return lines;
}

// Takes a copy, so the caller's times keep their order. The list must not be empty; three times
// give index 1, and an even count gives the upper of the two middle values.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BenchExtent()
{
    const QStringList lines = CommentaryLines(10 * 1024 * 1024);
    const CFontMatch match = ResolveFontFace(QStringLiteral("Times New Roman"), 400, false);
    auto dc = CQVDC::ForMeasuring(600, 600);
    CLogFont lf;
    lf.m_strFace = QStringLiteral("Times New Roman");
    lf.m_nHeight = 120;
    auto face = std::make_shared<CFontFace>();
    face->Init(lf, match, 600);
    dc->SelectFont(face);

    // Registers the very file the match found and asks Qt for its family name, so that both sides
    // measure the same font file and not a substitute.
    const int id = QFontDatabase::addApplicationFont(match.m_strPath);
    QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
    font.setPixelSize(face->GetEm());
    // Without kerning and hinting Qt adds up plain unhinted advances.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    QFontMetricsF metrics(font);

    // The sums are printed at the end, which keeps the measuring loops from being optimised away
    // and shows how closely the two widths agree.
    long long ours = 0;
    double theirs = 0;
    std::vector<double> oursTimes, qtTimes;
    for (int round = 0; round < 4; ++round) {   // round 0 warms both
        QElapsedTimer timer;
        timer.start();
        for (const QString& line : lines)
            ours += dc->GetTextExtent(line).cx;
        const double a = timer.nsecsElapsed() / 1e6;
        timer.restart();
        for (const QString& line : lines)
            theirs += metrics.horizontalAdvance(line);
        const double b = timer.nsecsElapsed() / 1e6;
        if (round > 0) {
            oursTimes.push_back(a);
            qtTimes.push_back(b);
        }
    }
    const double a = Median(oursTimes), b = Median(qtTimes);
    std::printf("extent: %lld lines, ours %.1f ms, QFontMetricsF %.1f ms, ratio %.2f (target <= 1)  [%lld/%.0f]\n",
                static_cast<long long>(lines.size()), a, b, a / b, ours, theirs);
}

// The first page of text: the lines of the first boards, with the font of
// each line's part.
QStringList PageText()
{
    QStringList lines = CommentaryLines(6000);
    return lines;
}

// Face and height for ChildQt, by slot. ChildOurs takes its fonts from InitDefault instead, so the
// ratio compares like with like as long as the two agree.
const char* const kFaces[6][2] = {{"Times New Roman", "120"}, {"Times New Roman", "120"}, {"Arial", "110"},
                                  {"Times New Roman", "120"}, {"Courier New", "100"}, {"Arial", "110"}};

int ChildOurs()
{
    // The page is read before the timer starts, so file reading stays out of the time while font
    // loading counts.
    const QStringList page = PageText();
    QElapsedTimer timer;
    timer.start();
    long long sum = 0;
    CFontSpec specs[6];
    for (int slot = 0; slot < 6; ++slot) {
        specs[slot].InitDefault(nullptr, slot);
        CDrawText dt;
        dt.SetOutputDC(CQVDC::ForMeasuring(600, 600).release(), true);
        dt.SetFontSpec(&specs[slot]);
        for (int i = slot; i < page.size(); i += 6)
            sum += dt.GetTextExtent(page[i], -1, (i % 3 == 0) ? CDrawText::STYLE_BOLD : 0).cx;
        // The result is dropped; the call is here for its cost.
        dt.GetLineY(10);
    }
    // RunChild reads the first number as nanoseconds, so it must stay first with a space after it.
    std::printf("%lld %lld\n", static_cast<long long>(timer.nsecsElapsed()), sum);
    return 0;
}

int ChildQt()
{
    const QStringList page = PageText();
    QElapsedTimer timer;
    timer.start();
    double sum = 0;
    for (int slot = 0; slot < 6; ++slot) {
        QFont font(QString::fromLatin1(kFaces[slot][0]));
        // Whole-number arithmetic: 120 gives 100 pixels, 110 gives 91 and 100 gives 83.
        font.setPixelSize(QString::fromLatin1(kFaces[slot][1]).toInt() * 600 / 720);
        QFont bold = font;
        bold.setBold(true);
        for (int i = slot; i < page.size(); i += 6) {
            QTextLayout layout(page[i], (i % 3 == 0) ? bold : font);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            // A width far beyond the text keeps the line from breaking, so its natural width
            // covers the whole string.
            line.setLineWidth(1e6);
            layout.endLayout();
            sum += line.naturalTextWidth();
        }
    }
    std::printf("%lld %.0f\n", static_cast<long long>(timer.nsecsElapsed()), sum);
    return 0;
}

// Starts this same program in a child mode and turns its first number into milliseconds: "2500000
// 812" gives 2.5. A child that prints nothing gives 0.
double RunChild(const QString& mode)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {mode, g_testData});
    child.waitForFinished(60000);
    return QString::fromLatin1(child.readAllStandardOutput()).split(u' ').value(0).toDouble() / 1e6;
}

void BenchCold()
{
    std::vector<double> ours, qt;
    // The two kinds take turns, so a change in the machine's load falls on both.
    for (int i = 0; i < 7; ++i) {
        ours.push_back(RunChild(QStringLiteral("--child-ours")));
        qt.push_back(RunChild(QStringLiteral("--child-qt")));
    }
    const double a = Median(ours), b = Median(qt);
    std::printf("cold: first page in six fonts, ours %.2f ms, QTextLayout %.2f ms, ratio %.2f (target <= 2)\n", a, b,
                a / b);
}

void BenchGlyphs()
{
    constexpr int kRuns = 100000;
    QImage image(2000, 2000, QImage::Format_RGB32);
    image.fill(Qt::white);
    const CFontMatch match = ResolveFontFace(QStringLiteral("Times New Roman"), 400, false);
    CLogFont lf;
    lf.m_strFace = QStringLiteral("Times New Roman");
    lf.m_nHeight = 100;
    auto face = std::make_shared<CFontFace>();
    face->Init(lf, match, 96);
    const QString word = QStringLiteral("AKQJ9");
    std::vector<double> oursTimes, qtTimes;
    for (int round = 0; round < 4; ++round) {
        QPainter painter(&image);
        auto dc = CQVDC::ForPainter(painter);
        dc->SelectFont(face);
        QElapsedTimer timer;
        timer.start();
        // The steps scatter the words over the image: i = 60 lands at 320, 1560. The remainders
        // stay below 1900 and 1950, leaving room at the right and bottom edges.
        for (int i = 0; i < kRuns; ++i)
            dc->TextOut((i * 37) % 1900, (i * 91) % 1950, word);
        const double a = timer.nsecsElapsed() / 1e6;

        QGlyphRun run;
        const QRawFont& raw = face->GetRawFont();
        run.setRawFont(raw);
        QList<quint32> glyphs;
        QList<QPointF> advances;
        // Despite its name, advances holds each glyph's offset from the start of the word: widths
        // of 7 and 8 give 0, 7, 15.
        int x = 0;
        for (const QChar ch : word) {
            glyphs.append(face->GlyphIndex(ch.unicode()));
            advances.append(QPointF(x, 0));
            x += face->GetCharWidth(ch.unicode());
        }
        run.setGlyphIndexes(glyphs);
        QList<QPointF> positions(advances.size());
        painter.setPen(Qt::black);
        timer.restart();
        for (int i = 0; i < kRuns; ++i) {
            // drawGlyphRun places glyphs on the baseline, so the ascent is added to a y that
            // stands for the top of the text.
            const QPointF origin((i * 37) % 1900, (i * 91) % 1950 + face->GetTextMetrics().tmAscent);
            for (qsizetype k = 0; k < advances.size(); ++k)
                positions[k] = origin + advances[k];
            // Positions are worked out anew inside the timed loop, so Qt's side also pays for
            // placing each word.
            run.setPositions(positions);
            painter.drawGlyphRun(QPointF(0, 0), run);
        }
        const double b = timer.nsecsElapsed() / 1e6;
        if (round > 0) {
            oursTimes.push_back(a);
            qtTimes.push_back(b);
        }
    }
    const double a = Median(oursTimes), b = Median(qtTimes);
    std::printf("glyphs: 100k runs, ours %.1f ms, drawGlyphRun %.1f ms, ratio %.2f (target <= 1.3)\n", a, b, a / b);
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A child gets the folder as its second argument, a user gives it as the first. A lone
    // argument starting with a dash is not taken for a folder.
    g_testData = args.size() > 2 ? args[2] : (args.size() > 1 && !args[1].startsWith(u'-') ? args[1] : QString());
    if (g_testData.isEmpty())
        g_testData = BenchTestDataPath(QString());
    // Child modes return before the benches below; otherwise each child would reach BenchCold and
    // start children of its own.
    if (args.value(1) == u"--child-ours")
        return ChildOurs();
    if (args.value(1) == u"--child-qt")
        return ChildQt();
    BenchExtent();
    BenchCold();
    BenchGlyphs();
    return 0;
}
