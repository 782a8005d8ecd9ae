/*
 * Three overloads narrow down to one search: the first fetches the translation, the second its
 * notrump phrase, and the last tests the characters around the word.
 */
#include "view/SuitTokens.h"

#include "model/Translate.h"

int FindNotrumpToken(QStringView text, int position)
{
    return FindNotrumpToken(text, position, CTranslate::GetTranslate());
}

int FindNotrumpToken(QStringView text, int position, const CTranslate& translate)
{
    const QString word = translate.GetPhrase(CTranslate::PHRASE_NOTRUMP);
    return FindNotrumpToken(text, position, QStringView(word));
}

int FindNotrumpToken(QStringView text, int position, QStringView word)
{
    if (word.isEmpty())
        word = u"NT";
    qsizetype offset = 0;
    if (position >= 0) {
        if (position >= text.size() || !text.sliced(position).startsWith(word))
            return -1;
        offset = position;
    } else {
        offset = text.indexOf(word);
        if (offset < 0)
            return -1;
    }
    // A word at the very start has no room for a level digit, and text[before] below would be out
    // of range.
    if (offset == 0)
        return -1;
    const qsizetype after = offset + word.size();
    if (after < text.size() && text[after].isLetterOrNumber())
        return -1;
    qsizetype before = offset - 1;
    // In "3 NT" offset is 2, so before steps from the blank at 1 to the digit at 0.
    if (text[before] == u' ') {
        if (offset == 1)
            return -1;
        --before;
    }
    const QChar level = text[before];
    if (level < u'0' || level > u'7')
        return -1;
    // Rejects "13NT", where the 3 is only the tail of a longer number.
    if (before > 0 && text[before - 1].isLetterOrNumber())
        return -1;
    return position >= 0 ? 0 : static_cast<int>(offset);
}
