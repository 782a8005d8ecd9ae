#pragma once
// Finding the notrump word in a bid, contract or score text, shared by the
// board renderers and the XHTML writer.

#include <QtCore/QStringView>

class CTranslate;

// The offset of the notrump word (the translated notrump phrase, or "NT")
// in a text: with a position (>= 0) the text there must begin with the word
// and the result is 0; without one (-1) the first occurrence counts and its
// offset from the start is returned. The word counts only after a level
// digit 0-7 (optionally followed by one blank) that starts the text or
// follows a character that is neither letter nor digit, and when no letter
// or digit follows it. -1 when it does not count, is absent, or the
// position lies outside the text.
int FindNotrumpToken(QStringView text, int position);
int FindNotrumpToken(QStringView text, int position, const CTranslate& translate);
// The same with the word given (empty: "NT"), for callers that look for it
// in many texts while the translation stays as it is.
int FindNotrumpToken(QStringView text, int position, QStringView word);
