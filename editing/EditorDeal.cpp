#include "editing/EditorDeal.h"

#include "model/DealChecks.h"
#include "platform/LocaleTime.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QTextStream>

#include <algorithm>
#include <utility>

namespace {

enum : int { RankNine = 7, RankTen = 8, RankAce = 12 };

AutofillLogSource& LogSource()
{
    static AutofillLogSource source;
    return source;
}

// The autofill log of one run: a header with the time and the kind, the
// hands as typed and, when cards were dealt, the hands as dealt. Opened only
// while logging is on; a log that cannot be opened is skipped, as the log
// serves only to retrace deals.
class CAutofillLog
{
public:
    CAutofillLog(bool balanced, const QString (&texts)[4])
    {
        QString path;
        if (!LogSource() || !LogSource()(path) || path.isEmpty())
            return;
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return;
        m_stream.setDevice(&m_file);
        m_stream << "---------------- " << FormatLocaleDateTime(QDateTime::currentSecsSinceEpoch())
                 << (balanced ? " Balanced" : " Random") << '\n';
        WriteHands(texts);
        m_stream << '\n';
    }

    void WriteHands(const QString (&texts)[4])
    {
        if (!m_file.isOpen())
            return;
        for (const QString& text : texts)
            m_stream << text << '\n';
        m_stream.flush();
    }

private:
    QFile m_file;
    QTextStream m_stream;
};

// The room a hand has left for more cards; never below 0, also for a hand
// typed with more than 13 cards.
int Room(const CCards& hand, int allotted = 0)
{
    return std::max(0, 13 - hand.m_nCards - allotted);
}

} // namespace

void SetAutofillLogSource(AutofillLogSource source)
{
    LogSource() = std::move(source);
}

void CEditorDeal::MarkFocus(CEditorReport* report, int seat)
{
    if (!report || seat < 0)
        return;
    const int control = IDC_HAND_NORTH + seat;
    if (report->m_nFocusControl == 0 || control < report->m_nFocusControl)
        report->m_nFocusControl = control;
}

bool CEditorDeal::CheckHand(CEditorReport* report, int seat, QString& text, bool partial)
{
    CDealChecks checks(m_hands, report, CDealChecks::Texts::Editor);
    const bool parsed = checks.ParseHand(seat, text, partial ? CCards::ParseAllowPartial : 0);
    if (parsed)
        checks.CheckCardCount(seat, partial);
    MarkFocus(report, checks.FocusSeat());
    return parsed;
}

bool CEditorDeal::CheckDuplicateCards(CEditorReport* report)
{
    CDealChecks checks(m_hands, report, CDealChecks::Texts::Editor);
    const bool passed = checks.CheckDuplicateCards();
    MarkFocus(report, checks.FocusSeat());
    return passed;
}

bool CEditorDeal::CheckDistribution(CEditorReport* report, bool partial)
{
    CDealChecks checks(m_hands, report, CDealChecks::Texts::Editor);
    const bool passed = checks.CheckDistribution(partial);
    MarkFocus(report, checks.FocusSeat());
    return passed;
}

bool CEditorDeal::ValidateHands(QString (&texts)[4], CEditorReport& report)
{
    m_pack = CCards();
    m_pack.FillPack();
    bool allParsed = true;
    for (int seat = 0; seat < 4 && allParsed; ++seat) {
        allParsed = CheckHand(&report, seat, texts[seat], true);
        if (allParsed)
            m_pack.Remove(m_hands[seat]);
    }
    bool passed = false;
    if (allParsed) {
        // A hand of more than 13 cards stays reported but does not stop the
        // checks; only the cards between the hands do.
        report.m_nFocusControl = 0;
        const bool noDuplicates = CheckDuplicateCards(&report);
        const bool distribution = CheckDistribution(&report, true);
        passed = noDuplicates && distribution;
    }
    if (!passed && report.m_nFocusControl == 0)
        report.m_nFocusControl = IDC_HAND_NORTH;
    return passed;
}

int CEditorDeal::ReplaceSpotCards()
{
    int drawn = 0;
    for (CCards& hand : m_hands) {
        for (int suit = 0; suit < 4; ++suit) {
            const int placeholders = hand.m_nUnknown[suit];
            for (int k = 0; k < placeholders; ++k) {
                // A spot card while the suit's low cards last, then any card
                // of the suit.
                int card = m_pack.DrawRandomCard(suit, 0, RankNine);
                if (card < 0)
                    card = m_pack.DrawRandomCard(suit, 0, RankAce);
                if (card < 0)
                    break;
                ++drawn;
                hand.AddCard(CardSuit(card), CardRank(card), true);
            }
        }
    }
    return drawn;
}

int CEditorDeal::DealRandom()
{
    int drawn = 0;
    int next = 0;
    for (;;) {
        // The next seat in turn with room; the pack is never dealt into a
        // hand that is already full.
        int seat = -1;
        for (int k = 0; k < 4 && seat < 0; ++k)
            if (m_hands[(next + k) % 4].m_nCards <= 12)
                seat = (next + k) % 4;
        if (seat < 0)
            break;
        const int card = m_pack.DrawRandomCard(-1, 0, RankAce);
        if (card < 0)
            break;
        m_hands[seat].AddCard(CardSuit(card), CardRank(card), false);
        ++drawn;
        next = (seat + 1) % 4;
    }
    return drawn;
}

int CEditorDeal::DealBalanced()
{
    int drawn = 0;
    int suit = RandomInt(4);
    for (int pass = 0; pass < 4; ++pass, suit = (suit + 1) % 4) {
        int need = 13;
        int voids = 0;
        for (const CCards& hand : m_hands) {
            need -= hand.SuitLength(suit);
            if (hand.SuitLength(suit) == 0)
                ++voids;
        }
        if (need <= 0)
            continue;

        // First allotment: an even share, to the void hands only when two or
        // more are void in the suit.
        const int divisor = voids >= 2 ? voids : 4;
        const int share = std::max(1, need / divisor);
        int allotted[4] = {};
        int left = need;
        for (int seat = 0; seat < 4; ++seat) {
            if (left == 0 || (divisor < 4 && m_hands[seat].SuitLength(suit) > 0))
                continue;
            allotted[seat] = std::min({share, Room(m_hands[seat]), left});
            left -= allotted[seat];
        }
        // The rest a card at a time, to the hand with the fewest cards (a
        // random one of those when several have as few): so no hand is
        // short of cards in the last suit and left with a singleton.
        while (left > 0) {
            int fewest = 14;
            int candidates[4];
            int count = 0;
            for (int seat = 0; seat < 4; ++seat) {
                if (Room(m_hands[seat], allotted[seat]) == 0)
                    continue;
                const int cards = m_hands[seat].m_nCards + allotted[seat];
                if (cards < fewest) {
                    fewest = cards;
                    count = 0;
                }
                if (cards == fewest)
                    candidates[count++] = seat;
            }
            if (count == 0)
                break;
            ++allotted[candidates[count > 1 ? RandomInt(count) : 0]];
            --left;
        }

        // Deal the honours first, each to the weakest hand still short in
        // the suit, then the spot cards.
        bool honours = true;
        while (need > 0) {
            int seat = -1;
            for (int s = 0; s < 4; ++s) {
                if (allotted[s] <= 0)
                    continue;
                if (seat < 0 || m_hands[s].m_nHCP < m_hands[seat].m_nHCP
                    || (m_hands[s].m_nHCP == m_hands[seat].m_nHCP && RandomInt(2) == 1))
                    seat = s;
            }
            if (seat < 0)
                break;
            int card = honours ? m_pack.DrawRandomCard(suit, RankTen, RankAce) : -1;
            if (card < 0) {
                honours = false;
                card = m_pack.DrawRandomCard(suit, 0, RankAce);
            }
            if (card < 0)
                break;
            m_hands[seat].AddCard(CardSuit(card), CardRank(card), false);
            --allotted[seat];
            --need;
            ++drawn;
        }
    }
    return drawn;
}

CAutofillResult CEditorDeal::AutofillDeal(QString (&texts)[4], bool balanced, CEditorReport& report)
{
    CAutofillResult result;
    const QString typed[4] = {texts[0], texts[1], texts[2], texts[3]};
    if (!ValidateHands(texts, report))
        return result;
    result.m_bChecked = true;
    CAutofillLog log(balanced, typed);
    result.m_nDrawn = ReplaceSpotCards();
    result.m_nDrawn += balanced ? DealBalanced() : DealRandom();
    if (result.m_nDrawn > 0) {
        for (int seat = 0; seat < 4; ++seat)
            result.m_strHands[seat] = m_hands[seat].Format();
        log.WriteHands(result.m_strHands);
    }
    return result;
}

QString CEditorDeal::FillLastHand(const QString (&texts)[4], int seat)
{
    if (seat < 0 || seat > 3 || !texts[seat].isEmpty())
        return QString();
    CCards pack;
    pack.FillPack();
    int parsed = 0;
    for (const QString& text : texts) {
        CCards hand;
        if (!hand.Parse(text))
            continue;
        ++parsed;
        pack.Remove(hand);
    }
    return parsed == 3 && pack.m_nCards == 13 ? pack.Format() : QString();
}

bool CEditorDeal::IsAutofillEnabled(const QString (&texts)[4])
{
    return !std::all_of(std::begin(texts), std::end(texts), [](const QString& text) {
        return text.size() == 16 && !text.contains(u'x') && !text.contains(u'X') && !text.contains(u'?');
    });
}
