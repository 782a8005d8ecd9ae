#include "platform/WordOrder.h"

#include <QtCore/QChar>

#include <algorithm>
#include <array>

const char16_t* WordFoldTable()
{
    // Made once: sorting and prefix search fold units by the hundred
    // thousand. Never freed: the spelling loader may still be sorting its
    // lists when the process ends from inside the event loop (the display
    // went away), and the exit's destructors must not take the table from
    // under it.
    static const std::array<char16_t, 0x10000>* const table = [] {
        auto* t = new std::array<char16_t, 0x10000>;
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
