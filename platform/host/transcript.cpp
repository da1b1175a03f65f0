// transcript.cpp -- the event lines of WIN16_TRANSCRIPT.
#include "platform/host/transcript.h"

namespace host {

// Records events as lines, in memory and, if a file is set, in that file too. Quote keeps any text
// on one line of printable ASCII by escaping the rest.
std::string Quote(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string quoted = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '\r': quoted += "\\r"; break;
        case '\n': quoted += "\\n"; break;
        case '\t': quoted += "\\t"; break;
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        default:
            if (c < 0x20 || c > 0x7E) {
                quoted += "\\x";
                // Always two digits, high half first: 0xE9 becomes \xE9.
                quoted += hex[c >> 4];
                quoted += hex[c & 15];
            } else {
                quoted += static_cast<char>(c);
            }
        }
    }
    quoted += '"';
    return quoted;
}

void Transcript::event(std::string line) {
    if (out) {
        std::fputs(line.c_str(), out);
        std::fputc('\n', out);
        std::fflush(out); // a killed installer still leaves what it showed
    }
    // Comes last, since the move empties the line that fputs needs.
    lines.push_back(std::move(line));
}

void Transcript::close() {
    // A stream that isn't owned is only let go. Later events still reach lines.
    if (out && owns_out)
        std::fclose(out);
    out = nullptr;
    owns_out = false;
}

} // namespace host
