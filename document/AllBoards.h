#pragma once
// What the All Boards window shows and does, without the window: the texts
// of its twelve columns for a board, the order of its column sorts, the info
// tip of a board and Auto Dealer/Vul. The window binds to these.

#include <QtCore/QString>

#include <array>
#include <cstdint>
#include <vector>

class CPBNGame;
class CQuorvelDoc;

enum : int {
    AB_COL_BOARD = 0,
    AB_COL_EVENT,
    AB_COL_NORTH,
    AB_COL_EAST,
    AB_COL_SOUTH,
    AB_COL_WEST,
    AB_COL_CONTRACT,
    AB_COL_DECLARER,
    AB_COL_RESULT,
    AB_COL_SCORE,
    AB_COL_DEAL_ID,
    AB_COL_DESCRIPTION,
    AB_COLUMN_COUNT,
};

struct CAllBoardsColumn
{
    const char* title;
    int width;          // pixels
    bool rightAligned;
};
// The columns in order: title, width, alignment.
const std::array<CAllBoardsColumn, AB_COLUMN_COUNT>& AllBoardsColumns();

// One line of the list: the board's index in the document, its texts, the
// Section in force for it (the order of boards) and the number each sort
// compares first.
struct CAllBoardsRow
{
    int index = -1;
    const CPBNGame* game = nullptr;
    std::array<QString, AB_COLUMN_COUNT> texts;
    QString section;
};

// The rows of every board, in document order.
std::vector<CAllBoardsRow> MakeAllBoardsRows(CQuorvelDoc& doc);

// The number a column's text sorts by: for the Score column the number after
// the leading letters, negative for an "EW" score; for the others the leading
// integer. Saturates rather than overflows.
long long AllBoardsSortNumber(int column, const QString& text);

// Compares two rows for a sort by a column (-1: document order); descending
// reverses it. Ties fall back to the board order of Sort All Boards.
int CompareAllBoardsRows(const CAllBoardsRow& a, const CAllBoardsRow& b, int column, bool descending);

// Sorts the rows by a column (-1: document order).
void SortAllBoardsRows(std::vector<CAllBoardsRow>& rows, int column, bool descending);

// The info tip of a board: its DealId, description (cut at 40 characters)
// and contract, a line each ended by CR LF; empty when it has none of them.
QString AllBoardsInfoTip(CQuorvelDoc& doc, int index);

// The dealer (0 North .. 3 West) and vulnerability (0 None, 1 NS, 2 EW,
// 3 All) that a Board value's number stands for: the number at its first
// digit, which must be at least 1. False for a value without one.
bool AutoDealerVulFor(const QString& boardValue, int& dealer, int& vulnerability);
