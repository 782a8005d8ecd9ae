#include "model/TrickIterator.h"

#include "model/Cards.h"
#include "model/PBNGame.h"
#include "model/PBNGameHost.h"
#include "model/Score.h"

#include <cmath>
#include <limits>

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
    if (layoutContext && host && host->GetLayoutMetrics(*layoutContext, fontSizeTenths, pixelsPerInch, zoom)) {
        // Four characters' width of the base font, at the device's resolution and zoom.
        const double width = 4.0 * (fontSizeTenths / 10.0) * pixelsPerInch / 72.0 * zoom;
        const int start = std::isfinite(width) && width > 0
            ? (width < std::numeric_limits<int>::max() ? static_cast<int>(width) : std::numeric_limits<int>::max())
            : 0;
        for (int& column : m_nColumnWidths)
            column = start;
    }

    m_nTokenIndex = 0;
    m_nRowsWithCards = 0;
    const QString playSeat = board ? board->GetTagValue(TAG_PLAY) : QString();
    const int seat = playSeat.isEmpty() ? -1 : SeatIndexFromChar(playSeat[0]);
    m_nFirstSeat = seat >= 0 ? seat : 0;
    m_nLeader = m_nNextLeader = m_nFirstSeat;

    int trump = board ? board->m_nContractStrain : -1;
    if (board && trump < 0) {
        const QString contract = board->GetContractValue();
        if (!contract.isEmpty()) {
            trump = StrainFromCallText(contract);
        } else {
            board->DeriveContract();
            if (!board->m_strDerivedContract.isEmpty())
                trump = StrainFromCallText(board->m_strDerivedContract);
        }
    }
    m_nTrump = trump >= 0 && trump <= 4 ? trump : 4;

    m_bPBNPlay = host && host->IsPBNPlayOn();
}

int CTrickIterator::ReadTrick()
{
    for (const CPBNToken*& token : m_pTokens)
        token = nullptr;
    for (int& value : m_nRowValues)
        value = 0;
    m_nLeader = m_nNextLeader;

    const int count = m_pBoard ? m_pBoard->GetTokenCount(TAG_PLAY) : 0;
    int cards = 0;
    for (int column = 0; column < 4 && m_nTokenIndex < count; ++column) {
        const CPBNToken* token = m_pBoard->GetToken(TAG_PLAY, m_nTokenIndex++);
        m_pTokens[column] = token;
        if (token && (token->m_strText == QLatin1String("+") || IsPlayCardText(token->m_strText)))
            ++cards;
    }
    if (cards > 0)
        ++m_nRowsWithCards;
    return cards;
}

bool CTrickIterator::ReadCard(const CPBNToken* token, int& suit, int& rank)
{
    if (!token || !IsPlayCardText(token->m_strText))
        return false;
    suit = SuitIndexFromChar(token->m_strText[0]);
    rank = token->m_strText[1] == u'-' ? -1 : RankFromChar(token->m_strText[1]);
    return true;
}

int CTrickIterator::ResolveTrick()
{
    int count = 0;
    // Without a leader the suit led is unknown, so no card can be said to win.
    int best = m_nLeader >= 0 ? ((m_nLeader - m_nFirstSeat) % 4 + 4) % 4 : -1;
    int bestSuit = -1;
    int bestRank = -1;
    const bool bestIsCard = best >= 0 && ReadCard(m_pTokens[best], bestSuit, bestRank);
    bool haveBest = bestIsCard;
    for (int j = 0; j < 4; ++j) {
        int suit = -1;
        int rank = -1;
        if (!ReadCard(m_pTokens[j], suit, rank))
            continue;
        ++count;
        if (!haveBest)
            continue;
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
