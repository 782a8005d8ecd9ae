#include "editing/NewBoardNumber.h"

#include <algorithm>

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
