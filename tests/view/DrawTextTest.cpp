// The drawing context on recording devices: line grid, widths of special
// spaces, suit symbols in every pip setting, card objects, font failures.

#include "FixtureFonts.h"

#include "document/DocumentHost.h"
#include "document/FontSpec.h"
#include "document/PageLayoutCommands.h"
#include "document/PipFont.h"
#include "model/Translate.h"
#include "platform/Reporter.h"
#include "view/DrawText.h"

#include <QtCore/QFile>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <vector>

namespace {

// Stands in for the real reporter so that tests can count what was reported. Message boxes and log
// events land in the same list, so a test finds a message whichever way it was sent. The box text
// is kept and the answer is 1, so nothing waits for a user.
class CCountingReporter : public CReporter
{
public:
    int MessageBox(const QString& text, unsigned /*type*/) override
    {
        messages.append(text);
        return 1;
    }
    // The strings of one event become a single entry joined by line breaks, so the length of the
    // list counts events and not strings.
    void LogEvent(int, unsigned, const QStringList& strings) override { messages.append(strings.join(u'\n')); }
    QStringList messages;
};

// A context drawing on a recording device at dpi, with a face at a size.
struct CContext
{
    // Takes the size in tenths of a point, but the font is set in whole points: 120 gives 12 and a
    // remainder would be dropped. Callers therefore pass multiples of ten.
    CContext(const QString& face, int tenths, int dpi = 600)
    {
        font.Set(face, tenths / 10, 400, 0);
        auto backend = std::make_unique<CRecordingBackend>(dpi, dpi);
        // The raw pointer has to be taken before the move, because the device owns the backend
        // afterwards. It is good only while that device exists, so a test that replaces or
        // releases the output must not use it again.
        recorder = backend.get();
        dt.SetOutputDC(new CQVDC(std::move(backend)), true);
        dt.SetFontSpec(&font);
    }
    // Declared before the context that is given its address, so it is destroyed after it. Swapping
    // these two members would leave the context with a pointer to a dead font while it is being
    // destroyed.
    CFontSpec font;
    CDrawText dt;
    CRecordingBackend* recorder = nullptr;
};

} // namespace

TEST(DrawTextTest, WithoutReferenceTheOutputMeasures)
{
    CContext c(QStringLiteral("Times New Roman"), 120);
    EXPECT_EQ(c.dt.GetReferenceDC(), nullptr);
    c.dt.UpdateMetrics();
    // Asking for metrics is what fills the empty reference: it becomes the very same device object
    // as the output, not a second device of equal resolution. Until then the getter answers null.
    EXPECT_EQ(c.dt.GetReferenceDC(), c.dt.GetOutputDC());
    EXPECT_EQ(c.dt.GetReferenceMetrics(), c.dt.GetOutputMetrics());
    EXPECT_GT(c.dt.GetReferenceMetrics().tmHeight, 0);
    c.dt.ReleaseDCs();   // the shared device goes once (the sanitizer checks)
    EXPECT_EQ(c.dt.GetOutputDC(), nullptr);
    EXPECT_EQ(c.dt.GetReferenceDC(), nullptr);
}

TEST(DrawTextTest, LineGridAtZoomOnTheHostsPrinter)
{
    CDocumentHost host;
    ScopedDocumentHost scope(host);
    CContext c(QStringLiteral("Times New Roman"), 120, 96);
    // The host's virtual printer measures at its metrics, batch runs too.
    const CPrinterDC printer = CPrinterHost::Current().GetPrinterDC();
    EXPECT_EQ(printer.m_metrics.dpiY, 600);
    EXPECT_EQ(printer.m_pDevice, nullptr);
    c.dt.SetReferenceDC(CQVDC::ForPrinter(printer));
    c.dt.SetZoom(1.5);
    c.dt.m_nFixedLineHeight = 100;
    for (int n : {0, 1, 2, 7, 55})
        EXPECT_EQ(c.dt.GetLineY(n), MulDiv(n * 100, 96 * 150, 600 * 100)) << n;
    c.dt.m_nTop = 40;
    // Moves the line counter to 3 and returns its position below the top margin: 40 + 300 * 14400
    // / 60000 = 112.
    EXPECT_EQ(c.dt.AdvanceLines(3), 40 + MulDiv(300, 96 * 150, 60000));
    // A measuring detour leaves the line grid where it was.
    c.dt.PushOutput(false);
    EXPECT_TRUE(c.dt.m_bSuppressOutput);
    c.dt.AdvanceLines(10);
    c.dt.PopOutput();
    EXPECT_EQ(c.dt.m_nLine, 3);
    EXPECT_FALSE(c.dt.m_bSuppressOutput);
    // The one push above has already been undone, so this pop has no saved state to return to and
    // throws instead of leaving the context in an undefined state.
    EXPECT_THROW(c.dt.PopOutput(), std::invalid_argument);

    // Non-finite and non-positive zooms are ignored.
    for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        // The earlier 1.5 has to survive all four values. The zoom enters the numerator of the
        // line grid, so a zero, a negative number, a NaN or an infinity would spoil the positions
        // of all lines.
        c.dt.SetZoom(bad);
        EXPECT_EQ(c.dt.GetZoom(), 1.5);
    }
    // Reference lines come from the reference device's 600 dpi font.
    c.dt.m_nFixedLineHeight = 0;
    int height = 0, num = 0, den = 0;
    c.dt.GetLineMetrics(height, num, den);
    const CTextMetrics& tm = c.dt.GetReferenceMetrics();
    EXPECT_EQ(height, tm.tmHeight + tm.tmExternalLeading);
    // The scale comes back as an unreduced fraction, output dpi times zoom percent over reference
    // dpi times 100, here 14400 / 60000. The height stays in reference units, so the caller
    // multiplies by the line number first and divides last.
    EXPECT_EQ(num, 96 * 150);
    EXPECT_EQ(den, 600 * 100);
    // Conversions between the devices.
    EXPECT_EQ(c.dt.ReferenceToOutputX(600), 96);
    EXPECT_EQ(c.dt.OutputToReferenceY(96), 600);
    int x = 1000, y = 500;
    // Both arguments are converted in place. At 600 dpi, 1000 thousandths of an inch give 600 and
    // 500 give 300.
    host.InchThousandthsToPrinterPt(x, y);
    EXPECT_EQ(x, 600);
    EXPECT_EQ(y, 300);
    int v = 600;
    // The same variable goes to the screen and back, 600 to 96 to 600, so the two calls must run
    // in this order.
    host.PrinterToScreenX(v);
    EXPECT_EQ(v, 96);
    host.ScreenToPrinterY(v);
    EXPECT_EQ(v, 600);
}

TEST(DrawTextTest, UncoveredSpacesTakeAShareOfTheSize)
{
    CContext c(QStringLiteral("Times New Roman"), 120);   // Liberation Serif lacks U+2060
    EXPECT_EQ(c.dt.GetCharWidth(0x2060, 0, 0), 0);
    const int em = 100;   // 12 pt at 600 dpi
    // The scaled value still carries the factor 100 of the percentage: 25 * 12 * 600 / 72 = 2500,
    // and the division by 100 gives 25 pixels, a quarter of the 100 pixel size. Dividing last
    // keeps the precision for small shares.
    EXPECT_EQ(c.dt.ScaleByFontSize(25, 0) / 100, 25 * 12 * 600 / 72 / 100);
    // The value -1 is no character. It asks for a width derived from the line, three eighths of
    // height plus external leading, and the product is formed before the division so that the
    // fraction is cut only once.
    EXPECT_EQ(c.dt.GetCharWidth(-1, 0, 0), (c.dt.GetOutputMetrics().tmHeight + c.dt.GetOutputMetrics().tmExternalLeading) * 3 / 8);
    (void)em;

    FixtureFonts();
    CContext plain(QStringLiteral("QV NoNbsp Sans"), 120);
    // With a face that lacks these spaces the widths are shares of the 100 pixel size: 25 for
    // U+00A0, 20 for U+2009, 8 for U+200A and none for U+2060.
    EXPECT_EQ(plain.dt.GetCharWidth(0xA0, 0, 0), 12 * 25 * 600 / 72 / 100);   // a quarter of the size
    EXPECT_EQ(plain.dt.GetCharWidth(0x2009, 0, 0), 12 * 20 * 600 / 72 / 100);
    EXPECT_EQ(plain.dt.GetCharWidth(0x200A, 0, 0), 12 * 8 * 600 / 72 / 100);
    EXPECT_EQ(plain.dt.GetCharWidth(0x2060, 0, 0), 0);
    const QString text = QStringLiteral("A\u00A0B\u2060C");
    plain.dt.MoveTo(10, 20);
    const int total = plain.dt.DrawPlacedText(true, text);
    // The text goes out in a single operation with one position per character. Special spaces are
    // therefore swapped one for one and not removed, which keeps the indexes of text and positions
    // in step.
    ASSERT_EQ(plain.recorder->m_ops.size(), 1u);
    const auto& op = plain.recorder->m_ops[0];
    EXPECT_EQ(op.m_strText, QStringLiteral("A B C"));   // both drawn as ordinary spaces
    const int a = plain.dt.GetCharWidth(u'A', 0, 0);
    const int nbsp = 12 * 25 * 600 / 72 / 100;
    // The gap after the first space is the computed 25 pixels, not the width of the ordinary space
    // that is drawn in its place. The positions carry the layout; the substituted glyph only has
    // to be blank.
    EXPECT_EQ(op.m_positions[2].x - op.m_positions[1].x, nbsp);
    EXPECT_EQ(op.m_positions[4].x, op.m_positions[3].x);   // U+2060 takes no room
    EXPECT_EQ(op.m_positions[1].x - op.m_positions[0].x, a);
    // The total has no term for U+2060, as its width is zero. The current position moves on by
    // this same total, so a following text starts where this one ends.
    EXPECT_EQ(total, a + nbsp + plain.dt.GetCharWidth(u'B', 0, 0) + plain.dt.GetCharWidth(u'C', 0, 0));
    EXPECT_EQ(plain.dt.GetCurrentPosition().x, 10 + total);

    // Monospace: an uncovered character keeps the face's width.
    CContext mono(QStringLiteral("Courier New"), 100);
    EXPECT_EQ(mono.font.GetGenericFamily(), QStringLiteral("monospace"));
    // A share of the size would break the columns of a fixed-pitch face, so the narrow space gets
    // the width of a letter here.
    EXPECT_EQ(mono.dt.GetCharWidth(0x202F, 0, 0), mono.dt.GetCharWidth(u'A', 0, 0));
}

// Texts placed one after another each show their own characters: a text
// with special spaces never leaves them to the next.
TEST(DrawTextTest, PlacedTextsOneAfterAnother)
{
    FixtureFonts();
    CContext c(QStringLiteral("QV NoNbsp Sans"), 120);
    struct Case {
        QString text;
        QString shown;
    };
    // The order of the cases matters, since they share one context. The short plain texts "XY" and
    // "Q" come right after longer ones with special spaces, where characters left in a reused
    // buffer would show up.
    const Case cases[] = {
        {QStringLiteral("A\u00A0B\u2009C"), QStringLiteral("A B C")},
        {QStringLiteral("XY"), QStringLiteral("XY")},
        {QStringLiteral("\u202F"), QStringLiteral(" ")},
        {QStringLiteral("long text\u00A0here"), QStringLiteral("long text here")},
        {QStringLiteral("Q"), QStringLiteral("Q")},
    };
    for (const Case& k : cases) {
        // Emptied for each text so that the count of one below also proves that a text is not
        // split into several operations.
        c.recorder->m_ops.clear();
        int expected = 0;
        // The expected advance is the sum of the single widths of the original characters, so
        // measuring and placing must treat the special spaces alike.
        for (const QChar ch : k.text)
            expected += c.dt.GetCharWidth(ch.unicode(), 0, 0);
        EXPECT_EQ(c.dt.DrawPlacedText(true, k.text), expected) << k.text.toStdString();
        ASSERT_EQ(c.recorder->m_ops.size(), 1u) << k.text.toStdString();
        EXPECT_EQ(c.recorder->m_ops[0].m_strText, k.shown);
    }
}

TEST(DrawTextTest, SuitSymbolsInEveryPipSetting)
{
    CDocumentHost host;
    ScopedDocumentHost scope(host);
    struct Case {
        const char* base;
        int pip;                    // built-in pip font
        QString face;               // family drawn
        char16_t glyphs[4];
        bool pipFontMade;
    };
    FixtureFonts();
    // Three ways to get a suit: codes of a symbol font, Unicode suit characters from a general
    // font, and brackets of a base face that holds suits itself. In the last case the base face
    // wins over the chosen pip font. Glyphs stand in the order spade, heart, diamond, club.
    const Case cases[] = {
        {"Times New Roman", 0, QStringLiteral("Standard Symbols PS"), {0xAA, 0xA9, 0xA8, 0xA7}, true},
        {"Times New Roman", 1, QStringLiteral("DejaVu Sans"), {0x2660, 0x2665, 0x2666, 0x2663}, true},
        {"Times New Roman", 3, QStringLiteral("DejaVu Sans"), {0x2660, 0x2665, 0x2666, 0x2663}, true},
        {"GillSans Bridge", 1, QStringLiteral("GillSans Bridge"), {u'[', u']', u'{', u'}'}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.base);
        CContext c(QString::fromLatin1(k.base), 120);
        c.dt.SetPipFont(&CPipFont::GetBuiltIn(k.pip));
        c.dt.SetBaselineMode(true);
        c.dt.MoveTo(100, 200);
        for (int suit = 0; suit < 4; ++suit) {
            // Read before drawing, because the call moves the current position. The symbol must
            // start here and leave the position exactly its own width further on.
            const int x = c.dt.GetCurrentPosition().x;
            const CSize size = c.dt.DrawSuitSymbol(suit, true);
            const auto& op = c.recorder->m_ops.back();
            EXPECT_EQ(op.m_strFace, k.face);
            EXPECT_EQ(op.m_strText, QString(QChar(k.glyphs[suit])));
            EXPECT_NE(op.m_glyphs[0], 0u);   // a real glyph, never the missing box
            // Adding the suit number to the spade colour works only while the four suit colours
            // have consecutive numbers in the same order as the glyphs.
            EXPECT_EQ(op.m_color, host.GetColor(COLOR_SPADE + suit));
            EXPECT_EQ(op.m_positions[0].x, x);
            EXPECT_GT(size.cx, 0);
            EXPECT_EQ(c.dt.GetCurrentPosition().x, x + size.cx);
        }
        EXPECT_EQ(c.dt.IsSymbolBase(), !k.pipFontMade);
        if (!k.pipFontMade) {
            // No suit-symbol font is made for a symbol base face, and the
            // pip glyphs measure as the brackets of the base face.
            EXPECT_EQ(c.dt.GetCharWidth(CPipFont::GetBuiltIn(k.pip).GetGlyph(2).unicode(), 1, 0),
                      c.dt.GetCharWidth(u'{', 0, 0));
        }
        // A suit outside 0-3 is "?" in black.
        for (int bad : {-1, 4, 9}) {
            // An out-of-range suit is drawn as a visible placeholder and must not be used as an
            // index, as there are just four glyphs and four suit colours. The values cover one
            // below, one above and one well above the range.
            c.dt.DrawSuitSymbol(bad, true);
            EXPECT_EQ(c.recorder->m_ops.back().m_strText, QStringLiteral("?"));
            EXPECT_EQ(c.recorder->m_ops.back().m_color, 0u);
        }
    }
    // A symbol face that is not installed does not count as one.
    CContext souvenir(QStringLiteral("ITC Souvenir"), 120);
    // The font that counts as a symbol base must really be there. Otherwise the context would ask
    // a substitute face for bracket glyphs and draw plain brackets where suits belong.
    EXPECT_FALSE(souvenir.dt.IsSymbolBase());
}

TEST(DrawTextTest, LongPipGlyphTextUsesTheFirstFourOnly)
{
    FixtureFonts();
    CContext c(QStringLiteral("GillSans Bridge"), 120);
    CPipFont pip(QStringLiteral("Long"), QStringLiteral("Cards"), QStringLiteral("shdcXYZ"), 0);
    c.dt.SetPipFont(&pip);
    // The fourth glyph of the pip text is "c", so on a symbol base it measures as the fourth
    // bracket, "}". The mapping goes by place in the text, not by the letter.
    EXPECT_EQ(c.dt.GetCharWidth(u'c', 1, 0), c.dt.GetCharWidth(u'}', 0, 0));
    // "Z" sits beyond the four suits: measured as itself in the pip font.
    EXPECT_EQ(c.dt.GetCharWidth(u'Z', 1, 0), c.dt.CreateFont(1, 0)->m_pFace->GetCharWidth(0x2660 + 6) * 0
                                                 + c.dt.CreateFont(1, 0)->m_pFace->GetCharWidth(u'Z'));
}

TEST(DrawTextTest, TextOutStylesAndSuppression)
{
    CContext c(QStringLiteral("Arial"), 110);
    c.dt.TextOut(10, 20, u"Board 1", 5, 0);   // length stops inside the text
    ASSERT_EQ(c.recorder->m_ops.size(), 1u);
    EXPECT_EQ(c.recorder->m_ops[0].m_strText, QStringLiteral("Board"));
    // The y passed in is the top of the text, while the recorder holds the baseline, so the ascent
    // lies between them.
    EXPECT_EQ(c.recorder->m_ops[0].m_positions[0].y, 20 + c.dt.GetOutputMetrics().tmAscent);
    c.dt.TextOut(10, 20, u"NS", 99, CDrawText::STYLE_BOLD);   // a length past the end stops at it
    EXPECT_EQ(c.recorder->m_ops.back().m_strText, QStringLiteral("NS"));
    EXPECT_EQ(c.recorder->m_ops.back().m_strFace, QStringLiteral("Liberation Sans"));
    // A length of -1 means the text up to its terminator. The extent is the plain sum of the
    // character widths in the bold face.
    EXPECT_EQ(c.dt.GetTextExtent(u"NS", -1, CDrawText::STYLE_BOLD).cx,
              c.dt.CreateFont(CDrawText::STYLE_BOLD, 0)->m_pFace->GetCharWidth(u'N')
                  + c.dt.CreateFont(CDrawText::STYLE_BOLD, 0)->m_pFace->GetCharWidth(u'S'));
    // Superscript: 7/10 of the height, raised as the context places it.
    const auto* sup = c.dt.CreateFont(CDrawText::STYLE_SUPERSCRIPT, 0);
    // Font heights are in tenths of a point: 11 points are 110, and 110 * 7 / 10 = 77.
    EXPECT_EQ(sup->m_pFace->GetLogFont().m_nHeight, 77);
    c.dt.PushOutput(false);
    // The count is taken after output was suppressed and compared before it is restored, so it
    // covers both the text and the suit symbol. Neither may reach the device in between.
    const std::size_t before = c.recorder->m_ops.size();
    c.dt.TextOut(0, 0, u"hidden", -1, 0);
    c.dt.DrawSuitSymbol(0, true);
    EXPECT_EQ(c.recorder->m_ops.size(), before);
    c.dt.PopOutput();
    // Style and device serve as indexes of the font table, as the report text Font[0][4] shows, so
    // values outside it must be refused before they are used. The valid devices are 0 and 1.
    EXPECT_THROW(c.dt.CreateFont(32, 0), std::invalid_argument);
    EXPECT_THROW(c.dt.CreateFont(0, 2), std::invalid_argument);
    // The hairline is 1/300 inch.
    EXPECT_EQ(c.dt.GetHairlinePen()->m_nWidth, 2);
}

TEST(DrawTextTest, FontThatCannotBeMadeIsReportedOnceUntilReset)
{
    // The test needs a font that can be named but not made. An empty name would mean the fixture
    // could not set one up, and the checks below would then prove nothing.
    ASSERT_FALSE(FixtureFonts().m_strVanished.isEmpty());
    CCountingReporter reporter;
    ScopedReporter scope(reporter);
    CContext c(QStringLiteral("QV Vanished"), 120);
    EXPECT_EQ(c.dt.CreateFont(CDrawText::STYLE_BOLD, 0), nullptr);
    EXPECT_EQ(c.dt.CreateFont(CDrawText::STYLE_BOLD, 0), nullptr);
    c.dt.GetTextExtent(u"x", -1, CDrawText::STYLE_BOLD);
    // Filtering by table slot keeps reports about other styles out of the count. Three requests
    // were made for this slot, two direct and one through measuring, and just the first may
    // report.
    const QStringList bold = reporter.messages.filter(QStringLiteral("Font[0][4]"));
    ASSERT_EQ(bold.size(), 1) << reporter.messages.join(u'\n').toStdString();
    EXPECT_EQ(bold[0], QStringLiteral("Font[0][4]: Could not create font: QV Vanished, 12 point, Bold"));
    // Text in a failed style is drawn in nothing and measured as nothing.
    EXPECT_EQ(c.dt.GetTextExtent(u"x", -1, CDrawText::STYLE_BOLD).cx, 0);
    // Suit symbols fall back to the letters (in no font here: nothing drawn).
    c.dt.SetZoom(2);
    // Changing the zoom drops the fonts together with the memory of the failure, so the next
    // request tries again and the count for this slot goes from one to two.
    EXPECT_EQ(c.dt.CreateFont(CDrawText::STYLE_BOLD, 0), nullptr);
    EXPECT_EQ(reporter.messages.filter(QStringLiteral("Font[0][4]")).size(), 2);
}

// Checks how a line of cards is cut into child objects. Labels keep the letters as written while
// the displayed line is translated and put in capitals, so "AKQ" has the label "K" but shows
// "ARQ". Positions must follow the displayed line, because "R" and "K" differ in width.
TEST(DrawTextTest, CardObjects)
{
    CContext c(QStringLiteral("Times New Roman"), 120);
    CTranslate translate;
    translate.SetTranslation(QStringLiteral("K"), QStringLiteral("R"));
    c.dt.SetTranslate(&translate);
    struct Case { const char* text; bool single; QStringList labels; QString display; };
    // With the flag set, each character is a card except that "10" stays together, so "A1052"
    // gives four cards. Without it, cards are parted by spaces and "T9" remains one label. An
    // empty line gives no children and an empty display.
    const Case cases[] = {
        {"AKQ", true, {"A", "K", "Q"}, QStringLiteral("ARQ")},
        {"A K Q", false, {"A", "K", "Q"}, QStringLiteral("A R Q")},
        {"A1052", true, {"A", "10", "5", "2"}, QStringLiteral("A1052")},
        {"t x ?", false, {"t", "x", "?"}, QStringLiteral("T x ?")},
        {"kj10", true, {"k", "j", "10"}, QStringLiteral("RJ10")},
        // Lines that show as written: courts whose phrases are their letters.
        {"AQJ", true, {"A", "Q", "J"}, QStringLiteral("AQJ")},
        {"A Q J 10 x", false, {"A", "Q", "J", "10", "x"}, QStringLiteral("A Q J 10 x")},
        {"Q q", false, {"Q", "q"}, QStringLiteral("Q Q")},
        {"T9 K", false, {"T9", "K"}, QStringLiteral("T9 R")},
        {"", true, {}, QString()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        CBVObject parent;
        // The parent starts with no width at x 100. With the offset 7 passed below, the first card
        // begins at 107, the base of the positions checked further on.
        parent.m_rect = CRect{100, 50, 100, 50};
        c.dt.MakeCardObjects(QString::fromLatin1(k.text), 7, parent, k.single);
        ASSERT_EQ(parent.GetChildCount(), k.labels.size());
        EXPECT_EQ(parent.m_strLabel, k.display);
        EXPECT_EQ(c.dt.CardDisplayText(QString::fromLatin1(k.text), k.single), k.display);
        // The search goes on behind the previous card, so repeated cards find their own place. In
        // "Q Q" the first is found at 0 and the second, searched from 1, at 2 and not at 0 again.
        qsizetype from = 0;
        for (int i = 0; i < parent.GetChildCount(); ++i) {
            const CBVObject& card = parent.GetChild(i);
            EXPECT_EQ(card.m_strLabel, k.labels[i]);
            EXPECT_EQ(card.GetId(false), CBVObject::ID_CARD);
            // The card's own rectangle spans its text where the line shows it.
            const qsizetype start = k.display.indexOf(card.m_strText, from);
            ASSERT_GE(start, from);
            from = start + card.m_strText.size();
            // Edges are measured as widths of the displayed line up to the card, not by adding up
            // card widths, so that spaces and translated letters before it are counted.
            EXPECT_EQ(card.m_rcAlt.left, 107 + c.dt.GetTextExtent(k.display, static_cast<int>(start), 0).cx);
            EXPECT_EQ(card.m_rcAlt.right, 107 + c.dt.GetTextExtent(k.display, static_cast<int>(from), 0).cx);
            if (i > 0) {
                // Neighbours meet in the middle of the gap between them.
                EXPECT_EQ(parent.GetChild(i - 1).m_rect.right, card.m_rect.left);
                EXPECT_EQ(card.m_rect.left,
                          (parent.GetChild(i - 1).m_rcAlt.right + card.m_rcAlt.left) / 2);
            }
        }
        if (!k.labels.isEmpty()) {
            EXPECT_EQ(parent.GetChild(0).m_rect.left, 107);
        }
    }
}

TEST(DrawTextTest, EmptyingTheFaceCacheLeavesContextsTheirFaces)
{
    CContext c(QStringLiteral("Times New Roman"), 120);
    const int before = c.dt.GetTextExtent(u"Schiphol", -1, CDrawText::STYLE_ITALIC).cx;
    EXPECT_GT(CDrawText::GetFontFaceCacheSize(), 0);
    // The cache and the font entries share ownership of the faces. Emptying the cache gives up
    // only its own share, which is why a live context can go on using its entries without a reset.
    CDrawText::FreeFontFaceCache();
    EXPECT_EQ(CDrawText::GetFontFaceCacheSize(), 0);
    // The entry still owns its face: measuring and drawing go on unchanged.
    EXPECT_EQ(c.dt.GetTextExtent(u"Schiphol", -1, CDrawText::STYLE_ITALIC).cx, before);
    c.dt.TextOut(0, 0, u"Schiphol", -1, CDrawText::STYLE_ITALIC);
    EXPECT_EQ(c.recorder->m_ops.back().m_strText, QStringLiteral("Schiphol"));
    // After a reset the faces are made again, equal to the first ones.
    c.dt.ResetFonts();
    EXPECT_EQ(c.dt.GetTextExtent(u"Schiphol", -1, CDrawText::STYLE_ITALIC).cx, before);
}

// Once the contexts that used them are gone, emptying the cache lets go of
// every face, however often they were found again in between.
TEST(DrawTextTest, EmptyingTheFaceCacheKeepsNoFaceOfContextsGone)
{
    constexpr int kStyles[] = {0, CDrawText::STYLE_BOLD, CDrawText::STYLE_ITALIC, CDrawText::STYLE_SYMBOL};
    // Weak pointers watch the faces without keeping them alive. Shared pointers here would
    // themselves prevent the release that the test wants to see.
    std::vector<std::weak_ptr<CFontFace>> faces;
    for (int round = 0; round < 3; ++round) {
        // The context dies at the end of each round and takes its shares with it. The sizes 10, 11
        // and 12 make the rounds ask for different faces.
        CContext c(QStringLiteral("Times New Roman"), 100 + 10 * round);
        for (int style : kStyles) {
            for (int device : {CDrawText::DEV_OUTPUT, CDrawText::DEV_REFERENCE}) {
                const CDrawText::CFontEntry* entry = c.dt.CreateFont(style, device);
                ASSERT_NE(entry, nullptr) << "style " << style;
                faces.push_back(entry->m_pFace);
            }
        }
    }
    // All contexts are gone by now, so only the cache can still hold this face. Without this check
    // the test would also pass if faces were never cached.
    ASSERT_FALSE(faces.front().expired());
    CDrawText::FreeFontFaceCache();
    for (std::size_t i = 0; i < faces.size(); ++i)
        EXPECT_TRUE(faces[i].expired()) << "face " << i;
}

// Contexts made one after another find the faces made before them: each
// style and size must find a face made for it, never one of another style,
// and measure alike in every context.
TEST(DrawTextTest, FacesFoundAgainAreTheFacesOfTheirOwnStyle)
{
    constexpr int kStyles[] = {0,
                               CDrawText::STYLE_BOLD,
                               CDrawText::STYLE_ITALIC,
                               CDrawText::STYLE_BOLD | CDrawText::STYLE_ITALIC,
                               CDrawText::STYLE_UNDERLINE,
                               CDrawText::STYLE_SUPERSCRIPT,
                               CDrawText::STYLE_SYMBOL};
    struct CCase
    {
        const char* face;
        int tenths;
        int dpi;
    };
    // The cases vary one base face by size, then change face and resolution too, so a cache lookup
    // that ignored the size would hand back a face with the wrong height.
    const CCase cases[] = {{"Times New Roman", 120, 600}, {"Times New Roman", 100, 600}, {"Arial", 120, 96}};
    std::vector<int> widths;
    for (int pass = 0; pass < 3; ++pass) {
        // The first pass makes the faces and the second finds them in the cache. The third starts
        // from an emptied cache, so newly made faces must measure like the cached ones.
        if (pass == 2)
            CDrawText::FreeFontFaceCache();
        // Counts through cases and styles in the order in which the first pass stored the widths.
        // It restarts with each pass so that equal numbers mean the same case and style.
        std::size_t n = 0;
        for (const CCase& k : cases) {
            CContext c(QString::fromLatin1(k.face), k.tenths, k.dpi);
            for (int style : kStyles) {
                const CDrawText::CFontEntry* entry = c.dt.CreateFont(style, CDrawText::DEV_OUTPUT);
                ASSERT_NE(entry, nullptr) << k.face << " style " << style;
                const CLogFont& lf = entry->m_pFace->GetLogFont();
                const bool symbol = (style & CDrawText::STYLE_SYMBOL) != 0;
                EXPECT_EQ(lf.m_bUnderline, (style & CDrawText::STYLE_UNDERLINE) != 0) << k.face << " style " << style;
                EXPECT_EQ(lf.m_bItalic, (style & CDrawText::STYLE_ITALIC) != 0) << k.face << " style " << style;
                EXPECT_EQ(lf.m_nWeight, (style & CDrawText::STYLE_BOLD) ? 700 : 400) << k.face << " style " << style;
                // The height is in tenths of a point and does not depend on the resolution.
                // Superscript turns 120 into 84 and 100 into 70.
                EXPECT_EQ(lf.m_nHeight, (style & CDrawText::STYLE_SUPERSCRIPT) ? k.tenths * 7 / 10 : k.tenths)
                    << k.face << " style " << style;
                EXPECT_EQ(symbol, lf.m_strFace != QString::fromLatin1(k.face)) << k.face << " style " << style;
                const int width = c.dt.GetTextExtent(u"Schiphol 10", -1, style).cx;
                if (pass == 0)
                    widths.push_back(width);
                else
                    EXPECT_EQ(width, widths[n]) << k.face << " style " << style << " pass " << pass;
                ++n;
            }
        }
    }
}

// Switching the base font back and forth measures each font as a context
// that only ever had it, also after a font's values changed, while it was
// the base or while another was; a font that failed is asked for, and
// reported, again.
TEST(DrawTextTest, SwitchingBaseFontsMeasuresEachAsItIsNow)
{
    struct Case
    {
        const char* name;
        QString face;
        int points;
        int weight;
        int style;
        bool whileBase;     // changed while it is the base, after its fonts were made
    };
    const QString times = QStringLiteral("Times New Roman");
    const QString arial = QStringLiteral("Arial");
    const std::vector<Case> cases = {
        {"unchanged", times, 12, 400, 0, false},
        {"size", times, 15, 400, 0, false},
        {"face", arial, 12, 400, 0, false},
        {"weight", times, 12, 700, 0, false},
        {"italic", times, 12, 400, CFontSpec::STYLE_ITALIC, false},
        {"size in use", times, 15, 400, 0, true},
        {"face in use", arial, 12, 400, 0, true},
    };
    const QString text = QStringLiteral("Kibitzers 7 \u2660 AQ");
    for (const Case& k : cases) {
        CContext c(times, 120);
        CFontSpec other;
        other.Set(arial, 9, 400, 0);
        CFontSpec& first = c.font;
        // Measuring first makes the fonts of the old values. Without it nothing outdated would
        // exist that the context could wrongly use later.
        const CSize before = c.dt.GetTextExtent(text, -1, 0);
        EXPECT_GT(before.cx, 0) << k.name;
        // Here the values change under the context while it uses the font, without a call that
        // tells it. The fonts then put aside at the switch were made from the old values and must
        // not be taken for the new ones.
        if (k.whileBase)
            first.Set(k.face, k.points, k.weight, k.style);
        c.dt.SetFontSpec(&other);
        c.dt.GetTextExtent(text, -1, CDrawText::STYLE_BOLD);
        first.Set(k.face, k.points, k.weight, k.style);
        // The pointer is the same as at the start, so the address alone cannot show that the font
        // changed; its values have to be compared.
        c.dt.SetFontSpec(&first);
        CContext fresh(k.face, k.points * 10);
        fresh.font.Set(k.face, k.points, k.weight, k.style);
        // The constructor set only face and size. Weight and style came in afterwards, so the font
        // is handed over again before anything is measured.
        fresh.dt.SetFontSpec(&fresh.font);
        for (int style : {0, int(CDrawText::STYLE_BOLD), int(CDrawText::STYLE_ITALIC)}) {
            EXPECT_EQ(c.dt.GetTextExtent(text, -1, style), fresh.dt.GetTextExtent(text, -1, style))
                << k.name << " " << style;
        }
        EXPECT_EQ(c.dt.GetOutputMetrics(), fresh.dt.GetOutputMetrics()) << k.name;
    }

    ASSERT_FALSE(FixtureFonts().m_strVanished.isEmpty());
    CCountingReporter reporter;
    ScopedReporter scope(reporter);
    CContext c(QStringLiteral("QV Vanished"), 120);
    CFontSpec good;
    good.Set(times, 12, 400, 0);
    for (int round = 1; round <= 2; ++round) {
        EXPECT_EQ(c.dt.CreateFont(CDrawText::STYLE_BOLD, 0), nullptr);
        // Going to the good font and back clears the remembered failure, so each round adds
        // exactly one report. A context that remembered it would stay at one in the second round.
        EXPECT_EQ(reporter.messages.filter(QStringLiteral("Font[0][4]")).size(), round);
        c.dt.SetFontSpec(&good);
        EXPECT_NE(c.dt.CreateFont(0, 0), nullptr);
        c.dt.SetFontSpec(&c.font);
    }
}

namespace {

// The settings of a context, to make one from scratch.
struct CSettings
{
    QString face = QStringLiteral("Times New Roman");
    int points = 12;
    int dpiOutput = 600;
    int dpiReference = 0;       // 0: the output measures
    double zoom = 1.0;
    int fixedLine = 0;
    bool nonAntialiased = false;
    // Only a pointer, not a copy, so the font it names must outlive the settings. It also lets a
    // font edited in place show its new glyphs to a context made later.
    const CPipFont* pip = &CPipFont::GetBuiltIn(1);
};

// Brings a new context to the given settings; the changed context and the fresh one both go
// through here, so they differ only in their history. The font must outlive the context, which is
// given its address.
void Apply(CDrawText& dt, CFontSpec& font, const CSettings& s)
{
    font.Set(s.face, s.points, 400, 0);
    auto backend = std::make_unique<CRecordingBackend>(s.dpiOutput, s.dpiOutput);
    dt.SetOutputDC(new CQVDC(std::move(backend)), true);
    // With 0 no reference is set and the output device does the measuring, which covers the
    // shared-device path as well.
    if (s.dpiReference != 0)
        dt.SetReferenceDC(CQVDC::ForMeasuring(s.dpiReference, s.dpiReference));
    dt.SetZoom(s.zoom);
    dt.SetNonAntialiased(s.nonAntialiased);
    dt.SetPipFont(s.pip);
    dt.m_nFixedLineHeight = s.fixedLine;
    dt.SetFontSpec(&font);
}

// What a context answers about its line grid, widths and fonts, as numbers.
std::vector<int> Answers(CDrawText& dt)
{
    std::vector<int> a;
    for (int n : {1, 3, 40})
        a.push_back(dt.GetLineY(n));
    int height = 0, numerator = 0, denominator = 0;
    dt.GetLineMetrics(height, numerator, denominator);
    a.insert(a.end(), {height, numerator, denominator});
    const QString text = QStringLiteral("Kibitzers 7\u2009AQ");
    for (int style : {0, int(CDrawText::STYLE_BOLD), int(CDrawText::STYLE_SUPERSCRIPT), int(CDrawText::STYLE_SYMBOL)}) {
        const CSize extent = dt.GetTextExtent(text, -1, style);
        a.insert(a.end(), {extent.cx, extent.cy});
        const CDrawText::CFontEntry* entry = dt.CreateFont(style, CDrawText::DEV_OUTPUT);
        // A font that could not be made gives -1, so that the list keeps its length and a failure
        // on one side only shows as a difference.
        a.push_back(entry ? entry->m_pFace->GetEm() : -1);
        a.push_back(entry ? int(entry->m_pFace->GetLogFont().m_bNoAntialias) : -1);
    }
    // Taken from the context's own pip font, so a context that kept the wrong one differs here in
    // the character it measures as well as in the width.
    const int pipGlyph = dt.GetPipFont().GetGlyph(2).unicode();
    for (int device : {int(CDrawText::DEV_OUTPUT), int(CDrawText::DEV_REFERENCE)}) {
        for (int ch : {int(u'W'), 0x2009, -1})
            a.push_back(dt.GetCharWidth(ch, 0, device));
        a.push_back(dt.GetCharWidth(pipGlyph, CDrawText::STYLE_SYMBOL, device));
    }
    const CTextMetrics& output = dt.GetOutputMetrics();
    const CTextMetrics& reference = dt.GetReferenceMetrics();
    a.insert(a.end(), {output.tmHeight, output.tmAscent, reference.tmHeight, reference.tmExternalLeading});
    a.push_back(dt.OutputToReferenceX(1000));
    a.push_back(dt.IsSymbolBase());
    return a;
}

} // namespace

// A context answers after any change as one made with the settings it ends
// with, whatever it answered before: the line grid, the fonts put aside for
// a base font and those in use are made again when what they come from
// changes, while in use or put aside.
TEST(DrawTextTest, AnswersAfterAChangeAreThoseOfAFreshContext)
{
    FixtureFonts();
    struct Case
    {
        const char* name;
        // Makes the change on the context and records the same change in the settings. Both have
        // to be done, since the fresh context is built from the settings alone; one left out would
        // make the comparison fail.
        std::function<void(CDrawText&, CFontSpec& base, CFontSpec& other, CSettings&)> change;
    };
    const QString arial = QStringLiteral("Arial");
    CPipFont edited;            // a document's pip font, changed in place
    const QString gillSans = QStringLiteral("GillSans Bridge");
    // Changes something while the base font is put aside. The answers asked for in between make
    // fonts for the other base, so the context holds two sets when the change comes and neither
    // may survive it wrongly.
    auto aside = [](CDrawText& dt, CFontSpec& other, const std::function<void()>& change, CFontSpec& base) {
        dt.SetFontSpec(&other);
        Answers(dt);
        change();
        dt.SetFontSpec(&base);
    };
    const std::vector<Case> cases = {
        {"nothing", [](CDrawText&, CFontSpec&, CFontSpec&, CSettings&) {}},
        {"fixed line height",
         [](CDrawText& dt, CFontSpec&, CFontSpec&, CSettings& s) { dt.m_nFixedLineHeight = s.fixedLine = 150; }},
        {"zoom", [](CDrawText& dt, CFontSpec&, CFontSpec&, CSettings& s) { dt.SetZoom(s.zoom = 1.5); }},
        {"output device",
         [](CDrawText& dt, CFontSpec&, CFontSpec&, CSettings& s) {
             dt.SetOutputDC(new CQVDC(std::make_unique<CRecordingBackend>(300, 300)), true);
             s.dpiOutput = 300;
         }},
        {"reference device",
         [](CDrawText& dt, CFontSpec&, CFontSpec&, CSettings& s) {
             // The old reference is dropped before the new one is set, so the context passes
             // through a state without a reference.
             dt.SetReferenceDC(nullptr);
             dt.SetReferenceDC(CQVDC::ForMeasuring(1200, 1200));
             s.dpiReference = 1200;
         }},
        {"antialiasing",
         [](CDrawText& dt, CFontSpec&, CFontSpec&, CSettings& s) { dt.SetNonAntialiased(s.nonAntialiased = true); }},
        {"pip font",
         [](CDrawText& dt, CFontSpec&, CFontSpec&, CSettings& s) {
             dt.SetPipFont(s.pip = &CPipFont::GetBuiltIn(0));
         }},
        {"size, set again",
         [](CDrawText& dt, CFontSpec& base, CFontSpec&, CSettings& s) {
             base.Set(s.face, s.points = 15, 400, 0);
             dt.SetFontSpec(&base);
         }},
        {"symbol face, set again",
         [&](CDrawText& dt, CFontSpec& base, CFontSpec&, CSettings& s) {
             base.Set(s.face = gillSans, s.points, 400, 0);
             dt.SetFontSpec(&base);
         }},
        {"another font of the same values",
         [](CDrawText& dt, CFontSpec& base, CFontSpec& other, CSettings&) {
             // Same values at another address. The settings stay untouched because the answers
             // must not depend on which object holds the values.
             other = base;
             dt.SetFontSpec(&other);
         }},
        {"size while put aside",
         [&](CDrawText& dt, CFontSpec& base, CFontSpec& other, CSettings& s) {
             aside(dt, other, [&] { base.Set(s.face, s.points = 15, 400, 0); }, base);
         }},
        {"zoom while put aside",
         [&](CDrawText& dt, CFontSpec& base, CFontSpec& other, CSettings& s) {
             aside(dt, other, [&] { dt.SetZoom(s.zoom = 2.0); }, base);
         }},
        {"output device while put aside",
         [&](CDrawText& dt, CFontSpec& base, CFontSpec& other, CSettings& s) {
             aside(dt, other, [&] {
                 dt.SetOutputDC(new CQVDC(std::make_unique<CRecordingBackend>(300, 300)), true);
                 s.dpiOutput = 300;
             }, base);
         }},
        {"antialiasing while put aside",
         [&](CDrawText& dt, CFontSpec& base, CFontSpec& other, CSettings& s) {
             aside(dt, other, [&] { dt.SetNonAntialiased(s.nonAntialiased = true); }, base);
         }},
        {"pip font while put aside",
         [&](CDrawText& dt, CFontSpec& base, CFontSpec& other, CSettings& s) {
             aside(dt, other, [&] { dt.SetPipFont(s.pip = &CPipFont::GetBuiltIn(3)); }, base);
         }},
        {"pip font changed in place while put aside",
         [&](CDrawText& dt, CFontSpec& base, CFontSpec& other, CSettings& s) {
             dt.SetPipFont(s.pip = &edited);
             // Makes fonts with the glyphs of built-in font 1 before they are overwritten. The
             // pointer stays the same through the edit, so only a comparison of contents can
             // reveal it. The settings point to the same object, so the fresh context sees the new
             // glyphs.
             Answers(dt);
             aside(dt, other, [&] { edited = CPipFont::GetBuiltIn(0); }, base);
         }},
        {"symbol face while put aside",
         [&](CDrawText& dt, CFontSpec& base, CFontSpec& other, CSettings&) {
             // The base itself does not change here. What is tested is that the symbol state of
             // the other face does not stick to the context when the base comes back.
             other.Set(gillSans, 12, 400, 0);
             aside(dt, other, [] {}, base);
         }},
        {"next layout",
         [&](CDrawText& dt, CFontSpec&, CFontSpec& other, CSettings& s) {
             // The reset also clears the fixed line height, hence the 0 in the settings. This
             // shows in the second start, which begins with 90. Zoom, devices and pip font are
             // expected to stay.
             dt.ResetForNextLayout();
             dt.SetFontSpec(&other);
             s.face = arial;
             s.points = 9;
             s.fixedLine = 0;
         }},
        {"next layout, the same font",
         [](CDrawText& dt, CFontSpec& base, CFontSpec&, CSettings& s) {
             // Handing over the same font after the reset must work although neither its address
             // nor its values changed.
             dt.ResetForNextLayout();
             dt.SetFontSpec(&base);
             s.fixedLine = 0;
         }},
    };
    for (const CSettings& start : {CSettings{}, CSettings{.dpiOutput = 96, .dpiReference = 600, .fixedLine = 90}}) {
        for (const Case& k : cases) {
            // One of the cases overwrites this font, and all cases share it, so it is put back
            // before each one to keep them independent of their order.
            edited = CPipFont::GetBuiltIn(1);
            CSettings settings = start;
            CFontSpec base;
            CFontSpec other;
            other.Set(arial, 9, 400, 0);
            // Declared after both fonts so that it is destroyed before them; some cases end with
            // the other font as its base.
            CDrawText dt;
            Apply(dt, base, settings);
            // Fills the context with fonts and a line grid for the old settings. Without this call
            // the change would meet an empty context, and nothing outdated could be detected.
            Answers(dt);
            k.change(dt, base, other, settings);
            CFontSpec freshBase;
            CDrawText fresh;
            Apply(fresh, freshBase, settings);
            EXPECT_EQ(Answers(dt), Answers(fresh)) << k.name << " at " << start.dpiOutput << " dpi";
        }
    }
}
