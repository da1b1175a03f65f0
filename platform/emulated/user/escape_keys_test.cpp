// escape_keys_test.cpp -- what the terminals send, decoded or swallowed whole.
#include "platform/emulated/user/escape_keys.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

using emu::DecodeEscape;
using emu::EscapeInput;
using Kind = EscapeInput::Kind;
using Key = formats::Key;

struct Decoded {
    EscapeInput input;
    std::string left; // what the decoder did not read
};

// The bytes after the Esc, as the terminal sends them all at once.
Decoded Decode(const std::string &bytes) {
    std::deque<char> queue(bytes.begin(), bytes.end());
    EscapeInput in = DecodeEscape([&]() -> std::optional<int> {
        if (queue.empty())
            return std::nullopt;
        int c = static_cast<unsigned char>(queue.front());
        queue.pop_front();
        return c;
    });
    return {in, std::string(queue.begin(), queue.end())};
}

TEST(EscapeKeys, EveryTerminalsEditingAndCursorKeysAreDecoded) {
    const std::pair<const char *, Key> cases[] = {
        // Home and End: VT220 (tmux, screen, the Linux console), rxvt, xterm, xterm's application
        // mode.
        {"[1~", Key::Home},   {"[7~", Key::Home},   {"[H", Key::Home},      {"OH", Key::Home},
        {"[4~", Key::End},    {"[8~", Key::End},    {"[F", Key::End},       {"OF", Key::End},
        {"[3~", Key::Delete}, {"[5~", Key::PageUp}, {"[6~", Key::PageDown}, {"[A", Key::Up},
        {"OB", Key::Down},    {"[C", Key::Right},   {"OD", Key::Left},      {"[Z", Key::ShiftTab},
        {"[1;5D", Key::Left}, {"[1;2H", Key::Home}, {"[3;5~", Key::Delete}, {"O5A", Key::Up},
        {"OM", Key::Enter},
    };
    for (const auto &[bytes, key] : cases) {
        SCOPED_TRACE(bytes);
        Decoded d = Decode(bytes);
        EXPECT_EQ(d.input.kind, Kind::Key);
        EXPECT_EQ(d.input.key, key);
        EXPECT_EQ(d.left, "");
    }
}

TEST(EscapeKeys, F4IsCloseAndOtherSequencesAreSwallowedWhole) {
    const std::pair<const char *, Kind> cases[] = {
        {"OS", Kind::Close},       {"[14~", Kind::Close},       {"[[D", Kind::Close},
        {"[1;3S", Kind::Close},    {"[15~", Kind::Nothing},     {"[[E", Kind::Nothing},
        {"[2~", Kind::Nothing},    {"OP", Kind::Nothing},       {"[1;2P", Kind::Nothing},
        {"[200~", Kind::Nothing},  {"[27;5;9~", Kind::Nothing}, {"[97;5u", Kind::Nothing},
        {"[?1;2c", Kind::Nothing}, {"x", Kind::Nothing}, // Alt+x
    };
    for (const auto &[bytes, kind] : cases) {
        SCOPED_TRACE(bytes);
        Decoded d = Decode(bytes);
        EXPECT_EQ(d.input.kind, kind);
        EXPECT_EQ(d.left, "");
    }
}

TEST(EscapeKeys, EscAloneIsEscapeAndASequenceEndsAtWhatCannotBeInIt) {
    EXPECT_EQ(Decode("").input.kind, Kind::Key);
    EXPECT_EQ(Decode("").input.key, Key::Escape);
    // A cut sequence is dropped, not typed; a control character ends it
    // (and is itself dropped: it came with the sequence).
    EXPECT_EQ(Decode("[1").input.kind, Kind::Nothing);
    Decoded cut = Decode("[1\tab");
    EXPECT_EQ(cut.input.kind, Kind::Nothing);
    EXPECT_EQ(cut.left, "ab");
}

TEST(EscapeKeys, MouseReportsInBothEncodings) {
    struct Case {
        std::string bytes;
        Kind kind;
        int column, row, wheel;
    };
    const Case cases[] = {
        {"[<0;10;5M", Kind::Click, 9, 4, 0},   // SGR press
        {"[<0;10;5m", Kind::Nothing, 0, 0, 0}, // its release
        {"[<64;3;4M", Kind::Wheel, 2, 3, -3},
        {"[<65;3;4M", Kind::Wheel, 2, 3, 3},
        {"[<32;3;4M", Kind::Nothing, 0, 0, 0}, // motion
        {"[<2;3;4M", Kind::Nothing, 0, 0, 0},  // the right button
        {std::string("[M") + char(32) + char(33 + 9) + char(33 + 4), Kind::Click, 9, 4, 0},
        {std::string("[M") + char(35) + char(33 + 9) + char(33 + 4), Kind::Nothing, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        Decoded d = Decode(c.bytes);
        EXPECT_EQ(d.input.kind, c.kind);
        EXPECT_EQ(d.left, "");
        if (c.kind != Kind::Nothing) {
            EXPECT_EQ(d.input.column, c.column);
            EXPECT_EQ(d.input.row, c.row);
            EXPECT_EQ(d.input.wheel, c.wheel);
        }
    }
}

} // namespace
