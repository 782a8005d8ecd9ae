/*
 * Checks how a deal moves cards between its pack and four hands, by parsing a deal text, dealing
 * or returning single cards, and filling the last hand. The rule behind most checks is that a real
 * card leaves the pack when a hand gets it and comes back only when no hand holds it. Each hand
 * may also keep its text as written, which GetHandsText prefers until a card is dealt to or taken
 * from that hand. Format instead works from the cards, starting with the first seat, so a hand
 * written as "-" comes out as "...".
 */
#include "model/Deal.h"

#include "TestSupport.h"

#include <QtCore/QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Every real card is in exactly one place: the pack or one hand.
void ExpectCardsAccountedFor(const CDeal& deal)
{
    // Only the 52 real cards are looked up, so an x in a hand does not matter here. A card held by
    // two hands makes places 2 and fails, just as a lost card fails with 0.
    for (int s = 0; s < 4; ++s) {
        for (int r = 0; r < 13; ++r) {
            int places = deal.m_pack.HasCard(s, r);
            for (const CCards& hand : deal.m_hands)
                places += hand.HasCard(s, r);
            EXPECT_EQ(places, 1) << CardCodeToString(CardCode(s, r)).toStdString();
        }
    }
}

// The order is N, E, S, W whatever the deal's first seat, unlike Format, which starts with that
// seat.
QString Texts(const CDeal& deal)
{
    QString texts[4];
    deal.GetHandsText(texts);
    return texts[0] + u'|' + texts[1] + u'|' + texts[2] + u'|' + texts[3];
}

} // namespace

TEST(Deal, NewDealIsAFullPack)
{
    CDeal deal;
    // No first seat means that no deal text has been read, and Format then gives an empty text
    // instead of four empty hands.
    EXPECT_EQ(deal.m_nFirstSeat, -1);
    EXPECT_EQ(deal.m_pack.m_nCards, 52);
    EXPECT_EQ(deal.m_pack.m_nHCP, 40);
    EXPECT_TRUE(deal.Format().isEmpty());
    ExpectCardsAccountedFor(deal);
}

TEST(Deal, ParseDealTexts)
{
    // A failed parse still keeps what it could read, so the bad texts have full expectations too.
    // With E first, the second field is South's, which puts the cards third in texts. An x counts
    // in its hand but takes nothing from the pack, so AKQ and xxx leave 49. An ace named by two
    // hands leaves the pack once, giving 51. An unknown seat letter falls back to North.
    const struct {
        const char* text;
        bool ok;
        int first;
        const char* format;
        const char* texts;    // stored texts N|E|S|W, as GetHandsText gives them
        int given;            // bits 1 N, 2 E, 4 S, 8 W of seats with a stored text
        int pack;
    } cases[] = {
        {"", true, -1, "", "...|...|...|...", 0, 52},
        // "-" is a hand that is not given.
        {"N:AKQJ.AKQ.AKQ.AKQ - - -", true, 0, "N:AKQJ.AKQ.AKQ.AKQ ... ... ...", "AKQJ.AKQ.AKQ.AKQ|-|-|-", 15, 39},
        {"s:- - - -", true, 2, "S:... ... ... ...", "-|-|-|-", 15, 52},
        {"E:- AKQJ.AKQ.AKQ.AKQ - -", true, 1, "E:... AKQJ.AKQ.AKQ.AKQ ... ...", "-|-|AKQJ.AKQ.AKQ.AKQ|-", 15, 39},
        {"S:... ... ... ...", true, 2, "S:... ... ... ...", "...|...|...|...", 15, 52},
        {"n:akq... xxx... ... ...", true, 0, "N:AKQ... xxx... ... ...", "AKQ...|xxx...|...|...", 15, 49},
        {"W:A... A... ... ...", true, 3, "W:A... A... ... ...", "A...|...|...|A...", 15, 51},
        {"N AKQ... ... ... ...", false, 0, "N:... AKQ... ... ...", "|AKQ...|...|...", 15, 49},
        {"N:AKQ... ... ... ... ", false, 0, "N:AKQ... ... ... ...", "AKQ...|...|...|...", 15, 49},
        {"N:AKQ...  ... ... ...", false, 0, "N:AKQ... ... ... ...", "AKQ...||...|...", 15, 49},
        {"X:... ... ... ...", false, 0, "N:... ... ... ...", "...|...|...|...", 15, 52},
        {"E:AK... ... ...", false, 1, "E:AK... ... ... ...", "...|AK...|...|...", 14, 50},
        {"N:AA... ... ... ...", false, 0, "N:A... ... ... ...", "AA...|...|...|...", 15, 51},
        {"N:...\t... ... ...", false, 0, "N:... ... ... ...", "...\t...|...|...|...", 7, 52},
        {"N:AK - - - -", false, 0, "N:AK... ... ... ...", "AK|-|-|-", 15, 50},
        {"N:", false, 0, "N:... ... ... ...", "|...|...|...", 1, 52},
        {"N", false, 0, "N:... ... ... ...", "|...|...|...", 1, 52},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CDeal deal;
        EXPECT_EQ(deal.Parse(QString::fromLatin1(c.text)), c.ok);
        EXPECT_EQ(deal.m_nFirstSeat, c.first);
        EXPECT_EQ(deal.Format(), QString::fromLatin1(c.format));
        EXPECT_EQ(Texts(deal), QString::fromLatin1(c.texts));
        int given = 0;
        // Packs the four flags into one number: three fields starting from East set 2, 4 and 8, so
        // given is 14 and North has no stored text.
        for (int seat = 0; seat < 4; ++seat)
            given |= deal.m_bHandText[seat] << seat;
        EXPECT_EQ(given, c.given);
        EXPECT_EQ(deal.m_pack.m_nCards, c.pack);
    }
}

TEST(Deal, ParseStartsFromScratch)
{
    CDeal deal;
    ASSERT_TRUE(deal.Parse(QStringLiteral("N:AKQJ.AKQ.AKQ.AKQ - - -")));
    // The arguments are suit, rank and seat: this is the two of clubs, going to East. The next
    // parse must put it back along with North's hand.
    ASSERT_TRUE(deal.DealCard(3, 0, 1));
    ASSERT_TRUE(deal.Parse(QStringLiteral("W:... ... ... ...")));
    EXPECT_EQ(deal.m_nFirstSeat, 3);
    EXPECT_EQ(deal.m_pack.m_nCards, 52);
    for (const CCards& hand : deal.m_hands)
        EXPECT_EQ(hand.m_nCards, 0);
}

TEST(Deal, ConformanceDealsSurviveARoundTrip)
{
    const QString file = QString::fromLatin1(ReadWholeFile(TestDataPath(QStringLiteral("pbn-conformance/correct_20.pbn"))));
    // Captures the value between the quotes; a value can't contain a quote itself.
    const QRegularExpression tag(QStringLiteral(R"re(\[Deal "([^"]*)"\])re"));
    int deals = 0;
    int withMissingHands = 0;
    for (const QRegularExpressionMatch& m : tag.globalMatch(file)) {
        const QString text = m.captured(1);
        SCOPED_TRACE(text.toStdString());
        ++deals;

        CDeal deal;
        ASSERT_TRUE(deal.Parse(text));
        ExpectCardsAccountedFor(deal);

        // The stored texts are the hands as written, "-" included.
        QStringList fields = text.mid(2).split(QLatin1Char(' '));
        ASSERT_EQ(fields.size(), 4);
        QString stored[4];
        deal.GetHandsText(stored);
        // Fields run clockwise from the first seat while stored is indexed from North: with W
        // first, field 1 belongs to seat (3 + 1) % 4, North.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(stored[(deal.m_nFirstSeat + i) % 4], fields[i]);

        // Formatting writes a hand that is not given as an empty one.
        if (fields.contains(QStringLiteral("-")))
            ++withMissingHands;
        // Turns the written fields into what Format should give, with the two characters of seat
        // and colon added back unchanged.
        for (QString& field : fields) {
            if (field == QLatin1String("-"))
                field = QStringLiteral("...");
        }
        const QString formatted = deal.Format();
        EXPECT_EQ(formatted, text.left(2) + fields.join(QLatin1Char(' ')));

        CDeal again;
        ASSERT_TRUE(again.Parse(formatted));
        EXPECT_EQ(again.Format(), formatted);
        // Cards and points must survive the trip even for hands that changed from "-" to "...".
        for (int seat = 0; seat < 4; ++seat) {
            EXPECT_EQ(again.m_hands[seat].m_nCards, deal.m_hands[seat].m_nCards);
            EXPECT_EQ(again.m_hands[seat].m_nHCP, deal.m_hands[seat].m_nHCP);
        }
        EXPECT_EQ(again.m_pack.m_nCards, deal.m_pack.m_nCards);
    }
    // Guards against a pattern that matches nothing, which would leave the loop without a single
    // check.
    EXPECT_EQ(deals, 40);
    EXPECT_GE(withMissingHands, 10);
}

TEST(Deal, DealingCardByCard)
{
    CDeal deal;
    // Names North as first seat, which Format needs later, and gives all four hands a stored "-"
    // for the dealing to replace.
    ASSERT_TRUE(deal.Parse(QStringLiteral("N:- - - -")));
    for (int seat = 0; seat < 3; ++seat) {
        // The seat is passed as the suit as well, so North gets all spades, East all hearts and
        // South all diamonds, leaving the clubs in the pack.
        for (int rank = 0; rank < 13; ++rank)
            ASSERT_TRUE(deal.DealCard(seat, rank, seat));
    }
    EXPECT_FALSE(deal.m_bHandText[0]);
    EXPECT_FALSE(deal.m_bHandText[1]);
    EXPECT_FALSE(deal.m_bHandText[2]);
    EXPECT_TRUE(deal.m_bHandText[3]);
    EXPECT_EQ(Texts(deal), QStringLiteral("AKQJT98765432...|.AKQJT98765432..|..AKQJT98765432.|-"));

    // Refused without a change: a card already dealt, arguments out of range.
    EXPECT_FALSE(deal.DealCard(0, 12, 3));
    EXPECT_FALSE(deal.DealCard(4, 0, 3));
    EXPECT_FALSE(deal.DealCard(3, 13, 3));
    EXPECT_FALSE(deal.DealCard(3, -1, 3));
    EXPECT_FALSE(deal.DealCard(3, 0, 4));
    EXPECT_FALSE(deal.DealCard(3, 0, -1));
    // Refused cards must not cost West its stored text either, and the thirteen clubs are still in
    // the pack.
    EXPECT_TRUE(deal.m_bHandText[3]);
    EXPECT_EQ(deal.m_pack.m_nCards, 13);

    // West is the one empty hand and takes all that is left, which also drops its "-".
    ASSERT_TRUE(deal.CompleteLastHand());
    EXPECT_EQ(deal.m_hands[3].Format(), QStringLiteral("...AKQJT98765432"));
    EXPECT_EQ(deal.m_hands[3].m_nHCP, 10);
    EXPECT_FALSE(deal.m_bHandText[3]);
    EXPECT_EQ(deal.m_pack.m_nCards, 0);
    EXPECT_EQ(deal.m_pack.m_nHCP, 0);
    ExpectCardsAccountedFor(deal);
    EXPECT_EQ(deal.Format(), QStringLiteral("N:AKQJT98765432... .AKQJT98765432.. ..AKQJT98765432. ...AKQJT98765432"));
    // A second call finds neither an empty hand nor cards to give.
    EXPECT_FALSE(deal.CompleteLastHand());
}

TEST(Deal, CompleteLastHandNeedsThirteenCardsAndAnEmptyHand)
{
    // The refused cases each break one condition. West's x makes the hand not empty although
    // thirteen cards are left; South's twelve diamonds leave fourteen in the pack; two empty hands
    // leave twenty-six.
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"N:AKQJT98765432... .AKQJT98765432.. ..AKQJT98765432. -", true},
        // The empty hand is the first in seat order, whoever the text starts with.
        {"S:AKQJT98765432... - .AKQJT98765432.. ..AKQJT98765432.", true},
        {"N:AKQJT98765432... .AKQJT98765432.. ..AKQJT98765432. x...", false},
        {"N:AKQJT98765432... .AKQJT98765432.. ..AKQJT9876543. -", false},
        {"N:AKQJT98765432... .AKQJT98765432.. - -", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CDeal deal;
        deal.Parse(QString::fromLatin1(c.text));
        // Taken before the call, so that a refusal can be shown to change neither the hands nor
        // the pack.
        const QString before = deal.Format();
        const int packBefore = deal.m_pack.m_nCards;
        EXPECT_EQ(deal.CompleteLastHand(), c.ok);
        if (c.ok) {
            EXPECT_EQ(deal.m_pack.m_nCards, 0);
            for (const CCards& hand : deal.m_hands)
                EXPECT_EQ(hand.m_nCards, 13);
            ExpectCardsAccountedFor(deal);
        } else {
            EXPECT_EQ(deal.Format(), before);
            EXPECT_EQ(deal.m_pack.m_nCards, packBefore);
        }
    }
}

TEST(Deal, ReturnCardOnlyTakesBackWhatTheSeatHolds)
{
    CDeal deal;
    ASSERT_TRUE(deal.Parse(QStringLiteral("N:AK... QJ... - -")));

    // East does not hold the ace: nothing moves and North keeps it.
    deal.ReturnCard(0, 12, 1);
    EXPECT_TRUE(deal.m_hands[0].HasCard(0, 12));
    EXPECT_FALSE(deal.m_pack.HasCard(0, 12));
    EXPECT_EQ(deal.m_pack.m_nCards, 48);
    EXPECT_TRUE(deal.m_bHandText[1]);
    ExpectCardsAccountedFor(deal);

    // A seat, a rank and a suit out of range in turn. The call returns nothing, so the unchanged
    // pack and stored text are the proof that it did nothing.
    deal.ReturnCard(0, 12, 4);
    deal.ReturnCard(0, 13, 0);
    deal.ReturnCard(-1, 12, 0);
    EXPECT_EQ(deal.m_pack.m_nCards, 48);
    EXPECT_TRUE(deal.m_bHandText[0]);

    deal.ReturnCard(0, 12, 0);
    EXPECT_FALSE(deal.m_hands[0].HasCard(0, 12));
    EXPECT_TRUE(deal.m_pack.HasCard(0, 12));
    EXPECT_EQ(deal.m_pack.m_nCards, 49);
    // North keeps the king alone, worth 3 points. With the stored text gone, the text asked for
    // next is built from the cards left, while the other seats still give theirs as written.
    EXPECT_EQ(deal.m_hands[0].m_nHCP, 3);
    EXPECT_FALSE(deal.m_bHandText[0]);
    EXPECT_EQ(Texts(deal), QStringLiteral("K...|QJ...|-|-"));
    ExpectCardsAccountedFor(deal);

    // The card goes back to the seat it is dealt to next.
    EXPECT_TRUE(deal.DealCard(0, 12, 2));
    EXPECT_EQ(deal.Format(), QStringLiteral("N:K... QJ... A... ..."));
}

TEST(Deal, ReturnCardOfACardHeldTwiceKeepsItWithTheOtherHand)
{
    // The deal text names the spade ace twice; the board's check reports that.
    CDeal deal;
    // Both hands hold the ace but the pack gave it up only once, leaving 51. When North returns it
    // the pack must stay at 51, or the card would be in the pack and in East's hand together.
    ASSERT_TRUE(deal.Parse(QStringLiteral("N:A... A... ... ...")));
    deal.ReturnCard(0, 12, 0);
    EXPECT_FALSE(deal.m_hands[0].HasCard(0, 12));
    EXPECT_TRUE(deal.m_hands[1].HasCard(0, 12));
    EXPECT_FALSE(deal.m_pack.HasCard(0, 12));
    EXPECT_EQ(deal.m_pack.m_nCards, 51);
    ExpectCardsAccountedFor(deal);
}

TEST(Deal, CopyHandsToKeepsTheTargetsParseErrors)
{
    CDeal deal;
    ASSERT_TRUE(deal.Parse(QStringLiteral("E:KQx.x.. - .AKQJT98765432.. -")));
    CCards hands[4];
    // Leaves the target with a duplicate error naming the spade ace, which the copy below must not
    // erase although it replaces the cards, the count and the points.
    hands[1].Parse(QStringLiteral("AA..."), 0);
    deal.CopyHandsTo(hands);
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(hands[seat].Format(), deal.m_hands[seat].Format()) << seat;
        EXPECT_EQ(hands[seat].m_nCards, deal.m_hands[seat].m_nCards) << seat;
        EXPECT_EQ(hands[seat].m_nHCP, deal.m_hands[seat].m_nHCP) << seat;
    }
    EXPECT_EQ(hands[1].Format(), QStringLiteral("KQx.x.."));
    // K and Q with two x cards, one in spades and one in hearts; the cards of the earlier parse
    // are gone.
    EXPECT_EQ(hands[1].m_nCards, 4);
    EXPECT_EQ(hands[1].m_nError, CCards::ErrorDuplicate);
    EXPECT_EQ(hands[1].m_strError, QStringLiteral("SA"));
}
