// folded_text.h -- texts under the one case rule (formats/ansi_case.h):
// folded copies, comparison, and hashing for containers of names.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "formats/ansi_case.h"

namespace ansi {

inline std::string Folded(std::string_view text) {
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), FoldCase);
    return folded;
}

inline bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && SameFolded(a.data(), b.data(), a.size());
}

struct FoldedHash {
    std::size_t operator()(std::string_view text) const {
        std::size_t h = 14695981039346656037ull;
        for (char c : text)
            h = (h ^ static_cast<unsigned char>(FoldCase(c))) * 1099511628211ull;
        return h;
    }
};

struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const { return SameText(a, b); }
};

} // namespace ansi
