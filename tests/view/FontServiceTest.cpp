// The font service against outside oracles: fontconfig's own fc-match for
// resolution, the font tables as the PDF font reader sees them (and
// fontTools for the CFF Symbol face) for metrics and coverage.

#include "FixtureFonts.h"

#include "platform/FontService.h"
#include "pdf/FontFile.h"
#include "view/FontFace.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Runs fontconfig's own matcher and returns what it prints. The format used by the caller has no
// newline, so the output compares equal to a bare path. The helper reports no failure itself: if
// the tool cannot start, the caller gets an empty string and its comparison has to show it.
QString FcMatch(const QString& pattern, const QString& format)
{
    QProcess process;
    process.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), format, pattern});
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Font tables store numbers high byte first, so the two bytes are joined by hand whatever the
// machine's byte order. The cast restores the sign: FF 27 gives 65319, which becomes -217. The
// table must have been found, and both bytes must lie inside it.
std::int16_t S16(const CFontFile::CDirEntry* table, std::size_t at)
{
    return static_cast<std::int16_t>(table->m_pData[at] << 8 | table->m_pData[at + 1]);
}
// Same two bytes kept unsigned, for fields that cannot be negative, such as units per em, the
// Windows ascent and descent, and advances. Reading those with S16 would turn values from 32768 up
// negative.
std::uint16_t U16(const CFontFile::CDirEntry* table, std::size_t at)
{
    return static_cast<std::uint16_t>(table->m_pData[at] << 8 | table->m_pData[at + 1]);
}

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. A plain floor(v + 0.5)
// would give -2 for the latter, and scaled descents or underline positions would differ by a pixel
// from what the tests expect.
int Round(double v)
{
    return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

} // namespace

// The expected path is asked of fc-match at run time, so the test holds whichever substitutes a
// system has installed. Only the resolved flag is fixed in the table: for "Cards" the path must
// still agree with fontconfig's answer, while the face must count as not resolved.
TEST(FontServiceTest, ResolvesAsFcMatchDoes)
{
    // The pattern repeats the row's weight and slant in fontconfig's syntax; a new row must keep
    // both in step or the two sides answer different questions.
    struct Case { const char* face; int weight; bool italic; const char* pattern; bool resolved; };
    const Case cases[] = {
        {"Times New Roman", 400, false, "Times New Roman", true},
        {"Times New Roman", 700, true, "Times New Roman:bold:italic", true},
        {"Arial", 700, false, "Arial:bold", true},
        {"Courier New", 400, true, "Courier New:italic", true},
        {"DejaVu Sans", 700, false, "DejaVu Sans:bold", true},
        {"Symbol", 400, false, "Symbol", true},
        {"Cards", 400, false, "Cards", false},
    };
    for (const Case& c : cases) {
        const CFontMatch match = ResolveFontFace(QString::fromLatin1(c.face), c.weight, c.italic);
        // Asks fontconfig for a scalable face, so that a bitmap font of the same name is not the
        // expected answer.
        const QString pattern = QString::fromLatin1(c.pattern) + QStringLiteral(":scalable=true");
        EXPECT_EQ(match.m_strPath, FcMatch(pattern, QStringLiteral("%{file}"))) << c.pattern;
        EXPECT_EQ(match.m_bResolved, c.resolved) << c.pattern;
        // This query takes the name alone, so the bold and italic rows must give the same answer
        // as a regular one.
        EXPECT_EQ(FontFaceResolves(QString::fromLatin1(c.face)), c.resolved) << c.face;
    }
    const CFontMatch symbol = ResolveFontFace(QStringLiteral("Symbol"), 400, false);
    EXPECT_EQ(symbol.m_strFamily, QStringLiteral("Standard Symbols PS"));
    EXPECT_TRUE(symbol.m_bSymbolEncoding);
    EXPECT_FALSE(FontFaceResolves(QString()));
}

// Metrics of Liberation Serif and DejaVu Sans at 96 and 600 dpi and at zoom
// 1.5, computed here from the raw tables the PDF font reader loads.
TEST(FontServiceTest, MetricsFollowTheTables)
{
    // The size is in tenths of a point, which is why the em below is computed with 720 to the
    // inch.
    struct Case { const char* face; int tenths; double zoom; int dpi; };
    const Case cases[] = {
        {"Times New Roman", 120, 1.0, 96}, {"Times New Roman", 120, 1.0, 600}, {"Times New Roman", 115, 1.5, 96},
        {"DejaVu Sans", 100, 1.0, 96}, {"DejaVu Sans", 110, 1.0, 600}, {"DejaVu Sans", 115, 1.5, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        const CFontMatch match = ResolveFontFace(QString::fromLatin1(c.face), 400, false);
        CFontFile file;
        ASSERT_TRUE(file.Load(match.m_strPath, QString::fromLatin1(c.face)));
        file.ReadCmap();
        const auto* head = file.FindTable(FontTag("head"), true);
        const auto* hhea = file.FindTable(FontTag("hhea"), true);
        const auto* os2 = file.FindTable(FontTag("OS/2"), true);
        const auto* post = file.FindTable(FontTag("post"), true);
        const auto* hmtx = file.FindTable(FontTag("hmtx"), true);
        // The offsets are those of the fields within each sfnt table. The hhea descender is signed
        // and normally negative, so ascender - descender below is the full height, whereas the two
        // OS/2 values are both positive and are added.
        const int upem = U16(head, 18);
        const int ascender = S16(hhea, 4), descender = S16(hhea, 6), lineGap = S16(hhea, 8);
        const int winAscent = U16(os2, 74), winDescent = U16(os2, 76);
        const int underlinePos = S16(post, 8), underlineSize = S16(post, 10);

        // Zoomed sizes are cut to whole tenths before the conversion to pixels. 115 at zoom 1.5 is
        // 172.5, cut to 172; at 600 dpi that is 143.33, so an em of 143. Without the cut it would
        // be 143.75 and round to 144.
        const int h = static_cast<int>(std::trunc(c.tenths * c.zoom));
        const int em = Round(h * c.dpi / 720.0);
        EXPECT_EQ(FontEmPixels(c.tenths, c.zoom, c.dpi), em);
        CLogFont lf;
        lf.m_strFace = QString::fromLatin1(c.face);
        // The face gets the height already zoomed and cut, and must reach the same em from it as
        // FontEmPixels does from size and zoom.
        lf.m_nHeight = h;
        CFontFace face;
        ASSERT_TRUE(face.Init(lf, c.dpi));
        EXPECT_EQ(face.GetEm(), em);
        auto scale = [&](int units) { return Round(static_cast<double>(units) * em / upem); };
        const CTextMetrics& tm = face.GetTextMetrics();
        EXPECT_EQ(tm.tmAscent, scale(winAscent));
        EXPECT_EQ(tm.tmDescent, scale(winDescent));
        // The height is the sum of the two rounded parts, not the rounded sum: parts of 1.5 and
        // 1.5 pixels make 2 + 2 = 4, not 3. That keeps ascent plus descent equal to the height.
        EXPECT_EQ(tm.tmHeight, scale(winAscent) + scale(winDescent));
        // Only the part of the line gap that the Windows box has not already used up remains. With
        // ascender 800, descender -200, gap 90 and Windows values 850 and 200, it is 90 - (1050 -
        // 1000) = 40 units; a negative result becomes 0.
        EXPECT_EQ(tm.tmExternalLeading,
                  scale(std::max(0, lineGap - ((winAscent + winDescent) - (ascender - descender)))));
        // The post table counts upwards from the baseline and the face counts downwards, hence the
        // sign change.
        EXPECT_EQ(face.GetUnderlineOffset(), -scale(underlinePos));
        // A thin underline that rounds to 0 at a small em must still be one pixel thick.
        EXPECT_EQ(face.GetUnderlineThickness(), std::max(1, scale(underlineSize)));
        for (char16_t ch : {u'W', u'i', u' ', u'\u00E9', u'\u2660'}) {
            const std::uint16_t glyph = file.GlyphIndex(ch);
            EXPECT_EQ(face.GlyphIndex(ch), glyph) << static_cast<int>(ch);
            // Each full hmtx record has four bytes, the advance first, so glyph 5 starts at byte
            // 20. This holds for glyphs with a record of their own, not for a trailing run that
            // shares the last advance.
            const int advance = U16(hmtx, 4u * glyph);
            EXPECT_EQ(face.GetCharWidth(ch), scale(advance)) << static_cast<int>(ch);
        }
    }
}

// The script prints twelve numbers on one line, and v is indexed in exactly that order, so a
// change to the print call must be matched in the checks below.
TEST(FontServiceTest, SymbolFaceByGlyphNamesAsFontToolsReadsIt)
{
    const CFontMatch match = ResolveFontFace(QStringLiteral("Symbol"), 400, false);
    const auto metrics = CFontFileMetrics::ForMatch(match);
    ASSERT_TRUE(metrics);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1])\n"
                                 "o=f['OS/2'];h=f['hhea'];p=f['post']\n"
                                 "print(f['head'].unitsPerEm,o.usWinAscent,o.usWinDescent,h.ascent,h.descent,"
                                 "h.lineGap,p.underlinePosition,p.underlineThickness,f.getGlyphID('spade'),"
                                 "f['hmtx']['spade'][0],f.getGlyphID('heart'),f.getGlyphID('alpha'))"),
                  match.m_strPath});
    ASSERT_TRUE(python.waitForFinished(30000));
    const QStringList fields = QString::fromUtf8(python.readAllStandardOutput()).split(u' ');
    // Keeps v[11] in range. If Python or fontTools fails before printing, splitting the empty
    // output gives a single field, and the error stream is shown with the failure.
    ASSERT_EQ(fields.size(), 12) << python.readAllStandardError().toStdString();
    std::vector<int> v;
    for (const QString& f : fields)
        v.push_back(f.trimmed().toInt());
    EXPECT_EQ(metrics->GetUnitsPerEm(), v[0]);
    EXPECT_EQ(metrics->GetAscent(), v[1]);
    EXPECT_EQ(metrics->GetDescent(), v[2]);
    // The same leading rule as in the table test, here in font units and so without rounding: v[5]
    // is the line gap, v[1] and v[2] the Windows values, v[3] and v[4] the hhea pair.
    EXPECT_EQ(metrics->GetExternalLeading(), std::max(0, v[5] - ((v[1] + v[2]) - (v[3] - v[4]))));
    EXPECT_EQ(metrics->GetUnderlinePosition(), v[6]);
    EXPECT_EQ(metrics->GetUnderlineThickness(), v[7]);
    // The Symbol encoding: 0xAA is the spade, 0xA9 the heart, 0x61 alpha.
    EXPECT_EQ(metrics->GlyphIndex(0xAA), v[8]);
    EXPECT_EQ(metrics->CharAdvance(0xAA), v[9]);
    EXPECT_EQ(metrics->GlyphIndex(0xA9), v[10]);
    EXPECT_EQ(metrics->GlyphIndex(u'a'), v[11]);
    EXPECT_TRUE(metrics->Covers(0xAA));
    EXPECT_FALSE(metrics->Covers(0x2660));   // by code, not by Unicode
}

TEST(FontServiceTest, CoverageOfRealFaces)
{
    struct Case { const char* face; char16_t ch; bool covered; };
    const Case cases[] = {
        {"Times New Roman", u'\u2060', false}, {"Times New Roman", u'\u00A0', true},
        {"Courier New", u'\u202F', false}, {"Courier New", u'A', true},
        {"DejaVu Sans", u'\u2663', true}, {"DejaVu Sans", u'\u2661', true},
    };
    for (const Case& c : cases) {
        const auto m = CFontFileMetrics::ForMatch(ResolveFontFace(QString::fromLatin1(c.face), 400, false));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Covers(c.ch), c.covered) << c.face << " " << static_cast<int>(c.ch);
    }
    // Characters past U+FFFF come from the face's full-repertoire map.
    const auto dejavu = CFontFileMetrics::ForMatch(ResolveFontFace(QStringLiteral("DejaVu Sans"), 400, false));
    // Glyph 0 is the missing glyph, so any other index means that the character was found.
    EXPECT_NE(dejavu->GlyphIndex(U'\U0001F0A1'), 0);
    // Monospace: an uncovered character still has the face's one width.
    const auto mono = CFontFileMetrics::ForMatch(ResolveFontFace(QStringLiteral("Courier New"), 400, false));
    EXPECT_TRUE(mono->IsFixedPitch());
    EXPECT_EQ(mono->GetGenericFamily(), 3);
    // U+202F is the character the table above lists as uncovered in this face.
    EXPECT_EQ(mono->CharAdvance(0x202F), mono->CharAdvance(u'A'));
    const auto serif = CFontFileMetrics::ForMatch(ResolveFontFace(QStringLiteral("Times New Roman"), 400, false));
    EXPECT_EQ(serif->GetGenericFamily(), 1);
    const auto sans = CFontFileMetrics::ForMatch(ResolveFontFace(QStringLiteral("Arial"), 400, false));
    EXPECT_EQ(sans->GetGenericFamily(), 2);
}

TEST(FontServiceTest, FixtureFontsResolveAndMapLikeThePdfReader)
{
    // Must come before the lookups: this call registers the fonts under the names resolved below.
    const CFixtureFonts& fixtures = FixtureFonts();
    ASSERT_FALSE(fixtures.m_strGillSans.isEmpty());
    const CFontMatch gill = ResolveFontFace(QStringLiteral("GillSans Bridge"), 400, false);
    EXPECT_TRUE(gill.m_bResolved);
    // Equal paths prove that the fixture itself was chosen and not a substitute.
    EXPECT_EQ(gill.m_strPath, fixtures.m_strGillSans);
    const auto metrics = CFontFileMetrics::ForMatch(gill);
    ASSERT_TRUE(metrics);
    EXPECT_TRUE(metrics->HasSymbolCmap());
    CFontFile file;
    ASSERT_TRUE(file.Load(gill.m_strPath, QStringLiteral("GillSans Bridge")));
    file.ReadCmap();
    // A (3,0) map holds its characters from U+F000 up, so '[' (0x5B) sits at 0xF05B. The metrics
    // take the plain character, while the PDF reader is handed the shifted code; both must reach
    // the same glyph.
    ASSERT_EQ(file.GetCodeOffset(), 0xF000u);
    for (char16_t ch : {u'[', u']', u'{', u'}', u'A', u' '}) {
        EXPECT_TRUE(metrics->Covers(ch));
        EXPECT_EQ(metrics->GlyphIndex(ch), file.GlyphIndex(0xF000 + ch));
    }
    EXPECT_FALSE(metrics->Covers(u'B'));
    // No post underline: 1 and 1, never a failure.
    CLogFont lf;
    lf.m_strFace = QStringLiteral("GillSans Bridge");
    lf.m_nHeight = 120;
    CFontFace face;
    ASSERT_TRUE(face.Init(lf, 600));
    EXPECT_EQ(face.GetUnderlineOffset(), 1);
    EXPECT_EQ(face.GetUnderlineThickness(), 1);
    // The bracket is 530 units wide on an em of 1000. Height 120 at 600 dpi gives an em of 100, so
    // the width is 53 pixels.
    EXPECT_EQ(face.GetCharWidth(u'['), ScaleFontUnits(530, face.GetEm(), 1000));

    const auto plain = CFontFileMetrics::ForMatch(ResolveFontFace(QStringLiteral("QV NoNbsp Sans"), 400, false));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->Covers(u'A'));
    // The no-break space must be reported as absent even though the font has an ordinary space.
    EXPECT_FALSE(plain->Covers(0xA0));
}

TEST(FontServiceTest, BrokenFilesAreReportedNotFatal)
{
    QString error;
    EXPECT_FALSE(CFontFileMetrics::Load(QStringLiteral("/nonexistent/font.ttf"), 0, false, &error));
    EXPECT_FALSE(error.isEmpty());
    // A zoom that is not a number or is negative counts as 1: 120 * 600 / 720 = 100.
    EXPECT_EQ(FontEmPixels(120, std::nan(""), 600), 100);
    EXPECT_EQ(FontEmPixels(120, -2, 600), 100);
    // 172.5 is cut to 172, and 172 * 96 / 720 = 22.93 rounds to 23.
    EXPECT_EQ(FontEmPixels(115, 1.5, 96), 23);
    // -217 * 100 / 2048 is -10.6, which rounds to -11.
    EXPECT_EQ(ScaleFontUnits(-217, 100, 2048), -11);
    EXPECT_EQ(ScaleFontUnits(1024, 1, 2048), 1);   // halves away from zero
}

// Files read ahead are the files loaded: the metrics the read ahead made
// answer as a load does, the bytes it read are the bytes drawn with, even once
// the file is gone, and a file it could not read is loaded as usual, with
// its error. What the process used is listed in the order of first use;
// files read ahead and never asked for, and files that failed, are not.
TEST(FontServiceTest, FilesReadAheadAreTheFilesLoaded)
{
    const CFontMatch serif = ResolveFontFace(QStringLiteral("Times New Roman"), 400, false);
    const CFontMatch symbol = ResolveFontFace(QStringLiteral("Symbol"), 400, false);
    const CFontMatch mono = ResolveFontFace(QStringLiteral("Courier New"), 400, false);
    ASSERT_FALSE(serif.m_strPath.isEmpty());
    ASSERT_TRUE(symbol.m_bSymbolEncoding);
    // A private copy has a path no earlier test can have used, and it can be deleted without
    // touching the installed font.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("serif.ttf"));
    ASSERT_TRUE(QFile::copy(serif.m_strPath, copy));
    QFile original(serif.m_strPath);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray serifBytes = original.readAll();
    const QString missing = folder.filePath(QStringLiteral("missing.ttf"));

    // The list of used files belongs to the whole process, so its state is kept to tell earlier
    // uses from those made here.
    const std::vector<CFontFileUse> before = FontFilesUsed();
    // One entry for each outcome: a file used and then deleted, one read with the Symbol encoding,
    // one that cannot be read, and one never asked for afterwards.
    PreloadFontFiles({{copy, 0, false, true},
                      {symbol.m_strPath, 0, true, false},
                      {missing, 0, false, true},
                      {mono.m_strPath, 0, false, false}});
    // Only the path changes, so the request fits the entry read ahead for the copy.
    CFontMatch copied = serif;
    copied.m_strPath = copy;
    const auto read = CFontFileMetrics::ForMatch(copied);
    ASSERT_TRUE(read);
    // Read while the file was there; drawn with after it is gone.
    ASSERT_TRUE(QFile::remove(copy));
    // The path no longer exists, so these bytes can only come from memory.
    EXPECT_EQ(FontFileBytes(copy), serifBytes);
    const auto loaded = CFontFileMetrics::Load(serif.m_strPath, 0, false);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(read->GetGlyphCount(), loaded->GetGlyphCount());
    EXPECT_EQ(read->GetAscent(), loaded->GetAscent());
    for (char32_t ch : {U'A', U'\u2660', U'\u00E9'})
        EXPECT_EQ(read->CharAdvance(ch), loaded->CharAdvance(ch));
    const auto symbols = CFontFileMetrics::ForMatch(symbol);
    ASSERT_TRUE(symbols);
    EXPECT_TRUE(symbols->IsSymbolEncoding());
    EXPECT_NE(symbols->GlyphIndex(0xAA), 0);   // the Symbol encoding's spade
    // A file the read ahead could not load.
    CFontMatch gone = serif;
    gone.m_strPath = missing;
    QString error;
    EXPECT_FALSE(CFontFileMetrics::ForMatch(gone, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(FontFileBytes(missing).isEmpty());

    // Earlier tests in this process may have used files of their own.
    const std::vector<CFontFileUse> used = FontFilesUsed();
    // Gives the position in the list, or the end if the file is not there. All positions come from
    // the same vector, so they can also be compared for order.
    const auto listed = [&used](const QString& path) {
        return std::find_if(used.begin(), used.end(), [&path](const CFontFileUse& file) { return file.m_strPath == path; });
    };
    ASSERT_NE(listed(copy), used.end());
    // The outer parentheses keep the commas within the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ(*listed(copy), (CFontFileUse{copy, 0, false, true}));
    ASSERT_NE(listed(symbol.m_strPath), used.end());
    EXPECT_TRUE(listed(symbol.m_strPath)->m_bSymbolEncoding);
    const auto earlier = [&before](const QString& path) {
        return std::any_of(before.begin(), before.end(), [&path](const CFontFileUse& file) { return file.m_strPath == path; });
    };
    // If an earlier test used the Symbol file, it already stands before the copy, and the order
    // says nothing about this test.
    if (!earlier(symbol.m_strPath)) {
        EXPECT_LT(listed(copy), listed(symbol.m_strPath));   // the order of first use
    }
    EXPECT_EQ(listed(missing), used.end());
    // Likewise, the monospaced file may be listed through an earlier test; only otherwise does its
    // absence show that reading ahead does not count as use.
    if (!earlier(mono.m_strPath)) {
        EXPECT_EQ(listed(mono.m_strPath), used.end());
    }
}
