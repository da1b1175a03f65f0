// live.cpp -- finding, reading and naming the installer's windows.
#include "tools/wine-driver/live.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace driver {

namespace {

// Reads another process's windows into plain structures and works out which dialog resource each
// was made from. EnumWindows and EnumChildWindows call back into small collectors, which receive
// their result object through the LPARAM. LoadTemplates supplies the candidates, ReadWindow takes
// a snapshot of a window, and Identify compares the two by control ids first and by texts second.
// Nothing is cached here, so a snapshot goes stale as soon as the installer changes its window.
constexpr UINT kReadTimeoutMs = 2000;

// The buffer starts zeroed, so a window that vanished before the call gives an empty name.
std::string ClassOf(HWND window) {
    char name[128] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

struct Search {
    DWORD process;
    bool dialogs_only;
    std::vector<HWND> found;
};

// Returning TRUE keeps the enumeration going. EnumWindows runs from the top of the z-order down,
// and found keeps that order.
BOOL CALLBACK CollectTopLevel(HWND window, LPARAM context) {
    auto *search = reinterpret_cast<Search *>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->process || !IsWindowVisible(window))
        return TRUE;
    if (search->dialogs_only && ClassOf(window) != "#32770")
        return TRUE;
    search->found.push_back(window);
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM context) {
    auto *live = reinterpret_cast<LiveWindow *>(context);
    // EnumChildWindows also descends into children of children, which would add ids that the
    // template does not list.
    if (GetParent(child) != live->handle)
        return TRUE; // only the dialog's own controls
    LiveControl c;
    c.handle = child;
    // Cut to 16 bits as IdsOf does, so an id of -1 is 65535 on both sides of the comparison.
    c.id = static_cast<std::uint16_t>(GetDlgCtrlID(child));
    c.class_name = ClassOf(child);
    // The text Windows keeps for the window, read without asking the
    // installer (which may be busy copying); for an edit field that is not
    // what it holds now: TextOf asks for that.
    char text[1024] = {};
    GetWindowTextA(child, text, sizeof text);
    c.text = text;
    // The control's own style bit; IsWindowVisible would also depend on whether the parent is
    // visible.
    c.visible = (GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) != 0;
    live->controls.push_back(std::move(c));
    return TRUE;
}

bool IEqual(const std::string &a, const std::string &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: tolower is undefined for negative values, which a plain char
               // above 127 can be.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A multiset, because ids repeat: two labels with id 65535 must be matched by two such controls,
// not one.
std::multiset<std::uint16_t> IdsOf(const formats::DialogTemplate &dialog) {
    std::multiset<std::uint16_t> ids;
    for (const formats::ItemTemplate &c : dialog.items)
        ids.insert(static_cast<std::uint16_t>(c.id));
    return ids;
}

struct Names {
    std::vector<std::uint16_t> numbers;
};

BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR context) {
    // A resource named by number carries that number in the pointer itself; one named by a string
    // is skipped.
    if (IS_INTRESOURCE(name))
        reinterpret_cast<Names *>(context)->numbers.push_back(
            static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(name)));
    return TRUE;
}

} // namespace

std::string TextOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kReadTimeoutMs, &length))
        return {};
    // One more than the length, for the terminating zero that WM_GETTEXT writes.
    std::string text(length + 1, '\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_NORMAL, kReadTimeoutMs, &copied))
        return {};
    // Drops the terminator, and cuts further if the text became shorter between the two messages.
    text.resize(std::min<std::size_t>(copied, length));
    return text;
}

LiveWindow ReadWindow(HWND window) {
    LiveWindow live;
    live.handle = window;
    char caption[512] = {};
    GetWindowTextA(window, caption, sizeof caption);
    live.caption = caption;
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&live));
    return live;
}

std::vector<HWND> DialogWindows(DWORD process) {
    Search search{process, true, {}};
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> ProcessWindows(DWORD process) {
    Search search{process, false, {}};
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::optional<std::uint16_t> Identify(const LiveWindow &window,
                                      const std::vector<DialogResource> &templates) {
    std::multiset<std::uint16_t> live_ids;
    std::multiset<std::string> live_texts;
    for (const LiveControl &c : window.controls) {
        live_ids.insert(c.id);
        live_texts.insert(c.text);
    }
    std::optional<std::uint16_t> best;
    // Below the lowest real score of 0, so a template that agrees in ids alone can still win, and
    // best is set before a tie reads it.
    int best_score = -1;
    for (const auto &[number, t] : templates) {
        if (IdsOf(t) != live_ids)
            continue;
        // Procedures change some texts (the caption of 200, the estimate in
        // 102), so the template whose texts agree most wins; the lowest
        // number among equals, which is the base of its language variants.
        int score = (!t.title.empty() && t.title == window.caption) ? 2 : 0;
        for (const formats::ItemTemplate &c : t.items)
            if (!c.title.text.empty() && live_texts.count(c.title.text))
                ++score;
        if (score > best_score || (score == best_score && number < *best)) {
            best = number;
            best_score = score;
        }
    }
    return best;
}

std::string MessageText(const LiveWindow &box) {
    std::string text;
    // On equal lengths the first one stays. An icon is a static too, but with empty text it cannot
    // win.
    for (const LiveControl &c : box.controls)
        if (IEqual(c.class_name, "Static") && c.text.size() > text.size())
            text = c.text;
    return text;
}

std::vector<DialogResource> LoadTemplates(const std::string &program) {
    std::vector<DialogResource> templates;
    // Mapped as data, so none of the program's code runs; it serves just to read resources.
    HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return templates;
    Names names;
    EnumResourceNamesA(module, reinterpret_cast<LPCSTR>(RT_DIALOG), CollectName,
                       reinterpret_cast<LONG_PTR>(&names));
    for (std::uint16_t number : names.numbers) {
        HRSRC found =
            FindResourceA(module, MAKEINTRESOURCEA(number), reinterpret_cast<LPCSTR>(RT_DIALOG));
        HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
        const void *bytes = loaded ? LockResource(loaded) : nullptr;
        if (!bytes)
            continue;
        // The span points into the mapped module, so parsing has to be finished before
        // FreeLibrary.
        std::span<const std::byte> span(static_cast<const std::byte *>(bytes),
                                        SizeofResource(module, found));
        if (auto parsed = formats::ParseDialogTemplate(span))
            templates.push_back(DialogResource{number, std::move(*parsed)});
    }
    FreeLibrary(module);
    return templates;
}

} // namespace driver
