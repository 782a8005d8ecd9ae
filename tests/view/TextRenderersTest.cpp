// The auction, play, header and commentary renderers on the recording
// backend: the texts they draw, where, in which font and colour; the view
// objects they leave; the text forms of calls, contracts, cards, notes and
// board numbers; the show/hide markers; and the commentary the Deep Finesse
// export takes from the view.

#include "TestSupport.h"

#include "document/DocumentHost.h"
#include "document/FontSpec.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "model/Translate.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"
#include "view/TextLayoutState.h"
#include "view/ViewDocumentHost.h"
#include "view/ViewWindow.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace {

using Op = CRecordingBackend::COp;

constexpr std::uint32_t kRed = 0x0000FF;

// A host that answers the export's file prompt.
class CExportHost : public CViewDocumentHost
{
public:
    CFileDialogResult RunFileDialog(const CFileDialogRequest&) override
    {
        CFileDialogResult result;
        result.m_bOk = !exportPath.isEmpty();
        result.m_strPath = exportPath;
        return result;
    }
    QString exportPath;
};

class TextRenderersTest : public ::testing::Test
{
protected:
    TextRenderersTest() { doc.m_dwDocFlags &= ~std::uint32_t(DF_PARSE_ALERTS); }

    // Opens a small PBN text and makes its first board current.
    void Open(const QByteArray& pbn)
    {
        const QString path = dir.filePath(QStringLiteral("fixture.pbn"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pbn);
        file.close();
        ASSERT_TRUE(doc.OnOpenDocument(path));
        doc.m_nCurGame = 0;
        doc.m_pCurGame = doc.GetGame(0);
        ASSERT_NE(doc.m_pCurGame, nullptr);
        view = std::make_unique<CQuorvelView>(doc);
    }

    // A page of one slot drawn on the recording backend in the Diagram font;
    // with viewLayout it is the view's own page with the board current.
    void Prepare(int kind = CDrawText::RENDER_PRINTER, int dpi = 600, double zoom = 1.0, bool viewLayout = false)
    {
        const bool screen = viewLayout;
        if (screen) {
            lc = &view->GetScreenLayout();
        } else {
            own = std::make_unique<CLayoutContext>();
            lc = own.get();
        }
        CQuorvelViewTypes::CPage page;
        page.m_nColumnCounts = {1, 0, 0, 0};
        page.m_boards = {doc.m_nCurGame};
        lc->SetPage(&page);
        lc->m_nCurrentSlot = 0;
        if (screen)
            view->m_nCurrentSlot = 0;
        CBVObject& root = lc->GetSlotData(0)->m_root;
        root.SetChildCount(9);
        root.m_pOwner = doc.m_pCurGame;
        root.GetChild(SECTION_AUCTION).Init(&root, 0, 0, CBVObject::ID_AUCTION, "Auction", 3);
        root.GetChild(SECTION_PLAY).Init(&root, 0, 0, CBVObject::ID_PLAY, "Play", 2);
        lc->m_pDrawText = std::make_unique<CDrawText>();
        auto backend = std::make_unique<CRecordingBackend>(dpi, dpi);
        rec = backend.get();
        dt().SetOutputDC(new CQVDC(std::move(backend)), true);
        dt().SetReferenceDC(CQVDC::ForMeasuring(600, 600));
        dt().SetPipFont(&doc.m_pipFont);
        dt().SetFontSpec(&doc.m_fonts[CFontSpec::SLOT_DIAGRAM]);
        dt().SetZoom(zoom);
        dt().m_nRenderKind = kind;
        dt().m_nAvailableWidth = 4000;
        lc->m_ptDeviceTopLeft = CPoint{0, 0};
        lc->m_ptDeviceBottomRight = CPoint{dpi * 15 / 2, dpi * 10};
        view->SetupGlyphStrings(lc);
    }

    CDrawText& dt() { return *lc->m_pDrawText; }
    CBVObject& Section(int s) { return lc->GetSlotData(0)->m_root.GetChild(s); }

    std::vector<Op> Texts() const
    {
        std::vector<Op> texts;
        for (const Op& op : rec->m_ops)
            if (op.m_kind == Op::Text)
                texts.push_back(op);
        return texts;
    }
    const Op* FindText(const QString& text) const
    {
        for (const Op& op : rec->m_ops)
            if (op.m_kind == Op::Text && op.m_strText == text)
                return &op;
        return nullptr;
    }
    std::vector<Op> Lines() const
    {
        std::vector<Op> lines;
        for (const Op& op : rec->m_ops)
            if (op.m_kind == Op::Line)
                lines.push_back(op);
        return lines;
    }
    // The width of a text in a style on the output device.
    int Width(const QString& text, int style = 0) { return dt().GetTextExtent(text, -1, style).cx; }
    int LineHeight() { return dt().GetLineY(1) - dt().GetLineY(0); }

    CExportHost host;
    ScopedDocumentHost scope{host};
    QTemporaryDir dir;
    CQuorvelDoc doc;
    std::unique_ptr<CQuorvelView> view;
    std::unique_ptr<CLayoutContext> own;
    CLayoutContext* lc = nullptr;
    CRecordingBackend* rec = nullptr;
};

const QByteArray kAuctionBoard = R"([Event "Fixture"]
[Board "7"]
[West "Podgor"]
[North ""]
[East ""]
[South ""]
[Dealer "E"]
[Vulnerable "NS"]
[Deal "N:.63.AKQ987.A9732 A8654.KQ5.T.QJT6 J973.J98742.3.K4 KQT2.AT.J6542.85"]
[Declarer "S"]
[Contract "5HX"]
[Auction "E"]
1nt 2c =1= X AP
[Note "1:Landy, both majors"]
)";

// Dealer West, the lead from North, a heart led and followed, a discard, a
// "+" in the third trick.
const QByteArray kPlayBoard = R"([Event "Fixture"]
[Board "3"]
[Dealer "W"]
[Vulnerable "None"]
[Deal "N:.63.AKQ987.A9732 A8654.KQ5.T.QJT6 J973.J98742.3.K4 KQT2.AT.J6542.85"]
[Declarer "W"]
[Contract "4S"]
[Auction "W"]
1S Pass 4S AP
[Play "N"]
H6 =1= HK H2 HA
C5 C2 D4 C4
SK + - -
[Note "1:top of nothing"]
)";

} // namespace

// ---- Text forms ----

TEST_F(TextRenderersTest, CallAndContractTexts)
{
    Open(kAuctionBoard);
    struct Case {
        const char* call;
        const char* declarer;
        bool shortForm;
        const char16_t* text;
        int suitPos;
    };
    const Case cases[] = {
        {"4SX", "S", false, u"4 S\u00D7 by South", 2},
        {"2hxx", "w", false, u"2 H\u00D7\u00D7 by West", 2},
        {"3NT", "E", true, u"3 NT E", -1},
        {"3N", "N", true, u"3 NT N", -1},
        {"6C", "", false, u"6 C", 2},
        {"1D", "?", false, u"1 D", 2},
        {"5H", "Q", false, u"5 H Q", 2},
        {"pass", "S", false, u"Pass by South", -1},
        {"n p", "", false, u"NP", -1},
        {"np", "", false, u"NP", -1},
        {"", "S", false, u"", -1},
        {"?", "S", false, u"", -1},
        {"#", "N", false, u"", -1},
    };
    for (const Case& c : cases) {
        QString text;
        int pos = 99;
        view->FormatCall(text, &pos, QString::fromLatin1(c.call), QString::fromLatin1(c.declarer), c.shortForm);
        EXPECT_EQ(text, QString::fromUtf16(c.text)) << c.call;
        EXPECT_EQ(pos, c.suitPos) << c.call;
    }
    QString contract;
    view->FormatContract(contract);
    EXPECT_EQ(contract, QString::fromUtf16(u"5 H\u00D7 by South"));
    // Translations reach the texts.
    CTranslate::GetTranslate().SetTranslation(QStringLiteral("by"), QStringLiteral("door"));
    view->FormatContract(contract);
    CTranslate::GetTranslate().ClearTranslations();
    EXPECT_EQ(contract, QString::fromUtf16(u"5 H\u00D7 door South"));
}

TEST_F(TextRenderersTest, NoteAndCardTexts)
{
    Open(kAuctionBoard);
    const std::pair<const char*, const char*> notes[] = {
        {"1:Strong", "    1. Strong"},
        {"12:  two words  ", "    12. two words"},
        // Note numbers saturate instead of wrapping to a small or negative one.
        {"99999999999999999999:big", "    2147483647. big"},
        {"0:zero", "0:zero"},
        {"x:1", "x:1"},
        {"3 no colon", "3 no colon"},
        {"", ""},
    };
    for (const auto& [in, out] : notes)
        EXPECT_EQ(CQuorvelView::FormatNoteText(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;

    const std::pair<const char*, const char*> cards[] = {
        {"ST", "S 10"}, {"hq", "h Q"}, {"DA", "D A"}, {"C", "C -"}, {"C4", "C 4"}, {"+", ""}, {"", ""}, {"X9", ""},
    };
    for (const auto& [in, out] : cards) {
        bool noSuit = true;
        EXPECT_EQ(view->FormatCardText(QString::fromLatin1(in), &noSuit), QString::fromLatin1(out)) << in;
        EXPECT_EQ(noSuit, QString::fromLatin1(out).isEmpty()) << in;
    }
}

TEST_F(TextRenderersTest, BoardNumberDealerAndVulnerabilityInEveryStyle)
{
    Open(kAuctionBoard);
    struct Case {
        int style;
        const char* board;
        bool spell;
        const char* text;
    };
    const Case cases[] = {
        {18, "12345", false, "1234"},
        {18, "00123", false, "123"},
        {18, "0007", false, "0007"},
        {18, "99999999999999999999", false, "9999"},
        {18, "7", false, "7"},
        {20, "6", true, "Six"},
        {20, "9", true, "Nine"},
        {20, "12345", true, "1234"},
        {20, "6", false, "Board 6"},
        {1, "12345", true, "Board 12345"},
        {4, "7", false, "Board 7"},
        {60, "", false, ""},
    };
    for (const Case& c : cases) {
        doc.m_nLayoutKind = c.style;
        doc.m_pCurGame->SetTagValue(TAG_BOARD, QString::fromLatin1(c.board), true);
        EXPECT_EQ(view->FormatBoardNumber(c.spell), QString::fromLatin1(c.text)) << c.style << " " << c.board;
    }
    doc.m_nLayoutKind = 1;
    EXPECT_EQ(view->FormatDealer(), QStringLiteral("East Deals"));
    EXPECT_EQ(view->FormatVulnerability(), QStringLiteral("N-S Vul"));
    doc.m_nLayoutKind = 18;
    EXPECT_EQ(view->FormatDealer(), QStringLiteral("E Deals"));
    doc.m_pCurGame->SetTagValue(TAG_DEALER, QStringLiteral("?"), true);
    doc.m_pCurGame->SetTagValue(TAG_VULNERABLE, QStringLiteral("sometimes"), true);
    EXPECT_EQ(view->FormatDealer(), QString());
    EXPECT_EQ(view->FormatVulnerability(), QString());
}

// ---- The auction block ----

// A block that draws nothing takes the columns measured before it, at
// another x, when its font is the one they were measured in; in any other
// font it measures its own. Either way it lays out what a block measuring
// its own columns does: the same size, every object in the same place.
TEST_F(TextRenderersTest, AuctionBlockFromMeasuredColumnsMatchesItsOwnMeasure)
{
    Open(kAuctionBoard);
    Prepare();
    CFontSpec& base = doc.m_fonts[CFontSpec::SLOT_DIAGRAM];
    CFontSpec other = base;
    other.SetOwner(nullptr);
    auto rects = [&] {
        std::vector<CRect> all;
        std::function<void(const CBVObject&)> walk = [&](const CBVObject& object) {
            all.push_back(object.m_rect);
            for (int c = 0; c < object.GetChildCount(); ++c)
                walk(object.GetChild(c));
        };
        walk(Section(SECTION_AUCTION));
        return all;
    };
    const struct
    {
        const char* name;
        int measureX;
        int layoutX;
        // Between the measure and the layout.
        std::function<void()> change;
    } cases[] = {
        {"same place", 100, 100, [] {}},
        {"moved right", 0, 731, [] {}},
        {"moved left", 900, 40, [] {}},
        {"the measured font made smaller", 0, 300, [&] { base.Set(base.GetFaceName(), 8, base.GetWeight(), base.GetStyle()); }},
        {"another font of the same size", 0, 300, [&] {
             other.Set(QStringLiteral("Courier New"), (base.GetSize() + 5) / 10, base.GetWeight(), base.GetStyle());
             dt().SetFontSpec(&other);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        base.Set(base.GetFaceName(), 12, base.GetWeight(), base.GetStyle());
        dt().SetFontSpec(&base);
        dt().PushOutput(false);
        CQuorvelView::CAuctionTexts texts;
        ASSERT_TRUE(view->GetAuctionTexts(texts));
        CQuorvelView::CAuctionColumns columns;
        view->MeasureAuctionReach(*lc, c.measureX, 200, texts, &columns);
        c.change();
        CSize taken;
        view->LayoutAuctionBlock(taken, true, *lc, c.layoutX, 200, &texts, &columns);
        const std::vector<CRect> placed = rects();
        CSize own;
        view->LayoutAuctionBlock(own, true, *lc, c.layoutX, 200, &texts);
        EXPECT_EQ(taken, own);
        EXPECT_EQ(placed, rects());
        dt().PopOutput();
    }
    base.Set(base.GetFaceName(), 12, base.GetWeight(), base.GetStyle());
}

TEST_F(TextRenderersTest, AuctionBlockDealerEastWithNamesNotesAndAllPass)
{
    Open(kAuctionBoard);
    Prepare();
    const int startLine = dt().m_nLine;
    CSize measured;
    view->LayoutAuctionBlock(measured, false, *lc, 100, 200);
    EXPECT_TRUE(rec->m_ops.empty());
    EXPECT_EQ(dt().m_nLine, startLine);
    CSize size;
    view->LayoutAuctionBlock(size, true, *lc, 100, 200);
    EXPECT_EQ(size.cx, measured.cx);
    EXPECT_EQ(size.cy, measured.cy);

    const Op* west = FindText(QStringLiteral("West"));
    const Op* north = FindText(QStringLiteral("North"));
    const Op* east = FindText(QStringLiteral("East"));
    const Op* south = FindText(QStringLiteral("South"));
    ASSERT_TRUE(west && north && east && south);
    EXPECT_EQ(west->m_positions[0].x, 100);
    // A name exists: the header is upright, the name italic on the next line.
    EXPECT_EQ(west->m_positions[1].x - west->m_positions[0].x, dt().GetCharWidth(u'W', 0, CDrawText::DEV_OUTPUT));
    const Op* name = FindText(QStringLiteral("Podgor"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->m_positions[1].x - name->m_positions[0].x,
              dt().GetCharWidth(u'P', CDrawText::STYLE_ITALIC, CDrawText::DEV_OUTPUT));
    const int ascent = dt().GetOutputMetrics().tmAscent;
    const int line = LineHeight();
    EXPECT_EQ(west->m_positions[0].y, 200 + ascent);
    EXPECT_EQ(name->m_positions[0].y, 200 + line + ascent);
    // Five em wide columns at least (12 points at 600 dpi).
    EXPECT_EQ(north->m_positions[0].x - west->m_positions[0].x, 500);

    // Dealer East: the first call in the third column, two empty cells before it.
    std::vector<Op> texts = Texts();
    auto at = [&](const QString& text) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (texts[i].m_strText == text && texts[i].m_positions[0].y > 200 + line + ascent)
                return static_cast<int>(i);
        return -1;
    };
    const int one = at(QStringLiteral("1"));
    ASSERT_GE(one, 0);
    EXPECT_EQ(texts[one].m_positions[0].x, east->m_positions[0].x);
    EXPECT_EQ(texts[one].m_positions[0].y, 200 + 2 * line + ascent);
    // 1nt: the level, the separator, the translated NT and no suit symbol.
    ASSERT_GT(texts.size(), static_cast<std::size_t>(one + 2));
    EXPECT_EQ(texts[one + 1].m_strText, QStringLiteral(" "));
    EXPECT_EQ(texts[one + 2].m_strText, QStringLiteral("NT"));
    // 2c: a club symbol after the separator, then the raised note reference.
    const int two = at(QStringLiteral("2"));
    ASSERT_GE(two, 0);
    EXPECT_EQ(texts[two].m_positions[0].x, south->m_positions[0].x);
    const Op& club = texts[two + 2];
    EXPECT_NE(club.m_strText, QStringLiteral("C"));
    const Op& reference = texts[two + 3];
    EXPECT_EQ(reference.m_strText, QStringLiteral("1"));
    EXPECT_LT(reference.m_nEm, texts[two].m_nEm);
    EXPECT_LT(reference.m_positions[0].y, texts[two].m_positions[0].y);
    EXPECT_GE(reference.m_positions[0].x, club.m_positions[0].x + 1);
    // X on the next row in the West column, AP as one "All pass" cell.
    const Op* dbl = FindText(QStringLiteral("Dbl"));
    const Op* allPass = FindText(QStringLiteral("All pass"));
    ASSERT_TRUE(dbl && allPass);
    EXPECT_EQ(dbl->m_positions[0].x, 100);
    EXPECT_EQ(dbl->m_positions[0].y, 200 + 3 * line + ascent);
    EXPECT_EQ(allPass->m_positions[0].x, north->m_positions[0].x);

    // The note follows under the calls.
    bool note = false;
    for (const Op& op : texts)
        note = note || (op.m_strText.contains(QStringLiteral("Landy")) && op.m_positions[0].y > 200 + 4 * line);
    EXPECT_TRUE(note);

    // Objects: header, name line, four calls by token index, the note.
    CBVObject& auction = Section(SECTION_AUCTION);
    CBVObject& calls = auction.GetChild(2);
    ASSERT_EQ(calls.GetChildCount(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(calls.GetChild(k).m_nId, CBVObject::ID_CALL);
        EXPECT_EQ(calls.GetChild(k).m_nItemIndex, k);
        EXPECT_STREQ(calls.GetChild(k).m_pszType, "Call");
    }
    EXPECT_EQ(calls.GetChild(0).m_rect.left, east->m_positions[0].x);
    ASSERT_EQ(auction.GetChild(1).GetChildCount(), 4);
    EXPECT_STREQ(auction.GetChild(1).GetChild(0).m_pszType, "Name");
    EXPECT_EQ(auction.GetChild(1).GetChild(0).m_rect.Width(), Width(QStringLiteral("Podgor"), CDrawText::STYLE_ITALIC));
    EXPECT_EQ(auction.GetChild(1).GetChild(1).m_rect.Width(), 0);
    ASSERT_EQ(auction.GetChildCount(), 4);
    EXPECT_EQ(auction.GetChild(3).m_nId, CBVObject::ID_NOTE);
    EXPECT_EQ(auction.m_rect.bottom, 200 + size.cy);
    EXPECT_GE(auction.m_rect.bottom, auction.GetChild(3).m_rect.bottom);
}

// A note laid out before is laid out again when its text has changed in
// any part that shows (its number, its words), and drawn as the new text;
// blanks the shown text trims away change nothing.
TEST_F(TextRenderersTest, NoteTextChangedSinceItsLayoutIsLaidOutAgain)
{
    Open(kAuctionBoard);
    Prepare();
    CNote* note = doc.m_pCurGame->GetNote(TAG_AUCTION, 0);
    ASSERT_NE(note, nullptr);
    const struct
    {
        const char* text;
        const char* shown;
    } cases[] = {
        {"1:Landy, both majors", "    1. Landy, both majors"},
        {"2:Landy, both majors", "    2. Landy, both majors"},
        {"21:Landy, both majors", "    21. Landy, both majors"},
        {"12:Landy, both majors", "    12. Landy, both majors"},
        {"12:Landy, both minors", "    12. Landy, both minors"},
        {"12: Landy, both minors  ", "    12. Landy, both minors"},
        {"12:Landy", "    12. Landy"},
        {"12:", "    12. "},
        {"12 Landy", "12 Landy"},
        {"Landy, both majors", "Landy, both majors"},
        {"1:Landy, both majors", "    1. Landy, both majors"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        note->m_strText = QString::fromLatin1(c.text);
        rec->m_ops.clear();
        CSize size;
        view->LayoutAuctionBlock(size, true, *lc, 100, 200);
        EXPECT_EQ(note->m_layout.m_strText, QString::fromLatin1(c.shown));
        QString drawn;
        for (const Op& op : Texts()) {
            if (op.m_positions[0].y > Section(SECTION_AUCTION).GetChild(2).m_rect.bottom)
                drawn += op.m_strText;
        }
        EXPECT_EQ(drawn, QString::fromLatin1(c.shown));
    }
}

TEST_F(TextRenderersTest, AuctionWithoutNamesHasAnItalicHeaderAndNoNameLine)
{
    Open(kPlayBoard);
    Prepare();
    CSize size;
    view->LayoutAuctionBlock(size, true, *lc, 0, 0);
    const Op* west = FindText(QStringLiteral("West"));
    ASSERT_NE(west, nullptr);
    EXPECT_EQ(west->m_positions[1].x - west->m_positions[0].x,
              dt().GetCharWidth(u'W', CDrawText::STYLE_ITALIC, CDrawText::DEV_OUTPUT));
    EXPECT_EQ(Section(SECTION_AUCTION).GetChild(1).GetChildCount(), 0);
    // Dealer West: 1S in the first column of the second line; four calls fill
    // the row, so the block ends right after it.
    const Op* one = FindText(QStringLiteral("1"));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->m_positions[0].x, 0);
    EXPECT_EQ(size.cy, 2 * LineHeight());
    // An empty auction lays out nothing.
    doc.m_pCurGame->ClearAuction();
    rec->m_ops.clear();
    view->LayoutAuctionBlock(size, true, *lc, 0, 0);
    EXPECT_EQ(size.cx, 0);
    EXPECT_TRUE(rec->m_ops.empty());
}

// ---- The play record ----

TEST_F(TextRenderersTest, PlayByPositionOmitsFollowedSuitsStopsAtPlusAndUnderlinesWinners)
{
    Open(kPlayBoard);
    Prepare();
    int widths[5] = {};
    CSize measured;
    view->LayoutPlay(measured, false, *lc, 0, 0, widths);
    EXPECT_TRUE(rec->m_ops.empty());
    EXPECT_GE(widths[1], 400);
    CSize size;
    int drawWidths[5] = {};
    view->LayoutPlay(size, true, *lc, 0, 0, drawWidths);
    EXPECT_EQ(size.cx, measured.cx);
    EXPECT_EQ(size.cy, measured.cy);
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(drawWidths[c], widths[c]) << c;

    const int line = LineHeight();
    const int ascent = dt().GetOutputMetrics().tmAscent;
    auto row = [&](int r) {
        std::vector<Op> ops;
        for (const Op& op : Texts())
            if (op.m_positions[0].y == r * line + ascent)
                ops.push_back(op);
        return ops;
    };
    std::vector<Op> header = row(0);
    ASSERT_EQ(header.size(), 5u);
    EXPECT_EQ(header[0].m_strText, QStringLiteral("Trick"));
    EXPECT_EQ(header[1].m_strText, QStringLiteral("Lead"));
    EXPECT_EQ(header[4].m_strText, QStringLiteral("4th"));

    // Trick 1, led by North: H6 (red heart), K, 2, A without their suit.
    std::vector<Op> one = row(1);
    ASSERT_GE(one.size(), 5u);
    EXPECT_EQ(one[0].m_strText, QStringLiteral("1. N"));
    EXPECT_EQ(one[1].m_color, kRed);        // the heart symbol
    EXPECT_EQ(one[1].m_positions[0].x, widths[0]);
    QStringList rest;
    for (std::size_t i = 2; i < one.size(); ++i)
        if (one[i].m_strText != QStringLiteral(" ") && one[i].m_nEm == one[0].m_nEm)
            rest += one[i].m_strText;
    EXPECT_EQ(rest, (QStringList{QStringLiteral("6"), QStringLiteral("K"), QStringLiteral("2"), QStringLiteral("A")}));
    // Trick 2, led by West (the winner): C4 first, then 5 and 2 of clubs,
    // then the diamond discard with its symbol.
    std::vector<Op> two = row(2);
    ASSERT_FALSE(two.empty());
    EXPECT_EQ(two[0].m_strText, QStringLiteral("2. W"));
    int symbols = 0;
    for (const Op& op : two)
        symbols += op.m_strText.size() == 1 && !op.m_strText[0].isLetterOrNumber() && op.m_strText != u" " ? 1 : 0;
    EXPECT_EQ(symbols, 2);      // the club led and the diamond discard
    // Trick 3: SK, then "+" shows as "?" and ends the row.
    std::vector<Op> three = row(3);
    ASSERT_FALSE(three.empty());
    EXPECT_EQ(three.back().m_strText, QStringLiteral("?"));

    // Winners underlined: West's ace in trick 1, North's five in trick 2.
    const std::vector<Op> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    const int fourth = widths[0] + widths[1] + widths[2] + widths[3];
    EXPECT_EQ(lines[0].m_rect.left, fourth);
    EXPECT_GT(lines[0].m_rect.top, line + ascent);
    EXPECT_LT(lines[0].m_rect.top, 2 * line);
    EXPECT_EQ(lines[1].m_rect.left, widths[0] + widths[1]);
    EXPECT_EQ(lines[0].m_pen.m_nWidth, 2);      // 1/300 inch at 600 dpi

    // Played cards are objects by token index: trick 2 starts with West's (7).
    CBVObject& cards = Section(SECTION_PLAY).GetChild(1);
    ASSERT_EQ(cards.GetChildCount(), 4 + 4 + 2);
    EXPECT_EQ(cards.GetChild(4).m_nItemIndex, 7);
    EXPECT_EQ(cards.GetChild(4).m_nId, CBVObject::ID_PLAY_CARD);
    EXPECT_EQ(cards.GetChild(9).m_nItemIndex, 9);
    // The note of the lead follows the record.
    bool note = false;
    for (const Op& op : Texts())
        note = note || op.m_strText.contains(QStringLiteral("nothing"));
    EXPECT_TRUE(note);
}

// Pagination lays boards out without drawing anything: the blocks' sizes,
// column widths and the objects of their calls and cards come out as a
// drawing pass makes them.
TEST_F(TextRenderersTest, PassThatDrawsNothingLaysOutAsADrawingPass)
{
    struct Case {
        const QByteArray& pbn;
        bool bySeat;
        int section;
        int cells;      // the child of the section that holds the cells
    };
    const Case cases[] = {
        {kPlayBoard, false, SECTION_PLAY, 1},
        {kPlayBoard, true, SECTION_PLAY, 1},
        {kAuctionBoard, false, SECTION_AUCTION, 2},
    };
    struct CLaidOut {
        CSize size;
        std::vector<int> widths;
        std::vector<std::tuple<int, int, int, int, int, int>> cells;    // id, token, rectangle
        bool operator==(const CLaidOut&) const = default;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bySeat ? "by seat" : c.section == SECTION_PLAY ? "by position" : "auction");
        Open(c.pbn);
        if (c.bySeat)
            doc.m_dwOptions |= QVO_PBNPLAY;
        else
            doc.m_dwOptions &= ~QVO_PBNPLAY;
        Prepare();
        auto layOut = [&](bool quiet) {
            rec->m_ops.clear();
            if (quiet)
                dt().PushOutput(false);
            CLaidOut laid;
            int widths[5] = {};
            if (c.section == SECTION_PLAY)
                view->LayoutPlay(laid.size, true, *lc, 40, 60, widths);
            else
                view->LayoutAuctionBlock(laid.size, true, *lc, 40, 60);
            if (quiet)
                dt().PopOutput();
            laid.widths.assign(std::begin(widths), std::end(widths));
            const CBVObject& cells = Section(c.section).GetChild(c.cells);
            for (int i = 0; i < cells.GetChildCount(); ++i) {
                const CBVObject& cell = cells.GetChild(i);
                laid.cells.emplace_back(cell.m_nId, cell.m_nItemIndex, cell.m_rect.left, cell.m_rect.top,
                                        cell.m_rect.right, cell.m_rect.bottom);
            }
            return laid;
        };
        const CLaidOut quiet = layOut(true);
        EXPECT_TRUE(rec->m_ops.empty());
        const CLaidOut drawn = layOut(false);
        EXPECT_FALSE(rec->m_ops.empty());
        EXPECT_FALSE(drawn.cells.empty());
        EXPECT_GT(drawn.size.cx, 0);
        EXPECT_TRUE(quiet == drawn);
    }
}

TEST_F(TextRenderersTest, PlayBySeatKeepsCardsInTheirSeatsColumns)
{
    Open(kPlayBoard);
    doc.m_dwOptions |= QVO_PBNPLAY;
    Prepare();
    CSize size;
    int widths[5] = {};
    view->LayoutPlay(size, true, *lc, 0, 0, widths);
    const int line = LineHeight();
    const int ascent = dt().GetOutputMetrics().tmAscent;
    std::vector<Op> header;
    std::vector<Op> three;
    for (const Op& op : Texts()) {
        if (op.m_positions[0].y == ascent)
            header.push_back(op);
        if (op.m_positions[0].y == 3 * line + ascent)
            three.push_back(op);
    }
    ASSERT_EQ(header.size(), 5u);
    EXPECT_EQ(header[1].m_strText, QStringLiteral("North"));
    EXPECT_EQ(header[4].m_strText, QStringLiteral("West"));
    // Trick 2 (led by West): West's C4 stands in the West column, with its suit.
    CBVObject& cards = Section(SECTION_PLAY).GetChild(1);
    ASSERT_EQ(cards.GetChildCount(), 12);
    EXPECT_EQ(cards.GetChild(7).m_nItemIndex, 7);
    EXPECT_EQ(cards.GetChild(7).m_rect.left, widths[0] + widths[1] + widths[2] + widths[3]);
    // "+" shows "?" in East's column and the row goes on.
    int question = -1;
    for (std::size_t i = 0; i < three.size(); ++i)
        if (three[i].m_strText == u"?")
            question = static_cast<int>(i);
    ASSERT_GE(question, 0);
    EXPECT_EQ(three[question].m_positions[0].x, widths[0] + widths[1]);
    EXPECT_EQ(three.back().m_strText, QStringLiteral("-"));
    EXPECT_EQ(three.back().m_positions[0].x, widths[0] + widths[1] + widths[2] + widths[3]);
}

TEST_F(TextRenderersTest, OpeningLeadLineOnlyWhenTheRecordIsNotShown)
{
    Open(kPlayBoard);
    Prepare();
    CSize size;
    view->LayoutOpeningLead(size, *lc, 50, 60);
    EXPECT_EQ(size.cx, 0);
    EXPECT_TRUE(rec->m_ops.empty());
    doc.m_pCurGame->m_dwFlags &= ~QVF_SHOW_PLAY;
    view->LayoutOpeningLead(size, *lc, 50, 60);
    const std::vector<Op> texts = Texts();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0].m_strText, QStringLiteral("Lead: "));
    EXPECT_EQ(texts[0].m_positions[0].x, 50);
    EXPECT_EQ(texts[1].m_color, kRed);
    EXPECT_EQ(texts[1].m_positions[0].x, 50 + Width(QStringLiteral("Lead: ")));
    bool note = false;
    for (const Op& op : texts)
        note = note || op.m_strText.contains(QStringLiteral("nothing"));
    EXPECT_TRUE(note);
    EXPECT_GE(size.cy, 2 * LineHeight());
    ASSERT_EQ(Section(SECTION_PLAY).GetChild(0).GetChildCount(), 1);
    EXPECT_EQ(Section(SECTION_PLAY).GetChild(0).GetChild(0).m_nItemIndex, 0);
    // Without colour on the printer the heart is not red.
    view->m_bColor[CQuorvelView::OUTPUT_PRINTER] = false;
    rec->m_ops.clear();
    view->LayoutOpeningLead(size, *lc, 50, 60);
    ASSERT_GE(Texts().size(), 2u);
    EXPECT_NE(Texts()[1].m_color, kRed);
}

// ---- Board header ----

TEST_F(TextRenderersTest, BoardHeaderInEveryStyle)
{
    Open(kAuctionBoard);
    Prepare();
    const int line = LineHeight();
    const int ascent = dt().GetOutputMetrics().tmAscent;
    const int right = lc->m_ptDeviceBottomRight.x;
    CBVObject header;
    CSize size;

    // Ordinary styles: the number bold italic, then dealer and vulnerability.
    doc.m_nLayoutKind = 1;
    view->LayoutBoardHeader(size, true, *lc, 10, 20, header, 0);
    std::vector<Op> texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].m_strText, QStringLiteral("Board 7"));
    EXPECT_EQ(texts[0].m_positions[1].x - texts[0].m_positions[0].x,
              dt().GetCharWidth(u'B', CDrawText::STYLE_BOLD | CDrawText::STYLE_ITALIC, CDrawText::DEV_OUTPUT));
    EXPECT_EQ(texts[1].m_strText, QStringLiteral("East Deals"));
    EXPECT_EQ(texts[1].m_positions[0].y, 20 + line + ascent);
    EXPECT_EQ(texts[2].m_strText, QStringLiteral("N-S Vul"));
    EXPECT_EQ(header.m_rect.left, 10);
    EXPECT_EQ(header.m_rect.top, 20);
    EXPECT_EQ(size.cy, 3 * line);
    EXPECT_EQ(size.cx, std::max({Width(QStringLiteral("Board 7"), CDrawText::STYLE_BOLD | CDrawText::STYLE_ITALIC),
                                 Width(QStringLiteral("East Deals")), Width(QStringLiteral("N-S Vul"))}));
    // Measuring draws nothing and gives the same size.
    rec->m_ops.clear();
    CSize measured;
    view->LayoutBoardHeader(measured, false, *lc, 10, 20, header, 0);
    EXPECT_TRUE(rec->m_ops.empty());
    EXPECT_EQ(measured.cx, size.cx);
    EXPECT_EQ(measured.cy, size.cy);

    // Hand-record style: 12345 shows 1234, twice the size, right-aligned.
    doc.m_nLayoutKind = 18;
    doc.m_pCurGame->SetTagValue(TAG_BOARD, QStringLiteral("12345"), true);
    rec->m_ops.clear();
    view->LayoutBoardHeader(size, true, *lc, 10, 20, header, 0);
    const Op* number = FindText(QStringLiteral("1234"));
    const Op* dealer = FindText(QStringLiteral("E Deals"));
    const Op* vul = FindText(QStringLiteral("N-S Vul"));
    ASSERT_TRUE(number && dealer && vul);
    EXPECT_GT(number->m_nEm, dealer->m_nEm * 2);
    EXPECT_LT(number->m_positions[0].x, right);
    EXPECT_GT(number->m_positions[0].x, right - 4 * Width(QStringLiteral("1234")));
    EXPECT_EQ(dealer->m_positions[0].x, 10);
    EXPECT_GT(vul->m_positions[0].y, dealer->m_positions[0].y);
    EXPECT_EQ(header.m_rect.right, number->m_positions[3].x + (header.m_rect.right - number->m_positions[3].x));
    EXPECT_GT(header.m_rect.right, number->m_positions[3].x);

    // 2-up board prep: 6 reads Six, twice, 11 lines apart, nothing else.
    doc.m_nLayoutKind = 20;
    doc.m_pCurGame->SetTagValue(TAG_BOARD, QStringLiteral("6"), true);
    rec->m_ops.clear();
    view->LayoutBoardHeader(size, true, *lc, 10, 20, header, 0);
    texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].m_strText, QStringLiteral("Six"));
    EXPECT_EQ(texts[1].m_strText, QStringLiteral("Six"));
    EXPECT_EQ(texts[0].m_positions[0].x, 10);
    EXPECT_EQ(texts[1].m_positions[0].y - texts[0].m_positions[0].y, 11 * line);

    // Curtain cards: the column's seat and the number, then the two texts on one line.
    doc.m_nLayoutKind = 60;
    rec->m_ops.clear();
    view->LayoutBoardHeader(size, true, *lc, 10, 20, header, 2);
    texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].m_strText, QStringLiteral("South - Board 6"));
    EXPECT_EQ(texts[1].m_positions[0].y, texts[2].m_positions[0].y);
    EXPECT_GT(texts[2].m_positions[0].x, texts[1].m_positions[0].x + Width(QStringLiteral("East Deals")) / 2);
    EXPECT_EQ(size.cy, 2 * line);

    // Board labels off: no header; 2 hides it on a partial deal outside style 18.
    doc.m_nLayoutKind = 1;
    doc.m_nShowBoardLabels = 0;
    rec->m_ops.clear();
    view->LayoutBoardHeader(size, true, *lc, 10, 20, header, 0);
    EXPECT_TRUE(rec->m_ops.empty());
    EXPECT_EQ(size.cy, 0);
    doc.m_nShowBoardLabels = 2;
    doc.m_pCurGame->SetTagValue(TAG_DEAL, QStringLiteral("N:AK.. ... ... ..."), true);
    view->LayoutBoardHeader(size, true, *lc, 10, 20, header, 0);
    EXPECT_TRUE(rec->m_ops.empty());
}

// A board's header texts are made once for its layout, whatever size the
// header is measured at. Another board, a change of its tags or of the
// style, or a new layout of the board after the phrases were translated,
// shows the texts as they now read.
TEST_F(TextRenderersTest, BoardHeaderTextsFollowTheBoardItsTagsAndTheStyle)
{
    const QByteArray twoBoards = kAuctionBoard + R"(
[Event "Fixture"]
[Board "8"]
[Dealer "S"]
[Vulnerable "EW"]
[Deal "N:.63.AKQ987.A9732 A8654.KQ5.T.QJT6 J973.J98742.3.K4 KQT2.AT.J6542.85"]
)";
    struct CClearTranslations
    {
        ~CClearTranslations() { CTranslate::GetTranslate().ClearTranslations(); }
    } clearTranslations;
    const struct
    {
        const char* name;
        std::function<void()> change;
        std::vector<QString> texts;
    } cases[] = {
        {"nothing", [] {}, {QStringLiteral("Board 7"), QStringLiteral("East Deals"), QStringLiteral("N-S Vul")}},
        {"another board", [&] {
             doc.m_nCurGame = 1;
             doc.m_pCurGame = doc.GetGame(1);
         }, {QStringLiteral("Board 8"), QStringLiteral("South Deals"), QStringLiteral("E-W Vul")}},
        {"its tags changed", [&] {
             doc.m_pCurGame->SetTagValue(TAG_BOARD, QStringLiteral("12"), true);
             doc.m_pCurGame->SetTagValue(TAG_DEALER, QStringLiteral("W"), true);
             doc.m_pCurGame->SetTagValue(TAG_VULNERABLE, QStringLiteral("All"), true);
         }, {QStringLiteral("Board 12"), QStringLiteral("West Deals"), QStringLiteral("Both Vul")}},
        {"the hand-record style", [&] { doc.m_nLayoutKind = 18; }, {QStringLiteral("7"), QStringLiteral("E Deals"), QStringLiteral("N-S Vul")}},
        {"phrases translated, the board laid out anew", [&] {
             CTranslate::GetTranslate().SetTranslation(QStringLiteral("Board %"), QStringLiteral("Donne %"));
             view->LayoutBoard(*lc);
         }, {QStringLiteral("Donne 7"), QStringLiteral("East Deals"), QStringLiteral("N-S Vul")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(twoBoards);
        doc.m_nLayoutKind = 1;
        Prepare();
        CBVObject header;
        CSize size;
        view->LayoutBoardHeader(size, false, *lc, 10, 20, header, 0);
        c.change();
        rec->m_ops.clear();
        view->LayoutBoardHeader(size, true, *lc, 10, 20, header, 0);
        std::vector<QString> drawn;
        for (const Op& op : Texts())
            drawn.push_back(op.m_strText);
        EXPECT_EQ(drawn, c.texts);
        CTranslate::GetTranslate().ClearTranslations();
    }
}

// The hand-record header stacks the vulnerability one ascent of the small
// font below the dealer, whichever font was measured last (the big number's
// metrics must not leak into the small lines).
TEST_F(TextRenderersTest, HandRecordHeaderStacksItsSmallLinesByTheirOwnAscent)
{
    struct CCase
    {
        int kind;
        int dpi;
        double zoom;
        const char* board;
    };
    const CCase cases[] = {
        {CDrawText::RENDER_PRINTER, 600, 1.0, "12"},
        {CDrawText::RENDER_SCREEN, 96, 1.5, "12"},
        {CDrawText::RENDER_PRINTER, 600, 1.0, ""},
    };
    Open(kAuctionBoard);
    doc.m_nLayoutKind = 18;
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "dpi " << c.dpi << " board \"" << c.board << "\"");
        Prepare(c.kind, c.dpi, c.zoom);
        doc.m_pCurGame->SetTagValue(TAG_BOARD, QString::fromLatin1(c.board), true);
        CBVObject header;
        CSize size;
        const int top = 20;
        view->LayoutBoardHeader(size, true, *lc, 10, top, header, 0);
        const Op* dealer = FindText(QStringLiteral("E Deals"));
        const Op* vul = FindText(QStringLiteral("N-S Vul"));
        ASSERT_TRUE(dealer && vul);
        ASSERT_EQ(dealer->m_nEm, vul->m_nEm);
        // Both are drawn from their tops: the dealer's baseline lies one
        // small ascent below the header's top, the vulnerability's one more.
        const int smallAscent = dealer->m_positions[0].y - top;
        EXPECT_GT(smallAscent, 0);
        EXPECT_EQ(vul->m_positions[0].y - dealer->m_positions[0].y, smallAscent);
    }
}

// ---- Sections and markers ----

TEST_F(TextRenderersTest, SectionQueries)
{
    Open(kPlayBoard);
    EXPECT_EQ(CQuorvelView::GetSectionName(QVF_SHOW_AUCTION_COMMENTARY), QStringLiteral("Auction Commentary"));
    EXPECT_EQ(CQuorvelView::GetSectionName(QVF_SHOW_PLAY), QStringLiteral("Play"));
    EXPECT_EQ(CQuorvelView::GetSectionName(0x400), QStringLiteral("Event"));
    EXPECT_EQ(view->GetSectionFontIndex(SECTION_FINAL_COMMENTARY), CFontSpec::SLOT_COMMENTARY);
    EXPECT_EQ(view->GetSectionFontIndex(SECTION_EVENT), CFontSpec::SLOT_EVENT);
    EXPECT_EQ(view->GetSectionFontIndex(42), CFontSpec::SLOT_DIAGRAM);
    doc.m_pCurGame->m_dwFlags |= QVF_PRE_FINAL_COMMENTARY;
    EXPECT_EQ(view->GetSectionFontIndex(SECTION_FINAL_COMMENTARY), CFontSpec::SLOT_FIXEDPITCH);
    doc.m_pCurGame->m_dwFlags &= ~QVF_PRE_FINAL_COMMENTARY;
    doc.m_dwOptions |= QVO_PREALL;
    EXPECT_EQ(view->GetSectionFontIndex(SECTION_EVENT_COMMENTARY), CFontSpec::SLOT_FIXEDPITCH);
    EXPECT_EQ(view->GetSectionFontIndex(SECTION_AUCTION), CFontSpec::SLOT_DIAGRAM);
    doc.m_dwOptions &= ~QVO_PREALL;

    CPBNGame& game = *doc.m_pCurGame;
    EXPECT_TRUE(view->SectionHasContent(nullptr, QVF_SHOW_PLAY));
    EXPECT_TRUE(view->SectionHasContent(&game, QVF_SHOW_PLAY));
    EXPECT_TRUE(view->SectionHasContent(&game, QVF_SHOW_AUCTION));
    EXPECT_FALSE(view->SectionHasContent(&game, QVF_SHOW_RESULTS));
    game.SetTagValue(TAG_RESULT, QStringLiteral("10"), true);
    EXPECT_TRUE(view->SectionHasContent(&game, QVF_SHOW_RESULTS));
    game.ClearPlay(false);
    EXPECT_FALSE(view->SectionHasContent(&game, QVF_SHOW_PLAY));
    game.ClearAuction();
    EXPECT_FALSE(view->SectionHasContent(&game, QVF_SHOW_AUCTION));
    EXPECT_TRUE(view->SectionHasContent(&game, QVF_SHOW_DIAGRAM));
    doc.m_nLayoutKind = 60;
    game.SetTagValue(TAG_DEAL, QString(), false);
    EXPECT_FALSE(view->SectionHasContent(&game, QVF_SHOW_DIAGRAM));
    EXPECT_TRUE(view->SectionHasContent(&game, QVF_SHOW_FINAL_COMMENTARY));
    EXPECT_TRUE(IsKnownValue(u"N"));
    EXPECT_FALSE(IsKnownValue(u"?"));
    EXPECT_FALSE(IsKnownValue(u"#"));
    EXPECT_FALSE(IsKnownValue(u""));
}

TEST_F(TextRenderersTest, ShowHideMarkersStackAndDrawTheirSigns)
{
    Open(kPlayBoard);
    Prepare(CDrawText::RENDER_SCREEN, 96, 1.0, true);
    CQuorvelView::CBoardData& data = *lc->GetSlotData(0);
    CPBNGame& game = *doc.m_pCurGame;
    game.m_dwFlags = QVF_SHOW_EVENT_COMMENTARY | QVF_SHOW_PLAY;

    // Two sections on the same line: one marker under the other, 2 pixels apart.
    EXPECT_TRUE(view->ShowHideMarker(*lc, 100, 50, QVF_SHOW_EVENT_COMMENTARY));
    EXPECT_FALSE(view->ShowHideMarker(*lc, 100, 50, QVF_SHOW_DIAGRAM_COMMENTARY));
    EXPECT_TRUE(view->ShowHideMarker(*lc, 100, 50, QVF_SHOW_PLAY));
    ASSERT_EQ(data.m_showHide.size(), 3u);
    EXPECT_EQ(data.m_showHide[0].m_rect, (CRect{88, 50, 97, 59}));
    EXPECT_EQ(data.m_showHide[1].m_rect, (CRect{88, 61, 97, 70}));
    EXPECT_EQ(data.m_showHide[2].m_rect, (CRect{88, 72, 97, 81}));
    // A section without content gets no marker and is not shown.
    game.ClearPlay(false);
    EXPECT_FALSE(view->ShowHideMarker(*lc, 100, 200, QVF_SHOW_PLAY));
    EXPECT_EQ(data.m_showHide.size(), 3u);
    EXPECT_EQ(view->FindShowHideAt(CRect{90, 65, 91, 66}, *lc), &data.m_showHide[1]);
    EXPECT_EQ(view->FindShowHideAt(CRect{0, 0, 10, 10}, *lc), nullptr);

    // Signs: a minus for shown sections, a plus for hidden ones, the arrow
    // at the shown section holding the caret.
    doc.m_selection.m_nSection = SECTION_EVENT_COMMENTARY;
    view->DrawShowHideMarkers(*lc);
    int rectangles = 0;
    for (const Op& op : rec->m_ops) {
        if (op.m_kind == Op::Rectangle) {
            ++rectangles;
            EXPECT_TRUE(op.m_brush.m_bNull);
            EXPECT_EQ(op.m_pen.m_color, 0x808080u);
        }
    }
    EXPECT_EQ(rectangles, 3);
    // Shown: a bar and the arrow's 3 strokes; hidden: 2 bars; shown: a bar.
    const std::vector<Op> lines = Lines();
    ASSERT_EQ(lines.size(), 1u + 3u + 2u + 1u);
    EXPECT_EQ(lines[0].m_rect, (CRect{90, 54, 95, 54}));
    EXPECT_EQ(lines[1].m_rect, (CRect{79, 54, 86, 54}));
    EXPECT_EQ(lines[5].m_rect, (CRect{92, 63, 92, 68}));    // the plus sign's upright

    // Off the current board, or printing, no markers; the bit still answers.
    data.m_showHide.clear();
    view->m_nCurrentSlot = -1;
    EXPECT_TRUE(view->ShowHideMarker(*lc, 100, 50, QVF_SHOW_EVENT_COMMENTARY));
    EXPECT_TRUE(data.m_showHide.empty());
    // Hand-record style: only the Diagram bit, its box 2 pixels lower.
    view->m_nCurrentSlot = 0;
    doc.m_nLayoutKind = 18;
    EXPECT_FALSE(view->ShowHideMarker(*lc, 100, 50, QVF_SHOW_EVENT_COMMENTARY));
    game.m_dwFlags |= QVF_SHOW_DIAGRAM;
    EXPECT_TRUE(view->ShowHideMarker(*lc, 100, 50, QVF_SHOW_DIAGRAM));
    ASSERT_EQ(data.m_showHide.size(), 1u);
    EXPECT_EQ(data.m_showHide[0].m_rect.top, 52);
}

// ---- Commentary ----

TEST_F(TextRenderersTest, CommentarySectionWrapsFromItsOffsetAndIsBuiltOnce)
{
    Open(kAuctionBoard);
    Prepare();
    CPBNGame& game = *doc.m_pCurGame;
    game.SetCommentary(game.FindCommentaryTag(3),
                       QStringLiteral("After \\S4 the defence was <b>hopeless</b>: declarer drew trumps, ran the "
                                      "diamonds and conceded a club at the end, making eleven tricks."),
                       false);
    game.m_dwFlags |= QVF_SHOW_FINAL_COMMENTARY;
    CTextLayout& text = game.CommentaryLayouts()[3];
    CTextLayoutState& state = CTextLayoutState::Of(text);

    CSize size;
    view->LayoutCommentarySection(size, *lc, 100, 300, SECTION_FINAL_COMMENTARY, 0, 0);
    CBVObject& object = Section(SECTION_FINAL_COMMENTARY);
    EXPECT_STREQ(object.m_pszType, "Final Commentary");
    EXPECT_EQ(object.m_nId, SECTION_FINAL_COMMENTARY);
    // The extent is what was drawn; the last shown section then reaches
    // down to the board area's bottom for the mouse only.
    EXPECT_EQ(object.m_rcAlt, (CRect{100, 300, 100 + size.cx, 300 + size.cy}));
    EXPECT_EQ(lc->m_rcBoardExtent, object.m_rcAlt);
    EXPECT_EQ(object.m_rect.top, object.m_rcAlt.top);
    EXPECT_GE(object.m_rect.bottom, object.m_rcAlt.bottom);
    EXPECT_GT(size.cy, LineHeight());
    EXPECT_LE(size.cx, 4000 - 100 + 1);
    bool spade = false;
    bool words = false;
    for (const Op& op : Texts()) {
        EXPECT_GE(op.m_positions[0].x, 100);
        EXPECT_GE(op.m_positions[0].y, 300);
        spade = spade || op.m_strText == QString(QChar(0x2660)) || op.m_strText == QString(QChar(0xAA));
        words = words || op.m_strText.contains(QStringLiteral("defence"));
    }
    EXPECT_TRUE(words);
    EXPECT_TRUE(spade);
    EXPECT_EQ(state.m_nExtraLeftOffset, 100);
    const int lines = state.m_chars.back().m_nLine;

    // Still valid: not built again.
    text.m_nLaidOut = 5;
    view->LayoutCommentary(*lc, 100, SECTION_FINAL_COMMENTARY, 0, 0);
    EXPECT_EQ(text.m_nLaidOut, 5);
    // Further right it wraps earlier.
    view->LayoutCommentary(*lc, 2500, SECTION_FINAL_COMMENTARY, 0, 0);
    EXPECT_EQ(text.m_nLaidOut, 1);
    EXPECT_EQ(state.m_nExtraLeftOffset, 2500);
    EXPECT_GT(state.m_chars.back().m_nLine, lines);

    // Preformatted: the fixed-pitch face, lines as written.
    game.m_dwFlags |= QVF_PRE_FINAL_COMMENTARY;
    rec->m_ops.clear();
    view->LayoutCommentarySection(size, *lc, 100, 300, SECTION_FINAL_COMMENTARY, 0, 0);
    ASSERT_FALSE(Texts().empty());
    for (const Op& op : Texts()) {
        if (op.m_strText.contains(QStringLiteral("defence"))) {
            EXPECT_EQ(op.m_strFace, QStringLiteral("Liberation Mono"));
        }
    }
    EXPECT_EQ(state.m_chars.back().m_nLine, 0);

    // Hidden: an empty section at its place, nothing drawn.
    game.m_dwFlags &= ~QVF_SHOW_FINAL_COMMENTARY;
    rec->m_ops.clear();
    view->LayoutCommentarySection(size, *lc, 100, 300, SECTION_FINAL_COMMENTARY, 0, 0);
    EXPECT_TRUE(rec->m_ops.empty());
    EXPECT_EQ(size.cy, 0);
    EXPECT_EQ(object.m_rect, (CRect{100, 300, 100, 300}));
}

TEST_F(TextRenderersTest, DeepFinesseExportWritesTheCommentaryAsLaidOut)
{
    host.exportPath = dir.filePath(QStringLiteral("deals.txt"));
    ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/Schiphol.pbn"))));
    view = std::make_unique<CQuorvelView>(doc);
    doc.OnExportDeepFinesse();
    const QByteArray written = ReadWholeFile(host.exportPath);
    const qsizetype at = written.indexOf("Commentary:\r\n");
    ASSERT_GE(at, 0) << written.constData();
    const QByteArray commentary = written.mid(at);
    EXPECT_TRUE(commentary.contains("H 6 3")) << commentary.constData();
    EXPECT_TRUE(commentary.contains("C K 4")) << commentary.constData();

    // The view laid the field out for the printer and exported what it shows.
    CPBNGame& game = *doc.GetGame(0);
    int laidOut = 0;
    for (int group = 0; group < 4; ++group) {
        CTextLayout& layout = game.CommentaryLayouts()[static_cast<std::size_t>(group)];
        if (game.GetGroupCommentary(group).isEmpty())
            continue;
        ++laidOut;
        const CTextLayoutState& state = CTextLayoutState::Of(layout);
        EXPECT_TRUE(state.m_bLaidOut);
        EXPECT_GT(state.m_nLayoutWidth, 0);
        QString shown = view->GetCommentaryPlainText(game, group);
        shown.remove(u'\\');
        EXPECT_TRUE(commentary.startsWith("Commentary:\r\n" + shown.toUtf8() + "\r\n")) << shown.toStdString();
    }
    EXPECT_EQ(laidOut, 1);
    // The current board went back to what it was.
    EXPECT_EQ(doc.m_pCurGame, doc.GetGame(doc.m_nCurGame));
}

// A commentary's stored markup form read without measuring is the text its
// laid-out field gives back, for every commentary section, flowing and
// preformatted, whatever the markup holds.
TEST_F(TextRenderersTest, CommentaryMarkupWithoutMeasuringReadsAsTheLayout)
{
    Open(kAuctionBoard);
    CPBNGame& game = *doc.m_pCurGame;
    const QString texts[] = {
        QStringLiteral("\r\nAfter \\S4 the defence was <b>hopeless</b>: declarer drew trumps, ran the diamonds "
                       "and conceded a club at the end, making eleven tricks in all."),
        QStringLiteral("line one\r\nline two\r\n\r\nnew paragraph\\n forced \\nbreak\nLF only\r\n"),
        QStringLiteral("<i>italic never closed <u>and nested</b> <B>tags</x> \\"),
        QStringLiteral("raw < and > and & with \\< and \\\\ and } and \\} \x01 control"),
        QStringLiteral("1NT by West; 3\\H made; \\CAKQx and \\DT9 after 2\\S"),
        QString(300, QLatin1Char('w')) + QStringLiteral(" ") + QString(100, QLatin1Char('v')),
    };
    const struct {
        int section;
        int group;
        std::uint32_t preBit;
    } sections[] = {
        {SECTION_EVENT_COMMENTARY, 0, QVF_PRE_EVENT_COMMENTARY},
        {SECTION_DIAGRAM_COMMENTARY, 1, QVF_PRE_DIAGRAM_COMMENTARY},
        {SECTION_AUCTION_COMMENTARY, 2, QVF_PRE_AUCTION_COMMENTARY},
        {SECTION_FINAL_COMMENTARY, 3, QVF_PRE_FINAL_COMMENTARY},
    };
    for (const QString& text : texts) {
        for (const auto& s : sections) {
            for (const bool pre : {false, true}) {
                SCOPED_TRACE(text.left(24).toStdString() + " section " + std::to_string(s.section)
                             + (pre ? " pre" : ""));
                game.m_dwFlags = pre ? game.m_dwFlags | s.preBit : game.m_dwFlags & ~s.preBit;
                game.SetCommentary(game.FindCommentaryTag(s.group), text, false);
                const int flags = pre ? CTextLayoutState::GT_NOESCAPEN : 0;
                const QString scratch = view->GetCommentaryMarkup(game, s.section, flags);
                CTextLayout& layout = game.CommentaryLayouts()[static_cast<std::size_t>(s.group)];
                layout.m_nLaidOut = 0;
                view->RefreshCommentaryField(layout);
                EXPECT_EQ(scratch, CTextLayoutState::Of(layout).GetText(0, -1, flags));
                game.SetCommentary(game.FindCommentaryTag(s.group), QString(), false);
            }
        }
    }
    EXPECT_TRUE(view->GetCommentaryMarkup(game, SECTION_AUCTION, 0).isEmpty());
}

// Schiphol's board header, auction, play and commentary drawn by QPainter
// (kept as a PNG beside the test): ink in every section, none outside them.
TEST_F(TextRenderersTest, SchipholSectionsDrawnWithInkOnlyWhereLaidOut)
{
    ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/Schiphol.pbn"))));
    doc.m_nCurGame = 0;
    doc.m_pCurGame = doc.GetGame(0);
    view = std::make_unique<CQuorvelView>(doc);
    CPBNGame& game = *doc.m_pCurGame;
    // Its commentary, a drawn diagram, is the final one: shown as written.
    game.m_dwFlags |= QVF_SHOW_FINAL_COMMENTARY | QVF_PRE_FINAL_COMMENTARY;
    constexpr int kDpi = 150;
    QImage image(kDpi * 17 / 2, kDpi * 11, QImage::Format_RGB32);
    image.fill(Qt::white);
    std::vector<CRect> rects;
    {
        QPainter painter(&image);
        // A screen at 150 dpi: layout in printer units, drawn scaled.
        Prepare(CDrawText::RENDER_SCREEN, kDpi);
        lc->m_pDrawText->SetOutputDC(CQVDC::ForPainter(painter, kDpi, kDpi).release(), true);
        lc->m_pDrawText->m_nAvailableWidth = 600 * 7;
        lc->m_ptDeviceTopLeft = CPoint{kDpi, kDpi};
        lc->m_ptDeviceBottomRight = CPoint{kDpi * 15 / 2, kDpi * 10};
        view->SetupGlyphStrings(lc);
        int y = kDpi;
        CBVObject header;
        CSize size;
        view->LayoutBoardHeader(size, true, *lc, kDpi, y, header, 0);
        rects.push_back(header.m_rect);
        y += size.cy + 10;
        Section(SECTION_AUCTION).MoveTo(kDpi, y);
        view->LayoutAuctionBlock(size, true, *lc, kDpi, y);
        rects.push_back(Section(SECTION_AUCTION).m_rect);
        y += size.cy + 10;
        int widths[5] = {};
        Section(SECTION_PLAY).MoveTo(kDpi, y);
        Section(SECTION_PLAY).SetSize(0, 0);
        view->LayoutPlay(size, true, *lc, kDpi, y, widths);
        rects.push_back(Section(SECTION_PLAY).m_rect);
        y += size.cy + 10;
        view->LayoutCommentarySection(size, *lc, kDpi, y, SECTION_FINAL_COMMENTARY, 0, 0);
        rects.push_back(Section(SECTION_FINAL_COMMENTARY).m_rect);
        lc->m_pDrawText->ReleaseDCs();
    }
    EXPECT_TRUE(image.save(QDir::current().filePath(QStringLiteral("view-texts-schiphol.png"))));
    auto inked = [&](const CRect& r) {
        int n = 0;
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, image.height()); ++y)
            for (int x = std::max(r.left, 0); x < std::min(r.right, image.width()); ++x)
                n += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
        return n;
    };
    int inside = 0;
    for (const CRect& r : rects) {
        EXPECT_GT(inked(r), 0) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        EXPECT_FALSE(r.IsEmpty());
    }
    // Every inked pixel lies in some section (a pixel of slack for antialiasing).
    int outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == qRgb(255, 255, 255))
                continue;
            ++inside;
            bool in = false;
            for (const CRect& r : rects)
                in = in || (x >= r.left - 1 && x <= r.right + 1 && y >= r.top - 1 && y <= r.bottom + 1);
            outside += in ? 0 : 1;
        }
    }
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(outside, 0);
}

// A commentary laid out for the screen at any zoom breaks its lines where
// the printer does, and the printer draws it without building it again.
TEST_F(TextRenderersTest, CommentaryBreaksAlikeOnScreenAndPaper)
{
    Open(kAuctionBoard);
    CPBNGame& game = *doc.m_pCurGame;
    game.SetCommentary(game.FindCommentaryTag(2),
                       QStringLiteral("West's double of 2\\C asked for the lead; East had \\HAKQ and could have "
                                      "doubled 5\\H himself, but the two-suiter told him to wait and see."),
                       false);
    game.m_dwFlags |= QVF_SHOW_AUCTION_COMMENTARY;
    CTextLayout& text = game.CommentaryLayouts()[2];
    std::vector<int> lines[3];
    int k = 0;
    for (const double zoom : {1.0, 1.5}) {
        Prepare(CDrawText::RENDER_SCREEN, 96, zoom);
        CSize size;
        view->LayoutCommentarySection(size, *lc, static_cast<int>(96 * zoom), 10, SECTION_AUCTION_COMMENTARY, 0, 0);
        EXPECT_GT(size.cy, 0);
        for (const auto& c : CTextLayoutState::Of(text).m_chars)
            lines[k].push_back(c.m_nLine);
        ++k;
    }
    Prepare();
    CSize size;
    view->LayoutCommentarySection(size, *lc, 600, 10, SECTION_AUCTION_COMMENTARY, 0, 0);
    for (const auto& c : CTextLayoutState::Of(text).m_chars)
        lines[2].push_back(c.m_nLine);
    EXPECT_GT(lines[2].back(), 0);
    EXPECT_EQ(lines[0], lines[2]);
    EXPECT_EQ(lines[1], lines[2]);
    // Drawn on the printer as laid out on the screen: not built again.
    text.m_nLaidOut = 7;
    rec->m_ops.clear();
    view->LayoutCommentarySection(size, *lc, 600, 10, SECTION_AUCTION_COMMENTARY, 0, 0);
    EXPECT_EQ(text.m_nLaidOut, 7);
    EXPECT_FALSE(Texts().empty());
    // Every renderer leaves the output stack as it found it.
    EXPECT_THROW(dt().PopOutput(), std::invalid_argument);
}

TEST_F(TextRenderersTest, RefreshingFieldsFromOutside)
{
    Open(kAuctionBoard);
    CPBNGame& game = *doc.m_pCurGame;
    game.SetCommentary(game.FindCommentaryTag(3), QStringLiteral("Eleven tricks."), false);
    CTextLayout& final = game.CommentaryLayouts()[3];
    view->RefreshCommentaryField(final);
    CTextLayoutState& state = CTextLayoutState::Of(final);
    EXPECT_EQ(final.m_nLaidOut, 1);
    EXPECT_EQ(state.GetPlainText().left(14), QStringLiteral("Eleven tricks."));
    EXPECT_GT(state.m_nLayoutWidth, 0);
    // A layout made for another printer is left alone.
    game.SetCommentary(game.FindCommentaryTag(3), QStringLiteral("Ten tricks."), false);
    state.m_strPrinterName = QStringLiteral("300");
    view->RefreshCommentaryField(final);
    EXPECT_EQ(state.GetPlainText().left(14), QStringLiteral("Eleven tricks."));
    state.m_strPrinterName.clear();
    view->RefreshCommentaryField(final);
    EXPECT_EQ(state.GetPlainText().left(11), QStringLiteral("Ten tricks."));
    // A note gets its numbered form; the board comes back as it was.
    doc.m_pCurGame = nullptr;
    doc.m_nCurGame = -1;
    CNote* note = game.GetNote(TAG_AUCTION, 0);
    ASSERT_NE(note, nullptr);
    view->RefreshCommentaryField(note->m_layout);
    EXPECT_TRUE(CTextLayoutState::Of(note->m_layout).GetPlainText().startsWith(QStringLiteral("    1. Landy")));
    EXPECT_EQ(doc.m_pCurGame, nullptr);
    EXPECT_EQ(doc.m_nCurGame, -1);
    // Without a view the host gives the stored text.
    view.reset();
    EXPECT_EQ(CViewHost::Current().GetCommentaryPlainText(game, 3), QStringLiteral("Ten tricks."));
}

// Find with the view attached matches in the laid-out records: tags take no
// record and a suit escape is one, so the selection covers the matched
// characters of the layout, not of the stored markup.
TEST_F(TextRenderersTest, FindSelectsTheMatchedRecordsOfABoldSuitedCommentary)
{
    Open(kAuctionBoard);
    CPBNGame& game = *doc.m_pCurGame;
    game.SetCommentary(game.FindCommentaryTag(3), QStringLiteral("<b>Bold</b> lead: \\s AKQ and <i>then</i> \\h K"), false);
    CTextLayout& final = game.CommentaryLayouts()[3];
    final.m_nLaidOut = 0;
    CTextSelection start;
    start.m_nSection = SECTION_EVENT;
    start.m_nNote = -1;
    start.m_nHeadingSeat = -1;
    doc.SetSelection(start);
    struct CCase
    {
        const char16_t* pattern;
        const char16_t* selected;
    };
    for (const CCase& c : {CCase{u"AKQ", u"AKQ"}, CCase{u"\\s A", u"\u2660 A"}, CCase{u"then \u2665", u"then \u2665"}}) {
        SCOPED_TRACE(QString::fromUtf16(c.pattern).toStdString());
        doc.SetSelection(start);
        doc.m_strFindString = QString::fromUtf16(c.pattern);
        doc.m_nFindFlags = FIND_DOWN;
        ASSERT_TRUE(doc.FindText(false));
        const CTextSelection& found = doc.m_selection;
        EXPECT_EQ(found.m_nSection, SECTION_FINAL_COMMENTARY);
        const QString records = CTextLayoutState::Of(final).GetPlainText();
        EXPECT_EQ(records.mid(found.m_nAnchor, found.m_nCaret - found.m_nAnchor), QString::fromUtf16(c.selected));
    }
    // Without the view the stored text is searched (tags and all).
    view.reset();
    doc.SetSelection(start);
    doc.m_strFindString = QStringLiteral("AKQ");
    ASSERT_TRUE(doc.FindText(false));
    EXPECT_EQ(doc.m_selection.m_nAnchor, QStringLiteral("<b>Bold</b> lead: \u2660 ").size());
}

namespace {
class CInvalidationWindow : public CViewWindow
{
public:
    void InvalidateRect(const CRect& rect) override { rects.push_back(rect); }
    std::vector<CRect> rects;
};
} // namespace

// A commentary laid out by the view repaints through the view's window:
// nothing while nothing changed, its place once the text changed.
TEST_F(TextRenderersTest, InvalidateChangesRepaintsInTheViewsWindow)
{
    Open(kAuctionBoard);
    auto window = std::make_unique<CInvalidationWindow>();
    CInvalidationWindow* seen = window.get();
    view->SetWindow(std::move(window));
    CPBNGame& game = *doc.m_pCurGame;
    game.SetCommentary(game.FindCommentaryTag(3), QStringLiteral("Eleven tricks."), false);
    CTextLayout& final = game.CommentaryLayouts()[3];
    view->RefreshCommentaryField(final);
    CTextLayoutState& state = CTextLayoutState::Of(final);
    EXPECT_EQ(state.m_env.m_pWindow, &view->GetWindow());
    ASSERT_GT(state.m_chars.size(), 3u);
    state.m_nCaretHeight = 20;
    // Never drawn: the whole text is repainted.
    EXPECT_GT(state.InvalidateChanges(CPoint{100, 200}), 0);
    ASSERT_FALSE(seen->rects.empty());
    EXPECT_LE(seen->rects.front().left, 100);
    EXPECT_EQ(seen->rects.front().top, 200);
}

// After a trick that a "+" left open the leader is unknown: the row keeps
// the tokens' order, its label has no seat and nothing is underlined.
TEST_F(TextRenderersTest, UnknownLeaderIndexesNothing)
{
    QByteArray pbn = kPlayBoard;
    pbn.replace("SK + - -\n", "SK + - -\nS2 S3 S4 S5\n");
    Open(pbn);
    Prepare();
    CSize size;
    int widths[5] = {};
    view->LayoutPlay(size, true, *lc, 0, 0, widths);
    const Op* label = FindText(QStringLiteral("4.  "));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(Lines().size(), 2u);
    CBVObject& cards = Section(SECTION_PLAY).GetChild(1);
    ASSERT_EQ(cards.GetChildCount(), 14);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(cards.GetChild(10 + k).m_nItemIndex, 12 + k);
}
