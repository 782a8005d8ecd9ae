/*
 * Converts between card letters, card codes and texts, draws unbiased random numbers, and keeps a
 * set of cards as one 13-bit mask per suit with running totals beside it. Parse resets the hand
 * and fills it through AddCard, Format and AppendTo write the notation back from the masks, and
 * Evaluate works from masks, lengths and the point total. Whatever changes a mask must change the
 * suit count, card count and points in the same step, since nothing recomputes them later.
 * Placeholders exist as counts alone, so HasCard, NextCard and DrawRandomCard never meet them.
 */
#include "model/Cards.h"

#include "platform/Exceptions.h"
#include "platform/RandomSource.h"
#include "platform/Reporter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>

namespace {

// Zar weights of jack, queen, king and ace.
const int kZarWeights[4] = {1, 2, 4, 6};

// Bits 0 to 12 set, one for each rank from two to ace.
constexpr std::uint16_t kFullSuit = 0x1FFF;

enum : int { RankTen = 8, RankJack = 9, RankQueen = 10, RankKing = 11, RankAce = 12 };

// Points are the distance above the ten: a queen is 10 - 8 = 2, an ace 12 - 8 = 4.
int PointsOfRank(int rank)
{
    return rank > RankTen ? rank - RankTen : 0;
}

char16_t ToUpperAscii(char16_t ch)
{
    return ch >= u'a' && ch <= u'z' ? char16_t(ch - (u'a' - u'A')) : ch;
}

// The rank of an upper-case ASCII letter, or -1.
int RankOfUpper(char16_t ch)
{
    // The table also knows lower-case letters and gives -3 for the question mark, so both are shut
    // out here. The test against 0x80 must come first because the table has 128 entries.
    return ch < 0x80 && (ch < u'a' || ch > u'z') && ch != u'?' ? CardLetters::kRank[ch] : -1;
}

int ClampToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace

int ParseCardCode(QStringView text)
{
    // Characters after the second are ignored, so "SAK" reads as the ace of spades.
    if (text.size() < 2)
        return CARD_NONE;
    const int suit = SuitIndexFromChar(text[0].unicode());
    const int rank = RankFromChar(text[1].unicode());
    if (suit < 0 || rank < 0)
        return CARD_NONE;
    // "HQ" gives suit 1 and rank 10, hence 1 | 40 = 41.
    return CardCode(suit, rank);
}

QString CardCodeToString(int code)
{
    if (code == CARD_SPOT)
        return QStringLiteral("x");
    if (code == CARD_UNKNOWN)
        return QStringLiteral("?");
    if (code < 0 || code > 51)
        return QString();
    const char text[3] = {kSuitLetters[CardSuit(code)], kRankLetters[CardRank(code)], 0};
    return QString::fromLatin1(text);
}

QString SuitImageName(int suit)
{
    return SuitImageName(suit, QString::fromLatin1(kWebsiteRoot));
}

QString SuitImageName(int suit, const QString& baseAddress)
{
    if (suit < 0 || suit > 3)
        return QString();
    const QChar letter = QLatin1Char(static_cast<char>(kSuitLetters[suit] - 'A' + 'a'));
    return baseAddress + QStringLiteral("suitimg/") + letter + QStringLiteral(".gif");
}

int RandomInt(int n)
{
    if (n <= 0)
        return 0;
    // The largest multiple of n that fits in 31 bits; values at or above it
    // are drawn again so that every result is equally likely. 2^31 itself is
    // a possible bound (n a power of two), hence unsigned arithmetic.
    const std::uint32_t range = static_cast<std::uint32_t>(n);
    // For n = 10 the bound is 10 * 214748364 = 2147483640, so the top 8 of the 2^31 values are
    // redrawn. More than half of the values pass for any n, which keeps the expected number of
    // draws below two.
    const std::uint32_t bound = range * (0x80000000u / range);
    for (;;) {
        std::uint32_t bits = 0;
        const int err = RandomSource::Current().Next32(bits);
        if (err != 0) {
            CReporter::Current().MessageBox(
                QStringLiteral("Pseudorandom number generator error: %1").arg(GetSystemErrorText(err)),
                MB_OK | MB_ICONERROR);
            ThrowUserException();
        }
        // Dropping one bit leaves 0 to 2^31 - 1, the range the bound was computed for.
        const std::uint32_t value = bits >> 1;
        if (value < bound)
            return static_cast<int>(value % range);
    }
}

void CCards::FillPack()
{
    for (int s = 0; s < 4; ++s) {
        m_suits[s] = kFullSuit;
        m_nSuitCount[s] = 13;
    }
    m_nCards = 52;
    // Four suits of 4 + 3 + 2 + 1 points.
    m_nHCP = 40;
}

bool CCards::HasCard(int suit, int rank) const
{
    // The range test guards the shift and the array index; RemoveCard relies on it for its own
    // arguments.
    if (suit < 0 || suit > 3 || rank < 0 || rank > 12)
        return false;
    return (m_suits[suit] >> rank) & 1;
}

bool CCards::AddCard(int suit, int rank, bool consumePlaceholder)
{
    // Refusing a card already held keeps the totals from counting it twice.
    if (suit < 0 || suit > 3 || rank < 0 || rank > 12 || HasCard(suit, rank))
        return false;
    m_suits[suit] = static_cast<std::uint16_t>(m_suits[suit] | (1u << rank));
    ++m_nSuitCount[suit];
    ++m_nCards;
    m_nHCP += PointsOfRank(rank);
    // The known card takes the place of an unknown one, so the suit length and m_nCards end up as
    // they were: one "x" plus a new ace is still a suit of length 1. Without a placeholder in that
    // suit the hand simply grows by one.
    if (consumePlaceholder && m_nUnknown[suit] > 0) {
        --m_nUnknown[suit];
        --m_nCards;
    }
    return true;
}

// Reverses a plain AddCard. A placeholder that was consumed when the card came in is not brought
// back.
bool CCards::RemoveCard(int suit, int rank)
{
    if (!HasCard(suit, rank))
        return false;
    m_suits[suit] = static_cast<std::uint16_t>(m_suits[suit] & ~(1u << rank));
    --m_nSuitCount[suit];
    --m_nCards;
    m_nHCP -= PointsOfRank(rank);
    return true;
}

bool CCards::Parse(const QString& text, int flags)
{
    // The copy takes the upper-casing, so the caller's text stays as it was.
    QString copy = text;
    return Parse(copy, flags);
}

// Reads the text in one pass and does not stop at an error: the cards that could be read stay in
// the hand even when the result is false.
bool CCards::Parse(QString& text, int flags)
{
    *this = CCards();

    // PBN marks a hand that is not given with "-"; where partial hands are
    // allowed it stands for an empty hand.
    if ((flags & ParseAllowPartial) && text == QLatin1StringView("-"))
        return true;

    // Only the first kind of error met is reported, with every item of it.
    auto record = [this](int kind, const QString& item) {
        // With "AAKKZ" the repeated ace fixes the kind as duplicate, the king is added to give "SA
        // SK", and the Z is passed over as another kind.
        if (m_nError != ErrorNone && m_nError != kind)
            return;
        m_nError = kind;
        if (!m_strError.isEmpty())
            m_strError += QLatin1Char(' ');
        m_strError += item;
    };

    int suit = 0;
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        char16_t ch = text.at(i).unicode();
        if (ch == u'.') {
            // Anything beyond four suits is an error; the count need not grow further.
            if (suit < 4)
                ++suit;
            continue;
        }
        // Tested before the upper-casing, so that "x" is a placeholder while "X" falls through to
        // the rank lookup and is a bad character. A forbidden placeholder is recorded as an error
        // but still counted.
        if (ch == u'?' || ch == u'x') {
            if (flags & ParseNoUnknown)
                record(ErrorUnknownCard, QString(QChar(ch)));
            // The count saturates rather than overflow on absurdly long texts.
            if (suit < 4 && m_nCards < INT_MAX) {
                ++m_nUnknown[suit];
                ++m_nCards;
            }
            continue;
        }
        // Ranks after a fourth dot have no suit to go to; the dot count itself raises the error at
        // the end.
        if (suit > 3)
            continue;
        if (ch >= u'a' && ch <= u'z') {
            ch = ToUpperAscii(ch);
            // Written back before the rank is known, so a bad lower-case letter is also
            // upper-cased and reported in that form.
            text[i] = QChar(ch);
        }
        const int rank = RankOfUpper(ch);
        if (rank < 0) {
            // A character outside the BMP is reported whole, not as half a pair.
            if (QChar::isHighSurrogate(ch) && i + 1 < length && text.at(i + 1).isLowSurrogate()) {
                record(ErrorBadChar, text.mid(i, 2));
                ++i;
            } else {
                record(ErrorBadChar, QString(QChar(ch)));
            }
        } else if (HasCard(suit, rank)) {
            record(ErrorDuplicate, CardCodeToString(CardCode(suit, rank)));
        } else {
            // Known cards and placeholders in a text stand side by side: "Axx" is a suit of three,
            // so the ace must not use up an "x".
            AddCard(suit, rank, false);
        }
    }

    // A wrong number of suits is reported when nothing else was wrong, and then m_strError stays
    // empty. "AK.QJ" has one dot and passes with ParseAllowPartial alone; a fourth dot fails with
    // any flags.
    if (m_nError == ErrorNone) {
        // suit counts the dots: three dots separate four suits.
        if (suit > 3 || (suit < 3 && !(flags & ParseAllowPartial)))
            m_nError = ErrorSuitCount;
    }
    return m_nError == ErrorNone;
}

QString CCards::Format() const
{
    QString text;
    AppendTo(text);
    return text;
}

void CCards::AppendTo(QString& text) const
{
    // Room for the whole hand first: a deal's four hands are formatted a
    // hundred thousand times over by the dealer.
    qsizetype room = 3;
    // Three dots plus one character for each known card and placeholder.
    for (int s = 0; s < 4; ++s)
        room += std::popcount(unsigned(m_suits[s])) + std::max(0, int(m_nUnknown[s]));
    text.reserve(text.size() + room);
    // A void leaves nothing between its dots, so an empty hand becomes "...", which Parse accepts
    // without flags.
    for (int s = 0; s < 4; ++s) {
        if (s > 0)
            text += QLatin1Char('.');
        for (int r = RankAce; r >= 0; --r) {
            if (HasCard(s, r))
                text += QLatin1Char(kRankLetters[r]);
        }
        // Parse counts both placeholder signs together, so a "?" comes back as "x".
        if (m_nUnknown[s] > 0)
            text += QString(m_nUnknown[s], QLatin1Char('x'));
    }
}

bool CCards::Remove(const CCards& other)
{
    // Suit by suit, the cards both hold leave this one at once.
    bool all = true;
    for (int suit = 0; suit < 4; ++suit) {
        // Cards of other that are missing here make the result false but do not stop the removal:
        // taking SA and SQ from SA and SK leaves SK and returns false. Placeholders on either side
        // are untouched.
        const unsigned common = m_suits[suit] & other.m_suits[suit];
        if (common != other.m_suits[suit])
            all = false;
        if (common == 0)
            continue;
        m_suits[suit] = static_cast<std::uint16_t>(m_suits[suit] & ~common);
        const int count = std::popcount(common);
        m_nSuitCount[suit] -= count;
        m_nCards -= count;
        // Ranks below the jack carry no points and need no visit.
        for (int rank = RankJack; rank <= RankAce; ++rank)
            if ((common >> rank) & 1)
                m_nHCP -= PointsOfRank(rank);
    }
    return all;
}

void CCards::AddCards(const CCards& other)
{
    // NextCard visits known cards, so placeholders of other are not carried over, and AddCard
    // turns down those already held.
    for (int code = other.NextCard(CARD_NONE); code >= 0; code = other.NextCard(code))
        AddCard(CardSuit(code), CardRank(code), false);
}

int CCards::NextCard(int code) const
{
    int suit = 0;
    int rank = RankAce;
    if (code >= 0 && code <= 51) {
        suit = CardSuit(code);
        // The search begins one rank below the code, which need not be held itself. After a two
        // the rank is -1, the inner loop does nothing and the walk goes on with the ace of the
        // next suit.
        rank = CardRank(code) - 1;
    } else if (code != CARD_NONE) {
        return CARD_NONE;
    }
    for (; suit < 4; ++suit, rank = RankAce) {
        for (; rank >= 0; --rank) {
            if (HasCard(suit, rank))
                return CardCode(suit, rank);
        }
    }
    return CARD_NONE;
}

int CCards::DrawRandomCard(int suit, int lowRank, int highRank)
{
    if (suit > 3)
        return CARD_NONE;
    const int firstSuit = suit < 0 ? 0 : suit;
    const int lastSuit = suit < 0 ? 3 : suit;
    // Limits outside 0 to 12 are pulled in; a low limit above the high one leaves no candidates.
    lowRank = std::max(lowRank, 0);
    highRank = std::min(highRank, static_cast<int>(RankAce));

    int candidates[52];
    int count = 0;
    for (int s = firstSuit; s <= lastSuit; ++s) {
        for (int r = lowRank; r <= highRank; ++r) {
            if (HasCard(s, r))
                candidates[count++] = CardCode(s, r);
        }
    }
    if (count == 0)
        return CARD_NONE;
    // RandomInt may leave by an exception; as the card is removed afterwards, the hand is then
    // still whole.
    const int code = candidates[RandomInt(count)];
    RemoveCard(CardSuit(code), CardRank(code));
    return code;
}

int CCards::Evaluate(int method) const
{
    // Placeholders count towards the lengths but bring no honour values.
    int lengths[4];
    for (int s = 0; s < 4; ++s)
        lengths[s] = SuitLength(s);

    // Lengths come from parsed text and may be huge; sums are kept wide.
    long long value = 0;
    switch (method) {
    case EvalHCP:
        return m_nHCP;
    case EvalLength:
        value = m_nHCP;
        for (int len : lengths) {
            if (len > 4)
                value += len - 4;
        }
        break;
    case EvalShortage:
    case EvalSupport: {
        static const int shortage[3] = {3, 2, 1};
        static const int support[3] = {5, 3, 1};
        const int* bonus = method == EvalShortage ? shortage : support;
        value = m_nHCP;
        for (int len : lengths) {
            // The length is the index into the bonus table, so the test also keeps it in bounds. A
            // 4-4-4-1 hand gains 2 for shortage or 3 for support.
            if (len < 3)
                value += bonus[len];
        }
        break;
    }
    case EvalZar: {
        for (int s = 0; s < 4; ++s) {
            for (int r = RankJack; r <= RankAce; ++r) {
                if (HasCard(s, r))
                    value += kZarWeights[r - RankJack];
            }
        }
        int sorted[4] = {lengths[0], lengths[1], lengths[2], lengths[3]};
        std::sort(sorted, sorted + 4);
        // This is the sum of the two longest suits plus the longest less the shortest: 5-4-3-1
        // gives 10 + 4 - 1 = 13, the same as 9 + 4.
        value += 2LL * sorted[3] + sorted[2] - sorted[0];
        break;
    }
    case EvalControls:
        for (int s = 0; s < 4; ++s)
            value += 2 * HasCard(s, RankAce) + HasCard(s, RankKing);
        break;
    case EvalQuickTricks:
        for (int s = 0; s < 4; ++s) {
            const bool ace = HasCard(s, RankAce);
            const bool king = HasCard(s, RankKing);
            const bool queen = HasCard(s, RankQueen);
            // The stronger holdings must be tested first, because an ace with a king would also
            // match the later tests. A singleton king scores nothing.
            if (ace && king)
                value += 4;
            else if (ace && queen)
                value += 3;
            else if (ace)
                value += 2;
            else if (king && queen)
                value += 2;
            else if (king && lengths[s] >= 2)
                value += 1;
        }
        break;
    case EvalLosers:
        for (int s = 0; s < 4; ++s) {
            // At most three cards of a suit can lose, each worth 2 half losers. A void ends in the
            // last branch with 0, A-x-x gives 2 * 3 - 2 = 4, and a queen in a suit shorter than
            // three counts as a small card.
            const int top = std::min(lengths[s], 3);
            const bool ace = HasCard(s, RankAce);
            const bool king = HasCard(s, RankKing);
            const bool queen = HasCard(s, RankQueen);
            if (ace && king && queen)
                value += 0;
            else if (ace && (king || queen))
                value += 2 * top - 4;
            else if (ace)
                value += 2 * top - 2;
            else if (king && queen)
                value += 2;
            else if (king)
                value += top == 3 ? 4 : 2;
            else if (queen && top == 3)
                value += HasCard(s, RankJack) || HasCard(s, RankTen) ? 4 : 5;
            else
                value += 2 * top;
        }
        break;
    default:
        return 0;
    }
    return ClampToInt(value);
}
