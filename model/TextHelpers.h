#pragma once
// Small stateless text functions shared across the program: the three forms of
// a suit inside text (the escapes \S \H \D \C of stored text, the Unicode suit
// symbols of edited text, the Symbol-font codes used for drawing), escaping of
// PBN tag values, the one-line form of multi-line texts, PBN dates and
// blank-separated keyword lists.

#include <QtCore/QString>
#include <QtCore/QStringView>
#include <cstdint>

// Suit characters by suit 0-3 (spades, hearts, diamonds, clubs).
inline constexpr char16_t kSuitSymbols[4] = {u'\u2660', u'\u2665', u'\u2666', u'\u2663'};
inline constexpr char16_t kSuitSymbolFontCodes[4] = {0xAA, 0xA9, 0xA8, 0xA7};

// For a suit letter (either case) sets symbol to the suit's Symbol-font code
// and letter to the upper-case letter and returns true; for any other
// character sets both to the character itself and returns false.
bool SuitLetterToSymbol(QChar ch, QChar& symbol, QChar& letter);

// Stored text to edited text: \S \H \D \C (either case) become the suit
// symbols; any other backslash is dropped and the character after it kept.
QString SuitEscapesToSymbols(QStringView text);
// Edited text to stored text: suit symbols become \S \H \D \C; with
// escapeSpecials every backslash, '}' and '<' gets a backslash before it.
QString SuitSymbolsToEscapes(QStringView text, bool escapeSpecials);

// Multi-line texts stored on one line: CR LF <-> backslash 'n'.
void CrLfToEscape(QString& text);
void EscapeToCrLf(QString& text);
// Appends CR LF unless the text is empty or already ends with it.
void EnsureTrailingCrLf(QString& text);

// A backslash before every double quote and every backslash.
QString EscapeQuoted(QStringView text);
// Drops every unescaped backslash, keeping the character after it.
QString UnescapeBackslashes(QStringView text);
// A tag value made ready to be written between double quotes. Existing
// backslash escapes are kept (suit escapes written upper case); double quotes
// are escaped; every line break (CR LF, lone CR, lone LF) becomes backslash
// 'n'; a backslash that would be left unpaired is doubled, so the written
// value never holds a raw line break or escapes its closing quote.
QString EscapeTagValue(QStringView text);
// A tag value as read from a file: backslash-quote gives a double quote, with
// convertNewlines backslash 'n' gives CR LF, every other pair is kept whole
// and a trailing backslash is dropped.
QString UnescapeTagValue(QStringView text, bool convertNewlines);

// A PBN date "year.month.day" (leading '#' skipped) as seconds since 1970 at
// local midnight; an unknown date ("????.??.??", "0") gives 0. Returns false
// for a date that is not valid, leaving time unchanged.
bool ParseDate(std::int64_t& time, QStringView text);

// The leading number of a text as "%d" reads it: optional blanks and sign,
// then digits, from pos on (pos ends after them). False when no digit
// follows; a value past the int range is clamped rather than overflowing.
bool ReadLeadingNumber(QStringView text, qsizetype& pos, int& value);
// The leading number of a text, 0 when there is none.
int LeadingNumber(QStringView text);

// One entry of a keyword table; a null keyword ends the table.
struct CKeywordFlag {
    const char* keyword;
    unsigned flags;
};

// ORs into flags the bits of every blank-separated word of text found in the
// table (exact, case-sensitive). Returns false when a word is not in the table
// or does not fit the ANSI code page; the other words are still applied.
bool ParseKeywordFlags(unsigned& flags, QStringView text, const CKeywordFlag* table);
