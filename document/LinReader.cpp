// LIN import: a flat run of "key|value|" pairs becomes boards with their
// tags, auction and play (annotations and notes included), players and
// commentary. Files come from anywhere: a value the reader cannot use is
// counted and skipped, and no input stops the read.

#include "document/LinReader.h"

#include "document/PBNReader.h"
#include "document/QuorvelDoc.h"
#include "model/AuctionCheck.h"
#include "model/Cards.h"
#include "model/FileCharset.h"
#include "model/Lex.h"
#include "model/PBNGame.h"
#include "model/PlayState.h"
#include "model/ReadArena.h"
#include "model/TextHelpers.h"

#include <utility>
#include <QtCore/QString>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <vector>

const char* const LinKeyTable[LIN_KEY_COUNT] = {
    "qx", "mn", "at", "nt", "pn", "md", "sv", "mb", "pc", "mc", "an", "wt", "pg",
};

int FindLinKey(QStringView key)
{
    // Every key of a file is looked up: the two characters are compared in
    // place, with no string made for them.
    if (key.size() != 2)
        return LIN_KEY_NONE;
    for (int i = 0; i < LIN_KEY_COUNT; ++i)
        if (key[0] == QLatin1Char(LinKeyTable[i][0]) && key[1] == QLatin1Char(LinKeyTable[i][1]))
            return i;
    return LIN_KEY_NONE;
}

namespace {

// The six suffix annotations, in the order of their annotation numbers.
constexpr std::array<std::u16string_view, 6> kSuffixes = {u"!", u"?", u"!!", u"??", u"!?", u"?!"};

// 1 to 6 for a suffix annotation, 0 for any other text.
int SuffixPosition(QStringView text)
{
    for (std::size_t i = 0; i < kSuffixes.size(); ++i)
        if (text == QStringView(kSuffixes[i]))
            return static_cast<int>(i) + 1;
    return 0;
}

char16_t AsciiUpper(QChar ch)
{
    const char16_t c = ch.unicode();
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

bool IsAsciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

// A PBN tag name: an upper-case letter, then letters, digits and underscores.
bool IsPbnTagName(QStringView name)
{
    if (name.isEmpty() || name[0] < u'A' || name[0] > u'Z')
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar ch) {
        return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || IsAsciiDigit(ch) || ch == u'_';
    });
}

int FindKnownTag(QStringView name)
{
    for (int i = 0; i < TAG_KNOWN_COUNT; ++i)
        if (name == QLatin1String(g_pbnTagNames[i]))
            return i;
    return -1;
}

// The leading decimal digits of a text as a number; false (number 0) when a
// digit is missing or the number does not fit an int.
bool ReadLeadingNumber(QStringView text, int& number)
{
    number = 0;
    qsizetype i = 0;
    long long value = 0;
    for (; i < text.size() && IsAsciiDigit(text[i]); ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > INT_MAX)
            return false;
    }
    if (i == 0)
        return false;
    number = static_cast<int>(value);
    return true;
}

// Text from the file in the form tag values and notes are stored in, the
// form the PBN writer puts between double quotes as it stands: a double
// quote gets its backslash, so that it cannot end the value early.
// Whether a text is stored as it stands: it holds nothing to escape.
bool IsPlainValue(QStringView text)
{
    return std::none_of(text.begin(), text.end(), [](QChar ch) {
        return ch == u'\\' || ch == u'"' || ch == u'\r' || ch == u'\n';
    });
}

QString StoredValue(QStringView text)
{
    // Nearly every value is plain: it is copied as it is, at its size.
    return IsPlainValue(text) ? text.toString() : EscapeTagValue(text);
}

// A value kept with a board: a common text (a seat, a trick count, a call)
// is held once for every board.
QString SharedValue(const QString& text)
{
    const int common = CommonTokenIndex(text);
    return common >= 0 ? CommonTokenText(common) : text;
}

// The common-text indices of the calls and cards a LIN file is made of,
// found once: every call and card is appended with its index.
struct CLinCommons
{
    int cards[4][14];   // by suit, then rank; index 13 is "-", the small card
    int bids[7][5];     // by level, then strain C, D, H, S, NT
    int pass, dbl, rdbl, plus;
};

const CLinCommons& LinCommons()
{
    static const CLinCommons commons = [] {
        CLinCommons made {};
        for (int suit = 0; suit < 4; ++suit)
            for (int rank = 0; rank < 14; ++rank) {
                const char16_t card[2] = {char16_t(kSuitLetters[suit]), rank < 13 ? char16_t(kRankLetters[rank]) : u'-'};
                made.cards[suit][rank] = CommonTokenIndex(QStringView(card, 2));
            }
        for (int level = 0; level < 7; ++level)
            for (int strain = 0; strain < 5; ++strain) {
                const char16_t bid[3] = {char16_t(u'1' + level), u"CDHSN"[strain], u'T'};
                made.bids[level][strain] = CommonTokenIndex(QStringView(bid, strain == 4 ? 3 : 2));
            }
        made.pass = CommonTokenIndex(u"Pass");
        made.dbl = CommonTokenIndex(u"X");
        made.rdbl = CommonTokenIndex(u"XX");
        made.plus = CommonTokenIndex(u"+");
        return made;
    }();
    return commons;
}

// LIN gives the hands South, West, North, East; dealer digits 1 to 4 name
// the same seats.
constexpr int kLinSeats[4] = {2, 3, 0, 1};

// Players' tags in the order of the LIN name slots.
constexpr int kLinNameTags[4] = {TAG_SOUTH, TAG_WEST, TAG_NORTH, TAG_EAST};

class CLinReader
{
public:
    CLinReader(CQuorvelDoc& doc, QStringView text)
        : m_doc(doc), m_text(text), m_lex(CLex::modeFields, text)
    {
        // The lexer reads the caller's text in place: the end of the text
        // ends the last value as a closing bar would.
        m_lex.AddDelimiter(QLatin1Char('|'));
    }
    // Reads the text a piece at a time: first, then the rest of pieces.
    CLinReader(CQuorvelDoc& doc, QString first, CFileTextPieces& pieces)
        : CLinReader(doc, QStringView())
    {
        m_strBuffer = std::move(first);
        m_pPieces = &pieces;
        m_text = m_strBuffer;
        m_lex.Reset(m_text, CLex::modeFields);
    }

    void Read();

private:
    void Error()
    {
        if (m_nErrors < INT_MAX)
            ++m_nErrors;
    }
    CPBNGame& Game() { return *m_pGame; }

    // The next field as a value: a doubled bar stands for a bar. The view
    // lasts until the next field is read.
    QStringView ReadValue()
    {
        QStringView field;
        qsizetype start = 0;
        if (ReadPlainField(true, field, start))
            return field;
        return ReadLexValue();
    }
    // The same, always by the lexer: for values read with more delimiters
    // than the bar, whose last delimiter the caller asks for.
    QStringView ReadLexValue()
    {
        m_lex.GetToken(true);
        return m_lex.Token();
    }
    bool ReadPlainField(bool value, QStringView& field, qsizetype& start);
    // Appends a call or card to a section, with its common-text index. The
    // section's record is looked up once a board: a record never moves.
    void AddToken(int tag, QStringView text, int common)
    {
        CPBNTag*& record = m_sectionRecords[tag == TAG_PLAY ? 1 : 0];
        if (!record)
            record = Game().GetTagRecord(tag);
        if (record)
            Game().AppendToken(*record, text, common);
    }
    qsizetype LineStartOf(qsizetype pos);
    qsizetype SkipBlanks(qsizetype lineStart);
    // Reading a piece at a time: true when the text from pos (in the text
    // held) holds a whole key and its value, or no piece is left to come.
    bool HoldsField(qsizetype pos) const;
    // Joins the text held from the start of the line at pos on to the next
    // piece; false when no piece is left.
    bool NextPiece(qsizetype pos);

    void NewBoard(qsizetype lineStart, bool fresh);
    void StartBoard(qsizetype lineStart);
    void StartBoardIfTaken(bool taken, qsizetype lineStart);
    void FinishBoard();
    int PlaceTricks();
    void SetPlayers();

    void ReadKey(int key, qsizetype lineStart);
    void ReadBoardId(QStringView value);
    void ReadDescription();
    void ReadNames(qsizetype lineStart);
    void ReadHeading(qsizetype lineStart);
    void ReadDeal(qsizetype lineStart);
    void ReadVulnerable(QStringView value);
    void ReadCalls(QStringView value);
    void ReadCards(QStringView value);
    void ReadAnnotation(QStringView value);
    void ReadLeader(QStringView value);
    bool ReadTagSetting(QStringView value);
    void ReadContractSetting(QStringView rest);
    void AppendCommentary(QStringView value);

    void EnterSection(int tag);
    bool AttachSuffix(int tag, QStringView suffix);

    CQuorvelDoc& m_doc;
    QStringView m_text;             // the caller's text, read in place, or the pieces held
    CLex m_lex;
    // Reading a piece at a time: the text held, the pieces still to come
    // and where the text held starts in the whole text. Positions kept
    // between pieces (line starts, board starts) count from the start of
    // the whole text.
    QString m_strBuffer;
    CFileTextPieces* m_pPieces = nullptr;
    qsizetype m_nBase = 0;

    // The reading state.
    CPBNGame* m_pGame = nullptr;    // the board being filled
    bool m_bFresh = false;          // made by a key that found no board: a following qx takes it
    bool m_bOpenedByQx = false;     // the current board began at a qx: only a qx or a second md ends it
    bool m_bNamesTaken = false;     // the current board has read its pn
    bool m_bHeadingTaken = false;   // the current board has read its ah
    int m_nHeadingNumber = 0;       // the board number its ah gave, 0 for none
    std::array<QString, 8> m_names; // open room S W N E, closed room S W N E
    int m_nInsertAt = 0;            // where the next board goes
    int m_nSection = TAG_NONE;      // TAG_AUCTION or TAG_PLAY: where the last call or card went
    int m_nDealer = 0;              // seat 0-3 of the current board's dealer
    int m_nNoteCount = 0;           // notes made in the current section
    qsizetype m_nBoardStart = 0;    // where the current board's text begins, blanks skipped
    bool m_bPlayStarted = false;    // the current board's first card has set contract and leader
    int m_nCommentaryTag = TAG_NONE;    // the tag this board's commentary goes to, once chosen
    int m_nErrors = 0;              // values that could not be used; not reported
    // The hands of the current board's md, in seat order, while its Deal
    // is the one they were read from.
    CCards m_hands[4];
    bool m_bHandsKnown = false;
    // The records of the current board's Auction and Play, once a call or
    // card has gone to them.
    std::array<CPBNTag*, 2> m_sectionRecords {};
    // The dealer the current board's Auction tag was last set to, -1 before.
    int m_nAuctionSeat = -1;
    // What the parse of the auction at the board's first card gave, and the
    // calls and first seat it read. An auction that had ended then gives
    // the same at the board's end while these stay as they were (closing
    // passes collapsed meanwhile end it the same way): it is not parsed
    // again.
    bool m_bAuctionParsed = false;
    QString m_strParsedContract;
    QString m_strParsedDeclarer;
    QString m_strParsedAuctionTag;
    QString m_strParsedDealer;
    int m_nParsedCalls = 0;
    // Reused board after board: where each place of the Play section takes
    // its card from.
    std::vector<std::size_t> m_trickOrder;

    // Line starts found so far: the text is scanned forward once.
    qsizetype m_nScanPos = 0;
    qsizetype m_nScanLineStart = 0;
    qsizetype m_nBlankLineStart = -1;   // the line whose leading blanks were last skipped
    qsizetype m_nBlankEnd = 0;
};

void CLinReader::Read()
{
    // A header: the "%" lines at the very start.
    qsizetype pos = 0;
    for (;;) {
        // A new piece moves the text held: the lexer's position follows.
        if (pos >= m_text.size() && NextPiece(pos)) {
            pos = m_lex.Position();
            continue;
        }
        if (pos >= m_text.size() || m_text[pos] != u'%')
            break;
        const qsizetype lineFeed = m_text.indexOf(u'\n', pos);
        if (lineFeed < 0 && NextPiece(pos)) {
            pos = m_lex.Position();
            continue;
        }
        pos = lineFeed < 0 ? m_text.size() : lineFeed + 1;
    }
    m_lex.SetPosition(pos);
    m_nScanPos = m_nScanLineStart = m_nBase + pos;

    for (;;) {
        // Every key is read with its value from text held whole.
        while (!HoldsField(m_lex.Position()) && NextPiece(m_lex.Position()))
            continue;
        QStringView keyText;
        qsizetype keyStart = 0;
        if (!ReadPlainField(false, keyText, keyStart)) {
            if (m_lex.GetToken(false) == CLex::kindEnd)
                break;
            keyText = m_lex.Token();
            keyStart = m_lex.TokenStart();
        }
        const int key = FindLinKey(keyText);
        const qsizetype lineStart = LineStartOf(m_nBase + keyStart);
        if (key == LIN_KEY_NONE) {
            // The board heading "ah" is read for the number it may give a
            // board; it makes no board of its own.
            if (m_pGame && keyText == u"ah")
                ReadHeading(lineStart);
            else
                ReadValue();
            continue;
        }
        if (!m_pGame)
            NewBoard(lineStart, true);
        ReadKey(key, lineStart);
    }
    if (m_pGame)
        FinishBoard();
}

// Nearly every field is plain: it starts with a printable ASCII character
// and a single bar ends it on its line. Such a field is read here in place,
// as the lexer would read it, and the lexer goes on after its bar. Any other
// field (leading blanks, a line end or a doubled bar in a value, the end of
// the text) is left to the lexer: false.
bool CLinReader::ReadPlainField(bool value, QStringView& field, qsizetype& start)
{
    const qsizetype pos = m_lex.Position();
    const char16_t* const text = m_text.utf16();
    const qsizetype size = m_text.size();
    if (pos >= size || text[pos] <= u' ' || text[pos] >= 0x7F)
        return false;
    for (qsizetype end = pos; end < size; ++end) {
        const char16_t ch = text[end];
        if (ch == u'|') {
            if (value && end + 1 < size && text[end + 1] == u'|')
                return false;
            field = QStringView(text + pos, end - pos);
            start = pos;
            m_lex.SetPosition(end + 1);
            return true;
        }
        if (ch == u'\r' || ch == u'\n')
            return false;
    }
    return false;
}

// The start of the line that holds pos; both count from the start of the
// whole text.
qsizetype CLinReader::LineStartOf(qsizetype pos)
{
    pos = std::min(pos, m_nBase + m_text.size());
    for (; m_nScanPos < pos; ++m_nScanPos)
        if (m_text[m_nScanPos - m_nBase] == u'\n')
            m_nScanLineStart = m_nScanPos + 1;
    return m_nScanLineStart;
}

// Where a board's text begins for the source window: its line after the
// leading white space. Several boards on one line skip the blanks once.
qsizetype CLinReader::SkipBlanks(qsizetype lineStart)
{
    if (lineStart != m_nBlankLineStart) {
        const qsizetype end = m_nBase + m_text.size();
        qsizetype pos = std::min(lineStart, end);
        while (pos < end && CLex::IsSpace(m_text[pos - m_nBase].unicode()))
            ++pos;
        m_nBlankLineStart = lineStart;
        m_nBlankEnd = pos;
    }
    return m_nBlankEnd;
}

bool CLinReader::HoldsField(qsizetype pos) const
{
    if (!m_pPieces)
        return true;
    // The key ends at the first bar; its value at the next bar that is not
    // doubled (a doubled bar is a bar in the value). The character after
    // that bar must be held to tell. Fields are short: they are walked a
    // character at a time.
    const char16_t* const text = m_text.utf16();
    const qsizetype size = m_text.size();
    qsizetype i = pos;
    while (i < size && text[i] != u'|')
        ++i;
    for (++i;; i += 2) {
        while (i < size && text[i] != u'|')
            ++i;
        if (i + 1 >= size)
            return false;
        if (text[i + 1] != u'|')
            return true;
    }
}

bool CLinReader::NextPiece(qsizetype pos)
{
    if (!m_pPieces || m_pPieces->AtEnd()) {
        m_pPieces = nullptr;
        return false;
    }
    // The line at pos is kept: the line starts found later lie within it or
    // after it, and its leading blanks are looked at when a board starts on it.
    const qsizetype keep = std::max(LineStartOf(m_nBase + pos), m_nBase) - m_nBase;
    // What is kept moves to the front of the buffer it is in, and the next
    // piece is decoded after it: the buffer is reused piece after piece, so
    // the text is neither copied again nor written to fresh memory.
    const qsizetype kept = m_text.size() - keep;
    if (m_strBuffer.isDetached() && m_text.data() == m_strBuffer.constData()) {
        char16_t* data = reinterpret_cast<char16_t*>(m_strBuffer.data());
        std::copy(data + keep, data + keep + kept, data);
        m_strBuffer.resize(kept);
    } else {
        m_strBuffer = m_text.sliced(keep).toString();
    }
    m_pPieces->NextAppended(m_strBuffer);
    m_nBase += keep;
    m_text = m_strBuffer;
    m_lex.Reset(m_text, CLex::modeFields);
    m_lex.SetPosition(pos - keep);
    return true;
}

void CLinReader::NewBoard(qsizetype lineStart, bool fresh)
{
    m_pGame = m_doc.NewGame(&m_nInsertAt);
    m_bFresh = fresh;
    m_nBoardStart = SkipBlanks(lineStart);
    m_nDealer = 0;
    m_nNoteCount = 0;
    m_bPlayStarted = false;
    m_bHandsKnown = false;
    m_sectionRecords = {};
    m_nAuctionSeat = -1;
    m_bAuctionParsed = false;
    m_nCommentaryTag = TAG_NONE;
    m_bOpenedByQx = false;
    m_bNamesTaken = false;
    m_bHeadingTaken = false;
    m_nHeadingNumber = 0;
}

// A qx, or an md on a board that has its deal: the next board begins, unless
// the board in hand was only just made by a key before it.
void CLinReader::StartBoard(qsizetype lineStart)
{
    if (m_pGame && m_bFresh) {
        m_bFresh = false;
        return;
    }
    if (m_pGame)
        FinishBoard();
    NewBoard(lineStart, false);
}

// Files that do not open their boards with qx put a board's names and
// heading before or after its deal. A board that has its deal and has read
// that key already cannot take it again: the key belongs to the next board,
// which begins here (as an md would begin it), so that each board keeps its
// own players.
void CLinReader::StartBoardIfTaken(bool taken, qsizetype lineStart)
{
    if (!taken || m_bOpenedByQx || !Game().IsTagPresent(TAG_DEAL))
        return;
    FinishBoard();
    NewBoard(lineStart, true);
}

void CLinReader::FinishBoard()
{
    CPBNGame& game = Game();
    if (game.GetTagValue(TAG_BOARD).isEmpty() && m_nHeadingNumber > 0)
        game.SetTagValue(TAG_BOARD, SharedValue(QString::number(m_nHeadingNumber)), true);
    const bool parsed = m_bAuctionParsed && game.GetTokenCount(TAG_AUCTION) == m_nParsedCalls
        && game.GetTagValue(TAG_AUCTION) == m_strParsedAuctionTag && game.GetTagValue(TAG_DEALER) == m_strParsedDealer;
    game.AuctionEndsInPasses();
    if (parsed)
        game.SetDerivedContract(m_strParsedContract, m_strParsedDeclarer);
    else
        game.DeriveContract();
    const int tricks = PlaceTricks();
    // The play is replayed from the hands read, unless a Deal setting
    // replaced them.
    DeriveResultAndScore(game, tricks, m_bHandsKnown ? &m_hands : nullptr);
    SetPlayers();
    m_doc.ParseGameFlags(game, PBN_READ_FILE);
    game.m_nSourceOffset = static_cast<int>(std::min<qsizetype>(m_nBoardStart, INT_MAX));
    m_pGame = nullptr;
    m_bFresh = false;
}

// LIN lists each trick's cards in the order played; a PBN Play section has
// one column per seat, starting at the opening leader. Each trick is turned
// so that its first known card stands in its holder's column. A trick cut
// short by a claim is padded with "-" where no card was played. Returns the
// number of complete tricks placed.
int CLinReader::PlaceTricks()
{
    CPBNGame& game = Game();
    const std::size_t count = static_cast<std::size_t>(game.GetTokenCount(TAG_PLAY));
    if (count == 0)
        return 0;
    // The hands the board's md gave, unless a Deal setting replaced them.
    CCards readHands[4];
    if (!m_bHandsKnown && !game.GetHands(readHands))
        return 0;
    const CCards (&hands)[4] = m_bHandsKnown ? m_hands : readHands;

    // The section is turned as a list of where each place's token comes
    // from (kPad: a "-"), and made again from it once, in whichever form
    // it holds its tokens: no token object and no string is made.
    constexpr std::size_t kPad = SIZE_MAX;
    const CPBNTokenList& cards = std::as_const(game).GetTagRecord(TAG_PLAY)->m_tokens;
    std::vector<std::size_t>& order = m_trickOrder;
    order.resize(count);
    for (std::size_t k = 0; k < count; ++k)
        order[k] = k;
    bool changed = false;
    bool padded = false;
    int openingLeader = -1;
    int complete = 0;
    for (std::size_t first = 0; first < count && first <= INT_MAX - 3; first += 4) {
        const int played = static_cast<int>(std::min<std::size_t>(4, count - first));
        int holder = -1;
        int position = 0;
        bool stop = false;
        for (; position < played && holder < 0; ++position) {
            const QStringView text = cards.TextAt(first + static_cast<std::size_t>(position));
            const int card = text.size() == 2 ? ParseCardCode(text) : CARD_NONE;
            if (card < 0)
                continue;
            for (int seat = 0; seat < 4 && holder < 0; ++seat)
                if (hands[seat].HasCard(CardSuit(card), CardRank(card)))
                    holder = seat;
            if (holder < 0) {
                stop = true;    // a card nobody holds: the rest stays as read
                break;
            }
        }
        if (stop || holder < 0)
            break;              // or no known card in this trick
        const int leader = (holder - (position - 1)) & 3;
        if (openingLeader < 0) {
            openingLeader = leader;
            game.SetTagChar(TAG_PLAY, QLatin1Char(kSeatLetters[leader]));
        }
        if (first + 4 > order.size())
            order.resize(first + 4);
        for (int k = 0; k < 4; ++k) {
            const std::size_t from = k < played ? first + static_cast<std::size_t>(k) : kPad;
            order[first + static_cast<std::size_t>((leader + k - openingLeader) & 3)] = from;
            padded = padded || from == kPad;
        }
        changed = true;
        if (played == 4)
            ++complete;
    }
    if (!changed)
        return complete;

    CPBNTag& record = *game.GetTagRecord(TAG_PLAY);
    CPBNTokenList read = std::move(record.m_tokens);
    if (padded) {
        // The pad is one more token of the list read, which goes after.
        const QStringView pad = u"-";
        read.AppendText(pad, CommonTokenIndex(pad));
        std::replace(order.begin(), order.end(), kPad, count);
    }
    record.m_tokens.AppendFrom(read, order);
    game.m_dwState &= ~std::uint32_t(GS_PLAY_PARSED);
    return complete;
}

void CLinReader::SetPlayers()
{
    CPBNGame& game = Game();
    const std::size_t base = game.GetTagValue(TAG_ROOM).startsWith(u'C') ? 4 : 0;
    for (std::size_t k = 0; k < 4; ++k)
        if (!m_names[base + k].isEmpty())
            game.SetTagValue(kLinNameTags[k], m_names[base + k], true);
}

void CLinReader::ReadKey(int key, qsizetype lineStart)
{
    switch (key) {
    case LIN_QX:
        StartBoard(lineStart);
        m_bOpenedByQx = true;
        ReadBoardId(ReadValue());
        break;
    case LIN_MN:
        ReadDescription();
        break;
    case LIN_PN:
        ReadNames(lineStart);
        break;
    case LIN_MD:
        ReadDeal(lineStart);
        break;
    case LIN_SV:
        ReadVulnerable(ReadValue());
        break;
    case LIN_MB:
        ReadCalls(ReadValue());
        break;
    case LIN_PC:
        ReadCards(ReadValue());
        break;
    case LIN_MC:
        Game().SetTagValue(TAG_RESULT, SharedValue(StoredValue(ReadValue())), true);
        break;
    case LIN_AN:
        ReadAnnotation(ReadValue());
        break;
    case LIN_WT:
        ReadLeader(ReadValue());
        break;
    case LIN_AT:
    case LIN_NT: {
        const QStringView value = ReadValue();
        if (!ReadTagSetting(value))
            AppendCommentary(value);
        break;
    }
    case LIN_PG:
    default:
        ReadValue();
        break;
    }
}

// "o12": the open room's board 12; "c12" the closed room's.
void CLinReader::ReadBoardId(QStringView value)
{
    if (value.isEmpty())
        return;
    const char16_t room = AsciiUpper(value[0]);
    if (room == u'O')
        Game().SetTagValue(TAG_ROOM, QStringLiteral("Open"), true);
    else if (room == u'C')
        Game().SetTagValue(TAG_ROOM, QStringLiteral("Closed"), true);
    int number = 0;
    if (!ReadLeadingNumber(QStringView(value).sliced(1), number) && value.size() > 1 && IsAsciiDigit(value[1]))
        Error();    // too large for a board number
    if (number != 0)
        Game().SetTagValue(TAG_BOARD, SharedValue(QString::number(number)), true);
}

// "description:annotator"; anything after a second colon is skipped.
void CLinReader::ReadDescription()
{
    m_lex.AddDelimiter(QLatin1Char(':'));
    Game().SetTagValue(TAG_DESCRIPTION, StoredValue(ReadLexValue()), true);
    if (m_lex.LastDelimiter() == u':')
        Game().SetTagValue(TAG_ANNOTATOR, StoredValue(ReadLexValue()), true);
    m_lex.RemoveDelimiterAndResync(QLatin1Char(':'));
}

void CLinReader::ReadNames(qsizetype lineStart)
{
    StartBoardIfTaken(m_bNamesTaken, lineStart);
    m_bNamesTaken = true;
    m_lex.AddDelimiter(QLatin1Char(','));
    for (QString& name : m_names) {
        // The same players sit at board after board: an unchanged name
        // keeps the text the boards before share.
        const QStringView read = ReadLexValue();
        if (read != name || !IsPlainValue(read)) {
            QString value = StoredValue(read);
            if (value != name)
                name = std::move(value);
        }
        if (m_lex.LastDelimiter() != u',')
            break;
    }
    if (m_lex.LastDelimiter() == u',')
        Error();    // more than eight names: the rest of the value is skipped
    m_lex.RemoveDelimiterAndResync(QLatin1Char(','));
}

// "Board 9": the heading a hand viewer shows above the board. Its number
// numbers the board when nothing else does (a qx, or a Board tag setting).
void CLinReader::ReadHeading(qsizetype lineStart)
{
    StartBoardIfTaken(m_bHeadingTaken, lineStart);
    m_bHeadingTaken = true;
    QStringView text = ReadValue().trimmed();
    if (!text.startsWith(QLatin1String("Board"), Qt::CaseInsensitive))
        return;
    // The rest is the number alone: "Board x", "Boards 2" and "Board 9a"
    // give none.
    const QStringView rest = text.sliced(5).trimmed();
    int number = 0;
    if (std::all_of(rest.begin(), rest.end(), IsAsciiDigit) && ReadLeadingNumber(rest, number))
        m_nHeadingNumber = number;
}

// "3S48JH25TQD235C679,S36T...,S257Q...,": the dealer digit, then the hands of
// South, West, North and East.
void CLinReader::ReadDeal(qsizetype lineStart)
{
    if (Game().IsTagPresent(TAG_DEAL))
        StartBoard(lineStart);
    else
        m_bFresh = false;
    CPBNGame& game = Game();

    const QStringView value = ReadValue();
    m_bHandsKnown = false;
    if (value.isEmpty() || value[0] < u'1' || value[0] > u'4') {
        Error();
        return;
    }
    m_nDealer = kLinSeats[value[0].unicode() - u'1'];
    game.SetTagChar(TAG_DEALER, QLatin1Char(kSeatLetters[m_nDealer]));

    CCards hands[4];    // in LIN order
    int hand = 0;
    int suit = -1;
    for (qsizetype i = 1; i < value.size() && hand < 4; ++i) {
        const QChar ch = value[i];
        if (ch == u',') {
            ++hand;
            suit = -1;
            continue;
        }
        const int newSuit = SuitIndexFromChar(ch);
        if (newSuit >= 0) {
            suit = newSuit;
            continue;
        }
        const int rank = RankFromChar(ch);
        if (suit >= 0 && rank >= 0) {
            hands[hand].AddCard(suit, rank, false);
            continue;
        }
        // The hand ends here; the next one starts right after.
        Error();
        ++hand;
        suit = -1;
    }

    // Three complete hands and an empty one: the empty one gets the rest,
    // when exactly thirteen cards remain.
    int full = 0;
    int empty = -1;
    for (int h = 0; h < 4; ++h) {
        if (hands[h].m_nCards == 13)
            ++full;
        else if (hands[h].m_nCards == 0)
            empty = h;
    }
    if (full == 3 && empty >= 0) {
        CCards rest;
        rest.FillPack();
        for (const CCards& held : hands)
            rest.Remove(held);
        if (rest.m_nCards == 13)
            hands[empty] = rest;
    }

    // The Deal kept with the board: its hands as CCards::Format writes them.
    // Each hand holds at most the 52 cards once: the text is written in
    // place and held with the board's records, where a file read keeps them.
    std::array<char16_t, 2 + 3 + 4 * (3 + 52)> deal;
    std::size_t length = 0;
    deal[length++] = char16_t(kSeatLetters[m_nDealer]);
    deal[length++] = u':';
    for (int k = 0; k < 4; ++k) {
        if (k > 0)
            deal[length++] = u' ';
        const CCards& held = hands[(((m_nDealer + k) & 3) + 2) & 3];     // seat to LIN order
        for (int s = 0; s < 4; ++s) {
            if (s > 0)
                deal[length++] = u'.';
            // The ranks held, ace down to two, straight from the suit's bits.
            for (unsigned bits = held.m_suits[s]; bits != 0;) {
                const int r = std::bit_width(bits) - 1;
                deal[length++] = char16_t(kRankLetters[r]);
                bits &= ~(1u << r);
            }
        }
    }
    game.HoldTagValue(TAG_DEAL, QStringView(deal.data(), qsizetype(length)), nullptr);
    // The Deal as written holds these hands: the play is placed with them.
    for (int seat = 0; seat < 4; ++seat)
        m_hands[seat] = hands[(seat + 2) & 3];
    m_bHandsKnown = true;
    game.m_dwState &= ~std::uint32_t(GS_DEAL_CHECKED | GS_DEAL_VALID | GS_SINGLE_SUIT);
}

void CLinReader::ReadVulnerable(QStringView value)
{
    const char16_t ch = value.isEmpty() ? u'\0' : AsciiUpper(value[0]);
    // Literal texts: no board holds a copy of its own.
    QString text;
    switch (ch) {
    case u'-':
    case u'0':
    case u'O': text = QStringLiteral("None"); break;
    case u'N': text = QStringLiteral("NS"); break;
    case u'E': text = QStringLiteral("EW"); break;
    case u'B': text = QStringLiteral("All"); break;
    default:
        Error();
        return;
    }
    Game().SetTagValue(TAG_VULNERABLE, text, true);
}

void CLinReader::EnterSection(int tag)
{
    if (m_nSection != tag) {
        m_nSection = tag;
        m_nNoteCount = 0;
    }
}

// Gives the last token of a section its suffix annotation, as the PBN reader
// does for "!" and "?" after a token; false when there is no token or it
// already has one.
bool CLinReader::AttachSuffix(int tag, QStringView suffix)
{
    // The suffix goes on the token where it lies: a section keeps its
    // compact form, with no token object made for it.
    const int position = SuffixPosition(suffix);
    return position != 0 && Game().SetLastTokenSuffix(tag, suffix, tag == TAG_PLAY ? position + 6 : position);
}

// "1S", "p", "d", "r", "2N!" ...: one call per letter. A level is used by the
// next call only, so "1D" and then "d" are one diamond and a double.
void CLinReader::ReadCalls(QStringView value)
{
    CPBNGame& game = Game();
    EnterSection(TAG_AUCTION);
    // The Auction tag names the dealer: set again only when something may
    // have changed it since.
    if (m_nAuctionSeat != m_nDealer) {
        game.SetTagChar(TAG_AUCTION, QLatin1Char(kSeatLetters[m_nDealer]));
        m_nAuctionSeat = m_nDealer;
    }

    const CLinCommons& commons = LinCommons();
    int level = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t ch = AsciiUpper(value[i]);
        // A bid is made in place: a level digit and its strain.
        char16_t bid[3] = {};
        QStringView call;
        int common = -1;
        switch (ch) {
        case u'1': case u'2': case u'3': case u'4': case u'5': case u'6': case u'7':
            level = ch - u'0';
            continue;
        case u'C':
        case u'H':
        case u'S':
        case u'N':
            if (level == 0) {
                Error();
                continue;
            }
            bid[0] = char16_t(u'0' + level);
            bid[1] = ch;
            bid[2] = u'T';
            call = QStringView(bid, ch == u'N' ? 3 : 2);
            common = commons.bids[level - 1][ch == u'C' ? 0 : ch == u'H' ? 2 : ch == u'S' ? 3 : 4];
            break;
        case u'D':
            bid[0] = char16_t(u'0' + level);
            bid[1] = u'D';
            call = level == 0 ? QStringView(u"X") : QStringView(bid, 2);
            common = level == 0 ? commons.dbl : commons.bids[level - 1][1];
            break;
        case u'P':
            call = u"Pass";
            common = commons.pass;
            break;
        case u'R':
            call = u"XX";
            common = commons.rdbl;
            break;
        case u'?':
        case u'!':
            if (ch == u'?' && i + 1 == value.size()) {
                call = u"+";
                common = commons.plus;
                break;
            }
            {
                qsizetype length = 1;
                if (i + 1 < value.size() && (value[i + 1] == u'!' || value[i + 1] == u'?'))
                    length = 2;
                if (!AttachSuffix(TAG_AUCTION, QStringView(value).sliced(i, length)))
                    Error();
                i += length - 1;
            }
            continue;
        default:
            Error();
            continue;
        }
        AddToken(TAG_AUCTION, call, common);
        level = 0;
    }
}

// "SA", "h2", "?": one card per suit letter and rank.
void CLinReader::ReadCards(QStringView value)
{
    CPBNGame& game = Game();
    EnterSection(TAG_PLAY);
    // The first card of a board fixes the contract, declarer and opening
    // leader the auction gives. This is done per board, not only when the
    // section changes: a board with cards and no calls after a board that
    // ended in play still gets its leader.
    if (!m_bPlayStarted) {
        m_bPlayStarted = true;
        // A board's play is at most a pack of cards: its section is made
        // with room for them at once rather than grown card by card.
        if (CPBNTag* play = game.GetTagRecord(TAG_PLAY); play && play->m_tokens.empty())
            play->m_tokens.reserve(52);
        QString contract;
        QString declarer;
        CAuctionCheck(&game).ParseAuction(contract, declarer);
        // An auction that has ended gives a contract; one that goes on may
        // still change.
        m_bAuctionParsed = !contract.isEmpty();
        if (m_bAuctionParsed) {
            m_strParsedContract = contract;
            m_strParsedDeclarer = declarer;
            m_strParsedAuctionTag = game.GetTagValue(TAG_AUCTION);
            m_strParsedDealer = game.GetTagValue(TAG_DEALER);
            m_nParsedCalls = game.GetTokenCount(TAG_AUCTION);
        }
        // A contract set by a text key is kept when the auction gives none.
        if (!contract.isEmpty())
            game.SetTagValue(TAG_CONTRACT, contract, true);
        if (!declarer.isEmpty())
            game.SetTagValue(TAG_DECLARER, declarer, true);
        if (game.GetTagValue(TAG_PLAY).isEmpty()) {
            const int seat = game.GetDeclarerOr(2);     // -1 without a contract: North leads
            game.SetTagChar(TAG_PLAY, QLatin1Char(kSeatLetters[(seat + 1) & 3]));
        }
    }

    const CLinCommons& commons = LinCommons();
    for (qsizetype i = 0; i < value.size();) {
        const char16_t ch = AsciiUpper(value[i]);
        if (ch == u'?') {
            AddToken(TAG_PLAY, u"+", commons.plus);
            ++i;
            continue;
        }
        const int suit = SuitIndexFromChar(ch);
        if (suit < 0) {
            Error();
            return;
        }
        // The card is made in place: its suit and rank letters.
        char16_t card[2] = {ch, u'-'};
        const int rank = i + 1 < value.size() ? RankFromChar(value[i + 1]) : CARD_NONE;
        if (rank >= 0) {
            card[1] = char16_t(kRankLetters[rank]);
            i += 2;
        } else {
            ++i;
        }
        AddToken(TAG_PLAY, QStringView(card, 2), commons.cards[suit][rank >= 0 ? rank : 13]);
    }
}

// A suffix annotation, or a note on the last call or card.
void CLinReader::ReadAnnotation(QStringView value)
{
    CPBNGame& game = Game();
    const int tag = m_nSection;
    const int last = tag == TAG_NONE ? -1 : game.GetLastTokenIndex(tag);
    if (last < 0) {
        Error();
        return;
    }
    if (SuffixPosition(value) != 0) {
        if (!AttachSuffix(tag, value))
            Error();
        return;
    }
    if (m_nNoteCount < INT_MAX)
        ++m_nNoteCount;
    const QString number = SharedValue(QString::number(m_nNoteCount));
    // A later note on the same call or card takes its reference over. The
    // reference is set where the token lies, in the section's compact form.
    game.GetTagRecord(tag)->m_tokens.SetNoteRefAt(static_cast<std::size_t>(last), number);
    game.m_dwState &= ~std::uint32_t(GS_PLAY_PARSED);
    // The note kept with the board is made once at its size.
    const QString text = StoredValue(value);
    QString line;
    line.reserve(number.size() + 1 + text.size());
    line += number;
    line += QLatin1Char(':');
    line += text;
    game.AddNoteLine(tag, line);
}

void CLinReader::ReadLeader(QStringView value)
{
    const int seat = value.isEmpty() ? -1 : SeatIndexFromChar(value[0]);
    if (seat < 0) {
        Error();
        return;
    }
    Game().SetTagChar(TAG_PLAY, QLatin1Char(kSeatLetters[seat]));
}

// "[Name]value" sets a tag. False, leaving the text to be commentary, when
// the value does not start with "[", has no "]" or names no PBN tag.
bool CLinReader::ReadTagSetting(QStringView value)
{
    if (!value.startsWith(u'['))
        return false;
    const qsizetype close = value.indexOf(u']', 1);
    if (close < 0)
        return false;
    const QStringView name = QStringView(value).sliced(1, close - 1);
    if (!IsPbnTagName(name))
        return false;
    const QStringView rest = QStringView(value).sliced(close + 1);
    if (name == u"Contract") {
        ReadContractSetting(rest);
        return true;
    }

    const qsizetype end = rest.indexOf(u']');
    QString text = StoredValue((end < 0 ? rest : rest.first(end)).trimmed());
    const int tag = FindKnownTag(name);
    if (tag == TAG_DATE && text.size() == 8) {
        // "20240131" in the PBN form "2024.01.31".
        text.insert(6, QLatin1Char('.'));
        text.insert(4, QLatin1Char('.'));
    }
    if (tag == TAG_DEAL)
        m_bHandsKnown = false;
    if (tag == TAG_AUCTION)
        m_nAuctionSeat = -1;
    if (tag >= 0)
        Game().SetTagValue(tag, text, true);
    else
        Game().AddOtherTag(name.toString(), text);
    return true;
}

// "[Contract]4SX:W": level, strain, doubling, a colon and the declarer.
void CLinReader::ReadContractSetting(QStringView rest)
{
    qsizetype i = 0;
    long long level = 0;
    for (; i < rest.size() && IsAsciiDigit(rest[i]); ++i)
        level = std::min<long long>(level * 10 + (rest[i].unicode() - u'0'), INT_MAX);
    const char16_t strain = i < rest.size() ? AsciiUpper(rest[i]) : u'\0';
    if (strain != u'N' && SuitIndexFromChar(strain) < 0) {
        Error();
        return;
    }
    ++i;
    QString contract = level > 0 ? QString::number(level) : QString();
    if (strain == u'N') {
        contract += QStringLiteral("NT");
        if (i < rest.size() && AsciiUpper(rest[i]) == u'T')
            ++i;
    } else {
        contract += QChar(strain);
    }
    for (int doubles = 0; doubles < 2 && i < rest.size() && AsciiUpper(rest[i]) == u'X'; ++doubles, ++i)
        contract += QLatin1Char('X');
    if (i < rest.size() && rest[i] == u':')
        ++i;
    else
        Error();    // the contract is still taken
    const QStringView after = rest.sliced(i);
    const qsizetype end = after.indexOf(u']');
    Game().SetTagValue(TAG_CONTRACT, contract, true);
    Game().SetTagValue(TAG_DECLARER, StoredValue((end < 0 ? after : after.first(end)).trimmed()), true);
}

// Free text goes to the final commentary. It is stored as typed commentary
// is: backslashes, "}" and "<" escaped (so that the text can never close the
// braces it is written in), suit symbols as escapes; then "@S" and the like
// become the suit escapes.
void CLinReader::AppendCommentary(QStringView value)
{
    CPBNGame& game = Game();
    QString text = SuitSymbolsToEscapes(value, true);
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == u'@' && SuitIndexFromChar(text[i + 1]) >= 0)
            text[i] = QLatin1Char('\\');
    text += QStringLiteral("\\n\r\n");

    if (m_nCommentaryTag == TAG_NONE) {
        // The first tag of the final group that has commentary: Result, Play,
        // then every tag after Play; Result when none has.
        m_nCommentaryTag = TAG_RESULT;
        for (int tag = TAG_RESULT; tag < game.GetTagCount(); ++tag) {
            const CPBNTag* record = tag == TAG_AUCTION ? nullptr : std::as_const(game).GetTagRecord(tag);
            if (record && !record->m_strCommentary.isEmpty()) {
                m_nCommentaryTag = tag;
                break;
            }
        }
    }
    CPBNTag* record = game.GetTagRecord(m_nCommentaryTag);
    if (!record)
        return;
    record->m_strCommentary += text;
    record->m_dwFlags &= ~std::uint32_t(TF_LINE_COMMENT);
    game.m_dwFlags |= QVF_MODIFIED;
}

} // namespace

// The boards' records come from the read arena, as a PBN read's do.
void CQuorvelDoc::ReadLin(QStringView text)
{
    CLinReader reader(*this, text);
    const CReadArena::CScope arena(text.size());
    reader.Read();
}

void ReadLinPieces(CQuorvelDoc& doc, QString first, CFileTextPieces& pieces)
{
    CLinReader reader(doc, std::move(first), pieces);
    const CReadArena::CScope arena;
    reader.Read();
}
