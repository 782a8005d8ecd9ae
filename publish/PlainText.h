#pragma once
// The document's current board as plain text with aligned columns, for the
// clipboard's text formats: event, commentary, labels, the four hands side by
// side, the double-dummy summary, the auction and play tables with their
// notes, the contract and the result. Columns count characters, so a name
// with letters outside ASCII aligns the same in UTF-8 and UTF-16.

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <array>

class CPBNGame;
class CQuorvelDoc;
class CQuorvelView;
class CTextStore;

// Commentary or tag text without markup: b, i and u tags are dropped (any
// other "<" is text); a backslash and "n" is a line break ("\r\n", followed
// by three blanks with indent); a backslash and any other character is that
// character in upper case (the suit escapes become S, H, D, C).
QString StripCommentaryMarkup(QStringView text, bool indent);

class CPlainTextWriter
{
public:
    explicit CPlainTextWriter(CQuorvelView& view);

    // The whole current board.
    void WriteBoardText(CTextStore& store);

    // One line (0 the name, 1-4 the suits) of a seat's hand block, started
    // at the target column from the current one (one blank when the line has
    // passed it already) and ended when asked. Returns the characters written.
    int WriteTextHandLine(CTextStore& store, int seat, int line, int column, int target, bool lineEnd);
    // One call or card of a section (TAG_AUCTION, TAG_PLAY); hint: a suit
    // whose letter a card of the play leaves out (-1 none). Returns the
    // characters written.
    int WriteTextToken(CTextStore& store, int section, int token, int hint);
    // Every note of a section, or only the note numbered note (-1: all).
    void WriteTextNotes(CTextStore& store, int section, int note);
    // The non-empty texts as "first: second, third".
    void WriteTextLabels(CTextStore& store, const QString& first, const QString& second, const QString& third);
    // The commentary of a section row (1, 3, 5, 8) when shown.
    void WriteTextCommentary(CTextStore& store, int row);
    // The play table; widths grow to fit (five columns).
    void WriteTextPlay(CTextStore& store, std::array<int, 5>& widths);

    // The text of a call or card as WriteTextToken writes it.
    QString FormatTextToken(int section, int token, int hint) const;

private:
    CQuorvelDoc& Doc() const;
    CPBNGame* Game() const;
    bool IsCompact() const;
    void WriteAuction(CTextStore& store);
    // Writes text, keeping the column of the line.
    int Put(CTextStore* store, const QString& text);
    void PadTo(CTextStore* store, int column);
    void PlayTable(CTextStore* store, std::array<int, 5>& widths);

    CQuorvelView& m_view;
    int m_nColumn = 0;      // characters since the last line end
};
