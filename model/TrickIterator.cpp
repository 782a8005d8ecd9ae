/*
 * Walks a board's Play section in rows of up to four tokens and works out who leads each row.
 * Begin sets the start state, ReadTrick loads the next row into the per-column arrays, and
 * ResolveTrick judges that row and leaves its winner in m_nNextLeader, which the following
 * ReadTrick takes as leader. Callers that need the leaders must therefore alternate the last two.
 */
#include "model/TrickIterator.h"

#include "model/Cards.h"
#include "model/PBNGame.h"
#include "model/PBNGameHost.h"
#include "model/Score.h"

#include <cmath>
#include <limits>
#include <utility>

void CTrickIterator::Begin(CPBNGame* board, CLayoutContext* layoutContext, CBVObject* viewObject)
{
    m_pBoard = board;
    m_pLayoutContext = layoutContext;
    m_pViewObject = viewObject;
    m_nDrawValues[0] = m_nDrawValues[1] = 0;
    for (const CPBNToken*& token : m_pTokens)
        token = nullptr;
    for (int& value : m_nRowValues)
        value = 0;

    CPBNGameHost* host = CPBNGameHost::Current();
    int fontSizeTenths = 0;
    int pixelsPerInch = 0;
    double zoom = 0;
    // Without a context, a host or its metrics the column widths keep what they held. A 10-point
    // font at 96 pixels per inch and zoom 1 gives 4 * 10 * 96 / 72 = 53.
    if (layoutContext && host && host->GetLayoutMetrics(*layoutContext, fontSizeTenths, pixelsPerInch, zoom)) {
        // Four characters' width of the base font, at the device's resolution and zoom.
        const double width = 4.0 * (fontSizeTenths / 10.0) * pixelsPerInch / 72.0 * zoom;
        const int start = std::isfinite(width) && width > 0
            ? (width < std::numeric_limits<int>::max() ? static_cast<int>(width) : std::numeric_limits<int>::max())
            : 0;
        for (int& column : m_nColumnWidths)
            column = start;
    }

    // Drops the record of an earlier walk, so that PlayRecord looks it up on the new board.
    m_pPlay = nullptr;
    for (int column = 0; column < 4; ++column)
        m_nCardSuits[column] = m_nCardRanks[column] = -1;
    m_nTokenIndex = 0;
    m_nRowsWithCards = 0;
    const QString playSeat = board ? board->GetTagValue(TAG_PLAY) : QString();
    const int seat = playSeat.isEmpty() ? -1 : SeatIndexFromChar(playSeat[0]);
    // An empty or unreadable seat counts as seat 0. The next leader is set too, because the first
    // ReadTrick copies it into m_nLeader.
    m_nFirstSeat = seat >= 0 ? seat : 0;
    m_nLeader = m_nNextLeader = m_nFirstSeat;

    int trump = board ? board->m_nContractStrain : -1;
    if (board && trump < 0) {
        const QString contract = board->GetContractValue();
        if (!contract.isEmpty()) {
            trump = StrainFromCallText(contract);
        } else {
            // Only a board without contract text has its contract derived.
            board->DeriveContract();
            if (!board->m_strDerivedContract.isEmpty())
                trump = StrainFromCallText(board->m_strDerivedContract);
        }
    }
    m_nTrump = trump >= 0 && trump <= 4 ? trump : 4;

    m_bPBNPlay = host && host->IsPBNPlayOn();
}

const CPBNTag* CTrickIterator::PlayRecord()
{
    if (m_pBoard && (!m_pPlay || m_pPlay->m_tokens.empty()))
        m_pPlay = std::as_const(*m_pBoard).GetTagRecord(TAG_PLAY);
    return m_pPlay;
}

int CTrickIterator::ReadTrick()
{
    for (const CPBNToken*& token : m_pTokens)
        token = nullptr;
    for (int& value : m_nRowValues)
        value = 0;
    for (int column = 0; column < 4; ++column)
        m_nCardSuits[column] = m_nCardRanks[column] = -1;
    m_nLeader = m_nNextLeader;

    const CPBNTag* play = PlayRecord();
    if (!play)
        return 0;
    const CPBNTokenList& tokens = play->m_tokens;
    const int count = static_cast<int>(tokens.size());
    int cards = 0;
    for (int column = 0; column < 4 && m_nTokenIndex < count; ++column) {
        // The token is consumed whether or not it is a card, so each token keeps its column.
        const CPBNToken* token = tokens[static_cast<std::size_t>(m_nTokenIndex++)];
        m_pTokens[column] = token;
        const QString& text = token->m_strText;
        // A card is a suit letter followed by a rank or "-"; its suit and
        // rank are read once, as they decide that.
        if (text.size() >= 2) {
            const int suit = SuitIndexFromChar(text[0].unicode());
            if (suit >= 0) {
                const char16_t second = text[1].unicode();
                const int rank = second == u'-' ? -1 : RankFromChar(second);
                if (second == u'-' || rank >= 0) {
                    m_nCardSuits[column] = suit;
                    m_nCardRanks[column] = rank;
                    ++cards;
                }
            }
        } else if (text.size() == 1 && text[0] == u'+') {
            // A "+" counts as a card here but leaves the suit at -1, so ResolveTrick does not
            // count it and the next leader becomes unknown.
            ++cards;
        }
    }
    if (cards > 0)
        ++m_nRowsWithCards;
    return cards;
}

int CTrickIterator::ResolveTrick()
{
    // Turns the leader's seat into a column; adding 4 keeps the remainder from going negative.
    // With first seat 3 and leader 1, -2 becomes column 2, and below (2 + 3) % 4 turns it back
    // into seat 1.
    int count = 0;
    // Without a leader the suit led is unknown, so no card can be said to win.
    int best = m_nLeader >= 0 ? ((m_nLeader - m_nFirstSeat) % 4 + 4) % 4 : -1;
    int bestSuit = best >= 0 ? m_nCardSuits[best] : -1;
    int bestRank = best >= 0 ? m_nCardRanks[best] : -1;
    const bool haveBest = bestSuit >= 0;
    for (int j = 0; j < 4; ++j) {
        const int suit = m_nCardSuits[j];
        const int rank = m_nCardRanks[j];
        if (suit < 0)
            continue;
        ++count;
        if (!haveBest)
            continue;
        // In the suit of the best card so far the higher rank wins; from another suit only a trump
        // does. Once a trump is best, the first case handles overtrumping.
        const bool wins = suit == bestSuit ? rank > bestRank : suit == m_nTrump;
        if (wins) {
            best = j;
            bestSuit = suit;
            bestRank = rank;
        }
    }
    m_nNextLeader = count == 4 && best >= 0 ? (best + m_nFirstSeat) % 4 : -1;
    return count;
}

QString CTrickIterator::GetCardText(int column) const
{
    if (column < 0 || column > 3 || !m_pTokens[column])
        return QString();
    return m_pTokens[column]->m_strText;
}
