#pragma once
// Operations on the selection records: the caret and range in a board's text,
// and the card picked in the diagram.

#include "model/CardSelection.h"
#include "model/TextSelection.h"

class CQuorvelDoc;

// A bare caret at pos in section 0 without note or heading; the origin is
// pos, or 0 when pos is negative.
void SetSelectionCaret(CTextSelection& selection, int pos);
// The larger of anchor and caret.
int GetSelectionEnd(const CTextSelection& selection);
// Keeps at most one of note and heading, as the section allows, and keeps
// the origin inside the selected range.
void NormalizeSelection(CTextSelection& selection);

// Asks the current board of the document whether the picked card may be
// played now and stores the answer (0 without a document or current board).
int UpdateCardLegality(CCardSelection& card, const CQuorvelDoc* doc);
