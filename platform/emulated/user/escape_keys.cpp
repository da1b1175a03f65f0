// escape_keys.cpp -- decoding the terminals' escape sequences.
#include "platform/emulated/user/escape_keys.h"

#include <string>
#include <vector>

namespace emu {

namespace {

using Key = formats::Key;
using Kind = EscapeInput::Kind;

constexpr int kMaxSequence = 32; // no key sends more; a longer one is read no further

EscapeInput KeyInput(Key key) {
    EscapeInput in;
    in.kind = Kind::Key;
    in.key = key;
    return in;
}

EscapeInput CloseInput() {
    EscapeInput in;
    in.kind = Kind::Close;
    return in;
}

// A mouse report: button code b (its low two bits the button, 64 and up the
// wheel, 32 motion), at the 1-based cell x, y; `press` false for a release.
EscapeInput MouseInput(int b, int x, int y, bool press) {
    EscapeInput in;
    in.column = x - 1;
    in.row = y - 1;
    if (b & 32) // motion
        return EscapeInput{};
    if (b & 64) {
        if (!press)
            return EscapeInput{};
        in.kind = Kind::Wheel;
        in.wheel = (b & 1) ? 3 : -3;
        return in;
    }
    if (press && (b & 3) == 0) {
        in.kind = Kind::Click;
        return in;
    }
    return EscapeInput{};
}

// The letter of a cursor key or F1 to F4, as CSI and SS3 both end in it.
EscapeInput FinalLetter(int final) {
    switch (final) {
    case 'A':
        return KeyInput(Key::Up);
    case 'B':
        return KeyInput(Key::Down);
    case 'C':
        return KeyInput(Key::Right);
    case 'D':
        return KeyInput(Key::Left);
    case 'H':
        return KeyInput(Key::Home);
    case 'F':
        return KeyInput(Key::End);
    case 'Z':
        return KeyInput(Key::ShiftTab);
    case 'M': // SS3 M: the keypad's Enter
        return KeyInput(Key::Enter);
    case 'S': // F4, with or without modifiers (Alt+F4 is CSI 1;3S)
        return CloseInput();
    default:
        return EscapeInput{};
    }
}

// CSI number ~: the editing keys and the function keys, as VT220s number them.
EscapeInput Tilde(int number) {
    switch (number) {
    case 1:
    case 7:
        return KeyInput(Key::Home);
    case 4:
    case 8:
        return KeyInput(Key::End);
    case 3:
        return KeyInput(Key::Delete);
    case 5:
        return KeyInput(Key::PageUp);
    case 6:
        return KeyInput(Key::PageDown);
    case 14: // F4
        return CloseInput();
    default: // Insert, the other function keys, bracketed paste's marks
        return EscapeInput{};
    }
}

std::vector<int> Numbers(const std::string &parameters) {
    std::vector<int> numbers{0};
    for (char c : parameters) {
        if (c >= '0' && c <= '9') {
            if (numbers.back() < 100000)
                numbers.back() = numbers.back() * 10 + (c - '0');
        } else if (c == ';' || c == ':') {
            numbers.push_back(0);
        }
    }
    return numbers;
}

EscapeInput Csi(const std::function<std::optional<int>()> &next) {
    std::optional<int> c = next();
    if (!c)
        return EscapeInput{};
    if (*c == '[') { // the Linux console's F1 to F5: Esc [ [ A to E
        std::optional<int> letter = next();
        return letter && *letter == 'D' ? CloseInput() : EscapeInput{};
    }
    if (*c == 'M') { // X10 mouse: three bytes, each 32 more than its value
        std::optional<int> b = next(), x = next(), y = next();
        if (!b || !x || !y)
            return EscapeInput{};
        return MouseInput(*b - 32, *x - 32, *y - 32, ((*b - 32) & 3) != 3);
    }
    std::string parameters;
    for (int read = 0; read < kMaxSequence; ++read) {
        if (*c >= 0x40 && *c <= 0x7E) {
            std::vector<int> n = Numbers(parameters);
            if (!parameters.empty() && parameters[0] == '<') { // SGR mouse: b;x;y M or m
                if (n.size() < 3 || (*c != 'M' && *c != 'm'))
                    return EscapeInput{};
                return MouseInput(n[0], n[1], n[2], *c == 'M');
            }
            if (*c == '~')
                return Tilde(n[0]);
            return FinalLetter(*c);
        }
        if (*c < 0x20 || *c > 0x7E) // not part of a sequence: it ends there
            return EscapeInput{};
        parameters += static_cast<char>(*c);
        c = next();
        if (!c)
            return EscapeInput{};
    }
    return EscapeInput{};
}

EscapeInput Ss3(const std::function<std::optional<int>()> &next) {
    std::optional<int> c = next();
    // Some terminals put a modifier's digit before the letter: Esc O 5 A.
    for (int read = 0; c && *c >= '0' && *c <= '9' && read < kMaxSequence; ++read)
        c = next();
    return c ? FinalLetter(*c) : EscapeInput{};
}

} // namespace

EscapeInput DecodeEscape(const std::function<std::optional<int>()> &next) {
    std::optional<int> c = next();
    if (!c)
        return KeyInput(Key::Escape);
    if (*c == '[')
        return Csi(next);
    if (*c == 'O')
        return Ss3(next);
    return EscapeInput{}; // Alt and a character: nothing here takes it
}

} // namespace emu
