// The results line, the score table and the double-dummy block under the
// diagram. Their texts and tables come with the score-table renderers; until
// then a board shows none of them and the board layout leaves no room.

#include "view/QuorvelView.h"

#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"

void CQuorvelView::FormatResultLine(QString& text)
{
    text.clear();
}

void CQuorvelView::LayoutScoreTable(CSize& size, CLayoutContext& /*layout*/, int /*x*/, int /*y*/)
{
    size = CSize{};
}

void CQuorvelView::LayoutDdaTable(CSize& size, bool /*draw*/, CLayoutContext& /*layout*/, int /*x*/, int /*y*/)
{
    size = CSize{};
}

bool CQuorvelView::HasScoreTable(const CPBNGame* game)
{
    if (!game)
        game = m_doc.m_pCurGame;
    return game && game->GetTokenCount(TAG_SCORETABLE) > 0;
}
