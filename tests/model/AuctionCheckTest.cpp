/*
 * Runs the auction checker over boards built in memory and compares its messages, the contract it
 * computes and the declarer. A case describes the tags and calls, SetUpBoard turns it into a
 * board, and Codes or Texts reduces the report to something that can be compared. Each table row
 * goes through two separate boards, one with Check and a report and one with ParseAuction and
 * none, so both ways in must agree. The single tests after the table pin down the wording, the
 * seat named in a message and what a walk leaves on the board.
 */
#include "model/AuctionCheck.h"
#include "model/PBNGame.h"
#include "model/ValReport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>

#include <vector>

namespace {

// Tags given as nullptr are absent.
struct AuctionCase {
    const char* dealer;
    const char* auctionTag;
    const char* calls;          // blank-separated tokens
    const char* contractTag;
    const char* declarerTag;
    const char* contract;
    const char* declarer;
    // Seat index counted from North as 0 to West as 3, or -1 when there is no declarer, as in a
    // passed-out deal.
    int derivedDeclarer;
    // In the order reported. An empty list also means that the check must return true.
    std::vector<int> codes;
};

// Reads only the first five fields of the case; the expected results play no part in the setup.
void SetUpBoard(CPBNGame& board, const AuctionCase& c)
{
    if (c.dealer)
        board.SetTag(TAG_DEALER, QString::fromUtf8(c.dealer));
    // An Auction record that is not present still holds calls.
    board.SetTagValue(TAG_AUCTION, QString::fromUtf8(c.auctionTag ? c.auctionTag : ""), c.auctionTag != nullptr);
    const QString calls = QString::fromUtf8(c.calls);
    // Skipping empty parts makes "" give no tokens at all instead of one empty call.
    for (const QString& call : calls.split(u' ', Qt::SkipEmptyParts))
        board.AddToken(TAG_AUCTION, call);
    if (c.contractTag)
        board.SetTag(TAG_CONTRACT, QString::fromUtf8(c.contractTag));
    if (c.declarerTag)
        board.SetTag(TAG_DECLARER, QString::fromUtf8(c.declarerTag));
}

// Keeps the order of the report, so a comparison also fails when the right messages come in the
// wrong sequence.
std::vector<int> Codes(const CValReport& report)
{
    std::vector<int> codes;
    for (const auto& item : report.m_items)
        codes.push_back(item.m_nCode);
    return codes;
}

// A misplaced X is reported but takes its turn, so in "X 1S" the bid is East's. A bid that does
// not read takes no turn: in "1S 8C 2S" East gives both 8C and 2S and becomes declarer. An
// insufficient bid is reported yet still sets the contract, as 1H over 1S does. Without a final
// contract the tags are not compared, so the last row gives 213 alone. Codes 303 and 402 belong to
// Contract and Declarer: "3n" passes for 3NT, but "n" draws 402 because it is not "N".
const AuctionCase kCases[] = {
    {"N", "N", "1S Pass Pass Pass", nullptr, nullptr, "1S", "N", 0, {}},
    {"N", "N", "1S X XX Pass Pass Pass", nullptr, nullptr, "1SXX", "N", 0, {}},
    {"N", "N", "1S DBL RDBL Pass Pass Pass", nullptr, nullptr, "1SXX", "N", 0, {}},
    {"N", "N", "1S Pass X Pass Pass Pass", nullptr, nullptr, "1S", "N", 0, {206}},
    {"N", "N", "X 1S Pass Pass Pass", nullptr, nullptr, "1S", "E", 1, {206}},
    {"N", "N", "1S X X Pass Pass Pass", nullptr, nullptr, "1SX", "N", 0, {206}},
    {"N", "N", "1S XX Pass Pass Pass", nullptr, nullptr, "1S", "N", 0, {207}},
    {"N", "N", "1S X Pass XX Pass Pass Pass", nullptr, nullptr, "1SX", "N", 0, {207}},
    {"S", "S", "1H X 2H Pass Pass Pass", nullptr, nullptr, "2H", "S", 2, {}},
    {"N", "N", "1NT Pass 3NT Pass Pass Pass", nullptr, nullptr, "3NT", "N", 0, {}},
    {"W", "W", "1C 1D 3C Pass 5C Pass Pass Pass", nullptr, nullptr, "5C", "W", 3, {}},
    {"N", "N", "Pass Pass Pass Pass", nullptr, nullptr, "Pass", "", -1, {}},
    {"N", "N", "AP", nullptr, nullptr, "Pass", "", -1, {}},
    {"N", "N", "Pass AP", nullptr, nullptr, "Pass", "", -1, {208}},
    {"N", "N", "1S AP", nullptr, nullptr, "1S", "N", 0, {}},
    {"N", "N", "1S Pass AP", nullptr, nullptr, "1S", "N", 0, {208}},
    {"N", "N", "1S Pass Pass", nullptr, nullptr, "", "", -1, {213}},
    {"N", "N", "Pass Pass Pass", nullptr, nullptr, "", "", -1, {213}},
    {"N", "N", "", nullptr, nullptr, "", "", -1, {}},
    {"N", "N", "1S 1H Pass Pass Pass", nullptr, nullptr, "1H", "E", 1, {212}},
    {"N", "N", "1S 1S Pass Pass Pass", nullptr, nullptr, "1S", "E", 1, {212}},
    {"N", "N", "1S 8C 2S Pass Pass Pass", nullptr, nullptr, "2S", "E", 1, {210}},
    {"N", "N", "1S Pass Pass Pass Pass", nullptr, nullptr, "1S", "N", 0, {205}},
    {"N", "N", "AP 1S", nullptr, nullptr, "Pass", "", -1, {205}},
    {"N", "N", "1S Pass +", "4S", "S", "", "", -1, {}},
    // Bids that do not read are skipped; the side's first namer still counts.
    {"N", "N", "1Q 1n 1NX 10 ABC 1SS 0S 1s Pass Pass Pass", nullptr, nullptr, "1S", "N", 0,
     {211, 211, 211, 211, 209, 211, 210}},
    {"N", "N", "8S Pass Pass Pass", nullptr, nullptr, "??", "?", -1, {210}},
    // The first seat: the Auction tag wins over the Dealer.
    {"E", "N", "1S Pass Pass Pass", nullptr, nullptr, "1S", "N", 0, {203}},
    {nullptr, "N", "1S Pass Pass Pass", nullptr, nullptr, "1S", "N", 0, {202}},
    {"Q", "N", "1S Pass Pass Pass", nullptr, nullptr, "1S", "N", 0, {201}},
    {"E", "Z", "1S Pass Pass Pass", nullptr, nullptr, "1S", "E", 1, {204}},
    {"Q", "z", "1S Pass Pass Pass", nullptr, nullptr, "1S", "N", 0, {204}},
    {"e", "w", "1S Pass Pass Pass", nullptr, nullptr, "1S", "W", 3, {203}},
    {nullptr, nullptr, "Pass 1S Pass Pass Pass", nullptr, nullptr, "1S", "E", 1, {}},
    {"Q", nullptr, "1S Pass Pass Pass", nullptr, nullptr, "1S", "N", 0, {}},
    {"S", nullptr, "1S Pass Pass Pass", nullptr, nullptr, "1S", "S", 2, {}},
    // Contract and Declarer tags against the computed values.
    {"N", "N", "1NT Pass 3NT AP", "3n", "N", "3NT", "N", 0, {}},
    {"N", "N", "1NT X Pass Pass Pass", "1nx", nullptr, "1NTX", "N", 0, {}},
    {"N", "N", "1NT Pass 3NT AP", "4S", "n", "3NT", "N", 0, {303, 402}},
    {"N", "N", "1NT Pass 3NT AP", "3NTX", "S", "3NT", "N", 0, {303, 402}},
    {"N", "N", "AP", "pass", nullptr, "Pass", "", -1, {}},
    {"N", "N", "1S Pass Pass", "4S", "N", "", "", -1, {213}},
};

class AuctionCheckCases : public testing::TestWithParam<AuctionCase>
{
};

TEST_P(AuctionCheckCases, ContractDeclarerAndMessages)
{
    const AuctionCase& c = GetParam();
    CPBNGame board;
    SetUpBoard(board, c);
    CValReport report;
    CAuctionCheck check(&board);
    EXPECT_EQ(check.Check(&report), c.codes.empty());
    EXPECT_EQ(Codes(report), c.codes);
    // Even a mere difference between tag and computed value counts as a problem, not as something
    // milder.
    for (const auto& item : report.m_items)
        EXPECT_EQ(item.m_nSeverity, CValReport::SeverityProblem);
    EXPECT_EQ(board.m_strDerivedContract, QString::fromUtf8(c.contract));
    EXPECT_EQ(board.m_nDerivedDeclarer, c.derivedDeclarer);

    // A silent walk finds the same and the same verdict.
    CPBNGame again;
    // A fresh board is needed: the first one already holds derived values, which would hide a walk
    // that failed to store them.
    SetUpBoard(again, c);
    // The old text must be replaced even where the expected result is empty.
    QString contract = QStringLiteral("old");
    QString declarer = QStringLiteral("old");
    CAuctionCheck silent(&again);
    // The tag comparison counts here too: rows expecting 303 and 402 must return false although
    // there is no report to write to.
    EXPECT_EQ(silent.ParseAuction(contract, declarer), c.codes.empty());
    EXPECT_EQ(contract, QString::fromUtf8(c.contract));
    EXPECT_EQ(declarer, QString::fromUtf8(c.declarer));
    EXPECT_EQ(again.m_nDerivedDeclarer, c.derivedDeclarer);
}

INSTANTIATE_TEST_SUITE_P(Auctions, AuctionCheckCases, testing::ValuesIn(kCases));

// The texts one per line, readable in failure messages.
QString Texts(const CValReport& report)
{
    QStringList texts;
    for (const auto& item : report.m_items)
        texts << item.m_strText;
    return texts.join(u'\n');
}

TEST(AuctionCheck, MessageTextsNameCallSeatAndToken)
{
    CPBNGame board;
    SetUpBoard(board, {"N", "N", "1S Pass 1Q 1C Pass Pass Pass", "3n", "E", "", "", 0, {}});
    CValReport report;
    EXPECT_FALSE(CAuctionCheck(&board).Check(&report));
    // North bids 1S and East passes. 1Q is call 3 and does not read, so South is still to call and
    // 1C is call 4, again South's. 1C is below 1S but becomes the contract, and South is the first
    // of the side to name clubs.
    EXPECT_EQ(Texts(report), QStringLiteral("Auction call 3 (South): 1Q: Incorrect denomination\n"
                                            "Auction call 4 (South): 1C: Insufficient bid\n"
                                            "'Contract' tag value (3n) differs from computed contract (1C)\n"
                                            "'Declarer' tag value (E) differs from computed declarer (S)"));
}

TEST(AuctionCheck, MessagesAboutTheFirstSeatAndTheEnd)
{
    CPBNGame board;
    SetUpBoard(board, {"Q", "x", "1S Pass Pass", nullptr, nullptr, "", "", 0, {}});
    CValReport report;
    CAuctionCheck check(&board);
    EXPECT_FALSE(check.Check(&report));
    // Neither tag names a seat. Only the Auction tag is reported then; the bad Dealer gets its
    // message below, where the Auction tag is valid.
    EXPECT_EQ(check.GetFirstSeat(), -1);
    EXPECT_EQ(Texts(report), QStringLiteral("x: Incorrect 'Auction' tag\n"
                                            "Incomplete auction (perhaps enter 'ap' for all pass)"));

    CPBNGame other;
    SetUpBoard(other, {"Q", "N", "1S AP", nullptr, nullptr, "", "", 0, {}});
    // The report is used twice, so the texts of the first board must go before the second check.
    report.RemoveAll();
    EXPECT_FALSE(CAuctionCheck(&other).Check(&report));
    EXPECT_EQ(Texts(report), QStringLiteral("Q: Incorrect 'Dealer' tag"));
}

TEST(AuctionCheck, CallsAfterTheEndAreNamedFromTheFirstSeat)
{
    CPBNGame board;
    SetUpBoard(board, {"W", "W", "Pass Pass Pass Pass 1C", nullptr, nullptr, "", "", 0, {}});
    CValReport report;
    EXPECT_FALSE(CAuctionCheck(&board).Check(&report));
    // Four passes end the auction and use up West, North, East and South, so call 5 comes round to
    // West again.
    EXPECT_EQ(Texts(report), QStringLiteral("Auction call 5 (West): 1C: Call after auction has ended"));
}

TEST(AuctionCheck, SetsTheContractStrainOnlyWhenUnknown)
{
    // Strains count from spades as 0 through hearts as 1 to notrump as 4, with -1 for unknown. A
    // known strain stays, as 3 does although the auction ends in hearts, and a passed-out or
    // incomplete auction sets none.
    struct {
        const char* calls;
        int before;
        int after;
    } const cases[] = {
        {"1H Pass Pass Pass", -1, 1},
        {"2NT AP", -1, 4},
        {"1H Pass Pass Pass", 3, 3},
        {"AP", -1, -1},
        {"1H Pass", -1, -1},
    };
    for (const auto& c : cases) {
        CPBNGame board;
        SetUpBoard(board, {"N", "N", c.calls, nullptr, nullptr, "", "", 0, {}});
        board.m_nContractStrain = c.before;
        QString contract;
        QString declarer;
        CAuctionCheck(&board).ParseAuction(contract, declarer);
        EXPECT_EQ(board.m_nContractStrain, c.after) << c.calls;
    }
}

TEST(AuctionCheck, ANewWalkForgetsTheLastDerivedValues)
{
    CPBNGame board;
    SetUpBoard(board, {"N", "N", "1S Pass Pass Pass", nullptr, nullptr, "", "", 0, {}});
    QString contract;
    QString declarer;
    EXPECT_TRUE(CAuctionCheck(&board).ParseAuction(contract, declarer));
    EXPECT_EQ(board.m_strDerivedContract, QStringLiteral("1S"));
    board.AddToken(TAG_AUCTION, QStringLiteral("Pass"));
    // Too few passes remain for a finished auction, so the next walk has no contract to put in
    // place of 1S.
    board.RemoveTokens(TAG_AUCTION, 1, 4);
    EXPECT_FALSE(CAuctionCheck(&board).ParseAuction(contract, declarer));
    EXPECT_TRUE(board.m_strDerivedContract.isEmpty());
    EXPECT_EQ(board.m_nDerivedDeclarer, -1);
    // Both strings still held the result of the first walk, so a failed walk has to clear them
    // itself.
    EXPECT_TRUE(contract.isEmpty());
    EXPECT_TRUE(declarer.isEmpty());
}

} // namespace
