// The TrueType reader and subsetter on fonts made by the test font builder:
// the cases real fonts do not have, and one broken field per check.

#include "FontBuilder.h"

#include "pdf/FontFile.h"
#include "pdf/PDFDoc.h"
#include "pdf/PDFException.h"
#include "pdf/PDFStream.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Used = std::array<std::uint8_t, 256>;

// The cast turns a byte such as 0x80 into index 128 even where char is signed. Code 0 ends the
// string and cannot be marked this way; a test that needs it sets the entry itself.
Used UsedOf(const char* text)
{
    Used used{};
    for (const char* p = text; *p; ++p)
        used[static_cast<unsigned char>(*p)] = 1;
    return used;
}

// n simple glyphs after glyph 0, each its own square.
std::vector<QByteArray> Squares(int n)
{
    std::vector<QByteArray> outlines;
    // Position and size both depend on i, so no two glyphs have the same bytes and a mix-up shows.
    // Glyph 1 runs from (10, 10) to (111, 111).
    for (int i = 1; i <= n; ++i)
        outlines.push_back(SimpleGlyph(10 * i, 100 + i));
    return outlines;
}

// A table of a written font file, by its directory record.
QByteArray TableOf(const QByteArray& file, const char (&tag)[5])
{
    const int count = ReadU16At(file, 4);
    for (int i = 0; i < count; ++i) {
        // Records of 16 bytes follow the 12-byte header: tag, checksum, offset, length. The length
        // is the one without padding. A missing table gives the same empty result as a table of
        // length 0.
        const qsizetype record = 12 + 16 * i;
        if (ReadU32At(file, record) == FontTag(tag))
            return file.mid(ReadU32At(file, record + 8), ReadU32At(file, record + 12));
    }
    return {};
}

struct Segment {
    std::uint16_t start, end, delta;
    bool operator==(const Segment&) const = default;
};

// The segments of a format-4 subtable.
std::vector<Segment> Segments(const QByteArray& sub)
{
    EXPECT_EQ(ReadU16At(sub, 0), 4);
    // The stored field is twice the segment count. With n = 2 the ends are at 14 and 16, two bytes
    // of padding follow, the starts are at 20 and 22 and the deltas at 24 and 26. Range offsets
    // are not read, so a caller does not notice a change in them.
    const int n = ReadU16At(sub, 6) / 2;
    std::vector<Segment> segments;
    for (int i = 0; i < n; ++i)
        segments.push_back({ReadU16At(sub, 16 + 2 * n + 2 * i), ReadU16At(sub, 14 + 2 * i),
                            ReadU16At(sub, 16 + 4 * n + 2 * i)});
    return segments;
}

// The subtable of a cmap table by its record index.
QByteArray CmapSubtable(const QByteArray& cmap, int index)
{
    // A record is 8 bytes, with the offset in its second half, counted from the start of cmap.
    const qsizetype offset = ReadU32At(cmap, 4 + 8 * index + 4);
    const int format = ReadU16At(cmap, offset);
    // These three formats have a 16-bit length right after the format number; for others the
    // result is empty.
    const qsizetype length = format == 0 || format == 4 || format == 6 ? ReadU16At(cmap, offset + 2) : 0;
    return cmap.mid(offset, length);
}

// Gives the error code of a failed subsetting, or -1 when it succeeds. It also checks that the
// exception carries the font's name, so callers need only compare the code.
int SubsetCode(CFontFile& font, const Used& used)
{
    try {
        font.SubsetFont(used);
    } catch (const CPDFException& e) {
        EXPECT_EQ(e.m_strText, font.GetName());
        return e.m_nCode;
    }
    return -1;
}

std::unique_ptr<CFontFile> Loaded(const QByteArray& data)
{
    auto font = std::make_unique<CFontFile>();
    // This name is part of the message that a later test expects. A failed load is recorded but
    // does not stop the caller.
    EXPECT_TRUE(font->LoadData(data, QStringLiteral("Test Font")));
    return font;
}

} // namespace

TEST(FontFile, SegmentsFollowRunsOfCodesAndGlyphs)
{
    // A B C on glyphs 36 37 38, D on 40, E on 41, G on 42.
    const std::map<std::uint16_t, std::uint16_t> map = {
        {'A', 36}, {'B', 37}, {'C', 38}, {'D', 40}, {'E', 41}, {'G', 42}};
    const QByteArray data = CFontBuilder::Basic(Squares(42), map).Build();
    struct Case {
        const char* used;
        std::vector<Segment> segments;
    };
    // Deltas are taken modulo 65536: glyph 36 for 'A' (65) is -29, stored as 0xFFE3.
    const auto d = [](int glyph, int code) { return static_cast<std::uint16_t>((glyph - code) & 0xFFFF); };
    // "CAB" must give the same as "ABC", because the used table keeps no order. A segment goes on
    // only while code and glyph both advance by one.
    const Case cases[] = {
        {"ABC", {{'A', 'C', d(36, 'A')}, {0xFFFF, 0xFFFF, 1}}},
        {"CAB", {{'A', 'C', d(36, 'A')}, {0xFFFF, 0xFFFF, 1}}},
        {"ABD", {{'A', 'B', d(36, 'A')}, {'D', 'D', d(40, 'D')}, {0xFFFF, 0xFFFF, 1}}},     // gap in glyphs
        {"CDE", {{'C', 'C', d(38, 'C')}, {'D', 'E', d(40, 'D')}, {0xFFFF, 0xFFFF, 1}}},     // gap in glyphs
        {"EG", {{'E', 'E', d(41, 'E')}, {'G', 'G', d(42, 'G')}, {0xFFFF, 0xFFFF, 1}}},      // gap in codes
        {"", {{0xFFFF, 0xFFFF, 1}}},
    };
    for (const Case& c : cases) {
        auto font = Loaded(data);
        font->SubsetFont(UsedOf(c.used));
        const QByteArray file = font->GetFileData();
        const QByteArray sub = CmapSubtable(TableOf(file, "cmap"), 0);
        EXPECT_EQ(Segments(sub), c.segments) << c.used;
        // Header fields follow the segment count.
        const int n = static_cast<int>(c.segments.size());
        // Two segments give log 1 and the fields 4, 1 and 0; the closing segment alone gives 2, 0
        // and 0.
        int log = 0;
        while ((2 << log) <= n)
            ++log;
        EXPECT_EQ(ReadU16At(sub, 2), 16 + 8 * n);
        EXPECT_EQ(ReadU16At(sub, 8), 2 << log) << c.used;
        EXPECT_EQ(ReadU16At(sub, 10), log);
        EXPECT_EQ(ReadU16At(sub, 12), 2 * n - (2 << log));
    }
}

TEST(FontFile, SubsetEmptiesUnusedGlyphsAndKeepsNumbering)
{
    // Both loca formats must lead to the same glyph data; only the width of the offsets differs.
    for (int locaFormat : {0, 1}) {
        const QByteArray data = CFontBuilder::Basic(Squares(5), {{'A', 1}, {'B', 2}, {'C', 3}}, locaFormat).Build();
        auto font = Loaded(data);
        // Code 0 is skipped, not the end of the list.
        Used used = UsedOf("AC");
        used[0] = 1;
        font->SubsetFont(used);
        EXPECT_EQ(font->GetGlyphsUsed(), (std::vector<std::uint8_t>{1, 1, 0, 1, 0, 0}));
        const QByteArray file = font->GetFileData();
        const QByteArray glyf = TableOf(file, "glyf");
        const QByteArray loca = TableOf(file, "loca");
        const QByteArray original = TableOf(data, "glyf");
        // A square takes 34 bytes whatever its position and size. The three kept ones make 102,
        // and two zero bytes bring glyf to 104.
        const int square = static_cast<int>(SimpleGlyph(0, 1).size());
        // Padded to a multiple of four, the padding counted in the length.
        EXPECT_EQ(glyf, original.mid(0, 2 * square) + original.mid(3 * square, square) + QByteArray(2, '\0'));
        std::vector<std::uint32_t> offsets;
        // Six glyphs need seven entries, the last being the end of the data. Short entries hold
        // half the offset and are doubled before comparing.
        for (int g = 0; g <= 6; ++g)
            offsets.push_back(locaFormat == 0 ? 2u * ReadU16At(loca, 2 * g) : ReadU32At(loca, 4 * g));
        const auto s = static_cast<std::uint32_t>(square);
        // Two equal neighbours mean an empty glyph: 2, 4 and 5 here. The last offset is 102, not
        // 104, so the padding belongs to no glyph.
        EXPECT_EQ(offsets, (std::vector<std::uint32_t>{0, s, 2 * s, 2 * s, 3 * s, 3 * s, 3 * s}));
        EXPECT_EQ(loca.size(), (locaFormat == 0 ? 2 : 4) * 7);
        // hmtx, maxp and head pass through.
        EXPECT_EQ(TableOf(file, "hmtx"), TableOf(data, "hmtx"));
        EXPECT_EQ(TableOf(file, "maxp"), TableOf(data, "maxp"));
    }
}

TEST(FontFile, CompositesThroughAWorklist)
{
    // 'A' is glyph 5, a composite of composite 2, which holds simple glyph 1:
    // one ascending pass would visit 2 before 5 marks it. 'B' is glyph 3 in a
    // cycle with 4. 'C' is glyph 6, with every argument and transform size.
    std::vector<QByteArray> outlines = Squares(7);
    // outlines[k] is glyph k + 1, because Basic puts its own glyph 0 in front; the component
    // numbers are glyph numbers.
    outlines[1] = CompositeGlyph({{1}});
    outlines[2] = CompositeGlyph({{4}});
    // Closes the cycle with glyph 3, so following components ends only if glyphs already marked
    // are not visited again. The offset 300 does not fit a byte and needs word arguments.
    outlines[3] = CompositeGlyph({{3, 0x0001, 300, -300}});
    outlines[4] = CompositeGlyph({{2}, {1, 0x0008, 5, 5}});
    // The three records take 12, 14 and 6 bytes. A wrong step over the first or second would
    // misread the next glyph number or its flags.
    outlines[5] = CompositeGlyph({{1, 0x0001 | 0x0040}, {1, 0x0080}, {1}});
    CFontBuilder builder = CFontBuilder::Basic(outlines, {{'A', 5}, {'B', 3}, {'C', 6}, {'D', 7}});
    const QByteArray data = builder.Build();
    // The position in each list is the glyph number, and glyph 0 is in all of them. 'A' marks 5,
    // which brings in 2 and 1; 'B' marks 3, which brings in 4.
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        {"A", {1, 1, 1, 0, 0, 1, 0, 0}},
        {"B", {1, 0, 0, 1, 1, 0, 0, 0}},
        {"C", {1, 1, 0, 0, 0, 0, 1, 0}},
        {"D", {1, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const auto& [text, kept] : cases) {
        auto font = Loaded(data);
        font->SubsetFont(UsedOf(text));
        EXPECT_EQ(font->GetGlyphsUsed(), kept) << text;
    }
}

TEST(FontFile, SymbolMapsLookUpF000PlusTheByte)
{
    const std::map<std::uint16_t, std::uint16_t> symbol = {{0xF041, 1}, {0xF080, 2}, {0xF0FF, 3}};
    std::map<std::uint16_t, std::uint16_t> unicode = {{'A', 4}, {0x20AC, 5}};
    // The character map of Basic stays empty here because the whole cmap is replaced below.
    CFontBuilder builder = CFontBuilder::Basic(Squares(5), {});

    builder.Set("cmap", CmapTable({{3, 0, Cmap4Subtable(symbol)}, {3, 1, Cmap4Subtable(unicode)}}));
    auto font = Loaded(builder.Build());
    // The symbol map comes first, so it is the one used for lookups. GlyphIndex takes the full
    // code; the offset is added to the byte when subsetting.
    font->ReadCmap();
    EXPECT_EQ(font->GetCodeOffset(), 0xF000u);
    EXPECT_EQ(font->GlyphIndex(0xF041), 1);
    // Byte 0x80 is looked up as 0xF080 and not turned into U+20AC first. Glyphs 4 and 5, which
    // only the Unicode map reaches, are therefore dropped.
    font->SubsetFont(UsedOf("A\x80\xFF"));
    EXPECT_EQ(font->GetGlyphsUsed(), (std::vector<std::uint8_t>{1, 1, 1, 1, 0, 0}));
    // Both format-4 maps get the same segments; codes stay in the symbol range.
    const QByteArray cmap = TableOf(font->GetFileData(), "cmap");
    EXPECT_EQ(Segments(CmapSubtable(cmap, 0)),
              (std::vector<Segment>{{0xF041, 0xF041, static_cast<std::uint16_t>(1 - 0xF041)},
                                    {0xF080, 0xF080, static_cast<std::uint16_t>(2 - 0xF080)},
                                    {0xF0FF, 0xF0FF, static_cast<std::uint16_t>(3 - 0xF0FF)},
                                    {0xFFFF, 0xFFFF, 1}}));

    // The Windows Unicode map comes first: lookups use it, without the offset.
    builder.Set("cmap", CmapTable({{3, 1, Cmap4Subtable(unicode)}, {3, 0, Cmap4Subtable(symbol)}}));
    auto second = Loaded(builder.Build());
    second->SubsetFont(UsedOf("A\x80"));
    EXPECT_EQ(second->GetCodeOffset(), 0u);
    // Now byte 0x80 becomes U+20AC and finds glyph 5, and 'A' finds glyph 4; the glyphs of the
    // symbol map go.
    EXPECT_EQ(second->GetGlyphsUsed(), (std::vector<std::uint8_t>{1, 0, 0, 0, 1, 1}));
}

TEST(FontFile, Format0And6MapsKeepOnlyUsedGlyphs)
{
    std::vector<std::uint8_t> byteMap(256, 0);
    byteMap['A'] = 1;
    byteMap['B'] = 2;
    byteMap['C'] = 200; // past the glyph count
    CFontBuilder builder = CFontBuilder::Basic(Squares(3), {{'A', 1}, {'B', 2}});
    // Four maps, of formats 0, 6, 4 and 12. Lookups need the Windows map of format 4 even though
    // it is third, while the two before it have to be rewritten to match.
    builder.Set("cmap", CmapTable({{1, 0, Cmap0Subtable(byteMap)},
                                   {1, 0, Cmap6Subtable('A', {1, 2, 3, 999})},
                                   {3, 1, Cmap4Subtable({{'A', 1}, {'B', 2}})},
                                   {3, 10, QByteArray("\x00\x0C\x00\x00", 4) + QByteArray(12, '\0')}}));
    auto font = Loaded(builder.Build());
    font->SubsetFont(UsedOf("A"));
    const QByteArray cmap = TableOf(font->GetFileData(), "cmap");
    ASSERT_EQ(ReadU16At(cmap, 2), 3); // the format-12 map is dropped
    // The encoding of the third record, at byte 22: the Windows Unicode map has kept its place.
    EXPECT_EQ(ReadU16At(cmap, 4 + 8 * 2 + 2), 1);
    const QByteArray format0 = CmapSubtable(cmap, 0);
    ASSERT_EQ(format0.size(), 262);
    // The table keeps its 256 entries. 'B' is cleared because glyph 2 is unused, 'C' because glyph
    // 200 does not exist.
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(static_cast<std::uint8_t>(format0[6 + code]), code == 'A' ? 1 : 0) << code;
    // First code 0x41 and count 4 stay as they were, and only the entries change, so the codes
    // after 'A' keep their places in the array.
    const QByteArray format6 = CmapSubtable(cmap, 1);
    // Glyphs 2 and 3 are unused, 999 is past the glyph count.
    EXPECT_EQ(format6.toHex(), "000600120000004100040001000000000000");
    EXPECT_EQ(ReadU32At(cmap, 4 + 4), 4u + 8 * 3); // offsets counted from the start of cmap
}

TEST(FontFile, PostTablesByVersion)
{
    CFontBuilder builder = CFontBuilder::Basic(Squares(4), {{'A', 1}, {'B', 2}, {'C', 3}, {'D', 4}});
    // Glyph 1 and 4 share the extra name "one", glyph 2 has standard name 36, glyph 3 its own.
    builder.Set("post", Post2Table({0, 258, 36, 259, 258}, {"one", "three"}));
    auto font = Loaded(builder.Build());
    font->SubsetFont(UsedOf("ACD"));
    // Glyph 2 is unused, so its index becomes 0. Both extra names are still needed and keep 258
    // and 259. The table is 32 + 2 + 10 + 10 = 54 bytes, padded to 56.
    QByteArray expected = PostTable(0x00020000);
    AppendU16(expected, 5);
    for (int index : {0, 258, 0, 259, 258})
        AppendU16(expected, static_cast<std::uint32_t>(index));
    expected += QByteArray("\x03one\x05three", 10);
    EXPECT_EQ(TableOf(font->GetFileData(), "post"), expected + QByteArray(2, '\0'));

    // Subsets the same font again, so this works on the table written just before. Glyphs 1 and 4
    // go and with them "one", which moves "three" from index 259 to 258.
    font->SubsetFont(UsedOf("C"));
    expected = PostTable(0x00020000);
    AppendU16(expected, 5);
    for (int index : {0, 0, 0, 258, 0})
        AppendU16(expected, static_cast<std::uint32_t>(index));
    expected += QByteArray("\x05three", 6);
    EXPECT_EQ(TableOf(font->GetFileData(), "post"), expected + QByteArray(2, '\0'));

    for (std::uint32_t version : {0x00010000u, 0x00030000u}) {
        // These versions hold no list of names by glyph, so the table must pass through byte for
        // byte. The extra byte makes the length 33, which shows that it is not rounded up either.
        builder.Set("post", PostTable(version) + "x");
        auto kept = Loaded(builder.Build());
        kept->SubsetFont(UsedOf("A"));
        EXPECT_EQ(TableOf(kept->GetFileData(), "post"), PostTable(version) + "x");
    }
}

TEST(FontFile, DsigEmptiedAndOddTablesPadded)
{
    CFontBuilder builder = CFontBuilder::Basic(Squares(2), {{'A', 1}});
    // Subsetting changes the bytes that a signature would cover. The table is emptied, but its
    // record remains in the directory.
    builder.Set("DSIG", QByteArray("\x00\x00\x00\x01\x00\x00\x00\x00", 8));
    builder.Set("zodd", QByteArray("\x01\x02\x03\x04\x05", 5));
    auto font = Loaded(builder.Build());
    font->SubsetFont(UsedOf("A"));
    const QByteArray file = font->GetFileData();

    bool sawDsig = false;
    bool sawOdd = false;
    const int count = ReadU16At(file, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 12 + 16 * i;
        const std::uint32_t tag = ReadU32At(file, record);
        const std::uint32_t offset = ReadU32At(file, record + 8);
        const std::uint32_t length = ReadU32At(file, record + 12);
        if (tag == FontTag("DSIG")) {
            sawDsig = true;
            EXPECT_EQ(length, 0u);
            EXPECT_EQ(ReadU32At(file, record + 4), 0u);
        }
        if (tag == FontTag("zodd")) {
            sawOdd = true;
            EXPECT_EQ(length, 5u);
            // The sum takes the data as padded with zeros, 01020304 and 05000000, while the
            // recorded length stays 5.
            EXPECT_EQ(ReadU32At(file, record + 4), 0x01020304u + 0x05000000u);
            EXPECT_EQ(file.mid(offset, 8), QByteArray("\x01\x02\x03\x04\x05\x00\x00\x00", 8));
        }
        // Checked for all tables, the empty one included.
        EXPECT_EQ(offset % 4, 0u);
    }
    EXPECT_TRUE(sawDsig);
    EXPECT_TRUE(sawOdd);
    EXPECT_EQ(file.size() % 4, 0);
}

TEST(FontFile, DirectorySortedAndOverlapsShared)
{
    // Two extra tables over the same bytes, and the records out of tag order.
    QByteArray data = CFontBuilder::Basic(Squares(1), {{'A', 1}}).Build();
    const int count = ReadU16At(data, 4);
    QByteArray records = data.mid(12, 16 * count);
    QByteArray extra;
    for (const char* tag : {"zzzz", "aaaa"}) {
        // FontTag takes a reference to five chars, but the loop has only pointers. The cast holds
        // because both literals are exactly four letters and their zero.
        AppendU32(extra, FontTag(reinterpret_cast<const char(&)[5]>(*tag)));
        AppendU32(extra, 0);
        // Both tables cover bytes 12 to 75, so they overlap each other and the directory. Their
        // checksums are zero, which loading is expected to accept.
        AppendU32(extra, 12); // the directory itself
        AppendU32(extra, 64);
    }
    // The new records go in front of the old ones, "zzzz" first, so the list read from the file is
    // not sorted.
    QByteArray file = data.left(12) + extra + records + data.mid(12 + 16 * count);
    PatchU16(file, 4, static_cast<std::uint32_t>(count + 2));
    // Table offsets move by the two records added in front.
    for (int i = 0; i < count; ++i)
        PatchU32(file, 12 + 32 + 16 * i + 8, ReadU32At(file, 12 + 32 + 16 * i + 8) + 32);

    auto font = Loaded(file);
    const auto& dir = font->GetDirectory();
    // The two added records and one closing entry, whose tag is the largest 32-bit value and so
    // sorts behind every real one.
    ASSERT_EQ(dir.size(), static_cast<std::size_t>(count + 3));
    // Leaves out the closing entry, which is checked separately. Strictly less also rules out a
    // repeated tag.
    for (std::size_t i = 1; i + 1 < dir.size(); ++i)
        EXPECT_LT(dir[i - 1].m_nTag, dir[i].m_nTag);
    EXPECT_EQ(dir.back().m_nTag, 0xFFFFFFFFu);
    // Tables over the same bytes share one address and are not copied apart.
    EXPECT_EQ(font->FindTable(FontTag("aaaa"), false)->m_pData, font->FindTable(FontTag("zzzz"), false)->m_pData);
    font->SubsetFont(UsedOf("A"));
    EXPECT_EQ(font->GetGlyphsUsed(), (std::vector<std::uint8_t>{1, 1}));

    // Written in tag order, the shared bytes once.
    const QByteArray written = font->GetFileData();
    ASSERT_EQ(ReadU16At(written, 4), count + 2);
    EXPECT_EQ(ReadU32At(written, 12), FontTag("aaaa"));
    EXPECT_EQ(ReadU32At(written, 12 + 16 * (count + 1)), FontTag("zzzz"));
    EXPECT_EQ(ReadU32At(written, 12 + 8), ReadU32At(written, 12 + 16 * (count + 1) + 8));
    // The content is that of the directory in the loaded file, not of the one just written, so the
    // old bytes have to survive the new layout.
    EXPECT_EQ(TableOf(written, "zzzz"), file.mid(12, 64));
    std::uint32_t sum = 0;
    // Reads four bytes at a time, which needs a file length divisible by four.
    for (qsizetype i = 0; i < written.size(); i += 4)
        sum += ReadU32At(written, i);
    EXPECT_EQ(sum, 0xB1B0AFBAu);
}

TEST(FontFile, GlyphArrayEntriesAndRangeChecks)
{
    // One segment 'A'-'B' through the glyph array, the offset of its entry
    // patched to point past cmap.
    QByteArray sub;
    AppendU16(sub, 4);
    // 36 bytes: 16 fixed, 8 for each of two segments and 4 for two glyph array entries.
    AppendU16(sub, 16 + 8 * 2 + 4);
    AppendU16(sub, 0);
    AppendU16(sub, 4);
    for (int v : {4, 1, 0})
        AppendU16(sub, static_cast<std::uint32_t>(v));
    // A range offset counts from its own position. The first stands at byte 28 and holds 4, so 'A'
    // reads byte 32, which is glyph 2, and 'B' reads byte 34, which is glyph 3. The delta of 0
    // leaves them unchanged.
    for (int v : {int('B'), 0xFFFF, 0, int('A'), 0xFFFF, 0, 1, 4, 0, 2, 3})
        AppendU16(sub, static_cast<std::uint32_t>(v)); // ends, pad, starts, deltas, range offsets, glyph array
    CFontBuilder builder = CFontBuilder::Basic(Squares(3), {});
    builder.Set("cmap", CmapTable({{3, 1, sub}}));
    auto font = Loaded(builder.Build());
    font->ReadCmap();
    font->ReadCmap(); // starts again, not appended
    EXPECT_EQ(font->GetCMaps().size(), 1u);
    EXPECT_EQ(font->GlyphIndex('A'), 2);
    EXPECT_EQ(font->GlyphIndex('B'), 3);
    // 'C' lies between the two segments and has no glyph. 0xFFFF is inside the closing one, but
    // its delta of 1 wraps it to glyph 0.
    EXPECT_EQ(font->GlyphIndex('C'), 0);
    EXPECT_EQ(font->GlyphIndex(0xFFFF), 0);

    QByteArray outside = sub;
    // Byte 28 again, the first range offset: 14 of header, 4 of ends, 2 of padding, 4 of starts
    // and 4 of deltas. The address is now far outside the table, and the lookup must give 0
    // without an exception.
    PatchU16(outside, 14 + 4 + 2 + 4 + 4, 0x7000);
    builder.Set("cmap", CmapTable({{3, 1, outside}}));
    auto broken = Loaded(builder.Build());
    broken->ReadCmap();
    EXPECT_EQ(broken->GlyphIndex('A'), 0);

    // A glyph at or above the glyph count.
    builder.Set("cmap", CmapTable({{3, 1, Cmap4Subtable({{'A', 1}, {'B', 4}})}}));
    // Basic made glyphs 0 to 3, so 4 is the first number that does not exist. Unlike a code
    // without a glyph, this must throw, but only when that character is asked for: 'A' still
    // works.
    auto tooHigh = Loaded(builder.Build());
    tooHigh->ReadCmap();
    EXPECT_EQ(tooHigh->GlyphIndex('A'), 1);
    try {
        tooHigh->GlyphIndex('B');
        // Reached only if the lookup did not throw.
        ADD_FAILURE();
    } catch (const CPDFException& e) {
        EXPECT_EQ(e.GetErrorMessage(), QStringLiteral("Test Font: Font not supported for PDF embedding"));
    }
    EXPECT_EQ(SubsetCode(*tooHigh, UsedOf("B")), PDFERR_FONT_EMBED);
}

TEST(FontFile, FilesThatAreNoUsableFont)
{
    const QByteArray good = CFontBuilder::Basic(Squares(2), {{'A', 1}}).Build();
    const qsizetype firstRecord = 12;
    struct Case {
        const char* what;
        std::function<QByteArray()> make;
    };
    // Each case starts from a valid font. Bytes 20 and 24 are the offset and the length of the
    // first record, and byte 28 is the tag of the second. An offset of 0xFFFFFFF0 plus the 44
    // bytes of cmap would wrap to 28 in 32 bits and look valid, so the range check must not
    // overflow. Five bytes of maxp end in the middle of the glyph count.
    const Case cases[] = {
        {"empty", [] { return QByteArray(); }},
        {"11 bytes", [&] { return good.left(11); }},
        {"CFF", [&] { QByteArray f = good; PatchU32(f, 0, FontTag("OTTO")); return f; }},
        {"collection", [&] { QByteArray f = good; PatchU32(f, 0, FontTag("ttcf")); return f; }},
        {"101 tables", [&] { QByteArray f = good; PatchU16(f, 4, 101); return f; }},
        {"directory past the end", [&] { return good.left(12 + 16 * 3); }},
        {"table past the end", [&] { QByteArray f = good; PatchU32(f, firstRecord + 12, 0x7FFFFFFF); return f; }},
        {"offset near 2^32", [&] { QByteArray f = good; PatchU32(f, firstRecord + 8, 0xFFFFFFF0); return f; }},
        {"duplicate tags", [&] { QByteArray f = good; PatchU32(f, firstRecord + 16, ReadU32At(f, firstRecord)); return f; }},
        {"no maxp", [] { CFontBuilder b = CFontBuilder::Basic(Squares(2), {}); b.Remove("maxp"); return b.Build(); }},
        {"short maxp", [] { CFontBuilder b = CFontBuilder::Basic(Squares(2), {}); b.Set("maxp", MaxpTable(3).left(5)); return b.Build(); }},
        {"no glyphs", [] { CFontBuilder b = CFontBuilder::Basic(Squares(2), {}); b.Set("maxp", MaxpTable(0)); return b.Build(); }},
    };
    for (const Case& c : cases) {
        CFontFile font;
        EXPECT_FALSE(font.LoadData(c.make(), QStringLiteral("X"))) << c.what;
        EXPECT_FALSE(font.IsLoaded());
        // A rejected file must leave nothing behind, not even the records read before the fault
        // was found. Subsetting and writing then have to throw.
        EXPECT_TRUE(font.GetDirectory().empty()) << c.what;
        EXPECT_EQ(SubsetCode(font, UsedOf("A")), PDFERR_FONT_EMBED_FAILED) << c.what;
        EXPECT_THROW(font.GetFileData(), CPDFException);
    }
    CFontFile font;
    EXPECT_FALSE(font.Load(QStringLiteral("/nonexistent/font.ttf"), QStringLiteral("X")));
    // A failed load must not spoil the object: the same font can load good data afterwards.
    EXPECT_TRUE(font.LoadData(good, QStringLiteral("X")));
}

// Every broken field fails subsetting with its code and leaves the font as it was.
TEST(FontFile, BrokenFieldsStopSubsetting)
{
    // The text defaults to "A", which reaches glyph 1; a case names another when its damage lies
    // in another glyph.
    struct Case {
        const char* what;
        int code;
        std::function<void(CFontBuilder&)> breakIt;
        const char* used = "A";
    };
    // Makes a step that replaces glyph 1, so that 'A' reaches it. The outline is captured by value
    // because the step runs after this call has returned. The intact composites are 16 bytes for
    // one plain component, 24 with a matrix and 22 for two; the cuts below fall inside the
    // arguments, inside the matrix, and before the second component that the first one's flag
    // announces.
    const auto composite = [](const QByteArray& outline) {
        return [outline](CFontBuilder& b) {
            std::vector<QByteArray> glyphs = Squares(3);
            glyphs[0] = outline;
            // loca must be rebuilt along with glyf, since the new outline differs in length and
            // moves all later glyphs. The count stays four, so maxp and hmtx still fit.
            auto [loca, glyf] = LocaAndGlyf([&] {
                std::vector<QByteArray> all{SimpleGlyph(0, 100)};
                all.insert(all.end(), glyphs.begin(), glyphs.end());
                return all;
            }(), 0);
            b.Set("loca", loca);
            b.Set("glyf", glyf);
        };
    };
    // A missing table gives PDFERR_FONT_EMBED_FAILED, a present but malformed one
    // PDFERR_FONT_SUBSET. The cmap of Basic has one record, so byte 4 is its platform, byte 8 its
    // offset, and the subtable starts at 12. In the decreasing loca, glyph 1 starts at 34 and its
    // end is patched to 2. Cutting glyf harms only the last glyph, hence the text "C". In the cut
    // post names, index 259 needs a second extra name and there is only one.
    const Case cases[] = {
        {"no cmap", PDFERR_FONT_EMBED_FAILED, [](CFontBuilder& b) { b.Remove("cmap"); }},
        {"no loca", PDFERR_FONT_EMBED_FAILED, [](CFontBuilder& b) { b.Remove("loca"); }},
        {"no glyf", PDFERR_FONT_EMBED_FAILED, [](CFontBuilder& b) { b.Remove("glyf"); }},
        {"no head", PDFERR_FONT_EMBED_FAILED, [](CFontBuilder& b) { b.Remove("head"); }},
        {"head of 51 bytes", PDFERR_FONT_SUBSET, [](CFontBuilder& b) { b.Table("head").truncate(51); }},
        {"loca format 2", PDFERR_FONT_SUBSET, [](CFontBuilder& b) { PatchU16(b.Table("head"), 50, 2); }},
        {"loca too small", PDFERR_FONT_SUBSET, [](CFontBuilder& b) { b.Table("loca").chop(2); }},
        {"loca decreasing", PDFERR_FONT_SUBSET, [](CFontBuilder& b) { PatchU16(b.Table("loca"), 2 * 2, 1); }, "A"},
        {"glyph past glyf", PDFERR_FONT_SUBSET, [](CFontBuilder& b) { b.Table("glyf").chop(2); }, "C"},
        {"cmap of 3 bytes", PDFERR_FONT_SUBSET, [](CFontBuilder& b) { b.Table("cmap").truncate(3); }},
        {"cmap record outside", PDFERR_FONT_SUBSET, [](CFontBuilder& b) { PatchU16(b.Table("cmap"), 2, 40); }},
        {"subtable outside", PDFERR_FONT_SUBSET, [](CFontBuilder& b) { PatchU32(b.Table("cmap"), 8, 0x10000); }},
        {"subtable offset wraps", PDFERR_FONT_SUBSET, [](CFontBuilder& b) { PatchU32(b.Table("cmap"), 8, 0xFFFFFFFE); }},
        {"no Windows format 4", PDFERR_FONT_SUBSET, [](CFontBuilder& b) { PatchU16(b.Table("cmap"), 4, 0); }},
        {"odd segCountX2", PDFERR_FONT_SUBSET, [](CFontBuilder& b) { PatchU16(b.Table("cmap"), 12 + 6, 3); }},
        {"zero segCountX2", PDFERR_FONT_SUBSET, [](CFontBuilder& b) { PatchU16(b.Table("cmap"), 12 + 6, 0); }},
        {"format-4 arrays outside", PDFERR_FONT_SUBSET, [](CFontBuilder& b) { b.Table("cmap").chop(2); }},
        {"format-0 data outside", PDFERR_FONT_SUBSET, [](CFontBuilder& b) {
             // The format-4 map is intact, so lookups succeed; the fault is in the second map,
             // which announces 262 bytes and has 100.
             b.Set("cmap", CmapTable({{3, 1, Cmap4Subtable({{'A', 1}})}, {1, 0, Cmap0Subtable({}).left(100)}}));
         }},
        {"format-6 data outside", PDFERR_FONT_SUBSET, [](CFontBuilder& b) {
             QByteArray six = Cmap6Subtable(0, {1, 2});
             // Byte 8 is the entry count: 30 are announced and two are there.
             PatchU16(six, 8, 30);
             b.Set("cmap", CmapTable({{3, 1, Cmap4Subtable({{'A', 1}})}, {1, 0, six}}));
         }},
        {"records repeating one large map", PDFERR_FONT_SUBSET, [](CFontBuilder& b) {
             // The map takes 10 + 2 × 4000 = 8010 bytes. With 41 records pointing at it, writing a
             // copy for each would need 328410 bytes, though each record on its own is valid.
             const QByteArray six = Cmap6Subtable(0, std::vector<std::uint16_t>(4000, 1));
             QByteArray cmap = CmapTable({{3, 1, Cmap4Subtable({{'A', 1}})}, {1, 0, six}});
             const std::uint32_t sixAt = ReadU32At(cmap, 4 + 8 + 4);
             QByteArray records;
             for (int i = 0; i < 40; ++i) {
                 AppendU16(records, 1);
                 AppendU16(records, 0);
                 // The 40 new records push the subtables back by 320 bytes, so all offsets grow by
                 // that much: the large map moves from 52 to 372.
                 AppendU32(records, sixAt + 8 * 40);
             }
             PatchU16(cmap, 2, 42);
             PatchU32(cmap, 8, ReadU32At(cmap, 8) + 8 * 40);
             PatchU32(cmap, 16, sixAt + 8 * 40);
             // Byte 20 is the end of the two original records; the new ones go in between them and
             // the subtables.
             b.Set("cmap", cmap.left(4 + 16) + records + cmap.mid(4 + 16));
         }},
        {"component past the count", PDFERR_FONT_SUBSET, composite(CompositeGlyph({{4}}))},
        {"composite of 14 bytes", PDFERR_FONT_SUBSET, composite(CompositeGlyph({{1}}).left(14))},
        {"composite runs past its end", PDFERR_FONT_SUBSET, composite(CompositeGlyph({{1, 0x0080}}).left(20))},
        {"composite ends before its last", PDFERR_FONT_SUBSET, composite(CompositeGlyph({{1}, {2}}).left(16))},
        {"post 2.5", PDFERR_FONT_SUBSET, [](CFontBuilder& b) { b.Set("post", PostTable(0x00025000)); }},
        {"post 4.0", PDFERR_FONT_SUBSET, [](CFontBuilder& b) { b.Set("post", PostTable(0x00040000)); }},
        {"post count differs", PDFERR_FONT_SUBSET, [](CFontBuilder& b) { b.Set("post", Post2Table({0, 1, 2}, {})); }},
        {"post names cut", PDFERR_FONT_SUBSET, [](CFontBuilder& b) { b.Set("post", Post2Table({0, 258, 259, 1}, {"a"})); }},
        {"post header cut", PDFERR_FONT_SUBSET, [](CFontBuilder& b) { b.Set("post", PostTable(0x00020000).left(20)); }},
    };
    for (const Case& c : cases) {
        CFontBuilder builder = CFontBuilder::Basic(Squares(3), {{'A', 1}, {'B', 2}, {'C', 3}});
        c.breakIt(builder);
        CFontFile font;
        // The damage must not be noticed on loading, or the case would never get as far as
        // subsetting.
        ASSERT_TRUE(font.LoadData(builder.Build(), QStringLiteral("Broken"))) << c.what;
        const QByteArray before = font.GetFileData();
        EXPECT_EQ(SubsetCode(font, UsedOf(c.used)), c.code) << c.what;
        // The check may fail after part of the work is done, so the written file has to be the
        // same as before the attempt, byte for byte.
        EXPECT_EQ(font.GetFileData(), before) << c.what;
    }
}

TEST(FontFile, WriteFillsAStream)
{
    // Declared before the stream that refers to it, so it is destroyed after it.
    CPDFDoc doc;
    CPDFStream stream(doc);
    auto font = Loaded(CFontBuilder::Basic(Squares(2), {{'A', 1}}).Build());
    font->SubsetFont(UsedOf("A"));
    font->Write(stream);
    // Write must make the stream an indirect object as well as fill it, with the same bytes that
    // GetFileData returns.
    EXPECT_TRUE(stream.IsIndirect());
    EXPECT_EQ(stream.GetData(), font->GetFileData());
    EXPECT_EQ(stream.GetLength() % 4, 0u);
}
