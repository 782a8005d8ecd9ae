#include "model/Lex.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <clocale>
#include <cwctype>
#include <memory>
#include <string>

namespace {

QString Shown(QStringView text)
{
    QString s = text.toString();
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QChar(0), QLatin1String("\\0"));
    // Lone surrogates would not survive the conversion to UTF-8.
    QString shown;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar ch = s[i];
        const bool paired = (ch.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            || (ch.isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate());
        if (ch.isSurrogate() && !paired)
            shown += QLatin1String("\\x{") + QString::number(ch.unicode(), 16).toUpper() + QLatin1Char('}');
        else
            shown += ch;
    }
    return shown;
}

struct LexOptions {
    int mode = CLex::modePbn;
    bool relaxed = false;
    QString delimiters;
    bool doubled = false;
};

// Every token up to the end as "kind<text>", separated by blanks. Fails when
// the end is not reached within one call per character.
std::string LexAll(QStringView input, const LexOptions& options = {})
{
    const CExactText text(input);
    CLex lex(options.mode, text.View());
    lex.SetRelaxedWords(options.relaxed);
    for (QChar d : options.delimiters)
        lex.AddDelimiter(d);
    QString out;
    for (qsizetype calls = 0; calls <= input.size() + 1; ++calls) {
        const int kind = lex.GetToken(options.doubled);
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += QString::number(kind) + QLatin1Char('<') + Shown(lex.Token()) + QLatin1Char('>');
        EXPECT_EQ(lex.TokenBuffer()[lex.TokenLength()], 0);
        if (kind == CLex::kindEnd)
            return out.toStdString();
    }
    ADD_FAILURE() << "no end of text: " << out.toStdString();
    return out.toStdString();
}

struct LexCase {
    const char16_t* input;
    const char* expected;
};

void RunCases(const LexCase* begin, const LexCase* end, const LexOptions& options = {})
{
    for (const LexCase* c = begin; c != end; ++c)
        EXPECT_EQ(LexAll(QStringView(c->input), options), c->expected) << Shown(QStringView(c->input)).toStdString();
}

} // namespace

TEST(LexPbn, StrictTokens)
{
    const LexCase cases[] = {
        // An empty line at the very start, before any token.
        {u"\r\n[Event \"x\"]", "3<> 5<[> 0<Event> 0<x> 5<]> 2<>"},
        // Two empty lines after a board give two empty-line tokens.
        {u"[Board \"1\"]\r\n\r\n\r\n[Board", "5<[> 0<Board> 0<1> 5<]> 3<> 3<> 5<[> 0<Board> 2<>"},
        {u"[Board \"1\"]\n\n\n[Board", "5<[> 0<Board> 0<1> 5<]> 3<> 3<> 5<[> 0<Board> 2<>"},
        // Escapes in strings are kept for the caller.
        {u"[Event \"a \\\"b\\\" c\"]", "5<[> 0<Event> 0<a \\\"b\\\" c> 5<]> 2<>"},
        // A ';' comment keeps the CR and still lets the empty line after it be seen.
        {u"; note\r\n\r\n[X", "4< note\\r> 3<> 5<[> 0<X> 2<>"},
        {u"{a\\}b}", "4<a\\}b> 2<>"},
        {u"{multi\nline} x", "4<multi\\nline> 0<x> 2<>"},
        {u"1NT AK-x 3/4 _a", "0<1NT> 0<AK-x> 0<3> 5</> 0<4> 0<_a> 2<>"},
        {u"$12 $3", "5<$12> 5<$3> 2<>"},
        // The character that ends a numeric annotation is the next token.
        {u"$12x", "5<$12> 0<x> 2<>"},
        {u"$12]", "5<$12> 5<]> 2<>"},
        {u"$x", "5<$> 0<x> 2<>"},
        {u"$12\n\n[", "5<$12> 3<> 5<[> 2<>"},
        {u"!?! ?? ! ^S", "5<!?!> 5<?" "?> 5<!> 5<^S> 2<>"},
        // Note references: a closing '=' or blank is dropped, a line feed stays.
        {u"=1= x", "5<=1> 0<x> 2<>"},
        {u"C4 =1\n\n[", "0<C4> 5<=1> 3<> 5<[> 2<>"},
        {u"C4 =1\r\n\r\n[", "0<C4> 5<=1> 3<> 5<[> 2<>"},
        {u"C4 =1 \n\n[", "0<C4> 5<=1> 3<> 5<[> 2<>"},
        {u"==1", "5<=> 0<1> 2<>"},
        // Single special characters, including ones without a meaning.
        {u"[]%*()}\\:", "5<[> 5<]> 5<%> 5<*> 5<(> 5<)> 5<}> 5<\\> 5<:> 2<>"},
        // Letters outside ASCII are word characters; a surrogate pair is one character.
        {u"S\u00f8rensen \u00c5se", "0<S\u00f8rensen> 0<\u00c5se> 2<>"},
        {u"x\U0001D400y \U0001F600!", "0<x\U0001D400y> 5<\U0001F600> 5<!> 2<>"},
        // A lone surrogate is a character of its own.
        {u"a\xD800", "0<a> 5<\\x{D800}> 2<>"},
        // A backslash at the end of a ';' comment does not swallow the next line.
        {u"; a\\\nX", "4< a\\> 0<X> 2<>"},
        // A caret never takes white space: a line end still ends its line.
        {u"^\nX", "5<^> 0<X> 2<>"},
        {u"^ X^\tY", "5<^> 0<X> 5<^> 0<Y> 2<>"},
        {u"^\r\n\r\nX", "5<^> 3<> 0<X> 2<>"},
        // Other white space: tab, form feed, Unicode spaces; not the no-break space.
        {u"a\tb\fc\u3000d\u00a0e", "0<a> 0<b> 0<c> 0<d> 5<\u00a0> 0<e> 2<>"},
        {u"", "2<>"},
        {u" \t ", "2<>"},
    };
    RunCases(std::begin(cases), std::end(cases));
}

// A string holds printing characters only: an unclosed one ends right before
// its line's end, escaped or not, and is marked so; the next line is read as
// it stands. A '{}' comment still runs over lines.
TEST(LexPbn, StringsEndAtTheirLine)
{
    const LexCase cases[] = {
        {u"[Event \"Club night]\r\n[Site \"x\"]", "5<[> 0<Event> 0<Club night]> 5<[> 0<Site> 0<x> 5<]> 2<>"},
        {u"2S\" Pass\r\n\r\n[Board", "0<2S> 0< Pass> 3<> 5<[> 0<Board> 2<>"},
        {u"\"a\\\r\nb\"", "0<a\\> 0<b> 0<> 2<>"},
        {u"\"a\nb\"", "0<a> 0<b> 0<> 2<>"},
        {u"{a\r\n\r\nb} x", "4<a\\r\\n\\r\\nb> 0<x> 2<>"},
    };
    RunCases(std::begin(cases), std::end(cases));

    const CExactText text(u"\"open\r\n\"closed\" {open");
    CLex lex(CLex::modePbn, text.View());
    ASSERT_EQ(lex.GetToken(), CLex::kindToken);
    EXPECT_TRUE(lex.IsTokenUnclosed());
    EXPECT_EQ(lex.Position(), 5);
    ASSERT_EQ(lex.GetToken(), CLex::kindToken);
    EXPECT_EQ(lex.Token(), QStringView(u"closed"));
    EXPECT_FALSE(lex.IsTokenUnclosed());
    ASSERT_EQ(lex.GetToken(), CLex::kindComment);
    EXPECT_TRUE(lex.IsTokenUnclosed());
}

TEST(LexPbn, RelaxedWords)
{
    const LexCase cases[] = {
        {u"3/4 a%b", "0<3/4> 0<a> 5<%> 0<b> 2<>"},
        {u"$12x =1 !? ^S", "0<$12x> 0<=1> 0<!?> 0<^S> 2<>"},
        {u"a[b]c{d}e;f", "0<a> 5<[> 0<b> 5<]> 0<c> 4<d> 0<e> 4<f> 2<>"},
        {u"x\"s\"y", "0<x> 0<s> 0<y> 2<>"},
        // Printable characters outside ASCII belong to words; spaces and controls do not.
        {u"S\u00f8ren 5\u00bd \u20ac3 \u00a7", "0<S\u00f8ren> 0<5\u00bd> 0<\u20ac3> 0<\u00a7> 2<>"},
        {u"a\u00a0b\u0085c\u2003d", "0<a> 5<\u00a0> 0<b> 5<\u0085> 0<c> 0<d> 2<>"},
    };
    RunCases(std::begin(cases), std::end(cases), {CLex::modePbn, true});
}

// Every step that looks past a character stops at the end of the text (each
// input sits in a block of exactly its size).
TEST(LexPbn, EndOfText)
{
    const LexCase cases[] = {
        {u"$", "5<$> 2<>"},
        {u"$12", "5<$12> 2<>"},
        {u"^", "5<^> 2<>"},
        {u"=", "5<=> 2<>"},
        {u"=1", "5<=1> 2<>"},
        {u"!?", "5<!?> 2<>"},
        {u"\"ab\\", "0<ab\\> 2<>"},
        {u"\"ab", "0<ab> 2<>"},
        {u"\"", "0<> 2<>"},
        {u"{ab\\", "4<ab\\> 2<>"},
        {u"{abc", "4<abc> 2<>"},
        {u"{", "4<> 2<>"},
        {u";x", "4<x> 2<>"},
        {u";", "4<> 2<>"},
        {u"word", "0<word> 2<>"},
        {u"\xD83D", "5<\\x{D83D}> 2<>"},
        {u"^\xD83D", "5<^\\x{D83D}> 2<>"},
    };
    RunCases(std::begin(cases), std::end(cases));
}

TEST(LexFields, Delimiters)
{
    const LexCase cases[] = {
        {u"a,,b", "0<a> 0<> 0<b> 2<>"},
        {u"x\r\ny", "0<xy> 2<>"},
        {u" a , b,", "0<a > 0<b> 2<>"},
        {u"\n\n\na", "0<a> 2<>"},
        {u"a,", "0<a> 2<>"},
        // PBN characters mean nothing here.
        {u"[\"x\";{,}", "0<[\"x\";{> 0<}> 2<>"},
    };
    RunCases(std::begin(cases), std::end(cases), {CLex::modeFields, false, QStringLiteral(",")});

    const LexCase doubled[] = {
        {u"a,,b", "0<a,b> 2<>"},
        {u"a,,,b", "0<a,> 0<b> 2<>"},
        {u"a,,", "0<a,> 2<>"},
        {u"a,", "0<a> 2<>"},
    };
    RunCases(std::begin(doubled), std::end(doubled), {CLex::modeFields, false, QStringLiteral(","), true});
}

TEST(LexFields, LastDelimiterAndResync)
{
    const QString text = QStringLiteral("a|b,c|d,e");
    CLex lex(CLex::modeFields, text);
    lex.AddDelimiter(QLatin1Char('|'));
    lex.AddDelimiter(QLatin1Char(','));
    ASSERT_EQ(lex.GetToken(), CLex::kindToken);
    EXPECT_EQ(lex.Token(), u"a");
    EXPECT_EQ(lex.LastDelimiter(), QLatin1Char('|'));
    ASSERT_EQ(lex.GetToken(), CLex::kindToken);
    EXPECT_EQ(lex.Token(), u"b");
    EXPECT_EQ(lex.LastDelimiter(), QLatin1Char(','));

    // Removing a delimiter that did not end the field only changes the set.
    lex.RemoveDelimiterAndResync(QLatin1Char('|'));
    EXPECT_EQ(lex.Delimiters(), u",");
    EXPECT_EQ(lex.Position(), 4);

    // Removing the one that did skips to the next delimiter still in the set.
    lex.AddDelimiter(QLatin1Char('|'));
    lex.RemoveDelimiterAndResync(QLatin1Char(','));
    EXPECT_EQ(lex.LastDelimiter(), QLatin1Char('|'));
    ASSERT_EQ(lex.GetToken(), CLex::kindToken);
    EXPECT_EQ(lex.Token(), u"d,e");
    EXPECT_EQ(lex.LastDelimiter(), QChar());
    EXPECT_EQ(lex.GetToken(), CLex::kindEnd);

    // At the end of the text the last delimiter becomes NUL.
    const CExactText tail(u"x;y");
    lex.Reset(tail.View(), CLex::modeFields);
    lex.AddDelimiter(QLatin1Char(';'));
    ASSERT_EQ(lex.GetToken(), CLex::kindToken);
    lex.RemoveDelimiterAndResync(QLatin1Char(';'));
    EXPECT_EQ(lex.LastDelimiter(), QChar());
    EXPECT_TRUE(lex.AtEnd());
}

// The text is a pointer and a length: a NUL is an ordinary character and the
// end is the given length, not a terminator.
class LexExplicitLength : public ::testing::Test
{
protected:
    const char16_t m_chars[21] = u"\"a\0b\" {c\0d} w\0x e,\0f";
    QStringView Prefix(qsizetype n) const { return QStringView(m_chars, n); }
};

TEST_F(LexExplicitLength, NulIsAnOrdinaryCharacter)
{
    const QStringView all = Prefix(20);
    EXPECT_EQ(LexAll(all), "0<a\\0b> 4<c\\0d> 0<w> 5<\\0> 0<x> 0<e> 5<,> 5<\\0> 0<f> 2<>");
    EXPECT_EQ(LexAll(all, {CLex::modeFields, false, QStringLiteral(",")}),
              "0<\"a\\0b\" {c\\0d} w\\0x e> 0<\\0f> 2<>");
}

TEST_F(LexExplicitLength, EndIsTheGivenLength)
{
    EXPECT_EQ(LexAll(Prefix(3)), "0<a\\0> 2<>");
    EXPECT_EQ(LexAll(Prefix(8)), "0<a\\0b> 4<c> 2<>");
    EXPECT_EQ(LexAll(Prefix(13)), "0<a\\0b> 4<c\\0d> 0<w> 2<>");

    CLex lex(CLex::modePbn, Prefix(13));
    EXPECT_EQ(lex.RestOfLine(), QStringView(m_chars, 13));
    EXPECT_EQ(lex.GetQuotedString(), QStringView(u"a\0b", 3));
}

TEST(LexHelpers, IsAtSectionEndAndRestOfLineBlank)
{
    struct Case {
        const char16_t* text;
        bool sectionEnd;
        bool restBlank;
    };
    const Case cases[] = {
        {u"  -\r\n[", true, false},
        {u"  \r\n-[", true, true},
        {u"\t[", false, false},
        {u"", true, true},
        {u"--", true, false},
        {u"  \r\nX", false, true},
        {u" \t x", false, false},
        {u"\n\n- -\n", true, true},
    };
    for (const Case& c : cases) {
        const CExactText text{QStringView(c.text)};
        const CLex lex(CLex::modePbn, text.View());
        EXPECT_EQ(lex.IsAtSectionEnd(), c.sectionEnd) << Shown(QStringView(c.text)).toStdString();
        EXPECT_EQ(lex.IsRestOfLineBlank(), c.restBlank) << Shown(QStringView(c.text)).toStdString();
    }
}

TEST(LexHelpers, ReadNumber)
{
    struct Case {
        const char16_t* text;
        int value;
        qsizetype end;
    };
    const Case cases[] = {
        {u" \t42x", 42, 4},
        {u"x", 0, 0},
        {u"  ", 0, 2},
        {u"-5", 0, 0},
        {u"2147483647", INT_MAX, 10},
        {u"2147483648", INT_MAX, 10},
        {u"99999999999999999999 1", INT_MAX, 20},
        {u"007", 7, 3},
    };
    for (const Case& c : cases) {
        const CExactText text{QStringView(c.text)};
        CLex lex(CLex::modePbn, text.View());
        EXPECT_EQ(lex.ReadNumber(), c.value) << Shown(QStringView(c.text)).toStdString();
        EXPECT_EQ(lex.Position(), c.end) << Shown(QStringView(c.text)).toStdString();
        EXPECT_EQ(lex.TokenStart(), 0);
    }
}

TEST(LexHelpers, RestOfLineAndQuotedString)
{
    struct Case {
        const char16_t* text;
        const char16_t* rest;
        const char16_t* quoted;
    };
    const Case cases[] = {
        {u"   a b \t\"c\\\"d\\\\e\" f\r\nx", u"a b \t\"c\\\"d\\\\e\" f", u"c\"d\\e"},
        {u"\"abc", u"\"abc", u"abc"},
        {u"x\n\"a\"", u"x", u""},
        {u"\"a\\", u"\"a\\", u"a"},
        {u"\"ab\ncd\"", u"\"ab", u"ab"},
        {u"\"a\\\r\nb\"", u"\"a\\", u"a"},
        {u"", u"", u""},
        {u"\t x", u"\t x", u""},
    };
    for (const Case& c : cases) {
        const CExactText text{QStringView(c.text)};
        CLex lex(CLex::modePbn, text.View());
        EXPECT_EQ(lex.RestOfLine(), QStringView(c.rest)) << Shown(QStringView(c.text)).toStdString();
        EXPECT_EQ(lex.GetQuotedString(), QStringView(c.quoted)) << Shown(QStringView(c.text)).toStdString();
        EXPECT_EQ(lex.Position(), 0);
    }
}

TEST(LexHelpers, GetCharAndSkipLine)
{
    const CExactText text(u"  \r\n x\tyz\r\nnext \n");
    CLex lex(CLex::modePbn, text.View());
    EXPECT_EQ(lex.GetChar(), QLatin1Char('x'));
    EXPECT_EQ(lex.Position(), 6);
    EXPECT_EQ(lex.SkipLine(), CLex::kindInitial);
    EXPECT_EQ(lex.TokenStart(), 6);
    EXPECT_EQ(lex.Position(), 11);
    EXPECT_EQ(lex.GetToken(), CLex::kindToken);
    EXPECT_EQ(lex.Token(), u"next");
    EXPECT_EQ(lex.LineNumber(), 3);
    EXPECT_EQ(lex.LineStart(), 11);
    EXPECT_EQ(lex.SkipLine(), CLex::kindInitial);
    EXPECT_EQ(lex.SkipLine(), CLex::kindEnd);
    EXPECT_TRUE(lex.AtEnd());
    EXPECT_EQ(lex.GetChar(), QChar());
    EXPECT_EQ(lex.Position(), text.View().size());
}

TEST(LexState, ResetAndGiveBack)
{
    const CExactText text(u"[A \"x\"]\n[B \"y\"]");
    CLex lex(CLex::modePbn, text.View());
    EXPECT_EQ(lex.Kind(), CLex::kindInitial);
    lex.SetRelaxedWords(true);
    for (int i = 0; i < 4; ++i)
        lex.GetToken();
    ASSERT_EQ(lex.GetToken(), CLex::kindSpecial);
    EXPECT_EQ(lex.Token(), u"[");
    EXPECT_EQ(lex.TokenStart(), 8);

    // A token handed back is read again, with the line counted once.
    lex.SetPosition(lex.TokenStart());
    ASSERT_EQ(lex.GetToken(), CLex::kindSpecial);
    EXPECT_EQ(lex.Token(), u"[");
    EXPECT_EQ(lex.LineNumber(), 2);
    EXPECT_EQ(lex.LineStart(), 8);

    // A string's token start is its opening quote.
    lex.GetToken();
    ASSERT_EQ(lex.GetToken(), CLex::kindToken);
    EXPECT_EQ(lex.Token(), u"y");
    EXPECT_EQ(lex.TokenStart(), 11);

    lex.Reset(text.View(), CLex::modePbn);
    EXPECT_FALSE(lex.RelaxedWords());
    EXPECT_EQ(lex.Kind(), CLex::kindInitial);
    EXPECT_EQ(lex.LineNumber(), 1);
    EXPECT_EQ(lex.Position(), 0);
    EXPECT_TRUE(lex.Token().isEmpty());
    EXPECT_EQ(lex.GetToken(), CLex::kindSpecial);
}

TEST(LexState, LongTokensGrowTheBuffer)
{
    QString text = QStringLiteral("{");
    text += QString(100000, QLatin1Char('a'));
    text += QStringLiteral("} \"");
    text += QString(300, QLatin1Char('b'));
    const CExactText exact(text);
    CLex lex(CLex::modePbn, exact.View());
    ASSERT_EQ(lex.GetToken(), CLex::kindComment);
    EXPECT_EQ(lex.TokenLength(), 100000);
    EXPECT_EQ(lex.Token(), QStringView(text).sliced(1, 100000));
    ASSERT_EQ(lex.GetToken(), CLex::kindToken);
    EXPECT_EQ(lex.Token(), QString(300, QLatin1Char('b')));
    EXPECT_EQ(lex.TokenBuffer()[300], 0);
    EXPECT_EQ(lex.GetToken(), CLex::kindEnd);
}

// White space is spelled out in the lexer; it must agree with the C library's
// iswspace in a UTF-8 locale for every UTF-16 unit.
TEST(LexState, WhiteSpaceMatchesIswspace)
{
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        GTEST_SKIP() << "no C.UTF-8 locale";
    int mismatches = 0;
    for (unsigned ch = 0; ch <= 0xFFFF; ++ch) {
        if ((ch >= 0xD800 && ch <= 0xDFFF) || CLex::IsSpace(char16_t(ch)) == (std::iswspace(wint_t(ch)) != 0))
            continue;
        if (++mismatches < 10)
            ADD_FAILURE() << "U+" << std::hex << ch;
    }
    std::setlocale(LC_CTYPE, previous.c_str());
    EXPECT_EQ(mismatches, 0);
}

// Each line feed counts once, wherever it stands; the line number describes
// the line on which the previous call left the position.
TEST(LexState, LineNumbersCountEveryLineFeed)
{
    const CExactText text(u"[A \"x\ny\"]\n; c\n{m\nn} $1\n=2\n\n^\nz \"s\nt\"\nlast");
    CLex lex(CLex::modePbn, text.View());
    const QStringView t = text.View();
    for (int calls = 0; calls < 100; ++calls) {
        const qsizetype before = lex.Position();
        const int kind = lex.GetToken();
        const qsizetype lastLf = t.first(before).lastIndexOf(QLatin1Char('\n'));
        EXPECT_EQ(lex.LineNumber(), 1 + t.first(before).count(QLatin1Char('\n'))) << before;
        EXPECT_EQ(lex.LineStart(), lastLf + 1) << before;
        if (kind == CLex::kindEnd)
            break;
    }
    EXPECT_EQ(lex.Kind(), CLex::kindEnd);
    EXPECT_EQ(lex.LineNumber(), 11);
}

// Reading with GetPlainWord or GetPlainWords first, as a section is read,
// gives the tokens, positions and line counts of GetToken alone; only ASCII
// words on a line that goes on are taken by them.
TEST(LexState, PlainWordsReadAsGetTokenReadsThem)
{
    struct Case {
        const char16_t* input;
        bool relaxed;
        int plainWords;     // the tokens GetPlainWord takes
    };
    const Case cases[] = {
        {u"N S 9\r\nE NT 10\r\n\r\n[B]", false, 7},
        {u"  a\tb  \n  c\n\n  d", false, 4},
        {u"1. 2,3 \"x y\" {c} ;l\nz", true, 3},
        {u"1. 2,3", false, 3},
        {u"caf\u00E9 x\u00E9y \u00E9 ab", false, 1},
        {u"a\u2028b\u3000c \U0001D400d", true, 0},
        {u"a[b]c%d=1 $2 !? ^S", true, 7},
        {u"x\r\n \t\r\ny", false, 2},
        {u"\n\nx \n", false, 1},
        {u"w  ", false, 1},
    };
    // 0: GetPlainWord; else GetPlainWords with runs of at most that many.
    for (const qsizetype run : {0, 1, 2, 32}) {
        for (const Case& c : cases) {
            const CExactText text{QStringView(c.input)};
            CLex plain(CLex::modePbn, text.View());
            CLex general(CLex::modePbn, text.View());
            plain.SetRelaxedWords(c.relaxed);
            general.SetRelaxedWords(c.relaxed);
            int plainWords = 0;
            for (int calls = 0; calls < 100; ++calls) {
                const std::string where = Shown(QStringView(c.input)).toStdString() + " in runs of "
                    + std::to_string(run) + " at " + std::to_string(calls);
                QStringView words[32];
                const qsizetype count = run == 0 ? (plain.GetPlainWord() ? 1 : 0) : plain.GetPlainWords(words, run);
                if (run == 0 && count == 1)
                    words[0] = plain.Token();
                plainWords += int(count);
                for (qsizetype k = 0; k < count; ++k) {
                    ASSERT_EQ(general.GetToken(), CLex::kindToken) << where;
                    EXPECT_EQ(words[k], general.Token()) << where;
                }
                const int kind = count > 0 ? plain.Kind() : plain.GetToken();
                if (count == 0) {
                    ASSERT_EQ(kind, general.GetToken()) << where;
                }
                EXPECT_EQ(plain.Token(), general.Token()) << where;
                EXPECT_EQ(plain.TokenStart(), general.TokenStart()) << where;
                EXPECT_EQ(plain.Position(), general.Position()) << where;
                EXPECT_EQ(plain.LineNumber(), general.LineNumber()) << where;
                EXPECT_EQ(plain.LineStart(), general.LineStart()) << where;
                if (kind == CLex::kindEnd)
                    break;
            }
            EXPECT_EQ(plain.Kind(), CLex::kindEnd);
            EXPECT_EQ(plainWords, c.plainWords) << Shown(QStringView(c.input)).toStdString() << " in runs of " << run;
        }
    }
    // Fields are never plain words.
    const CExactText fields(u"a,b");
    CLex lex(CLex::modeFields, fields.View());
    QStringView word;
    EXPECT_FALSE(lex.GetPlainWord());
    EXPECT_EQ(lex.GetPlainWords(&word, 1), 0);
    EXPECT_EQ(lex.Position(), 0);
}

namespace {

struct FileStats {
    int tokens = 0;
    int tagOpens = 0;
    std::vector<int> kinds;
};

// Lexes a whole text, checking that every call advances or ends, and that the
// line count follows the line feeds.
FileStats LexText(QStringView input, bool relaxed, const std::string& name)
{
    const CExactText text(input);
    const QStringView t = text.View();
    CLex lex(CLex::modePbn, t);
    lex.SetRelaxedWords(relaxed);
    FileStats stats;
    int lineFeeds = 0;
    qsizetype counted = 0;
    for (qsizetype calls = 0; calls <= input.size() + 1; ++calls) {
        const qsizetype before = lex.Position();
        const int kind = lex.GetToken();
        lineFeeds += t.sliced(counted, before - counted).count(QLatin1Char('\n'));
        counted = before;
        EXPECT_EQ(lex.LineNumber(), 1 + lineFeeds) << name << " at " << before;
        stats.kinds.push_back(kind);
        if (kind == CLex::kindEnd)
            return stats;
        ++stats.tokens;
        EXPECT_GT(lex.Position(), before) << name;
        EXPECT_LE(lex.Position(), t.size()) << name;
        if (kind == CLex::kindSpecial && lex.Token() == u"[")
            ++stats.tagOpens;
    }
    ADD_FAILURE() << name << ": the end of the text was not reached";
    return stats;
}

QString ToCrLf(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return text;
}

} // namespace

TEST(LexFiles, OutsideFilesLexToTheEnd)
{
    QStringList files = TestDataFiles(QStringLiteral("pbn-conformance"), {QStringLiteral(".pbn")});
    const qsizetype latin1Files = files.size();
    files += TestDataFiles(QStringLiteral("pbn-real"), {QStringLiteral(".pbn")});
    files << TestDataPath(QStringLiteral("formats/big-deal.pbn"));
    ASSERT_GE(files.size(), 13);

    for (qsizetype i = 0; i < files.size(); ++i) {
        const QByteArray bytes = ReadWholeFile(files[i]);
        const QString text = i < latin1Files ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
        const std::string name = files[i].toStdString();
        ASSERT_FALSE(text.isEmpty()) << name;

        const FileStats asIs = LexText(text, false, name);
        const FileStats crLf = LexText(ToCrLf(text), false, name + " (CR LF)");
        LexText(text, true, name + " (relaxed)");
        // Line ends do not change what is read.
        EXPECT_EQ(asIs.kinds, crLf.kinds) << name;
        EXPECT_GT(asIs.tokens, 10) << name;

        // Where every '[' opens a tag line, each gives one '[' token.
        int tagLines = 0;
        for (QStringView line : QStringView(text).split(QLatin1Char('\n')))
            tagLines += line.startsWith(QLatin1Char('[')) ? 1 : 0;
        if (tagLines == text.count(QLatin1Char('['))) {
            EXPECT_EQ(asIs.tagOpens, tagLines) << name;
        }

        // Without multi-line comments, each blank line ended by a line feed
        // gives one empty-line token.
        if (!text.contains(QLatin1Char('{'))) {
            const QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
            int blankLines = 0;
            for (qsizetype l = 0; l + 1 < lines.size(); ++l) {
                bool blank = true;
                for (QChar ch : lines[l])
                    blank = blank && (ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('\r'));
                blankLines += blank ? 1 : 0;
            }
            EXPECT_EQ(std::count(asIs.kinds.begin(), asIs.kinds.end(), int(CLex::kindEmptyLine)), blankLines) << name;
        }
    }
}
