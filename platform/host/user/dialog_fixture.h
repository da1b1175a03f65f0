// dialog_fixture.h -- dialog templates assembled byte by byte, a recording
// dialog procedure, and a fresh machine per test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/machine.h"
#include "tests/unit/machine_fixture.h"

namespace dialog_test {

// Builds DIALOG templates in memory, loads them as resources and runs them under a dialog
// procedure that logs what it receives. Template turns a list of Item into bytes through Bytes,
// LoadDialogs wraps such byte vectors in a resource image, and DialogTest::Run opens one by its
// number. RecordingProc and the tests share the one Recorder behind Recorded(), so a test sets its
// handle before Run and reads its messages afterwards.
inline constexpr std::uint16_t kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082;
inline constexpr std::uint32_t kChild = 0x50000000; // WS_CHILD | WS_VISIBLE
inline constexpr std::uint32_t kTabStop = 0x00010000, kGroup = 0x00020000;
inline constexpr std::uint32_t kDialogStyle = 0x10C800C0;

// The constructor takes plain ints so that tests can pass literals, and narrows them to the
// template's 16-bit fields. An id of -1 stays -1 here and is written as 0xFFFF.
struct Item {
    Item(std::uint16_t atom_, std::uint32_t style_, int id_, std::string text_, int x_ = 10,
         int y_ = 10, int cx_ = 80, int cy_ = 14, std::optional<std::uint16_t> icon_ = {})
        : atom(atom_), style(style_), id(static_cast<std::int16_t>(id_)), text(std::move(text_)),
          x(static_cast<std::int16_t>(x_)), y(static_cast<std::int16_t>(y_)),
          cx(static_cast<std::int16_t>(cx_)), cy(static_cast<std::int16_t>(cy_)), icon(icon_) {}
    std::uint16_t atom;
    std::uint32_t style;
    std::int16_t id;
    std::string text;
    std::int16_t x, y, cx, cy;
    std::optional<std::uint16_t> icon; // title as an ordinal
};

class Bytes {
  public:
    // Low byte first: 0x1234 is stored as 34 12.
    void word(std::uint16_t v) {
        out_.push_back(static_cast<std::byte>(v));
        out_.push_back(static_cast<std::byte>(v >> 8));
    }
    void dword(std::uint32_t v) {
        word(static_cast<std::uint16_t>(v));
        word(static_cast<std::uint16_t>(v >> 16));
    }
    // Widens each byte to one 16-bit unit and ends with a zero word, so "OK" takes six bytes and
    // an empty string two. The unsigned loop variable keeps 0xE9 at 0x00E9 instead of
    // sign-extending it to 0xFFE9.
    void string(const std::string &s) {
        for (unsigned char c : s)
            word(c);
        word(0);
    }
    // Pads relative to the start of the buffer, which is right only while the template itself
    // starts at offset 0.
    void align4() {
        while (out_.size() % 4)
            out_.push_back(std::byte{0});
    }
    // Moves the buffer out, so the writer is finished after this call.
    std::vector<std::byte> take() { return std::move(out_); }

  private:
    std::vector<std::byte> out_;
};

// A DIALOG template with DS_SETFONT, laid out as windres writes it.
inline std::vector<std::byte> Template(const std::string &caption, const std::vector<Item> &items,
                                       std::uint32_t style = kDialogStyle, std::int16_t cx = 190,
                                       std::int16_t cy = 132) {
    Bytes b;
    b.dword(style);
    b.dword(0);
    // Must equal the number of item records written by the loop below, since a reader has no other
    // end mark.
    b.word(static_cast<std::uint16_t>(items.size()));
    b.word(10);
    b.word(30);
    b.word(static_cast<std::uint16_t>(cx));
    b.word(static_cast<std::uint16_t>(cy));
    b.word(0); // no menu
    b.word(0); // the dialog class
    b.string(caption);
    // 0x40 is DS_SETFONT: point size and face exist in the layout only when it is set. The default
    // style has it, as its low byte is 0xC0.
    if (style & 0x40) {
        b.word(11);
        b.string("Arial");
    }
    for (const Item &item : items) {
        // Item records start on a four-byte boundary; aligning before each one also leaves no
        // padding after the last.
        b.align4();
        b.dword(item.style);
        b.dword(0);
        b.word(static_cast<std::uint16_t>(item.x));
        b.word(static_cast<std::uint16_t>(item.y));
        b.word(static_cast<std::uint16_t>(item.cx));
        b.word(static_cast<std::uint16_t>(item.cy));
        b.word(static_cast<std::uint16_t>(item.id));
        // 0xFFFF says that an ordinal follows instead of a string, here the class atom.
        b.word(0xFFFF);
        b.word(item.atom);
        if (item.icon) {
            b.word(0xFFFF);
            b.word(*item.icon);
        } else {
            b.string(item.text);
        }
        b.word(0); // no creation data
    }
    return b.take();
}

// Puts these dialog templates into the machine's resources.
inline void
LoadDialogs(const std::vector<std::pair<std::uint16_t, std::vector<std::byte>>> &dialogs) {
    std::vector<host::ResEntry> entries;
    // Each entry's span points into the caller's vector, not at a copy, so dialogs has to stay
    // alive until WriteResImage has run.
    for (const auto &[number, bytes] : dialogs)
        entries.push_back(host::ResEntry{host::ResId{true, 5, {}}, host::ResId{true, number, {}},
                                         0x0409, std::span<const std::byte>(bytes)});
    host::machine().resources.load_image(host::WriteResImage(entries));
}

struct Message {
    HWND dialog;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message the test procedure got, and what it does with them.
struct Recorder {
    std::vector<Message> messages;
    // May be left empty; RecordingProc then answers FALSE to everything.
    std::function<BOOL(HWND, UINT, WPARAM, LPARAM)> handle;

    std::vector<Message> of(UINT message) const {
        std::vector<Message> out;
        for (const Message &m : messages)
            if (m.message == message)
                out.push_back(m);
        return out;
    }
    // The control ids of WM_COMMAND messages with BN_CLICKED, in order.
    std::vector<int> clicks() const {
        std::vector<int> ids;
        for (const Message &m : of(WM_COMMAND))
            if (HIWORD(m.lParam) == 0)
                ids.push_back(static_cast<std::int16_t>(m.wParam));
        return ids;
    }
};

// The function-local static in an inline function gives one recorder for the whole program, even
// when several test sources include this header.
inline Recorder &Recorded() {
    static Recorder recorder;
    return recorder;
}

inline BOOL CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Logged before the handler runs, so messages that the handler itself causes appear after the
    // one it is handling.
    Recorded().messages.push_back(Message{dialog, message, wParam, lParam});
    return Recorded().handle ? Recorded().handle(dialog, message, wParam, lParam) : FALSE;
}

// A static 102, an edit 101 holding "abc", OK (the default) and Cancel.
inline std::vector<std::byte> BasicDialog(const std::string &caption = "Basic") {
    // On the edit, 0x00800000 is the border and 0x80 is ES_AUTOHSCROLL; the 1 on OK is the default
    // push button type. Item order is also the tab order.
    return Template(
        caption, {Item{kStatic, kChild | kGroup, 102, "Hello", 10, 10, 80, 8},
                  Item{kEdit, kChild | 0x00800000 | kTabStop | 0x80, 101, "abc", 10, 20, 100, 12},
                  Item{kButton, kChild | kTabStop | 1, 1, "OK", 10, 40, 40, 14},
                  Item{kButton, kChild | kTabStop, 2, "Cancel", 60, 40, 40, 14}});
}

// Ends the dialog with the number of the button clicked.
inline BOOL EndOnClick(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // A zero high word is BN_CLICKED; an edit's notifications carry other codes and fall through
    // to FALSE.
    if (message == WM_COMMAND && HIWORD(lParam) == 0) {
        EndDialog(dialog, static_cast<std::int16_t>(wParam));
        return TRUE;
    }
    return FALSE;
}

class DialogTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // Runs after the base set-up here and before the base teardown below. Clearing again in
        // TearDown also drops a handler whose captures refer to the finished test.
        Recorded() = Recorder{};
    }
    void TearDown() override {
        Recorded() = Recorder{};
        MachineTest::TearDown();
    }
    host::User &user() { return host::machine().user; }
    std::int16_t Run(std::uint16_t number) {
        // Modal: returns only when the dialog ends, with the value given to EndDialog. The
        // template must be loaded and the user's input arranged beforehand.
        return DialogBox(1, MAKEINTRESOURCE(number), 0, RecordingProc);
    }
};

} // namespace dialog_test
