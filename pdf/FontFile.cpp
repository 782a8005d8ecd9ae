/*
 * Reads a TrueType font, cuts it down to the glyphs a document shows and writes it out again as a
 * font file. Load or LoadData builds a directory of tables sorted by tag, whose entries point into
 * the file's buffer. SubsetFont then finds the glyphs through the character map, adds the parts of
 * composite glyphs, and swaps in new tables that their directory entries own. GetFileData puts the
 * tables together with fresh offsets and checksums. Loading reports a bad font by returning false,
 * while the later steps throw through Fail.
 */
#include "pdf/FontFile.h"

#include "platform/CodePage.h"
#include "pdf/PDFException.h"
#include "pdf/PDFMemFile.h"
#include "pdf/PDFStream.h"

#include <QtCore/QFile>
#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

namespace {

constexpr std::uint32_t kTrueTypeVersion = 0x00010000;
// Marks the entry that closes m_Dir. It is the largest 32-bit value, so it keeps the directory in
// tag order, and ParseDirectory refuses a font that uses it as a tag.
constexpr std::uint32_t kSentinelTag = 0xFFFFFFFF;
constexpr int kMaxTables = 100;
// Larger files cannot be embedded anyway: a PDF stream stays below 2^31 bytes.
constexpr qint64 kMaxFileSize = 0x7FFFFFFF;
// The 32-bit sum that a finished font file must have; GetFileData sets head's adjustment field to
// reach it.
constexpr std::uint32_t kChecksumMagic = 0xB1B0AFBA;

constexpr std::uint32_t kTagCmap = FontTag("cmap");
constexpr std::uint32_t kTagDsig = FontTag("DSIG");
constexpr std::uint32_t kTagGlyf = FontTag("glyf");
constexpr std::uint32_t kTagHead = FontTag("head");
constexpr std::uint32_t kTagLoca = FontTag("loca");
constexpr std::uint32_t kTagMaxp = FontTag("maxp");
constexpr std::uint32_t kTagPost = FontTag("post");

// Composite glyph flags.
constexpr std::uint16_t kArgsAreWords = 0x0001;
constexpr std::uint16_t kHaveScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHaveXYScale = 0x0040;
constexpr std::uint16_t kHaveTwoByTwo = 0x0080;

// Font data is big-endian. Neither reader checks bounds, so the caller must know that the bytes
// are there.
std::uint16_t U16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::uint32_t U32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16
        | static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

void PutU32(char* p, std::uint32_t v)
{
    p[0] = static_cast<char>(v >> 24);
    p[1] = static_cast<char>(v >> 16);
    p[2] = static_cast<char>(v >> 8);
    p[3] = static_cast<char>(v);
}

// The sum of big-endian 32-bit words, the data zero-padded to a multiple of 4.
std::uint32_t TableChecksum(const std::uint8_t* data, std::size_t size)
{
    // The sum wraps modulo 2^32, as font checksums do. A size of 0 gives 0 without touching the
    // data pointer.
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4)
        sum += U32(data + i);
    if (i < size) {
        std::uint8_t last[4] = {};
        std::copy(data + i, data + size, last);
        sum += U32(last);
    }
    return sum;
}

// Rounds down: 12 gives 3, and both 0 and 1 give 0. The search fields in the font and cmap headers
// are built from it.
int FloorLog2(std::uint32_t n)
{
    int log = 0;
    while (n > 1) {
        n >>= 1;
        ++log;
    }
    return log;
}

std::size_t PadTo4(std::size_t n)
{
    return (n + 3) & ~static_cast<std::size_t>(3);
}

} // namespace

CFontFile::CFontFile() = default;

CFontFile::~CFontFile() = default;

void CFontFile::Clear()
{
    m_CMaps.clear();
    m_bLoaded = false;
    m_Dir.clear();
    m_strName.clear();
    m_nGlyphs = 0;
    m_nLookup = -1;
    m_nCodeOffset = 0;
    m_pGlyf = nullptr;
    m_pLoca = nullptr;
    m_nLocaFormat = -1;
    m_GlyphUsed.clear();
    m_Pending.clear();
    m_file.clear();
}

// Callers rely on this not returning: after a failed check they go straight on to the data which
// that check guards.
void CFontFile::Fail(int code) const
{
    ThrowPDFException(code, m_strName);
}

bool CFontFile::Load(const QString& path, const QString& name)
{
    Clear();
    m_strName = name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return false;
    QByteArray data = file.readAll();
    // readAll hands back what it got even when reading broke off, so a short read shows only in
    // the error state.
    if (file.error() != QFileDevice::NoError)
        return false;
    return LoadData(std::move(data), name);
}

bool CFontFile::LoadData(QByteArray data, const QString& name)
{
    Clear();
    m_strName = name;
    if (data.size() > kMaxFileSize)
        return false;
    m_file = std::move(data);
    // Tables point into this buffer, so it must be ours alone.
    if (!m_file.isDetached())
        m_file.detach();
    m_bLoaded = ParseDirectory();
    // A refused font leaves the object empty except for its name, which later exceptions still
    // report.
    if (!m_bLoaded) {
        Clear();
        m_strName = name;
    }
    return m_bLoaded;
}

// The file starts with 12 bytes, the table count at byte 4, then 16 bytes per table: tag,
// checksum, offset and length. The stored checksums are not compared, as GetFileData computes new
// ones.
bool CFontFile::ParseDirectory()
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(m_file.constData());
    const auto size = static_cast<std::uint64_t>(m_file.size());

    // Only TrueType outlines: CFF fonts and collections are refused.
    if (size < 12 || U32(bytes) != kTrueTypeVersion)
        return false;
    const int tables = U16(bytes + 4);
    if (tables > kMaxTables || 12 + 16 * static_cast<std::uint64_t>(tables) > size)
        return false;

    m_Dir.reserve(static_cast<std::size_t>(tables) + 1);
    for (int i = 0; i < tables; ++i) {
        const std::uint8_t* record = bytes + 12 + 16 * i;
        CDirEntry entry;
        entry.m_nTag = U32(record);
        // The offset is held in 64 bits so that adding the length cannot wrap: 0xFFFFFFF0 + 0x20
        // would be 0x10 in 32 bits and pass the size test.
        const std::uint64_t offset = U32(record + 8);
        entry.m_nLength = U32(record + 12);
        if (offset + entry.m_nLength > size || entry.m_nTag == kSentinelTag)
            return false;
        // Tables stay in the file's buffer, so tables that overlap cost nothing.
        if (entry.m_nLength > 0)
            entry.m_pData = bytes + offset;
        m_Dir.push_back(std::move(entry));
    }
    // Lookups search by tag; two tables of one tag would be ambiguous.
    std::sort(m_Dir.begin(), m_Dir.end(),
              [](const CDirEntry& a, const CDirEntry& b) { return a.m_nTag < b.m_nTag; });
    for (std::size_t i = 1; i < m_Dir.size(); ++i)
        if (m_Dir[i].m_nTag == m_Dir[i - 1].m_nTag)
            return false;
    // Added after sorting, so it is the last entry. FindTable and GetFileData both leave out one
    // entry at the end for it.
    CDirEntry sentinel;
    sentinel.m_nTag = kSentinelTag;
    m_Dir.push_back(std::move(sentinel));

    // The glyph count is the 16-bit number at byte 4 of maxp, hence at least 6 bytes. A font
    // without glyphs is refused, so after a successful load glyph 0 exists.
    const CDirEntry* maxp = FindTable(kTagMaxp, false);
    if (maxp && maxp->m_nLength > 5)
        m_nGlyphs = U16(maxp->m_pData + 4);
    return m_nGlyphs > 0;
}

// Binary search over the sorted directory. With required set a missing table throws, so the caller
// need not test for null. The pointer stays good until the next load, because Replace changes
// entries in place.
const CFontFile::CDirEntry* CFontFile::FindTable(std::uint32_t tag, bool required) const
{
    if (!m_Dir.empty()) {
        const auto end = m_Dir.end() - 1; // without the sentinel
        const auto found = std::lower_bound(m_Dir.begin(), end, tag,
                                            [](const CDirEntry& e, std::uint32_t t) { return e.m_nTag < t; });
        if (found != end && found->m_nTag == tag)
            return &*found;
    }
    if (required)
        Fail(PDFERR_FONT_EMBED_FAILED);
    return nullptr;
}

// Lists the subtables of the current cmap table and picks the one GlyphIndex searches. The
// descriptions point into the table's bytes, so this must run again once cmap has been replaced.
void CFontFile::ReadCmap()
{
    m_CMaps.clear();
    m_nLookup = -1;
    m_nCodeOffset = 0;

    const CDirEntry* cmap = FindTable(kTagCmap, true);
    const std::size_t length = cmap->m_nLength;
    if (length < 4)
        Fail(PDFERR_FONT_SUBSET);
    const std::uint8_t* table = cmap->m_pData;
    const std::size_t count = U16(table + 2);
    for (std::size_t i = 0; i < count; ++i) {
        // A 4-byte header is followed by 8 bytes per subtable: platform, encoding and a 32-bit
        // offset from the start of cmap.
        const std::size_t record = 4 + 8 * i;
        if (record + 8 > length)
            Fail(PDFERR_FONT_SUBSET);
        const std::uint64_t offset = U32(table + record + 4);
        // Six bytes cover the format, length and language fields, so RebuildCmapSubtable can read
        // the language without a check of its own.
        if (offset + 6 > length)
            Fail(PDFERR_FONT_SUBSET);
        CCMapDesc desc;
        desc.m_nPlatform = U16(table + record);
        desc.m_nEncoding = U16(table + record + 2);
        desc.m_pData = table + offset;
        // The size runs to the end of cmap instead of using the subtable's own length field, so
        // bounds checks hold for the real data whatever that field says.
        desc.m_nSize = length - static_cast<std::size_t>(offset);
        desc.m_nFormat = U16(desc.m_pData);
        m_CMaps.push_back(std::move(desc));
    }

    for (std::size_t i = 0; i < m_CMaps.size(); ++i) {
        // Takes the first Windows (platform 3) subtable of format 4, be it a Unicode or a symbol
        // map. A font without one cannot be subset.
        if (m_CMaps[i].m_nPlatform == 3 && m_CMaps[i].m_nFormat == 4) {
            m_nLookup = static_cast<int>(i);
            break;
        }
    }
    if (m_nLookup < 0)
        Fail(PDFERR_FONT_SUBSET);
    const CCMapDesc& lookup = m_CMaps[static_cast<std::size_t>(m_nLookup)];
    // A symbol map (encoding 0) holds its characters at 0xF000 + code.
    m_nCodeOffset = lookup.m_nEncoding == 0 ? 0xF000 : 0;

    // The four segment arrays must lie inside cmap.
    if (lookup.m_nSize < 16)
        Fail(PDFERR_FONT_SUBSET);
    // Sixteen bytes are the fixed fields and the padding word, and each of the four arrays takes
    // segCountX2 bytes. Three segments give 16 + 4 * 6 = 40. GlyphIndex reads the arrays relying
    // on this check.
    const std::size_t segCountX2 = U16(lookup.m_pData + 6);
    if (segCountX2 == 0 || segCountX2 % 2 != 0 || 16 + 4 * segCountX2 > lookup.m_nSize)
        Fail(PDFERR_FONT_SUBSET);
}

// Looks a character code up in the chosen format 4 subtable. A code the font lacks gives glyph 0;
// a glyph number the font does not have throws, since callers use the result as an index into
// m_GlyphUsed.
std::uint16_t CFontFile::GlyphIndex(std::uint32_t code) const
{
    if (m_nLookup < 0)
        Fail(PDFERR_FONT_SUBSET);
    if (code > 0xFFFF)
        return 0;
    const CCMapDesc& desc = m_CMaps[static_cast<std::size_t>(m_nLookup)];
    const std::uint8_t* sub = desc.m_pData;
    const std::size_t segCountX2 = U16(sub + 6);
    const std::size_t segCount = segCountX2 / 2;
    const std::size_t endCodes = 14;
    const std::size_t startCodes = endCodes + segCountX2 + 2;
    const std::size_t deltas = startCodes + segCountX2;
    const std::size_t rangeOffsets = deltas + segCountX2;

    // The first segment whose end code is not below the code.
    std::size_t lo = 0;
    std::size_t hi = segCount;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (U16(sub + endCodes + 2 * mid) < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == segCount)
        return 0;
    // The search looked at end codes only, so the code may still lie in the gap before this
    // segment.
    const std::uint32_t start = U16(sub + startCodes + 2 * lo);
    if (start > code)
        return 0;
    const std::uint32_t delta = U16(sub + deltas + 2 * lo);
    const std::size_t rangeOffsetAt = rangeOffsets + 2 * lo;
    const std::uint32_t rangeOffset = U16(sub + rangeOffsetAt);

    std::uint32_t glyph;
    if (rangeOffset == 0) {
        // The delta is added modulo 65536, which lets it act as a negative number: code 0x41 with
        // delta 0xFFC3 gives 0x10004, cut to glyph 4.
        glyph = (code + delta) & 0xFFFF;
    } else {
        // The range offset counts from the place of its own word, not from the start of the
        // subtable. With the word at 40, a range offset of 4 and the code two past the start, the
        // glyph is read at 40 + 4 + 4 = 48.
        const std::size_t at = rangeOffsetAt + rangeOffset + 2 * (code - start);
        // An entry outside the character map maps to the missing glyph.
        if (at + 2 > desc.m_nSize)
            return 0;
        glyph = U16(sub + at);
        // A stored 0 means the missing glyph and must stay 0, so the delta is added only to other
        // values.
        if (glyph != 0)
            glyph = (glyph + delta) & 0xFFFF;
    }
    if (glyph >= static_cast<std::uint32_t>(m_nGlyphs))
        Fail(PDFERR_FONT_EMBED);
    return static_cast<std::uint16_t>(glyph);
}

// Cuts one outline out of glyf, between two neighbouring loca entries. It works only after
// SubsetFont has set the loca format and both tables. The span points into the table's bytes and
// must not be used once glyf is replaced.
std::span<const std::uint8_t> CFontFile::GetGlyph(std::uint32_t index) const
{
    if (m_nLocaFormat != 0 && m_nLocaFormat != 1)
        Fail(PDFERR_FONT_EMBED_FAILED);
    if (!m_pLoca || !m_pGlyf || index >= static_cast<std::uint32_t>(m_nGlyphs))
        Fail(PDFERR_FONT_SUBSET);
    const std::size_t entrySize = m_nLocaFormat == 0 ? 2 : 4;
    // The outline's end is the next glyph's entry, so index + 1 must be present too: glyph 5 needs
    // seven entries, or 14 bytes in the short format.
    if ((static_cast<std::size_t>(index) + 2) * entrySize > m_pLoca->m_nLength)
        Fail(PDFERR_FONT_SUBSET);
    const std::uint8_t* entry = m_pLoca->m_pData + index * entrySize;
    std::uint64_t offset;
    std::uint64_t end;
    if (m_nLocaFormat == 0) {
        // The short format stores half the offset, so an entry of 0x0100 means byte 512.
        offset = 2 * static_cast<std::uint64_t>(U16(entry));
        end = 2 * static_cast<std::uint64_t>(U16(entry + 2));
    } else {
        offset = U32(entry);
        end = U32(entry + 4);
    }
    if (end < offset || end > m_pGlyf->m_nLength)
        Fail(PDFERR_FONT_SUBSET);
    // Two equal offsets are a glyph without an outline, such as a blank, and no error.
    if (end == offset)
        return {};
    return {m_pGlyf->m_pData + offset, static_cast<std::size_t>(end - offset)};
}

// Marks the glyphs a composite glyph is built from and queues them in m_Pending, so that
// SubsetFont looks into them in turn. It does not recurse, so deep nesting costs no stack.
void CFontFile::AddComposite(std::uint32_t index)
{
    const std::span<const std::uint8_t> glyph = GetGlyph(index);
    // Simple glyphs (and empty ones) have no components.
    if (glyph.size() < 2 || static_cast<std::int16_t>(U16(glyph.data())) >= 0)
        return;
    if (glyph.size() <= 14)
        Fail(PDFERR_FONT_SUBSET);

    CPDFMemFile outline;
    outline.Attach(glyph.data(), glyph.size());
    outline.SetReadError(PDFERR_FONT_SUBSET, m_strName);
    // Skips the contour count and the bounding box, which come before the first component.
    outline.ReadPointer(10);
    for (;;) {
        const std::uint16_t flags = outline.ReadU16();
        const std::uint16_t component = outline.ReadU16();
        if (component >= m_nGlyphs)
            Fail(PDFERR_FONT_SUBSET);
        // Marking at the time of queueing keeps a glyph from being queued twice, which is what
        // ends the walk when composites refer to each other.
        if (!m_GlyphUsed[component]) {
            m_GlyphUsed[component] = 1;
            m_Pending.push_back(component);
        }
        // The next component starts after the two arguments and an optional scale, whose size the
        // flags give. Word arguments with separate x and y scales take 4 + 4 = 8 bytes.
        std::size_t skip = (flags & kArgsAreWords) ? 4 : 2;
        if (flags & kHaveScale)
            skip += 2;
        else if (flags & kHaveXYScale)
            skip += 4;
        else if (flags & kHaveTwoByTwo)
            skip += 8;
        outline.ReadPointer(skip);
        if (!(flags & kMoreComponents))
            break;
    }
}

// Builds a subtable for the subset in the same format as the old one. Format 4 is written afresh
// from the segments, while formats 0 and 6 keep their layout and send codes of dropped glyphs to
// glyph 0. Another format gives an empty result, which makes SubsetFont leave the subtable out.
QByteArray CFontFile::RebuildCmapSubtable(const CCMapDesc& desc, const std::vector<std::uint16_t>& segments) const
{
    // segments: {end, start, delta} per segment, the closing 0xFFFF one included.
    CPDFMemFile out;
    const std::uint16_t language = U16(desc.m_pData + 4);
    switch (desc.m_nFormat) {
    case 4: {
        const auto segCount = static_cast<std::uint32_t>(segments.size() / 3);
        const int log = FloorLog2(segCount);
        // Twice the largest power of two that is not above the segment count. Five segments give
        // log 2, search range 8 and a last field of 10 - 8 = 2; the length is 16 + 8 * 5 = 56.
        const auto searchRange = static_cast<std::uint16_t>(2u << log);
        out.WriteU16(4);
        out.WriteU16(static_cast<std::uint16_t>(16 + 8 * segCount));
        out.WriteU16(language);
        out.WriteU16(static_cast<std::uint16_t>(2 * segCount));
        out.WriteU16(searchRange);
        out.WriteU16(static_cast<std::uint16_t>(log));
        out.WriteU16(static_cast<std::uint16_t>(2 * segCount - searchRange));
        for (std::size_t i = 0; i < segCount; ++i)
            out.WriteU16(segments[3 * i]);
        // The padding word between the end codes and the start codes, which GlyphIndex steps over.
        out.WriteU16(0);
        for (std::size_t i = 0; i < segCount; ++i)
            out.WriteU16(segments[3 * i + 1]);
        for (std::size_t i = 0; i < segCount; ++i)
            out.WriteU16(segments[3 * i + 2]);
        // Zero range offsets say that the delta alone gives the glyph, so no glyph array follows.
        for (std::size_t i = 0; i < segCount; ++i)
            out.WriteU16(0);
        break;
    }
    case 0: {
        // Six bytes of header and one glyph byte for each of 256 codes.
        if (desc.m_nSize < 262)
            Fail(PDFERR_FONT_SUBSET);
        out.WriteU16(0);
        out.WriteU16(262);
        out.WriteU16(language);
        for (std::size_t code = 0; code < 256; ++code) {
            const std::uint8_t glyph = desc.m_pData[6 + code];
            out.WriteU8(glyph < m_nGlyphs && m_GlyphUsed[glyph] ? glyph : 0);
        }
        break;
    }
    case 6: {
        if (desc.m_nSize < 10)
            Fail(PDFERR_FONT_SUBSET);
        const std::uint16_t firstCode = U16(desc.m_pData + 6);
        const std::size_t count = U16(desc.m_pData + 8);
        const std::size_t length = 10 + 2 * count;
        // The length must fit the subtable's 16-bit length field as well as the data.
        if (length > desc.m_nSize || length > 0xFFFF)
            Fail(PDFERR_FONT_SUBSET);
        out.WriteU16(6);
        out.WriteU16(static_cast<std::uint16_t>(length));
        out.WriteU16(language);
        out.WriteU16(firstCode);
        out.WriteU16(static_cast<std::uint16_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t glyph = U16(desc.m_pData + 10 + 2 * i);
            out.WriteU16(glyph < m_nGlyphs && m_GlyphUsed[glyph] ? glyph : 0);
        }
        break;
    }
    default:
        return {};
    }
    return out.Detach();
}

// Rebuilds the table of glyph names so that only used glyphs keep theirs. An empty result tells
// SubsetFont to leave the table alone: there is none, or its version (1 or 3) stores no names of
// its own.
QByteArray CFontFile::SubsetPost() const
{
    const CDirEntry* post = FindTable(kTagPost, false);
    if (!post || post->m_nLength == 0)
        return {};
    CPDFMemFile in;
    in.Attach(post->m_pData, post->m_nLength);
    in.SetReadError(PDFERR_FONT_SUBSET, m_strName);
    const std::uint32_t version = in.ReadU32();
    if (version == 0x00010000 || version == 0x00030000)
        return {};
    if (version != 0x00020000)
        Fail(PDFERR_FONT_SUBSET);

    // Skips the rest of the 32-byte header, of which the version took 4 bytes.
    in.ReadPointer(28);
    const std::uint16_t glyphs = in.ReadU16();
    if (glyphs != m_nGlyphs)
        Fail(PDFERR_FONT_SUBSET);
    std::vector<std::uint16_t> indexes(glyphs);
    std::uint16_t largest = 0;
    for (std::uint16_t& index : indexes) {
        index = in.ReadU16();
        largest = std::max(largest, index);
    }
    // Names beyond the 258 standard ones, as length-prefixed strings.
    std::vector<QByteArrayView> names;
    if (largest >= 258) {
        // Index 258 is the first stored name, so a largest index of 260 means 3 names to read. The
        // views point into the old table, which must stay in place until the new one is built.
        names.reserve(largest - 257u);
        for (int i = 0; i < largest - 257; ++i) {
            const std::uint8_t length = in.ReadU8();
            names.emplace_back(reinterpret_cast<const char*>(in.ReadPointer(length)), length);
        }
    }

    CPDFMemFile out;
    out.Write(post->m_pData, 32);
    out.WriteU16(glyphs);
    std::vector<QByteArrayView> newNames;
    // A name shared by several glyphs is kept once.
    std::unordered_map<std::uint16_t, std::uint16_t> renumbered;
    for (std::size_t glyph = 0; glyph < glyphs; ++glyph) {
        const std::uint16_t index = indexes[glyph];
        // A dropped glyph still needs its entry, since entries go by glyph number; index 0 is the
        // standard name .notdef.
        if (!m_GlyphUsed[glyph]) {
            out.WriteU16(0);
        } else if (index < 258) {
            out.WriteU16(index);
        } else {
            // New numbers follow the order of first use. If used glyphs have the indexes 300, 270
            // and 300, they become 258, 259 and 258, and two names are written.
            auto [at, added] = renumbered.try_emplace(index, static_cast<std::uint16_t>(258 + newNames.size()));
            if (added)
                newNames.push_back(names[index - 258u]);
            out.WriteU16(at->second);
        }
    }
    for (QByteArrayView name : newNames) {
        out.WriteU8(static_cast<std::uint8_t>(name.size()));
        out.Write(name.data(), static_cast<std::size_t>(name.size()));
    }
    out.PadTo4();
    return out.Detach();
}

// Keeps glyphs by number only. With no codes used, the rebuilt format 4 map holds just its closing
// segment, and glyph 0 is still kept.
void CFontFile::SubsetGlyphs(std::span<const std::uint16_t> glyphs)
{
    const std::array<std::uint8_t, 256> none{};
    SubsetFont(none, glyphs);
}

// Reduces the font to the glyphs for the used byte codes, the glyphs given by number and their
// components. The new tables are all built from the old ones before the first is replaced. Dropped
// outlines are then gone from this object, so a different subset needs a new load.
void CFontFile::SubsetFont(std::span<const std::uint8_t, 256> used, std::span<const std::uint16_t> glyphs)
{
    if (!m_bLoaded)
        Fail(PDFERR_FONT_EMBED_FAILED);
    // Sets the lookup and code offset that the code conversion and GlyphIndex below depend on.
    ReadCmap();
    const CDirEntry* loca = FindTable(kTagLoca, true);
    const CDirEntry* glyf = FindTable(kTagGlyf, true);
    const CDirEntry* head = FindTable(kTagHead, true);
    // The loca format is the 16-bit field at byte 50 of head.
    if (head->m_nLength < 52)
        Fail(PDFERR_FONT_SUBSET);
    const int locaFormat = static_cast<std::int16_t>(U16(head->m_pData + 50));
    if (locaFormat != 0 && locaFormat != 1)
        Fail(PDFERR_FONT_SUBSET);
    const std::size_t entrySize = locaFormat == 0 ? 2 : 4;
    // One entry more than there are glyphs, as the last one holds the end of the last outline: 100
    // glyphs in the short format need 202 bytes.
    if ((static_cast<std::size_t>(m_nGlyphs) + 1) * entrySize > loca->m_nLength)
        Fail(PDFERR_FONT_SUBSET);
    m_pLoca = loca;
    m_pGlyf = glyf;
    m_nLocaFormat = locaFormat;

    // The codes shown, as the character map knows them: Unicode for a
    // Windows map, 0xF000 + the byte for a symbol map. Code 0 is never shown.
    std::vector<std::uint32_t> codes;
    for (std::size_t byte = 1; byte < 256; ++byte) {
        if (!used[byte])
            continue;
        // Byte 0x80 becomes 0xF080 for a symbol map and the euro sign, U+20AC, otherwise.
        if (m_nCodeOffset != 0)
            codes.push_back(m_nCodeOffset + static_cast<std::uint32_t>(byte));
        else
            codes.push_back(Cp1252ToChar(static_cast<unsigned char>(byte)));
    }
    // Byte order is not Unicode order: 0x80 becomes U+20AC but 0xFF stays U+00FF. Format 4 needs
    // ascending segments, and the search for runs below compares each code with the one before.
    std::sort(codes.begin(), codes.end());

    m_GlyphUsed.assign(static_cast<std::size_t>(m_nGlyphs), 0);
    m_Pending.clear();
    // Glyph 0 stands in for missing characters, so it is kept even when no code asks for it.
    m_GlyphUsed[0] = 1;
    m_Pending.push_back(0);

    // Segments {end, start, delta}: runs of consecutive codes on consecutive glyphs.
    std::vector<std::uint16_t> segments;
    std::uint32_t prevCode = 0;
    std::uint32_t prevGlyph = 0;
    for (const std::uint32_t code : codes) {
        const std::uint16_t glyph = GlyphIndex(code);
        if (!m_GlyphUsed[glyph]) {
            m_GlyphUsed[glyph] = 1;
            m_Pending.push_back(glyph);
        }
        // Within a run the delta is the same, so only the end code of the last segment moves.
        // Codes 0x41 to 0x43 on glyphs 36 to 38 become {0x43, 0x41, 0xFFE3}, the delta being 36 -
        // 65 = -29.
        if (!segments.empty() && code == prevCode + 1 && glyph == prevGlyph + 1)
            segments[segments.size() - 3] = static_cast<std::uint16_t>(code);
        else
            segments.insert(segments.end(), {static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(code),
                                             static_cast<std::uint16_t>((glyph - code) & 0xFFFF)});
        prevCode = code;
        prevGlyph = glyph;
    }
    // Format 4 must close with a segment for 0xFFFF; delta 1 wraps that code to glyph 0.
    segments.insert(segments.end(), {0xFFFF, 0xFFFF, 1});
    // Glyphs given by number get their outline kept but no entry in the character map.
    for (const std::uint16_t glyph : glyphs) {
        if (glyph >= static_cast<std::uint32_t>(m_nGlyphs))
            Fail(PDFERR_FONT_EMBED);
        if (!m_GlyphUsed[glyph]) {
            m_GlyphUsed[glyph] = 1;
            m_Pending.push_back(glyph);
        }
    }

    // Components, through a worklist: every used glyph is visited once, also
    // one that only a later composite reaches, and cycles end.
    while (!m_Pending.empty()) {
        const std::uint32_t glyph = m_Pending.back();
        m_Pending.pop_back();
        AddComposite(glyph);
    }

    // glyf and loca: unused glyphs become empty, glyph numbers stay.
    CPDFMemFile newGlyf;
    std::vector<std::uint32_t> offsets(static_cast<std::size_t>(m_nGlyphs) + 1);
    for (std::size_t glyph = 0; glyph < static_cast<std::size_t>(m_nGlyphs); ++glyph) {
        // Noted before the test for use, so that a dropped glyph starts where the next one does.
        // Lengths 20, dropped and 12 give the offsets 0, 20, 20 and 32.
        offsets[glyph] = static_cast<std::uint32_t>(newGlyf.GetSize());
        if (!m_GlyphUsed[glyph])
            continue;
        const std::span<const std::uint8_t> outline = GetGlyph(static_cast<std::uint32_t>(glyph));
        // Outlines shared by several glyphs could otherwise make the subset
        // larger than the font.
        if (outline.size() > glyf->m_nLength - newGlyf.GetSize())
            Fail(PDFERR_FONT_SUBSET);
        newGlyf.Write(outline.data(), outline.size());
    }
    // Taken before padding, so that the last loca entry ends at the outline and not at the fill
    // bytes.
    const std::size_t glyfLength = newGlyf.GetSize();
    offsets.back() = static_cast<std::uint32_t>(glyfLength);
    // Short entries hold half the offset in 16 bits, so they reach no further than 131070.
    if (locaFormat == 0 && glyfLength > 2 * 0xFFFF)
        Fail(PDFERR_FONT_SUBSET);
    newGlyf.PadTo4();

    CPDFMemFile newLoca;
    for (const std::uint32_t offset : offsets) {
        // Halving loses nothing: in the short format GetGlyph doubled both ends of each outline,
        // so the lengths added up here are even.
        if (locaFormat == 0)
            newLoca.WriteU16(static_cast<std::uint16_t>(offset / 2));
        else
            newLoca.WriteU32(offset);
    }
    // The padding is cut off again so that the table's length remains one entry per glyph plus
    // one; GetFileData pads between tables itself.
    const std::size_t locaLength = newLoca.GetSize();
    newLoca.PadTo4();
    QByteArray locaData = newLoca.Detach();
    locaData.truncate(static_cast<qsizetype>(locaLength));

    // cmap: every subtable rebuilt by its format, other formats dropped.
    // Records can point at overlapping subtables; a real font's map never
    // grows by more than a few rebuilt format-4 tables.
    const std::size_t cmapLimit = static_cast<std::size_t>(FindTable(kTagCmap, true)->m_nLength) + 0x10000;
    std::size_t cmapSize = 4;
    std::vector<const CCMapDesc*> kept;
    for (CCMapDesc& desc : m_CMaps) {
        desc.m_rebuilt = RebuildCmapSubtable(desc, segments);
        // Fits 16 bits: format 4 has at most 256 segments here (2064 bytes), format 0 has 262
        // bytes, and format 6 is checked when rebuilt.
        desc.m_nRebuiltLength = static_cast<std::uint16_t>(desc.m_rebuilt.size());
        if (desc.m_rebuilt.isEmpty())
            continue;
        cmapSize += 8 + desc.m_nRebuiltLength;
        if (cmapSize > cmapLimit)
            Fail(PDFERR_FONT_SUBSET);
        kept.push_back(&desc);
    }
    CPDFMemFile newCmap;
    newCmap.WriteU16(0);
    newCmap.WriteU16(static_cast<std::uint16_t>(kept.size()));
    // Subtables follow the header and all records, so with two kept the first starts at 4 + 16 =
    // 20. Both loops over kept must run in the same order for the offsets to match.
    std::uint32_t offset = 4 + 8 * static_cast<std::uint32_t>(kept.size());
    for (const CCMapDesc* desc : kept) {
        newCmap.WriteU16(desc->m_nPlatform);
        newCmap.WriteU16(desc->m_nEncoding);
        newCmap.WriteU32(offset);
        offset += desc->m_nRebuiltLength;
    }
    for (const CCMapDesc* desc : kept)
        newCmap.Write(desc->m_rebuilt.constData(), desc->m_nRebuiltLength);

    QByteArray newPost = SubsetPost();

    // Everything is built: replace the tables together, so that a failure
    // above leaves the whole font as it was.
    Replace(kTagGlyf, newGlyf.Detach());
    // Keeps GetGlyph from pairing the new outlines with the old offsets: without loca it throws.
    m_pLoca = nullptr;
    Replace(kTagLoca, std::move(locaData));
    Replace(kTagCmap, newCmap.Detach());
    if (!newPost.isEmpty())
        Replace(kTagPost, std::move(newPost));
    // The signature no longer matches the font.
    if (FindTable(kTagDsig, false))
        Replace(kTagDsig, QByteArray());
    m_pGlyf = FindTable(kTagGlyf, false);
    m_pLoca = FindTable(kTagLoca, false);
    // The lookup now goes through the new character map.
    try {
        // The descriptions still point into the old table. If the new one cannot be read the
        // lookup is switched off, so GlyphIndex throws, but the font can still be written.
        ReadCmap();
    } catch (const CPDFException&) {
        m_CMaps.clear();
        m_nLookup = -1;
    }
}

// Gives a table new bytes, which its entry then owns. A font without the table stays without it.
// The tag is unchanged, so the directory stays sorted, but pointers into bytes set by an earlier
// Replace become invalid.
void CFontFile::Replace(std::uint32_t tag, QByteArray data)
{
    auto* entry = const_cast<CDirEntry*>(FindTable(tag, false)); // our own table
    if (!entry)
        return;
    entry->m_owned = std::move(data);
    entry->m_nLength = static_cast<std::uint32_t>(entry->m_owned.size());
    entry->m_pData = entry->m_nLength ? reinterpret_cast<const std::uint8_t*>(entry->m_owned.constData()) : nullptr;
    entry->m_bReplaced = true;
}

// Lays out the header, the directory in tag order and the tables, each starting at a multiple of
// 4. It changes nothing in the object and works with or without a subset.
QByteArray CFontFile::GetFileData() const
{
    const std::size_t n = m_Dir.empty() ? 0 : m_Dir.size() - 1;
    if (n < 1)
        Fail(PDFERR_FONT_EMBED);

    // Counted in 64 bits so that the sum cannot wrap before the test. Shared tables are counted in
    // full, so this is an upper limit.
    std::uint64_t total = 12 + 16 * static_cast<std::uint64_t>(n);
    for (std::size_t i = 0; i < n; ++i)
        total += PadTo4(m_Dir[i].m_nLength);
    if (total > static_cast<std::uint64_t>(kMaxFileSize))
        Fail(PDFERR_FONT_EMBED);

    CPDFMemFile out;
    out.Reserve(static_cast<std::size_t>(total));
    const int log = FloorLog2(static_cast<std::uint32_t>(n));
    // Sixteen times the largest power of two not above the table count: 12 tables give 128, log 3
    // and a remainder of 192 - 128 = 64.
    const auto searchRange = static_cast<std::uint16_t>(16u << log);
    out.WriteU32(kTrueTypeVersion);
    out.WriteU16(static_cast<std::uint16_t>(n));
    out.WriteU16(searchRange);
    out.WriteU16(static_cast<std::uint16_t>(log));
    out.WriteU16(static_cast<std::uint16_t>(16 * n - searchRange));

    // Tables that are the very same bytes (two tags over one range of the
    // file) are written once and share their offset.
    std::vector<std::size_t> sameAs(n);
    for (std::size_t i = 0; i < n; ++i) {
        sameAs[i] = i;
        for (std::size_t j = 0; j < i; ++j) {
            // The first match is the earliest copy, which is itself written and already has its
            // offset when entry i needs it. head stays apart because its adjustment is patched at
            // the end, which would change the bytes of a table sharing them.
            if (m_Dir[j].m_nLength > 0 && m_Dir[j].m_pData == m_Dir[i].m_pData
                && m_Dir[j].m_nLength == m_Dir[i].m_nLength && m_Dir[i].m_nTag != kTagHead
                && m_Dir[j].m_nTag != kTagHead) {
                sameAs[i] = j;
                break;
            }
        }
    }

    std::vector<std::uint32_t> offsets(n);
    std::uint32_t offset = 12 + 16 * static_cast<std::uint32_t>(n);
    std::size_t headOffset = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const CDirEntry& entry = m_Dir[i];
        std::uint32_t checksum = TableChecksum(entry.m_pData, entry.m_nLength);
        if (entry.m_nTag == kTagHead && entry.m_nLength >= 12) {
            // head's checksum counts its checkSumAdjustment as zero.
            checksum -= U32(entry.m_pData + 8);
            headOffset = offset;
        }
        if (sameAs[i] == i) {
            offsets[i] = offset;
            // Advances only for tables that are written, by their padded size. The writing loop
            // below must skip and pad in the same way, or the offsets would point to the wrong
            // bytes.
            offset += static_cast<std::uint32_t>(PadTo4(entry.m_nLength));
        } else {
            offsets[i] = offsets[sameAs[i]];
        }
        out.WriteU32(entry.m_nTag);
        out.WriteU32(checksum);
        out.WriteU32(offsets[i]);
        out.WriteU32(entry.m_nLength);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (sameAs[i] != i)
            continue;
        out.Write(m_Dir[i].m_pData, m_Dir[i].m_nLength);
        out.PadTo4();
    }

    QByteArray data = out.Detach();
    // Zero means there is no head long enough to patch; a real offset is at least 28, after the
    // header and one record.
    if (headOffset != 0) {
        char* adjustment = data.data() + headOffset + 8;
        // The file's sum is taken with the field at zero. Storing the difference then brings the
        // sum of the whole file to kChecksumMagic.
        PutU32(adjustment, 0);
        const std::uint32_t sum = TableChecksum(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                                static_cast<std::size_t>(data.size()));
        PutU32(adjustment, kChecksumMagic - sum);
    }
    return data;
}

// Builds the whole file in memory first, so a font that GetFileData refuses puts nothing into the
// stream.
void CFontFile::Write(CPDFStream& stream) const
{
    stream.Write(GetFileData());
}
