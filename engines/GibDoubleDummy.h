#pragma once
// Debug > GIB Double Dummy: the double-dummy table of the current board from
// the GIB engine instead of the solver library. The Double Dummy Analysis
// dialog runs a calculation that starts the engine in its argument-line mode
// and asks it, once per declarer and strain, how many tricks the declarer
// takes.

#include <QtCore/QChar>

class CDDASession;
class CQuorvelDoc;

enum : int { ID_GIB_DOUBLE_DUMMY = 32916 };

// The command: the dialog on the current board's stored table; OK stores a
// table that differs from it as one undo step ("Double Dummy").
void OnGibDoubleDummy(CQuorvelDoc& doc);

// The dialog's calculation: 1 when the engine answered all 20 questions, 0
// when the run stopped early (the engine failed or ended, the dialog was
// closed). The engine is ended in every case.
int RunGibDoubleDummy(CDDASession* session);

// Writes the engine's deal file for one question into the document's engine
// file: the current board's hands from firstSeat clockwise on the lines N,
// E, S and W, then "W" and the strain letter (S, H, D, C or N). With the
// declarer's partner first the declarer is written as South and the hand
// after it, on lead, as West. Failures are reported; false.
bool WriteGibDeal(CQuorvelDoc& doc, int firstSeat, QChar strain);
