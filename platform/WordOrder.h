#pragma once
// The order of the spelling dictionary's words for prefix search (Complete
// Word): case-insensitive, by the lower-case form of each UTF-16 unit, a
// word before the longer words it begins; of two words that differ only in
// case, the one with the higher unit at the first difference (the
// lower-case one) first. The build writes the dictionary archive in this
// order, so that loading it needs no sort.

#include <cstddef>

// The lower-case form of one UTF-16 unit (surrogates stay as they are).
const char16_t* WordFoldTable();
inline char16_t FoldWordChar(char16_t ch)
{
    return WordFoldTable()[ch];
}

// Whether word a comes before word b.
bool WordSortsBefore(const char16_t* a, std::size_t na, const char16_t* b, std::size_t nb);
