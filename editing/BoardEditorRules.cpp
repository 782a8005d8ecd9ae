#include "editing/BoardEditorRules.h"

#include <algorithm>
#include <climits>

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

// A signed number at the start of the text after blanks ("-100", "+50"),
// saturating; 0 when none.
std::int64_t LeadingNumber(QStringView text)
{
    qsizetype pos = 0;
    while (pos < text.size() && text[pos].isSpace())
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    if (pos >= text.size() || !IsAsciiDigit(text[pos]))
        return 0;
    const std::int64_t value = ReadDigits(text, pos);
    return negative ? -value : value;
}

int Clamp(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN + 1, INT_MAX));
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
    if (label.startsWith(u"B.")) {
        qsizetype pos = 2;
        if (pos < label.size() && IsAsciiDigit(label[pos]))
            return static_cast<int>(ReadDigits(label, pos));
    }
    qsizetype pos = 0;
    while (pos < label.size() && label[pos].isSpace())
        ++pos;
    if (pos < label.size() && IsAsciiDigit(label[pos]))
        return static_cast<int>(ReadDigits(label, pos));
    return 0;
}

int ProposeBoardNumber(int previous, bool partialDealOfUser)
{
    if (partialDealOfUser && previous != 0)
        return previous;
    return SaturatingIncrement(previous);
}

int SuggestNewBoardNumber(const std::vector<std::uint16_t>& taken, int target, int stored, int own, int maximum)
{
    auto isTaken = [&](int n) {
        return n == own || std::binary_search(taken.begin(), taken.end(), n, [](auto a, auto b) {
                   return static_cast<int>(a) < static_cast<int>(b);
               });
    };
    const int step = target > stored ? 1 : -1;
    std::int64_t n = target;
    while (n >= 1 && n <= maximum && isTaken(static_cast<int>(n)))
        n += step;
    return n >= 1 && n <= maximum ? static_cast<int>(n) : stored;
}

int ParseScoreValue(QStringView text, bool declarerEastWest)
{
    const QStringView side = text.left(2);
    if (side.compare(u"ns", Qt::CaseInsensitive) == 0)
        return Clamp(LeadingNumber(text.mid(2)));
    if (side.compare(u"ew", Qt::CaseInsensitive) == 0)
        return Clamp(-LeadingNumber(text.mid(2)));
    const std::int64_t value = LeadingNumber(text);
    return Clamp(declarerEastWest ? -value : value);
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
