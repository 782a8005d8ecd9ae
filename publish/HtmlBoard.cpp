// The XHTML board writer.

#include "publish/HtmlBoard.h"

#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "model/TextStore.h"
#include "view/QuorvelView.h"

CHtmlBoard::CHtmlBoard(CQuorvelView& view) : m_view(view), m_text(view), m_tables(m_text) {}

CQuorvelDoc& CHtmlBoard::Doc() const
{
    return m_view.GetDocument();
}

CPBNGame* CHtmlBoard::Game() const
{
    return Doc().m_pCurGame;
}

bool CHtmlBoard::GameHasVisibleContent(const CQuorvelDoc& doc, const CPBNGame& game)
{
    return CQuorvelView::GameHasVisibleContent(doc, game);
}

bool CHtmlBoard::IsFloatLayout() const
{
    return Doc().m_nLayoutKind != 18 && (Doc().m_dwOptions & QVO_FLOAT) != 0;
}

bool CHtmlBoard::WriteHtmlBoard(CTextStore& store, int flags)
{
    (void)store;
    m_nWriteFlags = flags;
    CPBNGame* game = Game();
    if (!game || !GameHasVisibleContent(Doc(), *game))
        return false;
    ++m_nBoardsWritten;
    return true;
}

bool CHtmlBoard::WriteHtmlCommentary(CTextStore& /*store*/, int /*section*/)
{
    return false;
}

void CHtmlBoard::WriteHtmlHand(CTextStore& /*store*/, int /*seat*/) {}

void CHtmlBoard::WriteHtmlSuitRow(CTextStore& /*store*/, int /*seat*/, int /*suit*/, bool /*marked*/) {}

void CHtmlBoard::WriteHtmlCardTable(CTextStore& /*store*/) {}

void CHtmlBoard::WritePopupHandlers(CTextStore& /*store*/, int /*seat*/, int /*position*/) {}
