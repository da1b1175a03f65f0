// transcript.h -- one line per event a person would have seen (WIN16_TRANSCRIPT).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct Transcript {
    std::FILE *out = nullptr; // null: only kept in memory
    bool owns_out = false;
    std::vector<std::string> lines; // every event, for tests

    void event(std::string line);
    void close();
};

// A text in double quotes with C escapes: \r \n \t \" \\ and \xNN for the rest
// below 0x20 or above 0x7E.
std::string Quote(std::string_view text);

} // namespace host
