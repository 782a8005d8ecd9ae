/*
 * Checks how the HTML export options travel between the settings file that the constructor and
 * Load read, the directive lines that WritePseudoTags puts into a text store, and the record that
 * ParsePseudoTag fills line by line. Tests prepare a record, write or parse it, and compare it
 * with an expected one through its equality operator. Two pieces of state lie outside the record:
 * the settings file, removed before and after each test body, and the host's colour table, which
 * holds the navigation bar colour. A test that wants a fresh colour table must create its second
 * host before it reads.
 */
#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "document/HtmlOptions.h"
#include "model/TextStore.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/Profile.h"

#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace {

const QString kSettings = QStringLiteral("Settings");

// A host that counts colour changes, over a settings file that starts empty.
class CColorCountingHost : public CFakeDocumentHost
{
public:
    // Counts the call before passing it on to the real table, so storing a colour equal to the
    // present one would count as well. That is how a test can tell "not set" from "set to the same
    // value".
    void SetColor(int index, std::uint32_t rgb) override
    {
        ++colorSets;
        CAppServices::SetColor(index, rgb);
    }
    int colorSets = 0;
};

class HtmlOptionsTest : public ::testing::Test
{
protected:
    // The constructor of CHtmlOptions reads this file, so settings left by another test would
    // change every record built here. The removal runs after m_host is constructed but before the
    // test body.
    HtmlOptionsTest() { QFile::remove(CProfile::GetFilePath()); }
    ~HtmlOptionsTest() override { QFile::remove(CProfile::GetFilePath()); }

    // Returns the directive lines exactly as a UTF-8 file would hold them. UTF-8 is chosen so that
    // paths with letters outside the ANSI code page can be written, where a CP_ACP store throws.
    static QString Write(const CHtmlOptions& options)
    {
        CTextStore store;
        store.SetCodePage(CP_UTF8);
        store.OpenMemory();
        options.WritePseudoTags(store);
        store.Close();
        // The buffer is taken after Close and may end in zero bytes. They are chopped off so that
        // callers can compare the whole text for equality.
        QByteArray bytes = store.GetBuffer();
        while (bytes.endsWith('\0'))
            bytes.chop(1);
        return QString::fromUtf8(bytes);
    }

    // Reads written lines back as the PBN reader hands them over: the name
    // after "%", the value after the blanks that follow it. False when any
    // line was refused.
    static bool ReadBack(CHtmlOptions& options, const QString& text)
    {
        // Stays true for a text without lines; one refused line turns it false for good.
        bool allTaken = true;
        const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            EXPECT_TRUE(line.startsWith(u'%')) << line.toStdString();
            // For "%HtmlNavBar 0.75,#cfe2f3" the blank is at 11, so the name is the 10 characters
            // after the percent sign and the value starts at "0.75". A line without a blank is all
            // name, with an empty value.
            qsizetype blank = line.indexOf(u' ');
            if (blank < 0)
                blank = line.size();
            QStringView value = QStringView(line).sliced(blank);
            while (value.startsWith(u' '))
                value = value.sliced(1);
            // The parse call stands left of the && on purpose: with the operands swapped, the
            // first refused line would stop all later lines from being parsed.
            allTaken = options.ParsePseudoTag(QStringView(line).sliced(1, blank - 1), value) && allTaken;
        }
        return allTaken;
    }

    static QString Src(int suit) { return CHtmlOptions::GetDefaultImageSource(suit); }

    // Stands in for the application while a record is written or parsed; its colour table supplies
    // the navigation bar colour and receives a changed one.
    CColorCountingHost m_host;
};

TEST_F(HtmlOptionsTest, DefaultsAndTheirLines)
{
    CHtmlOptions options;
    // The changed flag and an extra option bit are set first to show the difference: SetDefaults
    // leaves the changed flag as it is, but replaces the flags as a whole, so HTO_NOSTYLE is gone
    // afterwards.
    options.m_bModified = 1;
    options.m_nFlags |= HTO_NOSTYLE;
    options.SetDefaults();
    EXPECT_EQ(options.m_bModified, 1);
    EXPECT_EQ(options.m_nFlags, HTO_MARKER);
    for (int suit = 0; suit < 4; ++suit) {
        EXPECT_EQ(options.m_nSuitRender[suit], HTML_SUIT_ENTITY);
        EXPECT_EQ(options.m_strSuitImgSrc[suit], Src(suit));
    }
    // Suits are indexed spades 0, hearts 1, diamonds 2, clubs 3, so index 3 yields the clubs
    // picture.
    EXPECT_EQ(Src(3), QStringLiteral("https://www.orvenna.com/quorvel/suitimg/c.gif"));
    EXPECT_TRUE(options.m_strBoilerplate.isEmpty());
    EXPECT_EQ(options.m_nWidthDiagram, 0);
    EXPECT_EQ(options.m_nWidthLabels, 0);
    EXPECT_EQ(options.m_dNavBarHeight, 0.75);

    // Lines come in alphabetical order of the directive names, which is why the suit indexes run
    // 3, 2, 1 and then 0 after the navigation bar. The empty boilerplate, the zero widths and the
    // lone marker bit produce no line, whereas suits and navigation bar are written even at their
    // defaults.
    EXPECT_EQ(Write(options), QStringLiteral("%HtmlClubs entity,\"") + Src(3) + QStringLiteral("\"\r\n")
                                  + QStringLiteral("%HtmlDiamonds entity,\"") + Src(2) + QStringLiteral("\"\r\n")
                                  + QStringLiteral("%HtmlHearts entity,\"") + Src(1) + QStringLiteral("\"\r\n")
                                  + QStringLiteral("%HtmlNavBar 0.75,#cfe2f3\r\n")
                                  + QStringLiteral("%HtmlSpades entity,\"") + Src(0) + QStringLiteral("\"\r\n"));
}

TEST_F(HtmlOptionsTest, EveryDirectiveWrittenInOrderAndReadBackEqual)
{
    CHtmlOptions options;
    options.SetDefaults();
    options.m_nSuitRender = {HTML_SUIT_UTF8, HTML_SUIT_NATIVE, HTML_SUIT_IMG, HTML_SUIT_IMG};
    // Inner quotes and commas are written without escaping. Reading still works because the mode
    // ends at the first comma and only the outer pair of quotes is removed from the source.
    options.m_strSuitImgSrc = {QStringLiteral("s.png"), QString(), QStringLiteral("img/d \"x\".gif"),
                               QStringLiteral("c,1.gif")};
    options.m_nFlags = HTO_MARKER | HTO_KEYWORD_BITS;
    options.m_strBoilerplate = QStringLiteral("/home/u/site \"top\".htm");
    options.m_nWidthDiagram = 14;
    options.m_nWidthLabels = 3;
    // Written with three significant digits, so 1.23456 becomes 1.23. The record is set to 1.23
    // further down, since the exact height cannot come back from the text.
    options.m_dNavBarHeight = 1.23456;
    // The table keeps red in the lowest byte while the text puts red first: 0x563412 has red 12,
    // green 34 and blue 56 and is written as #123456.
    m_host.SetColor(COLOR_NAVBAR_BACK, 0x563412);

    const QString text = Write(options);
    EXPECT_EQ(text, QStringLiteral("%HtmlBoilerplate \"/home/u/site \"top\".htm\"\r\n"
                                   "%HtmlClubs img,\"c,1.gif\"\r\n"
                                   "%HtmlDiamonds img,\"img/d \"x\".gif\"\r\n"
                                   "%HtmlHearts native,\"\"\r\n"
                                   "%HtmlNavBar 1.23,#123456\r\n"
                                   "%HtmlOptions NoDivSpan NoStyle NoFonts NoDHTML NoHyperlinking LinkValidator "
                                   "LinkQuorvel NavBar NavBarEvent NavBarText NavBarVert NoHR ShowStats\r\n"
                                   "%HtmlSpades utf8,\"s.png\"\r\n"
                                   "%HtmlWidthDiagram 14\r\n"
                                   "%HtmlWidthLabels 3\r\n"));

    // Read into a record with other values everywhere and a host with the
    // default colour: everything comes back, the height as written.
    options.m_dNavBarHeight = 1.23;
    // Takes over from m_host for the parsing below, so it has to exist before ReadBack. Its table
    // starts without the colour set above, which proves that the colour came from the text.
    CColorCountingHost reader;
    CHtmlOptions read;
    read.SetDefaults();
    // Hearts was written as native with an empty source. Starting from another mode and the text
    // "other" shows that an empty source in a line overwrites the old one instead of being
    // skipped.
    read.m_nSuitRender[1] = HTML_SUIT_UTF8;
    read.m_strSuitImgSrc[1] = QStringLiteral("other");
    EXPECT_TRUE(ReadBack(read, text));
    EXPECT_TRUE(read == options);
    // The colour is no member of the record, so the comparison above says nothing about it and it
    // needs its own check.
    EXPECT_EQ(reader.GetColor(COLOR_NAVBAR_BACK), 0x563412u);
    // Parsing a file is not an edit by the user, so it leaves the changed flag alone.
    EXPECT_EQ(read.m_bModified, 0);
}

TEST_F(HtmlOptionsTest, RoundTripKeepsTheReadersMarker)
{
    CHtmlOptions options;
    options.SetDefaults();
    options.m_nFlags |= HTO_NAVBAR | HTO_SHOWSTATS;
    const QString text = Write(options);
    // The line breaks on both sides are part of the search text, so a further keyword before or
    // after the two would make it fail.
    EXPECT_NE(text.indexOf(QStringLiteral("\r\n%HtmlOptions NavBar ShowStats\r\n")), -1);

    CHtmlOptions read;
    read.SetDefaults();
    read.m_nFlags = 0;          // a record without the marker keeps none
    EXPECT_TRUE(ReadBack(read, text));
    EXPECT_EQ(read.m_nFlags, HTO_NAVBAR | HTO_SHOWSTATS);
    // The marker has no keyword and cannot come from a file, yet the comparison covers all flag
    // bits. It must be added by hand before the two records can be equal.
    read.m_nFlags |= HTO_MARKER;
    EXPECT_TRUE(read == options);

    // Without option bits no %HtmlOptions line is written at all; the marker
    // alone never is.
    options.m_nFlags = HTO_MARKER;
    EXPECT_EQ(Write(options).indexOf(QStringLiteral("HtmlOptions")), -1);
    options.m_nFlags = HTO_MARKER | 0x4000;     // a bit without a keyword
    EXPECT_EQ(Write(options).indexOf(QStringLiteral("HtmlOptions")), -1);
}

// One directive applied to a default record: its result and what it did.
struct ParseCase {
    // One row of the table. The expect function changes a copy of the starting record, so whatever
    // it leaves out is checked to be unchanged. A false result does not mean "no effect": some
    // refused lines keep what was read before the error.
    const char16_t* name;
    const char16_t* value;
    bool result;
    std::function<void(CHtmlOptions&)> expect;     // applied to a default record
};

TEST_F(HtmlOptionsTest, DirectiveTable)
{
    // Both mode and source are replaced even if the line has only a mode, so "img" alone empties
    // the source. A mode may be shortened: "ut" selects utf8 and "n" native, and an empty word
    // selects entity. "utf8x" is longer than the keyword and is refused, as is "Entity" because
    // case counts.
    const auto suit = [](int s, int mode, const char16_t* src) {
        return [=](CHtmlOptions& o) {
            o.m_nSuitRender[s] = mode;
            o.m_strSuitImgSrc[s] = QString::fromUtf16(src);
        };
    };
    const auto nothing = [](CHtmlOptions&) {};
    const auto flags = [](std::uint32_t bits) { return [=](CHtmlOptions& o) { o.m_nFlags |= bits; }; };
    // The path lies between the first and the last quote, and a blank after the last one is
    // ignored. A single quote cannot serve as both ends, so that line is refused and the old path
    // stays.
    const auto boiler = [](const char16_t* path) {
        return [=](CHtmlOptions& o) { o.m_strBoilerplate = QString::fromUtf16(path); };
    };
    // Digits are read up to the first other character, so " 7em" gives 7. A minus sign is no
    // digit, which makes "-5" read as 0 and not as a negative width.
    const auto diagram = [](int width) { return [=](CHtmlOptions& o) { o.m_nWidthDiagram = width; }; };
    // Numbers too large are held at INT_MAX. 4294967297 is 2 to the power of 32 plus 1 and would
    // turn into a plausible width of 1 if it wrapped in 32 bits.
    const auto labels = [](int width) { return [=](CHtmlOptions& o) { o.m_nWidthLabels = width; }; };
    // A usable height is stored before the colour is looked at, so "1.5" without a colour is
    // refused but leaves 1.5 behind. "3e" stores 3 and then fails, because an "e" stands where the
    // comma must be. Negative values and values too small for a double become 0. Text that is no
    // finite number leaves the height alone.
    const auto height = [](double h) { return [=](CHtmlOptions& o) { o.m_dNavBarHeight = h; }; };

    // The rows use only the colour #cfe2f3 when it is valid, which is the default, so the colour
    // table stays as it is from row to row. "#1000000" is refused because it is one above the
    // largest 24-bit colour.
    const ParseCase cases[] = {
        // Suits: the mode word is a prefix of a keyword; the source follows the comma.
        {u"HtmlSpades", u"img", true, suit(0, HTML_SUIT_IMG, u"")},
        {u"HtmlHearts", u"img,pics/h.gif", true, suit(1, HTML_SUIT_IMG, u"pics/h.gif")},
        {u"HtmlDiamonds", u"img,\"pics/d.gif", true, suit(2, HTML_SUIT_IMG, u"pics/d.gif")},
        {u"HtmlClubs", u"img,\"pics/c.gif\"", true, suit(3, HTML_SUIT_IMG, u"pics/c.gif")},
        {u"HtmlClubs", u"img,\"a\"b\"", true, suit(3, HTML_SUIT_IMG, u"a\"b")},
        {u"HtmlClubs", u"img,\"\"", true, suit(3, HTML_SUIT_IMG, u"")},
        {u"HtmlClubs", u"img, \"sp ace.gif\" ", true, suit(3, HTML_SUIT_IMG, u"sp ace.gif")},
        {u"HtmlSpades", u"ut", true, suit(0, HTML_SUIT_UTF8, u"")},
        {u"HtmlSpades", u"n,x", true, suit(0, HTML_SUIT_NATIVE, u"x")},
        {u"HtmlSpades", u"", true, suit(0, HTML_SUIT_ENTITY, u"")},
        {u"HtmlSpades", u",x", true, suit(0, HTML_SUIT_ENTITY, u"x")},
        {u"HtmlSpades", u"utf8x,x", false, nothing},
        {u"HtmlSpades", u"Entity", false, nothing},
        {u"HtmlSpades", u"gif,x", false, nothing},
        {u"HtmlSpade", u"img", false, nothing},
        {u"Htmlspades", u"img", false, nothing},
        // Options: bits are only ever added; an unknown word refuses the line
        // but the known words count.
        {u"HtmlOptions", u"NoStyle NavBar", true, flags(HTO_NOSTYLE | HTO_NAVBAR)},
        {u"HtmlOptions", u"  ShowStats   NoHR ", true, flags(HTO_SHOWSTATS | HTO_NOHR)},
        {u"HtmlOptions", u"NoStyle Bogus NavBar", false, flags(HTO_NOSTYLE | HTO_NAVBAR)},
        {u"HtmlOptions", u"nostyle", false, nothing},
        {u"HtmlOptions", u"NoStyle NavBar\u2603", false, flags(HTO_NOSTYLE)},
        {u"HtmlOptions", u"", true, nothing},
        // Boilerplate: between two quotes, nothing else.
        {u"HtmlBoilerplate", u"\"/srv/site/top.htm\"", true, boiler(u"/srv/site/top.htm")},
        {u"HtmlBoilerplate", u"\"\"", true, boiler(u"")},
        {u"HtmlBoilerplate", u"\"", false, nothing},
        {u"HtmlBoilerplate", u"/srv/top.htm", false, nothing},
        {u"HtmlBoilerplate", u"\"/srv/top.htm", false, nothing},
        {u"HtmlBoilerplate", u"\"a\" ", true, boiler(u"a")},
        // Widths: leading digits, none reads as 0, no overflow.
        {u"HtmlWidthDiagram", u"12", true, diagram(12)},
        {u"HtmlWidthDiagram", u" 7em", true, diagram(7)},
        {u"HtmlWidthDiagram", u"abc", true, diagram(0)},
        {u"HtmlWidthDiagram", u"-5", true, diagram(0)},
        {u"HtmlWidthLabels", u"99999999999999999999", true, labels(INT_MAX)},
        {u"HtmlWidthLabels", u"4294967297", true, labels(INT_MAX)},
        {u"HtmlWidthLabels", u"", true, labels(0)},
        {u"%HtmlWidthLabels", u"8 ", true, labels(8)},
        // Navigation bar: the height is taken first, then the colour.
        {u"HtmlNavBar", u"1.5,#cfe2f3", true, height(1.5)},
        {u"HtmlNavBar", u"1.5", false, height(1.5)},
        {u"HtmlNavBar", u"2,#", false, height(2)},
        {u"HtmlNavBar", u"2,cfe2f3", false, height(2)},
        {u"HtmlNavBar", u"2,#1000000", false, height(2)},
        {u"HtmlNavBar", u"-1.5,#cfe2f3", true, height(0)},
        {u"HtmlNavBar", u"1e-400,#cfe2f3", true, height(0)},
        {u"HtmlNavBar", u"abc,#cfe2f3", false, nothing},
        {u"HtmlNavBar", u"nan,#cfe2f3", false, nothing},
        {u"HtmlNavBar", u"inf,#cfe2f3", false, nothing},
        {u"HtmlNavBar", u"", false, nothing},
        {u"HtmlNavBar", u".5e1,#cfe2f3", true, height(5)},
        {u"HtmlNavBar", u"3e,#cfe2f3", false, height(3)},
        // Beyond any page: refused, and the height falls back to its default.
        {u"HtmlNavBar", u"100.5,#cfe2f3", false, height(0.75)},
        {u"HtmlNavBar", u"1e400,#cfe2f3", false, height(0.75)},
        {u"HtmlNavBar", u"100,#cfe2f3", true, height(100)},
        // Not ours.
        {u"HtmlFoo", u"1", false, nothing},
        {u"QVOptions", u"Center", false, nothing},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE((QString::fromUtf16(c.name) + u' ' + QString::fromUtf16(c.value)).toStdString());
        CHtmlOptions options;
        options.SetDefaults();
        options.m_dNavBarHeight = 0.5;      // so that a fallback to 0.75 shows
        // Copied after the height is set to 0.5; taken earlier, the copy would expect 0.75 in rows
        // that never touch the height.
        CHtmlOptions expected(options);
        c.expect(expected);
        EXPECT_EQ(options.ParsePseudoTag(QStringView(c.name), QStringView(c.value)), c.result);
        EXPECT_TRUE(options == expected);
        // Repeats parts of the comparison above so that a failing row also prints the differing
        // values.
        EXPECT_EQ(options.m_strSuitImgSrc, expected.m_strSuitImgSrc);
        EXPECT_EQ(options.m_nFlags, expected.m_nFlags);
        EXPECT_EQ(options.m_dNavBarHeight, expected.m_dNavBarHeight);
        EXPECT_EQ(options.m_bModified, 0);
    }
}

TEST_F(HtmlOptionsTest, NavBarColourGoesToTheColourTableOnlyWhenItChanges)
{
    CHtmlOptions options;
    EXPECT_TRUE(options.ParsePseudoTag(u"HtmlNavBar", u"0.75,#cfe2f3"));
    // The colour read equals the one in the table, so SetColor is not called at all.
    EXPECT_EQ(m_host.colorSets, 0);
    // Text after the colour and a blank is ignored. Red FF, green 80 and blue 00 end up as
    // 0x0080FF because the table has red in the lowest byte.
    EXPECT_TRUE(options.ParsePseudoTag(u"HtmlNavBar", u"0.75,#FF8000 trailing"));
    EXPECT_EQ(m_host.colorSets, 1);
    EXPECT_EQ(m_host.GetColor(COLOR_NAVBAR_BACK), 0x0080FFu);
    // A refused colour leaves the table alone.
    EXPECT_FALSE(options.ParsePseudoTag(u"HtmlNavBar", u"0.75,#"));
    // Nine hex digits need 36 bits, so this also covers a number that does not fit into 32 bits.
    EXPECT_FALSE(options.ParsePseudoTag(u"HtmlNavBar", u"0.75,#ffffffff0"));
    EXPECT_EQ(m_host.colorSets, 1);
    EXPECT_EQ(m_host.GetColor(COLOR_NAVBAR_BACK), 0x0080FFu);
}

TEST_F(HtmlOptionsTest, HeightIsWrittenWithThreeSignificantDigitsInAnyLocale)
{
    // A comma separates height and colour in the line. Written with a decimal comma, 0.75 would
    // become "0,75" and be read as height 0 followed by something that is no colour.
    CScopedCommaLocale comma;
    EXPECT_TRUE(comma.ok());
    // Rounding happens before trailing zeros are dropped: 2.9999 becomes 3.00 and then "3". Very
    // small heights switch to exponent form, which the parser must accept too.
    const struct {
        double height;
        const char* text;
    } cases[] = {
        {0.75, "0.75"}, {1.0, "1"}, {1.23456, "1.23"}, {0.0, "0"}, {12.5, "12.5"}, {100.0, "100"},
        {0.001, "0.001"}, {0.00001, "1e-05"}, {2.9999, "3"},
    };
    for (const auto& c : cases) {
        CHtmlOptions options;
        options.m_dNavBarHeight = c.height;
        const QString text = Write(options);
        const QString line = QStringLiteral("%HtmlNavBar ") + QLatin1String(c.text) + QStringLiteral(",#cfe2f3\r\n");
        EXPECT_NE(text.indexOf(line), -1) << c.text << "\n" << text.toStdString();

        CHtmlOptions read;
        // Skips the 12 characters of "%HtmlNavBar ". The line break stays at the end of the value
        // and must not disturb the colour.
        EXPECT_TRUE(read.ParsePseudoTag(u"HtmlNavBar", QStringView(line).sliced(12)));
        EXPECT_EQ(read.m_dNavBarHeight, QByteArray(c.text).toDouble()) << c.text;
    }
}

TEST_F(HtmlOptionsTest, WrittenValuesStayOnTheirLine)
{
    // A line break inside a text would start a header line of its own.
    CHtmlOptions options;
    options.SetDefaults();
    // If the break were written as it stands, the second half would be read back as a directive
    // and switch on NoStyle.
    options.m_strBoilerplate = QStringLiteral("top.htm\r\n%HtmlOptions NoStyle");
    options.m_strSuitImgSrc[0] = QStringLiteral("s.gif\n%HtmlWidthDiagram 9");
    options.m_nSuitRender[1] = 7;       // not a mode: written as entity
    const QString text = Write(options);
    // Six lines are due: boilerplate, four suits and the navigation bar. Counting single line
    // feeds as well shows that none is left inside a value.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 6);
    EXPECT_EQ(text.count(u'\n'), 6);
    EXPECT_NE(text.indexOf(QStringLiteral("%HtmlHearts entity,")), -1);

    CHtmlOptions read;
    read.SetDefaults();
    EXPECT_TRUE(ReadBack(read, text));
    EXPECT_EQ(read.m_nFlags, HTO_MARKER);
    EXPECT_EQ(read.m_nWidthDiagram, 0);
    // Only the break characters are dropped; the text on both sides is joined and kept.
    EXPECT_EQ(read.m_strBoilerplate, QStringLiteral("top.htm%HtmlOptions NoStyle"));
    EXPECT_EQ(read.m_nSuitRender[1], HTML_SUIT_ENTITY);
}

TEST_F(HtmlOptionsTest, ProfileLoad)
{
    // No values: the built-in defaults.
    CHtmlOptions fresh;
    CHtmlOptions defaults;
    defaults.SetDefaults();
    EXPECT_TRUE(fresh == defaults);
    EXPECT_EQ(fresh.m_bModified, 0);

    // The mode for suits without a usable one of their own. Hearts has its own valid mode;
    // diamonds has 9, which is no mode, and so falls back to this value just like spades and
    // clubs, which have none.
    ASSERT_TRUE(CProfile::WriteInt(kSettings, QStringLiteral("SuitImages"), HTML_SUIT_IMG));
    ASSERT_TRUE(CProfile::WriteInt(kSettings, QStringLiteral("SuitRender1"), HTML_SUIT_UTF8));
    ASSERT_TRUE(CProfile::WriteInt(kSettings, QStringLiteral("SuitRender2"), 9));     // not a mode
    ASSERT_TRUE(CProfile::WriteString(kSettings, QStringLiteral("SuitImgSrc0"), QStringLiteral("/img/s.png")));
    // An empty source that is stored differs from a missing one: clubs ends up without a source,
    // while hearts and diamonds, which have no entry, get the built-in address.
    ASSERT_TRUE(CProfile::WriteString(kSettings, QStringLiteral("SuitImgSrc3"), QString()));
    // Bits without a keyword cannot survive a file; they are left out.
    ASSERT_TRUE(CProfile::WriteInt(kSettings, QStringLiteral("HtmlFlags"),
                                   static_cast<int>(HTO_NOSTYLE | HTO_NAVBAR | 0x40002000u)));
    ASSERT_TRUE(CProfile::WriteString(kSettings, QStringLiteral("HtmlBPPath"), QStringLiteral("/srv/bp, \"x\".htm")));

    CHtmlOptions options;
    // The widths and the height get unusual values here although the settings file holds none for
    // them. Load must put them back to their defaults instead of keeping them.
    options.SetDefaults();
    options.m_nWidthDiagram = 5;
    options.m_nWidthLabels = 6;
    options.m_dNavBarHeight = 2;
    options.m_bModified = 1;
    options.Load();
    EXPECT_EQ(options.m_bModified, 1);
    EXPECT_EQ(options.m_nSuitRender, (std::array<int, 4>{HTML_SUIT_IMG, HTML_SUIT_UTF8, HTML_SUIT_IMG, HTML_SUIT_IMG}));
    EXPECT_EQ(options.m_strSuitImgSrc,
              (std::array<QString, 4>{QStringLiteral("/img/s.png"), Src(1), Src(2), QString()}));
    // The marker was not among the stored bits; Load adds it.
    EXPECT_EQ(options.m_nFlags, HTO_MARKER | HTO_NOSTYLE | HTO_NAVBAR);
    EXPECT_EQ(options.m_strBoilerplate, QStringLiteral("/srv/bp, \"x\".htm"));
    EXPECT_EQ(options.m_nWidthDiagram, 0);
    EXPECT_EQ(options.m_nWidthLabels, 0);
    EXPECT_EQ(options.m_dNavBarHeight, 0.75);

    // The constructor loads the same, and it survives a file round trip.
    CHtmlOptions constructed;
    EXPECT_TRUE(constructed == options);
    CHtmlOptions read;
    EXPECT_TRUE(ReadBack(read, Write(options)));
    EXPECT_TRUE(read == options);

    // A default mode that is not a mode falls back to entity.
    ASSERT_TRUE(CProfile::WriteInt(kSettings, QStringLiteral("SuitImages"), -1));
    options.Load();
    // Diamonds falls back twice, from its own 9 to the stored -1 and from there to entity. Hearts
    // keeps its own valid mode.
    EXPECT_EQ(options.m_nSuitRender, (std::array<int, 4>{0, HTML_SUIT_UTF8, 0, 0}));
}

TEST_F(HtmlOptionsTest, SettersMarkOnlyRealChanges)
{
    CHtmlOptions options;
    options.SetDefaults();
    // Setters return whether the value differs from the present one, and only then raise the
    // changed flag.
    EXPECT_FALSE(options.SetSuitImageSource(2, Src(2)));
    EXPECT_FALSE(options.SetBoilerplatePath(QString()));
    EXPECT_EQ(options.m_bModified, 0);

    EXPECT_TRUE(options.SetSuitImageSource(2, QStringLiteral("d.gif")));
    EXPECT_EQ(options.m_strSuitImgSrc[2], QStringLiteral("d.gif"));
    EXPECT_EQ(options.m_bModified, 1);
    // Lowered by hand so that the next setter has to raise it again itself.
    options.m_bModified = 0;
    EXPECT_TRUE(options.SetBoilerplatePath(QStringLiteral("Top.htm")));
    EXPECT_TRUE(options.SetBoilerplatePath(QStringLiteral("top.htm")));     // case counts
    EXPECT_FALSE(options.SetBoilerplatePath(QStringLiteral("top.htm")));
    // The last call changed nothing; it must not lower the flag raised by the calls before it.
    EXPECT_EQ(options.m_bModified, 1);

    // Valid suits are 0 to 3, so these are the nearest values outside on both sides.
    EXPECT_THROW(options.SetSuitImageSource(4, QString()), CInvalidArgException);
    EXPECT_THROW(options.SetSuitImageSource(-1, QString()), CInvalidArgException);
}

TEST_F(HtmlOptionsTest, CopyAndCompareCoverEveryOptionButNotTheChangedFlag)
{
    CHtmlOptions base;
    base.SetDefaults();
    // Each entry changes a single option, so a member forgotten in the comparison or in a copy
    // fails in its own round. Clearing the marker counts as a difference like other bits.
    const std::function<void(CHtmlOptions&)> changes[] = {
        [](CHtmlOptions& o) { o.m_nSuitRender[3] = HTML_SUIT_IMG; },
        [](CHtmlOptions& o) { o.m_strSuitImgSrc[0] += u'x'; },
        [](CHtmlOptions& o) { o.m_nFlags |= HTO_NOHR; },
        [](CHtmlOptions& o) { o.m_nFlags &= ~HTO_MARKER; },
        [](CHtmlOptions& o) { o.m_strBoilerplate = QStringLiteral("a"); },
        [](CHtmlOptions& o) { o.m_nWidthDiagram = 1; },
        [](CHtmlOptions& o) { o.m_nWidthLabels = 1; },
        [](CHtmlOptions& o) { o.m_dNavBarHeight = 0.76; },
    };
    for (const auto& change : changes) {
        CHtmlOptions changed(base);
        change(changed);
        // Raised on the source so that the copies below can show that it is not carried over.
        changed.m_bModified = 1;
        EXPECT_FALSE(changed == base);

        CHtmlOptions copy;
        // Assigning to an existing record tests the assignment operator; the declaration with an
        // initializer further down uses the copy constructor.
        copy = changed;
        EXPECT_TRUE(copy == changed);
        EXPECT_EQ(copy.m_bModified, 0);
        const CHtmlOptions constructed(changed);
        EXPECT_TRUE(constructed == changed);
        EXPECT_EQ(constructed.m_bModified, 0);
    }
    CHtmlOptions flagged(base);
    flagged.m_bModified = 1;
    EXPECT_TRUE(flagged == base);
}

TEST_F(HtmlOptionsTest, TextOutsideTheCodePageFailsTheAnsiStoreSoTheFileIsWrittenAsUtf8)
{
    CHtmlOptions options;
    options.SetDefaults();
    options.m_strBoilerplate = QStringLiteral("/srv/\u0142\u00f3d\u017a.htm");
    CTextStore store;
    store.SetCodePage(CP_ACP);
    store.OpenMemory();
    // The store throws instead of putting substitute characters into the path, so a caller learns
    // that the text needs another code page. The same record then passes through the UTF-8 store
    // in Write unharmed.
    EXPECT_THROW(options.WritePseudoTags(store), CTextStoreException);

    CHtmlOptions read;
    read.SetDefaults();
    EXPECT_TRUE(ReadBack(read, Write(options)));
    EXPECT_EQ(read.m_strBoilerplate, options.m_strBoilerplate);
}

} // namespace
