// The auction block of a board (seat header, player names, the calls four to
// a row, the notes), the cell routine that the auction and the play record
// share, and the text forms of a call, a contract and a note that the view,
// the HTML and the plain-text writers use alike.

#include "view/QuorvelView.h"

#include "document/FontSpec.h"
#include "document/QuorvelDoc.h"
#include "model/Cards.h"
#include "model/PBNGame.h"
#include "model/TextHelpers.h"
#include "model/Translate.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/TextLayoutState.h"
#include "view/ViewTextHelpers.h"

#include <QtCore/QVarLengthArray>

#include <algorithm>
#include <string>
#include <utility>

using namespace ViewText;

namespace {

bool IsDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

// Whether a text is a word of ASCII letters, case aside. Case folding maps
// one unit to one, so a text of another length differs; one of ASCII alone
// compares letter by letter; any other goes to the full comparison (a long s
// folds to "s").
bool Is(QStringView text, const char* word)
{
    const qsizetype length = static_cast<qsizetype>(std::char_traits<char>::length(word));
    if (text.size() != length)
        return false;
    for (qsizetype i = 0; i < length; ++i) {
        char16_t ch = text[i].unicode();
        if (ch >= 128)
            return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
        if (ch >= u'A' && ch <= u'Z')
            ch = static_cast<char16_t>(ch + (u'a' - u'A'));
        char w = word[i];
        if (w >= 'A' && w <= 'Z')
            w = static_cast<char>(w + ('a' - 'A'));
        if (ch != static_cast<char16_t>(static_cast<unsigned char>(w)))
            return false;
    }
    return true;
}

// Draws a text part at (x, line top y) in a style; returns its width.
int DrawPart(CDrawText& dc, int x, int y, QStringView text, int style)
{
    if (text.isEmpty())
        return 0;
    dc.MoveTo(x, y);
    dc.TextOut(x, y, text, -1, style);
    return dc.GetTextExtent(text, -1, style).cx;
}

// Draws a note reference raised above the line's baseline, in the
// superscript style; returns its width.
int DrawRaised(CDrawText& dc, int x, int y, QStringView text)
{
    if (text.isEmpty() || !dc.GetOutputDC())
        return 0;
    const int width = dc.GetTextExtent(text, -1, CDrawText::STYLE_SUPERSCRIPT).cx;
    if (dc.m_bSuppressOutput)
        return width;
    const CDrawText::CFontEntry* entry = dc.CreateFont(CDrawText::STYLE_SUPERSCRIPT, CDrawText::DEV_OUTPUT);
    if (!entry)
        return width;
    CQVDC& out = *dc.GetOutputDC();
    const int ascent = dc.GetOutputMetrics().tmAscent;
    // The reference's baseline sits at about two fifths of the ascent above
    // the call's.
    const int baseline = y + ascent - ascent * 2 / 5;
    std::shared_ptr<CFontFace> previous = out.SelectFont(entry->m_pFace);
    const unsigned align = out.SetTextAlign(TA_BASELINE);
    out.TextOut(x, baseline, text);
    out.SetTextAlign(align);
    out.SelectFont(std::move(previous));
    return width;
}

// The text a play token shows in its cell: "-" for none or an empty token,
// "?" for "+" (the rest of the play is not known).
QString CardCellText(const CPBNToken* item)
{
    if (!item || item->m_strText.isEmpty())
        return QStringLiteral("-");
    if (item->m_strText == u"+")
        return QStringLiteral("?");
    return item->m_strText;
}

// The text an auction token shows in its cell: as a play token's, with "AP"
// as the all-pass phrase.
QString CallCellText(const CPBNToken* item)
{
    if (item && Is(item->m_strText, "ap"))
        return Phrase(CTranslate::PHRASE_ALL_PASS);
    return CardCellText(item);
}

// Whether text is what FormatNoteText makes of a note, found without putting
// it together.
bool IsFormattedNote(QStringView text, const QString& note)
{
    qsizetype digits = 0;
    const int number = ParseNoteNumber(note, &digits);
    if (number <= 0 || digits >= note.size() || note[digits] != u':')
        return text == QStringView(note);
    // Four blanks, the number, a full stop and a blank, then the rest.
    if (!text.startsWith(u"    "))
        return false;
    text = text.sliced(4);
    char16_t figures[12];
    qsizetype count = 0;
    for (int rest = number; rest > 0; rest /= 10)
        figures[count++] = static_cast<char16_t>(u'0' + rest % 10);
    if (text.size() < count + 2)
        return false;
    for (qsizetype i = 0; i < count; ++i) {
        if (text[i].unicode() != figures[count - 1 - i])
            return false;
    }
    if (text[count] != u'.' || text[count + 1] != u' ')
        return false;
    return text.sliced(count + 2) == QStringView(note).sliced(digits + 1).trimmed();
}

} // namespace

bool IsKnownValue(QStringView text)
{
    return !text.isEmpty() && text != u"?" && text != u"#";
}

bool CQuorvelView::UsesSuitColors(const CDrawText& dc) const
{
    const int mode = dc.m_nRenderKind == CDrawText::RENDER_SCREEN ? OUTPUT_SCREEN
        : dc.m_nRenderKind == CDrawText::RENDER_PRINTER          ? OUTPUT_PRINTER
                                                                 : OUTPUT_CLIPBOARD;
    return m_bColor[mode];
}

// ---- Text forms ----

void CQuorvelView::FormatCall(QString& text, int* suitPos, QStringView call, QStringView declarer, bool shortForm)
{
    text.clear();
    if (suitPos)
        *suitPos = -1;
    call = call.trimmed();
    if (!IsKnownValue(call))
        return;
    if (Is(call, "pass")) {
        text = Phrase(CTranslate::PHRASE_PASS);
    } else if (Is(call, "np") || Is(call, "n p")) {
        text = QStringLiteral("NP");
    } else {
        qsizetype i = 0;
        if (IsDigit(call[0])) {
            text += call[0];
            text += u' ';
            i = 1;
        }
        if (i < call.size()) {
            const QChar strain = call[i].toUpper();
            const bool nextIsT = i + 1 < call.size() && call[i + 1].toUpper() == u'T';
            if (strain == u'N' && (nextIsT || shortForm)) {
                text += Phrase(CTranslate::PHRASE_NOTRUMP);
                i += nextIsT ? 2 : 1;
            } else if (QStringView(u"SHDC").contains(strain)) {
                if (suitPos)
                    *suitPos = static_cast<int>(text.size());
                text += strain;
                ++i;
            }
        }
        const QString& times = m_glyphs[CFontSpec::SLOT_DIAGRAM].m_strTimes;
        for (; i < call.size(); ++i) {
            if (call[i] == u'X' || call[i] == u'x')
                text += times;
            else
                text += call[i];
        }
    }
    declarer = declarer.trimmed();
    if (!IsKnownValue(declarer) || text.isEmpty())
        return;
    if (!text.endsWith(u' '))
        text += u' ';
    const int seat = declarer.size() == 1 ? SeatIndexFromChar(declarer[0]) : -1;
    if (seat < 0) {
        text += declarer;
        return;
    }
    if (shortForm) {
        text += SeatName(seat).left(1);
    } else {
        text += Phrase(CTranslate::PHRASE_BY);
        text += u' ';
        text += SeatName(seat);
    }
}

void CQuorvelView::FormatContract(QString& text, const CPBNGame* game)
{
    if (!game)
        game = m_doc.m_pCurGame;
    if (!game) {
        text.clear();
        return;
    }
    FormatCall(text, nullptr, game->GetContractValue(), game->GetDeclarerValue(), false);
}

QString CQuorvelView::FormatNoteText(const QString& note)
{
    qsizetype digits = 0;
    const int number = ParseNoteNumber(note, &digits);
    if (number <= 0 || digits >= note.size() || note[digits] != u':')
        return note;
    QString text = QStringLiteral("    ");
    text += QString::number(number);
    text += QLatin1StringView(". ");
    text += QStringView(note).sliced(digits + 1).trimmed();
    return text;
}

// ---- Cells ----

void CQuorvelView::DrawCallText(CSize& size, bool draw, CDrawText& dc, const QString& text)
{
    size = CSize{};
    if (text.isEmpty())
        return;
    // The current point is the baseline in baseline mode: the line's top is
    // an ascent higher.
    const bool baseline = dc.SetBaselineMode(true);
    dc.SetBaselineMode(baseline);
    dc.UpdateMetrics();
    const CPoint at = dc.GetCurrentPosition();
    const int x = at.x;
    const int y = baseline ? at.y - dc.GetOutputMetrics().tmAscent : at.y;

    const CScopedOutput output(dc, draw, true);
    int width = 0;
    if (Is(text, "x") || Is(text, "dbl")) {
        width = DrawPart(dc, x, y, Phrase(CTranslate::PHRASE_DOUBLE), 0);
    } else if (Is(text, "xx") || Is(text, "rdbl")) {
        width = DrawPart(dc, x, y, Phrase(CTranslate::PHRASE_REDOUBLE), 0);
    } else if (IsDigit(text[0])) {
        width = DrawPart(dc, x, y, QStringView(text).first(1), 0);
        dc.MoveTo(x + width, y);
        width += dc.DrawPlacedText(!dc.m_bSuppressOutput, m_glyphs[CFontSpec::SLOT_DIAGRAM].m_strSeparator);
        QStringView rest = QStringView(text).sliced(1);
        const int suit = rest.isEmpty() ? -1 : SuitIndexFromChar(rest[0]);
        if (suit >= 0) {
            dc.MoveTo(x + width, y);
            width += dc.DrawSuitSymbol(suit, UsesSuitColors(dc)).cx;
            rest = rest.sliced(1);
        }
        if (Is(rest, "nt"))
            width += DrawPart(dc, x + width, y, Phrase(CTranslate::PHRASE_NOTRUMP), 0);
        else if (Is(rest, "pass"))
            width += DrawPart(dc, x + width, y, Phrase(CTranslate::PHRASE_PASS), 0);
        else
            width += DrawPart(dc, x + width, y, rest, 0);
    } else if (Is(text, "pass")) {
        width = DrawPart(dc, x, y, Phrase(CTranslate::PHRASE_PASS), 0);
    } else {
        width = DrawPart(dc, x, y, text, 0);
    }
    size = CSize{width, CurrentLineHeight(dc)};
}

void CQuorvelView::LayoutCallOrCard(CSize& size, bool draw, CLayoutContext& layout, int x, int y, int tag, int token,
                                    int& width, CBVObject* parent, int omitSuit)
{
    size = CSize{};
    width = 0;
    CDrawText* dcp = layout.m_pDrawText.get();
    CPBNGame* game = m_doc.m_pCurGame;
    if (!dcp)
        return;
    CDrawText& dc = *dcp;
    CPBNToken* item = game && token >= 0 ? game->GetToken(tag, token, false) : nullptr;
    const QString text = tag == TAG_AUCTION ? CallCellText(item) : CardCellText(item);
    if (tag == TAG_PLAY && game) {
        if (!(game->m_dwState & GS_SINGLE_SUIT))
            game->UpdateSingleSuit();
        if (game->m_nSingleSuit >= 0 && game->m_nSingleSuit <= 3)
            omitSuit = game->m_nSingleSuit;
    }

    const CScopedOutput output(dc, draw, true);
    dc.MoveTo(x, y);
    CSize cell;
    if (tag == TAG_PLAY)
        LayoutCardText(cell, true, dc, text, omitSuit);
    else
        DrawCallText(cell, true, dc, text);
    int cx = x + cell.cx;
    if (item && (!item->m_nags.empty() || !item->m_strNoteRef.isEmpty())) {
        cx += DrawPart(dc, cx, y, item->FormatNags(2), 0);
        cx += DrawRaised(dc, cx, y, item->m_strNoteRef);
        cx += DrawPart(dc, cx, y, item->FormatNags(1), 0);
    }
    width = cx - x;
    size = CSize{width, CurrentLineHeight(dc)};
    if (draw && parent)
        AddCellObject(*parent, tag == TAG_PLAY, token, x, y, size);
}

// ---- The auction block ----

namespace {

// Columns W, N, E, S: the seat each shows.
constexpr int kColumnSeat[4] = {3, 0, 1, 2};

} // namespace

bool CQuorvelView::GetAuctionTexts(CAuctionTexts& texts)
{
    CPBNGame* game = m_doc.m_pCurGame;
    texts = CAuctionTexts{};
    if (!game || game->GetTokenCount(TAG_AUCTION) <= 0)
        return false;
    // The first call stands in its caller's column.
    const QString first = game->GetTagValue(TAG_AUCTION).trimmed();
    int seat = first.isEmpty() ? 0 : SeatIndexFromChar(first[0]);
    if (seat < 0)
        seat = 0;
    texts.m_nFirstColumn = (seat + 1) & 3;
    for (int c = 0; c < 4; ++c) {
        // A name without a backslash reads as it stands.
        QString name = game->GetTagValue(TAG_WEST + c);
        if (name.contains(u'\\'))
            name = UnescapeTagValue(name, false);
        while (!name.isEmpty() && name.back().isSpace())
            name.chop(1);
        texts.m_bAnyName = texts.m_bAnyName || !name.isEmpty();
        texts.m_names[c] = std::move(name);
    }
    texts.m_nCalls = game->GetTokenCount(TAG_AUCTION);
    texts.m_callText.assign(static_cast<std::size_t>(texts.m_nCalls), -1);
    for (int k = 0; k < texts.m_nCalls; ++k) {
        const CPBNToken* item = game->GetToken(TAG_AUCTION, k, false);
        if (item && (!item->m_nags.empty() || !item->m_strNoteRef.isEmpty()))
            continue;
        // The same text ("Pass" most of all) is measured once.
        const QString text = CallCellText(item);
        const auto known = std::find(texts.m_texts.cbegin(), texts.m_texts.cend(), text);
        if (known == texts.m_texts.cend()) {
            texts.m_callText[static_cast<std::size_t>(k)] = static_cast<int>(texts.m_texts.size());
            texts.m_texts.push_back(text);
        } else {
            texts.m_callText[static_cast<std::size_t>(k)] = static_cast<int>(known - texts.m_texts.cbegin());
        }
    }
    return true;
}

void CQuorvelView::MeasureAuctionColumns(CLayoutContext& layout, int x, int y, const CAuctionTexts& texts,
                                         CAuctionColumns& columns)
{
    CDrawText& dc = *layout.m_pDrawText;
    const int blanks = dc.GetTextExtent(u"  ", -1, 0).cx;
    int widths[4];
    // A text's width is the sum of its characters' widths: a name and the
    // two blanks after it are measured apart.
    const int nameBlanks = texts.m_bAnyName ? dc.GetTextExtent(u"  ", -1, CDrawText::STYLE_ITALIC).cx : 0;
    const int least = std::max(dc.ScaleByFontSize(500, CDrawText::DEV_OUTPUT) / 100, 0);
    for (int c = 0; c < 4; ++c) {
        widths[c] = least;
        columns.m_nameWidths[c] = 0;
        if (!texts.m_names[c].isEmpty()) {
            columns.m_nameWidths[c] = dc.GetTextExtent(texts.m_names[c], -1, CDrawText::STYLE_ITALIC).cx;
            widths[c] = std::max(widths[c], columns.m_nameWidths[c] + nameBlanks);
        }
    }
    // Each text measured once: it is drawn the same width while the font
    // stays, and a drawing pass that draws nothing (pagination) takes the
    // widths as measured.
    const int calls = texts.m_nCalls;
    columns.m_callWidths.assign(static_cast<std::size_t>(calls), 0);
    QVarLengthArray<int, 16> textWidths(static_cast<qsizetype>(texts.m_texts.size()), -1);
    for (int k = 0; k < calls; ++k) {
        const int c = (texts.m_nFirstColumn + k) & 3;
        const int index = texts.m_callText[static_cast<std::size_t>(k)];
        int w = 0;
        if (index < 0) {
            CSize cell;
            LayoutCallOrCard(cell, false, layout, x, y, TAG_AUCTION, k, w, nullptr, -1);
        } else if (textWidths[index] >= 0) {
            w = textWidths[index];
        } else {
            const CScopedOutput quiet(dc, false, true);
            dc.MoveTo(x, y);
            CSize cell;
            DrawCallText(cell, true, dc, texts.m_texts[static_cast<std::size_t>(index)]);
            w = cell.cx;
            textWidths[index] = w;
        }
        columns.m_callWidths[static_cast<std::size_t>(k)] = w;
        widths[c] = std::max(widths[c], w + (c < 3 ? blanks : 0));
    }
    int* const columnX = columns.m_columnX;
    columnX[0] = x;
    for (int c = 1; c < 4; ++c)
        columnX[c] = columnX[c - 1] + widths[c - 1];
    // A page on the screen puts the columns where its printer's page has
    // them: widths measured on each device round apart, the more so in the
    // small font of a narrow column, and add up across the row.
    const CBoardData* reference = layout.GetReferenceSlotData();
    if (reference && reference->m_nAuctionColumns[3] > 0) {
        for (int c = 1; c < 4; ++c)
            columnX[c] = x + layout.m_xform.ScaleSize(CSize{reference->m_nAuctionColumns[static_cast<std::size_t>(c)], 0}).cx;
    }
    if (CBoardData* own = layout.GetSlotData(layout.m_nCurrentSlot)) {
        for (int c = 0; c < 4; ++c)
            own->m_nAuctionColumns[static_cast<std::size_t>(c)] = columnX[c] - x;
    }

    // How far the header, the names and the calls reach, as a pass that
    // draws nothing finds it.
    int right = x;
    const int headerStyle = texts.m_bAnyName ? 0 : CDrawText::STYLE_ITALIC;
    for (int c = 0; c < 4; ++c) {
        const QString seat = SeatName(kColumnSeat[c]);
        if (!seat.isEmpty())
            right = std::max(right, columnX[c] + dc.GetTextExtent(seat, -1, headerStyle).cx);
        if (texts.m_bAnyName && columns.m_nameWidths[c] > 0)
            right = std::max(right, columnX[c] + columns.m_nameWidths[c]);
    }
    for (int k = 0; k < calls; ++k)
        right = std::max(right, columnX[(texts.m_nFirstColumn + k) & 3] + columns.m_callWidths[static_cast<std::size_t>(k)]);
    columns.m_nReach = right - x;
}

int CQuorvelView::MeasureAuctionReach(CLayoutContext& layout, int x, int y, const CAuctionTexts& texts,
                                      CAuctionColumns* keep)
{
    CBoardData* own = layout.GetSlotData(layout.m_nCurrentSlot);
    if (keep)
        keep->m_pMeasuredFont = nullptr;
    if (!layout.m_pDrawText || !ViewText::SectionObject(layout, SECTION_AUCTION) || texts.m_nCalls <= 0)
        return own ? own->m_nAuctionReach : 0;
    CDrawText& dc = *layout.m_pDrawText;
    const CScopedOutput output(dc, false, false);
    CAuctionColumns measured;
    CAuctionColumns& columns = keep ? *keep : measured;
    MeasureAuctionColumns(layout, x, y, texts, columns);
    if (keep && dc.GetFontSpec()) {
        keep->m_nMeasuredX = x;
        keep->m_pMeasuredFont = dc.GetFontSpec();
        keep->m_nMeasuredSize = dc.GetFontSpec()->GetSize();
    }
    if (own)
        own->m_nAuctionReach = columns.m_nReach;
    return columns.m_nReach;
}

void CQuorvelView::LayoutAuctionBlock(CSize& size, bool draw, CLayoutContext& layout, int x, int y,
                                      const CAuctionTexts* texts, const CAuctionColumns* measured)
{
    size = CSize{};
    CPBNGame* game = m_doc.m_pCurGame;
    CDrawText* dcp = layout.m_pDrawText.get();
    CBVObject* section = ViewText::SectionObject(layout, SECTION_AUCTION);
    if (!game || !dcp || !section || game->GetTokenCount(TAG_AUCTION) <= 0)
        return;
    CAuctionTexts read;
    if (!texts) {
        GetAuctionTexts(read);
        texts = &read;
    }
    // Header, names and calls; the notes of an earlier pass go.
    if (section->GetChildCount() != 3)
        section->SetChildCount(3);
    CDrawText& dc = *dcp;
    const int startLine = dc.m_nLine;
    const CScopedOutput output(dc, draw, false);

    const QString (&names)[4] = texts->m_names;
    const bool anyName = texts->m_bAnyName;
    const int firstColumn = texts->m_nFirstColumn;
    const int calls = texts->m_nCalls;
    CAuctionColumns columns;
    // A block that draws nothing in the font its columns were measured in
    // takes them as measured: they move with the block and nothing else.
    const CFontSpec* font = dc.GetFontSpec();
    if (measured && dc.m_bSuppressOutput && font && measured->m_pMeasuredFont == font
        && measured->m_nMeasuredSize == font->GetSize()
        && measured->m_callWidths.size() == static_cast<std::size_t>(texts->m_nCalls)) {
        columns = *measured;
        for (int& columnX : columns.m_columnX)
            columnX += x - measured->m_nMeasuredX;
        columns.m_nMeasuredX = x;
        if (CBoardData* own = layout.GetSlotData(layout.m_nCurrentSlot)) {
            for (int c = 0; c < 4; ++c)
                own->m_nAuctionColumns[static_cast<std::size_t>(c)] = columns.m_columnX[c] - x;
        }
    } else {
        MeasureAuctionColumns(layout, x, y, *texts, columns);
    }
    const int* const columnX = columns.m_columnX;
    const int* const nameWidths = columns.m_nameWidths;

    // Header.
    int right = x;
    CBVObject& header = section->GetChild(0);
    CBVObject& nameLine = section->GetChild(1);
    CBVObject& callsObject = section->GetChild(2);
    const int headerStyle = anyName ? 0 : CDrawText::STYLE_ITALIC;
    int top = LineTop(dc, y, startLine);
    for (int c = 0; c < 4; ++c) {
        const int w = DrawPart(dc, columnX[c], top, SeatName(kColumnSeat[c]), headerStyle);
        right = std::max(right, columnX[c] + w);
    }
    header.MoveTo(x, top);
    header.SetSize(right - x, CurrentLineHeight(dc));
    dc.AdvanceLines(1);

    // Player names.
    if (anyName) {
        top = LineTop(dc, y, startLine);
        nameLine.SetChildCount(0);
        nameLine.MoveTo(x, top);
        nameLine.SetSize(0, 0);
        nameLine.m_dwFlags |= CBVObject::BVF_HITTEST;
        // One name object per column, empty where the seat has no name.
        for (int c = 0; c < 4; ++c) {
            const int w = dc.m_bSuppressOutput ? nameWidths[c]
                                               : DrawPart(dc, columnX[c], top, names[c], CDrawText::STYLE_ITALIC);
            CBVObject& name = nameLine.AddChild();
            name.m_pszType = "Name";
            name.MoveTo(columnX[c], top);
            name.SetSize(w, names[c].isEmpty() ? 0 : CurrentLineHeight(dc));
            name.m_dwFlags |= CBVObject::BVF_HITTEST;
            nameLine.UnionRect(name);
            if (w > 0)
                right = std::max(right, columnX[c] + w);
        }
        dc.AdvanceLines(1);
    } else {
        nameLine.SetChildCount(0);
        nameLine.m_rect.SetEmptyAt(x, LineTop(dc, y, startLine));
    }

    // Calls, in baseline mode.
    {
        const bool baseline = dc.SetBaselineMode(true);
        callsObject.SetChildCount(0);
        // The mouse reaches each call through the calls' object.
        callsObject.m_dwFlags |= CBVObject::BVF_HITTEST;
        int column = firstColumn;
        bool rowDone = false;
        const bool quiet = dc.m_bSuppressOutput;
        // The row's top and height, found once a row.
        int callTop = 0;
        int rowHeight = -1;
        for (int k = 0; k < calls; ++k) {
            int w = 0;
            if (rowHeight < 0 || !quiet) {
                callTop = LineTop(dc, y, startLine);
                rowHeight = quiet && draw ? CurrentLineHeight(dc) : 0;
            }
            if (quiet) {
                w = columns.m_callWidths[static_cast<std::size_t>(k)];
                if (draw)
                    AddCellObject(callsObject, false, k, columnX[column], callTop, CSize{w, rowHeight});
            } else {
                CSize cell;
                LayoutCallOrCard(cell, draw, layout, columnX[column], callTop, TAG_AUCTION, k, w, &callsObject, -1);
            }
            right = std::max(right, columnX[column] + w);
            rowDone = column == 3;
            if (rowDone) {
                column = 0;
                dc.AdvanceLines(1);
                rowHeight = -1;
            } else {
                ++column;
            }
        }
        if (!rowDone)
            dc.AdvanceLines(1);
        dc.SetBaselineMode(baseline);
    }
    callsObject.FitChildren();
    int bottom = LineTop(dc, y, startLine);
    if (CBoardData* own = layout.GetSlotData(layout.m_nCurrentSlot))
        own->m_nAuctionReach = right - x;

    // Notes, from the block's left.
    section->MoveTo(x, y);
    section->SetSize(right - x, bottom - y);
    LayoutNote(draw, layout, TAG_AUCTION, x, bottom, section, 0);
    bottom = std::max(bottom, section->m_rect.bottom);
    right = std::max(right, section->m_rect.right);
    section->SetSize(right - x, bottom - y);
    size = CSize{right - x, bottom - y};
}

// ---- Notes ----

void CQuorvelView::LayoutNote(bool draw, CLayoutContext& layout, int tag, int x, int y, CBVObject* parent, int note)
{
    CPBNGame* game = m_doc.m_pCurGame;
    CDrawText* dcp = layout.m_pDrawText.get();
    const CPBNTag* record = game ? std::as_const(*game).GetTagRecord(tag) : nullptr;
    if (!dcp || !record || record->m_notes.empty() || !dcp->GetFontSpec())
        return;
    CDrawText& dc = *dcp;
    const CScopedOutput output(dc, draw, false);

    // Beside a floating commentary a note wraps at the commentary's offset.
    int width = dc.m_nAvailableWidth;
    const CSize floatOffset = GetFloatOffset(layout, tag == TAG_AUCTION ? SECTION_AUCTION_COMMENTARY : SECTION_RESULTS);
    if (floatOffset.cy > 0 && floatOffset.cx > 0)
        width = std::min(width, floatOffset.cx);
    const CScopedValue<int> available(dc.m_nAvailableWidth, width);
    const int offset = ExtraLeftOffset(layout, dc, x);

    int top = y;
    const int count = static_cast<int>(record->m_notes.size());
    for (int j = 0; j < count; ++j) {
        CNote* item = game->GetNote(tag, j);
        if (!item)
            continue;
        if (note != 0 && ParseNoteNumber(item->m_strText) != note)
            continue;
        CTextLayoutState& state = CTextLayoutState::Of(item->m_layout);
        // The note's text is put together only when it has changed: a note
        // laid out again at another offset (a block measured, then centred)
        // sets the text it holds.
        const bool sameText = IsFormattedNote(item->m_layout.m_strText, item->m_strText);
        if (item->m_layout.m_nLaidOut == 0 || !state.IsLayoutValid(dc) || state.m_nExtraLeftOffset != offset
            || !sameText) {
            if (!sameText)
                item->m_layout.m_strText = FormatNoteText(item->m_strText);
            const int slot = dc.GetFontSpec()->m_nSlot >= 0 ? dc.GetFontSpec()->m_nSlot : CFontSpec::SLOT_DIAGRAM;
            PrepareTextEnv(state, slot, tag == TAG_AUCTION ? SECTION_AUCTION : SECTION_PLAY, false);
            state.m_nExtraLeftOffset = offset;
            state.SetText(&dc, item->m_layout.m_strText, 0, false, 0, 0);
        }
        const CTextLayoutState::CDrawSize drawn = state.Draw(dc, x, top, UsesSuitColors(dc));
        if (parent) {
            // The parent reaches the note's end in every pass; the note's
            // object is made when drawing.
            parent->SetMinBottom(top + drawn.cy);
            parent->SetMinRight(x + drawn.cx - parent->m_rect.left);
            if (draw) {
                CBVObject& object = parent->AddChild();
                object.m_pszType = "Note";
                object.m_nId = CBVObject::ID_NOTE;
                object.m_nItemIndex = j;
                object.MoveTo(x, top);
                object.SetSize(drawn.cx, drawn.cy);
                object.m_dwFlags |= CBVObject::BVF_HITTEST;
            }
        }
        top += std::max(drawn.cy, CurrentLineHeight(dc));
    }
}
