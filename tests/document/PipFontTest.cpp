/*
 * Checks a pip font, a value made of a name, a face, a character set number and four glyphs,
 * together with its one-line text form. Format writes that line and Parse reads it back field by
 * field, storing each field as it is reached, so a failed Parse can still have changed the font.
 * The table of parse cases therefore starts from a font of known odd values and compares all the
 * fields afterwards, which shows where the reading stopped.
 */
#include "document/PipFont.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

const QString kSymbolGlyphs = QStringLiteral("\u00AA\u00A9\u00A8\u00A7");

// A pip font whose every field differs from what the cases below read.
CPipFont Before()
{
    // Four different glyph letters show how many codes a Parse took: "SHyz" afterwards means that
    // two were replaced and two kept.
    return CPipFont(QStringLiteral("Old name"), QStringLiteral("Old face"), QStringLiteral("wxyz"), 7);
}

} // namespace

TEST(PipFont, NewAndSetKeepFourGlyphs)
{
    const CPipFont empty;
    EXPECT_EQ(empty.GetName(), QString());
    EXPECT_EQ(empty.GetFace(), QString());
    EXPECT_EQ(empty.GetGlyphs(), QStringLiteral("????"));
    EXPECT_EQ(empty.GetCharSet(), 2u);

    struct Case {
        const char* glyphs;
        const char* stored;
    };
    const Case cases[] = {
        {"SH", "SH??"}, {"", "????"}, {"shdc", "shdc"}, {"ABCDE", "ABCDE"}, {"x", "x???"},
    };
    for (const Case& c : cases) {
        CPipFont font;
        font.Set(QStringLiteral("n"), QStringLiteral("f"), QString::fromUtf8(c.glyphs), 0);
        EXPECT_EQ(font.GetGlyphs(), QString::fromUtf8(c.stored)) << c.glyphs;
    }

    CPipFont font(QString(), QString(), QStringLiteral("SH"), 0);
    EXPECT_EQ(font.GetGlyph(0), QChar(u'S'));
    EXPECT_EQ(font.GetGlyph(1), QChar(u'H'));
    EXPECT_EQ(font.GetGlyph(3), QChar(u'?'));
    // An index outside the four, be it negative or huge, gives a question mark as well instead of
    // failing.
    EXPECT_EQ(font.GetGlyph(4), QChar(u'?'));
    EXPECT_EQ(font.GetGlyph(-1), QChar(u'?'));
    EXPECT_EQ(font.GetGlyph(1000000), QChar(u'?'));
}

TEST(PipFont, BuiltInChoicesAndTheirTextForms)
{
    struct Row {
        const char* name;
        const char* face;
        const char* text;
    };
    // The array takes its size from BUILT_IN_COUNT: with more fonts than rows the extra rows hold
    // null pointers, which read as empty texts below, and with fewer fonts the initializer does
    // not compile.
    const Row rows[CPipFont::BUILT_IN_COUNT] = {
        {"Symbol", "Symbol", "\"Symbol\",\"Symbol\",2,0xAA,0xA9,0xA8,0xA7"},
        {"Cards", "Cards", "\"Cards\",\"Cards\",0,0x73,0x68,0x64,0x63"},
        {"Cards Decorative", "Cards", "\"Cards Decorative\",\"Cards\",0,0x53,0x48,0x44,0x43"},
        {"Cards Filled", "Cards", "\"Cards Filled\",\"Cards\",0,0x53,0x31,0x32,0x43"},
        {"Cards Decorative Filled", "Cards", "\"Cards Decorative Filled\",\"Cards\",0,0x53,0x33,0x34,0x43"},
    };
    for (int i = 0; i < CPipFont::BUILT_IN_COUNT; ++i) {
        const CPipFont& builtIn = CPipFont::GetBuiltIn(i);
        EXPECT_EQ(builtIn.GetName(), QString::fromUtf8(rows[i].name));
        EXPECT_EQ(builtIn.GetFace(), QString::fromUtf8(rows[i].face));
        EXPECT_EQ(builtIn.Format(), QString::fromUtf8(rows[i].text)) << i;

        CPipFont read = Before();
        EXPECT_TRUE(read.Parse(builtIn.Format())) << i;
        EXPECT_EQ(read, builtIn) << i;
    }
    EXPECT_EQ(CPipFont::GetBuiltIn(0).GetGlyphs(), kSymbolGlyphs);
    EXPECT_EQ(CPipFont::GetBuiltIn(-1), CPipFont::GetBuiltIn(0));
    // Five fonts have the indexes 0 to 4, so 5 is the first one past the end and falls back to
    // font 0 just as -1 does.
    EXPECT_EQ(CPipFont::GetBuiltIn(5), CPipFont::GetBuiltIn(0));

    CPipFont font = Before();
    font.SetDefault();
    EXPECT_EQ(font, CPipFont::GetBuiltIn(0));

    // Codes above 0xFF and names outside the code page come back whole.
    const CPipFont wide(QStringLiteral("\u00C9cran \u2660"), QStringLiteral("DejaVu Sans"),
                        QStringLiteral("\u2660\u2665\u2666\u2663"), 0);
    EXPECT_EQ(wide.Format(),
              QStringLiteral("\"\u00C9cran \u2660\",\"DejaVu Sans\",0,0x2660,0x2665,0x2666,0x2663"));
    CPipFont read;
    EXPECT_TRUE(read.Parse(wide.Format()));
    EXPECT_EQ(read, wide);
}

TEST(PipFont, ParseTakesTheFieldsItReaches)
{
    struct Case {
        const char* text;
        bool ok;
        const char* name;
        const char* face;
        unsigned charSet;
        const char* glyphs;
    };
    // With "N","F",0,0x53,0x48 the name, face and character set are taken, S and H replace w and
    // x, and the missing third code ends the reading: false, with "SHyz". Hexadecimal digits of
    // either case are accepted, but a code without its 0x, such as 43, is not. 4294967295 is the
    // largest 32-bit character set; one more leaves the old 7 in place.
    const Case cases[] = {
        {"\"N\",\"F\",0,0x53,0x48,0x44,0x43", true, "N", "F", 0, "SHDC"},
        {"\"N\",\"F\",0,0x53,0x48,0x44,0x43 trailing", true, "N", "F", 0, "SHDC"},
        {"\"N\",\"F\",  3,0xa,0xFfFf,0x0044,0x43", true, "N", "F", 3, "\n\uFFFFDC"},
        // The text ends early: what was read is taken, the rest stays.
        {"\"N\",\"F\"", false, "N", "F", 7, "wxyz"},
        {"\"N\",\"F\",0", false, "N", "F", 0, "wxyz"},
        {"\"N\",\"F\",0,0x53,0x48", false, "N", "F", 0, "SHyz"},
        {"\"N\"", false, "N", "Old face", 7, "wxyz"},
        {"\"N\",\"F\",0,0x53,0x48,0x44,0x", false, "N", "F", 0, "SHDz"},
        {"\"N\",\"F\",0,0x53,0x48,0x44,43", false, "N", "F", 0, "SHDz"},
        // A glyph code 0 ends the glyphs, which are padded.
        {"\"N\",\"F\",0,0x53,0x00,0x44,0x43", true, "N", "F", 0, "S???"},
        {"\"N\",\"F\",0,0x0,0x48,0x44,0x43", true, "N", "F", 0, "????"},
        {"\"N\",\"F\",0,0x53,0x48,0x44,0", false, "N", "F", 0, "SHDz"},
        {"\"N\",\"F\",0,0x53,0x48,0x44,0x0", true, "N", "F", 0, "SHD?"},
        // Numbers that do not fit stop the reading.
        {"\"N\",\"F\",0,0x53,0x10000,0x44,0x43", false, "N", "F", 0, "Sxyz"},
        {"\"N\",\"F\",4294967296,0x53,0x48,0x44,0x43", false, "N", "F", 7, "wxyz"},
        {"\"N\",\"F\",4294967295,0x53,0x48,0x44,0x43", true, "N", "F", 4294967295u, "SHDC"},
        {"\"N\",\"F\",-1,0x53,0x48,0x44,0x43", false, "N", "F", 7, "wxyz"},
        // Empty or missing fields.
        {"\"\",\"F\",0,0x53,0x48,0x44,0x43", false, "Old name", "Old face", 7, "wxyz"},
        {"\"N\",\"\",0,0x53,0x48,0x44,0x43", false, "N", "Old face", 7, "wxyz"},
        {"N,F,0,0x53,0x48,0x44,0x43", false, "Old name", "Old face", 7, "wxyz"},
        {"", false, "Old name", "Old face", 7, "wxyz"},
        {"\"", false, "Old name", "Old face", 7, "wxyz"},
        {"\"N", false, "N", "Old face", 7, "wxyz"},
    };
    for (const Case& c : cases) {
        CPipFont font = Before();
        EXPECT_EQ(font.Parse(QString::fromUtf8(c.text)), c.ok) << c.text;
        EXPECT_EQ(font.GetName(), QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(font.GetFace(), QString::fromUtf8(c.face)) << c.text;
        EXPECT_EQ(font.GetCharSet(), c.charSet) << c.text;
        EXPECT_EQ(font.GetGlyphs(), QString::fromUtf8(c.glyphs)) << c.text;
        for (int suit = 0; suit < 4; ++suit)
            EXPECT_NE(font.GetGlyph(suit), QChar(0)) << c.text;
    }
}

TEST(PipFont, ParseBoundsNamesAndStopsAtAZeroCharacter)
{
    // A name of 64 characters is cut to 63 and the reading stops there.
    CPipFont font = Before();
    const QString longName(64, u'n');
    // The 64th n stands where the closing quote is expected, so false is returned although the
    // name has been replaced.
    EXPECT_FALSE(font.Parse(u'"' + longName + QStringLiteral("\",\"F\",0,0x53,0x48,0x44,0x43")));
    EXPECT_EQ(font.GetName(), QString(63, u'n'));
    EXPECT_EQ(font.GetFace(), QStringLiteral("Old face"));

    font = Before();
    EXPECT_TRUE(font.Parse(u'"' + QString(63, u'n') + QStringLiteral("\",\"") + QString(31, u'f')
                           + QStringLiteral("\",0,0x53,0x48,0x44,0x43")));
    EXPECT_EQ(font.GetName().size(), 63);
    EXPECT_EQ(font.GetFace().size(), 31);

    font = Before();
    EXPECT_FALSE(font.Parse(QStringLiteral("\"N\",\"") + QString(40, u'f') + QStringLiteral("\",0,0x53,0x48,0x44,0x43")));
    EXPECT_EQ(font.GetFace(), QString(31, u'f'));
    EXPECT_EQ(font.GetCharSet(), 7u);

    // A cut never leaves half a surrogate pair.
    font = Before();
    const QString pair = QString::fromUcs4(U"\U0001F0A1");
    // The card character takes two UTF-16 units, so 62 letters and the pair make 64; a plain cut
    // at 63 would keep its first half, and the name ends at 62 instead.
    EXPECT_FALSE(font.Parse(u'"' + QString(62, u'n') + pair + QStringLiteral("\",\"F\",0")));
    EXPECT_EQ(font.GetName(), QString(62, u'n'));

    // The text ends at a zero character, as a C string would.
    font = Before();
    QString withZero = QStringLiteral("\"N\",\"F\",0,0x53,0x48,0x44,0x43");
    // Index 5 is the F between the second pair of quotes, so the text ends right after an opening
    // quote and the face is not touched.
    withZero[5] = QChar(0);
    EXPECT_FALSE(font.Parse(withZero));
    EXPECT_EQ(font.GetName(), QStringLiteral("N"));
    EXPECT_EQ(font.GetFace(), QStringLiteral("Old face"));

    // A glyph text longer than four keeps its tail unless a zero ends it.
    CPipFont five(QStringLiteral("n"), QStringLiteral("f"), QStringLiteral("ABCDE"), 0);
    EXPECT_TRUE(five.Parse(u"\"n\",\"f\",0,0x53,0x48,0x44,0x43"));
    EXPECT_EQ(five.GetGlyphs(), QStringLiteral("SHDCE"));
    // Format writes four codes and no more, so the fifth glyph E that the parse left in place does
    // not appear in the text.
    EXPECT_EQ(five.Format(), QStringLiteral("\"n\",\"f\",0,0x53,0x48,0x44,0x43"));
}
