#include "platform/WordOrder.h"

#include <QtCore/QChar>

#include <algorithm>
#include <array>
#include <memory>

const char16_t* WordFoldTable()
{
    // Made once: sorting and prefix search fold units by the hundred
    // thousand.
    static const std::unique_ptr<std::array<char16_t, 0x10000>> table = [] {
        auto t = std::make_unique<std::array<char16_t, 0x10000>>();
        for (char32_t c = 0; c < 0x10000; ++c)
            (*t)[c] = QChar::isSurrogate(c) ? static_cast<char16_t>(c) : static_cast<char16_t>(QChar::toLower(c));
        return t;
    }();
    return table->data();
}

bool WordSortsBefore(const char16_t* a, std::size_t na, const char16_t* b, std::size_t nb)
{
    const char16_t* fold = WordFoldTable();
    const std::size_t n = std::min(na, nb);
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t fa = fold[a[i]];
        const char16_t fb = fold[b[i]];
        if (fa != fb)
            return fa < fb;
    }
    if (na != nb)
        return na < nb;
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return a[i] > b[i];
    }
    return false;
}
