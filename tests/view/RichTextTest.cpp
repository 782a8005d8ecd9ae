// Rich-text layouts: markup parsing, the stored form and its round trip on
// real commentaries, a seeded markup generator, line breaking, measuring,
// justification and drawing on a recording device, editing, clipboard forms
// and RTF checked by unrtf.

#include "TestSupport.h"

#include "document/FontSpec.h"
#include "model/TextHelpers.h"
#include "platform/CodePage.h"
#include "view/DrawText.h"
#include "view/TextLayoutState.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace {

using S = CTextLayoutState;

struct CLayout
{
    CLayout() : state(S::Of(layout)) {}
    CTextLayout layout;
    S& state;
};

// A context on a recording device; the reference is the printer at 600 dpi.
struct CContext
{
    CContext(const QString& face, int points, int kind = CDrawText::RENDER_PRINTER, int outDpi = 600, double zoom = 1.0)
    {
        font.Set(face, points, 400, 0);
        auto backend = std::make_unique<CRecordingBackend>(outDpi, outDpi);
        recorder = backend.get();
        dt.SetOutputDC(new CQVDC(std::move(backend)), true);
        if (outDpi != 600)
            dt.SetReferenceDC(CQVDC::ForMeasuring(600, 600));
        dt.SetFontSpec(&font);
        dt.SetZoom(zoom);
        dt.m_nRenderKind = kind;
        dt.m_nAvailableWidth = 3000;
    }
    CFontSpec font;
    CDrawText dt;
    CRecordingBackend* recorder = nullptr;
};

QString Plain(const S& s)
{
    QString p = s.GetPlainText();
    p.chop(1);  // the end marker's NUL
    return p;
}

std::vector<std::uint16_t> Flags(const S& s)
{
    std::vector<std::uint16_t> f;
    for (const auto& c : s.m_chars)
        f.push_back(c.m_nFlags);
    return f;
}

void Parse(S& s, QStringView markup, bool hard = false)
{
    s.Reset();
    CTextSelection sel;
    s.InsertText(markup, sel, nullptr, hard);
    s.m_bLaidOut = true;
}

// Records as the stored form keeps them: character, format, hard break and
// pending escape (soft newlines and blanks are the same character; breaks
// and a pending escape stand outside the tags, so they carry no format).
QString Signature(const S& s)
{
    QString out;
    for (const auto& c : s.m_chars) {
        const bool bare = c.m_ch == 10 || (c.m_nFlags & (S::CF_BREAK | S::CF_PENDING));
        out += QChar(c.m_ch ? c.m_ch : u'#');
        out += QChar(u'0' + (bare ? 0 : c.m_nFormat & 0x0F));
        out += QChar(u'0' + (c.m_nFlags & (S::CF_BREAK | S::CF_PENDING)));
    }
    return out;
}

// The owner drops the stored text's first CR LF; GetText writes it back.
QString OwnerForm(QString text)
{
    if (text.startsWith(QStringLiteral("\r\n")))
        text.remove(0, 2);
    else if (text.startsWith(u'\n'))
        text.remove(0, 1);
    return text;
}

// A PBN file's text: UTF-8, else Windows-1252.
QString ReadPbnText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = f.readAll();
    const QString text = QString::fromUtf8(bytes);
    return text.contains(QChar(0xFFFD)) ? DecodeCp1252(bytes) : text;
}

// Commentaries of a PBN file: brace groups outside tag values and comment lines.
QStringList Commentaries(const QString& path)
{
    const QString text = ReadPbnText(path);
    QStringList out;
    bool inTag = false;
    bool inQuote = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (inQuote) {
            if (ch == u'\\')
                ++i;
            else if (ch == u'"')
                inQuote = false;
        } else if (inTag) {
            if (ch == u'"')
                inQuote = true;
            else if (ch == u']')
                inTag = false;
        } else if (ch == u'[') {
            inTag = true;
        } else if (ch == u';' || ch == u'%') {
            while (i < text.size() && text[i] != u'\n')
                ++i;
        } else if (ch == u'{') {
            QString body;
            ++i;
            while (i < text.size() && text[i] != u'}') {
                if (text[i] == u'\\' && i + 1 < text.size()) {
                    body += text[i];
                    ++i;
                }
                body += text[i];
                ++i;
            }
            out.append(body);
        }
    }
    return out;
}

void ExpectRoundTrip(const QString& stored, const QString& where)
{
    CLayout a;
    Parse(a.state, OwnerForm(stored));
    const QString t1 = a.state.GetText(0, -1, 0);
    CLayout b;
    Parse(b.state, OwnerForm(t1));
    ASSERT_EQ(Signature(a.state), Signature(b.state)) << where.toStdString() << "\n" << t1.toStdString();
    EXPECT_EQ(b.state.GetText(0, -1, 0), t1) << where.toStdString();
    // Stored lines stay within 79 and 80 characters unless a word is longer.
    const QStringList lines = t1.split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].contains(u' '))
            continue;
        EXPECT_LE(lines[i].size(), i == 0 ? 79 + 8 : 80 + 8) << where.toStdString() << " line " << i;
    }
}

} // namespace

// ---------------------------------------------------------------- parsing

TEST(RichTextParse, EdgeCases)
{
    struct Case
    {
        const char16_t* markup;
        const char16_t* plain;
        int index;              // record whose flags are checked, -1 none
        std::uint16_t flags;
    };
    const Case cases[] = {
        {u"2\\S", u"2\u2660", 1, S::CF_STRAIN},
        {u"\\SAQ", u"\u2660AQ", 0, S::CF_HOLDING},
        {u"\\s10 9", u"\u266010 9", 0, S::CF_HOLDING},
        {u"A\\S", u"A\u2660", 1, 0},
        {u"8\\S", u"8\u2660", 1, 0},
        {u"x2\\H", u"x2\u2665", 2, 0},
        {u"3NT", u"3NT", 1, S::CF_STRAIN},
        {u"3 NT", u"3 NT", 2, S::CF_STRAIN},
        {u"13NT", u"13NT", 2, 0},
        {u"3NTx", u"3NTx", 1, 0},
        {u"a\nb", u"a b", 1, S::CF_SOFT},
        {u"a\n\nb", u"a\n\nb", 1, S::CF_BREAK},
        {u"a\\nb", u"a\nb", 1, S::CF_BREAK},
        {u"a\\n\nb", u"a\nb", 1, S::CF_BREAK},
        {u"a\\n\r\nb", u"a\nb", 1, S::CF_BREAK},
        {u"a\n", u"a\n", 1, S::CF_BREAK},
        {u"", u"", 0, S::CF_BREAK},
        {u"<b>x</b>y", u"xy", -1, 0},
        {u"<bolder>x", u"<bolder>x", -1, 0},
        {u"<q>x", u"<q>x", -1, 0},
        {u"</b>x", u"x", -1, 0},
        {u"<b/>x", u"<b/>x", -1, 0},
        {u"a\\\\b\\}c\\<d", u"a\\b}c<d", -1, 0},
        {u"x\\", u"x\\", 1, S::CF_PENDING},
        {u"a\tb\x01", u"a b ", -1, 0},
    };
    for (const Case& c : cases) {
        CLayout l;
        Parse(l.state, QStringView(c.markup));
        const QString where = QString::fromUtf16(c.markup);
        EXPECT_EQ(Plain(l.state), QString::fromUtf16(c.plain)) << where.toStdString();
        ASSERT_FALSE(l.state.m_chars.empty());
        EXPECT_EQ(l.state.m_chars.back().m_ch, 0);
        EXPECT_EQ(l.state.m_chars.back().m_nFlags, S::CF_BREAK);
        if (c.index >= 0) {
            EXPECT_EQ(l.state.m_chars[c.index].m_nFlags & ~S::CF_GAP, c.flags) << where.toStdString();
        }
    }
    CLayout l;
    Parse(l.state, u"<b>x</b>y<I>z");
    EXPECT_EQ(l.state.m_chars[0].m_nFormat, S::FMT_BOLD);
    EXPECT_EQ(l.state.m_chars[1].m_nFormat, 0);
    EXPECT_EQ(l.state.m_chars[2].m_nFormat, S::FMT_ITALIC);
}

TEST(RichTextParse, TypedAndParsedTextAgree)
{
    // A bid typed in three steps gets the same flags as the parsed one.
    CLayout typed;
    Parse(typed.state, u"");
    CTextSelection sel;
    for (const char16_t* piece : {u"4", u"\\", u"S", u" 3", u"NT"})
        typed.state.InsertText(QStringView(piece), sel, nullptr, false);
    CLayout parsed;
    Parse(parsed.state, u"4\\S 3NT");
    EXPECT_EQ(Plain(typed.state), Plain(parsed.state));
    EXPECT_EQ(Flags(typed.state), Flags(parsed.state));
}

// ---------------------------------------------------------------- stored form

TEST(RichTextStoredForm, Cases)
{
    struct Case
    {
        const char16_t* markup;
        int flags;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"a\\nb", 0, u"a\\n\r\nb"},
        {u"a\n\nb", 0, u"a\r\n\r\nb"},
        {u"<b>a</b><b><i>b</i></b><i>c</i>", 0, u"<b>a<i>b</i></b><i>c</i>"},
        {u"<b>x\\", 0, u"<b>x</b>\\"},
        {u"<b>2\\S</b> a\\\\b\\}c\\<d\\nz", 3, u"2\\S a\\\\b\\}c\\<d\r\nz"},
        {u"a\\nb", 5, u"a\r\nb"},
        {u"\n\nx", 0, u"\r\n\r\n\r\nx"},
    };
    for (const Case& c : cases) {
        CLayout l;
        Parse(l.state, QStringView(c.markup));
        EXPECT_EQ(l.state.GetText(0, -1, c.flags), QString::fromUtf16(c.text))
            << QString::fromUtf16(c.markup).toStdString();
    }
    // The pending escape written after the closing tags reads back as itself.
    CLayout l;
    Parse(l.state, u"<b>x\\");
    CLayout back;
    Parse(back.state, l.state.GetText(0, -1, 0));
    EXPECT_EQ(Plain(back.state), QStringLiteral("x\\"));
    EXPECT_EQ(back.state.m_chars[1].m_nFlags, S::CF_PENDING);
}

TEST(RichTextStoredForm, LongParagraphWrapsAtBlanks)
{
    QString words;
    for (int i = 0; i < 60; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    words += QString(120, u'L');
    CLayout l;
    Parse(l.state, words);
    const QString text = l.state.GetText(0, -1, 0);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 3);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_LE(lines[i].size(), i == 0 ? 79 : 80) << i;
    EXPECT_EQ(lines.back(), QString(120, u'L'));
    EXPECT_EQ(l.state.GetText(0, -1, S::GT_NOWRAP).count(u'\n'), 0);
}

TEST(RichTextStoredForm, WrapNeverLosesBlanksOrAddsLines)
{
    // Blanks right after a hard break, double blanks and blanks before a
    // break: each reads back as it was.
    const QString pad(75, u'p');
    const QString texts[] = {
        pad + QStringLiteral(" \\n ab ") + pad,
        QStringLiteral("\\n") + QString(78, u' ') + QStringLiteral("xyz"),
        pad + QStringLiteral("  ") + pad + QStringLiteral("  ") + pad,
        pad + QStringLiteral(" \\n") + pad + QStringLiteral(" \\nq"),
        QStringLiteral("a\\n\\n") + QString(90, u' ') + QStringLiteral("b"),
    };
    for (const QString& t : texts)
        ExpectRoundTrip(t, t);
}

// The texts of a PBN file's Note tags, without their "n:" prefix.
QStringList Notes(const QString& path)
{
    const QString text = ReadPbnText(path);
    QStringList out;
    static const QRegularExpression note(QStringLiteral(R"re(\[Note\s+"((?:[^"\\]|\\.)*)"\s*\])re"));
    for (auto it = note.globalMatch(text); it.hasNext();) {
        QString value = it.next().captured(1);
        value.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        value.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        const qsizetype colon = value.indexOf(u':');
        out.append(colon >= 0 ? value.mid(colon + 1) : value);
    }
    return out;
}

// The words of a stored text with what laying out may change taken away:
// format tags (written lower-case and placed at word edges), control
// characters (become blanks), line ends and "\n" breaks (flowing text is
// re-broken), runs of blanks, the case of a suit escape's letter.
QStringList Words(QString text)
{
    static const QRegularExpression tags(QStringLiteral("</?[biuBIU]>"));
    static const QRegularExpression suit(QStringLiteral(R"(\\([SHDCshdc]))"));
    text.remove(tags);
    text.replace(QStringLiteral("\\n"), QStringLiteral(" "));
    for (QChar& ch : text) {
        if (ch.unicode() < 0x20)
            ch = u' ';
    }
    QString folded;
    qsizetype last = 0;
    for (auto it = suit.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        folded += QStringView(text).sliced(last, m.capturedStart() - last);
        folded += u'\\';
        folded += m.captured(1).toLower();
        last = m.capturedEnd();
    }
    folded += QStringView(text).sliced(last);
    return folded.split(u' ', Qt::SkipEmptyParts);
}

// Each commentary and note of the outside files reads back through its
// layout as a fixed point, and the stored form keeps every word the file
// had: only tags' case and place, blanks, line breaks and controls change.
TEST(RichTextStoredForm, OutsideCommentariesAndNotesRoundTrip)
{
    int commentaries = 0;
    int notes = 0;
    QStringList files = TestDataFiles(QStringLiteral("pbn-conformance"), {QStringLiteral(".pbn")});
    files += TestDataFiles(QStringLiteral("pbn-real"), {QStringLiteral(".pbn")});
    ASSERT_FALSE(files.isEmpty());
    auto check = [](const QString& stored, const QString& where) {
        ExpectRoundTrip(stored, where);
        CLayout a;
        Parse(a.state, OwnerForm(stored));
        EXPECT_EQ(Words(a.state.GetText(0, -1, 0)), Words(OwnerForm(stored))) << where.toStdString();
    };
    for (const QString& file : files) {
        for (const QString& c : Commentaries(file)) {
            check(c, file);
            ++commentaries;
        }
        for (const QString& n : Notes(file)) {
            check(n, file + QStringLiteral(" note"));
            ++notes;
        }
    }
    EXPECT_GT(commentaries, 100);
    EXPECT_GT(notes, 10);
}

// A seeded generator of markup with everything the parser knows.
QString GenerateMarkup(std::mt19937& rng)
{
    static const char16_t* pieces[] = {
        u"word", u"a", u"longerwordthatgoeson", u" ", u"  ", u"\n", u"\r\n", u"\n\n", u"\\n", u"<b>", u"</b>",
        u"<i>", u"</i>", u"<u>", u"</u>", u"<x>", u"<", u"2\\S", u"3NT", u"4 NT", u"\\HAKQ", u"\\d10", u"\\c",
        u"\\\\", u"\\}", u"\\<", u"}", u"\t", u"\u00e9t\u00e9", u"\u03b1\u03b2", u"\u0142\u00f3d\u017a",
        u"\u4e2d\u6587", u"1\\s", u"NT", u"-", u"x-y",
    };
    constexpr int n = sizeof(pieces) / sizeof(pieces[0]);
    std::uniform_int_distribution<int> count(0, 40);
    std::uniform_int_distribution<int> pick(0, n - 1);
    QString out;
    const int k = count(rng);
    for (int i = 0; i < k; ++i) {
        if (pick(rng) == 0)
            out += QString(std::uniform_int_distribution<int>(70, 100)(rng), u'w');
        out += QString::fromUtf16(pieces[pick(rng)]);
    }
    if (pick(rng) < 2)
        out += u'\\';
    return out;
}

// Markup converted a stretch of records at a time reads as the records of
// the whole text: seeded texts, one long text of them, and every special
// sequence placed across the places where a stretch ends.
TEST(RichTextStoredForm, ConvertedMarkupIsTheLayoutsText)
{
    const auto expectSame = [](const QString& markup, const std::string& where, bool everyOption = true) {
        for (const bool pre : {false, true}) {
            for (const int flags : {0, int(S::GT_NOESCAPEN), int(S::GT_NOTAGS),
                                    int(S::GT_NOWRAP | S::GT_NOTAGS | S::GT_NOESCAPEN)}) {
                if ((pre || flags != 0) && !everyOption)
                    continue;
                CLayout whole;
                whole.state.m_env.m_bPreformatted = pre;
                Parse(whole.state, markup, pre);
                const QString want = whole.state.GetText(0, -1, flags);
                CLayout converting;
                converting.state.m_env.m_bPreformatted = pre;
                const QString got = converting.state.ConvertMarkup(markup, pre, flags);
                qsizetype at = 0;
                while (at < std::min(want.size(), got.size()) && want[at] == got[at])
                    ++at;
                ASSERT_TRUE(at == want.size() && at == got.size())
                    << where << (pre ? " preformatted" : "") << " flags " << flags << ": differs at " << at << " of "
                    << want.size() << ", wanted \"" << want.mid(std::max<qsizetype>(0, at - 20), 40).toStdString()
                    << "\" got \"" << got.mid(std::max<qsizetype>(0, at - 20), 40).toStdString() << '"';
                EXPECT_TRUE(converting.state.m_chars.empty()) << "the converting state keeps no records";
            }
        }
    };

    std::mt19937 rng(20261214);
    QString longText;
    for (int i = 0; i < 1000; ++i) {
        const QString markup = GenerateMarkup(rng);
        expectSame(markup, "seeded " + std::to_string(i));
        if (HasFatalFailure())
            return;
        longText += markup;
    }
    while (longText.size() < 300000)
        longText += GenerateMarkup(rng);
    expectSame(longText, "long seeded text");

    // A stretch ends after 65,536 characters of markup.
    constexpr qsizetype kStretchEnd = 65536;
    const char16_t* specials[] = {u"\\n\r\n", u"\\n\n", u"\r\n", u"\n\n", u"a\nb", u"<b>x</b>", u"</i>", u"\\S",
                                  u"\\", u"3NT", u"2 NT", u"4\\H", u"\\<", u"\t\r\n"};
    for (const char16_t* special : specials) {
        for (int shift = -2; shift <= 0; ++shift) {
            QString markup;
            for (int w = 0; markup.size() < kStretchEnd + shift; ++w)
                markup += w % 9 == 8 ? QStringLiteral("\r\nx ") : QStringLiteral("<i>ab</i> 7");
            markup.truncate(kStretchEnd + shift);
            markup += QString::fromUtf16(special);
            const std::string where = QString::fromUtf16(special).toStdString() + " at " + std::to_string(kStretchEnd + shift);
            expectSame(markup + QStringLiteral(" after"), where, false);
            // The special sequence ends the text too.
            expectSame(markup, where + ", ending the text", false);
            if (HasFatalFailure())
                return;
        }
    }

    // Long runs of plain characters with a line end between them (a soft
    // blank outside preformatted text), the run after it of every short
    // length and each thing that may follow it, the text going on or not.
    const QString run(24, u'r');
    for (const char16_t* lineEnd : {u"\n", u"\r\n", u"\r", u"\n\n", u"\r\n\r\n", u"\r\r\n", u" \n"}) {
        for (int length = 0; length <= 5; ++length) {
            for (const char16_t* after : {u"", u"\n", u"\r\n", u"\\S", u"\\", u"<b>", u"NT", u" NT", u"\t"}) {
                const QString middle = QString::fromUtf16(lineEnd) + QString(length, u'x') + QString::fromUtf16(after);
                for (const QString& before : {run, QStringLiteral("2") + run.left(20) + QStringLiteral(" 3")}) {
                    const std::string where = "run, " + middle.toStdString();
                    expectSame(before + middle, where + ", ending the text");
                    expectSame(before + middle + QStringLiteral(" ") + run, where);
                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
}

// The converted markup handed on in pieces: none longer than 32k
// characters, none ending between the halves of a surrogate pair (a pair at
// every offset around where a piece ends), together the whole text.
TEST(RichTextStoredForm, ConvertedMarkupComesInPieces)
{
    constexpr qsizetype kPiece = 32768;
    const QString pair = QString::fromUtf16(u"\U0001F0A1");
    for (const bool pre : {false, true}) {
        for (int shift = -3; shift <= 3; ++shift) {
            // Words and blanks that wrap, then pairs from just before a
            // piece's end on.
            QString markup;
            while (markup.size() < kPiece - 40 + shift)
                markup += QStringLiteral("word ");
            for (int k = 0; k < 40; ++k)
                markup += pair;
            while (markup.size() < 3 * kPiece)
                markup += pair + QStringLiteral(" x<b>y</b> ");
            CLayout converting;
            converting.state.m_env.m_bPreformatted = pre;
            std::vector<QString> pieces;
            converting.state.ConvertMarkup(markup, pre, 0, [&](QStringView piece) { pieces.push_back(piece.toString()); });
            QString joined;
            for (std::size_t p = 0; p < pieces.size(); ++p) {
                ASSERT_LE(pieces[p].size(), kPiece) << "piece " << p;
                ASSERT_FALSE(pieces[p].isEmpty()) << "piece " << p;
                ASSERT_FALSE(pieces[p].back().isHighSurrogate()) << "piece " << p << " shift " << shift;
                joined += pieces[p];
            }
            EXPECT_GT(pieces.size(), 2u);
            CLayout whole;
            whole.state.m_env.m_bPreformatted = pre;
            Parse(whole.state, markup, pre);
            EXPECT_TRUE(joined == whole.state.GetText(0, -1, 0)) << "shift " << shift;
        }
    }
}

TEST(RichTextStoredForm, SeededGenerator)
{
    std::mt19937 rng(20261212);
    for (int i = 0; i < 100000; ++i) {
        const QString markup = GenerateMarkup(rng);
        CLayout a;
        Parse(a.state, markup);
        const QString t1 = a.state.GetText(0, -1, 0);
        CLayout b;
        Parse(b.state, OwnerForm(t1));
        ASSERT_EQ(Signature(a.state).toStdString(), Signature(b.state).toStdString()) << i << "\n" << t1.toStdString() << "\n" << ": " << markup.toStdString();
        ASSERT_EQ(b.state.GetText(0, -1, 0), t1) << i;

        // Flags 3 with the escapes resolved is the plain text.
        const QString plain = Plain(a.state).replace(QChar(u'\n'), QStringLiteral("\r\n"));
        const bool pending = !a.state.m_chars.empty() && a.state.m_chars.size() >= 2 &&
                             (a.state.m_chars[a.state.m_chars.size() - 2].m_nFlags & S::CF_PENDING);
        if (!pending) {
            ASSERT_EQ(SuitEscapesToSymbols(a.state.GetText(0, -1, 3)), plain) << i << ": " << markup.toStdString();
        }

        // A slice in flags 5, parsed with hard newlines, gives the slice back.
        const int size = static_cast<int>(a.state.m_chars.size()) - 1;
        if (size > 2 && !pending) {
            const int from = static_cast<int>(rng() % static_cast<unsigned>(size));
            const int to = from + static_cast<int>(rng() % static_cast<unsigned>(size - from + 1));
            CLayout c;
            Parse(c.state, a.state.GetText(from, to, 5), true);
            QString want;
            for (int j = from; j < to; ++j)
                {
                want += QChar(a.state.m_chars[j].m_ch);
                want += QChar(u'0' + (a.state.m_chars[j].m_ch == 10 ? 0 : a.state.m_chars[j].m_nFormat & 0x0F));
            }
            QString got;
            for (std::size_t j = 0; j + 1 < c.state.m_chars.size(); ++j)
                {
                got += QChar(c.state.m_chars[j].m_ch);
                got += QChar(u'0' + (c.state.m_chars[j].m_ch == 10 ? 0 : c.state.m_chars[j].m_nFormat & 0x0F));
            }
            ASSERT_EQ(got.toStdString(), want.toStdString()) << i << ": " << markup.toStdString();
        }
    }
}
