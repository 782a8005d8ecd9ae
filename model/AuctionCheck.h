#pragma once
// The auction of a board checked call by call against the rules of bidding,
// and the final contract and declarer it leads to.

#include <QtCore/QString>

class CPBNGame;
class CValReport;

class CAuctionCheck
{
public:
    explicit CAuctionCheck(CPBNGame* board);

    // Checks the auction with messages into the report; true when nothing
    // was found.
    bool Check(CValReport* report);

    // Walks the auction, stores the derived contract and declarer in the
    // board and returns them as texts; silent when there is no report.
    bool ParseAuction(QString& contract, QString& declarer);

    // The seat of the first call from the Auction and Dealer tags; -1 when
    // neither gives one.
    int CheckDealer();

    // Records a problem: call index -1 names no call, an empty token no token.
    void ReportError(int callIndex, const QString& token, const QString& message, int code);

    int GetFirstSeat() const { return m_nFirstSeat; }

private:
    CPBNGame* m_pBoard;
    CValReport* m_pReport = nullptr;
    bool m_bResult = true;
    int m_nFirstSeat = -1;
    int m_nSeat = 0;            // seat whose call the walk is at
};
