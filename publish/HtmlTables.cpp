// XHTML auction, call and card cells, notes, opening lead, play table and
// score table.

#include "publish/HtmlTables.h"

#include "document/AppServices.h"
#include "document/FontSpec.h"
#include "document/QuorvelDoc.h"
#include "engines/ScoreTables.h"
#include "model/Cards.h"
#include "model/PBNGame.h"
#include "model/PBNTable.h"
#include "model/TextHelpers.h"
#include "model/TextStore.h"
#include "model/Translate.h"
#include "model/TrickIterator.h"
#include "view/QuorvelView.h"
#include "view/SuitTokens.h"

#include <vector>

namespace {

// The seats in the order of the auction's columns: West, North, East, South.
constexpr int kAuctionColumns[4] = {3, 0, 1, 2};

// The number at the start of a note (after blanks); digits gets its end.
// Large numbers saturate instead of overflowing.
int ReadNoteNumber(QStringView text, qsizetype& end, bool& any)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    long long value = 0;
    any = false;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        // The cap is applied at every digit, so the next value * 10 + 9 still fits in long long
        // and the final result fits in int.
        value = std::min(value * 10 + (text[i].unicode() - u'0'), 1000000000LL);
        any = true;
        ++i;
    }
    end = i;
    return static_cast<int>(value);
}

// Returns -1 for blank text. Otherwise the first character after trimming decides and the rest is
// ignored.
int SeatOf(QStringView value)
{
    const QString trimmed = value.trimmed().toString();
    return trimmed.isEmpty() ? -1 : SeatIndexFromChar(trimmed[0]);
}

} // namespace

CHtmlTables::CHtmlTables(const CHtmlText& text) : m_text(text) {}

// May be null, so each writer checks the result before using it.
CPBNGame* CHtmlTables::Game() const
{
    return m_text.GetDocument().m_pCurGame;
}

QString CHtmlTables::Phrase(int phrase) const
{
    return CTranslate::GetTranslate().GetPhrase(phrase);
}

QString CHtmlTables::SeatName(int seat) const
{
    // Relies on the four seat phrases being consecutive and in seat order: 0 North, 1 East, 2
    // South, 3 West.
    return Phrase(CTranslate::PHRASE_NORTH + seat);
}

// Leaves the first row open: the caller writes the heading cells and then the "</tr>". The one col
// element gives all columns the same width, 4em with styles, or four times the font height in
// pixels without them, so a 16 pixel font gives 64.
void CHtmlTables::WriteGridStart(CTextStore& store, int columns) const
{
    QString out = QStringLiteral("<table class=\"qvhd\"");
    if (m_text.House())
        out += u" style=\"margin: 0px; border-style: none; width: auto;\"";
    out += QStringLiteral(">\r\n<col span=\"%1\"").arg(columns);
    if (m_text.StyleOK())
        out += u" style=\"width: 4em;\"";
    else
        out += QStringLiteral(" width=\"%1\"").arg(4 * m_text.GetHtmlFontPixels());
    out += u"/>\r\n<tr>";
    store.Write(out);
}

// Writes one table with a heading row, a row of player names if the game has any, and the calls
// four to a row, followed by the notes of the auction. Nothing is written when there are no calls
// or when the tag's value, which names the dealer, is blank.
void CHtmlTables::WriteHtmlAuction(CTextStore& store) const
{
    CPBNGame* game = Game();
    const CPBNTag* tag = game ? game->GetTagRecord(TAG_AUCTION) : nullptr;
    if (!tag || tag->m_tokens.empty() || tag->m_strValue.trimmed().isEmpty())
        return;
    // An unreadable dealer counts as North, so the calls still get a definite starting column.
    int first = SeatOf(tag->m_strValue);
    if (first < 0)
        first = 0;
    QString names[4];
    bool anyName = false;
    for (int seat = 0; seat < 4; ++seat) {
        // The name tags in seat order N, E, S, W.
        static constexpr int kNameTags[4] = {TAG_NORTH, TAG_EAST, TAG_SOUTH, TAG_WEST};
        // As the auction on the page shows them: string escapes resolved.
        names[seat] = UnescapeTagValue(game->GetTagValue(kNameTags[seat]), false);
        anyName = anyName || !names[seat].isEmpty();
    }

    WriteGridStart(store, 4);
    for (int seat : kAuctionColumns) {
        m_text.WriteHtmlCell(store, HTC_LEFT | HTC_NOWRAP, 1);
        const QString name = XmlEscapeText(SeatName(seat));
        // The headings are italic only when no player names follow. With names present the seats
        // stay upright and the names row takes the italics.
        store.Write(anyName ? name : QStringLiteral("<i>") + name + QStringLiteral("</i>"));
        store.Write(QStringLiteral("</td>"));
    }
    store.Write(QStringLiteral("</tr>\r\n"));
    if (anyName) {
        store.Write(QStringLiteral("<tr>"));
        for (int seat : kAuctionColumns) {
            m_text.WriteHtmlCell(store, HTC_LEFT | HTC_NOWRAP, 1);
            if (!names[seat].isEmpty())
                store.Write(QStringLiteral("<i>") + XmlEscapeTextDirected(names[seat]) + QStringLiteral("</i>"));
            store.Write(QStringLiteral("</td>"));
        }
        store.Write(QStringLiteral("</tr>\r\n"));
    }

    int inRow = 0;
    // Blank cells move the first call under its dealer. West as dealer needs none, North one, East
    // two and South three. They count in inRow, so the first row breaks after fewer calls: with
    // South dealing it holds a single call.
    for (int column = 0; column < 4 && kAuctionColumns[column] != first; ++column) {
        if (inRow == 0)
            store.Write(QStringLiteral("<tr>"));
        m_text.WriteHtmlCell(store, 0, 1);
        store.Write(QStringLiteral("&nbsp;</td>"));
        ++inRow;
    }
    const int count = static_cast<int>(tag->m_tokens.size());
    for (int k = 0; k < count; ++k) {
        if (inRow == 0)
            store.Write(QStringLiteral("<tr>"));
        WriteHtmlTokenCell(store, TAG_AUCTION, k, -1, false);
        if (++inRow == 4) {
            store.Write(QStringLiteral("</tr>\r\n"));
            inRow = 0;
        }
    }
    // A last row that is not full is closed as it stands, without filler cells. A full one was
    // already closed in the loop, where inRow went back to 0.
    if (inRow > 0)
        store.Write(QStringLiteral("</tr>\r\n"));
    store.Write(QStringLiteral("</table>\r\n"));
    WriteHtmlNotes(store, TAG_AUCTION);
}

// Writes one complete cell for a call or a card: the text is first translated, then the suit
// letter is located or dropped, and finally the annotations are added. A token index outside the
// list is allowed and gives a "-" without annotations. The hint is a suit index whose letter is
// left out of a card, or -1 to keep it; prefix is plain text and is escaped here.
void CHtmlTables::WriteHtmlTokenCell(CTextStore& store, int tagIndex, int token, int hint, bool underline,
                                     const QString& prefix) const
{
    CPBNGame* game = Game();
    CPBNTag* tag = game ? game->GetTagRecord(tagIndex) : nullptr;
    CPBNToken* item = tag && token >= 0 && static_cast<std::size_t>(token) < tag->m_tokens.size()
        ? tag->m_tokens[static_cast<std::size_t>(token)]
        : nullptr;
    QString text = item ? item->m_strText : QStringLiteral("-");
    const bool auction = tagIndex == TAG_AUCTION;
    bool notrumpBid = false;
    if (auction) {
        // The comparison with "AP" is case-sensitive, while the other calls are accepted in any
        // case.
        if (text == u"AP")
            text = Phrase(CTranslate::PHRASE_ALL_PASS);
        else if (text.compare(u"pass", Qt::CaseInsensitive) == 0)
            text = Phrase(CTranslate::PHRASE_PASS);
        else if (text.compare(u"x", Qt::CaseInsensitive) == 0 || text.compare(u"dbl", Qt::CaseInsensitive) == 0)
            text = Phrase(CTranslate::PHRASE_DOUBLE);
        else if (text.compare(u"xx", Qt::CaseInsensitive) == 0 || text.compare(u"rdbl", Qt::CaseInsensitive) == 0)
            text = Phrase(CTranslate::PHRASE_REDOUBLE);
        else if (text.size() >= 3 && QStringView(text).mid(1, 2).compare(u"nt", Qt::CaseInsensitive) == 0) {
            // Only the two letters after the level are replaced, so the level and whatever follows
            // the denomination survive: "3NT" becomes "3", the notrump phrase and an empty rest.
            text = text.left(1) + Phrase(CTranslate::PHRASE_NOTRUMP) + text.mid(3);
            notrumpBid = true;
        }
    } else if (game) {
        // The single suit is worked out on demand, when its state bit is not set. A valid result
        // replaces the caller's hint, so that suit's letter is left out of every card, the opening
        // card of a trick included.
        if (!(game->m_dwState & GS_SINGLE_SUIT))
            game->UpdateSingleSuit();
        if (game->m_nSingleSuit >= 0 && game->m_nSingleSuit <= 3)
            hint = game->m_nSingleSuit;
    }
    // A "+" token stands in the cell as a question mark.
    if (text == u"+")
        text = QStringLiteral("?");

    // HTC_OPEN leaves the start tag unfinished so that the commentary can be added as a title
    // attribute. The ">" written below ends the tag in both cases.
    m_text.WriteHtmlCell(store, HTC_LEFT | HTC_NOWRAP | HTC_OPEN, 1);
    if (item && !item->m_strCommentary.isEmpty()) {
        store.Write(QStringLiteral("\r\ntitle=\""));
        m_text.WriteHtmlText(store, item->m_strCommentary, CFontSpec::SLOT_DIAGRAM, HTT_NOLINEEND | HTT_ATTRIBUTE);
        store.Write(QStringLiteral("\"\r\n"));
    }
    store.Write(QStringLiteral(">"));
    if (!prefix.isEmpty())
        store.Write(XmlEscapeText(prefix));
    if (underline)
        store.Write(m_text.StyleOK() ? QStringLiteral("<span style=\"text-decoration: underline\">")
                                     : QStringLiteral("<u>"));

    // The index of the suit letter within the text, or -1 for none. A bid such as "1S" has it at
    // 1, a card such as "SQ" at 0. The notrump flag is needed because a one-letter notrump phrase
    // would also give two characters beginning with a digit and be taken for a suit bid.
    int position = -1;
    if (auction)
        position = !notrumpBid && text.size() == 2 && text[0].isDigit() ? 1 : -1;
    else
        position = 0;
    if (text.isEmpty())
        text = QStringLiteral("-");
    if (tagIndex == TAG_PLAY && text.size() == 2) {
        const int rank = RankFromChar(text[1]);
        static constexpr int kJack = 9;     // index of J in "23456789TJQKA"
        // Translates the ranks J, Q, K and A, whose phrases must be consecutive from PHRASE_JACK.
        // For "SQ" the rank index is 10, so the phrase is PHRASE_JACK + 1. The suit letter stays
        // in front because the hint test below looks at it.
        if (rank >= kJack && rank <= kJack + 3)
            text = text.left(1) + Phrase(CTranslate::PHRASE_JACK + rank - kJack);
    }
    // Drops the suit letter when the reader can already tell the suit. With hearts as the hint
    // "H5" becomes "5", and position must go to -1 because no suit letter is left to draw.
    if (hint >= 0 && hint <= 3 && !text.isEmpty() && SuitIndexFromChar(text[0]) == hint) {
        text.remove(0, 1);
        position = -1;
    }
    // Reached by a ten whose suit letter has just been dropped: "HT" with a hearts hint is now "T"
    // and is written as "10". A ten that keeps its suit goes through WriteHtmlSuitText instead.
    if (text == u"T")
        store.Write(QStringLiteral("10"));
    else
        m_text.WriteHtmlSuitText(store, text, position, CFontSpec::SLOT_DIAGRAM, 0);

    if (underline)
        store.Write(m_text.StyleOK() ? QStringLiteral("</span>") : QStringLiteral("</u>"));
    // The two groups of annotation marks stand on either side of the note reference: FormatNags(2)
    // before the superscript and FormatNags(1) after it.
    if (item) {
        store.Write(XmlEscapeText(item->FormatNags(2)));
        if (!item->m_strNoteRef.isEmpty())
            store.Write(QStringLiteral("<sup>") + XmlEscapeText(item->m_strNoteRef) + QStringLiteral("</sup>"));
        store.Write(XmlEscapeText(item->FormatNags(1)));
    }
    store.Write(QStringLiteral("</td>"));
}

// Writes the notes either as an ordered list inside one cell or as one table row per note. The
// list form is possible only if the browser's own numbering would reproduce the numbers in the
// notes.
void CHtmlTables::WriteHtmlNotes(CTextStore& store, int tagIndex) const
{
    CPBNGame* game = Game();
    const CPBNTag* tag = game ? game->GetTagRecord(tagIndex) : nullptr;
    if (!tag || tag->m_notes.empty())
        return;
    // True while the notes count 1, 2, 3 without a gap. Notes numbered 1, 2, 4 fail at the third,
    // as does a note without a number, and the numbers are then written as text.
    bool numbered = true;
    for (std::size_t k = 0; k < tag->m_notes.size() && numbered; ++k) {
        qsizetype end = 0;
        bool any = false;
        const int n = ReadNoteNumber(tag->m_notes[k]->m_strText, end, any);
        numbered = any && n == static_cast<int>(k) + 1;
    }

    // The box table leaves its first row and cell open. This is why the list can start at once,
    // why only rows after the first write "<tr><td>", and why the list form closes the cell and
    // row at the end.
    m_text.WriteHtmlBoxTable(store, true);
    if (numbered)
        store.Write(QStringLiteral("<ol>\r\n"));
    for (std::size_t k = 0; k < tag->m_notes.size(); ++k) {
        const QString& note = tag->m_notes[k]->m_strText;
        qsizetype i = 0;
        bool any = false;
        const int n = ReadNoteNumber(note, i, any);
        if (numbered)
            store.Write(QStringLiteral("<li>"));
        else if (k > 0)
            store.Write(QStringLiteral("<tr><td>"));
        // ReadNoteNumber left i behind the digits. Blanks, one colon and more blanks are skipped,
        // so "3: weak" leaves "weak", and the number is supplied by the list or by the text below.
        while (i < note.size() && note[i].isSpace())
            ++i;
        if (i < note.size() && note[i] == u':')
            ++i;
        while (i < note.size() && note[i].isSpace())
            ++i;
        // A note without a number, or numbered 0, gets a blank in place of the number. Otherwise 3
        // gives "3. ".
        if (!numbered)
            store.Write(n < 1 ? QStringLiteral("&nbsp;") : QStringLiteral("%1. ").arg(n));
        m_text.WriteHtmlText(store, QStringView(note).mid(i), CFontSpec::SLOT_DIAGRAM, HTT_NOLINEEND);
        store.Write(numbered ? QStringLiteral("</li>") : QStringLiteral("</td></tr>"));
        store.Write(QStringLiteral("\r\n"));
    }
    if (numbered)
        store.Write(QStringLiteral("</ol></td></tr>\r\n"));
    store.Write(QStringLiteral("</table>\r\n"));
}

// Writes the first card of the play in a small table of its own, labelled with the phrase for the
// first hand to the trick. It does nothing when no card was played.
void CHtmlTables::WriteHtmlLead(CTextStore& store) const
{
    CPBNGame* game = Game();
    const CPBNTag* tag = game ? game->GetTagRecord(TAG_PLAY) : nullptr;
    if (!tag || tag->m_tokens.empty() || game->CountPlayCards() < 1)
        return;
    // With the play shown and at least two cards, WriteHtmlPlay writes a table that already
    // contains the lead. A single card is too few for that table, so the lead is still written
    // here.
    if ((game->m_dwFlags & QVF_SHOW_PLAY) && game->CountPlayCards() > 1)
        return;
    m_text.WriteHtmlBoxTable(store, false);
    // Called with false, the box table leaves only a row open, as the token cell brings its own
    // start and end tags.
    WriteHtmlTokenCell(store, TAG_PLAY, 0, -1, false, Phrase(CTranslate::PHRASE_TRICK + 1) + QStringLiteral(": "));
    store.Write(QStringLiteral("</tr>\r\n\r\n</table>\r\n"));
    if (!tag->m_tokens[0]->m_strNoteRef.isEmpty())
        WriteHtmlNotes(store, TAG_PLAY);
}

// Writes one row per trick: its number with the leader's initial, then up to four cards with the
// winning one underlined. The iterator decides the layout: columns are either fixed seats or the
// order of play within the trick, and the headings, the winner's column and the suit hints all
// depend on that choice.
void CHtmlTables::WriteHtmlPlay(CTextStore& store) const
{
    CPBNGame* game = Game();
    if (!game || game->CountPlayCards() < 2)
        return;
    CTrickIterator walk;
    walk.Begin(game);
    const bool seatColumns = walk.m_bPBNPlay;

    WriteGridStart(store, 5);
    auto header = [&](const QString& text) {
        m_text.WriteHtmlCell(store, HTC_LEFT | HTC_NOWRAP, 1);
        store.Write(QStringLiteral("<i>") + XmlEscapeText(text) + QStringLiteral("</i></td>"));
    };
    header(Phrase(CTranslate::PHRASE_TRICK));
    for (int column = 0; column < 4; ++column) {
        if (seatColumns)
            header(SeatName((walk.m_nFirstSeat + column) & 3));
        else
            header(Phrase(CTranslate::PHRASE_TRICK + 1 + column));
    }
    store.Write(QStringLiteral("</tr>\r\n"));

    int trick = 0;
    // Each pass reads one row; the walk ends when the tokens are used up.
    while (true) {
        // Kept from before ReadTrick moves the index on, because the row's cells are addressed as
        // startToken plus a column.
        const int startToken = walk.m_nTokenIndex;
        const int cards = walk.ReadTrick();
        // A trick without cards ends the table only once the tokens are used up. While tokens
        // remain it still makes a row, so the trick numbers keep counting.
        if (cards == 0 && walk.m_nTokenIndex >= static_cast<int>(game->GetTagRecord(TAG_PLAY)->m_tokens.size()))
            break;
        if (walk.m_nTokenIndex == startToken)
            break;      // no progress: nothing more to read
        ++trick;
        const int leader = walk.m_nLeader;
        walk.ResolveTrick();
        const int winner = walk.m_nNextLeader;
        int winColumn = -1;
        // The column to underline, in the terms of the loop index k below. By seat it is the
        // distance from the first seat: first seat East (1) and winner North (0) give (0 - 1 + 8)
        // % 4 = 3. In playing order it is the distance from the leader. Adding 8 keeps the
        // remainder from going negative; an unknown winner, or an unknown leader in playing order,
        // leaves -1 and nothing is underlined.
        if (winner >= 0)
            winColumn = seatColumns ? (winner - walk.m_nFirstSeat + 8) % 4 : (leader >= 0 ? (winner - leader + 8) % 4 : -1);

        store.Write(QStringLiteral("<tr>"));
        m_text.WriteHtmlCell(store, HTC_LEFT | HTC_NOWRAP, 1);
        const QString leaderName = leader >= 0 ? SeatName(leader) : QString();
        const QString letter = leaderName.isEmpty() ? QStringLiteral(" ") : XmlEscapeText(leaderName.left(1));
        store.Write(QStringLiteral("%1. %2</td>").arg(trick).arg(letter));

        // Columns: in the seat-column form the tokens stand by seat from the
        // first seat; otherwise from the leader on.
        const int startColumn = seatColumns || leader < 0 ? 0 : (leader - walk.m_nFirstSeat + 8) % 4;
        int ledSuit = -1;
        for (int k = 0; k < 4; ++k) {
            const int column = seatColumns ? k : (startColumn + k) % 4;
            const int tokenIndex = startToken + column;
            const QString cardText = walk.GetCardText(column);
            // In playing order a "+" ends the row, and the columns after it get no cells.
            if (!seatColumns && cardText == u"+")
                break;
            // In playing order the cards after the lead get the led suit as their hint: on a heart
            // lead, "H5" shows as "5" while a discard keeps its suit. In the seat layout the first
            // column need not be the leader, so no hint is passed.
            WriteHtmlTokenCell(store, TAG_PLAY, tokenIndex, seatColumns || k == 0 ? -1 : ledSuit, k == winColumn);
            if (k == 0 && !cardText.isEmpty())
                ledSuit = SuitIndexFromChar(cardText[0]);
        }
        store.Write(QStringLiteral("</tr>\r\n"));
    }
    store.Write(QStringLiteral("</table>\r\n"));
    WriteHtmlNotes(store, TAG_PLAY);
}

// ---- The score table ----

namespace {

using CScoreColumn = CQuorvelView::CScoreTableColumn;

QString AlignName(int align)
{
    // Only the two low bits hold the alignment. Other values give an empty string, for which the
    // callers write no align attribute.
    switch (align & 3) {
    case CQuorvelView::ST_ALIGN_LEFT: return QStringLiteral("left");
    case CQuorvelView::ST_ALIGN_RIGHT: return QStringLiteral("right");
    case CQuorvelView::ST_ALIGN_CENTER: return QStringLiteral("center");
    default: return QString();
    }
}

QString Header(const CScoreColumn& column, int line)
{
    // A null header becomes empty text here, yet the writers below also test the pointer itself,
    // as null in the first line marks a column that shares the heading before it.
    const char* text = column.m_pszHeader[line];
    return text ? QString::fromLatin1(text) : QString();
}

// A colour of the colour table (red in the low byte) in CSS.
QString CssColor(std::uint32_t color)
{
    // Swaps the red and blue bytes: 0x000080FF has red FF, green 80 and blue 00, and becomes
    // "#ff8000".
    const std::uint32_t rgb = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0'));
}

} // namespace

// Loads the table and fills shown with positions in the static column array, not with column
// numbers, so callers use them directly as an index. The order of that array is the order on the
// page. Returns false without a game, when loading fails or when no column is left to show. It
// also sets the view's m_bScoreSections as a side effect.
bool CHtmlTables::LoadScoreTable(CPBNTable& table, CQuorvelView::CScoreColumnMap& map, std::vector<int>& shown) const
{
    CQuorvelView& view = m_text.GetView();
    if (!Game() || !view.LoadScoreTable(table, map))
        return false;
    bool several = false;
    m_text.GetDocument().AnalyzeScoreTables(several);
    view.m_bScoreSections = several;
    const CScoreColumn* columns = CQuorvelView::GetScoreTableColumns();
    shown.clear();
    for (int i = 0; columns[i].m_nColumn != STC_COUNT; ++i) {
        if (columns[i].m_nFlags & CQuorvelView::STCOL_NEVER_SHOWN)
            continue;
        if (CQuorvelView::FindScoreTableColumn(columns[i].m_nColumn, map) >= 0)
            shown.push_back(i);
    }
    return !shown.empty();
}

// Writes the score table as an HTML table, or hands over to the preformatted version when the
// fixed-pitch option is set. Nothing is written if LoadScoreTable finds nothing to show.
void CHtmlTables::WriteHtmlScoreTable(CTextStore& store) const
{
    CQuorvelDoc& doc = m_text.GetDocument();
    if (doc.m_dwOptions & QVO_STFIXEDPITCH) {
        WriteHtmlScoreTablePre(store);
        return;
    }
    CPBNTable table;
    CQuorvelView::CScoreColumnMap map;
    std::vector<int> shown;
    if (!LoadScoreTable(table, map, shown))
        return;
    CQuorvelView& view = m_text.GetView();
    const CScoreColumn* columns = CQuorvelView::GetScoreTableColumns();
    const bool styleOK = m_text.StyleOK();
    const bool border = (doc.m_dwOptions & QVO_STBORDER) != 0;

    QString out = QStringLiteral("<table class=\"qvst\" border=\"%1\" frame=\"%2\" rules=\"none\" cellspacing=\"1\"")
                      .arg(border ? 1 : 0)
                      .arg(border ? QStringLiteral("border") : QStringLiteral("void"));
    QStringList style;
    if (styleOK)
        style << QStringLiteral("text-align: left");
    const QString font = m_text.CssFontSpec(CFontSpec::SLOT_COMMENTARY, -1, 400, false, false);
    if (!font.isEmpty())
        style << font;
    if (!style.isEmpty())
        out += QStringLiteral(" style=\"") + style.join(QStringLiteral("; ")) + u'"';
    out += QStringLiteral(">\r\n");

    // Two header rows; a first-row header spans the column after it when
    // that one has none.
    for (int line = 0; line < 2; ++line) {
        out += styleOK ? QStringLiteral("<tr style=\"text-align: center\">") : QStringLiteral("<tr>");
        for (std::size_t c = 0; c < shown.size(); ++c) {
            const CScoreColumn& column = columns[shown[c]];
            const QString text = Header(column, line).trimmed();
            // The test is on the pointer: a null header gets no cell in the first row, whereas an
            // empty one gets a blank cell. The second row has a cell for every shown column.
            if (line == 0 && !column.m_pszHeader[0])
                continue;
            int width = column.m_nWidth;
            bool span = false;
            // The heading covers two columns and takes both widths: columns of 4 and 6 give
            // colspan 2 and 10ex. Only shown columns are compared, so a hidden one in between does
            // not matter.
            if (line == 0 && c + 1 < shown.size() && !columns[shown[c + 1]].m_pszHeader[0]) {
                span = true;
                width += columns[shown[c + 1]].m_nWidth;
            }
            out += QStringLiteral("<th");
            const QString align = AlignName(column.m_nAlign);
            if (!align.isEmpty())
                out += QStringLiteral(" align=\"%1\"").arg(align);
            if (span)
                out += QStringLiteral(" colspan=\"2\"");
            const bool pairs = column.m_nColumn == STC_PAIRID_NS;
            if (styleOK && (width > 0 || pairs)) {
                QStringList parts;
                if (width > 0)
                    parts << QStringLiteral("width: %1ex").arg(width);
                if (pairs)
                    parts << QStringLiteral("padding-left: 4px");
                out += QStringLiteral(" style=\"") + parts.join(QStringLiteral("; ")) + u'"';
            }
            out += u'>';
            out += text.isEmpty() ? QStringLiteral("&nbsp;") : XmlEscapeText(text);
            out += QStringLiteral("</th>");
        }
        out += QStringLiteral("</tr>\r\n");
    }
    store.Write(out);

    // What does not change from row to row is made once: the row start tags
    // and each column's cell start tag. Rows go to the store a few thousand
    // characters at a time.
    const int rows = CQuorvelView::GetScoreTableRowCount(table);
    // Shading needs style attributes. Without them shadedRow equals plainRow, and the row loop
    // needs no further test.
    const bool shade = styleOK && (doc.m_dwOptions & QVO_STSHADE);
    CAppServices& app = CAppServices::Current();
    const QString plainRow = QStringLiteral("<tr>");
    const QString shadedRow = shade ? QStringLiteral("<tr style=\"background-color: %1; color: %2\">")
                                          .arg(CssColor(app.GetColor(COLOR_SCORE_SHADE_BACK)),
                                               CssColor(app.GetColor(COLOR_SCORE_SHADE_TEXT)))
                                    : plainRow;
    std::vector<QString> cellStarts;
    cellStarts.reserve(shown.size());
    for (const int index : shown) {
        const CScoreColumn& column = columns[index];
        QString start = QStringLiteral("<td");
        const QString align = AlignName(column.m_nAlign);
        if (!align.isEmpty())
            start += QStringLiteral(" align=\"%1\"").arg(align);
        if (styleOK && column.m_nColumn == STC_PAIRID_NS)
            start += QStringLiteral(" style=\"padding-left: 4px\"");
        start += u'>';
        cellStarts.push_back(start);
    }
    QString text;
    out.clear();
    for (int row = 0; row < rows; ++row) {
        // Tested before a row is added, so the buffer can pass the limit by one row. What remains
        // at the end goes out with the closing tag.
        if (out.size() > 4096) {
            store.Write(out);
            out.clear();
        }
        // Rows count from 0, so the first row is a shaded one.
        out += row % 2 == 0 ? shadedRow : plainRow;
        const int level = CQuorvelView::GetScoreTableRowLevel(table, map, row);
        for (std::size_t c = 0; c < shown.size(); ++c) {
            out += cellStarts[c];
            // Fills text anew for each cell and returns the index of the suit letter in it, which
            // the next call needs to draw the symbol. The row level is worked out once per row and
            // shared by its cells.
            const int position = view.FormatScoreTableRowCell(text, CFontSpec::SLOT_COMMENTARY, table, row,
                                                              columns[shown[c]], map, level);
            m_text.AppendHtmlSuitText(out, text, position, CFontSpec::SLOT_COMMENTARY, 0);
            out += u"</td>";
        }
        out += u"</tr>\r\n";
    }
    out += u"</table>\r\n";
    store.Write(out);
}

// Writes the score table as preformatted text, where columns line up only because each header and
// cell is padded to its column's width. LoadScoreTable supplies the same columns as for the HTML
// table.
void CHtmlTables::WriteHtmlScoreTablePre(CTextStore& store) const
{
    CPBNTable table;
    CQuorvelView::CScoreColumnMap map;
    std::vector<int> shown;
    if (!LoadScoreTable(table, map, shown))
        return;
    CQuorvelView& view = m_text.GetView();
    const CScoreColumn* columns = CQuorvelView::GetScoreTableColumns();
    const bool styleOK = m_text.StyleOK();

    // The header lines as plain text in capitals.
    QString headers[2];
    for (int line = 0; line < 2; ++line) {
        for (std::size_t c = 0; c < shown.size(); ++c) {
            const CScoreColumn& column = columns[shown[c]];
            const QString text = Header(column, line).toUpper();
            const int align = column.m_nAlign & 3;
            // A heading shared by two columns is set three blanks in and padded to their combined
            // width. The second column then has empty text in the first line and adds nothing, as
            // padding it too would push later headings to the right. In the second line each
            // column is padded, even when its header is empty.
            if (line == 0 && column.m_nColumn != STC_PAIRID_NS && c + 1 < shown.size()
                && !columns[shown[c + 1]].m_pszHeader[0]) {
                headers[line] += m_text.PadHtmlText(QStringLiteral("   ") + text,
                                                    column.m_nWidth + columns[shown[c + 1]].m_nWidth, 0);
            } else if (line == 1 || !text.isEmpty()) {
                headers[line] += m_text.PadHtmlText(text, column.m_nWidth, align);
            }
        }
    }

    QString out = QStringLiteral("<pre class=\"qvst\"");
    const QString font = m_text.CssFontSpec(CFontSpec::SLOT_FIXEDPITCH, -1, 400, true, false);
    out += PreStyleAttribute(styleOK, font);
    out += QStringLiteral(">\r\n");
    // The header lines are escaped only now, after padding, because an entity such as "&amp;" is
    // longer in the source than on the page and would upset the widths.
    out += XmlEscapeText(headers[0]) + QStringLiteral("\r\n") + XmlEscapeText(headers[1]) + QStringLiteral("\r\n");
    store.Write(out);

    const int rows = CQuorvelView::GetScoreTableRowCount(table);
    QString text;
    for (int row = 0; row < rows; ++row) {
        const int level = CQuorvelView::GetScoreTableRowLevel(table, map, row);
        for (const int index : shown) {
            const CScoreColumn& column = columns[index];
            int position =
                view.FormatScoreTableRowCell(text, CFontSpec::SLOT_FIXEDPITCH, table, row, column, map, level);
            const int align = column.m_nAlign & 3;
            const QString padded = m_text.PadHtmlText(text, column.m_nWidth, align);
            // Blanks put in front move the suit letter along.
            if (position >= 0 && align == CQuorvelView::ST_ALIGN_RIGHT)
                position += static_cast<int>(padded.size() - text.size());
            m_text.WriteHtmlSuitText(store, padded, position, CFontSpec::SLOT_FIXEDPITCH, HTS_PLAINBLANK | HTS_PRE);
        }
        // Inside the pre element this line break itself ends the row, so no row tags are needed.
        store.Write(QStringLiteral("\r\n"));
    }
    store.Write(QStringLiteral("</pre>\r\n"));
}
