/*
 * Lays out one board as plain text in fixed columns, with CRLF line ends, from the event line and
 * hand diagram through auction, contract and play to the result, with commentary between them.
 * Document text loses its markup on the way, and calls and cards become translated words and short
 * card names. Output goes through Put, which also keeps the current column in m_nColumn; padding
 * and cell widths are worked out from that column, so text written to the store by another route
 * would upset the alignment. The play table is run twice over the same widths, first without a
 * store to measure and then to write.
 */
#include "publish/PlainText.h"

#include "document/QuorvelDoc.h"
#include "model/Cards.h"
#include "model/PBNGame.h"
#include "model/TextLayout.h"
#include "model/TextStore.h"
#include "model/TrickIterator.h"
#include "model/Translate.h"
#include "view/QuorvelView.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

QString Phrase(int phrase)
{
    return CTranslate::GetTranslate().GetPhrase(phrase);
}

// The mask lets callers pass an unwrapped sum: seat 4 is North again, and column + 3 in the
// auction heading gives West for column 0 and North for column 1.
QString SeatName(int seat)
{
    return Phrase(CTranslate::PHRASE_NORTH + (seat & 3));
}

// Characters, not UTF-16 units: a character past U+FFFF takes one column.
int ColumnsOf(QStringView text)
{
    int n = 0;
    for (QChar ch : text) {
        if (!ch.isLowSurrogate())
            ++n;
    }
    return n;
}

// A b, i or u start or end tag at pos; its length, 0 when there is none.
qsizetype FormatTagAt(QStringView text, qsizetype pos)
{
    // The caller has already seen the "<" at pos, so the check begins with the character after it.
    qsizetype i = pos + 1;
    if (i < text.size() && text[i] == u'/')
        ++i;
    // Both the letter and the ">" must still fit, so a tag cut off by the end of the text counts
    // as ordinary text.
    if (i + 1 >= text.size())
        return 0;
    const QChar letter = text[i].toLower();
    if (letter != u'b' && letter != u'i' && letter != u'u')
        return 0;
    if (text[i + 1] != u'>')
        return 0;
    // Here i stands on the letter: "<b>" gives 1 + 2 = 3 and "</b>" gives 2 + 2 = 4.
    return i + 2 - pos;
}

// The commentary rows of the section table and their display and
// preformatted bits and commentary groups.
struct CCommentaryRow
{
    int row;
    std::uint32_t shown;
    int group;
};
// WriteTextCommentary searches this table by row; a row that is not in it writes nothing.
constexpr CCommentaryRow kCommentaryRows[] = {
    {SECTION_EVENT_COMMENTARY, QVF_SHOW_EVENT_COMMENTARY, 0},
    {SECTION_DIAGRAM_COMMENTARY, QVF_SHOW_DIAGRAM_COMMENTARY, 1},
    {SECTION_AUCTION_COMMENTARY, QVF_SHOW_AUCTION_COMMENTARY, 2},
    {SECTION_FINAL_COMMENTARY, QVF_SHOW_FINAL_COMMENTARY, 3},
};

bool IsAny(QStringView text, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// Turns commentary into plain text: format tags vanish, a backslash-n pair becomes a line break,
// and a backslash before another character gives that character in upper case, so "\s" becomes
// "S". With indent, continuation lines start three blanks in, which puts them under the text of a
// note that begins "1. ".
QString StripCommentaryMarkup(QStringView text, bool indent)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'<') {
            // Only the format tags are markup; any other "<" is the writer's
            // text ("HCP < 10 and > 5").
            const qsizetype length = FormatTagAt(text, i);
            if (length > 0) {
                // One less than the tag's length, because the loop's own increment takes the last
                // character.
                i += length - 1;
                continue;
            }
            out += ch;
            continue;
        }
        // A backslash that ends the text has nothing to escape and is kept as it stands.
        if (ch == u'\\' && i + 1 < text.size()) {
            // The escaped character is consumed here, so a "<" after a backslash is not tested as
            // a tag and comes out as text.
            const QChar next = text[++i];
            if (next == u'n') {
                out += QStringLiteral("\r\n");
                if (indent)
                    out += QStringLiteral("   ");
            } else {
                out += next.toUpper();
            }
            continue;
        }
        out += ch;
    }
    return out;
}

CPlainTextWriter::CPlainTextWriter(CQuorvelView& view) : m_view(view) {}

CQuorvelDoc& CPlainTextWriter::Doc() const
{
    return m_view.GetDocument();
}

// Null when the document has no current game; callers have to test it before use.
CPBNGame* CPlainTextWriter::Game() const
{
    return Doc().m_pCurGame;
}

// For these two layout kinds the board text ends after the diagram, and the event line and
// commentary are left out.
bool CPlainTextWriter::IsCompact() const
{
    const int kind = Doc().m_nLayoutKind;
    return kind == 18 || kind == 60;
}

// Returns the columns of the whole text, line-end characters included, while m_nColumn counts only
// what follows the last line feed: "ab\r\ncd" returns 6 and leaves the column at 2. With a null
// store nothing is written but the column still moves, which is what the measuring pass of the
// play table relies on.
int CPlainTextWriter::Put(CTextStore* store, const QString& text)
{
    if (store)
        store->Write(text);
    const qsizetype lineEnd = text.lastIndexOf(u'\n');
    const int columns = ColumnsOf(text);
    if (lineEnd >= 0)
        m_nColumn = ColumnsOf(QStringView(text).mid(lineEnd + 1));
    else
        m_nColumn += columns;
    return columns;
}

void CPlainTextWriter::PadTo(CTextStore* store, int column)
{
    // A line that has passed the column already gets one blank, so that two
    // blocks never run together.
    if (m_nColumn >= column) {
        // At the start of a line there is no block to keep apart, so a target of 0 adds nothing
        // there.
        if (m_nColumn > 0)
            Put(store, QStringLiteral(" "));
        return;
    }
    Put(store, QString(column - m_nColumn, u' '));
}

int CPlainTextWriter::WriteTextHandLine(CTextStore& store, int seat, int line, int column, int target, bool lineEnd)
{
    // The caller says where the line stands now; the padding to target is reckoned from there.
    m_nColumn = column;
    const int start = column;
    PadTo(&store, target);
    QString text;
    if (line == 0) {
        // Two blanks put the name above the cards, since a suit line starts with its letter and a
        // blank.
        text = QStringLiteral("  ") + SeatName(seat);
    } else if (CPBNGame* game = Game()) {
        const int suit = line - 1;
        const QString holding = game->GetHandText(seat, suit, false);
        text = QString(QLatin1Char(kSuitLetters[suit])) + u' ' + (holding.isEmpty() ? QStringLiteral("--") : holding);
    }
    Put(&store, text);
    const int written = m_nColumn - start;
    if (lineEnd)
        Put(&store, QStringLiteral("\r\n"));
    return written;
}

// Builds the display text of one call or card. A hint of 0 or more is a suit index, and a play
// card of that suit loses its suit letter; a negative hint may be replaced by the single suit of
// the deal. A missing or empty token is shown as "-".
QString CPlainTextWriter::FormatTextToken(int section, int tokenIndex, int hint) const
{
    CPBNGame* game = Game();
    const CPBNToken* token = game ? game->GetToken(section, tokenIndex) : nullptr;
    QString text = token ? token->m_strText : QString();
    if (text.isEmpty())
        text = QStringLiteral("-");
    if (section == TAG_AUCTION) {
        if (text.compare(u"AP", Qt::CaseInsensitive) == 0)
            text = Phrase(CTranslate::PHRASE_ALL_PASS);
        else if (text.compare(u"pass", Qt::CaseInsensitive) == 0)
            text = Phrase(CTranslate::PHRASE_PASS);
        else if (IsAny(text, {"x", "dbl"}))
            text = Phrase(CTranslate::PHRASE_DOUBLE);
        else if (IsAny(text, {"xx", "rdbl"}))
            text = Phrase(CTranslate::PHRASE_REDOUBLE);
        else if (text.size() >= 3 && text.mid(1, 2).compare(u"nt", Qt::CaseInsensitive) == 0)
            text = text.left(1) + Phrase(CTranslate::PHRASE_NOTRUMP) + text.mid(3);
    } else {
        if (game && hint < 0) {
            // A single-suit deal drawn without pips leaves its suit out.
            if (!(game->m_dwFlags & 0x30000)) {
                // The state bit tells whether the single suit has been worked out yet, so the
                // update must come before m_nSingleSuit is read.
                if (!(game->m_dwState & GS_SINGLE_SUIT))
                    game->UpdateSingleSuit();
                if (game->m_nSingleSuit >= 0 && section == TAG_PLAY)
                    hint = game->m_nSingleSuit;
            }
        }
        // Only a suit letter with a one-character rank is rewritten. For "sK" the rank has index 2
        // in "JQKA", giving "S" and the phrase two after PHRASE_JACK; "ht" becomes "H10". Other
        // ranks stay as typed.
        if (text.size() == 2 && SuitIndexFromChar(text[0]) >= 0) {
            const QChar suit = text[0].toUpper();
            const QChar rank = text[1].toUpper();
            const int face = QStringView(u"JQKA").indexOf(rank);
            if (face >= 0)
                text = QString(suit) + Phrase(CTranslate::PHRASE_JACK + face);
            else if (rank == u'T')
                text = QString(suit) + QStringLiteral("10");
        }
        if (text == u"+")
            text = QStringLiteral("?");
        // This runs after the rank is rewritten, so "H10" under a heart hint becomes "10". The
        // length test keeps a lone character from being emptied.
        if (section == TAG_PLAY && hint >= 0 && text.size() > 1 && SuitIndexFromChar(text[0]) == hint)
            text.remove(0, 1);
    }
    // Marks hang on the token, not on its text, so a token with empty text still gets them after
    // its "-". The note reference stands in brackets between the two groups of nags.
    if (token) {
        CPBNToken copy = *token;
        text += copy.FormatNags(2);
        if (!token->m_strNoteRef.isEmpty())
            text += QStringLiteral("(%1)").arg(token->m_strNoteRef.Text());
        text += copy.FormatNags(1);
    }
    return text;
}

int CPlainTextWriter::WriteTextToken(CTextStore& store, int section, int token, int hint)
{
    return Put(&store, FormatTextToken(section, token, hint));
}

// Writes the notes of a section, one after the other; a negative note selects the whole list,
// otherwise only entries with that number are written.
void CPlainTextWriter::WriteTextNotes(CTextStore& store, int section, int note)
{
    CPBNGame* game = Game();
    const CPBNTag* tag = game ? game->GetTagRecord(section) : nullptr;
    if (!tag)
        return;
    for (const auto& entry : tag->m_notes) {
        const QString& raw = entry->m_strText;
        qsizetype digits = 0;
        const int number = ParseNoteNumber(raw, &digits);
        if (note >= 0 && number != note)
            continue;
        const QString text = StripCommentaryMarkup(raw, true);
        // A numbered entry is rebuilt from what follows its colon: "3:Forcing" has number 3 and
        // one digit, and becomes "3. Forcing". An entry without that form is written as it stands,
        // less its markup.
        if (number > 0 && digits < raw.size() && raw[digits] == u':')
            Put(&store, QStringLiteral("%1. %2").arg(number).arg(StripCommentaryMarkup(QStringView(raw).mid(digits + 1), true)));
        else
            Put(&store, text);
        Put(&store, QStringLiteral("\r\n"));
    }
}

void CPlainTextWriter::WriteTextLabels(CTextStore& store, const QString& first, const QString& second,
                                       const QString& third)
{
    // Empty labels are dropped before the separators are chosen, so punctuation follows the
    // position among those left: three labels give "A: B, C", and without the first one the line
    // is "B: C".
    QStringList parts;
    for (const QString* text : {&first, &second, &third}) {
        if (!text->isEmpty())
            parts.append(*text);
    }
    if (parts.isEmpty())
        return;
    QString line = parts[0];
    if (parts.size() > 1)
        line += QStringLiteral(": ") + parts[1];
    if (parts.size() > 2)
        line += QStringLiteral(", ") + parts[2];
    Put(&store, line + QStringLiteral("\r\n\r\n"));
}

void CPlainTextWriter::WriteTextCommentary(CTextStore& store, int row)
{
    CPBNGame* game = Game();
    // The compact kinds are turned away here too, because WriteBoardText asks for the event
    // commentary before it has looked at the layout.
    if (!game || IsCompact())
        return;
    for (const CCommentaryRow& entry : kCommentaryRows) {
        if (entry.row != row)
            continue;
        if (!(game->m_dwFlags & entry.shown))
            return;
        const QString text = StripCommentaryMarkup(game->GetGroupCommentary(entry.group), false);
        if (!text.isEmpty())
            Put(&store, text + QStringLiteral("\r\n"));
        return;
    }
}

// Writes the heading and one row for each trick, or only measures them when store is null. The
// widths grow to fit the widest cell plus a blank and do not shrink, so a second call with the
// same array lines up rows that the first call had to stretch.
void CPlainTextWriter::PlayTable(CTextStore* store, std::array<int, 5>& widths)
{
    CPBNGame* game = Game();
    if (!game)
        return;
    CTrickIterator walk;
    walk.Begin(game);
    walk.m_bPBNPlay = (Doc().m_dwOptions & QVO_PBNPLAY) != 0;
    // With seat columns each card stands under its player; otherwise a row runs in order of play
    // from the leader.
    const bool seatColumns = walk.m_bPBNPlay;
    int column = 0;
    int start = 0;
    auto cell = [&](const QString& text, bool last) {
        Put(store, text);
        // Put moves m_nColumn even without a store, so this difference is the cell's width in both
        // passes.
        const int used = m_nColumn - start;
        widths[std::size_t(column)] = std::max(widths[std::size_t(column)], used + 1);
        // The last cell of a row gets no padding, which keeps blanks off the line's end.
        if (!last)
            Put(store, QString(std::max(widths[std::size_t(column)] - used, 1), u' '));
        ++column;
        start = m_nColumn;
    };
    m_nColumn = 0;
    start = 0;
    column = 0;
    cell(Phrase(CTranslate::PHRASE_TRICK), false);
    for (int k = 0; k < 4; ++k)
        cell(seatColumns ? SeatName(walk.m_nFirstSeat + k) : Phrase(CTranslate::PHRASE_TRICK + 1 + k), k == 3);
    Put(store, QStringLiteral("\r\n"));

    const int tokenCount = game->GetTokenCount(TAG_PLAY);
    int trick = 0;
    while (true) {
        const int startToken = walk.m_nTokenIndex;
        const int cards = walk.ReadTrick();
        // Ends the table when no card is left, and also when ReadTrick has not moved on, since the
        // loop would then not end. A trick without cards before the end of the tokens still gets a
        // row.
        if ((cards == 0 && walk.m_nTokenIndex >= tokenCount) || walk.m_nTokenIndex == startToken)
            break;
        ++trick;
        // Read before ResolveTrick, so that the row does not depend on what that call does to
        // m_nLeader.
        const int leader = walk.m_nLeader;
        walk.ResolveTrick();
        const QString leaderName = leader >= 0 ? SeatName(leader) : QString();
        column = 0;
        start = m_nColumn;
        // Tokens of a trick are stored by seat from m_nFirstSeat, so play order starts at the
        // leader's offset. With West (3) first and South (2) leading, (2 - 3 + 8) % 4 = 3, and the
        // cards are taken from columns 3, 0, 1, 2. The 8 keeps the remainder from going negative.
        const int startColumn = seatColumns || leader < 0 ? 0 : (leader - walk.m_nFirstSeat + 8) % 4;
        // The cards of the row, ended by a "+" outside the seat-column form.
        QStringList texts;
        int ledSuit = -1;
        for (int k = 0; k < 4; ++k) {
            const int tokenColumn = seatColumns ? k : (startColumn + k) % 4;
            const QString cardText = walk.GetCardText(tokenColumn);
            if (!seatColumns && cardText == u"+")
                break;
            // Followers get the led suit as the hint: after "HK" is led, "H5" prints as "5" while
            // "S2" keeps its letter. The leader's card, and cards in seat columns, pass -1 and so
            // keep the suit unless the deal has a single one.
            texts.append(FormatTextToken(TAG_PLAY, startToken + tokenColumn, seatColumns || k == 0 ? -1 : ledSuit));
            // Taken from the raw card text, not from the formatted one, whose suit letter may be
            // gone.
            if (k == 0 && !cardText.isEmpty())
                ledSuit = SuitIndexFromChar(cardText[0]);
        }
        // The first cell is the trick number with the leader's initial, as in "3. W", or a blank
        // for an unknown leader. It counts as the last cell when no card follows.
        cell(QStringLiteral("%1. %2").arg(trick).arg(leaderName.isEmpty() ? QChar(u' ') : leaderName[0]),
             texts.isEmpty());
        for (qsizetype k = 0; k < texts.size(); ++k)
            cell(texts[k], k + 1 == texts.size());
        Put(store, QStringLiteral("\r\n"));
    }
}

// A single writing pass: widths that are too small grow as rows are written, so earlier rows line
// up only if the array was measured beforehand.
void CPlainTextWriter::WriteTextPlay(CTextStore& store, std::array<int, 5>& widths)
{
    PlayTable(&store, widths);
}

// Needs a current game, which WriteBoardText has checked. Names and calls are formatted first,
// because the column widths must be final before the heading is written.
void CPlainTextWriter::WriteAuction(CTextStore& store)
{
    CPBNGame* game = Game();
    const int count = game->GetTokenCount(TAG_AUCTION);
    // Columns West, North, East, South; a seat s stands in column (s + 1) % 4.
    const int dealer = std::max(game->GetDealerSeat(), 0);
    // Indexed by seat number, North to West.
    static const int kNameTags[4] = {TAG_NORTH, TAG_EAST, TAG_SOUTH, TAG_WEST};
    std::array<int, 4> widths{};
    std::array<QString, 4> names;
    bool anyName = false;
    for (int seat = 0; seat < 4; ++seat) {
        const int column = (seat + 1) % 4;
        names[std::size_t(column)] = StripCommentaryMarkup(game->GetTagValue(kNameTags[seat]), false);
        anyName = anyName || !names[std::size_t(column)].isEmpty();
        widths[std::size_t(column)] = std::max(9, ColumnsOf(names[std::size_t(column)]) + 1);
    }
    const int firstColumn = (dealer + 1) % 4;
    std::vector<QString> calls;
    calls.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        calls.push_back(FormatTextToken(TAG_AUCTION, i, -1));
        // The call's column follows from the dealer's: with East (1) dealing, firstColumn is 2, so
        // call 0 is in column 2, call 1 in column 3 and call 2 in column 0 of the next line.
        int& width = widths[std::size_t((firstColumn + i) % 4)];
        width = std::max(width, ColumnsOf(calls.back()) + 1);
    }
    auto row = [&](auto text) {
        for (int column = 0; column < 4; ++column) {
            const QString cell = text(column);
            Put(&store, cell);
            if (column < 3)
                Put(&store, QString(std::max(widths[std::size_t(column)] - ColumnsOf(cell), 1), u' '));
        }
        Put(&store, QStringLiteral("\r\n"));
    };
    row([](int column) { return SeatName(column + 3); });
    if (anyName)
        row([&](int column) { return names[std::size_t(column)]; });
    // Blank cells for the seats before the dealer, so that the first call falls under the dealer's
    // name.
    for (int column = 0; column < firstColumn; ++column)
        Put(&store, QString(widths[std::size_t(column)], u' '));
    for (int i = 0; i < count; ++i) {
        const int column = (firstColumn + i) % 4;
        const QString& call = calls[std::size_t(i)];
        Put(&store, call);
        // One test covers both the full row and the last call, so an auction that ends in the last
        // column gets a single line end.
        if (column == 3 || i + 1 == count)
            Put(&store, QStringLiteral("\r\n"));
        else
            Put(&store, QString(std::max(widths[std::size_t(column)] - ColumnsOf(call), 1), u' '));
    }
    WriteTextNotes(store, TAG_AUCTION, -1);
}

// Writes the sections in their fixed order, each under its own display bit or when it has text.
// Without a current game nothing is written.
void CPlainTextWriter::WriteBoardText(CTextStore& store)
{
    CQuorvelDoc& doc = Doc();
    CPBNGame* game = Game();
    if (!game)
        return;
    // Starts the board at the left edge, whatever column an earlier use of the writer left behind.
    m_nColumn = 0;
    // The view's glyph strings as the screen shows them: a page writer may
    // have left them in its own form.
    m_view.SetupGlyphStrings(&m_view.GetScreenLayout());
    const bool compact = IsCompact();
    const std::uint32_t shown = game->m_dwFlags;

    if (!compact && !(doc.m_dwOptions & QVO_PAGEHEADER)) {
        const QString event = StripCommentaryMarkup(game->GetTagValue(TAG_EVENT), false);
        if (!event.isEmpty())
            Put(&store, event + QStringLiteral("\r\n"));
    }
    WriteTextCommentary(store, SECTION_EVENT_COMMENTARY);

    if (shown & QVF_SHOW_DIAGRAM) {
        const int labels = doc.m_nShowBoardLabels;
        // Mode 1 writes the labels for each board; mode 2 leaves them out for a partial deal,
        // except under layout kind 18.
        if (labels == 1 || (labels == 2 && (doc.m_nLayoutKind == 18 || !game->IsPartialDeal())))
            WriteTextLabels(store, m_view.FormatBoardNumber(true), m_view.FormatDealer(), m_view.FormatVulnerability());
        if (!game->GetTagValue(TAG_DEAL).isEmpty()) {
            const int visible = game->GetVisibleSeats();
            const bool north = (visible & 1) != 0, east = (visible & 2) != 0, south = (visible & 4) != 0,
                       west = (visible & 8) != 0;
            // North and South move 10 columns in only when West needs the space at the left.
            const int northColumn = west ? 10 : 0;
            // East stands at 20 beside West when North or South fills the middle, at 10 when only
            // one of these sides is there, and at 0 when it is the sole hand.
            const int eastColumn = west && (north || south) ? 20 : (north || south) ? 10 : northColumn;
            auto block = [&](int seat, int column) {
                for (int line = 0; line < 5; ++line)
                    WriteTextHandLine(store, seat, line, m_nColumn, column, true);
            };
            if (north)
                block(0, northColumn);
            if (west || east) {
                // West and East share their lines: West ends the line only if East is hidden, and
                // East pads on from the column where West's text stopped.
                for (int line = 0; line < 5; ++line) {
                    if (west)
                        WriteTextHandLine(store, 3, line, m_nColumn, 0, !east);
                    if (east)
                        WriteTextHandLine(store, 1, line, m_nColumn, eastColumn, true);
                }
            }
            if (south)
                block(2, northColumn);
        }
        const QString par = StripCommentaryMarkup(game->GetParText(), false);
        if (!par.isEmpty())
            Put(&store, par + QStringLiteral("\r\n"));
    }
    if (compact)
        return;

    WriteTextCommentary(store, SECTION_DIAGRAM_COMMENTARY);
    if ((shown & QVF_SHOW_AUCTION) && game->GetTokenCount(TAG_AUCTION) > 0) {
        Put(&store, QStringLiteral("\r\n"));
        WriteAuction(store);
    }
    WriteTextCommentary(store, SECTION_AUCTION_COMMENTARY);

    QString contract;
    m_view.FormatContract(contract, game);
    contract = StripCommentaryMarkup(contract, false);
    // Closes up level and denomination, so "4 S" becomes "4S".
    if (contract.size() > 1 && contract[0].isDigit() && contract[1] == u' ')
        contract.remove(1, 1);
    if (!contract.isEmpty())
        Put(&store, contract + QStringLiteral("\r\n"));

    const int playCards = game->CountPlayCards();
    // A single card is written even when the play display bit is off; the table further down needs
    // that bit.
    if (playCards == 1) {
        // The lead alone: one line, and its note.
        int leadIndex = 0;
        // Tokens that are not cards may stand before the lead, so the first real card is searched
        // for.
        for (int i = 0; i < game->GetTokenCount(TAG_PLAY); ++i) {
            const CPBNToken* token = game->GetToken(TAG_PLAY, i);
            if (token && IsPlayCardText(token->m_strText)) {
                leadIndex = i;
                break;
            }
        }
        Put(&store, Phrase(CTranslate::PHRASE_TRICK + 1) + QStringLiteral(": "));
        WriteTextToken(store, TAG_PLAY, leadIndex, -1);
        Put(&store, QStringLiteral("\r\n"));
        const CPBNToken* lead = game->GetToken(TAG_PLAY, leadIndex);
        const int note = lead ? ParseNoteNumber(lead->m_strNoteRef) : 0;
        // Only the note the lead refers to is written here, whereas the full table is followed by
        // the section's whole list.
        if (note > 0)
            WriteTextNotes(store, TAG_PLAY, note);
    } else if (playCards >= 2 && (shown & QVF_SHOW_PLAY)) {
        // Smallest widths, for the trick cell and the four cards; the measuring pass widens them
        // where a heading or card needs more.
        std::array<int, 5> widths{8, 7, 6, 6, 6};
        const int column = m_nColumn;
        PlayTable(nullptr, widths);
        // The measuring pass moved the column without writing, so it goes back to where the store
        // really stands.
        m_nColumn = column;
        PlayTable(&store, widths);
        WriteTextNotes(store, TAG_PLAY, -1);
    }

    if (shown & QVF_SHOW_RESULTS) {
        QString result;
        m_view.FormatResultLine(result);
        // The first em dash of the result line becomes two hyphens for plain text.
        const qsizetype dash = result.indexOf(QChar(0x2014));
        if (dash >= 0)
            result.replace(dash, 1, QStringLiteral("--"));
        if (!result.isEmpty())
            Put(&store, result + QStringLiteral("\r\n"));
    }
    WriteTextCommentary(store, SECTION_FINAL_COMMENTARY);
}
