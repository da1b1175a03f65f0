// terminal_frontend.cpp -- the full-screen front end on ncurses: shows the
// modal stack as screen.cpp lays it out and turns keys and mouse clicks
// into the user's actions.
//
// Keys: Tab and Shift+Tab, the arrows, Space, Enter, Esc, the editing keys
// (Home, End, Backspace, Delete), Page Up and Down; Alt+F4 or F4 choose
// Close on the system menu; Ctrl+L draws the screen anew. A click on the
// "[-]" box is Close too. On the notice of a screen too small for the
// window, Esc and Close still reach the window. Without colours (or with NO_COLOR set) the look
// is monochrome: the title bar, the help line and inverted cells in reverse
// video, edit fields underlined, the focus bold and underlined.
//
// The terminal's locale (LC_CTYPE from the environment) is used only while
// ncurses runs, so the installer keeps the C locale it was started with.
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <map>

#include "platform/emulated/machine.h"
#include "platform/emulated/user/controls.h"
#include "platform/emulated/user/escape_keys.h"
#include "platform/emulated/user/screen.h"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace emu {

namespace {

// While the window on top works without reading input (the copy), no key
// acts on it.
constexpr const char *kBusyHelp = "Please wait: no key works until this is done";

constexpr int kAltWaitMs = 40; // after Esc: the rest of an Alt+key
constexpr int kWheelLines = 3;

// Windows ANSI 0x80-0x9F (code page 1252) in Unicode; 0 where it has none.
constexpr wchar_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

wchar_t FromAnsi(char c, bool utf8) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F)
        return L' ';
    if (b < 0x80)
        return b;
    if (!utf8)
        return L'?';
    if (b < 0xA0)
        return kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : L'?';
    return b; // Latin-1 and code page 1252 agree from 0xA0 on
}

std::optional<char> ToAnsi(wint_t c) {
    if (c >= 0x20 && c < 0x7F)
        return static_cast<char>(c);
    if (c >= 0xA0 && c <= 0xFF)
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] && static_cast<wint_t>(kCp1252High[i]) == c)
            return static_cast<char>(0x80 + i);
    return std::nullopt;
}

wchar_t LineDrawing(Glyph g) {
    switch (g) {
    case Glyph::HLine:
        return 0x2500;
    case Glyph::VLine:
        return 0x2502;
    case Glyph::TopLeft:
        return 0x250C;
    case Glyph::TopRight:
        return 0x2510;
    case Glyph::BottomLeft:
        return 0x2514;
    case Glyph::BottomRight:
        return 0x2518;
    case Glyph::ArrowUp:
        return 0x25B2;
    case Glyph::ArrowDown:
        return 0x25BC;
    case Glyph::Shade:
        return 0x2591;
    case Glyph::Block:
        return 0x2588;
    case Glyph::None:
        break;
    }
    return L' ';
}

// The VGA palette, in the order curses numbers its colours.
constexpr COLORREF kPalette[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

int Nearest(COLORREF c) {
    auto channel = [](COLORREF v, int shift) { return static_cast<int>((v >> shift) & 0xFF); };
    int best = 0;
    long best_distance = -1;
    for (int i = 0; i < 16; ++i) {
        long d = 0;
        for (int shift : {0, 8, 16}) {
            long delta = channel(c, shift) - channel(kPalette[i], shift);
            d += delta * delta;
        }
        if (best_distance < 0 || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

// Runs ncurses in the terminal's locale, and the rest of the process in its own.
class LocaleScope {
  public:
    explicit LocaleScope(locale_t locale) : previous_(locale ? uselocale(locale) : nullptr) {}
    ~LocaleScope() {
        if (previous_)
            uselocale(previous_);
    }
    LocaleScope(const LocaleScope &) = delete;
    LocaleScope &operator=(const LocaleScope &) = delete;

  private:
    locale_t previous_;
};

Action KeyAction(Key key, const char *name) {
    Action a;
    a.verb = Action::Verb::Key;
    a.key = key;
    a.line = std::string("key ") + name;
    a.where = "the keyboard";
    return a;
}

const char *KeyName(Key key) {
    constexpr const char *kNames[] = {"Enter", "Escape",    "Tab",    "Space",  "Up",
                                      "Down",  "ShiftTab",  "Left",   "Right",  "Home",
                                      "End",   "Backspace", "Delete", "PageUp", "PageDown"};
    auto index = static_cast<std::size_t>(key);
    return index < std::size(kNames) ? kNames[index] : "?";
}

Action CloseAction() {
    Action a;
    a.verb = Action::Verb::Close;
    a.line = "close";
    a.where = "the keyboard";
    return a;
}

class TerminalFrontEnd final : public FrontEnd {
  public:
    explicit TerminalFrontEnd(User &user) : user_(user) {}
    ~TerminalFrontEnd() override {
        release();
        if (screen_) {
            LocaleScope scope(locale_);
            delscreen(screen_);
        }
        if (locale_)
            freelocale(locale_);
    }
    TerminalFrontEnd(const TerminalFrontEnd &) = delete;
    TerminalFrontEnd &operator=(const TerminalFrontEnd &) = delete;

    bool open();

    UserInput next(HWND, std::optional<std::uint32_t> wait_ms) override;
    bool failures_are_fatal() const override { return false; }
    void report(std::string_view diagnostic) override {
        notice_ = diagnostic;
        draw();
    }
    std::string_view input_name() const override { return "terminal"; }
    void show() override {
        if (busy_)
            drop_typeahead();
        busy_ = false;
        draw();
    }
    void show_busy() override {
        busy_ = true;
        draw();
    }
    void release() override {
        if (screen_ && active_) {
            LocaleScope scope(locale_);
            endwin();
            active_ = false;
        }
    }

  private:
    void draw();
    attr_t attributes(const ScreenCell &cell, short &pair);
    short pair_for(int foreground, int background);
    std::optional<Action> translate(int status, wint_t key);
    std::optional<Action> after_escape();
    std::optional<Action> mouse();
    void drop_typeahead();
    void drop_utf8_tail(int lead);
    void decode_mouse_ourselves();
    std::string help() const;

    User &user_;
    locale_t locale_ = nullptr;
    SCREEN *screen_ = nullptr;
    bool active_ = false;
    bool colour_ = false;
    bool sixteen_ = false; // white and grey can be told apart
    bool utf8_ = false;
    short next_pair_ = 1;
    std::map<std::pair<int, int>, short> pairs_;
    Screen shown_;
    std::string notice_;
    bool busy_ = false; // last drawn by work that reads no input
};

bool TerminalFrontEnd::open() {
    const char *term = std::getenv("TERM");
    if (!term || !*term)
        return false;
    locale_ = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    LocaleScope scope(locale_);
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    screen_ = newterm(term, stdout, stdin);
    if (!screen_)
        return false;
    set_term(screen_);
    active_ = true;
    // A terminal that cannot place the cursor cannot show a dialog.
    char cup[] = "cup";
    char *move = tigetstr(cup);
    if (!move || move == reinterpret_cast<char *>(-1)) {
        release();
        return false;
    }
    cbreak(); // Ctrl+C and Ctrl+Z still reach the process, which ncurses restores the screen for
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    meta(stdscr, TRUE);
    set_escdelay(25);
    // ncurses holds back an update while input waits to be read; the copy
    // reads none while it draws its bar (a mouse button's release may still
    // be waiting), and what it draws must reach the screen all the same.
    typeahead(-1);
    // Shift+Tab and Alt+F4 as xterm-like terminals send them, whatever terminfo says.
    define_key("\033[Z", KEY_BTAB);
    define_key("\033[1;3S", KEY_F(52));
    // ncurses asks the terminal for mouse reports (and takes that back at
    // endwin and on a fatal signal); the reports themselves are decoded here.
    mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
    mouseinterval(0);
    decode_mouse_ourselves();
    const char *no_colour = std::getenv("NO_COLOR");
    colour_ = has_colors() && !(no_colour && *no_colour);
    if (colour_) {
        start_color();
        use_default_colors();
        sixteen_ = COLORS >= 16;
    }
    return true;
}

short TerminalFrontEnd::pair_for(int foreground, int background) {
    auto key = std::pair{foreground, background};
    if (auto it = pairs_.find(key); it != pairs_.end())
        return it->second;
    if (next_pair_ >= COLOR_PAIRS || next_pair_ >= 0x7FFF)
        return 0;
    short pair = next_pair_++;
    init_pair(pair, static_cast<short>(foreground), static_cast<short>(background));
    pairs_.emplace(key, pair);
    return pair;
}

attr_t TerminalFrontEnd::attributes(const ScreenCell &cell, short &pair) {
    using Part = ScreenCell::Part;
    pair = 0;
    if (cell.part == Part::Desktop)
        return A_NORMAL;
    attr_t attrs = A_NORMAL;
    if (colour_) {
        COLORREF text = cell.inverted ? ~cell.text & 0xFFFFFF : cell.text;
        COLORREF background = cell.inverted ? ~cell.background & 0xFFFFFF : cell.background;
        int f = Nearest(text), b = Nearest(background);
        if (!sixteen_) {
            // Eight colours: bright text is bold; a bright background is its dark one.
            if (f >= 8) {
                attrs |= A_BOLD;
                f -= 8;
            }
            if (b >= 8)
                b = b == 8 ? 0 : b - 8;
            if (cell.part == Part::Field)
                attrs |= A_UNDERLINE; // white looks like the dialog's grey here
        }
        pair = pair_for(f, b);
        if (cell.focus)
            attrs |= A_UNDERLINE;
        return attrs;
    }
    bool reverse = cell.inverted != (cell.part == Part::ActiveTitle || cell.part == Part::HelpLine);
    if (reverse)
        attrs |= A_REVERSE;
    if (cell.part == Part::Field)
        attrs |= A_UNDERLINE;
    if (cell.focus)
        attrs |= A_BOLD | A_UNDERLINE;
    return attrs;
}

// The keys that do something in the window on top, and only those.
std::string TerminalFrontEnd::help() const {
    if (busy_)
        return kBusyHelp;
    const Window *top = user_.window(user_.top());
    if (!top)
        return {};
    const Window *focus = user_.window(top->focus);
    bool scroll = focus && focus->kind == ControlKind::Edit && IsMultiLine(*focus);
    int tab_stops = 0;
    bool button = false, default_button = false, cancel = false;
    for (HWND h : top->controls) {
        const Window *c = user_.window(h);
        if (!c || !c->visible || !c->enabled)
            continue;
        if (c->style & style::kTabStop)
            ++tab_stops;
        button |= IsButtonKind(c->kind);
        default_button |=
            c->kind == ControlKind::PushButton && (c->id == top->default_id || c == focus);
        cancel |= c->id == IDCANCEL;
    }
    std::string line;
    auto add = [&line](const char *item) {
        if (!line.empty())
            line += "  ";
        line += item;
    };
    if (tab_stops > 1)
        add("Tab/Shift+Tab move");
    if (scroll)
        add("PgUp/PgDn scroll");
    else if (button)
        add("Space press");
    if (default_button)
        add("Enter default");
    // Esc is Cancel: a message box answers it, a dialog through its Cancel button.
    if (cancel || top->message_box)
        add("Esc cancel");
    if (top->style & style::kSysMenu)
        add("F4 close");
    return line;
}

void TerminalFrontEnd::draw() {
    if (!screen_)
        return;
    LocaleScope scope(locale_);
    if (!active_) {
        // Back from release(): whatever was written meanwhile is painted over.
        clearok(curscr, TRUE);
        active_ = true;
    }
    Screen s = ComposeScreen(user_, COLS, LINES, notice_.empty() ? help() : notice_);
    for (int row = 0; row < s.rows; ++row)
        for (int column = 0; column < s.columns; ++column) {
            const ScreenCell &cell = *s.at(column, row);
            short pair = 0;
            attr_t attrs = attributes(cell, pair);
            wchar_t text[2] = {cell.glyph != Glyph::None && utf8_ ? LineDrawing(cell.glyph)
                                                                  : FromAnsi(cell.ch, utf8_),
                               0};
            cchar_t c;
            setcchar(&c, text, attrs, pair, nullptr);
            mvwadd_wch(stdscr, row, column, &c); // the last cell cannot advance: not an error
        }
    if (s.cursor) {
        curs_set(1);
        wmove(stdscr, s.cursor->second, s.cursor->first);
    } else {
        curs_set(0);
    }
    wnoutrefresh(stdscr);
    doupdate();
    shown_ = std::move(s);
}

// ncurses' own decoding of mouse reports keeps the state of the buttons
// across reports: an X10 release carries no button, and once one was thrown
// away (input dropped after the copy) the next press was taken for a drag.
// With the reports' sequence out of ncurses' key table they come through as
// bytes after an Esc, and DecodeEscape takes each report on its own. ncurses
// puts the sequence back whenever it turns reporting on again (after endwin),
// so this is done before every read.
void TerminalFrontEnd::decode_mouse_ourselves() {
    keyok(KEY_MOUSE, FALSE);
}

// Drops whatever was typed or clicked while the window on top read no input:
// it was meant for a screen that is gone, not for the one about to be drawn.
// With the mouse decoded here, nothing is lost but those keys and reports.
void TerminalFrontEnd::drop_typeahead() {
    if (!screen_ || !active_)
        return;
    LocaleScope scope(locale_);
    flushinp();
}

// The continuation bytes of the UTF-8 character `lead` starts, read as
// bytes: left for wget_wch, they would be no character, and it would read on
// in search of one.
void TerminalFrontEnd::drop_utf8_tail(int lead) {
    int tail = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    for (int i = 0; i < tail; ++i) {
        int byte = wgetch(stdscr);
        if (byte == ERR)
            return;
        if (byte < 0x80 || byte > 0xBF) { // not part of it: a key of its own
            ungetch(byte);
            return;
        }
    }
}

std::optional<Action> TerminalFrontEnd::after_escape() {
    // What follows an Esc at once belongs to it: a key's sequence that the
    // terminal's description does not know, a mouse report, or Alt and a key.
    // Bytes, not characters: an X10 report's coordinates past column 94 are
    // bytes of 0x80 and more, which are no UTF-8.
    wtimeout(stdscr, kAltWaitMs);
    int key = wgetch(stdscr);
    if (key >= KEY_MIN) // Esc and F4 at once is how many terminals send Alt+F4
        return key == KEY_F(4) ? std::optional(CloseAction()) : std::nullopt;
    bool first = true;
    auto next = [&]() -> std::optional<int> {
        if (!first) {
            key = wgetch(stdscr);
            if (key >= KEY_MIN) { // a key of its own: the sequence ended before it
                ungetch(key);
                key = ERR;
            }
        }
        first = false;
        if (key == ERR)
            return std::nullopt;
        return key;
    };
    EscapeInput in = DecodeEscape(next);
    if (in.kind == EscapeInput::Kind::Nothing && key >= 0xC0 && key < 0xF8)
        drop_utf8_tail(key); // Alt and a character past ASCII: the rest of it goes too
    switch (in.kind) {
    case EscapeInput::Kind::Key:
        return KeyAction(in.key, KeyName(in.key));
    case EscapeInput::Kind::Close:
        return CloseAction();
    case EscapeInput::Kind::Click:
        return MouseAction(shown_, in.column, in.row);
    case EscapeInput::Kind::Wheel:
        return MouseAction(shown_, in.column, in.row, in.wheel);
    case EscapeInput::Kind::Nothing:
        break;
    }
    return std::nullopt;
}

// A mouse that ncurses reads itself, not through the terminal (gpm on the
// Linux console).
std::optional<Action> TerminalFrontEnd::mouse() {
    MEVENT event;
    if (getmouse(&event) != OK)
        return std::nullopt;
    if (event.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED))
        return MouseAction(shown_, event.x, event.y);
    if (event.bstate & BUTTON4_PRESSED)
        return MouseAction(shown_, event.x, event.y, -kWheelLines);
    if (event.bstate & BUTTON5_PRESSED)
        return MouseAction(shown_, event.x, event.y, kWheelLines);
    return std::nullopt;
}

std::optional<Action> TerminalFrontEnd::translate(int status, wint_t key) {
    if (status == KEY_CODE_YES) {
        switch (key) {
        case KEY_RESIZE:
            return std::nullopt; // drawn anew at the next turn
        case KEY_MOUSE:
            return mouse();
        case KEY_BTAB:
            return KeyAction(Key::ShiftTab, "ShiftTab");
        case KEY_UP:
            return KeyAction(Key::Up, "Up");
        case KEY_DOWN:
            return KeyAction(Key::Down, "Down");
        case KEY_LEFT:
            return KeyAction(Key::Left, "Left");
        case KEY_RIGHT:
            return KeyAction(Key::Right, "Right");
        case KEY_HOME:
        case KEY_FIND:
        case KEY_A1:
            return KeyAction(Key::Home, "Home");
        case KEY_END:
        case KEY_SELECT:
        case KEY_C1:
            return KeyAction(Key::End, "End");
        case KEY_BACKSPACE:
            return KeyAction(Key::Backspace, "Backspace");
        case KEY_DC:
            return KeyAction(Key::Delete, "Delete");
        case KEY_PPAGE:
            return KeyAction(Key::PageUp, "PageUp");
        case KEY_NPAGE:
            return KeyAction(Key::PageDown, "PageDown");
        case KEY_ENTER:
            return KeyAction(Key::Enter, "Enter");
        default:
            if (key == static_cast<wint_t>(KEY_F(4)) || key == static_cast<wint_t>(KEY_F(52)))
                return CloseAction();
            return std::nullopt;
        }
    }
    switch (key) {
    case 27:
        return after_escape();
    case '\t':
        return KeyAction(Key::Tab, "Tab");
    case '\r':
    case '\n':
        return KeyAction(Key::Enter, "Enter");
    case 8:
    case 127:
        return KeyAction(Key::Backspace, "Backspace");
    case ' ':
        return KeyAction(Key::Space, "Space");
    case 12: // Ctrl+L
        clearok(curscr, TRUE);
        return std::nullopt;
    default:
        break;
    }
    auto ansi = ToAnsi(key);
    if (!ansi)
        return std::nullopt;
    Action a;
    a.verb = Action::Verb::Char;
    a.text = std::string(1, *ansi);
    a.line = "type " + a.text;
    a.where = "the keyboard";
    return a;
}

UserInput TerminalFrontEnd::next(HWND, std::optional<std::uint32_t> wait_ms) {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> deadline;
    if (wait_ms)
        deadline = Clock::now() + std::chrono::milliseconds(*wait_ms);
    for (;;) {
        draw();
        int timeout = -1;
        if (deadline) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            timeout = static_cast<int>(std::max<long long>(0, left.count()));
        }
        LocaleScope scope(locale_);
        decode_mouse_ourselves();
        wtimeout(stdscr, timeout);
        wint_t key = 0;
        int status = wget_wch(stdscr, &key);
        if (status == ERR) {
            if (deadline)
                return UserInput{UserInput::Kind::Timeout, {}};
            return UserInput{UserInput::Kind::Ended, {}}; // the terminal went away
        }
        notice_.clear();
        bool resize = status == KEY_CODE_YES && key == static_cast<wint_t>(KEY_RESIZE);
        std::optional<Action> action = translate(status, key);
        // A screen too small to show the window takes its size, and Esc and
        // Close, which act on the window as they would if it were shown.
        bool blind = shown_.too_small && action &&
                     !(action->verb == Action::Verb::Close ||
                       (action->verb == Action::Verb::Key && action->key == Key::Escape));
        if (action && !resize && !blind)
            return UserInput{UserInput::Kind::Act, std::move(*action)};
        if (deadline && Clock::now() >= *deadline)
            return UserInput{UserInput::Kind::Timeout, {}};
    }
}

} // namespace

std::unique_ptr<FrontEnd> MakeTerminalFrontEnd(User &user) {
    auto front_end = std::make_unique<TerminalFrontEnd>(user);
    if (!front_end->open())
        return nullptr;
    return front_end;
}

} // namespace emu
