// transcript.cpp -- the event lines of WIN16_TRANSCRIPT.
#include "platform/emulated/transcript.h"

namespace emu {

void Transcript::event(std::string line) {
    if (out) {
        std::fputs(line.c_str(), out);
        std::fputc('\n', out);
        std::fflush(out); // a killed installer still leaves what it showed
    }
    lines.push_back(std::move(line));
}

void Transcript::close() {
    if (out && owns_out)
        std::fclose(out);
    out = nullptr;
    owns_out = false;
}

} // namespace emu
