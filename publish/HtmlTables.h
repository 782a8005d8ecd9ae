#pragma once
// The tabular parts of a board in XHTML: the auction with the players'
// names, the cell of one call or card, the notes of the auction or the play,
// the opening-lead box, the trick-by-trick play table and the score table.
// They write the document's current board through a CTextStore.

#include "publish/HtmlText.h"
#include "view/QuorvelView.h"

#include <QtCore/QString>

#include <vector>

class CPBNGame;
class CPBNTable;
class CTextStore;

class CHtmlTables
{
public:
    explicit CHtmlTables(const CHtmlText& text);

    void WriteHtmlAuction(CTextStore& store) const;
    // One call or card: tag is TAG_AUCTION or TAG_PLAY; hint a suit whose
    // letter is left out (-1 none); prefix written before the text.
    void WriteHtmlTokenCell(CTextStore& store, int tag, int token, int hint, bool underline,
                            const QString& prefix = QString()) const;
    void WriteHtmlNotes(CTextStore& store, int tag) const;
    void WriteHtmlLead(CTextStore& store) const;
    void WriteHtmlPlay(CTextStore& store) const;
    // The board's score table: as a table, or preformatted in the fixed
    // pitch with the document option STFixedPitch. Nothing when the
    // ScoreTable has no rows.
    void WriteHtmlScoreTable(CTextStore& store) const;
    void WriteHtmlScoreTablePre(CTextStore& store) const;

private:
    CPBNGame* Game() const;
    QString Phrase(int phrase) const;
    QString SeatName(int seat) const;
    // Opens a table in the style of the auction and the play tables.
    void WriteGridStart(CTextStore& store, int columns) const;
    // Reads the score table and runs the document's score-table analysis;
    // the columns shown (indices into the view's column list). False when
    // there is nothing to write.
    bool LoadScoreTable(CPBNTable& table, CQuorvelView::CScoreColumnMap& map, std::vector<int>& shown) const;

    const CHtmlText& m_text;
};
