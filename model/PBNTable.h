#pragma once
// A view over one table tag of a board: the tag's value is the column
// specification and its tokens are the cells, row after row. The Auction and
// Play sections are laid out the same way with four columns. The table holds
// no cells of its own; it is made on the stack for one task.

#include <QtCore/QString>

#include <string>
#include <vector>

class CPBNGame;

// A commentary written as PBN comments, each ending its line: one comment for
// text of one line (a ';' comment runs to the end of its line, so text with a
// line break goes in braces), else pieces that reading joins into the same
// text again.
// With spaceBefore a blank goes before the first (a comment after a token).
void AppendCommentaryComments(std::u16string& out, QStringView text, bool lineComment, bool spaceBefore);

class CPBNTable
{
public:
    struct CCol {
        QString m_strName;
        int m_nWidth = 0;       // characters, 0 when not given
        bool m_bRight = false;  // right-aligned
    };

    // Format flag: write each call's or card's suffix annotation as its symbol.
    static constexpr unsigned FORMAT_SUFFIX_SYMBOLS = 1;
    // The most blanks a cell is padded with, whatever width the file asks for.
    static constexpr int MAX_PADDED_WIDTH = 1000;

    CPBNTable() = default;
    virtual ~CPBNTable() = default;

    // Binds the table to a tag of a board and reads its columns; true when
    // the board has the tag and the tag has a token.
    bool Attach(CPBNGame* game, int tag);
    // Reads a column specification such as 'Rank\2R;Names\40'.
    bool ParseColumns(const QString& spec);
    int FindColumn(const QString& name) const;
    QString GetCell(int row, int column) const;
    // Stores a cell (trimmed; "-" when empty), creating the cells before it;
    // returns the stored text.
    QString SetCell(int row, int column, const QString& text);
    bool ColumnHasData(int column) const;
    // The tag's tokens as PBN section text, one row per line, padded to the
    // column widths.
    QString Format(unsigned flags) const;
    // The same text appended to a buffer (a writer's own).
    void FormatInto(std::u16string& out, unsigned flags) const;

    std::vector<CCol> m_columns;
    CPBNGame* m_pGame = nullptr;
    int m_nTag = -1;

private:
    int ColumnCount() const;
    int TokenIndex(int row, int column) const;
};
