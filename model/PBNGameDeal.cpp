// The board's deal: its hands, holdings, card holders and counts, the
// partial-deal and single-suit tests, validity, hidden seats, the
// vulnerability, and the changes of the deal as a whole or card by card.

#include "model/PBNGame.h"

#include "model/CardSelection.h"
#include "model/Cards.h"
#include "model/Deal.h"
#include "model/PBNGameHost.h"
#include "model/PlayState.h"

#include <climits>
#include <string_view>
#include <utility>

bool IsEmptyDealText(QStringView text)
{
    if (text.size() <= 2)
        return true;
    for (qsizetype i = 2; i < text.size(); ++i)
        if (text[i] != u'.' && text[i] != u' ')
            return false;
    return true;
}

// The Deal as it is held: a value held as read makes no string of itself
// for being parsed.
static QStringView DealView(const CPBNGame& game)
{
    return game.GetTagRecord(TAG_DEAL)->m_strValue.View();
}

// The same as a string for the parser, over the held characters: valid
// while the Deal is not changed.
static QString DealText(const CPBNGame& game)
{
    const QStringView deal = DealView(game);
    return QString::fromRawData(reinterpret_cast<const QChar*>(deal.utf16()), deal.size());
}

bool CPBNGame::GetHandsText(QString (&hands)[4]) const
{
    CDeal deal;
    const bool ok = deal.Parse(DealText(*this));
    deal.GetHandsText(hands);
    return ok;
}

bool CPBNGame::GetHands(CCards (&cards)[4]) const
{
    CDeal deal;
    const bool ok = deal.Parse(DealText(*this));
    deal.CopyHandsTo(cards);
    return ok;
}

int CPBNGame::FindCardHolder(int suit, int rank) const
{
    if (suit < 0 || suit > 3 || rank < 0 || rank > 12)
        return -1;
    // The hands read are searched even when the Deal is malformed further on.
    CDeal deal;
    deal.Parse(DealText(*this));
    for (int seat = 0; seat < 4; ++seat)
        if (deal.m_hands[seat].HasCard(suit, rank))
            return seat;
    return -1;
}

int CPBNGame::FindCardHolderByText(QStringView cardText) const
{
    const int card = cardText.size() == 2 ? ParseCardCode(cardText) : CARD_NONE;
    return card < 0 ? -1 : FindCardHolder(CardSuit(card), CardRank(card));
}

int CPBNGame::CountDealCards() const
{
    const QStringView deal = DealView(*this);
    if (deal.size() < 2 || deal[0] < u'A' || deal[0] > u'Z' || SeatIndexFromChar(deal[0]) < 0 || deal[1] != u':')
        return 0;
    // A Deal holds at most a few hundred characters in practice; the count
    // saturates rather than overflow on an absurd one.
    int count = 0;
    for (qsizetype i = 2; i < deal.size(); ++i)
        if (RankFromChar(deal[i]) != CARD_NONE && count < INT_MAX)
            ++count;
    return count;
}

bool CPBNGame::IsDealEmpty() const
{
    return IsEmptyDealText(DealView(*this));
}

bool CPBNGame::IsPartialDeal() const
{
    if (GetTokenCount(TAG_SCORETABLE) > 0)
        return false;
    const QStringView hidden = GetTagView(TAG_HIDDEN);
    if (hidden.contains(u'W') && hidden.contains(u'E') && hidden.contains(u'S'))
        return true;
    if (!(m_dwFlags & QVF_SHOW_DIAGRAM) && IsDealEmpty())
        return true;
    const int count = CountDealCards();
    return count > 0 && count < 52;
}

bool CPBNGame::IsVulnerable(int side) const
{
    if (side < 0 || side > 1)
        return false;
    // Files pad the value with blanks and write "N-S" and "E-W"; the stored
    // value stays as read. It is read where it is held, its letters in
    // either case: every score asks, and no string is made for that.
    const CPBNTag* tag = std::as_const(*this).GetTagRecord(TAG_VULNERABLE);
    const QStringView value = tag ? tag->m_strValue.View().trimmed() : QStringView();
    const auto is = [value](std::u16string_view lower) {
        // Only ASCII letters stand for the words' letters: no other
        // character lower-cases to one of them.
        return value.size() == qsizetype(lower.size())
            && std::equal(value.begin(), value.end(), lower.begin(), [](QChar ch, char16_t want) {
                   const char16_t c = ch.unicode();
                   return (c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c) == want;
               });
    };
    if (is(u"all") || is(u"both"))
        return true;
    if (is(u"ns") || is(u"n-s"))
        return side == 0;
    if (is(u"ew") || is(u"e-w"))
        return side == 1;
    return false;
}

namespace {

// Where the hand of a seat lies in a Deal text: [begin, end). The text
// starts with the first seat's letter (either case) and an optional colon;
// hands are separated by single blanks. False when there is no such hand.
bool FindHand(const QString& deal, int seat, qsizetype& begin, qsizetype& end)
{
    if (seat < 0 || seat > 3 || deal.isEmpty())
        return false;
    const int first = SeatIndexFromChar(deal[0]);
    if (first < 0)
        return false;
    qsizetype pos = deal.size() > 1 && deal[1] == u':' ? 2 : 1;
    for (int k = (seat - first + 4) % 4; k > 0; --k) {
        const qsizetype blank = deal.indexOf(u' ', pos);
        if (blank < 0)
            return false;
        pos = blank + 1;
    }
    const qsizetype blank = deal.indexOf(u' ', pos);
    begin = pos;
    end = blank < 0 ? deal.size() : blank;
    return true;
}

// Where one suit holding of a seat lies in a Deal text: [begin, end).
bool FindHolding(const QString& deal, int seat, int suit, qsizetype& begin, qsizetype& end)
{
    qsizetype handEnd = 0;
    if (suit < 0 || suit > 3 || !FindHand(deal, seat, begin, handEnd))
        return false;
    for (int k = suit; k > 0; --k) {
        const qsizetype dot = deal.indexOf(u'.', begin);
        if (dot < 0 || dot >= handEnd)
            return false;
        begin = dot + 1;
    }
    const qsizetype dot = deal.indexOf(u'.', begin);
    end = dot < 0 || dot > handEnd ? handEnd : dot;
    return true;
}

// The place of a holding character in descending order: the ranks above
// "x", "x" above "?", and anything else below them all.
int HoldingOrder(QChar ch)
{
    const int rank = RankFromChar(ch);
    if (rank >= 0)
        return rank + 2;
    return rank == CARD_SPOT ? 1 : rank == CARD_UNKNOWN ? 0 : -1;
}

// Equal cards and equal placeholder counts in every hand.
bool SameHands(const CDeal& a, const CDeal& b)
{
    for (int seat = 0; seat < 4; ++seat)
        for (int suit = 0; suit < 4; ++suit)
            if (a.m_hands[seat].m_suits[suit] != b.m_hands[seat].m_suits[suit]
                || a.m_hands[seat].m_nUnknown[suit] != b.m_hands[seat].m_nUnknown[suit])
                return false;
    return true;
}

QString SeatLetter(int seat)
{
    return QString(QLatin1Char(kSeatLetters[seat]));
}

// "F:" and the four hands by seat from the first seat, blank-separated.
QString JoinHands(int first, const QString (&hands)[4])
{
    QString text = SeatLetter(first) + QLatin1Char(':');
    for (int k = 0; k < 4; ++k) {
        if (k > 0)
            text += QLatin1Char(' ');
        text += hands[(first + k) % 4];
    }
    return text;
}

} // namespace

QString CPBNGame::GetHandText(int seat, int suit, bool noBlanks) const
{
    const QString deal = GetTagValue(TAG_DEAL);
    qsizetype begin = 0;
    qsizetype end = 0;
    if (!FindHolding(deal, seat, suit, begin, end))
        return QString();
    CPBNGameHost* host = CPBNGameHost::Current();
    return HoldingText(deal, begin, end, seat, suit, noBlanks, host && host->IsHidePlayedCardsOn());
}

void CPBNGame::GetHandTexts(QString (&texts)[4][4], bool noBlanks) const
{
    for (auto& hand : texts)
        for (QString& text : hand)
            text = QString();
    const QString deal = GetTagValue(TAG_DEAL);
    const int first = deal.isEmpty() ? -1 : SeatIndexFromChar(deal[0]);
    if (first < 0)
        return;
    CPBNGameHost* host = CPBNGameHost::Current();
    const bool hidePlayed = host && host->IsHidePlayedCardsOn();
    // The hands as FindHand finds them, from the first seat on, and their
    // holdings as FindHolding does: a hand or holding whose separator is
    // missing has none after it.
    qsizetype pos = deal.size() > 1 && deal[1] == u':' ? 2 : 1;
    for (int k = 0; k < 4; ++k) {
        const qsizetype blank = deal.indexOf(u' ', pos);
        const qsizetype handEnd = blank < 0 ? deal.size() : blank;
        const int seat = (first + k) % 4;
        qsizetype begin = pos;
        for (int suit = 0; suit < 4; ++suit) {
            qsizetype end = begin;
            while (end < handEnd && deal[end] != u'.')
                ++end;
            texts[seat][suit] = HoldingText(deal, begin, end, seat, suit, noBlanks, hidePlayed);
            if (end == handEnd)
                break;
            begin = end + 1;
        }
        if (blank < 0)
            break;
        pos = blank + 1;
    }
}

QString CPBNGame::HoldingText(const QString& deal, qsizetype begin, qsizetype end, int seat, int suit, bool noBlanks,
                              bool hidePlayed) const
{
    // At most "10" and a blank a character: written in place, then cut to
    // what was written.
    QString text(3 * (end - begin), Qt::Uninitialized);
    QChar* out = text.data();
    QChar* const start = out;
    for (qsizetype i = begin; i < end; ++i) {
        const int rank = RankFromChar(deal[i]);
        if (rank == CARD_NONE)
            continue;
        if (rank >= 0 && hidePlayed && IsCardGoneAt(seat, CardCode(suit, rank)))
            continue;
        if (out != start && !noBlanks)
            *out++ = QLatin1Char(' ');
        if (rank == 8) {
            *out++ = QLatin1Char('1');
            *out++ = QLatin1Char('0');
        } else if (rank >= 0) {
            *out++ = QLatin1Char(kRankLetters[rank]);
        } else {
            *out++ = deal[i];
        }
    }
    text.truncate(out - start);
    return text;
}

int CPBNGame::GetDealCard(int seat, int suit, int n) const
{
    const QString deal = GetTagValue(TAG_DEAL);
    qsizetype begin = 0;
    qsizetype end = 0;
    if (n < 0 || !FindHolding(deal, seat, suit, begin, end) || n >= end - begin)
        return CARD_NONE;
    const int rank = RankFromChar(deal[begin + n]);
    return rank >= 0 ? CardCode(suit, rank) : rank;
}

bool CPBNGame::IsCardGoneAt(int seat, int card) const
{
    // Until the play is parsed the remaining hands say nothing.
    if (seat < 0 || seat > 3 || card < 0 || card > 51 || !(m_dwState & GS_PLAY_PARSED))
        return false;
    return !GetPlayState()->m_hands[seat].HasCard(CardSuit(card), CardRank(card));
}

int CPBNGame::GetFollowSuit(int seat) const
{
    if (seat < 0 || seat > 3 || !(m_dwState & GS_PLAY_PARSED))
        return -1;
    const CPlayState& play = *m_pPlayState;
    if (play.m_nNextPlayer < 0 || play.m_nSuitLed < 0 || play.m_nSuitLed > 3)
        return -1;
    return play.m_hands[seat].SuitLength(play.m_nSuitLed) > 0 ? play.m_nSuitLed : -1;
}

bool CPBNGame::IsDealValid()
{
    if (!(m_dwState & GS_DEAL_CHECKED)) {
        QString hands[4];
        const bool valid =
            !IsDealEmpty() && GetHandsText(hands) && CheckDeal(hands, CCards::ParseNoUnknown, nullptr) == 0;
        m_dwState = (m_dwState & ~GS_DEAL_VALID) | GS_DEAL_CHECKED;
        if (valid)
            m_dwState |= GS_DEAL_VALID;
    }
    return (m_dwState & GS_DEAL_VALID) != 0;
}

void CPBNGame::UpdateSingleSuit()
{
    m_dwState |= GS_SINGLE_SUIT;
    m_nSingleSuit = -1;
    CCards hands[4];
    if (!GetHands(hands))
        return;
    int found = -1;
    for (int suit = 0; suit < 4; ++suit) {
        bool held = false;
        for (const CCards& hand : hands)
            held = held || hand.SuitLength(suit) > 0;
        if (!held)
            continue;
        if (found >= 0)
            return;
        found = suit;
    }
    m_nSingleSuit = found;
}

bool CPBNGame::IsSeatHidden(int seat) const
{
    return seat >= 0 && seat <= 3 && GetTagView(TAG_HIDDEN).contains(QLatin1Char(kSeatLetters[seat]));
}

void CPBNGame::AddHiddenSeat(int seat)
{
    if (seat < 0 || seat > 3 || IsSeatHidden(seat))
        return;
    SetTag(TAG_HIDDEN, GetTagValue(TAG_HIDDEN) + SeatLetter(seat));
}

int CPBNGame::GetVisibleSeats() const
{
    int seats = 0;
    for (int seat = 0; seat < 4; ++seat)
        if (!IsSeatHidden(seat))
            seats |= 1 << seat;
    return seats;
}

int CPBNGame::GetDealerSeat() const
{
    const QStringView dealer = GetTagView(TAG_DEALER);
    return dealer.isEmpty() ? -1 : SeatIndexFromChar(dealer[0]);
}

int NormalizeHolding(QString& text)
{
    if (text.size() > 13)
        return 0;
    unsigned ranks = 0;
    int spots = 0;
    int unknown = 0;
    for (QChar ch : std::as_const(text)) {
        const int rank = RankFromChar(ch);
        if (rank >= 0) {
            if (ranks & (1u << rank))
                return 0;
            ranks |= 1u << rank;
        } else if (rank == CARD_SPOT) {
            ++spots;
        } else if (rank == CARD_UNKNOWN) {
            ++unknown;
        } else {
            return 0;
        }
    }
    QString normal;
    for (int rank = 12; rank >= 0; --rank)
        if (ranks & (1u << rank))
            normal += QLatin1Char(kRankLetters[rank]);
    normal += QString(spots, QLatin1Char('x'));
    normal += QString(unknown, QLatin1Char('?'));
    if (normal == text)
        return 1;
    text = normal;
    return 2;
}

bool CPBNGame::SetDeal(const QString& text)
{
    const QString old = GetTagValue(TAG_DEAL);
    if (text == old)
        return false;
    // Writing the Deal drops what was worked out from it; the same hands
    // written from another seat keep it.
    const std::uint32_t fromHands = m_dwState & (GS_SINGLE_SUIT | GS_DEAL_CHECKED);
    SetTagValue(TAG_DEAL, text, false);
    CDeal before;
    CDeal after;
    if (before.Parse(old) && after.Parse(text) && SameHands(before, after)) {
        m_dwState |= fromHands;
        return false;
    }
    // Whatever was worked out from the old hands no longer holds; the play
    // too was replayed against them.
    m_dwState &= ~(GS_PLAY_PARSED | GS_SINGLE_SUIT | GS_DEAL_CHECKED);
    SetDoubleDummy(nullptr);
    ClearTags({TAG_OPTIMUMSCORE}, true);
    return true;
}

bool CPBNGame::SetDealFromCDeal(const CDeal& deal)
{
    const QString text = deal.Format();
    if (text.isEmpty())
        return false;
    bool changed = false;
    if (GetTagValue(TAG_DEALER) != text.left(1)) {
        SetTagChar(TAG_DEALER, text[0]);
        changed = true;
    }
    return SetDeal(text) || changed;
}

bool CPBNGame::InsertDealCard(const CCardSelection& selection, int seat)
{
    m_dwState &= ~(GS_PLAY_PARSED | GS_SINGLE_SUIT | GS_DEAL_CHECKED);
    const int card = selection.m_nCard;
    int suit = -1;
    QChar letter;
    if (card >= 0 && card <= 51) {
        suit = CardSuit(card);
        letter = QLatin1Char(kRankLetters[CardRank(card)]);
    } else if (card == CARD_SPOT || card == CARD_UNKNOWN) {
        suit = selection.m_nSuitRow;
        letter = card == CARD_SPOT ? QLatin1Char('x') : QLatin1Char('?');
    }
    if (suit < 0 || suit > 3 || seat < 0 || seat > 3)
        return false;

    QString deal = GetTagValue(TAG_DEAL);
    if (deal.size() < 3) {
        // A new deal starts with the dealer's seat.
        const QString dealer = GetTagValue(TAG_DEALER);
        const int first = dealer.size() == 1 ? SeatIndexFromChar(dealer[0]) : -1;
        if (first < 0)
            return false;
        deal = SeatLetter(first) + QStringLiteral(":... ... ... ...");
    } else if (card >= 0 && FindCardHolder(suit, CardRank(card)) >= 0) {
        // A card is dealt once: the caller takes it out of its hand first.
        return false;
    }

    qsizetype begin = 0;
    qsizetype end = 0;
    // A hand written "-" (not given) holds nothing yet: give it its suits.
    if (FindHand(deal, seat, begin, end) && QStringView(deal).mid(begin, end - begin) == u"-")
        deal.replace(begin, 1, QStringLiteral("..."));
    if (!FindHolding(deal, seat, suit, begin, end))
        return false;
    qsizetype at = begin;
    while (at < end && HoldingOrder(deal[at]) >= HoldingOrder(letter))
        ++at;
    deal.insert(at, letter);
    SetDeal(deal);
    return true;
}

bool CPBNGame::RemoveDealCard(const CCardSelection& selection)
{
    m_dwState &= ~(GS_PLAY_PARSED | GS_SINGLE_SUIT | GS_DEAL_CHECKED);
    QString deal = GetTagValue(TAG_DEAL);
    if (deal.size() < 3 || SeatIndexFromChar(deal[0]) < 0 || deal[1] != u':')
        return false;

    const int card = selection.m_nCard;
    qsizetype at = -1;
    if (card >= 0 && card <= 51) {
        // The card is looked for in every hand.
        int suit = 0;
        for (qsizetype i = 2; i < deal.size() && at < 0; ++i) {
            if (deal[i] == u' ')
                suit = 0;
            else if (deal[i] == u'.')
                ++suit;
            else if (suit == CardSuit(card) && RankFromChar(deal[i]) == CardRank(card))
                at = i;
        }
    } else if (card == CARD_SPOT || card == CARD_UNKNOWN) {
        qsizetype begin = 0;
        qsizetype end = 0;
        if (FindHolding(deal, selection.m_nSeat, selection.m_nSuitRow, begin, end)) {
            const QChar placeholder = card == CARD_SPOT ? QLatin1Char('x') : QLatin1Char('?');
            for (qsizetype i = begin; i < end && at < 0; ++i)
                if (deal[i] == placeholder)
                    at = i;
        }
    }
    if (at < 0)
        return false;
    deal.remove(at, 1);
    SetDeal(deal);
    return true;
}

bool CPBNGame::ExchangeHands(int a, int b)
{
    if (a < 0 || a > 3 || b < 0 || b > 3 || a == b)
        return false;
    bool changed = false;
    if (!IsDealEmpty()) {
        QString hands[4];
        // Rebuilding a Deal that does not read would destroy it.
        if (!GetHandsText(hands))
            return false;
        if (hands[a] != hands[b]) {
            std::swap(hands[a], hands[b]);
            const int dealer = GetDealerSeat();
            changed = SetDeal(JoinHands(dealer >= 0 ? dealer : 0, hands));
        }
    }

    QString hidden = GetTagValue(TAG_HIDDEN);
    const qsizetype atA = hidden.indexOf(QLatin1Char(kSeatLetters[a]));
    const qsizetype atB = hidden.indexOf(QLatin1Char(kSeatLetters[b]));
    // Only when one of the two is hidden does the set of hidden seats change.
    if ((atA >= 0) != (atB >= 0)) {
        if (atA >= 0)
            hidden[atA] = QLatin1Char(kSeatLetters[b]);
        else
            hidden[atB] = QLatin1Char(kSeatLetters[a]);
        SetTag(TAG_HIDDEN, hidden);
        changed = true;
    }
    return changed;
}
