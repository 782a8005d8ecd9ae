#pragma once
// Boards and tables of the double-dummy oracle.

#include "DdOracle.h"

#include "model/Cards.h"
#include "model/DDA.h"
#include "model/PBNGame.h"

#include <gtest/gtest.h>
#include <vector>

// The declarer sits before the leader, the contract is one of the play's trump
// strain, and each played card stands in the column of the seat that holds it.
inline void SetUpOracleBoard(CPBNGame& game, const CDdOracleDeal& deal)
{
    game.SetTag(TAG_DEAL, deal.deal);
    const int declarer = (deal.leader + 3) % 4;
    game.SetTag(TAG_DECLARER, QString(QLatin1Char(kSeatLetters[declarer])));
    game.SetTag(TAG_CONTRACT, deal.trump == 4 ? QStringLiteral("1NT")
                                              : QStringLiteral("1") + QLatin1Char(kSuitLetters[deal.trump]));
    game.SetTag(TAG_PLAY, QString(QLatin1Char(kSeatLetters[deal.leader])));
    const int rows = static_cast<int>((deal.play.size() + 3) / 4);
    std::vector<QString> tokens(static_cast<std::size_t>(rows) * 4, QStringLiteral("-"));
    for (int i = 0; i < deal.play.size(); ++i) {
        const int holder = game.FindCardHolderByText(deal.play[i]);
        ASSERT_GE(holder, 0) << deal.play[i].toStdString();
        const int column = (holder - deal.leader + 4) % 4;
        tokens[static_cast<std::size_t>(i / 4 * 4 + column)] = deal.play[i];
    }
    for (const QString& token : tokens)
        game.AddToken(TAG_PLAY, token);
}

// The deal's solver table.
inline CDDA OracleTable(const CDdOracleDeal& deal)
{
    CDDA table;
    for (int seat = 0; seat < 4; ++seat)
        for (int strain = 0; strain < 5; ++strain)
            table.SetTricks(seat, strain, deal.tricks[seat][strain]);
    return table;
}
