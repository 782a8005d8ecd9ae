/*
 * Writes TrueType data byte by byte, high byte first, so that tests can build a font and then
 * damage it. The outline and table functions return plain bytes; LocaAndGlyf and CmapTable join
 * smaller pieces and work out the offsets between them. CFontBuilder::Basic stores a matching set
 * of tables in a map keyed by tag, where a test can replace, remove or edit them before Build lays
 * out the file. Nothing is cross-checked on the way, so a table set by hand must itself agree with
 * the others, such as the glyph count in maxp with the entries of loca.
 */
#include "FontBuilder.h"

#include <QtCore/QString>

#include "pdf/FontFile.h"

// Keeps the low 16 bits only, so a negative number cast to unsigned is written in two's
// complement: -200 becomes FF 38.
void AppendU16(QByteArray& bytes, std::uint32_t value)
{
    bytes.append(static_cast<char>(value >> 8));
    bytes.append(static_cast<char>(value));
}

void AppendU32(QByteArray& bytes, std::uint32_t value)
{
    AppendU16(bytes, value >> 16);
    AppendU16(bytes, value & 0xFFFF);
}

void PatchU16(QByteArray& bytes, qsizetype at, std::uint32_t value)
{
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value);
}

void PatchU32(QByteArray& bytes, qsizetype at, std::uint32_t value)
{
    PatchU16(bytes, at, value >> 16);
    PatchU16(bytes, at + 2, value & 0xFFFF);
}

// Each byte passes through uint8_t because char may be signed; 0xF0 would otherwise widen to a
// negative number and fill the high bits.
std::uint16_t ReadU16At(const QByteArray& bytes, qsizetype at)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) << 8 | static_cast<std::uint8_t>(bytes[at + 1]));
}

std::uint32_t ReadU32At(const QByteArray& bytes, qsizetype at)
{
    return static_cast<std::uint32_t>(ReadU16At(bytes, at)) << 16 | ReadU16At(bytes, at + 2);
}

// Takes 34 bytes whatever the arguments: 10 of header, 2 for the end point, 2 for the instruction
// length, 4 flags and 16 of deltas. The even length lets a short loca address it.
QByteArray SimpleGlyph(int x, int size)
{
    QByteArray g;
    AppendU16(g, 1); // one contour
    AppendU16(g, static_cast<std::uint16_t>(x));
    AppendU16(g, static_cast<std::uint16_t>(x));
    AppendU16(g, static_cast<std::uint16_t>(x + size));
    AppendU16(g, static_cast<std::uint16_t>(x + size));
    AppendU16(g, 3); // last point of the contour
    AppendU16(g, 0); // no instructions
    for (int i = 0; i < 4; ++i)
        g.append('\x01'); // on curve, coordinates as 16-bit deltas
    // Each delta counts from the point before. With x = 10 and size = 101 the corners are (10,
    // 10), (111, 10), (111, 111) and (10, 111).
    for (int dx : {x, size, 0, -size})
        AppendU16(g, static_cast<std::uint16_t>(dx));
    for (int dy : {x, 0, size, 0})
        AppendU16(g, static_cast<std::uint16_t>(dy));
    return g;
}

QByteArray CompositeGlyph(const std::vector<CTestComponent>& components)
{
    QByteArray g;
    AppendU16(g, 0xFFFF); // -1 contours: composite
    for (int i = 0; i < 4; ++i)
        AppendU16(g, 0);
    for (std::size_t i = 0; i < components.size(); ++i) {
        const CTestComponent& c = components[i];
        std::uint16_t flags = 0x0002 | c.extraFlags; // arguments are offsets
        // Tells a reader that another component follows; the last one goes without it, which ends
        // the list.
        if (i + 1 < components.size())
            flags |= 0x0020;
        AppendU16(g, flags);
        AppendU16(g, c.glyph);
        if (flags & 0x0001) {
            AppendU16(g, static_cast<std::uint16_t>(c.dx));
            AppendU16(g, static_cast<std::uint16_t>(c.dy));
        } else {
            // Byte arguments hold -128 to 127; larger offsets need flag 0x0001.
            g.append(static_cast<char>(c.dx));
            g.append(static_cast<char>(c.dy));
        }
        // 0x4000 is 1.0 in 2.14 fixed point, so each transform is the identity and only the record
        // size differs: 2, 4 or 8 bytes more. If several of these flags are set, only the first
        // one tested here gets data.
        if (flags & 0x0008) {
            AppendU16(g, 0x4000);
        } else if (flags & 0x0040) {
            AppendU16(g, 0x4000);
            AppendU16(g, 0x4000);
        } else if (flags & 0x0080) {
            for (std::uint32_t v : {0x4000u, 0u, 0u, 0x4000u})
                AppendU16(g, v);
        }
    }
    if (g.size() % 2)
        g.append('\0');
    return g;
}

// The order of the fields fixes the offsets that tests patch: locaFormat lands at byte 50 of 54.
// The adjustment at byte 8 stays zero, as Build does not fill it in.
QByteArray HeadTable(int locaFormat, int unitsPerEm)
{
    QByteArray t;
    AppendU32(t, 0x00010000);
    AppendU32(t, 0x00010000);           // font revision
    AppendU32(t, 0);                    // checkSumAdjustment
    AppendU32(t, 0x5F0F3CF5);           // magic
    AppendU16(t, 0x000B);               // flags
    AppendU16(t, static_cast<std::uint16_t>(unitsPerEm));
    for (int i = 0; i < 4; ++i)
        AppendU32(t, 0);                // created, modified
    for (int v : {0, -200, 1000, 800})  // bounding box
        AppendU16(t, static_cast<std::uint16_t>(v));
    AppendU16(t, 0);                    // macStyle
    AppendU16(t, 8);                    // lowestRecPPEM
    AppendU16(t, 2);                    // fontDirectionHint
    AppendU16(t, static_cast<std::uint16_t>(locaFormat));
    AppendU16(t, 0);                    // glyphDataFormat
    return t;
}

QByteArray MaxpTable(int glyphs)
{
    QByteArray t;
    AppendU32(t, 0x00010000);
    AppendU16(t, static_cast<std::uint16_t>(glyphs));
    for (int v : {64, 8, 256, 32, 2, 0, 0, 0, 0, 0, 0, 16, 16})
        AppendU16(t, static_cast<std::uint16_t>(v));
    return t;
}

// The last field says how many full entries hmtx has, so it must match the advances given to
// HmtxTable; Basic uses the glyph count for both.
QByteArray HheaTable(int metrics)
{
    QByteArray t;
    AppendU32(t, 0x00010000);
    for (int v : {800, -200, 0, 1000, 0, 0, 1000, 1, 0, 0, 0, 0, 0, 0, 0})
        AppendU16(t, static_cast<std::uint16_t>(v));
    AppendU16(t, static_cast<std::uint16_t>(metrics));
    return t;
}

QByteArray HmtxTable(const std::vector<std::uint16_t>& advances)
{
    QByteArray t;
    for (std::uint16_t advance : advances) {
        AppendU16(t, advance);
        AppendU16(t, 0);
    }
    return t;
}

QByteArray NameTable()
{
    QByteArray t;
    AppendU16(t, 0);
    AppendU16(t, 0);
    AppendU16(t, 6);
    return t;
}

// A name table with the family (1), subfamily (2) and full name (4) in
// Windows Unicode, US English.
QByteArray FamilyNameTable(const QString& family)
{
    const QString names[3] = {family, QStringLiteral("Regular"), family};
    const int ids[3] = {1, 2, 4};
    QByteArray strings;
    QByteArray t;
    AppendU16(t, 0);
    AppendU16(t, 3);
    // The strings start at byte 42, after the 6-byte header and three 12-byte records.
    AppendU16(t, 6 + 3 * 12);
    for (int i = 0; i < 3; ++i) {
        QByteArray utf16;
        for (const QChar ch : names[i])
            AppendU16(utf16, ch.unicode());
        // The offset is the size of strings before this name is added, so the append has to come
        // afterwards. For the family "Ab" the offsets are 0, 4 and 18.
        for (int v : {3, 1, 0x409, ids[i], static_cast<int>(utf16.size()), static_cast<int>(strings.size())})
            AppendU16(t, static_cast<std::uint32_t>(v));
        strings += utf16;
    }
    return t + strings;
}

std::pair<QByteArray, QByteArray> LocaAndGlyf(const std::vector<QByteArray>& outlines, int locaFormat)
{
    QByteArray loca;
    QByteArray glyf;
    for (const QByteArray& outline : outlines) {
        // The short format stores half the offset, so outlines need even lengths and glyf may not
        // exceed 131070 bytes. An empty outline shows up as two equal entries.
        if (locaFormat == 0)
            AppendU16(loca, static_cast<std::uint32_t>(glyf.size() / 2));
        else
            AppendU32(loca, static_cast<std::uint32_t>(glyf.size()));
        glyf += outline;
    }
    // One entry more than there are outlines: it marks the end of the last glyph.
    if (locaFormat == 0)
        AppendU16(loca, static_cast<std::uint32_t>(glyf.size() / 2));
    else
        AppendU32(loca, static_cast<std::uint32_t>(glyf.size()));
    return {loca, glyf};
}

// Joins neighbouring codes while glyph minus code stays the same, which relies on the map being
// sorted by code. With A, B and D on 36, 37 and 40, A and B share delta 0xFFE3, while D has 0xFFE4
// and starts a new segment.
QByteArray Cmap4Subtable(const std::map<std::uint16_t, std::uint16_t>& codeToGlyph, std::uint16_t language)
{
    struct Segment {
        std::uint16_t start, end, delta;
    };
    std::vector<Segment> segments;
    for (auto [code, glyph] : codeToGlyph) {
        const auto delta = static_cast<std::uint16_t>(glyph - code);
        if (!segments.empty() && segments.back().end + 1 == code && segments.back().delta == delta)
            segments.back().end = code;
        else
            segments.push_back({code, code, delta});
    }
    // The closing segment maps 0xFFFF to glyph 0, since 0xFFFF + 1 wraps to 0. The caller's map
    // should therefore not contain 0xFFFF itself.
    segments.push_back({0xFFFF, 0xFFFF, 1});
    const auto n = static_cast<std::uint32_t>(segments.size());
    // Finds the largest power of two not above n for the search fields. Three segments give log 1,
    // a search range of 4 and a range shift of 2.
    std::uint32_t log = 0;
    while ((2u << log) <= n)
        ++log;
    QByteArray t;
    AppendU16(t, 4);
    AppendU16(t, 16 + 8 * n);
    AppendU16(t, language);
    AppendU16(t, 2 * n);
    AppendU16(t, 2u << log);
    AppendU16(t, log);
    AppendU16(t, 2 * n - (2u << log));
    for (const Segment& s : segments)
        AppendU16(t, s.end);
    AppendU16(t, 0);
    for (const Segment& s : segments)
        AppendU16(t, s.start);
    for (const Segment& s : segments)
        AppendU16(t, s.delta);
    // A zero range offset means that the glyph is simply code plus delta, modulo 65536.
    for (std::size_t i = 0; i < segments.size(); ++i)
        AppendU16(t, 0);
    return t;
}

QByteArray Cmap0Subtable(const std::vector<std::uint8_t>& glyphs)
{
    QByteArray t;
    AppendU16(t, 0);
    AppendU16(t, 262);
    AppendU16(t, 0);
    for (std::size_t i = 0; i < 256; ++i)
        t.append(static_cast<char>(i < glyphs.size() ? glyphs[i] : 0));
    return t;
}

QByteArray Cmap6Subtable(std::uint16_t firstCode, const std::vector<std::uint16_t>& glyphs)
{
    QByteArray t;
    AppendU16(t, 6);
    AppendU16(t, static_cast<std::uint32_t>(10 + 2 * glyphs.size()));
    AppendU16(t, 0);
    AppendU16(t, firstCode);
    AppendU16(t, static_cast<std::uint32_t>(glyphs.size()));
    for (std::uint16_t g : glyphs)
        AppendU16(t, g);
    return t;
}

QByteArray CmapTable(const std::vector<CTestCmapEntry>& subtables)
{
    QByteArray t;
    AppendU16(t, 0);
    AppendU16(t, static_cast<std::uint32_t>(subtables.size()));
    // Offsets count from the start of cmap, so with three records the first subtable is at 4 + 8 ×
    // 3 = 28.
    auto offset = static_cast<std::uint32_t>(4 + 8 * subtables.size());
    for (const CTestCmapEntry& e : subtables) {
        AppendU16(t, e.platform);
        AppendU16(t, e.encoding);
        AppendU32(t, offset);
        offset += static_cast<std::uint32_t>(e.subtable.size());
    }
    for (const CTestCmapEntry& e : subtables)
        t += e.subtable;
    return t;
}

QByteArray PostTable(std::uint32_t version)
{
    QByteArray t;
    AppendU32(t, version);
    for (int i = 0; i < 7; ++i)
        AppendU32(t, 0);
    return t;
}

QByteArray Post2Table(const std::vector<std::uint16_t>& indexes, const std::vector<QByteArray>& names)
{
    QByteArray t = PostTable(0x00020000);
    // The count comes from the indexes, not from maxp, so a test can make the two disagree.
    AppendU16(t, static_cast<std::uint32_t>(indexes.size()));
    for (std::uint16_t index : indexes)
        AppendU16(t, index);
    for (const QByteArray& name : names) {
        // The length is a single byte, which limits a name to 255 bytes.
        t.append(static_cast<char>(name.size()));
        t += name;
    }
    return t;
}

CFontBuilder CFontBuilder::Basic(const std::vector<QByteArray>& outlines,
                                 const std::map<std::uint16_t, std::uint16_t>& codeToGlyph, int locaFormat)
{
    // Glyph 0 is put in front, so outlines[i] becomes glyph i + 1.
    std::vector<QByteArray> glyphs{SimpleGlyph(0, 100)};
    glyphs.insert(glyphs.end(), outlines.begin(), outlines.end());
    const int count = static_cast<int>(glyphs.size());
    std::vector<std::uint16_t> advances;
    for (int i = 0; i < count; ++i)
        advances.push_back(static_cast<std::uint16_t>(500 + 10 * i));
    auto [loca, glyf] = LocaAndGlyf(glyphs, locaFormat);

    CFontBuilder b;
    b.Set("head", HeadTable(locaFormat));
    b.Set("maxp", MaxpTable(count));
    b.Set("hhea", HheaTable(count));
    b.Set("hmtx", HmtxTable(advances));
    b.Set("name", NameTable());
    b.Set("loca", loca);
    b.Set("glyf", glyf);
    b.Set("cmap", CmapTable({{3, 1, Cmap4Subtable(codeToGlyph)}}));
    b.Set("post", PostTable(0x00030000));
    return b;
}

// The parameter type accepts just arrays of five chars, that is, four-letter literals with their
// zero. An existing table is replaced.
void CFontBuilder::Set(const char (&tag)[5], QByteArray data)
{
    m_tables[FontTag(tag)] = std::move(data);
}

void CFontBuilder::Remove(const char (&tag)[5])
{
    m_tables.erase(FontTag(tag));
}

// Gives the stored bytes for editing in place; a tag not yet present gets an empty table, which
// Build would then write.
QByteArray& CFontBuilder::Table(const char (&tag)[5])
{
    return m_tables[FontTag(tag)];
}

QByteArray CFontBuilder::Build() const
{
    const auto n = static_cast<std::uint32_t>(m_tables.size());
    std::uint32_t log = 0;
    while ((2u << log) <= n)
        ++log;
    QByteArray file;
    AppendU32(file, 0x00010000);
    AppendU16(file, n);
    // Nine tables, as Basic makes, give log 3, a search range of 128 and a range shift of 16.
    AppendU16(file, 16u << log);
    AppendU16(file, log);
    AppendU16(file, 16 * n - (16u << log));
    QByteArray body;
    auto offset = static_cast<std::uint32_t>(12 + 16 * n);
    for (const auto& [tag, data] : m_tables) {
        QByteArray padded = data;
        while (padded.size() % 4)
            padded.append('\0');
        std::uint32_t sum = 0;
        for (qsizetype i = 0; i < padded.size(); i += 4)
            sum += ReadU32At(padded, i);
        AppendU32(file, tag);
        AppendU32(file, sum);
        AppendU32(file, offset + static_cast<std::uint32_t>(body.size()));
        // The directory records the length without padding, while offsets and checksums use the
        // padded data.
        AppendU32(file, static_cast<std::uint32_t>(data.size()));
        body += padded;
    }
    return file + body;
}
