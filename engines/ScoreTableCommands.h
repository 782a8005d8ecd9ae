#pragma once
// The document's commands on score tables: the Score Table editor on the
// current board, Remove Recap And All Score Tables, and Validate This And
// Following Boards.

class CQuorvelDoc;

// Board > Score Table: the editor on the current board, one undo step when
// it ended with OK and changed the table.
void RunScoreTableCommand(CQuorvelDoc& doc);
// Tools > Remove Recap And All Score Tables; true when anything was removed.
bool RemoveRecapAndScoreTables(CQuorvelDoc& doc);
// Debug > Validate This And Following Boards: stops at the first board with
// problems, which stays current.
void ValidateFollowingBoards(CQuorvelDoc& doc);
