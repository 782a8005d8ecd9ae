#pragma once
// The XHTML of one board inside a page: the comments that mark the board and
// its parts, its anchor, the event heading, the diagram (labels, four hands,
// card table, high-card points), the double-dummy block, the commentary
// sections, and the auction, contract, lead, play, results and score table.
// The markup follows the document's page-layout kind, its Float option and
// the HTML options. It reads the view and its document through their public
// interfaces and writes the document's current board through a CTextStore.

#include "publish/HtmlTables.h"
#include "publish/HtmlText.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class CPBNGame;
class CQuorvelDoc;
class CQuorvelView;
class CTextStore;

// HTML write flags, passed from the page down to every board.
enum : int {
    HWF_SINGLE_BOARD = 0x1,     // no popup script, element or handlers
    HWF_BODY_ONLY = 0x2,        // no document head, top anchor or closing tags
    HWF_LEAVE_OPEN = 0x4,       // the store stays open at the end
    HWF_CURRENT_ONLY = 0x8,     // the current board only
};

class CHtmlBoard
{
public:
    // One writer serves one page: it counts the boards it has written, so
    // that every board after the first gets its rule.
    explicit CHtmlBoard(CQuorvelView& view);

    const CHtmlText& GetText() const { return m_text; }
    const CHtmlTables& GetTables() const { return m_tables; }

    // Writes the document's current board with the write flags (HWF_).
    // False, and nothing written, when there is no current board or it has
    // no visible content.
    bool WriteHtmlBoard(CTextStore& store, int flags);

    // Boards written so far by this writer (the page's "a board has been
    // written" test); Reset starts a new page.
    int GetBoardsWritten() const { return m_nBoardsWritten; }
    void ResetBoardsWritten()
    {
        m_nBoardsWritten = 0;
        m_bRecapIdWritten = false;
    }

    // The board's anchor name as an XML name token (the navigation bar links
    // to the same name): characters a name token cannot hold become "_".
    static QString AnchorName(const CPBNGame& game);

    // Whether a board shows anything in the page (the view's own test, which
    // pagination uses too).
    static bool GameHasVisibleContent(const CQuorvelDoc& doc, const CPBNGame& game);
    // Page-layout kind not 18 and the document option Float.
    bool IsFloatLayout() const;

    // The parts, for the page writer and for tests. Each writes the
    // document's current board.
    bool WriteHtmlCommentary(CTextStore& store, int section);
    void WriteHtmlHand(CTextStore& store, int seat);
    void WriteHtmlSuitRow(CTextStore& store, int seat, int suit, bool marked);
    void WriteHtmlCardTable(CTextStore& store);
    void WritePopupHandlers(CTextStore& store, int seat, int position);

private:
    CQuorvelDoc& Doc() const;
    CPBNGame* Game() const;
    // A text of the view (result line, contract): document characters
    // escaped, the view's HTML glyph strings kept.
    QString EscapeViewText(QStringView text) const;
    // Board number, dealer and vulnerability, each as XHTML.
    QStringList LabelLines() const;
    void WriteDiagram(CTextStore& store, bool labels, bool cardTable);
    int SeatToPlay() const;

    CQuorvelView& m_view;
    CHtmlText m_text;
    CHtmlTables m_tables;
    int m_nBoardsWritten = 0;
    int m_nWriteFlags = 0;          // of the board being written
    bool m_bFloatDiv = false;       // the board floats in a div
    bool m_bRecapIdWritten = false; // the page's one "qvrecap" id is taken
};
