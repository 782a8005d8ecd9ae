#pragma once
// Score tables: the standard column set and the index of its known columns;
// the order of a table's rows under the document's sort options; the
// analysis that tells whether the tables span several sections and whether
// their matchpoints run across the field; and the split that gives the rows
// of each section a board of their own.
//
// A table's columns come from the effective ScoreTable value of its board:
// a board whose value is "#" uses the specification of the board before it.
// Column names may carry one leading "+" or "-" order mark ("+Score_NS");
// the stored text is never changed.
//
// The document's members of the same names (AnalyzeScoreTables with its
// cache, SortScoreTable, SortAllScoreTables, SplitScoreTableSections) reach
// these through the engine services; code inside the engines may call
// either.

#include "model/PBNTable.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class CPBNGame;
class CPBNTokenList;
class CQuorvelDoc;

// The column specification of every table the score import writes, and of a
// new table in the score table editor.
inline constexpr char16_t kScoreTableColumnSpec[] =
    u"Section\\1L;PairId_NS\\2R;PairId_EW\\2R;Contract\\4L;Declarer\\1L;Lead\\2L;Result\\2R;"
    u"Score_NS\\5R;Score_EW\\5R;MP_NS\\4R;MP_EW\\4R;Names_NS;Names_EW";

// The known columns, in the order of the standard specification.
enum : int {
    STC_SECTION = 0,
    STC_PAIRID_NS = 1,
    STC_PAIRID_EW = 2,
    STC_CONTRACT = 3,
    STC_DECLARER = 4,
    STC_LEAD = 5,
    STC_RESULT = 6,
    STC_SCORE_NS = 7,
    STC_SCORE_EW = 8,
    STC_MP_NS = 9,
    STC_MP_EW = 10,
    STC_NAMES_NS = 11,
    STC_NAMES_EW = 12,
    STC_COUNT = 13,     // also the index of any other name
};

// The text without blanks around it, as QStringView::trimmed gives it,
// written out inline: score cells and report fields are trimmed by the million.
inline QStringView TrimScoreText(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].isSpace())
        ++begin;
    while (end > begin && text[end - 1].isSpace())
        --end;
    return text.sliced(begin, end - begin);
}

// The standard specification as a string.
QString ScoreTableColumnSpec();

// The known-column index of a column name: 0 to 12, 13 for any other name.
// Names compare exactly (case matters), after one leading "+" or "-".
int ScoreTableColumnIndex(QStringView name);

// Where the known columns sit in one table specification.
class CScoreTableColumns
{
public:
    explicit CScoreTableColumns(const QString& spec);

    // The position of a known column (STC_...), -1 when the table has none.
    int operator[](int known) const { return known >= 0 && known < STC_COUNT ? m_pos[std::size_t(known)] : -1; }
    // The number of columns, at least 1 (a table without columns is one
    // column wide).
    int Count() const { return m_nCount; }
    // The column names as written, order marks included.
    const QStringList& Names() const { return m_names; }

private:
    std::array<int, STC_COUNT> m_pos;
    int m_nCount = 1;
    QStringList m_names;
};

// The section letter of a row: the first character of its Section cell when
// that is a letter A to Z, else the first character of its PairId_NS cell
// when that is one, else 0.
char16_t ScoreRowSectionLetter(QStringView sectionCell, QStringView pairNsCell);

// One row's sort key, made once per row so that the order is a strict weak
// order whatever the cells hold.
struct CScoreRowKey
{
    char16_t section = 0;       // the first character of the section key, 0 none
    int group = 0;              // 0 rows with a value, 1 rows sorting after them
    double value = 0;           // the MP_NS or the NS score, larger first
    long long pairNumber = 0;   // PairId_NS without its leading letters, as a number
    QString pairText;           // PairId_NS without its leading letters
};

// ---- Editing many cells ---------------------------------------------------

// The cells of one board's ScoreTable, edited as texts and stored back in one
// go: an import writes thousands of cells, and a token object for each would
// cost many times the text. Cells read and write as CPBNTable's do: a cell
// is stored trimmed, an empty one as "-", which reads as empty; setting a
// cell past the end makes the cells before it. A table whose tokens carry
// more than their text (commentary, annotations) is edited in place instead.
class CScoreTableCells
{
public:
    CScoreTableCells() = default;
    explicit CScoreTableCells(CPBNGame& game) { Load(game); }
    // Edits the board's table from here on (the cells of the last one not
    // committed are dropped); the room made for one table serves the next.
    void Load(CPBNGame& game);

    int FindColumn(const QString& name) const { return m_table.FindColumn(name); }
    // The named columns, at least 1 (a table without columns is one wide).
    int ColumnCount() const { return m_nColumns; }
    // The rows, a partial last row counted.
    int RowCount() const;
    // The text of a cell, empty for a missing cell and for "-"; valid until
    // the next change.
    QStringView GetCell(int row, int column) const;
    void SetCell(int row, int column, QStringView text);
    // Writes a new row after the last (one text per column), as SetCell of
    // each cell of row RowCount() in turn would.
    void AppendRow(std::span<const QStringView> cells);
    // Stores the edited cells in the board's tokens.
    void Commit();
    // Room for that many more cells and characters of text.
    void Reserve(std::size_t cells, std::size_t characters);

    // Orders the rows as SortScoreTableRows orders a table of the board's
    // specification under the options, with the rows of each section apart
    // (whether or not the matchpoints run across the field, rows that tie
    // are the same ones, so sorting again keeps this order). order gets, for
    // each row in its new place, the row it was; empty when the table is
    // left as it is: a specification other than the standard one, a last
    // row not whole, a table edited in place. True when the cells changed.
    // settled: the rows are in the order SortAllScoreTables gives them under
    // the same options whatever the analysis finds, and no cell needs
    // rewriting (one section key, every cell trimmed and not empty).
    bool SortRows(std::uint32_t options, std::vector<int>& order, bool& settled);
    // Puts rows ordered by SortRows back where they were.
    void UnsortRows(const std::vector<int>& order);

private:
    struct CSpan {
        std::size_t offset = 0;
        std::size_t length = 0;
    };
    int CellIndex(int row, int column) const;
    QStringView Text(CSpan span) const;

    CPBNTable m_table;          // the columns; the editor of a table kept in place
    QString m_strSpec;          // the specification m_table's columns come from
    int m_nColumns = 1;
    bool m_bInPlace = false;
    bool m_bChanged = false;
    // The cells' texts, each where it was last written in one buffer: a cell
    // costs no allocation of its own.
    std::u16string m_text;
    std::size_t m_nDash = std::u16string::npos;     // where a "-" is in m_text
    std::vector<CSpan> m_cells;
    std::vector<QStringView> m_cellViews;           // the cells' texts as Commit stores them
    // The sort's room, kept from table to table.
    std::vector<CScoreRowKey> m_keys;
    std::vector<QStringView> m_keyCells;
    std::vector<CSpan> m_sorted;
};

// Appends a token that holds only the text, as CPBNTokenList::AppendText
// does, without making a string of the text for a compact list.
void AppendTokenText(CPBNTokenList& tokens, QStringView text);

// ---- Row order --------------------------------------------------------------

// What the row order of one table depends on.
struct CScoreSortContext
{
    CScoreTableColumns columns;
    std::uint32_t options = 0;      // the document's options word (its STSort bits)
    bool acrossField = false;       // the matchpoints run across the field
};


// The key of a row of cells (an empty cell is an empty string).
CScoreRowKey ScoreTableRowKey(const CScoreSortContext& context, std::span<const QString> row);
CScoreRowKey ScoreTableRowKey(const CScoreSortContext& context, std::span<const QStringView> row);
// The order of two rows: negative when a comes first, 0 when they tie.
int ScoreTableRowCompare(const CScoreSortContext& context, const CScoreRowKey& a, const CScoreRowKey& b);

// Orders the rows of a board's ScoreTable whose columns are spec (stably);
// every cell is written trimmed, an empty one as "-". A table without
// Score_NS, Score_EW, MP_NS and PairId_NS columns is left as it is. True
// when the table changed.
bool SortScoreTableRows(CPBNGame& game, const QString& spec, std::uint32_t options, bool acrossField);

// ---- The document's score tables ------------------------------------------

// Works the analysis out (no cache): whether the tables span several
// sections (out) and, the result, whether the matchpoints run across the
// field.
bool ComputeScoreTableAnalysis(CQuorvelDoc& doc, bool& severalSections);
// Orders one board's table by the document's options.
void SortScoreTable(CQuorvelDoc& doc, CPBNGame& game, bool acrossField);
// Orders every board's table: across the field when STSortMP is set, else
// as the document's (cached) analysis finds. The tables inOrder tells are
// already in that order are left alone (and when it is given, the analysis
// is read only for a table that is sorted).
void SortAllScoreTables(CQuorvelDoc& doc, const std::function<bool(const CPBNGame&)>& inOrder = {});
// Moves each row of another section to the board with the same number and
// that Section (made when there is none); true when the document changed,
// with the current board's new index.
bool SplitScoreTableSections(CQuorvelDoc& doc, int& newIndex);
