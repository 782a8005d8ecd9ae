#pragma once
// Character tests shared by the parsers of directive and option texts.

#include <QtCore/QChar>
#include <QtCore/QStringView>

// A blank between words: space or tab.
inline bool IsBlank(QChar ch)
{
    return ch == u' ' || ch == u'\t';
}

// An ASCII decimal digit (QChar::isDigit also takes other scripts' digits).
inline bool IsDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

// The value of a hexadecimal digit, -1 for any other character.
inline int HexDigit(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Moves pos past blanks.
inline void SkipBlanks(QStringView text, qsizetype& pos)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
}
