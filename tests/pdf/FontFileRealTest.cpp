// The subsetter on the fonts the program really embeds (found through
// fontconfig), with FreeType as the oracle: the subset loads, keeps glyph
// count, advances and the outlines of the glyphs it keeps, and maps exactly
// the characters shown.

#include "FontBuilder.h"

#include "platform/CodePage.h"
#include "pdf/FontFile.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <array>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include <gtest/gtest.h>
#include <set>

namespace {

using Used = std::array<std::uint8_t, 256>;

// Has to outlive the faces opened from it, because closing the library also closes them. The
// fixture holds it as a member and the tests hold their faces as locals, so the faces go first.
class CFreeType
{
public:
    CFreeType() { EXPECT_EQ(FT_Init_FreeType(&m_library), 0); }
    ~CFreeType() { FT_Done_FreeType(m_library); }
    FT_Library Get() const { return m_library; }

private:
    FT_Library m_library = nullptr;
};

// A face over bytes that it keeps alive, with its Windows Unicode map selected.
class CFace
{
public:
    // FreeType reads from the given memory without copying it, hence the bytes are stored beside
    // the face and copying is forbidden. If opening fails, the face stays null and the caller has
    // to check before using it.
    CFace(FT_Library library, QByteArray bytes) : m_bytes(std::move(bytes))
    {
        EXPECT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(m_bytes.constData()),
                                     static_cast<FT_Long>(m_bytes.size()), 0, &m_face),
                  0);
        if (!m_face)
            return;
        for (int i = 0; i < m_face->num_charmaps; ++i) {
            const FT_CharMap map = m_face->charmaps[i];
            if (map->platform_id == 3 && map->encoding_id == 1) {
                EXPECT_EQ(FT_Set_Charmap(m_face, map), 0);
            }
        }
    }
    // Runs before the members are destroyed, so the face is closed while its bytes still exist.
    ~CFace()
    {
        if (m_face)
            FT_Done_Face(m_face);
    }
    CFace(const CFace&) = delete;
    CFace& operator=(const CFace&) = delete;

    FT_Face operator->() const { return m_face; }
    FT_Face Get() const { return m_face; }

private:
    QByteArray m_bytes;
    FT_Face m_face = nullptr;
};

// Returns an empty path after recording a failure, both when fc-match does not finish and when the
// family is not installed.
QString FontPath(const char* family)
{
    QProcess fcMatch;
    fcMatch.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{family}\n%{file}"),
                                                QString::fromLatin1(family)});
    if (!fcMatch.waitForFinished(30000)) {
        ADD_FAILURE() << "fc-match did not run";
        return {};
    }
    const QStringList lines = QString::fromUtf8(fcMatch.readAllStandardOutput()).split(QLatin1Char('\n'));
    // fc-match answers with the nearest font when the family is missing, so the name has to be
    // compared. A font may report several names separated by commas; one of them must match
    // exactly.
    if (lines.size() < 2 || !lines[0].split(QLatin1Char(',')).contains(QLatin1String(family))) {
        ADD_FAILURE() << family << " is not installed (fonts-dejavu-core, fonts-liberation2)";
        return {};
    }
    return lines[1];
}

// The outline FreeType loads for a glyph in font units.
struct Outline {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contours;
    bool operator==(const Outline& o) const
    {
        return tags == o.tags && contours == o.contours && points.size() == o.points.size()
            && std::equal(points.begin(), points.end(), o.points.begin(),
                          [](const FT_Vector& a, const FT_Vector& b) { return a.x == b.x && a.y == b.y; });
    }
};

// Loads without scaling, so coordinates are whole font units that can be compared exactly. The
// arrays are copied because the next load reuses the face's glyph slot. An outline that cannot be
// loaded comes back empty, with a failure already recorded.
Outline LoadOutline(FT_Face face, unsigned glyph)
{
    Outline outline;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0) {
        ADD_FAILURE() << "FreeType cannot load glyph " << glyph;
        return outline;
    }
    const FT_Outline& o = face->glyph->outline;
    outline.points.assign(o.points, o.points + o.n_points);
    outline.tags.assign(o.tags, o.tags + o.n_points);
    outline.contours.assign(o.contours, o.contours + o.n_contours);
    return outline;
}

// Every table's checksum and the whole file's, summed independently.
void CheckChecksums(const QByteArray& file)
{
    const auto sum = [](const QByteArray& bytes) {
        QByteArray padded = bytes;
        while (padded.size() % 4)
            padded.append('\0');
        std::uint32_t total = 0;
        for (qsizetype i = 0; i < padded.size(); i += 4)
            total += ReadU32At(padded, i);
        return total;
    };
    const int count = ReadU16At(file, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 12 + 16 * i;
        QByteArray table = file.mid(ReadU32At(file, record + 8), ReadU32At(file, record + 12));
        // The checksum of head is defined with its adjustment field, at byte 8, taken as zero. The
        // copy is patched, not the file.
        if (ReadU32At(file, record) == FontTag("head"))
            PatchU32(table, 8, 0);
        EXPECT_EQ(ReadU32At(file, record + 4), sum(table)) << "table " << i;
    }
    // The adjustment in head is chosen to make the whole file add up to this constant, so a wrong
    // byte in a table or in the directory normally shows here.
    EXPECT_EQ(sum(file), 0xB1B0AFBAu);
}

// A family that is not installed makes its tests fail, not skip.
const char* const kFamilies[] = {"DejaVu Sans", "DejaVu Serif", "Liberation Sans", "Liberation Serif",
                                 "Liberation Mono"};

// A failed assertion in SetUp keeps the test body from running, so the tests can rely on a path
// and on the bytes read from it.
class RealFont : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        m_path = FontPath(GetParam());
        ASSERT_FALSE(m_path.isEmpty());
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        m_bytes = file.readAll();
    }

    CFreeType m_freeType;
    QString m_path;
    QByteArray m_bytes;
};

} // namespace

TEST_P(RealFont, GlyphIndexMatchesFreeTypeOverTheBMP)
{
    CFontFile font;
    ASSERT_TRUE(font.Load(m_path, QString::fromLatin1(GetParam())));
    // The map has to be read before GlyphIndex is used. A code offset of 0 means that characters
    // are looked up as they are, without the shift of symbol fonts.
    font.ReadCmap();
    EXPECT_EQ(font.GetCodeOffset(), 0u);
    const CFace face(m_freeType.Get(), m_bytes);
    ASSERT_EQ(font.GetGlyphCount(), face->num_glyphs);
    // Stops after five differences, so that a wrong map does not print thousands of lines.
    int mismatches = 0;
    for (std::uint32_t code = 0; code <= 0xFFFF && mismatches < 5; ++code) {
        const FT_UInt expected = FT_Get_Char_Index(face.Get(), code);
        if (font.GlyphIndex(code) != expected) {
            ADD_FAILURE() << "U+" << std::hex << code << ": " << font.GlyphIndex(code) << " != " << expected;
            ++mismatches;
        }
    }
}

TEST_P(RealFont, SubsetsAgreeWithFreeType)
{
    std::vector<std::pair<const char*, Used>> sets;
    // Marks the bytes of a text. The cast keeps bytes from 0x80 up from becoming negative indexes.
    const auto of = [](const char* text) {
        Used used{};
        for (const char* p = text; *p; ++p)
            used[static_cast<unsigned char>(*p)] = 1;
        return used;
    };
    sets.emplace_back("AB", of("AB"));
    sets.emplace_back("AC", of("AC"));
    sets.emplace_back("digits", of("0123456789"));
    Used all;
    all.fill(1); // code 0 included: it is skipped
    sets.emplace_back("all of 1252", all);

    const CFace original(m_freeType.Get(), m_bytes);
    const auto glyphs = static_cast<FT_UInt>(original->num_glyphs);
    std::vector<FT_Fixed> advances(glyphs);
    ASSERT_EQ(FT_Get_Advances(original.Get(), 0, glyphs, FT_LOAD_NO_SCALE, advances.data()), 0);

    for (const auto& [what, used] : sets) {
        SCOPED_TRACE(what);
        // A new font for each set, so that none starts from glyphs an earlier subset has emptied.
        CFontFile font;
        ASSERT_TRUE(font.LoadData(m_bytes, QString::fromLatin1(GetParam())));
        font.SubsetFont(used);
        const QByteArray subsetBytes = font.GetFileData();
        CheckChecksums(subsetBytes);
        // Strictly smaller, even for the set with all byte values.
        EXPECT_LT(subsetBytes.size(), m_bytes.size());

        const CFace subset(m_freeType.Get(), subsetBytes);
        ASSERT_NE(subset.Get(), nullptr);
        ASSERT_EQ(subset->num_glyphs, original->num_glyphs);
        std::vector<FT_Fixed> subsetAdvances(glyphs);
        ASSERT_EQ(FT_Get_Advances(subset.Get(), 0, glyphs, FT_LOAD_NO_SCALE, subsetAdvances.data()), 0);
        // Compared for every glyph, the emptied ones included, since subsetting keeps the
        // numbering and the metrics.
        EXPECT_EQ(subsetAdvances, advances);

        // The characters shown map as before; nothing else maps.
        std::set<FT_ULong> shown;
        // Turns the used bytes into Unicode characters, because the font is searched by character:
        // byte 0x80 is U+20AC in code page 1252. Starting at 1 leaves out code 0, although the
        // last set marks it.
        for (int byte = 1; byte < 256; ++byte)
            if (used[static_cast<std::size_t>(byte)])
                shown.insert(Cp1252ToChar(static_cast<unsigned char>(byte)));
        // Glyph 0 has to stay even when no shown character maps to it.
        std::set<FT_UInt> needed{0};
        for (FT_ULong code = 0; code <= 0xFFFF; ++code) {
            const FT_UInt index = FT_Get_Char_Index(subset.Get(), code);
            if (shown.count(code)) {
                const FT_UInt expected = FT_Get_Char_Index(original.Get(), code);
                EXPECT_EQ(index, expected) << "U+" << std::hex << code;
                needed.insert(expected);
            } else if (index != 0) {
                ADD_FAILURE() << "U+" << std::hex << code << " maps to " << index;
            }
        }

        // Kept glyphs keep their outlines, components resolved; the rest are empty.
        const std::vector<std::uint8_t>& kept = font.GetGlyphsUsed();
        std::size_t keptCount = 0;
        for (FT_UInt g = 0; g < glyphs; ++g) {
            if (kept[g]) {
                ++keptCount;
                // FreeType builds composites from their components, so a component emptied by
                // mistake makes the composite differ here.
                EXPECT_TRUE(LoadOutline(subset.Get(), g) == LoadOutline(original.Get(), g)) << "glyph " << g;
                char name[64] = {};
                char subsetName[64] = {};
                // Names come from the post table, which the subset may have rewritten with new
                // name indexes.
                FT_Get_Glyph_Name(original.Get(), g, name, sizeof(name));
                FT_Get_Glyph_Name(subset.Get(), g, subsetName, sizeof(subsetName));
                EXPECT_STREQ(subsetName, name) << "glyph " << g;
            } else {
                EXPECT_TRUE(LoadOutline(subset.Get(), g).points.empty()) << "glyph " << g;
            }
        }
        // Every needed glyph must be kept, but the reverse does not hold: components are kept
        // without a character of their own. The factor of four bounds how many such extras are
        // accepted.
        for (FT_UInt g : needed)
            EXPECT_TRUE(kept[g]) << "glyph " << g;
        EXPECT_LE(keptCount, needed.size() * 4) << "components at most a few per glyph";

        // Subsetting the subset changes nothing.
        CFontFile again;
        ASSERT_TRUE(again.LoadData(subsetBytes, QString::fromLatin1(GetParam())));
        again.SubsetFont(used);
        // Compares whole files, so table order, padding and checksums must come out the same too.
        EXPECT_TRUE(again.GetFileData() == subsetBytes);
    }
}

TEST_P(RealFont, WholeFontWrittenWithCorrectChecksums)
{
    CFontFile font;
    ASSERT_TRUE(font.Load(m_path, QString::fromLatin1(GetParam())));
    // No subsetting here: the plain write must also give correct checksums and a file that
    // FreeType opens.
    const QByteArray written = font.GetFileData();
    CheckChecksums(written);
    const CFace face(m_freeType.Get(), written);
    ASSERT_NE(face.Get(), nullptr);
    EXPECT_EQ(face->num_glyphs, font.GetGlyphCount());
}

INSTANTIATE_TEST_SUITE_P(Fonts, RealFont, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             std::string name = param.param;
                             // Test names may not contain spaces, so "DejaVu Sans" becomes
                             // "DejaVuSans".
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });
