#pragma once
// The double-dummy commands: Board > Double Dummy on the current board
// through the Double Dummy Analysis dialog, and Double Dummy All Boards
// (also the batch switch dda). Accepted tables go into the boards as one
// undo step.

class CDDA;
class CQuorvelDoc;

// Whether two double-dummy tables differ in any seat and strain.
bool DDATablesDiffer(const CDDA& a, const CDDA& b);

class CDDACommands
{
public:
    // Board > Double Dummy: the dialog on the current board's stored table;
    // OK stores a changed table (or a stale optimum score) as "Double Dummy".
    static void OnBoardDoubleDummy(CQuorvelDoc& doc);
    // Every board with a valid deal (with allBoards also those whose stored
    // table is complete) solved in order, changed tables stored as one undo
    // step. 1 when every such board got its table; 0 when the user
    // cancelled, the solver is missing or a deal could not be solved.
    static int DoubleDummyAllBoards(CQuorvelDoc& doc, bool allBoards);
};
