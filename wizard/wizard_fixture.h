// wizard_fixture.h -- a fresh machine with the installer's dialogs, an
// OptionList, and what the user saw each time a dialog waited.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/dialog_template.h"
#include "formats/res_image.h"
#include "payload/archive.h"
#include "startup/setup.h"
#include "tests/unit/dialogs.h"
#include "tests/unit/files.h"
#include "tests/unit/machine_fixture.h"

namespace wizard_test {

using Bytes = std::vector<std::byte>;

// ---- dialog templates of the tests' own ----

namespace style = formats::style;
// Sets up an emulated machine with the installer's resources and an empty option list, and keeps a
// copy of the top window and its controls whenever a dialog waits. SetUp calls Prepare, which
// loads the resources and hooks Record to the machine's idle call. A test then adds options and a
// script and calls Run; at each wait Record appends to seen_ and calls idle_. The copies outlive
// the windows, so tests can examine them after Run returns. The helpers before the fixture build
// dialog templates that UseResources can put in place of the installer's own.
inline constexpr std::uint16_t kButton = formats::kButtonAtom, kEdit = formats::kEditAtom,
                               kStatic = formats::kStaticAtom;

// A dialog as plain values, so that a test can change a layout before TemplateBytes encodes it.
struct Template {
    std::int16_t x, y, cx, cy;
    std::string caption;
    std::vector<formats::ItemTemplate> items;
};

// The template as windres writes the installer's dialogs: their style and font.
inline Bytes TemplateBytes(const Template &t) {
    return test_dialogs::DialogBytes(t.caption, t.x, t.y, t.cx, t.cy, t.items);
}

// Visible controls, as the installer's dialogs have them.
inline constexpr std::uint32_t kShown = style::kChild | style::kVisible;

// The default id of -1 suits text that nobody looks up: Seen files controls by id, so of several
// with -1 only the first is kept.
inline formats::ItemTemplate Text(std::int16_t x, std::int16_t y, std::string text,
                                  std::int16_t id = -1) {
    return test_dialogs::Control(kStatic, kShown | style::kGroup | style::kLeft, id,
                                 std::move(text), x, y, 400, 15);
}
inline formats::ItemTemplate Icon(std::int16_t x, std::int16_t y) {
    return test_dialogs::Control(kStatic, kShown | style::kIcon, -1, "", x, y, 32, 32, 100);
}
// isDefault chooses the style of the button that Enter presses; the id is what the dialog
// procedure receives in WM_COMMAND.
inline formats::ItemTemplate Button(std::int16_t x, std::int16_t y, std::int16_t cx,
                                    std::int16_t id, std::string text, bool isDefault = false) {
    return test_dialogs::Control(kButton,
                                 kShown | style::kTabStop |
                                     (isDefault ? style::kDefPushButton : style::kPushButton),
                                 id, std::move(text), x, y, cx, 14);
}

// Dialog 300, the language choice, laid out like the installer's other
// dialogs: one radio button per letter of "EGFSIP".
inline Template LanguageTemplate() {
    Template t{10, 30, 190, 132, "Viewlark Installation", {}};
    t.items.push_back(Icon(10, 10));
    t.items.push_back(Text(30, 15, "Choose the language of the installation."));
    // The names are single-byte text. The literal is split after the escape because the "a" that
    // follows is a hex digit and would be read as part of it.
    const char *const names[] = {"English",
                                 "Deutsch",
                                 "Fran\xe7"
                                 "ais",
                                 "Espa\xf1"
                                 "ol",
                                 "Italiano",
                                 "Portugu\xeas"};
    // Three buttons to a column. For k = 4 the id is 154, x is 100 and y is 40 + 12 * 1 = 52. The
    // ids must run on without a gap, since LanguageDialogProc finds button k by adding k to the
    // first id.
    for (std::int16_t k = 0; k < 6; k++)
        t.items.push_back(
            test_dialogs::Control(kButton, kShown | style::kTabStop | style::kRadioButton,
                                  static_cast<std::int16_t>(150 + k), names[k],
                                  static_cast<std::int16_t>(k < 3 ? 10 : 100),
                                  static_cast<std::int16_t>(40 + 12 * (k % 3)), 80, 10));
    // Ids 1 and 2 are IDOK and IDCANCEL, which the dialog procedures test for.
    t.items.push_back(Button(10, 108, 80, 1, "OK", true));
    t.items.push_back(Button(100, 108, 80, 2, "Exit Installation"));
    return t;
}

// A translation of dialog 230 with a third line offering the run (control 116).
inline Template CompletionVariantTemplate() {
    Template t{10, 30, 190, 127, "Installation abgeschlossen", {}};
    t.items.push_back(Icon(10, 10));
    t.items.push_back(Text(30, 15, "Viewlark ist installiert."));
    // The lines about starting the product need ids of their own, because InitCompletionDialog
    // hides such lines one by one by id when no run is offered.
    t.items.push_back(Text(10, 70, "Klicken Sie 'VLRK starten',", 114));
    t.items.push_back(Text(10, 78, "um VLRK gleich zu starten,", 115));
    t.items.push_back(Text(10, 86, "oder 'Beenden'.", 116));
    t.items.push_back(Button(10, 103, 80, 1, "VLRK starten", true));
    t.items.push_back(Button(100, 103, 80, 2, "Beenden"));
    return t;
}

// ---- the installer's resources ----

// The compiled resources of the installer (vlrk.rc), as the build made them.
inline Bytes InstallerResImage() {
    return test_files::ReadBytes(VLRK_BUILD_DIR "/vlrk.res");
}

// Copies exactly the characters of the view: no terminator is added, and a zero byte inside is
// kept.
inline Bytes StringBytes(std::string_view text) {
    Bytes out(text.size());
    std::memcpy(out.data(), text.data(), text.size());
    return out;
}

// What the user saw when a dialog waited: the window on top and its controls.
struct Seen {
    emu::Window top;
    std::map<std::int16_t, emu::Window> controls;
    // Throws std::out_of_range if no control with this id was recorded, so a missing control fails
    // the test instead of reading as empty.
    const emu::Window &control(std::int16_t id) const { return controls.at(id); }
    // A message box never counts as a dialog, and a window without a resource number matches
    // nothing.
    bool is_dialog(int number) const {
        return !top.message_box && top.resource_number && *top.resource_number == number;
    }
};

// Base of the dialog tests. Options and script must be in place before Run, and a test that runs a
// dialog twice clears seen_ in between if First is to find the second run.
class WizardTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        Prepare();
    }
    // After a Boot(): the resources, the option tables, the idle hook.
    void Prepare() {
        InstallState.InstanceHandle = 1;
        resource_image_ = InstallerResImage();
        // A failed assertion during SetUp keeps GoogleTest from running the test's body, so no
        // test goes on without resources.
        ASSERT_FALSE(resource_image_.empty()) << "vlrk.res not built";
        UseResources();
        // The list works on the fixture's own arrays; a count of 0 makes it empty whatever they
        // hold.
        InstallState.OptionList.Keys = keys_;
        InstallState.OptionList.Values = values_;
        InstallState.OptionList.Count = 0;
        emu::TheMachine().user.on_idle = [this] { Record(); };
    }

    // The installer's own resources plus `extra` (dialog templates by number,
    // replacing one of the same number) and, when given, a payload.
    void UseResources(const std::map<std::uint16_t, Template> &extra = {},
                      const std::optional<Bytes> &payload = std::nullopt) {
        // Starts from resource_image_ each time, not from what is loaded now, so templates and
        // payload of an earlier call are gone unless given again.
        auto parsed = formats::ParseResImage(resource_image_);
        ASSERT_TRUE(parsed.has_value());
        std::vector<formats::ResEntry> entries;
        // The templates are encoded in the map's order, by rising number; the later loop over the
        // same map relies on this when it pairs each number with extra_[i].
        extra_.clear();
        for (const auto &[number, t] : extra)
            extra_.push_back(TemplateBytes(t));
        for (const formats::ResEntry &e : *parsed) {
            // Only a dialog named by number can be replaced. The installer's own payload is left
            // out in any case, so without the argument there is none.
            bool replaced = e.type == formats::IntResource(formats::kRtDialog) && e.name.is_int &&
                            extra.contains(e.name.id);
            if (!replaced && !(e.type == formats::IntResource(PAYLOAD_RESOURCE_TYPE)))
                entries.push_back(e);
        }
        std::size_t i = 0;
        for (const auto &[number, t] : extra) {
            formats::ResEntry e;
            e.type = formats::IntResource(formats::kRtDialog);
            e.name = formats::IntResource(number);
            e.data = extra_[i++];
            entries.push_back(e);
        }
        if (payload) {
            payload_ = *payload;
            formats::ResEntry e;
            e.type = formats::IntResource(PAYLOAD_RESOURCE_TYPE);
            e.name = formats::IntResource(PAYLOAD_RESOURCE_NUMBER);
            e.data = payload_;
            entries.push_back(e);
        }
        emu::TheMachine().resources.load_image(formats::WriteResImage(entries));
    }
    // Drops dialog `number` from the resources, as if it had never been built.
    void DropDialog(std::uint16_t number) {
        // Changes resource_image_ only. The machine keeps its present resources until UseResources
        // is called again.
        auto parsed = formats::ParseResImage(resource_image_);
        ASSERT_TRUE(parsed.has_value());
        std::vector<formats::ResEntry> entries;
        for (const formats::ResEntry &e : *parsed)
            if (!(e.type == formats::IntResource(formats::kRtDialog) &&
                  e.name == formats::IntResource(number)))
                entries.push_back(e);
        resource_image_ = formats::WriteResImage(entries);
    }

    void Option(const std::string &key, const std::string &value) {
        // push_back on a deque leaves its other elements where they are, so the key's pointer
        // stays valid when the value is added. In a vector a short string's characters could move
        // with it.
        strings_.push_back(key);
        LPSTR k = strings_.back().data();
        strings_.push_back(value);
        ASSERT_TRUE(AddOption(k, strings_.back().data()));
    }
    static void Script(std::string_view lines) { emu::TheMachine().user.script(lines); }
    static std::int16_t Run(std::int16_t dialog, DLGPROC proc) {
        // The result is what the dialog procedure gave EndDialog: in these tests 0 for going on
        // and -1 for leaving.
        return ShowLocalizedDialog(InstallState.InstanceHandle, dialog, 0, proc);
    }
    static const std::vector<std::string> &Transcript() {
        return emu::TheMachine().transcript.lines;
    }
    static bool Saw(const std::string &line) {
        // The whole line must match, not a part of it.
        for (const std::string &l : Transcript())
            if (l == line)
                return true;
        return false;
    }
    static std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const std::string &l : Transcript())
            if (l.starts_with("message "))
                out.push_back(l);
        return out;
    }
    // The first time the user was asked on dialog `number`.
    const Seen &First(int number) const {
        for (const Seen &s : seen_)
            if (s.is_dialog(number))
                return s;
        // Marks the test as failed but lets it go on with an empty record; it is static because a
        // reference is returned.
        ADD_FAILURE() << "dialog " << number << " never waited for the user";
        static const Seen none{};
        return none;
    }
    HWND Focused(const Seen &s) const { return s.top.focus; }
    std::int16_t FocusedId(const Seen &s) const {
        // The focus is a window handle, so it is matched against the recorded handles; 0 means
        // that no recorded control has it.
        for (const auto &[id, w] : s.controls)
            if (w.handle == s.top.focus)
                return id;
        return 0;
    }

    void Record() {
        auto &user = emu::TheMachine().user;
        const emu::Window *top = user.window(user.top());
        // With no window on top nothing is recorded, and idle_ is not called either.
        if (!top)
            return;
        Seen s{*top, {}};
        // emplace does not overwrite, so of controls that share an id the first in the window's
        // order stays.
        for (HWND h : top->controls)
            if (const emu::Window *c = user.window(h))
                s.controls.emplace(c->id, *c);
        // Stored before idle_ runs, because the checks there read seen_.back() as the present
        // state.
        seen_.push_back(std::move(s));
        if (idle_)
            idle_();
    }

    std::vector<Seen> seen_;
    std::function<void()> idle_; // runs after each record, for checks during a dialog
    LPSTR keys_[OPTION_CAPACITY] = {};
    LPSTR values_[OPTION_CAPACITY] = {};
    std::deque<std::string> strings_;
    // The image that UseResources starts from; DropDialog replaces it with a smaller one.
    Bytes resource_image_;
    std::vector<Bytes> extra_;
    Bytes payload_;
};

} // namespace wizard_test
