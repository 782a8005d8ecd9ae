#include "editing/NewBoardNumber.h"

#include <algorithm>
#include <climits>

int ReadIntegerText(QStringView text)
{
    qsizetype pos = 0;
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    long long number = 0;
    for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos)
        number = std::min<long long>(number * 10 + (text[pos].unicode() - u'0'), INT_MAX);
    return static_cast<int>(negative ? -number : number);
}

namespace {

bool IsDealt(const std::vector<std::uint16_t>& dealt, int number)
{
    return number >= 0 && number <= 0xFFFF && std::binary_search(dealt.begin(), dealt.end(), std::uint16_t(number));
}

} // namespace

int SuggestNewBoardNumber(const std::vector<std::uint16_t>& dealt, int own, int stored, int target)
{
    // The board being edited is skipped wherever the walk meets it, not only
    // at its start: a run of dealt numbers may end right at it.
    if (target > stored) {
        int number = target;
        while (number < kMaxNewBoardNumber && (number == own || IsDealt(dealt, number)))
            ++number;
        return number;
    }
    int number = target;
    while (number > 0 && (number == own || IsDealt(dealt, number)))
        --number;
    return number > 0 ? number : stored;
}

int FirstFreeBoardNumber(const std::vector<std::uint16_t>& dealt, int board)
{
    int number = std::clamp(board, 0, kMaxNewBoardNumber - 1) + 1;
    while (number < kMaxNewBoardNumber && IsDealt(dealt, number))
        ++number;
    return number;
}
