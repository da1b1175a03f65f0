// transcript.h -- one line per event a person would have seen (WIN16_TRANSCRIPT).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "formats/script.h"

namespace emu {

struct Transcript {
    std::FILE *out = nullptr; // null: only kept in memory
    bool owns_out = false;
    std::vector<std::string> lines; // every event, for tests

    void event(std::string line);
    void close();
};

// A text in double quotes with C escapes, as formats/ defines it for every
// program that writes or reads a transcript.
using formats::Quote;

} // namespace emu
