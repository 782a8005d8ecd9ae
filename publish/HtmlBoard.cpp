// The XHTML board writer: one board of a page, its diagram, hands, card
// table and the sections around them.

#include "publish/HtmlBoard.h"

#include "document/AppServices.h"
#include "document/FontSpec.h"
#include "document/HtmlOptions.h"
#include "document/QuorvelDoc.h"
#include "model/Cards.h"
#include "model/PBNGame.h"
#include "model/TextStore.h"
#include "model/Translate.h"
#include "view/DiagramSupport.h"
#include "view/QuorvelView.h"
#include "view/TextLayoutState.h"

#include <algorithm>
#include <array>

namespace {

// Seat bits of the visible seats.
constexpr int kNorth = 1;
constexpr int kEast = 2;
constexpr int kSouth = 4;
constexpr int kWest = 8;

// The colour-table entry of the frame around the seat to play.
constexpr int kColorNextToPlay = 3;
// The colour the page's text is written in.
constexpr std::uint32_t kWindowText = 0;

// Display flags of this writer.
constexpr std::uint32_t kRecapBoard = 0x400;
constexpr std::uint32_t kOnePip = 0x10000;
constexpr std::uint32_t kAllPips = 0x20000;

// Goes into the style attribute of cells when m_text.House() holds. It ends in a semicolon, so
// further declarations can follow it directly, as the card table's text-align does.
const QString kHouseStyle = QStringLiteral("border-style: none; padding: 1px;");
// As many lines as a hand of four suits, so that a hidden seat takes the same height in its row.
const QString kEmptyHand = QStringLiteral("<br/><br/><br/><br/>");

// The commentary rows of the section table with their display bits.
struct CCommentaryRow
{
    int section;
    std::uint32_t bit;
    int group;
};
// The order matters under Float, where WriteHtmlBoard walks the table and writes the sections one
// below the other.
constexpr CCommentaryRow kCommentaryRows[] = {
    {1, QVF_SHOW_EVENT_COMMENTARY, 0},
    {3, QVF_SHOW_DIAGRAM_COMMENTARY, 1},
    {5, QVF_SHOW_AUCTION_COMMENTARY, 2},
    {8, QVF_SHOW_FINAL_COMMENTARY, 3},
};

const CCommentaryRow* CommentaryRow(int section)
{
    for (const CCommentaryRow& row : kCommentaryRows) {
        if (row.section == section)
            return &row;
    }
    return nullptr;
}

QString Phrase(int index)
{
    // An empty translation falls back on the built-in phrase, so a gap in the translation does not
    // leave a seat or honour blank on the page.
    const QString phrase = CTranslate::GetTranslate().GetPhrase(index);
    return phrase.isEmpty() ? CTranslate::BuiltInPhrase(index) : phrase;
}

// A colour of the colour table (red in the low byte) as CSS writes it.
QString CssColor(std::uint32_t color)
{
    // Red and blue change places and the top byte is dropped: 0x0000FF, red in the low byte,
    // becomes 0xFF0000 and then "#ff0000". The zero padding keeps dark colours at six digits.
    const std::uint32_t rgb = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0'));
}

// "%.3g" without the locale.
QString Inches(int thousandths)
{
    // 125 gives 0.125 and 1234 gives 1.23. A locale's decimal comma would make the CSS length
    // invalid.
    return QString::number(thousandths / 1000.0, 'g', 3);
}

// Text for inside a comment: XML allows no "--" there and no "-" before the
// closing "-->", so such a hyphen is followed by a blank.
QString CommentText(QStringView text)
{
    // "a--b" becomes "a- -b", and "5-" gets a blank after it. Nothing is escaped as an entity,
    // since entities mean nothing inside a comment.
    QString out;
    out.reserve(text.size() + 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        // Surrogates are dealt with before XmlSafeChar, which sees one unit at a time: a pair is
        // copied whole, and a lone half becomes U+FFFD, as XML has no place for it.
        if (QChar::isSurrogate(ch)) {
            const bool pair = QChar::isHighSurrogate(ch) && i + 1 < text.size()
                && QChar::isLowSurrogate(text[i + 1].unicode());
            if (pair) {
                out += text[i];
                out += text[++i];
            } else {
                out += QChar(0xFFFD);
            }
            continue;
        }
        out += QChar(XmlSafeChar(ch));
        if (ch == u'-' && (i + 1 == text.size() || text[i + 1] == u'-'))
            out += u' ';
    }
    return out;
}

// The text of a string argument of the popup script inside a double-quoted
// attribute: backslashes and apostrophes escaped for JavaScript, line ends
// as the script's "|", then escaped for the attribute.
QString PopupArgument(QStringView text)
{
    // The browser decodes the attribute first and only then reads the script, so the script's
    // escapes go in first and the attribute's on top: O'K becomes O\'K before XmlEscapeAttribute
    // sees it.
    QString script;
    script.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'\\')
            script += u"\\\\";
        else if (ch == u'\'')
            script += u"\\'";
        else if (ch == u'\r' || ch == u'\n') {
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            script += u'|';
        } else
            script += ch;
    }
    return XmlEscapeAttribute(script);
}

// Whether a character may stand in an XML name token.
bool IsNameTokenChar(QChar ch)
{
    return ch.isLetterOrNumber() || ch == u'-' || ch == u'.' || ch == u':' || ch == u'_';
}

} // namespace

// m_tables is built on m_text, so m_text must be declared first in the class. Use one object for
// the boards of a page: m_nBoardsWritten and m_bRecapIdWritten carry over from one WriteHtmlBoard
// call to the next.
CHtmlBoard::CHtmlBoard(CQuorvelView& view) : m_view(view), m_text(view), m_tables(m_text) {}

CQuorvelDoc& CHtmlBoard::Doc() const
{
    return m_view.GetDocument();
}

// Read anew at each call: the board written is the one the document holds as current, so a caller
// must make a board current before it calls WriteHtmlBoard.
CPBNGame* CHtmlBoard::Game() const
{
    return Doc().m_pCurGame;
}

bool CHtmlBoard::GameHasVisibleContent(const CQuorvelDoc& doc, const CPBNGame& game)
{
    return CQuorvelView::GameHasVisibleContent(doc, game);
}

bool CHtmlBoard::IsFloatLayout() const
{
    return Doc().m_nLayoutKind != 18 && (Doc().m_dwOptions & QVO_FLOAT) != 0;
}

QString CHtmlBoard::AnchorName(const CPBNGame& game)
{
    // "Open 1/2" becomes "Open_1_2", and an empty name "_", as an anchor without a name could not
    // be linked to. A link to the board has to use the name made here, not m_strAnchorName itself.
    QString name;
    const QString& anchor = game.m_strAnchorName;
    name.reserve(anchor.size());
    for (const QChar ch : anchor)
        name += IsNameTokenChar(ch) ? ch : QChar(u'_');
    if (name.isEmpty())
        name = QStringLiteral("_");
    return name;
}

QString CHtmlBoard::EscapeViewText(QStringView text) const
{
    return m_text.EscapeWithGlyphs(text);
}

// ---- The board ----

bool CHtmlBoard::WriteHtmlBoard(CTextStore& store, int flags)
{
    // A board without visible content returns false before anything is written or counted.
    // Otherwise the order is: opening marks, heading, then the boxed part with diagram, auction,
    // contract, play and results, then the commentary the layout leaves for the end. The wrappers
    // opened on the way are closed further down under the same flags, so an opening and its end
    // tag must be changed together.
    CPBNGame* game = Game();
    if (!game || !GameHasVisibleContent(Doc(), *game))
        return false;
    m_nWriteFlags = flags;
    m_view.SetupGlyphStrings(nullptr);

    CQuorvelDoc& doc = Doc();
    const CHtmlOptions& options = m_text.GetOptions();
    const int kind = doc.m_nLayoutKind;
    const bool handRecord = kind == 18;
    const bool curtain = kind == 60;
    const bool compact = handRecord || curtain;
    const bool house = m_text.House();
    const bool divs = m_text.Divs();
    const std::uint32_t shown = game->m_dwFlags;
    const bool diagramShown = (shown & QVF_SHOW_DIAGRAM) != 0;
    const int visible = game->GetVisibleSeats();
    const QString label = CommentText(game->m_strLabel);
    auto write = [&store](const QString& text) { store.Write(text); };

    const bool scoreTable = m_view.HasScoreTable(game);
    const bool floatLayout = !curtain && diagramShown && IsFloatLayout();
    // Float has two forms: a floated div, or a table of two cells. Forced commentary is written as
    // pre, whose lines do not wrap to the room beside a floated block, so it takes the table; so
    // does a fixed-pitch score table.
    bool floatDiv = floatLayout && divs;
    if (scoreTable && (doc.m_dwOptions & QVO_STFIXEDPITCH))
        floatDiv = false;
    for (const CCommentaryRow& row : kCommentaryRows) {
        if (game->IsCommentaryForced(row.section))
            floatDiv = false;
    }
    // Kept for WriteDiagram, which adds a spacer of fixed width when it writes into a floated div.
    m_bFloatDiv = floatDiv;

    // Marks and anchor.
    if (!compact && m_nBoardsWritten > 0 && !(options.m_nFlags & HTO_NOHR))
        write(QStringLiteral("<hr/>\r\n"));
    write(QStringLiteral("<!-- BOARD %1 -->\r\n").arg(label));
    // A curtain board is a lone table row, and an anchor may not stand between rows.
    if (!curtain)
        write(QStringLiteral("<a name=\"%1\"></a>\r\n").arg(AnchorName(*game)));
    if (!compact && divs && doc.m_nGutterHeight != 0)
        write(QStringLiteral("<div style=\"height: %1in;\"></div>\r\n").arg(Inches(doc.m_nGutterHeight)));
    // Opens the left side. It ends where the text moves to the right side, after closeBox; a
    // clearing div or the table's end tags finish the whole.
    if (floatLayout) {
        if (floatDiv)
            write(QStringLiteral("<div style=\"float: left; margin-right: %1in; margin-bottom: %2in;\">\r\n")
                      .arg(Inches(doc.m_nGutterWidth), Inches(doc.m_nGutterHeight)));
        else
            write(QStringLiteral("<table><tr><td valign=\"top\">\r\n"));
    }
    const bool centred = !curtain && kind != 18 && (doc.m_dwOptions & QVO_CENTER);
    if (centred)
        write(QStringLiteral("<center>\r\n"));

    // The event heading.
    if (!compact && !(doc.m_dwOptions & QVO_PAGEHEADER)) {
        const QString event = game->GetTagValue(TAG_EVENT);
        if (!event.isEmpty()) {
            const QString font = m_text.CssFontSpec(CFontSpec::SLOT_EVENT, -1, 700, false, false);
            write(font.isEmpty() ? QStringLiteral("<h1 class=\"qvhd\">")
                                 : QStringLiteral("<h1 class=\"qvhd\" style=\"%1\">").arg(font));
            m_text.WriteHtmlText(store, event, CFontSpec::SLOT_EVENT, 0);
            write(QStringLiteral("</h1>\r\n"));
        }
    }
    // Under Float the commentaries wait for the right side. Otherwise each stands by the part it
    // belongs to: 1 here, 3 after the diagram, 5 after the auction and 8 last.
    if (!floatLayout && !compact)
        WriteHtmlCommentary(store, 1);

    // The boxed part.
    const bool auctionShown = (shown & QVF_SHOW_AUCTION) && game->GetTokenCount(TAG_AUCTION) > 0 && !compact;
    const bool playShown = (shown & QVF_SHOW_PLAY) && game->CountPlayCards() > 0 && !compact;
    QString result;
    if ((shown & QVF_SHOW_RESULTS) && !compact)
        m_view.FormatResultLine(result);
    // True only once the div is written: with nothing to box, or no font declarations, there is no
    // div and closeBox must write no end tag.
    bool boxDiv = false;
    if (!curtain && (diagramShown || auctionShown || playShown || !result.isEmpty())) {
        const QString font = m_text.CssFontSpec(CFontSpec::SLOT_DIAGRAM, -1, 400, false, false);
        if (!font.isEmpty()) {
            write(QStringLiteral("<div style=\"%1\">\r\n").arg(font));
            boxDiv = true;
        }
    }

    // The diagram.
    const int labelsSetting = doc.m_nShowBoardLabels;
    // Setting 2 is the automatic one: the hand record has labels, other layouts only when the deal
    // is not partial. Other values are plain off (0) or on.
    const bool labels = labelsSetting == 2 ? handRecord || !game->IsPartialDeal() : labelsSetting != 0;
    // Setting 2 draws the card table unless North is the one visible seat: with visible 1 it is
    // left out, with 5 (North and South) it is drawn.
    const bool cardTable = doc.m_nShowCardTable == 2 ? visible != kNorth : doc.m_nShowCardTable != 0;
    if (diagramShown && (labels || cardTable || compact || visible != 0)) {
        write(QStringLiteral("<!-- Board %1: Diagram -->\r\n").arg(label));
        WriteDiagram(store, labels, cardTable);
    }

    // The double-dummy block.
    if (!curtain && diagramShown) {
        const QString par = game->GetParText();
        if (!par.isEmpty()) {
            QString style;
            if (house)
                style += QStringLiteral("margin: 1em 0px 0px; ");
            // A floated block grows with its longest line, so the text is held to the diagram's
            // width and wraps there instead of widening the left side.
            if (floatDiv && options.m_nWidthDiagram > 0)
                style += QStringLiteral("width: %1em; ").arg(options.m_nWidthDiagram);
            else
                style += QStringLiteral("max-width: 18em; ");
            m_text.WriteHtmlText(store, par, CFontSpec::SLOT_DIAGRAM, 0xC9, style, QStringLiteral("qvdda"));
        }
    }

    if (!compact) {
        if (!floatLayout)
            WriteHtmlCommentary(store, 3);
        if (auctionShown) {
            write(QStringLiteral("<!-- Board %1: Auction -->\r\n").arg(label));
            m_tables.WriteHtmlAuction(store);
        }
        if (!floatLayout)
            WriteHtmlCommentary(store, 5);

        // The contract.
        QString contract;
        // Goes on to WriteHtmlSuitText with the text, and stays -1 when FormatCall sets no
        // position. No display bit governs the contract here; only an empty text leaves it out.
        int suitPosition = -1;
        m_view.FormatCall(contract, &suitPosition, game->GetContractValue(), game->GetDeclarerValue(), false);
        if (!contract.isEmpty()) {
            write(QStringLiteral("<!-- Board %1: Contract -->\r\n").arg(label));
            m_text.WriteHtmlBoxTable(store, true);
            m_text.WriteHtmlSuitText(store, contract, suitPosition, CFontSpec::SLOT_DIAGRAM, 0);
            write(QStringLiteral("</td></tr>\r\n</table>\r\n"));
        }

        // The lead and the play.
        if (game->CountPlayCards() > 0) {
            write(QStringLiteral("<!-- Board %1: Play -->\r\n").arg(label));
            // The lead is written whenever the game has play cards; only the play itself asks for
            // its display bit.
            m_tables.WriteHtmlLead(store);
            if (shown & QVF_SHOW_PLAY)
                m_tables.WriteHtmlPlay(store);
        }

        // Results and the score table; under Float the score table stands
        // beside the boxed part.
        bool closed = false;
        bool wroteScoreTable = false;
        // Ends the box and the centring in the reverse of their opening. It runs once on each
        // path: before the score table under Float, before the last commentary without Float, or
        // just before the right side when no score table was written.
        auto closeBox = [&] {
            if (boxDiv)
                write(QStringLiteral("</div>\r\n"));
            if (centred)
                write(QStringLiteral("</center>\r\n"));
        };
        if (shown & QVF_SHOW_RESULTS) {
            if (!result.isEmpty()) {
                write(QStringLiteral("<!-- Board %1: Results -->\r\n").arg(label));
                m_text.WriteHtmlBoxTable(store, true);
                write(EscapeViewText(result));
                write(QStringLiteral("</td></tr></table>\r\n"));
            }
            if (scoreTable) {
                if (result.isEmpty())
                    write(QStringLiteral("<!-- Board %1: Results -->\r\n").arg(label));
                if (floatLayout) {
                    closeBox();
                    // Moves to the right side: past the floated div, or into the table's second
                    // cell. closed keeps this from being done again below.
                    write(floatDiv ? QStringLiteral("</div>\r\n") : QStringLiteral("</td><td valign=\"top\">\r\n"));
                    closed = true;
                }
                m_tables.WriteHtmlScoreTable(store);
                wroteScoreTable = true;
            }
        }
        if (!floatLayout) {
            closeBox();
            WriteHtmlCommentary(store, 8);
        } else {
            if (!closed) {
                closeBox();
                write(floatDiv ? QStringLiteral("</div>\r\n") : QStringLiteral("</td><td valign=\"top\">\r\n"));
            }
            (void)wroteScoreTable;
            for (const CCommentaryRow& row : kCommentaryRows)
                WriteHtmlCommentary(store, row.section);
            // The cleared div keeps the next board from sliding up beside the floated one.
            write(floatDiv ? QStringLiteral("<div style=\"clear: left;\"></div>\r\n")
                           : QStringLiteral("</td></tr></table>\r\n"));
        }
    } else if (handRecord && boxDiv) {
        // The hand record skips the block above, so its box ends here. It is never centred, and
        // the curtain kind opens no box.
        write(QStringLiteral("</div>\r\n"));
    }

    ++m_nBoardsWritten;
    return true;
}

// ---- The diagram ----

QStringList CHtmlBoard::LabelLines() const
{
    // Up to three lines: number, dealer, vulnerability. Empty ones are left out, so a line's index
    // depends on what came before it. The hand record has no number here, as WriteDiagram gives
    // that a cell of its own.
    const bool handRecord = Doc().m_nLayoutKind == 18;
    const bool curtain = Doc().m_nLayoutKind == 60;
    QStringList lines;
    if (!handRecord) {
        const QString number = m_view.FormatBoardNumber(false);
        if (!number.isEmpty()) {
            const QString font = m_text.CssFontSpecScaled(true, true, CFontSpec::SLOT_DIAGRAM, 1);
            lines << (font.isEmpty() ? QStringLiteral("<b><i>%1</i></b>").arg(XmlEscapeText(number))
                                     : QStringLiteral("<span style=\"%1\">%2</span>").arg(font, XmlEscapeText(number)));
        }
    }
    const double scale = handRecord || curtain ? 0.8 : 1;
    const QString font = m_text.CssFontSpecScaled(false, false, CFontSpec::SLOT_DIAGRAM, scale);
    for (const QString& text : {m_view.FormatDealer(), m_view.FormatVulnerability()}) {
        if (text.isEmpty())
            continue;
        lines << (font.isEmpty() ? XmlEscapeText(text)
                                 : QStringLiteral("<span style=\"%1\">%2</span>").arg(font, XmlEscapeText(text)));
    }
    return lines;
}

void CHtmlBoard::WriteDiagram(CTextStore& store, bool labels, bool cardTable)
{
    // Writes one of three shapes: a row of four cells for the curtain kind, the bare labels for a
    // board without a deal, or a table of up to three rows with the seats around the card table.
    // The hand record fills hidden seats with blank lines to keep its grid; other layouts leave
    // such cells empty or out.
    CPBNGame* game = Game();
    CQuorvelDoc& doc = Doc();
    const CHtmlOptions& options = m_text.GetOptions();
    const bool handRecord = doc.m_nLayoutKind == 18;
    const bool curtain = doc.m_nLayoutKind == 60;
    const bool styleOK = m_text.StyleOK();
    const bool house = m_text.House();
    const bool divs = m_text.Divs();
    const int visible = game->GetVisibleSeats();
    // With North and West both hidden, the labels move from the corner down into West's cell:
    // visible 6 (East and South) moves them, 14 (West too) does not.
    const bool moved = !handRecord && labels && !(visible & kNorth) && !(visible & kWest);
    const bool popups = !(m_nWriteFlags & HWF_SINGLE_BOARD);
    QStringList lines;
    if (labels)
        lines = LabelLines();
    const QString labelText = lines.join(QStringLiteral("<br/>"));
    auto write = [&store](const QString& text) { store.Write(text); };
    // For use between WriteHtmlCell with HTC_OPEN, which leaves the td tag unfinished, and the ">"
    // that ends it. A hidden seat gets no handlers, as the popup would tell about its cards.
    auto handlers = [&](int seat, int position) {
        if (popups && (visible & (1 << seat)))
            WritePopupHandlers(store, seat, position);
    };

    // Curtain cards: one row of four seat cards.
    if (curtain) {
        const QString number = m_view.FormatBoardNumber(false);
        const QString font = m_text.CssFontSpecScaled(true, true, CFontSpec::SLOT_DIAGRAM, 1);
        // A hidden seat of a single-suit deal shown without all pips takes
        // one line; any other takes the four lines of a hand.
        if (!(game->m_dwState & GS_SINGLE_SUIT))
            game->UpdateSingleSuit();
        const bool bareSuit = game->m_nSingleSuit >= 0 && game->m_nSingleSuit <= 3 && !(game->m_dwFlags & kAllPips);
        write(QStringLiteral("<tr>"));
        for (int seat = 0; seat < 4; ++seat) {
            m_text.WriteHtmlCell(store, HTC_LEFT | HTC_NOWRAP | HTC_OPEN | HTC_NOHOUSE, 1);
            handlers(seat, 0);
            write(QStringLiteral(">"));
            if (labels) {
                // Counts on the seat phrases standing in the order North, East, South, West, as
                // the seats 0 to 3 do.
                const QString seatName = XmlEscapeText(Phrase(CTranslate::PHRASE_NORTH + seat));
                QString head = seatName;
                if (!number.isEmpty()) {
                    const QString both = seatName + QStringLiteral(" - ") + XmlEscapeText(number);
                    head = font.isEmpty() ? QStringLiteral("<b><i>%1</i></b>").arg(both)
                                          : QStringLiteral("<span style=\"%1\">%2</span>").arg(font, both);
                }
                // The dealer and vulnerability lines follow the number's line.
                const int first = number.isEmpty() ? 0 : 1;
                // value() gives an empty string past the end of the list, so a missing dealer or
                // vulnerability line comes out blank. The three-argument arg() fills the places in
                // one pass, so a %2 inside the head text stays text.
                write(QStringLiteral("%1<br/>%2 %3<br/><br/>\r\n")
                          .arg(head, lines.value(first), lines.value(first + 1)));
            }
            if (visible & (1 << seat)) {
                WriteHtmlHand(store, seat);
                write(QStringLiteral("</td>\r\n"));
            } else {
                write(bareSuit ? QStringLiteral("<br/></td>\r\n") : kEmptyHand + QStringLiteral("</td>\r\n"));
            }
        }
        write(QStringLiteral("</tr>\r\n"));
        return;
    }

    // No deal: the labels alone.
    if (game->GetTagValue(TAG_DEAL).trimmed().isEmpty()) {
        if (!lines.isEmpty()) {
            write(QStringLiteral("<p>") + labelText + QStringLiteral("</p>\r\n"));
            if (m_bFloatDiv && options.m_nWidthLabels > 0)
                write(QStringLiteral("<div style=\"width: %1em;\"></div>\r\n").arg(options.m_nWidthLabels));
        }
        return;
    }

    // The diagram table.
    QString out = QStringLiteral("<table class=\"qvhd\"");
    if (handRecord && !(m_nWriteFlags & HWF_CURRENT_ONLY))
        out += QStringLiteral(" width=\"100%\"");
    if (!styleOK)
        out += QStringLiteral(" cellpadding=\"4\"");
    if (house)
        out += QStringLiteral(" style=\"margin: 0px; border-style: none; width: auto;\"");
    out += QStringLiteral(">\r\n");
    write(out);

    // First row: labels, North, and the board number of the hand record.
    out = QStringLiteral("<tr>\r\n<td");
    if (handRecord)
        out += QStringLiteral(" width=\"33%\"");
    out += QStringLiteral(" align=\"left\" valign=\"top\" nowrap=\"nowrap\"");
    if (styleOK)
        out += house ? QStringLiteral(" style=\"margin-right: 1em; ") + kHouseStyle + u'"'
                     : QStringLiteral(" style=\"margin-right: 1em;\"");
    out += u'>';
    if (!moved)
        out += labelText;
    out += QStringLiteral("</td>\r\n");
    write(out);
    if (visible & kNorth) {
        m_text.WriteHtmlCell(store, HTC_LEFT | HTC_NOWRAP | HTC_OPEN, 2);
        handlers(0, handRecord ? 3 : 0);
        write(QStringLiteral(">"));
        WriteHtmlHand(store, 0);
        write(QStringLiteral("</td>\r\n"));
    } else if (handRecord) {
        // The blank cell holds North's place, so that the board number after it stays in the third
        // column.
        write(QStringLiteral("<td>") + kEmptyHand + QStringLiteral("</td>\r\n"));
    }
    if (handRecord && labels) {
        out = QStringLiteral("<td");
        if (styleOK) {
            QStringList parts;
            const QString font = m_text.CssFontSpecScaled(false, false, CFontSpec::SLOT_DIAGRAM, 2);
            if (!font.isEmpty())
                parts << font;
            parts << QStringLiteral("vertical-align: middle");
            if (house)
                parts << kHouseStyle;
            out += QStringLiteral(" style=\"") + parts.join(QStringLiteral("; ")) + u'"';
        }
        out += u'>' + XmlEscapeText(m_view.FormatBoardNumber(false)) + QStringLiteral("</td>");
        write(out);
    }
    // Starts the second row only where something has to be parted from the first. With North alone
    // and no labels, West's empty cell, the card table's cell and East's cell follow on the same
    // row.
    if (handRecord || (visible & (kEast | kSouth | kWest)) || (labels && (visible & kNorth)))
        write(QStringLiteral("</tr>\r\n<tr>\r\n"));

    // Second row: West, the card table, East.
    m_text.WriteHtmlCell(store, HTC_LEFT | HTC_NOWRAP | HTC_OPEN, 1);
    handlers(3, handRecord ? 0 : 3);
    write(QStringLiteral(">"));
    // The inner table puts a cell of 1em between West's hand and the card table; without styles a
    // div's margin does it, where divs are allowed. What is opened here is closed below under the
    // same tests.
    if (styleOK)
        write(QStringLiteral("<table style=\"border-collapse: collapse; border: none\"><tr>"
                             "<td style=\"padding-top: 0; padding-bottom: 0\">"));
    else if (divs)
        write(QStringLiteral("<div style=\"margin-right: 1em;\">"));
    if (moved)
        write(labelText);
    else if (visible & kWest)
        WriteHtmlHand(store, 3);
    else if (handRecord)
        write(kEmptyHand);
    if (styleOK)
        write(QStringLiteral("</td><td style=\"padding-top: 0; padding-bottom: 0; width: 1em\"></td></tr></table>"));
    else if (divs)
        write(QStringLiteral("</div>"));
    write(QStringLiteral("</td>\r\n"));

    out = QStringLiteral("<td");
    if (!handRecord)
        out += QStringLiteral(" style=\"vertical-align: middle;") + (house ? u' ' + kHouseStyle : QString()) + u'"';
    else if (styleOK)
        out += QStringLiteral(" style=\"width: 2em;") + (house ? u' ' + kHouseStyle : QString()) + u'"';
    out += u'>';
    write(out);
    if (cardTable)
        WriteHtmlCardTable(store);
    write(QStringLiteral("</td>\r\n"));

    m_text.WriteHtmlCell(store, HTC_LEFT | HTC_NOWRAP | HTC_OPEN, 1);
    handlers(1, handRecord ? 2 : 0);
    write(QStringLiteral(">"));
    if (styleOK)
        write(QStringLiteral("<table style=\"border-collapse: collapse; border: none\"><tr>"
                             "<td style=\"padding-top: 0; padding-bottom: 0; width: 1em\"></td>"
                             "<td style=\"padding-top: 0; padding-bottom: 0\">"));
    else if (divs)
        write(QStringLiteral("<div style=\"margin-left: 1em;\">"));
    if (visible & kEast)
        WriteHtmlHand(store, 1);
    else if (handRecord)
        write(kEmptyHand);
    if (styleOK)
        write(QStringLiteral("</td></tr></table>"));
    else if (divs)
        write(QStringLiteral("</div>"));
    write(QStringLiteral("</td>\r\n"));

    // Third row: the high-card points and South.
    if (handRecord || (visible & kSouth)) {
        write(QStringLiteral("</tr>\r\n<tr>\r\n"));
        CCards hands[4];
        bool complete = game->GetHands(hands);
        int cards = 0;
        for (const CCards& hand : hands) {
            for (int suit = 0; suit < 4; ++suit)
                cards += hand.m_nSuitCount[suit];
        }
        complete = complete && cards == 52;
        // Besides a full deal this needs a first column with something in it, either the labels or
        // West's hand. The hand record shows the points without asking the option.
        const bool points = (handRecord || (doc.m_dwOptions & QVO_SHOWHCP)) && complete
            && (labels || (visible & kWest));
        out = QStringLiteral("<td");
        if (house)
            out += QStringLiteral(" style=\"") + kHouseStyle;
        if (points) {
            if (styleOK) {
                out += house ? QStringLiteral(" ") : QStringLiteral(" style=\"");
                // The font comes from the hand-record slot, the size from the diagram's: GetSize()
                // values of 120 and 80 give 12 and 8, so the scale is 12 * 0.8 / 8 = 1.2 and the
                // points come out at 9.6, which is 0.8 of 12. A size below 10 divides to 0 and
                // takes the plain 0.8 instead.
                const int handPoints = doc.m_fonts[static_cast<std::size_t>(m_text.MapSlot(CFontSpec::SLOT_DIAGRAM))]
                                           .GetSize() / 10;
                const int slot5Points = doc.m_fonts[CFontSpec::SLOT_HANDRECORD].GetSize() / 10;
                const double scale = slot5Points > 0 ? handPoints * 0.8 / slot5Points : 0.8;
                const QString font = m_text.CssFontSpecScaled(true, false, CFontSpec::SLOT_HANDRECORD, scale);
                out += font.isEmpty() ? QStringLiteral("text-align: center\"") : font + QStringLiteral("; text-align: center\"");
            }
            out += u'>';
            auto hcp = [&](int seat) {
                return (visible & (1 << seat)) ? QString::number(hands[seat].m_nHCP) : QString();
            };
            out += hcp(0) + QStringLiteral("<br/>") + hcp(3) + QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;") + hcp(1)
                + QStringLiteral("<br/>") + hcp(2);
        } else {
            if (house)
                out += u'"';
            out += u'>';
        }
        out += QStringLiteral("</td>\r\n");
        write(out);
        if (visible & kSouth) {
            m_text.WriteHtmlCell(store, HTC_LEFT | HTC_NOWRAP | HTC_OPEN, 2);
            handlers(2, handRecord ? 1 : 0);
            write(QStringLiteral(">"));
            WriteHtmlHand(store, 2);
            write(QStringLiteral("</td>\r\n"));
        } else if (handRecord) {
            write(QStringLiteral("<td>") + kEmptyHand + QStringLiteral("</td>\r\n"));
        }
    }
    write(QStringLiteral("</tr>\r\n</table>\r\n"));
    // An empty div still has its width, so the floated column is at least as wide as the option
    // asks, even around a narrower table.
    if (m_bFloatDiv && options.m_nWidthDiagram > 0)
        write(QStringLiteral("<div style=\"width: %1em;\"></div>\r\n").arg(options.m_nWidthDiagram));
}

// ---- Hands ----

int CHtmlBoard::SeatToPlay() const
{
    return m_view.GetSeatToPlay(m_view.GetScreenLayout());
}

void CHtmlBoard::WriteHtmlHand(CTextStore& store, int seat)
{
    CPBNGame* game = Game();
    if (!game || seat < 0 || seat > 3 || game->IsSeatHidden(seat))
        return;
    const bool marked = SeatToPlay() == seat;
    // The mark on the seat to play narrows to one suit row when the seat has a suit to follow;
    // with -1 the whole hand is framed.
    const int markedSuit = marked ? game->GetFollowSuit(seat) : -1;
    const bool markedSeat = marked && markedSuit < 0;
    // The state bit tells whether m_nSingleSuit has been worked out, so the value is read only
    // after this.
    if (!(game->m_dwState & GS_SINGLE_SUIT))
        game->UpdateSingleSuit();
    const int single = game->m_nSingleSuit >= 0 && game->m_nSingleSuit <= 3 ? game->m_nSingleSuit : -1;
    // A single-suit deal without pips: its one row, bare.
    if (single >= 0 && diagram::BoardSingleSuit(*game) == single) {
        // WriteHtmlSuitRow makes no tr or td when BoardSingleSuit gives a suit, so the row needs
        // no table around it. The two tests must agree, or row markup would stand outside a table.
        WriteHtmlSuitRow(store, seat, single, markedSuit == single);
        return;
    }
    QString out = QStringLiteral("<table class=\"qvhand\"");
    // The seat's frame is drawn here and a suit's on its own row, never both for one hand.
    if (m_text.StyleOK())
        out += QStringLiteral(" style=\"border-collapse: collapse; border: %1\"")
                   .arg(markedSeat ? QStringLiteral("1px solid ")
                                         + CssColor(CAppServices::Current().GetColor(kColorNextToPlay))
                                   : QStringLiteral("none"));
    out += u'>';
    store.Write(out);
    if (single >= 0 && (game->m_dwFlags & kOnePip) && !(game->m_dwFlags & kAllPips)) {
        WriteHtmlSuitRow(store, seat, single, markedSuit == single);
    } else {
        for (int suit = 0; suit < 4; ++suit)
            WriteHtmlSuitRow(store, seat, suit, markedSuit == suit);
    }
    store.Write(QStringLiteral("</table>"));
}

void CHtmlBoard::WriteHtmlSuitRow(CTextStore& store, int seat, int suit, bool marked)
{
    CPBNGame* game = Game();
    if (!game || seat < 0 || seat > 3 || suit < 0 || suit > 3 || game->IsSeatHidden(seat))
        return;
    const bool styleOK = m_text.StyleOK();
    // A deal shown as one bare suit has no symbol cell and no row markup. The same flag decides at
    // the end whether there is a cell and a row to close.
    const bool symbol = diagram::BoardSingleSuit(*game) < 0;
    const bool handRecord = Doc().m_nLayoutKind == 18;
    if (symbol) {
        QString out = QStringLiteral("<tr");
        if (marked && styleOK)
            out += QStringLiteral(" style=\"border: 1px solid %1\"")
                       .arg(CssColor(CAppServices::Current().GetColor(kColorNextToPlay)));
        out += QStringLiteral("><td class=\"qvhand\"");
        if (styleOK)
            out += QStringLiteral(" style=\"padding-top: 0; padding-bottom: 0; width: 1em; text-align: center\"");
        out += u'>';
        // Written out now, because WriteHtmlSuitText goes straight to the store and its symbol
        // must come after the td tag.
        store.Write(out);
        m_text.WriteHtmlSuitText(store, QString(QLatin1Char(kSuitLetters[suit])), 0, CFontSpec::SLOT_DIAGRAM,
                                 HTS_PLAINBLANK);
        out = QStringLiteral(" </td><td class=\"qvhand\"");
        if (styleOK)
            out += QStringLiteral(" style=\"padding-top: 0; padding-bottom: 0\"");
        out += u'>';
        store.Write(out);
    }

    const QString holding = game->GetHandText(seat, suit, handRecord);
    QString out;
    if (holding.isEmpty()) {
        out = m_view.GetGlyphs(m_text.MapSlot(CFontSpec::SLOT_DIAGRAM)).m_strDash[0];
    } else {
        const bool colours = styleOK && (game->m_dwFlags & diagram::kShowPlayInProgress);
        qsizetype i = 0;
        while (i < holding.size()) {
            if (holding[i] == u' ') {
                out += u' ';
                ++i;
                continue;
            }
            // A token is translated and coloured as one. The hand record may run its cards
            // together, so "KJ105" is cut into K, J, 10 and 5; elsewhere a token runs to the next
            // blank, and "J 10" gives J and 10.
            qsizetype end = i + 1;
            if (handRecord) {
                if (holding[i] == u'1' && end < holding.size() && holding[end] == u'0')
                    ++end;
            } else {
                while (end < holding.size() && holding[end] != u' ')
                    ++end;
            }
            const QStringView token = QStringView(holding).sliced(i, end - i);
            QString text;
            // "10" has two characters, so it gets -1 and is written as it stands. From rank 9, the
            // jack, the translated phrase is used, which needs the honour phrases to follow one
            // another in rank order.
            const int rank = token.size() == 1 ? RankFromChar(token[0]) : -1;
            if (rank >= 9)
                text = XmlEscapeText(Phrase(CTranslate::PHRASE_JACK + rank - 9));
            else
                text = XmlEscapeText(token);
            // The mask drops the top byte, which would upset the comparison below: kWindowText is
            // 0, the page's own text colour, and a card in it gets no span.
            const std::uint32_t color = colours
                ? m_view.GetCardColor(m_view.GetScreenLayout(), seat, suit, token) & 0xFFFFFF
                : kWindowText;
            if (color != kWindowText)
                out += QStringLiteral("<span style=\"color: %1\">").arg(CssColor(color)) + text
                    + QStringLiteral("</span>");
            else
                out += text;
            i = end;
        }
    }
    if (symbol)
        out += QStringLiteral("</td></tr>");
    store.Write(out);
}

// ---- The card table ----

void CHtmlBoard::WriteHtmlCardTable(CTextStore& store)
{
    CPBNGame* game = Game();
    if (!game)
        return;
    CQuorvelDoc& doc = Doc();
    const bool styleOK = m_text.StyleOK();
    const bool house = m_text.House();
    const int mode = std::clamp(m_view.m_nOutputMode, 0, 2);
    const bool colour = m_view.m_bColor[mode];
    const bool cards = (game->m_dwFlags & diagram::kShowPlayInProgress) && game->CountPlayCards() > 0;
    CAppServices& app = CAppServices::Current();

    QString out;
    if (!colour || cards || styleOK)
        out = QStringLiteral("<table class=\"qvct\" border=\"1\" frame=\"box\" rules=\"none\"");
    else
        out = QStringLiteral("<table class=\"qvct\" border=\"0\" frame=\"void\" rules=\"none\"");
    QString fontOpen;
    QString fontClose;
    // With styles the font and colours stand once, on the table. Without them a font tag has to go
    // round the text of each cell, which is why fontOpen and fontClose stay empty in the first
    // case.
    if (styleOK) {
        out += QStringLiteral(" style=\"width: 4em; height: 4em; ");
        out += m_text.CssFontSpec(CFontSpec::SLOT_CARDTABLE, -1, 400, false, true);
        if (colour && !cards)
            out += QStringLiteral(" color: %1; background-color: %2; border-color: %3;")
                       .arg(CssColor(app.GetColor(COLOR_CARD_TABLE_TEXT)), CssColor(app.GetColor(COLOR_CARD_TABLE_FILL)),
                            CssColor(app.GetColor(COLOR_CARD_TABLE_BORDER)));
        if (house)
            out += QStringLiteral(" margin: 0px;");
        out += QStringLiteral(" border-collapse: collapse;\">\r\n");
    } else {
        out += QStringLiteral(" width=\"%1\"").arg(4 * m_text.GetHtmlFontPixels());
        if (colour && !cards)
            out += QStringLiteral(" bgcolor=\"%1\"").arg(CssColor(app.GetColor(COLOR_CARD_TABLE_FILL)));
        out += QStringLiteral(">\r\n");
        CFontSpec& font = doc.m_fonts[CFontSpec::SLOT_CARDTABLE];
        QString face = font.GetFaceName();
        if (face.contains(u' '))
            face = u'\'' + face + u'\'';
        if (!font.GetGenericFamily().isEmpty())
            face += QStringLiteral(", ") + font.GetGenericFamily();
        fontOpen = QStringLiteral("<font face=\"%1\"").arg(XmlEscapeAttribute(face));
        if (colour && !cards)
            fontOpen += QStringLiteral(" color=\"%1\"").arg(CssColor(app.GetColor(COLOR_CARD_TABLE_TEXT)));
        fontOpen += u'>';
        fontClose = QStringLiteral("</font>");
    }
    QString center;
    QString left;
    QString right;
    if (house) {
        center = QStringLiteral(" style=\"%1 text-align: center\"").arg(kHouseStyle);
        left = QStringLiteral(" style=\"%1 text-align: left\"").arg(kHouseStyle);
        right = QStringLiteral(" style=\"%1 text-align: right\"").arg(kHouseStyle);
    }

    std::array<QString, 4> texts;
    if (cards) {
        // In a single-suit deal the labels come without their suit and are written as plain text.
        // Otherwise character 0 is the suit, drawn as a glyph, and the rest follows as text; the
        // isEmpty test keeps cardLabel[0] in range.
        const bool omitSuit = diagram::BoardSingleSuit(*game) >= 0;
        const std::array<QString, 4> labels = CQuorvelView::GetCurrentTrickLabels(*game, omitSuit);
        for (int seat = 0; seat < 4; ++seat) {
            const QString& cardLabel = labels[static_cast<std::size_t>(seat)];
            if (cardLabel.isEmpty())
                continue;
            if (omitSuit)
                texts[static_cast<std::size_t>(seat)] = XmlEscapeText(cardLabel);
            else
                texts[static_cast<std::size_t>(seat)] = m_text.GetHtmlSuitGlyph(cardLabel[0], CFontSpec::SLOT_DIAGRAM, false)
                    + XmlEscapeText(QStringView(cardLabel).mid(1));
        }
    } else {
        for (int seat = 0; seat < 4; ++seat)
            texts[static_cast<std::size_t>(seat)] = XmlEscapeText(Phrase(CTranslate::PHRASE_NORTH + seat).left(1));
    }
    auto cell = [&](int seat) { return fontOpen + texts[static_cast<std::size_t>(seat)] + fontClose; };
    // Three columns: North and South span all three, West and East stand on either side of an
    // empty middle cell. The parts are joined with + rather than arg(), so a % in a text is left
    // alone.
    out += QStringLiteral("<tr><td colspan=\"3\" align=\"center\"") + center + u'>' + cell(0)
        + QStringLiteral("</td></tr>\r\n<tr><td align=\"left\"") + left + u'>' + cell(3)
        + QStringLiteral("</td><td") + center + QStringLiteral("></td><td align=\"right\"") + right + u'>' + cell(1)
        + QStringLiteral("</td></tr>\r\n<tr><td colspan=\"3\" align=\"center\"") + center + u'>' + cell(2)
        + QStringLiteral("</td></tr>\r\n</table>");
    store.Write(out);
}

// ---- Popups ----

void CHtmlBoard::WritePopupHandlers(CTextStore& store, int seat, int position)
{
    // Called inside an open td tag, so it writes attributes and no element. A seat without
    // evaluation text, or the HTO_NODHTML option, leaves the tag as it is.
    CPBNGame* game = Game();
    if (!game || seat < 0 || seat > 3 || (m_text.GetOptions().m_nFlags & HTO_NODHTML))
        return;
    const QString text = game->GetHandEvaluationText(seat, QStringLiteral("|"));
    if (text.isEmpty())
        return;
    store.Write(QStringLiteral("\r\nonmouseover=\"QuorvelShowPopup(this,'%1',%2)\"\r\nonmouseout=\"QuorvelHidePopup()\"\r\n")
                    .arg(PopupArgument(text))
                    .arg(position));
}

// ---- Commentary ----

bool CHtmlBoard::WriteHtmlCommentary(CTextStore& store, int section)
{
    // Returns whether the section was written: false for an unknown section, the curtain kind, a
    // display bit that is off, or a section 8 without text. The text comes in pieces from the view
    // and passes through a CHtmlTextWriter into the store.
    CPBNGame* game = Game();
    const CCommentaryRow* row = CommentaryRow(section);
    if (!game || !row || Doc().m_nLayoutKind == 60 || !(game->m_dwFlags & row->bit))
        return false;
    // Forced commentary goes into a pre element, which keeps its line breaks and blanks; other
    // text is made into paragraphs by the writer.
    const bool pre = game->IsCommentaryForced(section);
    const bool styleOK = m_text.StyleOK();
    const QString font = m_text.CssFontSpec(CFontSpec::SLOT_COMMENTARY, section, 400, false, false);
    // The markup opens with the first piece of text: a section 8 without
    // text writes nothing at all.
    std::optional<CHtmlTextWriter> writer;
    const auto open = [&] {
        if (pre) {
            QString out = QStringLiteral("<pre");
            // An id names one element of the page: the first recap board's.
            if ((game->m_dwFlags & kRecapBoard) && !m_bRecapIdWritten) {
                out += QStringLiteral(" id=\"qvrecap\"");
                m_bRecapIdWritten = true;
            }
            out += PreStyleAttribute(styleOK, font);
            out += QStringLiteral(">\r\n");
            store.Write(out);
            // The pre tag already carries the font, so this writer is given none; the paragraph
            // writer below gets it instead.
            writer.emplace(m_text, store, CFontSpec::SLOT_COMMENTARY, HTT_PRE);
        } else {
            writer.emplace(m_text, store, CFontSpec::SLOT_COMMENTARY, HTT_PARAGRAPHS | HTT_LEFT, font);
        }
    };
    // The text goes from the board's markup to the page a piece at a time,
    // converted as it goes; an empty commentary is found without copying a
    // long one, and has nothing to convert.
    if (game->HasGroupCommentary(row->group)) {
        m_view.WriteCommentaryMarkup(*game, section, pre ? CTextLayoutState::GT_NOESCAPEN : 0,
                                     [&](QStringView piece) {
                                         // An empty piece must not open the markup, or a section 8
                                         // made of empty pieces would leave an empty element.
                                         if (piece.isEmpty())
                                             return;
                                         if (!writer) {
                                             open();
                                             // The direction of the text's start.
                                             writer->SetDirection(piece);
                                         }
                                         writer->Write(piece);
                                     });
    }
    if (!writer) {
        // Sections 1, 3 and 5 go on to open their markup even without text; only the final
        // commentary vanishes.
        if (section == 8)
            return false;
        open();
    }
    // Comes before the pre end tag, so that whatever the writer still has to put out lands inside
    // the element.
    writer->Finish();
    if (pre)
        store.Write(QStringLiteral("</pre>\r\n"));
    return true;
}

