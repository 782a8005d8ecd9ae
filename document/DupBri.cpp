// Reading the files of dealing machines and older scoring programs: BRI and
// DOS Duplimate (DUP) files, sequences of fixed-length records, and DLM files,
// one text line per board. Each board gets its Board, Dealer, Vulnerable and
// Deal tags (a DLM headline also gives the Event).
//
// Records are counted in characters of the decoded text as the file holds
// them: the loader leaves the line ends of these files alone, since a CR or
// LF byte inside a record is data, and turning it into CR LF would move
// every later record. NUL characters are data too.
//
// A reader builds all its boards first and appends them only when the whole
// text has been read, so that malformed input never leaves part of a file in
// the document.

#include "document/DupBri.h"

#include "document/QuorvelDoc.h"
#include "model/Deal.h"
#include "model/PBNGame.h"
#include "model/TextHelpers.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"

#include <climits>
#include <memory>
#include <vector>

namespace {

constexpr qsizetype kBriRecordLength = 128;
constexpr qsizetype kDupRecordLength = 156;
// The card numbers of North, East and South lead every record.
constexpr qsizetype kCardFieldsLength = 78;

// DUP header fields of the first record.
constexpr qsizetype kDupFlagOffset = 146;
constexpr qsizetype kDupDirectionOffset = 147;
constexpr qsizetype kDupFirstOffset = 148;
constexpr qsizetype kDupUnusedOffset = 151;
constexpr qsizetype kDupCountDownOffset = 153;

[[noreturn]] void ThrowBadIndex()
{
    ThrowArchiveException(CArchiveException::badIndex);
}

// A fixed-width number field: blanks before the first digit are skipped,
// digits accumulate, and any other character ends it; no digits read as 0.
// Fields are at most three characters wide, so the value cannot overflow.
int ReadNumberField(QStringView text, qsizetype pos, qsizetype width)
{
    int value = 0;
    qsizetype i = pos;
    const qsizetype end = pos + width;
    while (i < end && text[i] == u' ')
        ++i;
    for (; i < end; ++i) {
        const char16_t ch = text[i].unicode();
        if (ch < u'0' || ch > u'9')
            break;
        value = value * 10 + (ch - u'0');
    }
    return value;
}

// The DUP header flags: offset 146 takes "Y", "N", a blank, CR or LF; offset
// 147 the same, "Y" meaning that the boards count down.
bool IsDupFlag(QChar ch)
{
    return ch == u'Y' || ch == u'N' || ch == u' ' || ch == u'\r' || ch == u'\n';
}

// One record's character as the source window shows it. Control characters
// would break or hide the display line, so they show as "."; in DUP records
// the suit bytes of the DOS character set show as the suit symbols.
QChar DisplayChar(QChar ch, bool dup)
{
    switch (ch.unicode()) {
    case 3: return dup ? QChar(0x2665) : QChar(u'.');
    case 4: return dup ? QChar(0x2666) : QChar(u'.');
    case 5: return dup ? QChar(0x2663) : QChar(u'.');
    case 6: return dup ? QChar(0x2660) : QChar(u'.');
    default: return ch.unicode() < 0x20 || ch.unicode() == 0x7F ? QChar(u'.') : ch;
    }
}

// The board with its number, dealer, vulnerability and deal, as every
// reader here makes it. The deal's hands must be complete.
std::unique_ptr<CPBNGame> MakeBoard(int number, CDeal& deal, int sourceOffset)
{
    auto game = std::make_unique<CPBNGame>();
    game->SetTagValue(TAG_BOARD, FormatString("%d", number), true);
    game->SetTagChar(TAG_DEALER, QLatin1Char(kSeatLetters[DealerOfBoard(number)]));
    game->SetTagValue(TAG_VULNERABLE, QString::fromLatin1(kVulnerabilityNames[VulnerabilityOfBoard(number)]), true);
    deal.m_nFirstSeat = DealerOfBoard(number);
    game->SetDealFromCDeal(deal);
    game->m_nSourceOffset = sourceOffset;
    return game;
}

// A 13-card hand for every seat.
bool HandsComplete(const CDeal& deal)
{
    for (const CCards& hand : deal.m_hands)
        if (hand.m_nCards != 13)
            return false;
    return true;
}

// The library's string-to-long reading of a number: white space, an optional
// sign, then decimal digits; a value beyond the range saturates. end receives
// the index after the number, 0 when there are no digits.
long long ReadLong(QStringView text, qsizetype& end)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    long long value = 0;
    bool saturated = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        if (value > (LLONG_MAX - digit) / 10)
            saturated = true;
        else if (!saturated)
            value = value * 10 + digit;
    }
    if (i == digitsStart) {
        end = 0;
        return 0;
    }
    end = i;
    if (saturated)
        return negative ? LLONG_MIN : LLONG_MAX;
    return negative ? -value : value;
}

bool StartsWithWord(QStringView line, const char* word)
{
    return line.startsWith(QLatin1String(word), Qt::CaseInsensitive);
}

} // namespace

const char* const kVulnerabilityNames[4] = {"None", "NS", "EW", "All"};

int DealerOfBoard(int number)
{
    // Seats repeat every four boards from North on board 1.
    return static_cast<int>((static_cast<long long>(number) - 1) % 4 + 4) % 4;
}

int VulnerabilityOfBoard(int number)
{
    // The 16-board cycle: the vulnerability moves one step on with every
    // board and one more with every set of four.
    const long long n = static_cast<long long>(number) - 1;
    return static_cast<int>(((n + n / 4) % 4 + 4) % 4);
}

int DupBriCardNumber(int suit, int rank)
{
    return suit * 13 + (12 - rank) + 1;
}

void CQuorvelDoc::ReadDupBri(bool bri)
{
    // The reading works on a copy: the document's text is replaced by the
    // display text only when every record has been read.
    const QString text = m_strLoadedText;
    const qsizetype recordLength = bri ? kBriRecordLength : kDupRecordLength;
    try {
        if (text.size() < recordLength)
            ThrowArchiveException(CArchiveException::endOfFile);

        bool countDown = false;
        int first = 1;
        int countDownStart = 0;
        if (!bri) {
            if (!IsDupFlag(text[kDupFlagOffset]) || !IsDupFlag(text[kDupDirectionOffset]))
                ThrowBadIndex();
            countDown = text[kDupDirectionOffset] == u'Y';
            first = ReadNumberField(text, kDupFirstOffset, 3);
            if (first == 0)
                first = 1;
            (void)ReadNumberField(text, kDupUnusedOffset, 2);
            countDownStart = ReadNumberField(text, kDupCountDownOffset, 3);
        }

        // A shorter tail after the last whole record is ignored.
        const qsizetype records = text.size() / recordLength;
        const qsizetype lineLength = bri ? kCardFieldsLength : kDupRecordLength;
        // The display text must fit the loaded text's int length.
        if (records > INT_MAX / (lineLength + 2))
            ThrowArchiveException(CArchiveException::genericException);
        QString display;
        display.reserve(records * (lineLength + 2));
        std::vector<std::unique_ptr<CPBNGame>> boards;
        boards.reserve(static_cast<std::size_t>(records));

        for (qsizetype i = 0; i < records; ++i) {
            const QStringView record = QStringView(text).sliced(i * recordLength, recordLength);
            const long long number = countDown && countDownStart >= 1 ? countDownStart - i : first + i;
            if (number < 1 || number > INT_MAX)
                ThrowBadIndex();

            CDeal deal;
            for (int seat = 0; seat < 3; ++seat) {
                for (int k = 0; k < 13; ++k) {
                    const int card = ReadNumberField(record, (seat * 13 + k) * 2, 2);
                    if (card < 1 || card > 52)
                        ThrowBadIndex();
                    const int suit = (card - 1) / 13;
                    const int rank = 12 - (card - 1) % 13;
                    if (!deal.DealCard(suit, rank, seat))
                        ThrowBadIndex();
                }
            }
            // West takes the 13 cards left.
            if (!deal.CompleteLastHand() || !HandsComplete(deal))
                ThrowBadIndex();

            boards.push_back(MakeBoard(static_cast<int>(number), deal, static_cast<int>(display.size())));
            for (qsizetype k = 0; k < lineLength; ++k)
                display += DisplayChar(record[k], !bri);
            display += QLatin1String("\r\n");
        }

        for (auto& board : boards)
            m_games.push_back(std::move(board));
        m_strLoadedText = std::move(display);
        m_nLoadedLength = static_cast<int>(m_strLoadedText.size());
    } catch (...) {
        // The text of a file that did not read is not kept for display.
        m_strLoadedText.clear();
        m_nLoadedLength = 0;
        throw;
    }
}

void CQuorvelDoc::ReadDlm()
{
    const QString text = m_strLoadedText;
    const qsizetype size = text.size();

    QString headline;
    long long from = 1;
    long long to = 99;
    bool haveCurrent = false;
    long long current = 0;
    qsizetype textStart = 0;
    std::vector<std::unique_ptr<CPBNGame>> boards;

    qsizetype pos = 0;
    while (pos < size) {
        // Lines end in CR, LF or CR LF.
        const qsizetype lineStart = pos;
        qsizetype lineEnd = lineStart;
        while (lineEnd < size && text[lineEnd] != u'\r' && text[lineEnd] != u'\n')
            ++lineEnd;
        pos = lineEnd;
        if (pos < size && text[pos] == u'\r') {
            ++pos;
            if (pos < size && text[pos] == u'\n')
                ++pos;
        } else if (pos < size) {
            ++pos;
        }
        const QStringView line = QStringView(text).sliced(lineStart, lineEnd - lineStart);

        qsizetype end = 0;
        if (StartsWithWord(line, "headline=")) {
            // Stored as every tag value is: a double quote or a backslash
            // in it must not end the saved value early.
            headline = EscapeTagValue(line.sliced(9).trimmed());
        } else if (StartsWithWord(line, "from board=")) {
            from = ReadLong(line.sliced(11), end);
        } else if (StartsWithWord(line, "to board=")) {
            to = ReadLong(line.sliced(9), end);
        } else if (StartsWithWord(line, "duplicates ")) {
            const QStringView rest = line.sliced(11);
            const long long number = ReadLong(rest, end);
            if (end >= rest.size() || rest[end] != u'=')
                ThrowBadIndex();
            // The duplicates line opens the text of the board that follows.
            if (!haveCurrent || number != current) {
                textStart = lineStart;
                current = number;
                haveCurrent = true;
            }
        } else if (StartsWithWord(line, "board ")) {
            const QStringView rest = line.sliced(6);
            const long long number = ReadLong(rest, end);
            if (end >= rest.size() || rest[end] != u'=')
                ThrowBadIndex();
            if (!haveCurrent || number != current) {
                textStart = lineStart;
                current = number;
                haveCurrent = true;
            }
            // Only the boards from..to are imported; boards are numbered
            // from 1, so a board 0 (or below) is left out as well.
            const long long low = std::min(from, to);
            const long long high = std::max(from, to);
            if (number < low || number > high || number < 1)
                continue;
            if (number > INT_MAX)
                ThrowBadIndex();

            // 26 letters "a" to "p", each dealing two cards in card-number
            // order (spade ace first): the first to seat v / 4, the second
            // to seat v % 4. What follows them (a check digit) is not read.
            const QStringView letters = rest.sliced(end + 1);
            if (letters.size() < 26)
                ThrowBadIndex();
            CDeal deal;
            for (int j = 0; j < 26; ++j) {
                const char16_t letter = letters[j].unicode();
                if (letter < u'a' || letter > u'p')
                    ThrowBadIndex();
                const int v = letter - u'a';
                const int seats[2] = {v / 4, v % 4};
                for (int half = 0; half < 2; ++half) {
                    const int index = j * 2 + half;
                    if (!deal.DealCard(index / 13, 12 - index % 13, seats[half]))
                        ThrowBadIndex();
                }
            }
            // Letters that give a seat more or fewer than 13 cards make no deal.
            if (!HandsComplete(deal))
                ThrowBadIndex();

            auto game = MakeBoard(static_cast<int>(number), deal, static_cast<int>(textStart));
            if (boards.empty() && !headline.isEmpty())
                game->SetTagValue(TAG_EVENT, QStringLiteral("##") + headline, true);
            boards.push_back(std::move(game));
        }
    }

    for (auto& board : boards)
        m_games.push_back(std::move(board));
}
