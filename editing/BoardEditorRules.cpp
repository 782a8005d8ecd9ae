#include "editing/BoardEditorRules.h"

#include "model/TextHelpers.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace BoardEditorRules {

namespace {

// Digits from pos on as a number, saturating; pos moves past them.
std::int64_t ReadDigits(QStringView text, qsizetype& pos)
{
    std::int64_t value = 0;
    while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128) {
        value = std::min<std::int64_t>(value * 10 + (text[pos].unicode() - u'0'), INT_MAX);
        ++pos;
    }
    return value;
}

bool IsAsciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

} // namespace

int SaturatingIncrement(int n)
{
    return n == INT_MAX ? n : n + 1;
}

int FirstNumber(QStringView text)
{
    qsizetype pos = 0;
    while (pos < text.size() && !IsAsciiDigit(text[pos]))
        ++pos;
    return static_cast<int>(ReadDigits(text, pos));
}

CDealerVul AutoDealerVul(std::int64_t board)
{
    // In 64 bits: b + (b + 3) / 4 of the largest board number does not fit an int.
    CDealerVul result;
    if (board <= 0)
        return result;
    result.dealer = static_cast<int>((board - 1) % 4);
    result.vulnerability = static_cast<int>((board + (board + 3) / 4 + 2) % 4);
    return result;
}

int BoardNumberFromLabel(const QString& label)
{
    // "B.7 p.2": the board before the page; any other label its leading number.
    qsizetype pos = 2;
    int number = 0;
    if (label.startsWith(u"B.") && ReadLeadingNumber(label, pos, number))
        return number;
    return LeadingNumber(label);
}

int ProposeBoardNumber(int previous, bool partialDealOfUser)
{
    if (partialDealOfUser && previous != 0)
        return previous;
    return SaturatingIncrement(previous);
}

int ParseScoreValue(QStringView text, bool declarerEastWest)
{
    // Leading numbers stay within -INT_MAX..INT_MAX, so negating cannot overflow.
    const QStringView side = text.left(2);
    if (side.compare(u"ns", Qt::CaseInsensitive) == 0)
        return LeadingNumber(text.mid(2));
    if (side.compare(u"ew", Qt::CaseInsensitive) == 0)
        return -LeadingNumber(text.mid(2));
    const int value = LeadingNumber(text);
    return declarerEastWest ? -value : value;
}

QString SeparateNoteReferences(const QString& text)
{
    QString result;
    result.reserve(text.size() + 8);
    bool inReference = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'{') {
            // Comments are the user's own text: left as typed.
            result += QStringView(text).mid(i);
            break;
        }
        if (ch.isSpace()) {
            inReference = false;
        } else if (ch == u'=' && !inReference) {
            inReference = true;
            if (!result.isEmpty() && !result.back().isSpace())
                result += u' ';
        }
        result += ch;
    }
    return result;
}

void CompleteSuits(QString& hand)
{
    // A full hand is 16 characters; only dots are added, and never a fourth.
    if (hand.size() >= 16)
        return;
    while (hand.count(u'.') < 3)
        hand += u'.';
}

} // namespace BoardEditorRules
