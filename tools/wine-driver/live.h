// live.h -- the installer's windows as another program sees them:
// which are on the screen, what they hold, and which dialog resource or
// message box each one is.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "formats/dialog_template.h"

namespace driver {

// A dialog resource of the installer: its number and its template.
struct DialogResource {
    std::uint16_t number = 0;
    formats::DialogTemplate dialog;
};

struct LiveControl {
    HWND handle = nullptr;
    std::uint16_t id = 0;
    std::string class_name;
    std::string text; // as Windows keeps it: not what an edit field holds now
    bool visible = true;
};

struct LiveWindow {
    HWND handle = nullptr;
    std::string caption;
    std::vector<LiveControl> controls;
};

// The text of a window of another process (WM_GETTEXT, which edit fields answer).
std::string TextOf(HWND window);

LiveWindow ReadWindow(HWND window);

// The visible dialog-class windows of a process, the one on top first.
std::vector<HWND> DialogWindows(DWORD process);

// The top-level visible windows of a process, of any class.
std::vector<HWND> ProcessWindows(DWORD process);

// Which resource a window was made from: the template with the same control
// ids whose caption and texts match it best. nullopt: none has its controls,
// so it is a message box.
std::optional<std::uint16_t> Identify(const LiveWindow &window,
                                      const std::vector<DialogResource> &templates);

// A message box's text: its longest static text.
std::string MessageText(const LiveWindow &box);

// The dialog templates among a program's resources.
std::vector<DialogResource> LoadTemplates(const std::string &program);

} // namespace driver
