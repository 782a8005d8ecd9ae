/*
 * Tests a font choice made of face, size, weight and style, written as text in the form of a
 * quoted face, whole points, weight and hexadecimal style. Parsing, formatting, defaults and
 * conversion from a system font height are checked mostly through tables, often starting from an
 * odd "Old" font so that leftovers show. Sizes are held in tenths of a point. The setters tell an
 * owner of changes, while parsing and loading defaults stay silent, and the cached font family is
 * dropped when the choice changes.
 */
#include "document/FontSpec.h"
#include "platform/Profile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

#include <vector>

namespace {

// Records the changed the font tells of.
class CRecordingOwner : public CFontSpecOwner
{
public:
    // Notices are kept in order with repeats, so a test can count how many a single call caused.
    void OnFontChanged(int slot) override { changed.push_back(slot); }
    std::vector<int> changed;
};

// The user's settings file is empty before and after each test.
class FontSpecProfileTest : public ::testing::Test
{
protected:
    // The default lookups read this file, so a value left by one test would change the fonts
    // expected by the next.
    FontSpecProfileTest() { QFile::remove(CProfile::GetFilePath()); }
    ~FontSpecProfileTest() override { QFile::remove(CProfile::GetFilePath()); }
};

} // namespace

TEST(FontSpec, NewChoiceIsEmpty)
{
    const CFontSpec font;
    EXPECT_EQ(font.m_strKey, QString());
    EXPECT_EQ(font.GetFaceName(), QString());
    EXPECT_EQ(font.GetSize(), 0);
    EXPECT_EQ(font.GetWeight(), 0);
    EXPECT_EQ(font.GetStyle(), 0);
    EXPECT_EQ(font.GetCachedFamily(), CFontSpec::FAMILY_UNKNOWN);
    // Slots count from 0, so -1 marks a font that is not one of the document's.
    EXPECT_EQ(font.m_nSlot, -1);
    EXPECT_EQ(font.GetOwner(), nullptr);
}

// Parse stores each field as soon as it is accepted, so a failure keeps what came before it:
// "Arial",12 fails for want of a weight, yet leaves size 120 beside the old weight 300. A caller
// that needs all or nothing has to restore the old values itself.
TEST(FontSpec, ParseFollowsItsRules)
{
    struct Case {
        const char* text;
        bool ok;
        const char* face;   // what is stored afterwards, from a start of "Old",99,300,2
        // In tenths of a point: 12 in the text is stored as 120. Sizes from 4 to 200 points are
        // accepted, and one outside leaves the old 990.
        int size;
        // Unlike a size, a rejected weight is still stored: 0 and -700 make Parse fail but can be
        // read back.
        int weight;
        // The text is hexadecimal and limited to 32 bits: ffffffff becomes -1 as an int, while
        // 100000000 needs 33 bits and leaves the old 2. A missing style with no comma before it
        // counts as 0.
        int style;
    };
    // The face ends at the next quote, with no escape for a doubled one, so "A,""B" stores the
    // face A, and then fails for want of a comma. Blanks are accepted before a number and at the
    // end, but not before the opening quote or after the closing one.
    const Case cases[] = {
        {"\"Times New Roman\",12,400,0", true, "Times New Roman", 120, 400, 0},
        {"\"Arial\",11,700", true, "Arial", 110, 700, 0},
        {"\"Arial\",11,700,1f", true, "Arial", 110, 700, 0x1f},
        {"\"Arial\",11,700,FF  ", true, "Arial", 110, 700, 0xff},
        {"\"Arial\", 4, 100, 3", true, "Arial", 40, 100, 3},
        {"\"Arial\",200,1,ffffffff", true, "Arial", 2000, 1, -1},
        {"\"\",12,400,0", true, "", 120, 400, 0},
        {"\"A,\"\"B\",12,400", false, "A,", 990, 300, 2},
        {"\"Arial\",3,400", false, "Arial", 990, 300, 2},
        {"\"Arial\",201,400", false, "Arial", 990, 300, 2},
        {"\"Arial\",99999999999999999999,400", false, "Arial", 990, 300, 2},
        {"\"Arial\",-12,400", false, "Arial", 990, 300, 2},
        {"\"Arial\",12,0", false, "Arial", 120, 0, 2},
        {"\"Arial\",12,-700", false, "Arial", 120, -700, 2},
        {"\"Arial\",12,400,1x", false, "Arial", 120, 400, 2},
        {"\"Arial\",12,400,", false, "Arial", 120, 400, 2},
        {"\"Arial\",12,400,100000000", false, "Arial", 120, 400, 2},
        {"\"Arial\",12,400;0", false, "Arial", 120, 400, 2},
        {"\"Arial\",12", false, "Arial", 120, 300, 2},
        {"\"Arial\",,400", false, "Arial", 990, 300, 2},
        {"\"Arial\" ,12,400", false, "Arial", 990, 300, 2},
        {"\"Arial", false, "Old", 990, 300, 2},
        {"Arial,12,400,0", false, "Old", 990, 300, 2},
        {" \"Arial\",12,400,0", false, "Old", 990, 300, 2},
        {"", false, "Old", 990, 300, 2},
    };
    for (const Case& c : cases) {
        CRecordingOwner owner;
        CFontSpec font;
        ASSERT_TRUE(font.Parse(u"\"Old\",99,300,2"));
        // Gives the cache a value so that the check below proves that it is cleared, even for a
        // text rejected at its first character.
        font.SetCachedFamily(CFontSpec::FAMILY_SERIF);
        // Attached after the starting font was parsed, so any notice recorded would come from the
        // Parse under test.
        font.SetOwner(&owner);
        EXPECT_EQ(font.Parse(QString::fromUtf8(c.text)), c.ok) << c.text;
        EXPECT_EQ(font.GetFaceName(), QString::fromUtf8(c.face)) << c.text;
        EXPECT_EQ(font.GetSize(), c.size) << c.text;
        EXPECT_EQ(font.GetWeight(), c.weight) << c.text;
        EXPECT_EQ(font.GetStyle(), c.style) << c.text;
        EXPECT_EQ(font.GetCachedFamily(), CFontSpec::FAMILY_UNKNOWN) << c.text;
        EXPECT_TRUE(owner.changed.empty()) << c.text;
    }
}

TEST(FontSpec, FormatAndParseRoundTrip)
{
    CFontSpec font;
    ASSERT_TRUE(font.Parse(u"\"Times New Roman\",12,400,0"));
    EXPECT_EQ(font.Format(), QStringLiteral("\"Times New Roman\",12,400,0"));

    // Sizes are written in whole points.
    font.SetFromLogFont(QStringLiteral("Arial"), -15, 700, true, 96);    // 11.25 points
    EXPECT_EQ(font.GetSize(), 110);
    ASSERT_TRUE(font.Parse(u"\"Arial\",11,700,1"));
    // An empty face and zeros for size and weight mean "keep", so the style alone changes; it is
    // written in lower-case hexadecimal.
    font.Set(QString(), 0, 0, 0x2b);
    EXPECT_EQ(font.Format(), QStringLiteral("\"Arial\",11,700,2b"));

    CFontSpec other;
    other.SetFromLogFont(QStringLiteral("Verdana"), -15, 400, false, 96);
    EXPECT_EQ(other.GetSize(), 110);
    EXPECT_EQ(other.Format(), QStringLiteral("\"Verdana\",11,400,0"));

    // Takes both size limits, a style with all 32 bits set and a face outside ASCII through a
    // round trip. The last literal is read back with fromUtf8, so it depends on the compiler
    // storing string literals as UTF-8.
    for (const char* text : {"\"Liberation Serif\",4,100,0", "\"Courier New\",200,900,ffffffff",
                             "\"\u00C9l\u00E9gante \u4E2D\",10,400,3"}) {
        CFontSpec written;
        ASSERT_TRUE(written.Parse(QString::fromUtf8(text))) << text;
        CFontSpec read;
        ASSERT_TRUE(read.Parse(written.Format())) << text;
        EXPECT_FALSE(read.IsDifferent(written)) << text;
        EXPECT_EQ(read.Format(), QString::fromUtf8(text)) << text;
    }

    // Numbers do not follow the C library's locale.
    CScopedCommaLocale comma;
    CFontSpec big;
    // The weight has four digits, enough for a grouping separator. Written as "1,000" it would
    // split into two fields, since the comma separates the values.
    ASSERT_TRUE(big.Parse(u"\"Arial\",12,1000,0"));
    EXPECT_EQ(big.Format(), QStringLiteral("\"Arial\",12,1000,0"));
}

TEST_F(FontSpecProfileTest, InitDefaultGivesEachSlotItsDefault)
{
    struct Case {
        int slot;
        const char* key;
        const char* format;
        // The slots with a sans-serif or fixed-pitch default know their family from the start;
        // those with Times New Roman report it as unknown.
        int family;
    };
    const Case cases[] = {
        {0, "Event", "\"Times New Roman\",12,400,0", CFontSpec::FAMILY_UNKNOWN},
        {1, "Diagram", "\"Times New Roman\",12,400,0", CFontSpec::FAMILY_UNKNOWN},
        {2, "CardTable", "\"Arial\",11,400,0", CFontSpec::FAMILY_SANS_SERIF},
        {3, "Commentary", "\"Times New Roman\",12,400,0", CFontSpec::FAMILY_UNKNOWN},
        {4, "FixedPitch", "\"Courier New\",10,400,0", CFontSpec::FAMILY_MONOSPACE},
        {5, "HandRecord", "\"Arial\",11,400,0", CFontSpec::FAMILY_SANS_SERIF},
    };
    const CProfile profile;
    for (const Case& c : cases) {
        // A null profile and an empty one must give the same defaults. The cast is needed because
        // the elements of a braced list in a range-for must share one type.
        for (const CProfile* source : {static_cast<const CProfile*>(nullptr), &profile}) {
            CRecordingOwner owner;
            CFontSpec font;
            ASSERT_TRUE(font.Parse(u"\"Old\",99,300,2"));
            // Set before InitDefault, so the empty list below shows that loading defaults sends no
            // notice.
            font.SetOwner(&owner);
            font.InitDefault(source, c.slot);
            EXPECT_EQ(font.m_nSlot, c.slot);
            EXPECT_EQ(font.m_strKey, QString::fromUtf8(c.key));
            EXPECT_EQ(font.Format(), QString::fromUtf8(c.format)) << c.slot;
            EXPECT_EQ(font.GetCachedFamily(), c.family) << c.slot;
            EXPECT_TRUE(owner.changed.empty());
        }
    }

    // A font that is not a document font has no key.
    CFontSpec loose;
    loose.InitDefault(&profile, -1);
    EXPECT_EQ(loose.m_strKey, QString());
    EXPECT_EQ(loose.Format(), QStringLiteral("\"Times New Roman\",12,400,0"));
}

TEST_F(FontSpecProfileTest, InitDefaultTakesTheUsersDefaults)
{
    const QString settings = QStringLiteral("Settings");
    CProfile::WriteString(settings, QStringLiteral("Font:Event"), QStringLiteral("\"Georgia\",14,700,1"));
    // 300 points is over the limit of 200, but Parse has stored the face by then. InitDefault must
    // therefore put the complete default back, not just the size.
    CProfile::WriteString(settings, QStringLiteral("Font:Diagram"), QStringLiteral("\"Georgia\",300,700"));
    // Both spellings are written with different fonts, so the result tells which of them was read.
    // Correcting the spelling in the code would lose the defaults that users have already stored
    // under this name.
    CProfile::WriteString(settings, QStringLiteral("Font:Commenatry"), QStringLiteral("\"Verdana\",9,400"));
    CProfile::WriteString(settings, QStringLiteral("Font:Commentary"), QStringLiteral("\"Wrong\",9,400"));
    // The card table takes no default from the user, so this value must have no effect.
    CProfile::WriteString(settings, QStringLiteral("Font:CardTable"), QStringLiteral("\"Wrong\",9,400"));

    // Built after the values have been written, so the lookups below do not depend on when a
    // profile reads its file.
    const CProfile profile;
    CFontSpec event;
    event.InitDefault(&profile, CFontSpec::SLOT_EVENT);
    EXPECT_EQ(event.Format(), QStringLiteral("\"Georgia\",14,700,1"));

    // A value that does not parse leaves no trace of it.
    CFontSpec diagram;
    diagram.InitDefault(&profile, CFontSpec::SLOT_DIAGRAM);
    EXPECT_EQ(diagram.Format(), QStringLiteral("\"Times New Roman\",12,400,0"));

    // Slot 3 reads the value spelled "Commenatry" and keeps the key spelled right.
    CFontSpec commentary;
    commentary.InitDefault(&profile, CFontSpec::SLOT_COMMENTARY);
    EXPECT_EQ(commentary.Format(), QStringLiteral("\"Verdana\",9,400,0"));
    EXPECT_EQ(commentary.m_strKey, QStringLiteral("Commentary"));
    EXPECT_EQ(CFontSpec::ProfileValueName(CFontSpec::SLOT_COMMENTARY), QStringLiteral("Font:Commenatry"));

    CFontSpec cardTable;
    cardTable.InitDefault(&profile, CFontSpec::SLOT_CARDTABLE);
    EXPECT_EQ(cardTable.Format(), QStringLiteral("\"Arial\",11,400,0"));

    // Without a profile the built-in defaults stand.
    event.InitDefault(nullptr, CFontSpec::SLOT_EVENT);
    EXPECT_EQ(event.Format(), QStringLiteral("\"Times New Roman\",12,400,0"));
}

TEST(FontSpec, SettersChangeAndTellTheOwner)
{
    CRecordingOwner owner;
    CFontSpec font;
    font.InitDefault(nullptr, CFontSpec::SLOT_HANDRECORD);
    font.SetOwner(&owner);
    ASSERT_EQ(font.GetCachedFamily(), CFontSpec::FAMILY_SANS_SERIF);

    // Size 0 and weight 0 change only face and style.
    EXPECT_TRUE(font.Set(QStringLiteral("Verdana"), 0, 0, 1));
    EXPECT_EQ(font.Format(), QStringLiteral("\"Verdana\",11,400,1"));
    EXPECT_EQ(font.GetCachedFamily(), CFontSpec::FAMILY_UNKNOWN);
    EXPECT_EQ(owner.changed, (std::vector<int>{5, 5}));

    // Nothing different, nothing told.
    owner.changed.clear();
    // Set takes whole points, so 11 equals the stored 110. Equal values, and the empty or zero
    // arguments that mean "keep", must return false without a notice.
    EXPECT_FALSE(font.Set(QStringLiteral("Verdana"), 11, 400, 1));
    EXPECT_FALSE(font.Set(QString(), 0, 0, 1));
    EXPECT_FALSE(font.SetFaceName(QString()));
    EXPECT_FALSE(font.SetWeight(400));
    EXPECT_TRUE(owner.changed.empty());

    // Face names compare case-sensitively.
    font.SetCachedFamily(CFontSpec::FAMILY_SANS_SERIF);
    EXPECT_TRUE(font.SetFaceName(QStringLiteral("verdana")));
    EXPECT_EQ(font.GetCachedFamily(), CFontSpec::FAMILY_UNKNOWN);
    EXPECT_TRUE(font.Set(QStringLiteral("verdana"), 14, 700, 0));
    EXPECT_EQ(font.Format(), QStringLiteral("\"verdana\",14,700,0"));
    // One notice from SetFaceName, then three from Set for size, weight and style; the face passed
    // to Set was already the same.
    EXPECT_EQ(owner.changed.size(), 4u);

    // A size far beyond the int range stays inside it.
    EXPECT_TRUE(font.Set(QString(), 2147483647, 0, 0));
    EXPECT_GT(font.GetSize(), 0);

    // Without an owner the setters still work.
    CFontSpec loose;
    EXPECT_TRUE(loose.SetWeight(700));
    EXPECT_EQ(loose.GetWeight(), 700);
}

TEST(FontSpec, SetFromLogFontConvertsTheHeight)
{
    struct Case {
        int height;
        int dpi;
        int size;
    };
    // A negative height is in pixels, converted as height * 72 / dpi and rounded to whole points:
    // 16 * 72 / 96 is 12, stored as 120, and 50 * 72 / 600 is 6, stored as 60. The last row is the
    // smallest int, spelled as a subtraction because 2147483648 does not fit an int; its result is
    // the largest multiple of ten that an int holds.
    const Case cases[] = {
        {-16, 96, 120},      // pixels at the screen resolution
        {-15, 96, 110},      // 11.25 points
        {-14, 96, 110},      // 10.5 points rounds up
        {-50, 600, 60},
        {-16, 0, 120},       // no resolution known: 96
        {14, 96, 140},       // points as they are
        {0, 96, 990},        // no height: size unchanged
        {-2147483647 - 1, 96, 2147483640},
    };
    for (const Case& c : cases) {
        CFontSpec font;
        ASSERT_TRUE(font.Parse(u"\"Old\",99,300,2"));
        // Weight 0 keeps the old 300, as it does in Set.
        font.SetFromLogFont(QStringLiteral("Arial"), c.height, 0, false, c.dpi);
        EXPECT_EQ(font.GetSize(), c.size) << c.height << " " << c.dpi;
        EXPECT_EQ(font.GetFaceName(), QStringLiteral("Arial"));
        EXPECT_EQ(font.GetWeight(), 300);
        EXPECT_FALSE(font.IsItalic());
    }
    CFontSpec italic;
    italic.SetFromLogFont(QStringLiteral("Arial"), 12, 700, true, 96);
    EXPECT_EQ(italic.Format(), QStringLiteral("\"Arial\",12,700,1"));
}

TEST(FontSpec, IsDifferentComparesTheChoiceOnly)
{
    CFontSpec a;
    ASSERT_TRUE(a.Parse(u"\"Arial\",12,400,0"));
    CFontSpec b = a;
    // Key, slot and cached family are made to differ, and the comparison must ignore all three.
    b.m_strKey = QStringLiteral("Event");
    b.m_nSlot = 0;
    b.SetCachedFamily(CFontSpec::FAMILY_SANS_SERIF);
    EXPECT_FALSE(a.IsDifferent(b));
    // Each text differs from the first font in a single field, the face by case alone, so a field
    // left out of the comparison fails its own row. Both directions are checked because the result
    // must be symmetric.
    for (const char* text : {"\"arial\",12,400,0", "\"Arial\",13,400,0", "\"Arial\",12,401,0", "\"Arial\",12,400,1"}) {
        CFontSpec c;
        ASSERT_TRUE(c.Parse(QString::fromUtf8(text)));
        EXPECT_TRUE(a.IsDifferent(c)) << text;
        EXPECT_TRUE(c.IsDifferent(a)) << text;
    }
}

TEST(FontSpec, SymbolFacesAndFamilyNames)
{
    // The name must match exactly: a different case or a trailing blank is enough to miss.
    EXPECT_TRUE(IsSymbolFontName(u"GillSans Bridge"));
    EXPECT_TRUE(IsSymbolFontName(u"ITC Souvenir"));
    EXPECT_FALSE(IsSymbolFontName(u"Gillsans Bridge"));
    EXPECT_FALSE(IsSymbolFontName(u"GillSans Bridge "));
    EXPECT_FALSE(IsSymbolFontName(u"Symbol"));
    EXPECT_FALSE(IsSymbolFontName(u""));

    const char* names[] = {"", "serif", "sans-serif", "monospace", "cursive", "fantasy", "", ""};
    // Runs one step past the known families at either end. -1 is mapped to the last entry, as it
    // cannot index the array, and both ends expect an empty name.
    for (int family = -1; family <= 6; ++family)
        EXPECT_EQ(CFontSpec::GenericFamilyName(family), QString::fromUtf8(names[family < 0 ? 7 : family])) << family;

    EXPECT_EQ(CFontSpec::SlotKey(2), QStringLiteral("CardTable"));
    // Slots run from 0 to 5, so 6 is the first without a key. The fixed-pitch slot 4 has a key but
    // no profile value, hence the empty name below.
    EXPECT_EQ(CFontSpec::SlotKey(6), QString());
    EXPECT_EQ(CFontSpec::ProfileValueName(4), QString());
}
