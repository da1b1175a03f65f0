// page_range.h -- the pages of a mapped image that a copy out of it is done
// with, for both platforms' hmemcpy. The payload is read front to back, so
// the page a copy starts in was read up to there before; the page it ends in
// is read on by the next copy.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace pages {

struct Range {
    std::uintptr_t from = 0, to = 0; // page-aligned, [from, to)
    bool empty() const { return to <= from; }
    std::size_t size() const { return empty() ? 0 : to - from; }
};

// The whole pages from the one holding `at` up to the one holding
// `at + count`, not counting that one; nothing unless the copy lies wholly in
// [begin, end), so no page outside the image is ever named. `page` is a
// power of two.
constexpr Range FinishedPages(std::uintptr_t at, std::size_t count, std::uintptr_t begin,
                              std::uintptr_t end, std::uintptr_t page) {
    if (begin >= end || at < begin || at >= end || count > end - at)
        return {};
    std::uintptr_t first = (begin + page - 1) & ~(page - 1); // the image's first whole page
    Range range{std::max(first, at & ~(page - 1)), (at + count) & ~(page - 1)};
    return range.empty() ? Range{} : range;
}

} // namespace pages
