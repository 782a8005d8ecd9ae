// The board header of the Event section (board number, dealer,
// vulnerability) in every layout style, the commentary sections and other
// rich-text fields laid out through their text layouts, the per-section
// rules (display bit, font, name, content) and the show/hide markers beside
// the sections of the current board on the screen.

#include "view/QuorvelView.h"

#include "document/AppServices.h"
#include "document/FontSpec.h"
#include "document/PageLayoutCommands.h"
#include "document/PrinterHost.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "model/TextHelpers.h"
#include "model/Translate.h"
#include "view/DiagramSupport.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/SpellQueue.h"
#include "view/TextLayoutState.h"
#include "view/ViewTextHelpers.h"

#include <algorithm>
#include <memory>
#include <typeinfo>
#include <vector>

using namespace ViewText;

namespace {

// The section table: name, display bit, preformatted bit, commentary group,
// font slot.
struct CSectionRow
{
    const char* name;
    unsigned displayBit;
    unsigned preformattedBit;
    int group;
    int fontSlot;
};

constexpr CSectionRow kSections[SECTION_COUNT] = {
    {"Event", 0, 0, -1, CFontSpec::SLOT_EVENT},
    {"Event Commentary", QVF_SHOW_EVENT_COMMENTARY, QVF_PRE_EVENT_COMMENTARY, 0, CFontSpec::SLOT_COMMENTARY},
    {"Diagram", QVF_SHOW_DIAGRAM, 0, -1, CFontSpec::SLOT_DIAGRAM},
    {"Diagram Commentary", QVF_SHOW_DIAGRAM_COMMENTARY, QVF_PRE_DIAGRAM_COMMENTARY, 1, CFontSpec::SLOT_COMMENTARY},
    {"Auction", QVF_SHOW_AUCTION, 0, -1, CFontSpec::SLOT_DIAGRAM},
    {"Auction Commentary", QVF_SHOW_AUCTION_COMMENTARY, QVF_PRE_AUCTION_COMMENTARY, 2, CFontSpec::SLOT_COMMENTARY},
    {"Play", QVF_SHOW_PLAY, 0, -1, CFontSpec::SLOT_DIAGRAM},
    {"Results", QVF_SHOW_RESULTS, 0, -1, CFontSpec::SLOT_DIAGRAM},
    {"Final Commentary", QVF_SHOW_FINAL_COMMENTARY, QVF_PRE_FINAL_COMMENTARY, 3, CFontSpec::SLOT_COMMENTARY},
};

// The ShowHide entry of the colour table.
constexpr int kColorShowHide = 4;
// Side of a show/hide marker's box, and its distance left of the section.
constexpr int kMarkerSize = 9;
constexpr int kMarkerOffset = 12;

bool IsSection(int section)
{
    return section >= 0 && section < SECTION_COUNT;
}

int SectionOfBit(unsigned bit)
{
    for (int s = 0; s < SECTION_COUNT; ++s) {
        if (kSections[s].displayBit == bit && bit != 0)
            return s;
    }
    return -1;
}

// The markup a commentary group is laid out from: its stored text less one
// leading line end. The view is valid while the board stays as it is.
QStringView CommentaryMarkupView(const CPBNGame& game, int group)
{
    const QStringView text = ViewText::GroupCommentaryView(game, group);
    return text.startsWith(u"\r\n") ? text.sliced(2) : text;
}

// A section is preformatted when its bit is set on the board or PreAll is on.
bool IsPreformatted(const CPBNGame* game, int section)
{
    return game && IsSection(section) && kSections[section].preformattedBit != 0 && game->IsCommentaryForced(section);
}

// A copy of a font at a percentage of its size (whole points, at least one),
// with a weight of its own (0 keeps the weight). Nobody is told of the change.
CFontSpec ScaledFont(const CFontSpec& base, int percent, int weight)
{
    CFontSpec font = base;
    font.SetOwner(nullptr);
    const long long tenths = static_cast<long long>(base.GetSize()) * percent / 100;
    const int points = static_cast<int>(std::clamp<long long>((tenths + 5) / 10, 1, 32767));
    font.Set(base.GetFaceName(), points, weight, base.GetStyle());
    return font;
}

int DrawPart(CDrawText& dc, int x, int y, QStringView text, int style)
{
    if (text.isEmpty())
        return 0;
    dc.MoveTo(x, y);
    dc.TextOut(x, y, text, -1, style);
    return dc.GetTextExtent(text, -1, style).cx;
}

// Grows an object to cover a text drawn at (x, y).
void Cover(CBVObject& object, int x, int y, int width, int height)
{
    if (width <= 0 && height <= 0)
        return;
    const CRect rect{x, y, x + width, y + height};
    if (object.m_rect.IsEmpty())
        object.m_rect = rect;
    else
        object.m_rect.Unite(rect);
}

} // namespace

// ---- Header texts ----

QString CQuorvelView::FormatBoardNumber(bool spell)
{
    const CPBNGame* game = m_doc.m_pCurGame;
    const QString number = game ? UnescapeTagValue(game->GetTagValue(TAG_BOARD), false) : QString();
    const int style = m_doc.m_nLayoutKind;
    if (style == 18 || (style == 20 && spell)) {
        QString text = number;
        if (text.size() > 4) {
            // The value saturates: an endless row of digits is never wrapped
            // into a small number.
            const int value = ParseNoteNumber(QStringView(text).trimmed());
            text = value >= 1 && value <= 9999 ? QString::number(value) : text.left(4);
        }
        if (style == 20) {
            if (text == u"6")
                text = QStringLiteral("Six");
            else if (text == u"9")
                text = QStringLiteral("Nine");
        }
        return text;
    }
    if (number.isEmpty())
        return QString();
    return CTranslate::GetTranslate().FormatPhrase(CTranslate::PHRASE_BOARD, number);
}

QString CQuorvelView::FormatDealer()
{
    const CPBNGame* game = m_doc.m_pCurGame;
    const int seat = game ? game->GetDealerSeat() : -1;
    if (seat < 0 || seat > 3)
        return QString();
    QString name = SeatName(seat);
    if (m_doc.m_nLayoutKind == 18)
        name = name.left(1);
    return CTranslate::GetTranslate().FormatPhrase(CTranslate::PHRASE_DEALER, name);
}

QString CQuorvelView::FormatVulnerability()
{
    const int vulnerability = m_doc.GetVulnerability();
    if (vulnerability < 0 || vulnerability > 3)
        return QString();
    return CTranslate::GetTranslate().FormatPhrase(CTranslate::PHRASE_VULNERABLE,
                                                   Phrase(CTranslate::PHRASE_VUL_NONE + vulnerability));
}

int CQuorvelView::CurrentLineHeight(CDrawText& dc)
{
    return dc.GetLineY(dc.m_nLine + 1) - dc.GetLineY(dc.m_nLine);
}

void CQuorvelView::LayoutBoardHeader(CSize& size, bool draw, CLayoutContext& layout, int x, int y,
                                     CBVObject& header, int seat, CRect* corner)
{
    size = CSize{};
    header.MoveTo(x, y);
    header.SetSize(0, 0);
    if (corner)
        corner->SetEmptyAt(x, y);
    CPBNGame* game = m_doc.m_pCurGame;
    CDrawText* dcp = layout.m_pDrawText.get();
    if (!game || !dcp || !dcp->GetFontSpec())
        return;
    const int style = m_doc.m_nLayoutKind;
    const int labels = m_doc.m_nShowBoardLabels;
    if (!(labels == 1 || (labels == 2 && (style == 18 || !ViewText::IsPartialDeal(layout, *game)))))
        return;
    CDrawText& dc = *dcp;
    // The scaled fonts outlive the guard that gives the base font back.
    CFontSpec big;
    CFontSpec small;
    const CScopedOutput output(dc, draw, false);
    const CScopedFont font(dc);
    CFontSpec& base = *dc.GetFontSpec();
    // The texts read the same at every size the header is measured at.
    CLayoutContext::CHeaderTexts& texts = layout.m_headerTexts;
    const std::uint64_t epoch = CPBNGame::TagEpoch();
    if (texts.m_pGame != game || texts.m_nEpoch != epoch || texts.m_nStyle != style) {
        texts.m_strNumber = FormatBoardNumber(true);
        texts.m_strDealer = style == 20 ? QString() : FormatDealer();
        texts.m_strVulnerability = style == 20 ? QString() : FormatVulnerability();
        texts.m_pGame = game;
        texts.m_nEpoch = epoch;
        texts.m_nStyle = style;
    }
    const QString& number = texts.m_strNumber;
    const QString& dealer = texts.m_strDealer;
    const QString& vulnerability = texts.m_strVulnerability;
    const int right = layout.m_ptDeviceBottomRight.x;

    if (style == 18 || style == 20) {
        // Twice the base size in the hand-record face: bold in style 20,
        // the face's own weight in style 18.
        const CFontSpec& handRecord = m_doc.m_fonts[CFontSpec::SLOT_HANDRECORD];
        big = ScaledFont(base, 200, style == 20 ? 700 : handRecord.GetWeight());
        big.SetFaceName(handRecord.GetFaceName());
        const int baseLine = dc.GetLineY(1) - dc.GetLineY(0);
        const int eighths = dc.GetCharWidth(-1, 0, CDrawText::DEV_OUTPUT);
        dc.UpdateMetrics();
        const CTextMetrics baseMetrics = dc.GetOutputMetrics();
        // The hands' suit lines once the diagram has laid them out, their
        // ink by the base font's metrics, each as long as the base font
        // draws it on this device (no shorter than the font the hands use).
        std::vector<CRect> handLines;
        const CBVObject* diagramObject = style == 18 ? header.GetParent() : nullptr;
        if (diagramObject) {
            const int symbolGap = diagram::CLineScale(dc).SymbolGap();
            diagram::AddHandLines(*diagramObject, baseMetrics.tmAscent / 6, baseMetrics.tmHeight, true, handLines,
                                  [&](const CBVObject& line) { return diagram::DrawnLineRight(dc, line, symbolGap); });
        }
        dc.SetFontSpec(&big);
        const CSize extent = dc.GetTextExtent(number, -1, 0);
        if (style == 18) {
            int nx = right - eighths - extent.cx;
            int ny = y + baseLine;
            small = ScaledFont(base, 80, 0);
            dc.SetFontSpec(&small);
            // The metrics still describe the big font until they are read anew.
            dc.UpdateMetrics();
            const int ascent = dc.GetOutputMetrics().tmAscent;
            const CSize d = dc.GetTextExtent(dealer, -1, 0);
            const CSize v = dc.GetTextExtent(vulnerability, -1, 0);
            // The number keeps clear of the dealer, the vulnerability and
            // the hands' suit lines once the diagram has laid them out (a
            // long suit of North reaches the cell's right edge): it moves
            // to the nearest clear place in the cell's top rows.
            std::vector<CRect> taken = std::move(handLines);
            if (!taken.empty() && !number.isEmpty()) {
                if (!dealer.isEmpty())
                    taken.push_back(CRect{x, y, x + d.cx, y + d.cy});
                if (!vulnerability.isEmpty())
                    taken.push_back(CRect{x, y + ascent, x + v.cx, y + ascent + v.cy});
                dc.SetFontSpec(&big);
                dc.UpdateMetrics();
                // Digits stand on the baseline and reach about four fifths
                // of the ascent.
                const int bigAscent = dc.GetOutputMetrics().tmAscent;
                const int inkTop = bigAscent / 5;
                const CSize ink{extent.cx, std::max(1, bigAscent - inkTop)};
                // Up to the cell's right edge when the usual margin has no room.
                const CRect area{x, y, right, y + 5 * baseLine};
                const int clearance = std::max(2, baseLine / 24);
                const CPoint at = diagram::FindClearPlace(area, ink, CPoint{nx, ny + inkTop}, taken, clearance,
                                                          std::max(1, baseLine / 4));
                nx = at.x;
                ny = at.y - inkTop;
            }
            dc.SetFontSpec(&big);
            DrawPart(dc, nx, ny, number, 0);
            // Moved up, the number's ink stays in the cell but the leading
            // above it may not: the header covers the cell's part.
            const int coverTop = std::max(ny, y);
            Cover(header, nx, coverTop, extent.cx, std::max(0, ny + extent.cy - coverTop));
            dc.SetFontSpec(&small);
            DrawPart(dc, x, y, dealer, 0);
            Cover(header, x, y, d.cx, dealer.isEmpty() ? 0 : d.cy);
            DrawPart(dc, x, y + ascent, vulnerability, 0);
            Cover(header, x, y + ascent, v.cx, vulnerability.isEmpty() ? 0 : v.cy);
        } else {
            DrawPart(dc, x, y, number, 0);
            Cover(header, x, y, extent.cx, number.isEmpty() ? 0 : extent.cy);
            // The repeat below belongs to the bottom-right corner: it takes
            // no room from the diagram's top-left.
            if (corner && !number.isEmpty())
                *corner = header.m_rect;
            const int ny = y + 11 * baseLine;
            DrawPart(dc, right - extent.cx, ny, number, 0);
            Cover(header, right - extent.cx, ny, extent.cx, number.isEmpty() ? 0 : extent.cy);
        }
    } else if (style == 60) {
        const int line = CurrentLineHeight(dc);
        const QString name = SeatName(seat);
        const QString title = number.isEmpty() ? name : name + QStringLiteral(" - ") + number;
        const int bolditalic = CDrawText::STYLE_BOLD | CDrawText::STYLE_ITALIC;
        const int w = DrawPart(dc, x, y, title, bolditalic);
        Cover(header, x, y, w, title.isEmpty() ? 0 : line);
        const int eighths = dc.GetCharWidth(-1, 0, CDrawText::DEV_OUTPUT);
        small = ScaledFont(base, 80, 0);
        dc.SetFontSpec(&small);
        const int ly = y + line;
        const int dw = DrawPart(dc, x, ly, dealer, 0);
        const int vx = dealer.isEmpty() ? x : x + dw + eighths;
        const int vw = DrawPart(dc, vx, ly, vulnerability, 0);
        const int smallLine = CurrentLineHeight(dc);
        Cover(header, x, ly, (vulnerability.isEmpty() ? dw : vx - x + vw), dealer.isEmpty() && vulnerability.isEmpty() ? 0 : smallLine);
        // The header ends two lines lower, one when both texts are empty.
        header.SetMinBottom(y + line * (dealer.isEmpty() && vulnerability.isEmpty() ? 1 : 2));
    } else {
        const int line = CurrentLineHeight(dc);
        int ty = y;
        const int w = DrawPart(dc, x, ty, number, CDrawText::STYLE_BOLD | CDrawText::STYLE_ITALIC);
        Cover(header, x, ty, w, number.isEmpty() ? 0 : line);
        ty += line;
        for (const QString* text : {&dealer, &vulnerability}) {
            const int tw = DrawPart(dc, x, ty, *text, 0);
            Cover(header, x, ty, tw, text->isEmpty() ? 0 : line);
            ty += line;
        }
    }
    header.m_dwFlags |= CBVObject::BVF_POSITION | CBVObject::BVF_SIZE;
    size = CSize{header.m_rect.Width(), header.m_rect.Height()};
    if (corner && style != 20)
        *corner = header.m_rect;
}

// ---- Sections ----

int CQuorvelView::GetSectionFontIndex(int section)
{
    if (!IsSection(section))
        return CFontSpec::SLOT_DIAGRAM;
    if (IsPreformatted(m_doc.m_pCurGame, section))
        return CFontSpec::SLOT_FIXEDPITCH;
    return kSections[section].fontSlot;
}

QString CQuorvelView::GetSectionName(unsigned displayBit)
{
    const int section = SectionOfBit(displayBit);
    return QString::fromLatin1(kSections[section < 0 ? 0 : section].name);
}

bool CQuorvelView::SectionHasContent(const CPBNGame* game, unsigned displayBit)
{
    if (!game)
        return true;
    // Read in place: nothing is copied to learn that a value is there.
    auto has = [game](int tag) {
        const CPBNTag* record = game->GetTagRecord(tag);
        return record && !record->m_strValue.isEmpty();
    };
    switch (displayBit) {
    case QVF_SHOW_PLAY:
        return game->CountPlayCards(2) >= 2;
    case QVF_SHOW_RESULTS:
        return has(TAG_RESULT) || has(TAG_SCORE) || game->GetTokenCount(TAG_SCORETABLE) > 0
            || (game->m_dwFlags & 0x800) != 0;
    case QVF_SHOW_DIAGRAM:
        if (m_doc.m_nLayoutKind == 60)
            return has(TAG_DEAL);
        return has(TAG_DEAL) || has(TAG_SCORETABLE) || game->GetTokenCount(TAG_SCORETABLE) > 0 || has(TAG_BOARD)
            || has(TAG_DEALER) || has(TAG_VULNERABLE);
    case QVF_SHOW_AUCTION:
        return has(TAG_AUCTION);
    default:
        return true;
    }
}

int CQuorvelView::GetTextBlockFontSlot(int fontSlot, int section)
{
    if (IsPreformatted(m_doc.m_pCurGame, section))
        return CFontSpec::SLOT_FIXEDPITCH;
    if (fontSlot == CFontSpec::SLOT_DIAGRAM && m_doc.m_nLayoutKind == 18)
        return CFontSpec::SLOT_HANDRECORD;
    return std::clamp(fontSlot, 0, CFontSpec::SLOT_COUNT - 1);
}

namespace {

// A measuring context done with, made anew in the same place and kept as
// the spare: a measuring context is taken for every text block of every
// board measured, and this spares an allocation each time.
void MakeSpare(std::unique_ptr<CDrawText> dc, std::unique_ptr<CDrawText>& spare) noexcept
{
    if (!dc || typeid(*dc) != typeid(CDrawText))
        return;
    CDrawText* place = dc.release();
    std::destroy_at(place);
    try {
        std::construct_at(place);
    } catch (...) {
        ::operator delete(place);
        return;
    }
    spare.reset(place);
}

} // namespace

std::unique_ptr<CDrawText> CQuorvelView::NewMeasureDrawText(int fontSlot, CLayoutContext* layout, int section)
{
    // The context given back by the last text block, made anew: it starts
    // as a new one does.
    std::unique_ptr<CDrawText> dc = m_pSpareMeasureText ? std::move(m_pSpareMeasureText) : std::make_unique<CDrawText>();
    dc->m_nRenderKind = CDrawText::RENDER_SCREEN;
    dc->SetOutputDC(CQVDC::ForMeasuring(m_nScreenDpiX, m_nScreenDpiY).release(), true);
    dc->SetPipFont(&m_doc.m_pipFont);
    dc->SetZoom(m_nZoom / 100.0);
    dc->SetFontSpec(&m_doc.m_fonts[static_cast<std::size_t>(GetTextBlockFontSlot(fontSlot, section))]);
    // The printer the page is laid out for: its resolution is what text
    // layouts are measured in.
    CDrawText* page = layout && layout->m_pDrawText ? layout->m_pDrawText.get() : nullptr;
    const CQVDC* reference = page ? page->GetReferenceDC() : nullptr;
    if (reference)
        dc->SetReferenceDC(CQVDC::ForMeasuring(reference->GetDpiX(), reference->GetDpiY()));
    else
        dc->SetReferenceDC(CQVDC::ForPrinter(CPrinterHost::Current().GetPrinterDC()));
    int width = page ? page->m_nAvailableWidth : 0;
    if (width <= 0 && layout)
        width = layout->m_rcLayout.Width();
    if (width <= 0) {
        // Nothing laid out yet: the printable width inside the margins.
        const CPrinterMetrics metrics = CPrinterHost::Current().GetPrinterMetrics();
        const long long margins = static_cast<long long>(m_doc.m_rcMargins.left) + m_doc.m_rcMargins.right;
        width = static_cast<int>(std::max<long long>(
            metrics.physWidth - margins * std::max(metrics.dpiX, 1) / 1000, 0));
    }
    dc->m_nAvailableWidth = std::max(width, 0);
    return dc;
}

void CQuorvelView::PrepareTextEnv(CTextLayoutState& state, int fontSlot, int section, bool preformatted)
{
    const int slot = std::clamp(fontSlot, 0, CFontSpec::SLOT_COUNT - 1);
    const CFontSpec& font = m_doc.m_fonts[static_cast<std::size_t>(slot)];
    CTextLayoutEnv& env = state.m_env;
    env.m_bPreformatted = preformatted;
    env.m_bJustify = (m_doc.m_dwOptions & QVO_JUSTIFY) != 0;
    env.m_bCommentarySection = IsSection(section) && kSections[section].group >= 0;
    env.m_nParaIndent = m_doc.m_nParaIndent;
    const QString& separator = m_strFontSeparator[static_cast<std::size_t>(slot)];
    env.m_chSpacing = separator.isEmpty() ? u' ' : separator[0].unicode();
    // The list is made again only when the view's ranks changed: every text
    // block of every board measured comes through here, and the layouts
    // share the one list made last.
    if (!std::equal(env.m_rankStrings.cbegin(), env.m_rankStrings.cend(), m_strRanks.cbegin(), m_strRanks.cend())) {
        thread_local QStringList shared;
        if (!std::equal(shared.cbegin(), shared.cend(), m_strRanks.cbegin(), m_strRanks.cend()))
            shared = QStringList(m_strRanks.begin(), m_strRanks.end());
        env.m_rankStrings = shared;
    }
    env.m_strNotrump = Phrase(CTranslate::PHRASE_NOTRUMP);
    env.m_bFullScreen = (m_viewFlags & VF_FULL_SCREEN) != 0;
    env.m_strTextFace = font.GetFaceName();
    env.m_nTextSize = font.GetSize();
    env.m_bTextSymbolFace = IsSymbolFontName(font.GetFaceName());
    env.m_pPipFont = &m_doc.m_pipFont;
    env.m_pWindow = m_pWindow.get();
    // Spelling: the application's checker, once its loader has built it.
    const CSpellQueue* spelling = CSpellQueue::Current();
    env.m_pSpellChecker = spelling ? spelling->GetChecker() : nullptr;
    env.m_bSpellingSwitch = spelling && spelling->IsSpellingOn();
}

void CQuorvelView::LayoutTextBlock(CLayoutContext* layout, int x, CTextLayout& text, int fontSlot,
                                   QStringView markup, int section, int centringWidth, int indentWidth,
                                   int indentHeight, CFontSpec* fontGiven)
{
    CLayoutContext& context = layout ? *layout : *m_pLayout;
    CDrawText* page = context.m_pDrawText.get();
    const int slot = GetTextBlockFontSlot(fontSlot, section);
    CFontSpec& font = fontGiven ? *fontGiven : m_doc.m_fonts[static_cast<std::size_t>(slot)];
    CTextLayoutState& state = CTextLayoutState::Of(text);
    const int offset = page && page->GetOutputDC() ? ExtraLeftOffset(context, *page, x) : state.m_nExtraLeftOffset;

    // A text laid out in part is laid out whole once the first paint is done.
    auto unchanged = [&](CDrawText& dc) {
        return text.m_nLaidOut != 0 && (m_bLazyText || !state.IsPartial()) && state.m_nExtraLeftOffset == offset && text.m_strText == markup
            && state.m_nCentringWidth == centringWidth && state.m_nIndentWidth == indentWidth
            && state.m_nIndentHeight == indentHeight && state.IsLayoutValid(dc);
    };
    // The page's own context answers when it draws in the same font: no
    // measuring context is made for a layout that is still good.
    if (page && page->GetOutputDC() && page->GetFontSpec() == &font && unchanged(*page))
        return;
    std::unique_ptr<CDrawText> measure = NewMeasureDrawText(fontSlot, &context, section);
    if (fontGiven)
        measure->SetFontSpec(fontGiven);
    // Given back for the next block, however this one ends.
    struct CGiveBack
    {
        std::unique_ptr<CDrawText>& dc;
        std::unique_ptr<CDrawText>& spare;
        ~CGiveBack() { MakeSpare(std::move(dc), spare); }
    } giveBack{measure, m_pSpareMeasureText};
    if (unchanged(*measure))
        return;

    const bool preformatted = IsPreformatted(text.m_pGame ? text.m_pGame : m_doc.m_pCurGame, section);
    PrepareTextEnv(state, slot, section, preformatted);
    // The board's Event is drawn as a plain string at the glyphs' own widths.
    state.m_env.m_bOwnWidths = text.m_pGame && text.m_pGame->HasLayouts() && &text == &text.m_pGame->EventLayout();
    state.m_bFixedCells = font.GetGenericFamily() == u"monospace";
    state.m_nExtraLeftOffset = offset;
    // The layout's own text, shared with the state: a text laid out again
    // unchanged is measured from its kept parse.
    if (text.m_strText != markup) {
        // A commentary's layout shares the stored characters: a long one
        // read from a file is laid out without a copy of it.
        CPBNGame* game = text.m_pGame;
        const int group = IsSection(section) ? kSections[section].group : -1;
        const CPBNTag* tag =
            game && group >= 0 && game->HasLayouts() && &text == &game->CommentaryLayouts()[static_cast<std::size_t>(group)]
                ? std::as_const(*game).GetTagRecord(game->FindCommentaryTag(group))
                : nullptr;
        text.m_strText = tag && LiesWithin(markup, tag->m_strCommentary.View()) ? tag->m_strCommentary.Slice(markup)
                                                                               : markup.toString();
    }
    // The screen's first layout of a commentary after the document opens
    // stops once its lines fill two pages (of the context's page, in layout
    // units, or two of 1000 units at least).
    const bool lazy = m_bLazyText && state.m_env.m_bCommentarySection
        && measure->m_nRenderKind == CDrawText::RENDER_SCREEN;
    state.m_nLazyHeight = lazy ? 2 * std::max(context.m_rcDevicePage.Height(), 1000) : 0;
    state.SetText(measure.get(), text.m_strText, centringWidth, preformatted, indentWidth, indentHeight);
}

void CQuorvelView::LayoutCommentary(CLayoutContext& layout, int x, int section, int indentWidth, int indentHeight)
{
    CPBNGame* game = m_doc.m_pCurGame;
    if (!game || !IsSection(section) || kSections[section].group < 0)
        return;
    const int group = kSections[section].group;
    // A view of the stored text: measuring again copies nothing.
    const QStringView text = CommentaryMarkupView(*game, group);
    CTextLayout& commentary = game->CommentaryLayouts()[static_cast<std::size_t>(group)];
    LayoutTextBlock(&layout, x, commentary, CFontSpec::SLOT_COMMENTARY, text, section, 0, indentWidth,
                    indentHeight);
}

void CQuorvelView::LayoutCommentarySection(CSize& size, CLayoutContext& layout, int x, int y, int section,
                                           int indentWidth, int indentHeight)
{
    size = CSize{};
    CPBNGame* game = m_doc.m_pCurGame;
    CBoardData* data = layout.GetSlotData(layout.m_nCurrentSlot);
    CDrawText* dcp = layout.m_pDrawText.get();
    if (!IsSection(section) || !data || section >= data->m_root.GetChildCount() || !dcp)
        return;
    CBVObject& object = data->m_root.GetChild(section);
    object.m_pszType = kSections[section].name;
    object.m_nId = section;
    object.MoveTo(x, y);
    object.SetSize(0, 0);
    object.m_dwFlags |= CBVObject::BVF_SECTION | CBVObject::BVF_HITTEST;
    if (!game || !ShowHideMarker(layout, x, y, kSections[section].displayBit))
        return;
    CDrawText& dc = *dcp;
    const CScopedFont font(dc);
    dc.SetFontSpec(&m_doc.m_fonts[static_cast<std::size_t>(GetTextBlockFontSlot(CFontSpec::SLOT_COMMENTARY, section))]);
    LayoutCommentary(layout, x, section, indentWidth, indentHeight);
    if (kSections[section].group < 0)
        return;
    CTextLayout& text = game->CommentaryLayouts()[static_cast<std::size_t>(kSections[section].group)];
    const CTextLayoutState::CDrawSize drawn = CTextLayoutState::Of(text).Draw(
        dc, x, y, UsesSuitColors(dc), 0, layout.m_paintClip ? &*layout.m_paintClip : nullptr);
    object.SetSize(drawn.cx, drawn.cy);
    NoteObjectExtent(layout, object);
    // The last shown section reaches the board area's bottom for the mouse
    // only: its extent is noted first, so a flowing board keeps its height.
    if (drawn.cy > 0 && IsLastShownSection(text))
        object.SetMinBottom(layout.m_ptDeviceBottomRight.y);
    size = CSize{drawn.cx, drawn.cy};
}

// ---- Show/hide markers ----

bool CQuorvelView::ShowHideMarker(CLayoutContext& layout, int x, int y, unsigned displayBit)
{
    CPBNGame* game = m_doc.m_pCurGame;
    if (!game)
        return false;
    const int style = m_doc.m_nLayoutKind;
    if ((style == 18 || style == 20 || style == 60) && displayBit != QVF_SHOW_DIAGRAM)
        return false;
    const bool shown = (game->m_dwFlags & displayBit) != 0;
    CDrawText* dc = layout.m_pDrawText.get();
    const bool onScreen = dc && dc->m_nRenderKind == CDrawText::RENDER_SCREEN && &layout == m_pLayout.get();
    const bool current = layout.m_nCurrentSlot >= 0 && layout.m_nCurrentSlot == m_nCurrentSlot;
    if (!onScreen || !current || (m_viewFlags & VF_FULL_SCREEN))
        return shown;
    if (!SectionHasContent(game, displayBit))
        return false;
    CBoardData* data = layout.GetSlotData(layout.m_nCurrentSlot);
    if (!data)
        return shown;
    CRect box{x - kMarkerOffset, y, x - kMarkerOffset + kMarkerSize, y + kMarkerSize};
    if (style == 18) {
        box.top += 2;
        box.bottom += 2;
    }
    // Below any marker it would overlap, 2 pixels under it; each move goes
    // down past one marker, so this ends.
    for (bool moved = true; moved;) {
        moved = false;
        for (const CShowHide& other : data->m_showHide) {
            if (box.left < other.m_rect.right && other.m_rect.left < box.right && box.top < other.m_rect.bottom
                && other.m_rect.top < box.bottom) {
                const int top = other.m_rect.bottom + 2;
                box.bottom = top + kMarkerSize;
                box.top = top;
                moved = true;
            }
        }
    }
    data->m_showHide.push_back(CShowHide{box, displayBit});
    return shown;
}

const CQuorvelView::CShowHide* CQuorvelView::FindShowHideAt(const CRect& rect, CLayoutContext& layout)
{
    for (int slot = 0; slot < layout.GetSlotCount(); ++slot) {
        const CBoardData* data = layout.GetSlotData(slot);
        if (!data)
            continue;
        for (const CShowHide& marker : data->m_showHide) {
            if (marker.m_rect.left < rect.right && rect.left < marker.m_rect.right && marker.m_rect.top < rect.bottom
                && rect.top < marker.m_rect.bottom)
                return &marker;
        }
    }
    return nullptr;
}

void CQuorvelView::DrawShowHideMarkers(CLayoutContext& layout)
{
    CDrawText* dc = layout.m_pDrawText.get();
    CBoardData* data = layout.GetSlotData(layout.m_nCurrentSlot);
    if (!dc || dc->m_bSuppressOutput || !dc->GetOutputDC() || !data || data->m_showHide.empty())
        return;
    CQVDC& out = *dc->GetOutputDC();
    const CPBNGame* game = m_doc.m_pCurGame;
    CPen pen;
    pen.m_nWidth = 1;
    pen.m_color = CAppServices::Current().GetColor(kColorShowHide);
    const CPen previousPen = out.SelectPen(pen);
    const CBrush previousBrush = out.SelectBrush(CBrush{});
    const int caretSection = m_doc.m_selection.m_nSection;
    for (const CShowHide& marker : data->m_showHide) {
        const CRect& box = marker.m_rect;
        out.Rectangle(box);
        const int middle = box.top + 4;
        out.MoveTo(box.left + 2, middle);
        out.LineTo(box.right - 2, middle);
        const bool shown = game && (game->m_dwFlags & marker.m_nBit) != 0;
        if (!shown) {
            out.MoveTo(box.left + 4, box.top + 2);
            out.LineTo(box.left + 4, box.bottom - 2);
        }
        const int section = SectionOfBit(marker.m_nBit);
        if (shown && section >= 0 && section == caretSection && kSections[section].group >= 0) {
            // An arrow pointing at the box of the section that holds the caret.
            const int tip = box.left - 2;
            out.MoveTo(box.left - 9, middle);
            out.LineTo(tip, middle);
            out.MoveTo(tip - 3, middle - 3);
            out.LineTo(tip, middle);
            out.LineTo(tip - 3, middle + 3);
        }
    }
    out.SelectBrush(previousBrush);
    out.SelectPen(previousPen);
}

// ---- Fields changed from outside ----

void CQuorvelView::RefreshCommentaryField(CTextLayout& text)
{
    CPBNGame* game = text.m_pGame;
    if (!game)
        return;
    // A layout made for another printer is not this one's to redo.
    if (text.m_pState) {
        const CTextLayoutState& state = CTextLayoutState::Of(text);
        const CPrinterDC printer = CPrinterHost::Current().GetPrinterDC();
        const std::unique_ptr<CQVDC> device = CQVDC::ForPrinter(printer);
        if (!state.m_strPrinterName.isEmpty() && state.m_strPrinterName != QString::number(device->GetDpiX()))
            return;
    }
    // The board is borrowed as the current one for the moment; nothing else
    // of the document changes (no hints, selection or recovery save).
    const int index = m_doc.IndexOfGame(game);
    const CScopedValue<CPBNGame*> board(m_doc.m_pCurGame, game);
    const CScopedValue<int> boardIndex(m_doc.m_nCurGame, index);
    const int section = text.m_nKind;
    const int x = m_pLayout->m_ptDeviceTopLeft.x;
    const bool commentary = IsSection(section) && kSections[section].group >= 0 && text.m_nNote < 0
        && &game->CommentaryLayouts()[static_cast<std::size_t>(kSections[section].group)] == &text;
    if (commentary) {
        LayoutCommentary(*m_pLayout, x, section, CTextLayoutState::Of(text).m_nIndentWidth,
                         CTextLayoutState::Of(text).m_nIndentHeight);
        return;
    }
    CTextSelection field;
    field.m_nSection = section;
    field.m_nHeadingSeat = text.m_nSeat;
    field.m_nNote = text.m_nNote;
    QString markup = game->GetSelectionText(field);
    if (text.m_nNote >= 0)
        markup = FormatNoteText(markup);
    const int slot = section == 20 ? CFontSpec::SLOT_COMMENTARY : GetSectionFontIndex(section);
    LayoutTextBlock(m_pLayout.get(), x, text, slot, markup, section);
}

QString CQuorvelView::GetLayoutPlainText(CTextLayout& text)
{
    const bool tagField = text.m_nKind == SECTION_EVENT || (text.m_nKind == SECTION_AUCTION && text.m_nSeat >= 0);
    if (!text.m_nLaidOut || CTextLayoutState::Of(text).m_chars.empty()) {
        if (tagField)
            return QString();
        RefreshCommentaryField(text);
    }
    const CTextLayoutState& state = CTextLayoutState::Of(text);
    return state.m_chars.empty() ? QString() : state.GetPlainText();
}

QString CQuorvelView::GetCommentaryMarkup(CPBNGame& game, int section, int flags)
{
    QString out;
    WriteCommentaryMarkup(game, section, flags, [&out](QStringView piece) { out += piece; });
    return out;
}

void CQuorvelView::WriteCommentaryMarkup(CPBNGame& game, int section, int flags,
                                         const std::function<void(QStringView)>& sink)
{
    if (!IsSection(section) || kSections[section].group < 0)
        return;
    const QStringView markup = CommentaryMarkupView(game, kSections[section].group);
    // The records a layout holds come from the markup and the preformatted
    // switch alone; measuring only places them. A scratch layout converts
    // the markup without a device, a stretch of records at a time, so that
    // a long commentary never holds a record per character.
    const bool preformatted = IsPreformatted(&game, section);
    CTextLayout scratch;
    scratch.m_pGame = &game;
    scratch.m_nKind = section;
    CTextLayoutState& state = CTextLayoutState::Of(scratch);
    state.m_env.m_bPreformatted = preformatted;
    state.ConvertMarkup(markup, preformatted, flags, sink);
}

QString CQuorvelView::GetCommentaryPlainText(CPBNGame& game, int group)
{
    if (group < 0 || group > 3)
        return QString();
    CTextLayout& text = game.CommentaryLayouts()[static_cast<std::size_t>(group)];
    RefreshCommentaryField(text);
    // Without tags or soft wraps; suit escapes stay, line ends are CR LF.
    return CTextLayoutState::Of(text).GetText(0, -1, CTextLayoutState::GT_NOWRAP | CTextLayoutState::GT_NOTAGS
                                                          | CTextLayoutState::GT_NOESCAPEN);
}
