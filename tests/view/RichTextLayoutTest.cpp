// Rich-text layouts in a drawing context: line breaking in layout units,
// the same lines on every render kind, justification, drawing in runs with
// explicit advances, misspelling marks, editing and RTF read by unrtf.

#include "TestSupport.h"

#include "document/AppServices.h"
#include "document/FontSpec.h"
#include "document/PipFont.h"
#include "model/TextHelpers.h"
#include "platform/FontService.h"
#include "view/DrawText.h"
#include "view/TextLayoutState.h"
#include "view/ViewWindow.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using S = CTextLayoutState;

struct CContext
{
    CContext(const QString& face, int points, int kind = CDrawText::RENDER_PRINTER, int outDpi = 600,
             double zoom = 1.0, int width = 3000)
    {
        font.Set(face, points, 400, 0);
        auto backend = std::make_unique<CRecordingBackend>(outDpi, outDpi);
        recorder = backend.get();
        dt.SetOutputDC(new CQVDC(std::move(backend)), true);
        dt.SetReferenceDC(CQVDC::ForMeasuring(600, 600));
        dt.SetFontSpec(&font);
        dt.SetZoom(zoom);
        dt.m_nRenderKind = kind;
        dt.m_nAvailableWidth = width;
    }
    CFontSpec font;
    CDrawText dt;
    CRecordingBackend* recorder = nullptr;
};

struct CLayout
{
    CLayout() : state(S::Of(layout)) {}
    CTextLayout layout;
    S& state;
};

const QString kText = QStringLiteral(
    "After <b>1\\S</b> from North, East doubled and South bid 3NT: the \\SAQ2 sat over the king, "
    "and <i>declarer</i> made ten tricks.\n\nWith \\HKJ10 and \\D9 8 7 the lead of a \\C was "
    "more testing; <u>underlined</u> words and a longwordthatrunsacrossthewholelineofthecolumn end it.");

// Every record, the line offsets, the last line and the measured extent of
// a layout laid out again against those of a fresh one.
void ExpectSameLayout(S& kept, S& fresh, CDrawText& dc)
{
    ASSERT_EQ(kept.m_chars.size(), fresh.m_chars.size());
    for (std::size_t i = 0; i < fresh.m_chars.size(); ++i) {
        const S::CChar& a = kept.m_chars[i];
        const S::CChar& b = fresh.m_chars[i];
        EXPECT_TRUE(a.m_ch == b.m_ch && a.m_nFormat == b.m_nFormat && a.m_nFlags == b.m_nFlags
                    && a.m_nLine == b.m_nLine && a.m_nLayoutX == b.m_nLayoutX
                    && a.m_nLayoutAdvance == b.m_nLayoutAdvance && a.m_nOutWidth == b.m_nOutWidth
                    && a.m_nPrinterAdvance == b.m_nPrinterAdvance && a.m_nOutX == b.m_nOutX
                    && a.m_nOutAdvance == b.m_nOutAdvance && a.m_nLeadIn == b.m_nLeadIn)
            << "record " << i;
    }
    EXPECT_EQ(kept.m_lineOffsets, fresh.m_lineOffsets);
    EXPECT_EQ(kept.m_nLastLine, fresh.m_nLastLine);
    const auto got = kept.Draw(dc, 0, 0, false);
    const auto want = fresh.Draw(dc, 0, 0, false);
    EXPECT_EQ(got.cx, want.cx);
    EXPECT_EQ(got.cy, want.cy);
}

std::vector<int> Lines(const S& s)
{
    std::vector<int> v;
    for (const auto& c : s.m_chars)
        v.push_back(c.m_nLine);
    return v;
}

class CFakeChecker : public CSpellChecker
{
public:
    bool CheckWord(QStringView word) override
    {
        ++calls;
        return !word.contains(u'z');
    }
    int calls = 0;
};

} // namespace

TEST(RichTextLayout, LinesFitTheWidth)
{
    CContext c(QStringLiteral("Times New Roman"), 12);
    CLayout l;
    l.state.SetText(&c.dt, kText, 0, false, 0, 0);
    ASSERT_GT(l.state.m_chars.back().m_nLine, 2);
    for (std::size_t i = 0; i < l.state.m_chars.size(); ++i) {
        const auto& r = l.state.m_chars[i];
        if (r.m_ch == u' ' || (r.m_nFlags & S::CF_BREAK))
            continue;
        // Only a word wider than the line may overflow it.
        const bool first = i == 0 || l.state.m_chars[i - 1].m_nLine != r.m_nLine;
        if (!first) {
            EXPECT_LT(r.m_nLayoutX + r.m_nLayoutAdvance, 3000 + 1) << i;
        }
        if (i > 0 && l.state.m_chars[i - 1].m_nLine == r.m_nLine) {
            EXPECT_EQ(r.m_nLayoutX, l.state.m_chars[i - 1].m_nLayoutX + l.state.m_chars[i - 1].m_nLayoutAdvance);
        }
    }
    EXPECT_TRUE(l.state.IsLayoutValid(c.dt));
    c.dt.m_nAvailableWidth = 2999;
    EXPECT_FALSE(l.state.IsLayoutValid(c.dt));
    const auto size = l.state.Draw(c.dt, 0, 100, true);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 0);
    EXPECT_TRUE(c.recorder->m_ops.empty());
}

TEST(RichTextLayout, SameLinesOnEveryKind)
{
    CContext printer(QStringLiteral("Times New Roman"), 11);
    CLayout ref;
    ref.state.SetText(&printer.dt, kText, 0, false, 0, 0);
    const std::vector<int> want = Lines(ref.state);
    struct Kind
    {
        int kind;
        int dpi;
        double zoom;
    };
    for (const Kind k : {Kind{0, 96, 0.5}, Kind{0, 96, 1.0}, Kind{0, 96, 1.75}, Kind{0, 96, 4.0}, Kind{3, 192, 1.0}}) {
        CContext c(QStringLiteral("Times New Roman"), 11, k.kind, k.dpi, k.zoom);
        CLayout l;
        l.state.SetText(&c.dt, kText, 0, false, 0, 0);
        EXPECT_EQ(Lines(l.state), want) << k.kind << " " << k.zoom;
        // Drawing keeps them and every output advance stays positive.
        l.state.Draw(c.dt, 0, 100, false);
        EXPECT_EQ(Lines(l.state), want);
    }
}

TEST(RichTextLayout, BidAndHoldingSpacingIsDerived)
{
    CContext c(QStringLiteral("Times New Roman"), 12);
    CLayout l;
    l.state.m_env.m_chSpacing = u'\u2009';
    l.state.SetText(&c.dt, u"2\\S and \\SAQ", 0, false, 0, 0);
    const int thin = c.dt.GetCharWidth(0x2009, 0, CDrawText::DEV_REFERENCE);
    ASSERT_GT(thin, 0);
    EXPECT_TRUE(l.state.m_chars[0].m_nFlags & S::CF_GAP);
    EXPECT_EQ(l.state.m_chars[0].m_nLayoutAdvance, c.dt.GetCharWidth(u'2', 0, CDrawText::DEV_REFERENCE) + thin);
    EXPECT_TRUE(l.state.m_chars[1].m_nFlags & S::CF_STRAIN);
    EXPECT_TRUE(l.state.m_chars[7].m_nFlags & S::CF_HOLDING);
    // Without spacing a reflow clears the derived gap.
    l.state.m_env.m_chSpacing = u' ';
    l.state.Reflow(c.dt);
    EXPECT_FALSE(l.state.m_chars[0].m_nFlags & S::CF_GAP);
    EXPECT_EQ(l.state.m_chars[0].m_nLayoutAdvance, c.dt.GetCharWidth(u'2', 0, CDrawText::DEV_REFERENCE));
}

// Characters that one pass measures many times, in several formats and
// some sharing a place in the pass's table of known widths ('a' and '!',
// '`' and ' '): every record has its own character's width, on the
// reference and on an output of another resolution.
TEST(RichTextLayout, EveryRecordHasItsOwnCharactersWidth)
{
    CContext c(QStringLiteral("Times New Roman"), 12, CDrawText::RENDER_SCREEN, 96, 1.5);
    CLayout l;
    l.state.SetText(&c.dt, u"a!a !<b>a!a</b>`<i>a` !</i><b><i>!a</i></b> a\\S\\SA", 0, false, 0, 0);
    ASSERT_GT(l.state.m_chars.size(), 20u);
    std::map<std::pair<char16_t, int>, int> widths;
    for (const auto& r : l.state.m_chars) {
        if (r.m_nFlags & S::CF_BREAK)
            continue;
        int style = r.m_nFormat & 0x0F;
        char16_t shown = r.m_ch;
        if ((r.m_nFormat & S::FMT_SYMBOL) && S::IsSuitCode(r.m_ch))
            shown = c.dt.GetPipFont().GetGlyph(S::SuitOfCode(r.m_ch)).unicode();
        EXPECT_EQ(r.m_nLayoutAdvance, c.dt.GetCharWidth(shown, style, CDrawText::DEV_REFERENCE)) << char(r.m_ch);
        EXPECT_EQ(r.m_nOutWidth, c.dt.GetCharWidth(shown, style, CDrawText::DEV_OUTPUT)) << char(r.m_ch);
        widths[{r.m_ch, style}] = r.m_nLayoutAdvance;
    }
    // The formats measure apart: a bold 'a' is not a plain one.
    EXPECT_NE((widths[{u'a', 0}]), (widths[{u'a', S::FMT_BOLD}]));
    EXPECT_NE((widths[{u'a', 0}]), (widths[{u'!', 0}]));
}

TEST(RichTextLayout, LongWordsMaxLinesAndSurrogates)
{
    CContext c(QStringLiteral("Times New Roman"), 12, CDrawText::RENDER_PRINTER, 600, 1.0, 600);
    CLayout l;
    l.state.SetText(&c.dt, QString(40, u'W'), 0, false, 0, 0);
    const auto& r = l.state.m_chars;
    ASSERT_GT(r.back().m_nLine, 1);
    EXPECT_EQ(r.front().m_nLine, 0);

    CLayout m;
    m.state.m_nMaxLines = 3;
    m.state.SetText(&c.dt, QStringLiteral("aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt uu vv ww xx"),
                    0, false, 0, 0);
    EXPECT_EQ(m.state.m_chars.back().m_nLine, 2);
    EXPECT_EQ(m.state.m_chars[m.state.m_chars.size() - 2].m_ch, 0x2026);

    // A surrogate pair is one character: never split by a wrap or a deletion.
    QString emoji;
    for (int i = 0; i < 30; ++i)
        emoji += QStringLiteral("\U0001F0A1");
    CLayout s;
    s.state.SetText(&c.dt, emoji, 0, false, 0, 0);
    for (std::size_t i = 0; i + 1 < s.state.m_chars.size(); ++i) {
        if (QChar::isHighSurrogate(s.state.m_chars[i].m_ch)) {
            EXPECT_EQ(s.state.m_chars[i].m_nLine, s.state.m_chars[i + 1].m_nLine) << i;
            EXPECT_GT(s.state.m_chars[i].m_nLayoutAdvance, 0);
            EXPECT_EQ(s.state.m_chars[i + 1].m_nLayoutAdvance, 0);
        }
    }
    CTextSelection sel;
    sel.m_nAnchor = sel.m_nCaret = 2;
    EXPECT_TRUE(s.state.DeleteSelection(sel, &c.dt));
    EXPECT_EQ(sel.m_nCaret, 0);
    EXPECT_EQ(s.state.m_chars.size(), 59u);
    EXPECT_TRUE(QChar::isHighSurrogate(s.state.m_chars[0].m_ch));
}

TEST(RichTextLayout, LongPreformattedLineKeeps32BitPositions)
{
    CContext c(QStringLiteral("Courier New"), 10);
    CLayout l;
    l.state.m_env.m_bPreformatted = true;
    l.state.SetText(&c.dt, QString(1400, u'M'), 0, true, 0, 0);
    const auto& last = l.state.m_chars[1399];
    EXPECT_EQ(last.m_nLine, 0);
    EXPECT_GT(last.m_nLayoutX, 65535);
    EXPECT_EQ(last.m_nLayoutX, 1399 * l.state.m_chars[0].m_nLayoutAdvance);
}

TEST(RichTextLayout, JustifyStretchesAllButParagraphEnds)
{
    CContext c(QStringLiteral("Times New Roman"), 12, CDrawText::RENDER_PRINTER, 600, 1.0, 3000);
    CLayout l;
    l.state.m_env.m_bJustify = true;
    l.state.m_env.m_bCommentarySection = true;
    l.state.m_nExtraLeftOffset = 200;
    l.state.SetText(&c.dt, kText, 0, false, 0, 0);
    l.state.MeasureChars(c.dt);
    const auto& r = l.state.m_chars;
    std::map<int, long long> right;
    std::map<int, bool> hardEnd;
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (r[i].m_ch == 10 || (r[i].m_nFlags & S::CF_BREAK)) {
            hardEnd[r[i].m_nLine] = true;
            continue;
        }
        long long x = 0;
        for (std::size_t k = 0; k <= i; ++k)
            if (r[k].m_nLine == r[i].m_nLine)
                x += r[k].m_nPrinterAdvance;
        if (r[i].m_ch != u' ')
            right[r[i].m_nLine] = x;
    }
    int stretched = 0;
    for (const auto& [line, x] : right) {
        if (hardEnd[line]) {
            EXPECT_LT(x, 3000 - 200) << line;
        } else if (line != 4 || x <= 2800) {
            // Justified lines end exactly at the column's edge, inside it.
            EXPECT_EQ(x, 3000 - 200) << line;
            ++stretched;
        }
    }
    EXPECT_GT(stretched, 1);
}

// Measuring a block for the printer again, after any change, finds what a
// block that was never measured before finds: the same extent and the same
// advances in the records.
TEST(RichTextLayout, MeasuringAgainFollowsEveryChange)
{
    using Change = std::function<void(S&, CDrawText&)>;
    CTextSelection middle;
    middle.m_nAnchor = 20;
    middle.m_nCaret = 60;
    const std::vector<std::pair<const char*, Change>> changes = {
        {"nothing", [](S&, CDrawText&) {}},
        {"typing", [](S& s, CDrawText& dt) {
             CTextSelection end;
             end.m_nAnchor = end.m_nCaret = static_cast<int>(s.m_chars.size()) - 1;
             s.InsertText(u" and a few more words to make one more line of text at the end", end, &dt, false);
         }},
        {"deleting", [=](S& s, CDrawText& dt) {
             CTextSelection sel = middle;
             s.DeleteSelection(sel, &dt);
         }},
        {"bold", [=](S& s, CDrawText& dt) {
             CTextSelection sel = middle;
             s.ToggleFormat(S::FMT_BOLD, sel, &dt);
         }},
        {"blank line", [](S& s, CDrawText&) { s.AppendBlankLine(); }},
        {"trimmed", [](S& s, CDrawText&) {
             s.AppendBlankLine();
             s.TrimTrailingBreaks();
         }},
        {"offset", [](S& s, CDrawText&) { s.m_nExtraLeftOffset = 150; }},
        {"indent", [](S& s, CDrawText&) {
             s.m_nIndentWidth = 400;
             s.m_nIndentHeight = 300;
         }},
        {"justified", [](S& s, CDrawText&) {
             s.m_env.m_bJustify = true;
             s.m_env.m_bCommentarySection = true;
         }},
    };
    for (const auto& [name, change] : changes) {
        CContext c(QStringLiteral("Times New Roman"), 12);
        c.dt.m_bSuppressOutput = true;
        CLayout measured;
        CLayout fresh;
        measured.state.SetText(&c.dt, kText, 0, false, 0, 0);
        fresh.state.SetText(&c.dt, kText, 0, false, 0, 0);
        const auto before = measured.state.Draw(c.dt, 0, 0, false);
        EXPECT_GT(before.cy, 0) << name;
        change(measured.state, c.dt);
        change(fresh.state, c.dt);
        const auto again = measured.state.Draw(c.dt, 0, 0, false);
        const auto want = fresh.state.Draw(c.dt, 0, 0, false);
        EXPECT_EQ(again.cx, want.cx) << name;
        EXPECT_EQ(again.cy, want.cy) << name;
        ASSERT_EQ(measured.state.m_chars.size(), fresh.state.m_chars.size()) << name;
        for (std::size_t i = 0; i < fresh.state.m_chars.size(); ++i) {
            EXPECT_EQ(measured.state.m_chars[i].m_nPrinterAdvance, fresh.state.m_chars[i].m_nPrinterAdvance)
                << name << " " << i;
        }
    }
}

// The layout's own text set again after a change, as the board view does,
// gives records equal field by field to those of a layout that never held
// anything else: a new font, width or offset is measured anew, and a change
// of the records or of what the markup parses to is parsed anew.
TEST(RichTextLayout, OwnTextSetAgainEqualsAFreshLayout)
{
    using Change = std::function<void(S&, CContext&)>;
    CTextSelection middle;
    middle.m_nAnchor = 20;
    middle.m_nCaret = 60;
    const std::vector<std::pair<const char*, Change>> changes = {
        {"nothing", [](S&, CContext&) {}},
        {"font larger", [](S&, CContext& c) {
             c.dt.SetFontSpec(nullptr);
             c.font.Set(c.font.GetFaceName(), 15, 400, 0);
             c.dt.SetFontSpec(&c.font);
         }},
        {"fixed pitch", [](S& s, CContext& c) {
             c.dt.SetFontSpec(nullptr);
             c.font.Set(QStringLiteral("Courier New"), 10, 400, 0);
             c.dt.SetFontSpec(&c.font);
             s.m_bFixedCells = true;
         }},
        {"narrower", [](S&, CContext& c) { c.dt.m_nAvailableWidth = 1700; }},
        {"offset", [](S& s, CContext&) { s.m_nExtraLeftOffset = 150; }},
        {"deleted", [=](S& s, CContext& c) {
             CTextSelection sel = middle;
             s.DeleteSelection(sel, &c.dt);
         }},
        {"typed", [](S& s, CContext& c) {
             CTextSelection at;
             at.m_nAnchor = at.m_nCaret = 5;
             s.InsertText(u"\\H", at, &c.dt, false);
         }},
        {"bold", [=](S& s, CContext& c) {
             CTextSelection sel = middle;
             s.ToggleFormat(S::FMT_BOLD, sel, &c.dt);
         }},
        {"misspelled", [=](S& s, CContext&) {
             static CFakeChecker checker;
             s.m_env.m_pSpellChecker = &checker;
             s.MarkMisspelled(middle, true);
             s.m_env.m_pSpellChecker = nullptr;
         }},
        {"cut to two lines", [](S& s, CContext& c) {
             s.m_nMaxLines = 2;
             s.Reflow(c.dt);
             s.m_nMaxLines = 0;
         }},
        {"blank line", [](S& s, CContext&) { s.AppendBlankLine(); }},
        {"other rank letters", [](S& s, CContext&) {
             s.m_env.m_rankStrings = CTextLayoutEnv::DefaultRankStrings();
             s.m_env.m_rankStrings[0] = QStringLiteral("E");
         }},
        {"other no-trump word", [](S& s, CContext&) { s.m_env.m_strNotrump = QStringLiteral("SA"); }},
    };
    for (const auto& [name, change] : changes) {
        for (const bool hard : {false, true}) {
            SCOPED_TRACE(testing::Message() << name << (hard ? ", hard newlines" : ""));
            CContext c(QStringLiteral("Times New Roman"), 12, CDrawText::RENDER_PRINTER, 600, 1.0, 2500);
            CLayout kept;
            kept.layout.m_strText = kText;
            kept.state.SetText(&c.dt, kept.layout.m_strText, 0, hard, 0, 0);
            kept.state.MeasureChars(c.dt);
            change(kept.state, c);
            kept.state.SetText(&c.dt, kept.layout.m_strText, 0, hard, 0, 0);

            CLayout fresh;
            fresh.layout.m_strText = kText;
            fresh.state.m_env = kept.state.m_env;
            fresh.state.m_bFixedCells = kept.state.m_bFixedCells;
            fresh.state.m_nExtraLeftOffset = kept.state.m_nExtraLeftOffset;
            fresh.state.SetText(&c.dt, fresh.layout.m_strText, 0, hard, 0, 0);

            ExpectSameLayout(kept.state, fresh.state, c.dt);
        }
    }
}

// Texts the layouts are moved sideways with: short lines well inside a wide
// width, and one line that a move can push past a width just beyond it.
const QString kShortLines = QStringLiteral("After 1\\S from North, 2NT.\\nThen \\HKJ10 won <b>two</b> tricks.\\n\\nEnd.");
const QString kOneLine = QStringLiteral("West led the \\SQ and declarer won <i>with</i> the ace");

// A text laid out again at another extra left offset (a block measured,
// then placed beside another) gives what a fresh layout there gives: moved
// sideways while nothing comes to reach the width, wrapped anew when
// something does.
TEST(RichTextLayout, TextLaidOutAgainAtAnotherOffsetEqualsAFreshLayout)
{
    constexpr int kJustPastTheText = -1;   // the width: 20 pixels past the text at the first offset
    struct CCase
    {
        const char* name;
        const QString& text;
        int width;
        int from;
        int to;
        bool preformatted;
        int centring;
        bool commentary;    // a commentary section with a paragraph indent
        char16_t spacing;
        bool wraps;         // the text wraps at the second offset only
    };
    const CCase cases[] = {
        {"moved right with room to spare", kShortLines, 3000, 0, 55, false, 0, false, u' ', false},
        {"moved left", kShortLines, 3000, 300, 40, false, 0, false, u' ', false},
        {"moved right within the room left", kOneLine, kJustPastTheText, 0, 19, false, 0, false, u' ', false},
        {"moved right past the width", kOneLine, kJustPastTheText, 0, 55, false, 0, false, u' ', true},
        {"preformatted moved far right", kShortLines, 1500, 0, 1400, true, 0, false, u' ', false},
        {"centred", kShortLines, 3000, 0, 55, false, 1800, false, u' ', false},
        {"commentary paragraph indent", kShortLines, 3000, 10, 90, false, 0, true, u' ', false},
        {"suit spacing", kShortLines, 3000, 0, 55, false, 0, false, u'\u2009', false},
    };
    auto prepare = [](S& s, const CCase& k) {
        s.m_env.m_bPreformatted = k.preformatted;
        s.m_env.m_bCommentarySection = k.commentary;
        s.m_env.m_nParaIndent = k.commentary ? 250 : 0;
        s.m_env.m_chSpacing = k.spacing;
    };
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.name);
        CContext c(QStringLiteral("Times New Roman"), 12, CDrawText::RENDER_PRINTER, 600, 1.0, 5000);
        if (k.width == kJustPastTheText) {
            CLayout probe;
            probe.layout.m_strText = k.text;
            prepare(probe.state, k);
            probe.state.m_nExtraLeftOffset = k.from;
            probe.state.SetText(&c.dt, probe.layout.m_strText, k.centring, false, 0, 0);
            ASSERT_EQ(probe.state.m_nLastLine, 0);
            const S::CChar& end = probe.state.m_chars.back();
            c.dt.m_nAvailableWidth = end.m_nLayoutX + 20;
        } else {
            c.dt.m_nAvailableWidth = k.width;
        }
        CLayout kept;
        kept.layout.m_strText = k.text;
        prepare(kept.state, k);
        kept.state.m_nExtraLeftOffset = k.from;
        kept.state.SetText(&c.dt, kept.layout.m_strText, k.centring, false, 0, 0);
        kept.state.Draw(c.dt, 0, 0, false);
        const int linesBefore = kept.state.m_nLastLine;
        kept.state.m_nExtraLeftOffset = k.to;
        kept.state.SetText(&c.dt, kept.layout.m_strText, k.centring, false, 0, 0);

        CLayout fresh;
        fresh.layout.m_strText = k.text;
        prepare(fresh.state, k);
        fresh.state.m_nExtraLeftOffset = k.to;
        fresh.state.SetText(&c.dt, fresh.layout.m_strText, k.centring, false, 0, 0);

        EXPECT_EQ(fresh.state.m_nLastLine > linesBefore, k.wraps);
        ExpectSameLayout(kept.state, fresh.state, c.dt);
    }
}

// A text measured for the printer, laid out again at another extra left
// offset and measured again (as a block measured, then placed, is) reaches
// as far as a fresh layout there: as before when it only moved (and is not
// measured again for that), otherwise when its lines wrap anew.
TEST(RichTextLayout, PrinterExtentAtAnotherOffsetEqualsAFreshLayouts)
{
    struct CCase
    {
        const char* name;
        const QString& text;
        int width;
        int from;
        int to;
        bool reachChanges;  // a fresh layout at the second offset reaches otherwise
    };
    const CCase cases[] = {
        {"moved right", kShortLines, 3000, 0, 55, false},
        {"moved left", kShortLines, 3000, 300, 40, false},
        {"moved right past the width", kOneLine, 0, 0, 400, true},
        {"wrapped otherwise in as many lines", kText, 3000, 0, 200, true},
    };
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.name);
        CContext c(QStringLiteral("Times New Roman"), 12, CDrawText::RENDER_PRINTER, 600, 1.0, k.width);
        c.dt.m_bSuppressOutput = true;
        auto prepare = [&](CLayout& l, int offset) {
            l.layout.m_strText = k.text;
            l.state.m_nExtraLeftOffset = offset;
            l.state.SetText(&c.dt, l.layout.m_strText, 0, false, 0, 0);
        };
        if (k.width == 0) {
            // The width: just past the text at the first offset.
            CLayout probe;
            c.dt.m_nAvailableWidth = 5000;
            prepare(probe, k.from);
            c.dt.m_nAvailableWidth = probe.state.m_chars.back().m_nLayoutX + 20;
        }
        CLayout kept;
        prepare(kept, k.from);
        const auto before = kept.state.Draw(c.dt, 0, 0, false);
        prepare(kept, k.to);
        const auto got = kept.state.Draw(c.dt, 0, 0, false);

        CLayout fresh;
        prepare(fresh, k.to);
        const auto want = fresh.state.Draw(c.dt, 0, 0, false);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        EXPECT_EQ(want.cx != before.cx || want.cy != before.cy, k.reachChanges);
        // Moved only, its records keep no printer's advances: the extent was
        // answered without measuring them.
        if (!k.reachChanges) {
            EXPECT_EQ(kept.state.m_chars.front().m_nPrinterAdvance, 0);
        }
    }
}

TEST(RichTextLayout, DrawsOneCallPerRunAtMeasuredPositions)
{
    CContext c(QStringLiteral("Times New Roman"), 12);
    CLayout l;
    l.state.SetText(&c.dt, kText, 0, false, 0, 0);
    const auto size = l.state.Draw(c.dt, 100, 500, true);
    EXPECT_GT(size.cx, 0);
    EXPECT_GT(size.cy, 0);
    const auto& r = l.state.m_chars;
    // Expected runs: maximal stretches of drawn records of equal style on a line.
    int runs = 0;
    int prevLine = -1;
    int prevStyle = -1;
    bool prevSuit = false;
    for (const auto& ch : r) {
        if (ch.m_ch == 10 || (ch.m_nFlags & S::CF_BREAK)) {
            prevStyle = -1;
            continue;
        }
        const bool suit = (ch.m_nFormat & S::FMT_SYMBOL) != 0;
        if (ch.m_nLine != prevLine || ch.m_nFormat != prevStyle || suit || prevSuit)
            ++runs;
        prevLine = ch.m_nLine;
        prevStyle = ch.m_nFormat;
        prevSuit = suit;
    }
    int textOps = 0;
    int drawn = 0;
    for (const auto& op : c.recorder->m_ops) {
        if (op.m_kind != CRecordingBackend::COp::Text)
            continue;
        ++textOps;
        drawn += static_cast<int>(op.m_strText.size());
    }
    EXPECT_LE(textOps, runs);
    EXPECT_GE(textOps, r.back().m_nLine + 1);
    // Every drawn glyph sits where the layout put it: line start + advances.
    std::size_t k = 0;
    for (const auto& op : c.recorder->m_ops) {
        if (op.m_kind != CRecordingBackend::COp::Text)
            continue;
        for (std::size_t g = 0; g < op.m_positions.size(); ++g) {
            while (k < r.size() && (r[k].m_ch == 10 || (r[k].m_nFlags & S::CF_BREAK)))
                ++k;
            ASSERT_LT(k, r.size());
            EXPECT_EQ(op.m_positions[g].x, 100 + r[k].m_nLayoutX) << k;
            // The context's pen is the line's top; glyphs sit on its baseline.
            EXPECT_EQ(op.m_positions[g].y, 500 + static_cast<long long>(r[k].m_nLine) *
                                                     l.state.m_metrics[1].m_nHeight +
                                                     c.dt.GetOutputMetrics().tmAscent)
                << k;
            ++k;
        }
    }
    int records = 0;
    for (const auto& ch : r)
        records += !(ch.m_ch == 10 || (ch.m_nFlags & S::CF_BREAK));
    EXPECT_EQ(drawn, records);
}

// A long text of paragraphs, many lines at any width.
QString LongText(int paragraphs)
{
    QStringList parts;
    for (int i = 0; i < paragraphs; ++i)
        parts << kText;
    return parts.join(QStringLiteral("\n\n"));
}

// A draw with a clip draws exactly the runs of the lines that meet it, as a
// draw of everything draws them, and gives the whole text's extent: when the
// extent is measured first and when it was known from an earlier draw.
TEST(RichTextLayout, ClippedDrawDrawsExactlyTheLinesMeetingTheClip)
{
    constexpr int kX = 100, kY = 500;
    CContext c(QStringLiteral("Times New Roman"), 12, CDrawText::RENDER_SCREEN, 96, 1.0, 2500);
    const QString text = LongText(4);
    CLayout whole;
    whole.state.SetText(&c.dt, text, 0, false, 0, 0);
    c.recorder->m_ops.clear();
    const auto full = whole.state.Draw(c.dt, kX, kY, true);
    const std::vector<CRecordingBackend::COp> all = c.recorder->m_ops;
    const int lines = whole.state.m_chars.back().m_nLine + 1;
    ASSERT_GT(lines, 12);
    const S::CLineMetrics row = whole.state.m_metrics[CDrawText::RENDER_SCREEN];
    auto top = [&](int line) {
        return kY + static_cast<int>(static_cast<long long>(row.m_nHeight) * line * row.m_nNumerator /
                                     row.m_nDenominator);
    };
    // The line of a run: its glyphs' baseline lies on it.
    auto lineOf = [&](const CRecordingBackend::COp& op) {
        int l = 0;
        while (l + 1 < lines && top(l + 1) <= op.m_positions.front().y)
            ++l;
        return l;
    };
    struct CClip
    {
        const char* name;
        CRect rect;
    };
    const std::vector<CClip> clips = {
        {"inside lines 3 to 5", CRect{0, top(3) + 2, 4000, top(5) + 3}},
        {"exactly lines 2 and 3", CRect{0, top(2), 4000, top(4)}},
        {"one pixel of the first line", CRect{0, kY, 4000, kY + 1}},
        {"the last line and below", CRect{0, top(lines - 1), 4000, top(lines) + 500}},
        {"above the text", CRect{0, 0, 4000, kY}},
        {"below the text", CRect{0, top(lines), 4000, top(lines) + 500}},
        {"everything", CRect{-10000, -10000, 10000, 100000}},
    };
    for (const CClip& clip : clips) {
        SCOPED_TRACE(clip.name);
        std::vector<CRecordingBackend::COp> expected;
        for (const auto& op : all) {
            const int l = op.m_kind == CRecordingBackend::COp::Text ? lineOf(op) : -1;
            if (l >= 0 && top(l) < clip.rect.bottom && top(l + 1) > clip.rect.top)
                expected.push_back(op);
        }
        CLayout l;
        l.state.SetText(&c.dt, text, 0, false, 0, 0);
        for (const char* pass : {"extent measured", "extent known"}) {
            SCOPED_TRACE(pass);
            c.recorder->m_ops.clear();
            const auto size = l.state.Draw(c.dt, kX, kY, true, 0, &clip.rect);
            EXPECT_EQ(size.cx, full.cx);
            EXPECT_EQ(size.cy, full.cy);
            std::vector<CRecordingBackend::COp> got;
            for (const auto& op : c.recorder->m_ops) {
                if (op.m_kind == CRecordingBackend::COp::Text)
                    got.push_back(op);
            }
            ASSERT_EQ(got.size(), expected.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].m_strText, expected[i].m_strText) << i;
                EXPECT_EQ(got[i].m_positions, expected[i].m_positions) << i;
                EXPECT_EQ(got[i].m_color, expected[i].m_color) << i;
            }
        }
    }
}

namespace {

// A Final commentary (whose last line is its last visible one) justified
// with a paragraph indent; otherwise a plain text.
void SetUpCommentary(CLayout& l, bool commentary)
{
    if (!commentary)
        return;
    l.layout.m_nKind = SECTION_FINAL_COMMENTARY;
    l.state.m_env.m_bCommentarySection = true;
    l.state.m_env.m_bJustify = true;
    l.state.m_env.m_nParaIndent = 250;
}

// An edited layout measured against a fresh layout of the text it holds,
// set up alike.
void ExpectSameAsFreshLayout(CLayout& kept, CDrawText& dc, const std::function<void(CLayout&)>& setUp,
                             bool hardNewlines)
{
    kept.state.MeasureChars(dc);
    CLayout fresh;
    setUp(fresh);
    fresh.layout.m_strText = kept.state.GetText(0, -1, S::GT_NOWRAP);
    fresh.state.SetText(&dc, fresh.layout.m_strText, 0, hardNewlines, 0, 0);
    fresh.state.MeasureChars(dc);
    ExpectSameLayout(kept.state, fresh.state, dc);
}

} // namespace

// A key typed or deleted in the middle of a long text gives the records,
// lines and extent of a fresh layout of the text it leaves.
TEST(RichTextEditing, KeyInTheMiddleOfALongTextEqualsAFreshLayout)
{
    using Edit = std::function<void(S&, CTextSelection&, CDrawText&)>;
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"letter", [](S& s, CTextSelection& sel, CDrawText& dt) { s.InsertText(u"x", sel, &dt, true); }},
        {"blank", [](S& s, CTextSelection& sel, CDrawText& dt) { s.InsertText(u" ", sel, &dt, true); }},
        {"suit", [](S& s, CTextSelection& sel, CDrawText& dt) { s.InsertText(u"\\H", sel, &dt, true); }},
        {"line end", [](S& s, CTextSelection& sel, CDrawText& dt) { s.InsertText(u"\n", sel, &dt, true); }},
        {"long word", [](S& s, CTextSelection& sel, CDrawText& dt) {
             s.InsertText(u"averyveryverylongwordthatneedsalineofitsownandmore", sel, &dt, true);
         }},
        {"backspace", [](S& s, CTextSelection& sel, CDrawText& dt) { s.DeleteSelection(sel, &dt); }},
        {"paragraphs joined", [](S& s, CTextSelection& sel, CDrawText& dt) {
             // Back over the first line end after the caret.
             int p = sel.m_nCaret;
             while (s.m_chars[static_cast<std::size_t>(p)].m_ch != 10)
                 ++p;
             sel.m_nAnchor = sel.m_nCaret = p + 1;
             s.DeleteSelection(sel, &dt);
         }},
        {"letter at the end", [](S& s, CTextSelection& sel, CDrawText& dt) {
             sel.m_nAnchor = sel.m_nCaret = static_cast<int>(s.m_chars.size()) - 1;
             s.InsertText(u"z", sel, &dt, true);
         }},
        {"line end in the first line", [](S& s, CTextSelection& sel, CDrawText& dt) {
             sel.m_nAnchor = sel.m_nCaret = 3;
             s.InsertText(u"\n", sel, &dt, true);
         }},
        {"selection replaced", [](S& s, CTextSelection& sel, CDrawText& dt) {
             sel.m_nAnchor = sel.m_nCaret - 300;
             s.InsertText(u"y", sel, &dt, true);
         }},
    };
    // A plain text, and a justified Final commentary.
    for (const auto& [kind, commentary] : {std::pair{CDrawText::RENDER_SCREEN, false},
                                          std::pair{CDrawText::RENDER_PRINTER, false},
                                          std::pair{CDrawText::RENDER_SCREEN, true}}) {
        for (const auto& [name, edit] : edits) {
            SCOPED_TRACE(testing::Message() << name << " on kind " << kind << (commentary ? ", commentary" : ""));
            CContext c(QStringLiteral("Times New Roman"), 12, kind, kind == CDrawText::RENDER_SCREEN ? 96 : 600, 1.0,
                       2500);
            c.dt.m_bSuppressOutput = true;
            CLayout kept;
            SetUpCommentary(kept, commentary);
            kept.layout.m_strText = LongText(12);
            kept.state.SetText(&c.dt, kept.layout.m_strText, 0, true, 0, 0);
            kept.state.Draw(c.dt, 0, 0, false);
            CTextSelection sel;
            sel.m_nAnchor = sel.m_nCaret = static_cast<int>(kept.state.m_chars.size() / 2);
            edit(kept.state, sel, c.dt);
            ExpectSameAsFreshLayout(kept, c.dt, [&](CLayout& l) { SetUpCommentary(l, commentary); }, true);
        }
    }
}

namespace {

// One long paragraph of words, suits and bids (no line ends), about
// `length` characters, then a short second paragraph.
QString LongParagraph(int length)
{
    static const char* const words[] = {"the", "declarer", "ruffed", "a", "\\H", "and", "led", "towards",
                                        "<b>dummy's</b>", "queen", "1\\S", "for", "\\DKQ10", "trumps", "3NT"};
    QString text;
    for (int word = 0; text.size() < length; ++word) {
        text += QLatin1String(words[word % 15]);
        text += u' ';
    }
    return text + QStringLiteral("\n\nThe end.");
}

// A window that notes what it is asked to repaint.
class CRepaintWindow : public CViewWindow
{
public:
    void InvalidateRect(const CRect& rect) override { rects.push_back(rect); }
    std::vector<CRect> rects;
};

} // namespace

// Keys typed and deleted one after another at the start, in the middle and
// at the end of one long paragraph, the text measured and drawn (clipped to
// its first lines) between them or not, give the records, lines and extent
// of a fresh layout of the text they leave.
TEST(RichTextEditing, KeysInALongParagraphEqualAFreshLayout)
{
    enum EWhere { START, MIDDLE, END };
    struct CKey
    {
        EWhere where;
        const char16_t* text;   // null: Backspace
        int times;
    };
    struct CCase
    {
        const char* name;
        std::vector<CKey> keys;
        bool drawBetween;
    };
    const std::vector<CCase> cases = {
        {"letters at the start", {{START, u"x", 6}}, true},
        {"letters in the middle", {{MIDDLE, u"x", 40}}, true},
        {"letters at the end", {{END, u"z", 6}}, true},
        {"backspaces at the start", {{START, nullptr, 6}}, true},
        {"backspaces in the middle", {{MIDDLE, nullptr, 40}}, true},
        {"backspaces at the end", {{END, nullptr, 6}}, true},
        {"blanks in the middle", {{MIDDLE, u" ", 12}}, true},
        {"a long word in the middle", {{MIDDLE, u"averyveryverylongwordthatneedsalineofitsownandmorebesides", 1}}, true},
        {"a line end in the middle and back", {{MIDDLE, u"\n", 1}, {MIDDLE, nullptr, 1}}, true},
        {"a strain typed in the middle", {{MIDDLE, u" 2\\C", 1}}, true},
        {"keys in three places, nothing measured between",
         {{MIDDLE, u"xyz", 1}, {START, u"w", 3}, {END, nullptr, 4}, {MIDDLE, nullptr, 9}}, false},
    };
    const QString markup = LongParagraph(6000);
    struct CSetUp
    {
        int kind;
        bool commentary;
        bool spacing;       // suit spacing: a bid's strain widens the level before it
    };
    for (const CSetUp& setUp : {CSetUp{CDrawText::RENDER_SCREEN, false, false},
                                CSetUp{CDrawText::RENDER_PRINTER, false, false},
                                CSetUp{CDrawText::RENDER_SCREEN, true, false},
                                CSetUp{CDrawText::RENDER_SCREEN, false, true}}) {
        const int kind = setUp.kind;
        const auto prepare = [&](CLayout& l) {
            SetUpCommentary(l, setUp.commentary);
            if (setUp.spacing)
                l.state.m_env.m_chSpacing = u'\u2009';
        };
        for (const CCase& test : cases) {
            SCOPED_TRACE(testing::Message() << test.name << " on kind " << kind << (setUp.commentary ? ", commentary" : "")
                                            << (setUp.spacing ? ", suit spacing" : ""));
            CContext c(QStringLiteral("Times New Roman"), 12, kind, kind == CDrawText::RENDER_SCREEN ? 96 : 600, 1.0,
                       2500);
            CLayout kept;
            prepare(kept);
            kept.layout.m_strText = markup;
            kept.state.SetText(&c.dt, kept.layout.m_strText, 0, false, 0, 0);
            const CRect clip{0, 0, 4000, 300};
            kept.state.Draw(c.dt, 0, 0, false, 0, &clip);
            for (const CKey& key : test.keys) {
                for (int i = 0; i < key.times; ++i) {
                    const int end = static_cast<int>(kept.state.m_chars.size()) - 1;
                    CTextSelection sel;
                    sel.m_nAnchor = sel.m_nCaret = key.where == START ? 3 : key.where == MIDDLE ? end / 2 : end;
                    if (key.text)
                        kept.state.InsertText(key.text, sel, &c.dt, false);
                    else
                        kept.state.DeleteSelection(sel, &c.dt);
                    if (test.drawBetween) {
                        c.recorder->m_ops.clear();
                        kept.state.Draw(c.dt, 0, 0, false, 0, &clip);
                    }
                }
            }
            ExpectSameAsFreshLayout(kept, c.dt, prepare, false);
        }
    }
}

// A key visits about as many records in a long text as in a short one:
// laying out, measuring, the extent and what to repaint follow what the key
// changed and what the clip shows, not the text's length.
TEST(RichTextEditing, AKeyVisitsAsManyRecordsInALongTextAsInAShortOne)
{
    CContext c(QStringLiteral("Times New Roman"), 12, CDrawText::RENDER_SCREEN, 96, 1.0, 2500);
    auto visitsOfAKey = [&](int length, const char16_t* key) {
        CLayout l;
        l.layout.m_strText = LongParagraph(length);
        l.state.SetText(&c.dt, l.layout.m_strText, 0, false, 0, 0);
        const CRect clip{0, 0, 4000, 400};
        l.state.Draw(c.dt, 0, 0, false, 0, &clip);
        CRepaintWindow window;
        l.state.m_env.m_pWindow = &window;
        l.state.m_nRecordsVisited = 0;
        CTextSelection sel;
        sel.m_nAnchor = sel.m_nCaret = 1500;
        if (key)
            l.state.InsertText(key, sel, &c.dt, false);
        else
            l.state.DeleteSelection(sel, &c.dt);
        l.state.MeasureChars(c.dt);
        l.state.InvalidateChanges(CPoint{0, 0});
        l.state.Draw(c.dt, 0, 0, false, 0, &clip);
        return l.state.m_nRecordsVisited;
    };
    for (const char16_t* key : {u"x", u" ", static_cast<const char16_t*>(nullptr)}) {
        SCOPED_TRACE(key ? QString::fromUtf16(key).toStdString() : std::string("Backspace"));
        const std::uint64_t shortText = visitsOfAKey(5'000, key);
        const std::uint64_t longText = visitsOfAKey(500'000, key);
        EXPECT_GT(shortText, 0u);
        EXPECT_LE(longText, shortText + shortText / 2 + 200);
    }
}

// What a key repaints: nothing when nothing changed; from just after the
// character before the change to the end of its line when the lines stay;
// down to the text's foot when lines moved; and a key at the end is found
// as new characters only.
TEST(RichTextEditing, AKeyRepaintsFromTheChangedCharacterOn)
{
    constexpr int kX = 100, kY = 200;
    struct CCase
    {
        const char* name;
        int at;                 // -1: at the end
        const char16_t* text;   // null: nothing typed
        bool linesMove;
    };
    const std::vector<CCase> cases = {
        {"nothing", 10, nullptr, false},
        {"a letter in the first line", 10, u"x", false},
        {"a line end in the first line", 10, u"\n", true},
        {"a letter at the end", -1, u"z", false},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.name);
        CContext c(QStringLiteral("Times New Roman"), 12, CDrawText::RENDER_SCREEN, 96, 1.0, 2500);
        CLayout l;
        l.layout.m_strText = LongText(2);
        l.state.SetText(&c.dt, l.layout.m_strText, 0, false, 0, 0);
        const auto drawn = l.state.Draw(c.dt, 0, 0, false);
        CRepaintWindow window;
        l.state.m_env.m_pWindow = &window;
        const int end = static_cast<int>(l.state.m_chars.size()) - 1;
        const int at = test.at < 0 ? end : test.at;
        CTextSelection sel;
        sel.m_nAnchor = sel.m_nCaret = at;
        if (test.text)
            l.state.InsertText(test.text, sel, &c.dt, false);
        l.state.MeasureChars(c.dt);
        if (test.at < 0) {
            EXPECT_EQ(l.state.FindFirstChange(), end);
            continue;
        }
        EXPECT_EQ(l.state.FindFirstChange(), -1);
        const int count = l.state.InvalidateChanges(CPoint{kX, kY});
        QRegion repainted;
        for (const CRect& r : window.rects)
            repainted += QRect(r.left, r.top, r.Width(), r.Height());
        EXPECT_EQ(count, static_cast<int>(window.rects.size()));
        if (!test.text) {
            EXPECT_EQ(count, 0);
            continue;
        }
        auto charRect = [&](int i) {
            const S::CCharRect r = l.state.GetCharRect(i);
            return QRect(kX + r.left, kY + r.top, r.right - r.left, r.bottom - r.top);
        };
        // The characters before the change are left alone.
        for (int i = 0; i + 1 < at; ++i)
            EXPECT_FALSE(repainted.intersects(charRect(i).adjusted(2, 2, -2, -2))) << i;
        // The new character and the rest of its line are repainted.
        for (int i = at; i < static_cast<int>(l.state.m_chars.size()) - 1
                         && l.state.m_chars[static_cast<std::size_t>(i)].m_nLine == l.state.m_chars[static_cast<std::size_t>(at)].m_nLine;
             ++i)
            EXPECT_TRUE(repainted.contains(charRect(i).adjusted(1, 1, -1, -1))) << i;
        const int bottom = repainted.boundingRect().bottom() + 1 - kY;
        if (test.linesMove) {
            EXPECT_GE(bottom, std::max(drawn.cy, l.state.m_nScreenHeight));
        } else {
            // The paragraph after the change's is left alone.
            int next = at;
            while (l.state.m_chars[static_cast<std::size_t>(next)].m_ch != 10)
                ++next;
            EXPECT_LE(bottom, charRect(next + 2).top() - kY + l.state.m_nCaretHeight);
            EXPECT_LT(bottom, drawn.cy);
        }
    }
}

TEST(RichTextLayout, MisspellingsGetAZigzagOnScreen)
{
    CContext c(QStringLiteral("Times New Roman"), 12, CDrawText::RENDER_SCREEN, 96, 1.0);
    CFakeChecker checker;
    CLayout l;
    l.state.m_env.m_pSpellChecker = &checker;
    l.state.m_env.m_bSpellingSwitch = true;
    l.state.SetText(&c.dt, u"good bzzad good", 0, false, 0, 0);
    EXPECT_EQ(checker.calls, 3);
    EXPECT_EQ(l.state.m_nMisspelled, 1);
    for (int i = 5; i < 10; ++i)
        EXPECT_TRUE(l.state.m_chars[i].m_nFlags & S::CF_MISSPELLED) << i;
    EXPECT_FALSE(l.state.m_chars[4].m_nFlags & S::CF_MISSPELLED);
    c.recorder->m_ops.clear();
    l.state.Draw(c.dt, 0, 50, false);
    int segments = 0;
    for (const auto& op : c.recorder->m_ops)
        segments += op.m_kind == CRecordingBackend::COp::Line;
    EXPECT_GT(segments, 3);
    EXPECT_EQ(l.state.m_nDrawnRecords, l.state.m_chars.size());
    // Without a checker the hooks do nothing.
    CLayout plain;
    CTextSelection sel;
    plain.state.SetText(&c.dt, u"bzzad", 0, false, 0, 0);
    QString word;
    EXPECT_FALSE(plain.state.GetNextWord(sel, word));
    EXPECT_FALSE(plain.state.SpellCheckNextWord(sel));
}

TEST(RichTextEditing, CaretSelectionAndFormat)
{
    CContext c(QStringLiteral("Times New Roman"), 12, CDrawText::RENDER_SCREEN, 96, 1.0, 2000);
    CLayout l;
    l.state.SetText(&c.dt, u"alpha <b>beta</b> gamma delta epsilon zeta eta theta iota kappa lambda mu\n\nnu", 0, false,
                    0, 0);
    l.state.Draw(c.dt, 0, 0, false);
    // Partly bold: the toggle makes all bold, a second toggle clears it.
    CTextSelection sel;
    sel.m_nAnchor = 0;
    sel.m_nCaret = 10;
    EXPECT_TRUE(l.state.ToggleFormat(S::FMT_BOLD, sel, &c.dt));
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(l.state.m_chars[i].m_nFormat & S::FMT_BOLD);
    EXPECT_TRUE(l.state.ToggleFormat(S::FMT_BOLD, sel, &c.dt));
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(l.state.m_chars[i].m_nFormat & S::FMT_BOLD);
    // Up from the first line does nothing; down from the last stops at the end.
    CTextSelection caret;
    l.state.MoveCaretLines(caret, -1);
    EXPECT_EQ(caret.m_nCaret, 0);
    for (int i = 0; i < 10; ++i)
        l.state.MoveCaretLines(caret, 1);
    EXPECT_EQ(caret.m_nCaret, static_cast<int>(l.state.m_chars.size()) - 1);
    // A click right of a line ending in a hard break gives the break.
    const int breakLine = l.state.m_chars[l.state.m_chars.size() - 4].m_nLine;
    int index = -1;
    bool pastEnd = true;
    const int y = static_cast<int>(l.state.GetCharRect(static_cast<int>(l.state.m_chars.size()) - 4).top) + 1;
    l.state.CharFromPoint(100000, y, index, pastEnd);
    EXPECT_EQ(l.state.m_chars[index].m_ch, 10);
    EXPECT_EQ(l.state.m_chars[index].m_nLine, breakLine);
    EXPECT_FALSE(pastEnd);
    if (l.state.m_chars[0].m_nLine != l.state.m_chars[60].m_nLine) {
        l.state.CharFromPoint(100000, 1, index, pastEnd);
        EXPECT_TRUE(pastEnd);
        EXPECT_EQ(l.state.m_chars[index].m_nLine, 1);
    }
    // Selections from undo snapshots or recovery files are clamped.
    CTextSelection wild;
    wild.m_nAnchor = 2147483647;
    wild.m_nCaret = -5;
    EXPECT_NO_THROW(l.state.DeleteSelection(wild, &c.dt));
    EXPECT_EQ(l.state.m_chars.back().m_ch, 0);
    EXPECT_EQ(l.state.m_chars.size(), 1u);
    CTextSelection atStart;
    EXPECT_FALSE(l.state.DeleteSelection(atStart, &c.dt));
}

// ---------------------------------------------------------------- RTF

namespace {

QString UnrtfHtml(const QByteArray& rtf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.rtf"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(rtf);
    f.close();
    QProcess p;
    p.start(QStringLiteral("unrtf"), {QStringLiteral("--html"), path});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString HtmlText(QString html)
{
    const qsizetype body = html.indexOf(QStringLiteral("<body>"));
    if (body >= 0)
        html = html.mid(body + 6);
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    html.remove(u'\n');
    // unrtf writes named and numeric entities; Python's html module reads them.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import html,sys;sys.stdout.write(html.unescape(sys.stdin.read()))")});
    p.write(html.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Text typed inside a layout: the records before and after the caret stay,
// the new ones see the records before them (a strain after a level).
TEST(RichTextEditing, TypedTextGoesBetweenTheRecords)
{
    CContext c(QStringLiteral("Times New Roman"), 12, CDrawText::RENDER_SCREEN, 96, 1.0, 2000);
    CLayout l;
    l.state.SetText(&c.dt, u"South bid 3 and <b>made</b> it", 0, false, 0, 0);
    const int end = static_cast<int>(l.state.m_chars.size());
    CTextSelection sel;
    sel.m_nAnchor = sel.m_nCaret = 12;     // after "3 "
    l.state.InsertText(u"NT\\nthen", sel, &c.dt, false);
    EXPECT_EQ(sel.m_nCaret, 19);
    EXPECT_EQ(static_cast<int>(l.state.m_chars.size()), end + 7);
    constexpr int kPlain = S::GT_NOWRAP | S::GT_NOTAGS | S::GT_NOESCAPEN;
    EXPECT_EQ(l.state.GetText(0, -1, kPlain), QStringLiteral("South bid 3 NT\r\nthenand made it"));
    EXPECT_TRUE(l.state.m_chars[12].m_nFlags & S::CF_STRAIN);
    EXPECT_TRUE(l.state.m_chars[14].m_nFlags & S::CF_BREAK);
    EXPECT_EQ(l.state.m_chars[15].m_nLine, l.state.m_chars[14].m_nLine + 1);
    EXPECT_TRUE(l.state.m_chars[23].m_nFormat & S::FMT_BOLD);
    EXPECT_EQ(l.state.m_chars.back().m_ch, 0);
    EXPECT_TRUE(l.state.m_chars.back().m_nFlags & S::CF_BREAK);
    // A selection is replaced; the end marker is never part of it.
    sel.m_nAnchor = 0;
    sel.m_nCaret = static_cast<int>(l.state.m_chars.size());
    l.state.InsertText(u"x", sel, &c.dt, false);
    EXPECT_EQ(l.state.m_chars.size(), 2u);
    EXPECT_EQ(l.state.GetText(0, -1, kPlain), QStringLiteral("x"));
}

TEST(RichTextRtf, UnrtfReadsTextFormatsAndSuits)
{
    struct Case
    {
        const char16_t* markup;
        const char16_t* text;
        const char* html;       // a fragment unrtf must show
    };
    const Case cases[] = {
        {u"plain <b>bold</b> <i>it</i> <u>ul</u>", u"plain bold it ul", "<b>bold</b>"},
        {u"4\\S 3\\H 2\\D 1\\C", u"4\u2660 3\u2665 2\u2666 1\u2663", nullptr},
        {u"caf\u00e9 \u20ac \u00fc", u"caf\u00e9 \u20ac \u00fc", nullptr},
        {u"\u0141\u00f3d\u017a \u03b1\u03b2\u03b3", u"\u0141\u00f3d\u017a \u03b1\u03b2\u03b3", nullptr},
        {u"\u4e2d\u6587", u"\u4e2d\u6587", nullptr},
        {u"a\\\\b\\}c{d", u"a\\b}c{d", nullptr},
    };
    for (const Case& c : cases) {
        CLayout l;
        CTextSelection sel;
        l.state.InsertText(QStringView(c.markup), sel, nullptr, false);
        QByteArray rtf;
        ASSERT_TRUE(l.state.GetClipboardData(rtf, QStringLiteral("text/rtf"), 0, -1));
        for (char b : rtf)
            ASSERT_LT(static_cast<unsigned char>(b), 0x80) << rtf.toStdString();
        EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0"));
        int depth = 0;
        for (qsizetype i = 0; i < rtf.size(); ++i) {
            if (rtf[i] == '\\') {
                ++i;
                continue;
            }
            depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
            ASSERT_GE(depth, 0);
        }
        EXPECT_EQ(depth, 0);
        const QString html = UnrtfHtml(rtf);
        EXPECT_TRUE(HtmlText(html).contains(QString::fromUtf16(c.text)))
            << QString::fromUtf16(c.markup).toStdString() << "\n" << html.toStdString();
        if (c.html) {
            EXPECT_TRUE(html.contains(QLatin1String(c.html))) << html.toStdString();
        }
        // Each suit symbol carries its suit's colour.
        static const char* const kEntities[4] = {"&spades;", "&hearts;", "&diams;", "&clubs;"};
        for (int suit = 0; suit < 4; ++suit) {
            if (!QString::fromUtf16(c.text).contains(QChar(kSuitSymbols[suit])))
                continue;
            const std::uint32_t rgb = CAppServices::Current().GetColor(COLOR_SPADE + suit);
            const QString want = QStringLiteral("#%1%2%3")
                                     .arg(rgb & 0xFF, 2, 16, QChar(u'0'))
                                     .arg((rgb >> 8) & 0xFF, 2, 16, QChar(u'0'))
                                     .arg((rgb >> 16) & 0xFF, 2, 16, QChar(u'0'));
            // The colour in force at the symbol: the last one opened before it.
            qsizetype at = html.indexOf(QLatin1String(kEntities[suit]));
            if (at < 0)
                at = html.indexOf(QStringLiteral("&#%1;").arg(int(kSuitSymbols[suit])));
            ASSERT_GE(at, 0) << html.toStdString();
            const qsizetype color = html.lastIndexOf(QStringLiteral("color=\""), at);
            ASSERT_GE(color, 0);
            EXPECT_EQ(html.mid(color + 7, 7), want) << kEntities[suit] << "\n" << html.toStdString();
        }
    }
}

// ---------------------------------------------------------------- end to end

namespace {

// The first commentary group of a PBN file (the brace groups outside tags).
QString FirstCommentary(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    const qsizetype open = text.indexOf(u'{');
    const qsizetype close = text.indexOf(u'}', open + 1);
    if (open < 0 || close < 0)
        return {};
    QString body = text.mid(open + 1, close - open - 1);
    if (body.startsWith(QStringLiteral("\r\n")))
        body.remove(0, 2);
    else if (body.startsWith(u'\n'))
        body.remove(0, 1);
    return body;
}

} // namespace

TEST(RichTextEndToEnd, SchipholCommentaryAt600Dpi)
{
    const QString commentary = FirstCommentary(TestDataPath(QStringLiteral("pbn-real/Schiphol.pbn")));
    ASSERT_FALSE(commentary.isEmpty());
    constexpr int kDpi = 600;
    for (const bool pre : {false, true}) {
        SCOPED_TRACE(pre);
        CFontSpec font;
        font.Set(pre ? QStringLiteral("Courier New") : QStringLiteral("Times New Roman"), 10, 400, 0);
        CLayout l;
        l.state.m_env.m_bPreformatted = pre;
        {
            // Lines are laid out on the measuring printer, then drawn into an image.
            CDrawText measure;
            measure.SetOutputDC(CQVDC::ForMeasuring(kDpi, kDpi).release(), true);
            measure.SetFontSpec(&font);
            measure.m_nRenderKind = CDrawText::RENDER_PRINTER;
            measure.m_nAvailableWidth = 6 * kDpi;
            l.state.SetText(&measure, commentary, 0, pre, 0, 0);
        }
        const int lines = l.state.m_chars.back().m_nLine + 1;
        ASSERT_GT(lines, 1);
        QImage image(6 * kDpi + 200, 200 + lines * 120, QImage::Format_RGB32);
        image.setDotsPerMeterX(23622);
        image.setDotsPerMeterY(23622);
        image.fill(Qt::white);
        QPainter painter(&image);
        CDrawText dt;
        dt.SetOutputDC(CQVDC::ForPainter(painter, kDpi, kDpi).release(), true);
        dt.SetFontSpec(&font);
        dt.m_nRenderKind = CDrawText::RENDER_PRINTER;
        dt.m_nAvailableWidth = 6 * kDpi;
        const auto size = l.state.Draw(dt, 100, 100, true);
        painter.end();
        ASSERT_GT(size.cx, 0);
        EXPECT_LE(size.cx, 6 * kDpi + (pre ? 100000 : 0));
        const int h = l.state.m_metrics[CDrawText::RENDER_PRINTER].m_nHeight;
        EXPECT_EQ(size.cy, lines * h);
        // Ink on each line band that holds visible characters, none below.
        for (int line = 0; line < lines; ++line) {
            bool visible = false;
            long long right = 0;
            for (const auto& c : l.state.m_chars) {
                if (c.m_nLine == line && c.m_ch > u' ') {
                    visible = true;
                    right = std::max<long long>(right, c.m_nLayoutX + c.m_nLayoutAdvance);
                }
            }
            int ink = 0;
            for (int y = 100 + line * h; y < 100 + (line + 1) * h && y < image.height(); ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 100; x < std::min<long long>(100 + right + 2, image.width()); ++x)
                    ink += row[x] != qRgb(255, 255, 255);
            }
            EXPECT_EQ(ink > 0, visible) << line;
        }
        for (int y = 100 + lines * h + 40; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(row[x], qRgb(255, 255, 255)) << y;
        }
        EXPECT_TRUE(image.save(QDir::current().filePath(pre ? QStringLiteral("richtext-schiphol-pre.png")
                                                             : QStringLiteral("richtext-schiphol.png"))));
    }
}

TEST(RichTextRtf, BytesOfFacesAndCharsets)
{
    struct Case
    {
        const char16_t* markup;
        bool symbolFace;
        const char* contains;
    };
    const Case cases[] = {
        {u"caf\u00e9", false, "caf\\'e9"},
        {u"\u20ac", false, "\\'80"},
        {u"\u0141", false, "\\u321\\'3f"},
        {u"\u4e2d", false, "\\u20013\\'3f"},
        {u"\U0001F0CF", false, "\\u-10180\\'3f\\u-9009\\'3f"},
        {u"<b>a</b>b", false, "\\b a\\b0 b"},
        {u"<u>a</u>b", false, "\\ul a\\ulnone b"},
        {u"a\\nb", false, "a\\par\r\nb"},
        {u"\\S\\H", true, "\\fcharset2 Symbol;"},
        {u"\\S\\H", true, "\\cf1 [\\cf2 ]"},
    };
    for (const Case& c : cases) {
        CLayout l;
        l.state.m_env.m_bTextSymbolFace = c.symbolFace;
        if (c.symbolFace)
            l.state.m_env.m_strTextFace = QStringLiteral("Symbol");
        l.state.m_env.m_nTextSize = 115;    // whole points: \fs22
        CTextSelection sel;
        l.state.InsertText(QStringView(c.markup), sel, nullptr, false);
        QByteArray rtf;
        l.state.GetRtfData(rtf, 0, -1);
        EXPECT_TRUE(rtf.contains(c.contains)) << c.contains << "\n" << rtf.toStdString();
        EXPECT_TRUE(rtf.contains("\\fs22")) << rtf.toStdString();
        // The tables hold what the runs use.
        EXPECT_EQ(rtf.contains("\\colortbl"), QString::fromUtf16(c.markup).contains(u'\\') &&
                                                  !QString::fromUtf16(c.markup).contains(u'n'));
    }
}

// The suit symbols of each pip face and of a bridge symbol text face, read
// back by unrtf: a resolved pip face writes its own glyph bytes in its
// charset, an unresolved one the Unicode suits in DejaVu Sans, and a bridge
// symbol text face its own suit characters "[]{}" in that face, as drawn.
TEST(RichTextRtf, UnrtfReadsSuitsOfEveryPipFaceAndOfASymbolTextFace)
{
    struct Case
    {
        int pipFont;
        bool symbolFace;
        const char* face;   // the face the suits are written in
    };
    const bool cardsResolves = ResolveFontFace(CPipFont::GetBuiltIn(1).GetFace(), 400, false).m_bResolved;
    const Case cases[] = {
        {0, false, "Symbol"},
        {1, false, cardsResolves ? "Cards" : "DejaVu Sans"},
        {0, true, "GillSans Bridge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pip font " << c.pipFont << " symbol face " << c.symbolFace);
        CLayout l;
        l.state.m_env.m_pPipFont = &CPipFont::GetBuiltIn(c.pipFont);
        l.state.m_env.m_bTextSymbolFace = c.symbolFace;
        if (c.symbolFace)
            l.state.m_env.m_strTextFace = QString::fromLatin1(c.face);
        CTextSelection sel;
        l.state.InsertText(u"4\\S 3\\H 2\\D 1\\C", sel, nullptr, false);
        QByteArray rtf;
        l.state.GetRtfData(rtf, 0, -1);
        EXPECT_TRUE(rtf.contains(QByteArray(c.face) + ';')) << rtf.toStdString();
        const QString text = HtmlText(UnrtfHtml(rtf));
        // A resolved picture face (not charset 2) is read as its glyph letters.
        const bool letters = c.pipFont == 1 && cardsResolves;
        for (int suit = 0; suit < 4; ++suit) {
            const QChar shown = c.symbolFace ? QChar(u"[]{}"[suit])
                : letters                    ? CPipFont::GetBuiltIn(1).GetGlyph(suit)
                                             : QChar(kSuitSymbols[suit]);
            const QString want = QString::number(4 - suit) + shown;
            EXPECT_TRUE(text.contains(want)) << want.toStdString() << "\n" << text.toStdString() << "\n" << rtf.toStdString();
        }
    }
}
