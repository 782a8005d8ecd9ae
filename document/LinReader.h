#pragma once
// LIN import: the keys the reader knows. LIN is a flat run of two-letter keys,
// each followed by its value, all separated by vertical bars; the reader
// itself is CQuorvelDoc::ReadLin (LinReader.cpp).

#include <QtCore/QString>
#include <QtCore/QStringView>

class CFileTextPieces;
class CQuorvelDoc;

// The keys, in the order of LinKeyTable.
enum ELinKey : int {
    LIN_KEY_NONE = -1,
    LIN_QX = 0,     // board identifier: room and board number
    LIN_MN,         // description and annotator
    LIN_AT,         // text: a tag setting or commentary
    LIN_NT,         // text: a tag setting or commentary
    LIN_PN,         // player names
    LIN_MD,         // dealer and hands
    LIN_SV,         // vulnerability
    LIN_MB,         // calls
    LIN_PC,         // cards played
    LIN_MC,         // tricks claimed
    LIN_AN,         // annotation of the last call or card
    LIN_WT,         // opening leader
    LIN_PG,         // page break
    LIN_KEY_COUNT
};

// The thirteen keys, matched exactly (case-sensitive).
extern const char* const LinKeyTable[LIN_KEY_COUNT];

// The position of a key in LinKeyTable, LIN_KEY_NONE for any other text.
int FindLinKey(QStringView key);

// CQuorvelDoc::ReadLin of a file's text a piece at a time: first is the first
// piece, the rest come from pieces (cut at line starts). The boards, their
// offsets in the text and all they hold are those of a read of the whole
// text, which is never held.
void ReadLinPieces(CQuorvelDoc& doc, QString first, CFileTextPieces& pieces);
