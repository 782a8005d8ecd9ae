#pragma once
// The program's own "%" directive lines, which carry a document's layout,
// fonts, colours, titles, page texts, footers and options in the PBN file:
// the reader's directive branch (ReadHeaderDirective, called by the PBN
// reader), the writer of quoted values (WriteStringDirective) and the tables
// both share. CQuorvelDoc::WriteHeader, which writes the whole header, is in
// HeaderDirectives.cpp.

#include "model/TextHelpers.h"

#include <QtCore/QString>
#include <QtCore/QStringView>

class CQuorvelDoc;
class CTextStore;
struct CPBNReaderState;

// WriteStringDirective's column limit: a value on one line, however long
// (any limit of 0 or less means the same).
inline constexpr int kNoColumnLimit = 0;
// The width the page texts are wrapped at.
inline constexpr int kPageTextColumns = 78;

// The largest length a directive may give, 100 inches in each unit used:
// thousandths of an inch (margins, gutters, indent), points (event
// spacing) and tenths of a millimetre (paper).
inline constexpr int kMaxInchThousandths = 100000;
inline constexpr int kMaxPoints = 7200;
inline constexpr int kMaxPaperTenthsMm = 25400;

// Writes '%', the name, a blank and the text in double quotes, with a
// backslash before each double quote and backslash, and CR LF. With a column
// limit above 0 a line holds characters only while its column is below the
// limit (an escape pair or a surrogate pair only below limit - 1, so neither
// is ever cut) and the rest of the text continues on further lines of the same
// directive, which the reader joins; each line takes at least one character,
// so a limit narrower than the name still ends. An empty text writes empty
// quotes. A line break in the text is written as backslash and "n", the form
// multi-line values hold, so that it never ends the line.
void WriteStringDirective(CTextStore& store, QStringView name, QStringView text, int columnLimit);

// The %QVOptions keywords with their option bits, in reading and writing
// order, ended by a null keyword.
extern const CKeywordFlag g_qvOptionKeywords[];

// The bid and card spacing names, index 0 to 4 ("None", "Hair", "Thin",
// "Full", "Asis"); SpacingName is empty outside, SpacingIndex gives 2 for a
// text that is not exactly one of them.
QString SpacingName(int index);
int SpacingIndex(QStringView name);

// Reads one directive line for the PBN reader in the given mode: name is the
// directive's name, rest what follows it up to the end of the line. Applies
// the directive to the document, records what the end of the read needs in
// the state and reports parse errors. Returns false when the name is none of
// the program's directives, a line the reader may keep as it stands.
bool ReadHeaderDirective(CQuorvelDoc& doc, QStringView name, QStringView rest, int mode, CPBNReaderState& state);
