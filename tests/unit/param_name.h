// param_name.h -- a test name for a parameterised case made from the text it
// is about, so that `ctest -R` can pick a case by what it tests.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace test_names {

// Letters and digits of `text`, every other run of characters one '_', then
// the case's index (two cases may differ only in what is dropped).
inline std::string FromText(std::string_view text, std::size_t index) {
    std::string name;
    for (unsigned char c : text) {
        if (std::isalnum(c))
            name += static_cast<char>(c);
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    if (!name.empty() && name.back() != '_')
        name += '_';
    return (name.empty() ? std::string("Empty_") : name) + std::to_string(index);
}

} // namespace test_names
