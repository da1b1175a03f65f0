// dialog_fixture.h -- dialog templates of the tests' own, a recording dialog
// procedure, and a fresh machine per test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/dialog_template.h"
#include "formats/res_image.h"
#include "platform/emulated/machine.h"
#include "tests/unit/dialogs.h"
#include "tests/unit/machine_fixture.h"

namespace dialog_test {

namespace style = formats::style;
inline constexpr std::uint16_t kButton = formats::kButtonAtom, kEdit = formats::kEditAtom,
                               kStatic = formats::kStaticAtom;
// Every control of these dialogs is a visible child; an item adds its own bits.
inline constexpr std::uint32_t kVisibleChild = style::kChild | style::kVisible;
inline constexpr std::uint32_t kTabStop = style::kTabStop, kGroup = style::kGroup;
inline constexpr std::uint32_t kDialogStyle = style::kInstallerDialog;

// A control: its class, style, id and text, where it is, and an icon
// resource in place of a text.
struct Item : formats::ItemTemplate {
    Item(std::uint16_t atom, std::uint32_t style, int id, std::string text, int x = 10, int y = 10,
         int cx = 80, int cy = 14, std::optional<std::uint16_t> icon = {})
        : formats::ItemTemplate(test_dialogs::Control(
              atom, style, static_cast<std::int16_t>(id), std::move(text),
              static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
              static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy), icon)) {}
};

// A DIALOG template at (10, 30), with 11-point Arial when the style has DS_SETFONT.
inline std::vector<std::byte> Template(const std::string &caption, const std::vector<Item> &items,
                                       std::uint32_t style = kDialogStyle, std::int16_t cx = 190,
                                       std::int16_t cy = 132) {
    return test_dialogs::DialogBytes(caption, 10, 30, cx, cy, {items.begin(), items.end()}, style);
}

// Puts these dialog templates into the machine's resources.
inline void
LoadDialogs(const std::vector<std::pair<std::uint16_t, std::vector<std::byte>>> &dialogs) {
    std::vector<formats::ResEntry> entries;
    for (const auto &[number, bytes] : dialogs)
        entries.push_back(formats::ResEntry{formats::IntResource(formats::kRtDialog),
                                            formats::IntResource(number), 0x0409,
                                            std::span<const std::byte>(bytes)});
    emu::TheMachine().resources.load_image(formats::WriteResImage(entries));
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

inline Recorder &Recorded() {
    static Recorder recorder;
    return recorder;
}

inline BOOL CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    Recorded().messages.push_back(Message{dialog, message, wParam, lParam});
    return Recorded().handle ? Recorded().handle(dialog, message, wParam, lParam) : FALSE;
}

// A static 102, an edit 101 holding "abc", OK (the default) and Cancel.
inline std::vector<std::byte> BasicDialog(const std::string &caption = "Basic") {
    return Template(
        caption,
        {Item{kStatic, kVisibleChild | kGroup, 102, "Hello", 10, 10, 80, 8},
         Item{kEdit, kVisibleChild | 0x00800000 | kTabStop | 0x80, 101, "abc", 10, 20, 100, 12},
         Item{kButton, kVisibleChild | kTabStop | 1, 1, "OK", 10, 40, 40, 14},
         Item{kButton, kVisibleChild | kTabStop, 2, "Cancel", 60, 40, 40, 14}});
}

// Ends the dialog with the number of the button clicked.
inline BOOL EndOnClick(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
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
        Recorded() = Recorder{};
    }
    void TearDown() override {
        Recorded() = Recorder{};
        MachineTest::TearDown();
    }
    emu::User &user() { return emu::TheMachine().user; }
    std::int16_t Run(std::uint16_t number) {
        return DialogBox(1, MAKEINTRESOURCE(number), 0, RecordingProc);
    }
};

} // namespace dialog_test
