// escape_keys.h -- the escape sequences terminals send for their keys and
// mouse, read byte by byte after the Esc that starts them: what the
// terminal front end gets from ncurses when the terminal's description
// (TERM) does not know the sequence, as with TERM=xterm-256color inside
// tmux or screen, or on the Linux console.
//
// Every sequence is taken whole, whether it means something here or not, so
// that none of its bytes are typed as text: CSI (Esc [ parameters final),
// SS3 (Esc O final), the Linux console's function keys (Esc [ [ letter) and
// the X10 and SGR mouse reports. Esc alone is Escape; Esc and another
// character (Alt+character) means nothing here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "formats/script.h"

namespace emu {

struct EscapeInput {
    enum class Kind : std::uint8_t { Nothing, Key, Close, Click, Wheel };
    Kind kind = Kind::Nothing;
    formats::Key key = formats::Key::Escape;
    int column = 0, row = 0; // a click or a turn of the wheel: the screen cell, from 0
    int wheel = 0;           // lines: negative up, positive down
};

// `next` gives the next byte of the sequence, or nothing when none comes in
// time; the Esc itself has been read.
EscapeInput DecodeEscape(const std::function<std::optional<int>()> &next);

} // namespace emu
