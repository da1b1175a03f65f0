// user.h -- USER and GDI state of the emulated machine: the dialog manager.
//
// The dialog manager knows nothing of how windows are shown. It keeps every
// window (dialogs, message boxes and their controls) in a table of 16-bit
// handles, runs the modal loops, delivers the messages a dialog procedure
// relies on and keeps what GDI drew on each window in a character-cell
// canvas. A front end plays the user: a script, a line-by-line prompt, or
// the full-screen terminal (screen.h lays the canvases out on its cells).
//
// Geometry: one pixel is one dialog unit. GetClientRect of a control is
// {0, 0, cx, cy} of its template; a canvas cell is 4 x 8 pixels, and a cell
// belongs to a rectangle when its centre (4c + 2, 8r + 4) lies inside it.
// A dialog's canvas is as wide as its template says, or wider where a
// static text runs on past it: a cell is the width of an average character
// of the dialog font, and real text (Arial's narrow letters and blanks)
// takes less, so the templates' lines fit on Windows and not in cells.
//
// Transcript: `dialog N "caption"` when a dialog becomes visible (after
// WM_INITDIALOG, unless the procedure ended it there: such a dialog is never
// shown, as on Windows), `end N result` whenever DialogBox returns for a
// dialog it created (shown or not), `message "caption" "text"` when a message
// box appears.
//
// The modal loop, each turn: paint what changed (WM_CTLCOLOR, then the
// window's state onto its canvas), deliver one due timer of any window (so
// the timers of a dialog below a message box keep ticking), and otherwise
// the window waits for the user: on_idle runs once, then the front end acts.
// A timer that has never ticked is waited for first (wait_for_fresh_timers).
//
// Choices where Windows leaves room: SetTimer(window, 0, ...) returns a
// non-zero id of its own (KillTimer takes it, or 0); a state beyond what a
// button holds is its highest state; edits notify EN_SETFOCUS, EN_KILLFOCUS
// and, for what the user typed, EN_CHANGE; the dialog procedure gets
// WM_SETFONT before its controls exist; MessageBox shows OK whatever its type
// and answers IDOK however it is closed; a DIALOGEX template is not read.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/script.h"
#include "platform/win16.h"

namespace formats {
struct DialogTemplate;
struct ResId;
} // namespace formats

namespace emu {

// ---- GDI ----

// Line-drawing pieces a cell can hold instead of a character; its `ch`
// keeps an ASCII stand-in for front ends without line drawing.
enum class Glyph : std::uint8_t {
    None,
    HLine,
    VLine,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    ArrowUp,
    ArrowDown,
    Shade, // a scroll bar's track
    Block, // a scroll bar's thumb
};

struct Cell {
    char ch = ' ';
    Glyph glyph = Glyph::None;
    COLORREF text = RGB(0, 0, 0);
    COLORREF background = RGB(255, 255, 255);
    bool inverted = false; // InvertRect: what is shown is the complement
    bool focus = false;    // inside the focus rectangle of the focused control
    COLORREF shown_text() const { return inverted ? ~text & 0xFFFFFF : text; }
    COLORREF shown_background() const { return inverted ? ~background & 0xFFFFFF : background; }
};

// What GDI drew on one window, one cell per 4 x 8 pixels.
struct Canvas {
    int columns = 0;
    int rows = 0;
    std::vector<Cell> cells;

    // The cells whose centres lie inside a window of cx x cy pixels, at least one.
    void resize(int cx, int cy);
    void resize_cells(int columns, int rows);
    Cell *at(int column, int row);
    const Cell *at(int column, int row) const;
    std::string row_text(int row) const;     // the characters of one row
    std::string inverted_row(int row) const; // '#' for an inverted cell, '.' otherwise
    std::string text() const;                // rows without trailing blanks, joined by '\n'
};

enum class GdiKind : std::uint8_t { Brush, Font, Dc };

struct GdiObject {
    GdiKind kind = GdiKind::Brush;
    bool stock = false;
    COLORREF colour = 0; // brush
    LOGFONT font{};      // font
    // device context
    HWND window = 0;
    COLORREF bk_colour = RGB(255, 255, 255);
    COLORREF text_colour = RGB(0, 0, 0);
};

// ---- windows ----

enum class ControlKind : std::uint8_t {
    Dialog, // a dialog or a message box: a top-level window
    Static,
    Icon,
    Edit,
    PushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    Other,
};

struct Window {
    HWND handle = 0;
    HWND parent = 0; // the dialog of a control; 0 for a dialog
    std::int16_t id = -1;
    ControlKind kind = ControlKind::Other;
    std::string class_name; // of a control of an unknown class
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::string text; // caption of a dialog, text of a control
    bool visible = true;
    bool enabled = true;
    HFONT font = 0;         // WM_SETFONT; 0: the system font
    std::uint16_t icon = 0; // icon static: the icon resource number

    UINT check = BST_UNCHECKED; // check boxes and radio buttons

    // edit controls; offsets into text, sel_start <= sel_end
    std::uint16_t sel_start = 0;
    std::uint16_t sel_end = 0;
    std::uint16_t caret = 0;
    bool read_only = false;
    std::int32_t first_line = 0;   // first visible display line
    std::int32_t first_column = 0; // first visible column (single-line edits)
    // Dialog units the layout added to cx: a multi-line field across the
    // dialog widens with it when its texts widen it past its template.
    std::int16_t stretched = 0;
    // Where the layout moved a control (dialog units), and how much lower it
    // made a dialog: hidden controls leave no hole (tidy_hidden).
    std::int16_t moved_x = 0, moved_y = 0, shrunk = 0;
    // Dialog units a control under such a widened field moved right, to keep
    // its place relative to the dialog's edges (follow_widened_field).
    std::int16_t followed_x = 0;

    // what painting resolved and drew
    Canvas canvas;
    bool dirty = true;
    COLORREF background = RGB(255, 255, 255);
    COLORREF text_background = RGB(255, 255, 255);
    COLORREF text_colour = RGB(0, 0, 0);

    // dialogs and message boxes
    std::vector<HWND> controls; // in template order
    DLGPROC proc = nullptr;
    bool message_box = false;
    HWND owner = 0;       // the window a message box was shown for, 0 for none
    std::string resource; // the template's number or name, as the transcript writes it
    std::optional<std::uint16_t> resource_number;
    HWND focus = 0;
    std::int16_t default_id = IDOK; // the first default push button of the template
    HFONT dialog_font = 0;          // made from the template's font, owned
    bool ended = false;
    std::int16_t result = 0;
};

// ---- the user: actions of the script language ----

// The user's actions and keys are those of the script language
// (formats/script.h), which a terminal extends with characters and the mouse.
using Key = formats::Key;

struct Action : formats::Action {
    using Verb = formats::Verb;
    std::string where; // "script line 4", "the keyboard", for diagnostics
};

struct UserInput {
    enum class Kind : std::uint8_t { Act, Timeout, Ended };
    Kind kind = Kind::Ended;
    Action action;
};

// Plays the user of the window on top.
class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    // The next action for window `top`; when `wait_ms` is set a timer is due
    // by then, and the front end returns Timeout rather than wait longer.
    virtual UserInput next(HWND top, std::optional<std::uint32_t> wait_ms) = 0;
    // Scripts end the process on a failed action; a person is told and tries again.
    virtual bool failures_are_fatal() const = 0;
    virtual void report(std::string_view /*diagnostic*/) {}
    virtual std::string_view input_name() const = 0; // "script", "input"
    // What was painted is ready to be seen: after each turn's painting, and
    // (show_busy) when a device context is released in work that dispatches
    // nothing, like the copy: no key reaches any window until it is done.
    virtual void show() {}
    virtual void show_busy() { show(); }
    // Hands the terminal back before anything else writes to it (a
    // diagnostic, a program WinExec starts); show() takes it again.
    virtual void release() {}
};

struct Timer {
    HWND window = 0;
    UINT id = 0;        // what SetTimer returned, carried by WM_TIMER
    UINT requested = 0; // the id SetTimer was asked for
    UINT interval = 0;
    TIMERPROC proc = nullptr;
    DWORD due = 0;
    bool fired = false; // has ticked at least once
    std::uint64_t serial = 0;
};

struct User {
    User();
    ~User();
    User(const User &) = delete;
    User &operator=(const User &) = delete;

    std::map<HWND, Window> windows;
    std::map<HANDLE, GdiObject> gdi;
    std::vector<Timer> timers;
    std::vector<HWND> modal; // running modal loops, the window on top last

    // ---- test hooks ----
    // Run once each time a modal loop waits for the user, before the front end acts.
    std::function<void()> on_idle;
    // A timer that has never ticked is waited for before the user acts: a
    // window that just started its timer is still busy (the copy dialog).
    // On a replaced clock (kernel.clock) such a timer ticks at once.
    bool wait_for_fresh_timers = true;
    // The Nth SetTimer / CreateFontIndirect from now fails (1 = the next).
    long fail_timer_after = 0;
    long fail_font_after = 0;

    // Hands in lines of the script language, as if WIN16_SCRIPT held them
    // after what was handed in before. A malformed line ends the process (3).
    void script(std::string_view lines);
    void load_script_file(const std::string &path);
    // WIN16_SCRIPT if set; otherwise the person at standard input.
    void load_environment();
    std::size_t script_left() const { return script_queue_.size(); }
    // Plays the user with this front end from now on (a test's line front end on a pipe).
    void use_front_end(std::unique_ptr<FrontEnd> front_end) { front_end_ = std::move(front_end); }
    std::optional<Action> take_script_action();
    // ReleaseDC: what was drawn reaches the screen at once.
    void drawn();
    // The terminal goes back to whoever writes to it next (WinExec, a diagnostic).
    void release_terminal();

    HWND top() const { return modal.empty() ? 0 : modal.back(); }
    Window *window(HWND handle);
    const Window *window(HWND handle) const;
    Window *control(HWND dialog, std::int16_t id);
    const Window *control(HWND dialog, std::int16_t id) const;
    const Window *top_control(std::int16_t id) const { return control(top(), id); }
    std::size_t count_gdi(GdiKind kind, bool stock = false) const;

    // Performs one action on the window on top; an empty string, or what went wrong.
    std::string perform(const Action &action);

    // ---- the dialog manager, for the API functions ----
    HANDLE new_handle();
    HANDLE stock_object(std::int16_t object) const;
    GdiObject *gdi_object(HANDLE handle, GdiKind kind);
    Window *dialog_of(HWND handle); // the dialog itself, or the dialog of a control

    std::int16_t dialog_box(LPCSTR template_name, DLGPROC proc);
    // An OK box, or with MB_YESNO (MB_DEFBUTTON2: No the default) a Yes/No one.
    std::int16_t message_box(LPCSTR text, LPCSTR caption, HWND owner = 0, UINT type = MB_OK);
    void end_dialog(HWND dialog, std::int16_t result);
    LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT send_to_dialog(Window &dialog, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT send_to_control(Window &control, UINT message, WPARAM wParam, LPARAM lParam);
    void set_text(Window &window, std::string_view text);
    HWND set_focus(HWND window, bool by_dialog_manager);
    void set_check(Window &button, UINT check);

    // the user's input on the window on top
    void click(Window &dialog, Window &control);
    void press_key(Window &dialog, Key key);
    void type_chars(Window &dialog, std::string_view text); // at the focused control
    void click_at(Window &dialog, std::int16_t x, std::int16_t y);
    void wheel_at(Window &dialog, std::int16_t x, std::int16_t y, std::int32_t lines);
    void type_text(Window &dialog, Window &edit, std::string_view text);
    void select_text(Window &dialog, Window &edit, std::uint16_t start, std::uint16_t end);

    void paint_all();
    void paint(Window &window);
    void fit_to_text(Window &dialog);
    void follow_widened_field(Window &dialog, int wider);
    void tidy_hidden(Window &dialog);

    UINT set_timer(HWND window, UINT id, UINT milliseconds, TIMERPROC proc);
    BOOL kill_timer(HWND window, UINT id);
    bool fire_due_timer();
    enum class FreshWait : std::uint8_t { None, Slept, Ticked };
    FreshWait wait_for_fresh_timer();
    std::optional<std::uint32_t> ms_until_timer() const;

    // A one-line diagnostic on standard error and exit status 3.
    [[noreturn]] static void Fail(std::string_view message);
    std::string describe(HWND window) const; // `dialog 200 "caption"`, `message box "Error"`

  private:
    // ---- DialogBox and MessageBox, step by step ----
    // The dialog template of that name among the resources, parsed; nothing
    // when there is none or it does not parse.
    std::optional<formats::DialogTemplate> load_dialog_template(const formats::ResId &name) const;
    // A hidden dialog window from the template, on top of the modal stack;
    // its handle, or 0 when no handle is left.
    HWND create_dialog_window(const formats::DialogTemplate &t, const formats::ResId &name,
                              DLGPROC proc);
    // The template's font, made and sent as WM_SETFONT; returns nothing, and
    // does nothing for a template without a font.
    void create_dialog_font(Window &dialog, const formats::DialogTemplate &t);
    // The template's controls in its order, the first default push button
    // the dialog's default; returns nothing, and stops when handles run out.
    void create_dialog_controls(Window &dialog, const formats::DialogTemplate &t);
    // WM_INITDIALOG (wParam `focus_candidate`), then the focus on the first
    // tab stop if the procedure asks for it; false when it ended the dialog.
    bool init_dialog(Window &dialog, HWND focus_candidate);
    // Shows the dialog, writes `transcript_line` and runs the modal loop;
    // returns nothing, once EndDialog was called.
    void show_modal(Window &dialog, const std::string &transcript_line);
    // Destroys the dialog and writes its end to the transcript; returns the
    // result EndDialog gave it (0 when it was not ended).
    std::int16_t end_dialog_box(const Window &dialog);
    struct MessageLayout {
        int columns = 20;  // of text, 20 to 60
        int text_rows = 1; // 1 to 200
    };
    // The box's size for its text as the static wraps it.
    static MessageLayout lay_out_message(std::string_view message);
    // The message box, hidden, on top of the modal stack; returns it.
    Window &create_message_window(HWND handle, LPCSTR caption, HWND owner,
                                  const MessageLayout &layout);
    // The box's text and its OK button; return nothing.
    void create_message_text(Window &box, HWND handle, std::string_view message,
                             const MessageLayout &layout);
    void create_message_button(Window &box, HWND handle, std::int16_t id,
                               const MessageLayout &layout, int index, int count, bool is_default);

    std::int16_t run_modal(HWND dialog);
    void destroy(HWND dialog);
    FrontEnd &front_end();

    std::uint16_t next_handle_ = 0x0200;
    std::uint64_t next_timer_serial_ = 1;
    std::array<HANDLE, 17> stock_{};
    std::deque<Action> script_queue_;
    int script_lines_ = 0;
    bool script_mode_ = false;
    bool interactive_ = false;
    std::unique_ptr<FrontEnd> front_end_;
};

// The text layout of an edit control: display lines as offsets into the text.
struct EditLine {
    std::size_t start = 0; // first character
    std::size_t end = 0;   // behind the last character shown
    std::size_t next = 0;  // first character of the next line
};
std::vector<EditLine> LayoutEdit(const Window &edit);
int EditTextColumns(const Window &edit); // columns of text an edit shows
// The cell of an edit's caret on its canvas, when it is in view.
std::optional<std::pair<int, int>> EditCaretCell(const Window &edit);

// The line front end: the window on top as text, and a prompt for actions.
std::unique_ptr<FrontEnd> MakeLineFrontEnd(User &user, int fd, bool terminal);
std::string DescribeWindow(const User &user, HWND window);
// The full-screen terminal front end (ncurses); nothing when the terminal
// cannot be driven.
std::unique_ptr<FrontEnd> MakeTerminalFrontEnd(User &user);

} // namespace emu
