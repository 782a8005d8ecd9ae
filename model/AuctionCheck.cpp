/*
 * Replays a board's auction call by call, reports each irregularity and derives the contract and
 * declarer from the calls. A check first settles which seat calls first from the Auction and
 * Dealer tags, then walks the auction tokens while tracking the seat, the last bid, doubles and
 * passes. What it derives is stored on the board and compared with the Contract and Declarer tags.
 * Problems found on the way go through one reporting routine, which marks the result as failed and
 * names the seat currently held in the shared state, so that seat must advance only after a call
 * has been handled.
 */
#include "model/AuctionCheck.h"

#include <utility>

#include "model/Cards.h"
#include "model/PBNGame.h"
#include "model/Score.h"
#include "model/ValReport.h"
#include "platform/Format.h"

namespace {

bool IsAsciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

// The Contract tag in the computed contract's form: a no trump strain
// written as a bare "N" gets its "T", so that "3n" and "3NX" compare equal
// to "3NT" and "3NTX".
QString NormalizeContractTag(const QString& value)
{
    QString text = value;
    // Index of the strain letter, after a leading level digit if there is one. For "3NX" it is 1,
    // and since X follows the N the text becomes "3NtX"; the lower-case t is harmless because the
    // caller compares without regard to case.
    const qsizetype i = !text.isEmpty() && IsAsciiDigit(text[0]) ? 1 : 0;
    if (i < text.size() && (text[i] == u'N' || text[i] == u'n')
        && (i + 1 >= text.size() || (text[i + 1] != u'T' && text[i + 1] != u't')))
        text.insert(i + 1, QLatin1Char('t'));
    return text;
}

} // namespace

// A null board is accepted: the parse then finds nothing to report and the check succeeds.
CAuctionCheck::CAuctionCheck(CPBNGame* board) : m_pBoard(board)
{
}

// The report may be null, which gives the verdict alone. It is held only while the parse runs, so
// no pointer to it stays behind.
bool CAuctionCheck::Check(CValReport* report)
{
    m_pReport = report;
    QString contract;
    QString declarer;
    ParseAuction(contract, declarer);
    m_pReport = nullptr;
    return m_bResult;
}

void CAuctionCheck::ReportError(int callIndex, const QString& token, const QString& message, int code)
{
    // Cleared before the report is tested, so that a parse without a report still fails.
    m_bResult = false;
    if (!m_pReport)
        return;
    // callIndex counts from 0 and is shown from 1; a negative index marks a problem of the whole
    // board and leaves out the call and seat.
    QString text;
    if (callIndex >= 0)
        text = FormatString("Auction call %d (%s): ", static_cast<long long>(callIndex) + 1, kSeatNames[m_nSeat & 3]);
    if (!token.isEmpty())
        text += token + QStringLiteral(": ");
    text += message;
    text += QStringLiteral("\r\n");
    m_pReport->Add(code, text, CValReport::SeverityProblem);
}

// Returns the seat of the first call, or -1 when neither tag gives one. Only the first character
// of each tag is read, and an empty value counts as incorrect.
int CAuctionCheck::CheckDealer()
{
    m_nFirstSeat = -1;
    if (!m_pBoard)
        return m_nFirstSeat;

    int auctionSeat = -1;
    if (m_pBoard->IsTagPresent(TAG_AUCTION)) {
        const QString value = m_pBoard->GetTagValue(TAG_AUCTION);
        auctionSeat = value.isEmpty() ? -1 : SeatIndexFromChar(value[0]);
        if (auctionSeat < 0)
            ReportError(-1, value, QStringLiteral("Incorrect 'Auction' tag"), 204);
    }

    int dealer = -1;
    if (m_pBoard->IsTagPresent(TAG_DEALER)) {
        const QString value = m_pBoard->GetTagValue(TAG_DEALER);
        dealer = value.isEmpty() ? -1 : SeatIndexFromChar(value[0]);
        // A bad Dealer only matters when the Auction tag names the first seat.
        if (dealer < 0 && auctionSeat >= 0)
            ReportError(-1, value, QStringLiteral("Incorrect 'Dealer' tag"), 201);
    } else if (auctionSeat >= 0) {
        ReportError(-1, QString(), QStringLiteral("No 'Dealer' tag"), 202);
    }

    if (auctionSeat >= 0 && dealer >= 0 && dealer != auctionSeat)
        ReportError(-1, QString(), QStringLiteral("'Dealer' and 'Auction' tags specify different players"), 203);

    // The Auction tag wins over Dealer, even after a mismatch was reported.
    m_nFirstSeat = auctionSeat >= 0 ? auctionSeat : dealer;
    return m_nFirstSeat;
}

// Returns false if anything was reported. Contract and declarer stay empty unless the auction came
// to a regular end.
bool CAuctionCheck::ParseAuction(QString& contract, QString& declarer)
{
    contract.clear();
    declarer.clear();
    m_bResult = true;
    m_nSeat = 0;
    if (!m_pBoard)
        return m_bResult;
    // Emptied first, so that results of an earlier parse do not survive.
    m_pBoard->m_strDerivedContract.clear();
    m_pBoard->m_nDerivedDeclarer = -1;

    CheckDealer();
    // With no known first seat the count starts at seat 0, so the calls themselves are still
    // checked.
    m_nSeat = m_nFirstSeat >= 0 ? m_nFirstSeat : 0;

    int lastLevel = 0;
    int lastStrain = -1;
    int lastBidder = -1;
    int doubler = -1;
    int redoubler = -1;
    int bids = 0;
    int passes = 0;
    bool ended = false;
    bool continued = false;
    // The first seat of each side to name each strain.
    int firstNamer[5][2];
    for (auto& strain : firstNamer)
        strain[0] = strain[1] = -1;

    const int count = m_pBoard->GetTokenCount(TAG_AUCTION);
    // The calls are read as texts, without making token objects of them.
    const CPBNTokenList* calls = count > 0 ? &std::as_const(*m_pBoard).GetTagRecord(TAG_AUCTION)->m_tokens : nullptr;
    for (int j = 0; j < count; ++j) {
        const QString text = calls->TextStringAt(static_cast<std::size_t>(j));
        const int side = SideOfSeat(m_nSeat);
        bool takesTurn = true;

        if (ended) {
            ReportError(j, text, QStringLiteral("Call after auction has ended"), 205);
        } else if (text == u"X" || text == u"DBL") {
            // The doubler stays set after a redouble, so another double is refused until a new bid
            // clears both.
            if (lastBidder < 0 || doubler >= 0 || SideOfSeat(lastBidder) == side)
                ReportError(j, text, QStringLiteral("Inadmissible double"), 206);
            else
                doubler = m_nSeat;
            passes = 0;
        } else if (text == u"XX" || text == u"RDBL") {
            if (doubler >= 0 && redoubler < 0 && SideOfSeat(doubler) != side)
                redoubler = m_nSeat;
            else
                ReportError(j, text, QStringLiteral("Inadmissible redouble"), 207);
            passes = 0;
        } else if (text == u"Pass") {
            // Three passes end the auction once there is a bid, four when there is none.
            ++passes;
            if ((bids > 0 && passes == 3) || passes == 4)
                ended = true;
        } else if (text == u"AP") {
            if (passes != 0)
                ReportError(j, text, QStringLiteral("PASS before AP not needed"), 208);
            // Set to the count that would have ended the auction, so that "AP" without a bid gives
            // the contract "Pass" below.
            passes = bids > 0 ? 3 : 4;
            ended = true;
        } else if (text == u"+") {
            // A "+" stops the auction without completing it: no contract is derived and no
            // incomplete auction is reported, but later tokens are still errors.
            ended = true;
            continued = true;
        } else {
            // Anything else is a bid, counted whether or not it reads.
            ++bids;
            passes = 0;
            int level = 0;
            int strain = -1;
            if ((text.size() != 2 && text.size() != 3) || !IsAsciiDigit(text[0])) {
                ReportError(j, text, QStringLiteral("Incorrect token"), 209);
            } else if (text[0] < u'1' || text[0] > u'7') {
                ReportError(j, text, QStringLiteral("Incorrect number of odd tricks bid"), 210);
            } else {
                // No trump is accepted as "1N" or "1NT"; a three-character bid in a suit keeps
                // strain -1 and is refused.
                level = text[0].unicode() - u'0';
                if (text[1] == u'N') {
                    if (text.size() == 2 || text[2] == u'T')
                        strain = 4;
                } else if (text.size() == 2) {
                    strain = SuitIndexFromChar(text[1]);
                }
                if (strain < 0)
                    ReportError(j, text, QStringLiteral("Incorrect denomination"), 211);
            }
            if (strain < 0) {
                // An unreadable bid is skipped: the next token is the same player's call.
                takesTurn = false;
            } else {
                if (lastStrain >= 0
                    && (level < lastLevel || (level == lastLevel && kStrainOrder[strain] <= kStrainOrder[lastStrain])))
                    ReportError(j, text, QStringLiteral("Insufficient bid"), 212);
                // An insufficient bid is reported but still becomes the bid to beat, and it
                // cancels any double.
                lastLevel = level;
                lastStrain = strain;
                lastBidder = m_nSeat;
                doubler = -1;
                redoubler = -1;
                if (firstNamer[strain][side] < 0)
                    firstNamer[strain][side] = m_nSeat;
            }
        }

        if (takesTurn)
            m_nSeat = (m_nSeat + 1) & 3;
    }

    int declarerSeat = -1;
    if (ended && !continued) {
        if (bids > 0) {
            contract = lastLevel >= 1 && lastLevel <= 7 ? QString::number(lastLevel) : QStringLiteral("?");
            if (lastStrain < 0)
                contract += QLatin1Char('?');
            else if (lastStrain == 4)
                contract += QStringLiteral("NT");
            else
                contract += QLatin1Char(kSuitLetters[lastStrain]);
            if (doubler >= 0)
                contract += QLatin1Char('X');
            if (redoubler >= 0)
                contract += QLatin1Char('X');
            // The declarer is whoever first named the strain for the side that won it: if seat 0
            // bids 1NT and its partner, seat 2, ends with 3NT, seat 0 declares.
            if (lastStrain >= 0 && lastBidder >= 0)
                declarerSeat = firstNamer[lastStrain][SideOfSeat(lastBidder)];
            declarer = declarerSeat >= 0 ? QString(QLatin1Char(kSeatLetters[declarerSeat])) : QStringLiteral("?");
        } else if (passes > 3) {
            contract = QStringLiteral("Pass");
        }
    } else if (!ended && count > 0) {
        ReportError(-1, QString(), QStringLiteral("Incomplete auction (perhaps enter 'ap' for all pass)"), 213);
    }

    // Both are kept with the board: a common text is held once for every
    // board, any other without room to spare.
    for (QString* text : {&contract, &declarer}) {
        const int common = CommonTokenIndex(*text);
        if (common >= 0)
            *text = CommonTokenText(common);
        else
            text->squeeze();
    }
    m_pBoard->m_strDerivedContract = contract;
    // Fills the strain only where the board has none yet.
    if (m_pBoard->m_nContractStrain < 0 && !contract.isEmpty()) {
        const int strain = StrainFromCallText(contract);
        if (strain >= 0)
            m_pBoard->m_nContractStrain = strain;
    }
    m_pBoard->m_nDerivedDeclarer = declarerSeat;

    // Compare the Contract and Declarer tags with what the auction gives;
    // without a computed value (incomplete or continued auction) the tags
    // stand on their own.
    if (count > 0) {
        const QString tagContract = m_pBoard->GetContractValue();
        if (!tagContract.isEmpty() && !contract.isEmpty()
            && NormalizeContractTag(tagContract).compare(contract, Qt::CaseInsensitive) != 0)
            ReportError(-1, QString(),
                        FormatString("'Contract' tag value (%s) differs from computed contract (%s)", tagContract, contract),
                        303);
        const QString tagDeclarer = m_pBoard->GetDeclarerValue();
        if (!tagDeclarer.isEmpty() && !declarer.isEmpty() && tagDeclarer != declarer)
            ReportError(-1, QString(),
                        FormatString("'Declarer' tag value (%s) differs from computed declarer (%s)", tagDeclarer, declarer),
                        402);
    }
    return m_bResult;
}
