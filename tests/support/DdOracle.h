#pragma once
// The double-dummy oracle of the outside test data (dd-oracle/list100.txt):
// deals with their solver tables, par results and a real play, read once.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <vector>

struct CDdOracleDeal {
    int line = 0;        // line of the deal's PBN entry, for messages
    int dealer = 0;      // 0-3 = N E S W
    int vul = 0;         // 0 None, 1 Both, 2 NS, 3 EW
    int trump = 4;       // strain of the play: 0-3 = S H D C, 4 no trump
    int leader = 0;      // seat that leads the play
    QString deal;        // PBN deal text
    bool hasTable = false;
    int tricks[4][5] = {};   // by seat N E S W and strain S H D C NT
    bool hasPar = false;
    int parNs = 0;       // "NS n" of the PAR line
    int parEw = 0;       // "EW n" of the PAR line
    QStringList par2;    // the PAR2 items: the par score, then contracts such as "4S*-EW-1"
    QStringList play;    // the played cards in playing order
    // FUT: the solver's every-card answer at the opening lead (trump, leader
    // as above): per listed card its suit 0-3 (S H D C), rank 2-14, mask of
    // equivalent lower ranks (bit r for rank r) and tricks for the leader's side.
    bool hasFut = false;
    int futCards = 0;
    int futSuit[13] = {};
    int futRank[13] = {};
    int futEquals[13] = {};
    int futScore[13] = {};
    // TRACE: the double-dummy tricks before the play and after each card of it.
    std::vector<int> trace;

    // The Vulnerable tag value of vul: "None", "Both", "NS" or "EW".
    QString VulnerableText() const;
};

// Every deal of list100.txt; the test fails when the file is malformed.
const std::vector<CDdOracleDeal>& DdOracleDeals();
