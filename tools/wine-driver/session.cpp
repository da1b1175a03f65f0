// session.cpp -- the installer run under the driver.
//
// The driver is another process: it cannot see the installer's modal loop,
// so "the window on top waits for the user" means: the installer's topmost
// enabled dialog answers a sent WM_NULL, and still does after `settle_ms`
// with nothing new on top. A dialog whose timer starts work (the copy) is
// busy by then and is not taken for idle.
#include "tools/wine-driver/session.h"

#include <tlhelp32.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>

namespace driver {

namespace {

constexpr DWORD kPollMs = 15;
// A window counts as shown once it has stayed this long. Wine shows a
// dialog whose procedure ends it in WM_INITDIALOG for an instant before it
// destroys it (Windows never shows it): such a flash is not a dialog the
// user saw. The shortest real one, the copy dialog, stays 50 ms at least.
constexpr DWORD kShownMs = 40;
// How long a dialog may stand behind another program's window before it
// counts as waiting all the same (the driver's covering window, a Wine that
// paints a first window inactive).
constexpr DWORD kBehindMs = 3000;
// Kept short so that Sync gets back to Observe often while the installer is busy.
constexpr DWORD kSyncSliceMs = 20;
constexpr DWORD kActionTimeoutMs = 500;
// Bounds the memory a long-lived window can take: once it has this many pictures, no more are
// added.
constexpr std::size_t kMaxFrames = 64;
// How long the installer's main thread stays suspended after a picture.
constexpr DWORD kSlowMotionMs = 40;
constexpr DWORD kSlowMotionRunMs = 5; // how long the installer runs between pictures
// Folder windows that Wine's shell may open for CreateGroup and ShowGroup
// (not on the virtual desktop the tests use); they would stand in front of
// the dialogs and keep the wineserver alive.
constexpr const char *kFolderClasses[] = {"CabinetWClass", "ExploreWClass", "ExplorerWClass"};

// CreateProcess takes one string, so arguments with blanks need quotes to stay whole. An empty
// argument becomes a pair of quotes, or it would vanish from the line.
std::string QuoteArgument(const std::string &arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string quoted = "\"";
    for (char c : arg)
        quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    return quoted + "\"";
}

// Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives 32
// ms.
bool Elapsed(DWORD since, DWORD ms) {
    return GetTickCount() - since >= ms;
}

std::string ClassName(HWND window) {
    char name[128] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Sends and waits at most `ms`; a click that opens a modal window does not
// come back until that window ends, and need not.
void SendBriefly(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, kActionTimeoutMs, &result);
}

// A script's text is typed as a person types it: a text that is UTF-8 with
// characters outside ASCII (a folder named in Japanese) reaches the field
// as those characters, whatever the ANSI code page holds.
void TypeInto(HWND field, const std::string &text) {
    bool ascii = std::all_of(text.begin(), text.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    int n = ascii ? 0
                  : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                        static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) {
        SendBriefly(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        return;
    }
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()), SMTO_NORMAL,
                        kActionTimeoutMs, &result);
}

// Gives 0 when the window does not answer in 5 seconds, which for BM_GETCHECK reads as unchecked.
DWORD_PTR Ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, 5000, &result);
    return result;
}

bool IsCheckable(HWND control) {
    if (ClassName(control) != "Button")
        return false;
    // The button type is a number in the low bits, not a set of flags, so it is masked out and
    // compared whole. Push buttons and group boxes share the class and fall to the default.
    switch (GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
        return true;
    default:
        return false;
    }
}

// GetFocus knows just the calling thread's windows; this asks about a thread of the installer.
HWND FocusOf(DWORD thread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

// The value after "NAME: " on one line of a report.
std::string Field(const std::string &report, const std::string &name) {
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        // Edit fields separate lines with CR LF and getline stops at the LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Found at position 0 means the line starts with the name: for "show", the line "show: 1"
        // gives "1".
        if (line.rfind(name + ": ", 0) == 0)
            return line.substr(name.size() + 2);
    }
    return {};
}

} // namespace

// A file that cannot be opened leaves transcript_ null; Run reports that before it starts the
// installer.
Session::Session(Options options) : options_(std::move(options)) {
    if (options_.transcript == "-")
        transcript_ = stderr;
    else if (!options_.transcript.empty())
        transcript_ = std::fopen(options_.transcript.c_str(), "w");
}

Session::~Session() {
    if (cover_)
        DestroyWindow(cover_);
    // stderr is borrowed, not opened here, so it stays open.
    if (transcript_ && transcript_ != stderr)
        std::fclose(transcript_);
    if (process_.hProcess) {
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
}

void Session::Event(const std::string &line) {
    if (!transcript_)
        return;
    std::fputs(line.c_str(), transcript_);
    std::fputc('\n', transcript_);
    // Flushed line by line, so the transcript holds all events so far even if the driver is
    // killed.
    std::fflush(transcript_);
}

void Session::Note(const std::string &what) {
    if (options_.verbose)
        std::fprintf(stderr, "vlrk-driver: %6lu ms %s\n", GetTickCount() - started_, what.c_str());
}

// May be called before Start: with no process handle there is nothing to end. Otherwise the
// installer is terminated, so that it does not outlive a failed run, and the caller returns this
// status.
int Session::Fail(const std::string &diagnostic) {
    std::fprintf(stderr, "vlrk-driver: %s\n", diagnostic.c_str());
    std::fflush(stderr);
    if (process_.hProcess && !Exited()) {
        TerminateProcess(process_.hProcess, kScriptFailed);
        WaitForSingleObject(process_.hProcess, 5000);
    }
    return kScriptFailed;
}

bool Session::Start() {
    std::string line;
    for (const std::string &arg : options_.command) {
        if (!line.empty())
            line += ' ';
        line += QuoteArgument(arg);
    }
    // Read from the program file before the process exists, so the first window can already be
    // identified.
    templates_ = LoadTemplates(options_.command.front());
    // The desktop first: under Wine the first program of a session that
    // touches it starts its process (explorer.exe), which would otherwise be
    // the installer now and then, and so counted as a product it started.
    GetDesktopWindow();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // With no application name given, the program is taken from the first word of the line, hence
    // its quoting. The call wants a writable buffer, which data() supplies.
    return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process_) != 0;
}

bool Session::Exited() {
    return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0;
}

// The body runs at least once, so Pause(0) still dispatches messages, sleeps a round and observes.
// The wait may overrun ms by a round.
void Session::Pause(DWORD ms) {
    DWORD start = GetTickCount();
    do {
        // The covering window is the driver's own: it answers while the driver waits.
        for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessageA(&m);
        Sleep(options_.slow_motion ? kSlowMotionRunMs : kPollMs);
        // Observing during each wait is what lets short-lived dialogs reach the transcript.
        Observe();
    } while (!Elapsed(start, ms));
}

void Session::Cover() {
    cover_ = CreateWindowExA(0, "Static", "Another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                             40, 400, 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!cover_)
        return;
    // Windows may refuse to hand over the foreground, so it is asked for up to 20 times; failure
    // is noted and the script goes on.
    for (int tries = 0; tries < 20 && GetForegroundWindow() != cover_; ++tries) {
        SetForegroundWindow(cover_);
        Pause(kPollMs);
    }
    Note(GetForegroundWindow() == cover_ ? "a window of another program is in front"
                                         : "the covering window did not come to the front");
}

// The insertion into closed_folders_ comes last in the condition, so just visible folder windows
// are recorded and each gets a single WM_CLOSE, however often Observe passes by.
void Session::CloseFolderWindows() {
    if (options_.leave_folders)
        return;
    for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
        std::string name = ClassName(window);
        if (IsWindowVisible(window) &&
            std::any_of(std::begin(kFolderClasses), std::end(kFolderClasses),
                        [&](const char *folder) { return name == folder; }) &&
            closed_folders_.insert(window).second) {
            Note("closing a folder window (" + name + ")");
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
    }
}

void Session::Shot(const Shown &shown, const Frame &frame) {
    if (options_.shots.empty() || frame.empty())
        return;
    char name[64];
    // Counted up after the early return, so the numbers have no gaps. The name starts with a
    // backslash, so the directory is given without one: "\01-dialog200.bmp" for a first picture.
    std::snprintf(name, sizeof name, "\\%02d-%s.bmp", ++shot_number_, shown.name.c_str());
    WriteBmp(options_.shots + name, frame);
}

void Session::Forget(HWND, Shown &shown) {
    Note(shown.name + " gone, " + std::to_string(shown.frames.size()) + " pictures kept");
    // A window that never waited for the user is kept as it stood midway.
    if (!shown.captured && !shown.frames.empty())
        Shot(shown, shown.frames[shown.frames.size() / 2]);
}

// Brings the records up to date with the screen in three steps: windows that are gone leave shown_
// and pending_, new ones are logged once they have lasted kShownMs, and those not yet captured are
// pictured. The gone ones go first, so that a closed window's last picture gets its number before
// a successor's.
void Session::Observe() {
    if (!process_.hProcess)
        return;
    CloseFolderWindows();
    std::vector<HWND> windows = DialogWindows(process_.dwProcessId);
    std::set<HWND> present(windows.begin(), windows.end());
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        Forget(it->first, it->second);
        it = shown_.erase(it);
    }
    // A window that vanished within kShownMs is dropped without a trace in the transcript; if it
    // comes back, its time starts anew.
    for (auto it = pending_.begin(); it != pending_.end();)
        it = present.count(it->first) ? std::next(it) : pending_.erase(it);
    // The list runs from the top down: what came up first is logged first.
    for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
        auto it = shown_.find(*w);
        if (it == shown_.end()) {
            // emplace leaves an existing entry alone, so the time stays that of the first
            // sighting.
            auto seen = pending_.emplace(*w, GetTickCount()).first;
            if (!Elapsed(seen->second, kShownMs))
                continue;
            pending_.erase(seen);
            LiveWindow live = ReadWindow(*w);
            Shown shown;
            // Identified once, on being logged; later changes of its caption or texts do not alter
            // its name or its transcript line.
            shown.number = Identify(live, templates_);
            if (shown.number) {
                shown.name = "dialog" + std::to_string(*shown.number);
                Event("dialog " + std::to_string(*shown.number) + " " + Quote(live.caption));
            } else {
                shown.name = "message";
                Event("message " + Quote(live.caption) + " " + Quote(MessageText(live)));
            }
            Note(shown.name + " shown");
            it = shown_.emplace(*w, std::move(shown)).first;
        }
        Shown &shown = it->second;
        if (!options_.shots.empty() && !shown.captured && shown.frames.size() < kMaxFrames) {
            // In slow motion the main thread is stopped, so the window cannot change while it is
            // copied. SuspendThread returns -1 on failure, and then there is nothing to resume.
            bool held = options_.slow_motion && SuspendThread(process_.hThread) != DWORD(-1);
            Frame frame = CaptureWindow(*w);
            // A picture equal to the one before is dropped, so the 64 places go to changes rather
            // than to time.
            if (!frame.empty() && (shown.frames.empty() || !(shown.frames.back() == frame)))
                shown.frames.push_back(std::move(frame));
            if (held) {
                Sleep(kSlowMotionMs);
                // Must pair with the suspension above: a missed resume would leave the installer
                // frozen.
                ResumeThread(process_.hThread);
            }
        }
    }
}

// An owner is disabled while its modal dialog is open, so the first enabled window is the one that
// takes input. If that one is too new to be in shown_, the answer is null rather than the window
// beneath it.
HWND Session::Top() {
    for (HWND window : DialogWindows(process_.dwProcessId))
        if (IsWindowEnabled(window))
            return shown_.count(window) ? window : nullptr;
    return nullptr;
}

// Waits until the window's thread answers WM_NULL, in short slices with Observe between them, so
// what happens during a busy stretch is still recorded. False means that there is no longer a
// window to wait for.
bool Session::Sync(HWND window) {
    for (;;) {
        DWORD_PTR result = 0;
        if (SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL,
                                options_.slow_motion ? kSlowMotionRunMs : kSyncSliceMs, &result))
            return true;
        if (!IsWindow(window) || Exited() || timed_out_)
            return false;
        Observe();
    }
}

HWND Session::WaitIdle() {
    DWORD start = GetTickCount();
    std::optional<DWORD> behind_since;
    for (;;) {
        if (Elapsed(start, options_.timeout_ms)) {
            timed_out_ = true;
            return nullptr;
        }
        Observe();
        if (Exited()) {
            Observe();
            return nullptr;
        }
        HWND top = Top();
        if (!top) {
            Pause(kPollMs);
            continue;
        }
        if (!Sync(top))
            continue;
        Pause(options_.settle_ms);
        if (Top() != top || !Sync(top) || Top() != top)
            continue;
        // A window that another program opened meanwhile (the shell's folder
        // windows, a moment after the group is made) has the foreground for
        // as long as the installer takes to win it back: the user's keys
        // would go there, so the dialog does not wait for the user yet.
        if (GetForegroundWindow() != top) {
            if (!behind_since)
                behind_since = GetTickCount();
            if (!Elapsed(*behind_since, kBehindMs)) {
                Pause(kPollMs);
                continue;
            }
            Note("it waits behind another program's window");
        }
        auto it = shown_.find(top);
        Note(it != shown_.end() ? it->second.name + " waits" : "a window waits");
        if (it != shown_.end() && !it->second.captured && !options_.shots.empty()) {
            // Pictured as the user sees it: in front, its caption active. (Wine
            // paints the first window of a run inactive though it is in front.)
            for (int tries = 0; tries < 20 && GetForegroundWindow() != top; ++tries) {
                SetForegroundWindow(top);
                Pause(kPollMs);
            }
            if (GetForegroundWindow() == top)
                SendBriefly(top, WM_NCACTIVATE, TRUE, 0);
            Pause(kPollMs);
            Frame frame = CaptureWindow(top);
            // A window that came up over the dialog while it was pictured
            // spoils the picture: taken again once the dialog is in front.
            for (int tries = 0; tries < 10 && GetForegroundWindow() != top; ++tries) {
                Pause(kBehindMs / 10);
                SetForegroundWindow(top);
                Pause(kPollMs);
                frame = CaptureWindow(top);
            }
            Shot(it->second, frame);
            it->second.captured = true;
            it->second.frames.clear();
        }
        return top;
    }
}

// Reads the window afresh, so a diagnostic gives the caption of now, which may differ from the one
// in the transcript.
std::string Session::Describe(HWND window) {
    auto it = shown_.find(window);
    if (it == shown_.end())
        return "no window";
    LiveWindow live = ReadWindow(window);
    if (!it->second.number)
        return "message box " + Quote(MessageText(live));
    return "dialog " + std::to_string(*it->second.number) + " " + Quote(live.caption);
}

std::string Session::Perform(const Action &a, HWND top) {
    auto it = shown_.find(top);
    bool message_box = it != shown_.end() && !it->second.number;
    std::string on_top = "the window on top is " + Describe(top);

    switch (a.verb) {
    case Verb::ExpectDialog:
        if (message_box || it == shown_.end() || *it->second.number != a.id)
            return on_top;
        return {};
    case Verb::ExpectMessage: {
        if (!message_box)
            return on_top;
        std::string text = MessageText(ReadWindow(top));
        if (text.find(a.text) == std::string::npos)
            return "the message box says " + Quote(text);
        return {};
    }
    case Verb::Ok:
        if (!message_box)
            return on_top;
        if (HWND ok = GetDlgItem(top, IDOK))
            SendBriefly(ok, BM_CLICK, 0, 0);
        else
            PostMessageA(top, WM_COMMAND, IDOK, 0);
        return {};
    case Verb::Close:
        PostMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        return {};
    case Verb::Key: {
        static constexpr WPARAM kKeys[] = {VK_RETURN, VK_ESCAPE, VK_TAB, VK_SPACE, VK_UP, VK_DOWN};
        WPARAM vk = kKeys[static_cast<int>(a.key)];
        HWND target = FocusOf(process_.dwThreadId);
        if (!target)
            target = top;
        LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(static_cast<UINT>(vk), MAPVK_VK_TO_VSC))
                      << 16;
        // Posted, as typed keys are: the modal loop's IsDialogMessage sees them.
        PostMessageA(target, WM_KEYDOWN, vk, scan | 1);
        PostMessageA(target, WM_KEYUP, vk, scan | 1 | (LPARAM{3} << 30));
        return {};
    }
    default:
        break;
    }

    auto id = static_cast<std::int16_t>(a.id);
    HWND c = GetDlgItem(top, id);
    std::string name = "control " + std::to_string(id);
    if (!c)
        return "no " + name + " in " + Describe(top);
    bool visible = (GetWindowLongA(c, GWL_STYLE) & WS_VISIBLE) != 0;
    auto usable = [&]() -> std::string {
        if (!visible)
            return name + " is hidden";
        if (!IsWindowEnabled(c))
            return name + " is disabled";
        return {};
    };
    bool checked = IsCheckable(c) && Ask(c, BM_GETCHECK) != BST_UNCHECKED;

    switch (a.verb) {
    case Verb::Click:
        if (ClassName(c) != "Button")
            return name + " is not a button";
        if (auto why = usable(); !why.empty())
            return why;
        SendBriefly(c, BM_CLICK, 0, 0);
        return {};
    case Verb::Check:
    case Verb::Uncheck:
        if (!IsCheckable(c))
            return name + " is not a check box";
        if (auto why = usable(); !why.empty())
            return why;
        if (checked != (a.verb == Verb::Check))
            SendBriefly(c, BM_CLICK, 0, 0);
        return {};
    case Verb::Type:
    case Verb::Select:
        if (ClassName(c) != "Edit")
            return name + " is not an edit field";
        if (auto why = usable(); !why.empty())
            return why;
        if (a.verb == Verb::Type)
            TypeInto(c, a.text);
        else
            SendBriefly(c, EM_SETSEL, a.start, a.end);
        return {};
    case Verb::ExpectText: {
        std::string text = TextOf(c);
        if (text.find(a.text) == std::string::npos)
            return name + " holds " + Quote(text);
        return {};
    }
    case Verb::ExpectChecked:
        return checked ? std::string() : name + " is not checked";
    case Verb::ExpectUnchecked:
        return checked ? name + " is checked" : std::string();
    case Verb::ExpectHidden:
        return visible ? name + " is visible" : std::string();
    case Verb::ExpectFocus: {
        HWND focus = FocusOf(process_.dwThreadId);
        if (focus == c)
            return {};
        if (focus && GetParent(focus) == top)
            return "the focus is on control " +
                   std::to_string(static_cast<std::int16_t>(GetDlgCtrlID(focus)));
        return "no control has the focus";
    }
    default:
        return {};
    }
}

// Needs the installer ended but its handle still open, because its creation time is read from that
// handle.
void Session::CollectProducts() {
    // What the installer started with WinExec: its children, which exist by
    // the time it has ended. A process id is reused once its process is gone,
    // so a process that names the installer's id as its parent may have had
    // another parent of that id before the installer (under Wine, the
    // services that a first program's wineboot started): only a process
    // created after the installer is its child.
    FILETIME installer_created{}, unused{};
    if (!GetProcessTimes(process_.hProcess, &installer_created, &unused, &unused, &unused))
        return;
    std::vector<DWORD> children;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == process_.dwProcessId)
            children.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);

    for (DWORD child : children) {
        // The open handle also keeps the id from being reused while the child is dealt with. The
        // rights asked for serve the waits, the termination and the reading of its times.
        HANDLE process =
            OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, child);
        if (!process)
            continue;
        FILETIME created{};
        if (!GetProcessTimes(process, &created, &unused, &unused, &unused) ||
            CompareFileTime(&created, &installer_created) < 0) {
            Note("process " + std::to_string(child) +
                 " names the installer's id as its parent but is older: not its child");
            CloseHandle(process);
            continue;
        }
        WaitForInputIdle(process, 10000);
        HWND window = nullptr, report = nullptr;
        // The window may come up after the process is idle, so it is polled for up to 10 seconds,
        // or until the process ends without one.
        for (DWORD start = GetTickCount(); !Elapsed(start, 10000); Sleep(kPollMs)) {
            std::vector<HWND> windows = ProcessWindows(child);
            if (!windows.empty()) {
                window = windows.front();
                report = FindWindowExA(window, nullptr, "Edit", nullptr);
                break;
            }
            if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0)
                break;
        }
        std::string text = report ? TextOf(report) : std::string();
        std::string started = Field(text, "started as"), show = Field(text, "show");
        // Written even when no report was found; the show value is then "?".
        Event("winexec " + Quote(started) + " " + (show.empty() ? "?" : show));
        if (!options_.product_report.empty()) {
            // Appended, as there may be several children, and binary, so the report's line ends
            // are kept as they are.
            std::ofstream out(options_.product_report, std::ios::binary | std::ios::app);
            out << text;
        }
        if (window) {
            if (!options_.shots.empty()) {
                SetForegroundWindow(window);
                Sleep(options_.settle_ms);
                Shown shown;
                shown.name = "product";
                Shot(shown, CaptureWindow(window));
            }
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
        // A child that ignores WM_CLOSE for 5 seconds is terminated, so that it does not outlive
        // the run.
        if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0)
            TerminateProcess(process, 1);
        CloseHandle(process);
    }
}

// The script and the transcript are checked before Start, so a mistake in either ends the run
// without the installer having been started. The result is the installer's exit status, or that of
// Fail.
int Session::Run() {
    Script script;
    if (!options_.script.empty()) {
        std::ifstream in(options_.script, std::ios::binary);
        if (!in)
            return Fail("cannot read the script " + options_.script);
        std::ostringstream text;
        text << in.rdbuf();
        script = ParseScript(text.str());
        if (!script.error.empty())
            return Fail(script.error);
    }
    if (!options_.transcript.empty() && !transcript_)
        return Fail("cannot write the transcript " + options_.transcript);
    if (!Start())
        return Fail("cannot start " + options_.command.front());

    // Declared outside the loop because the count of unplayed lines is taken from it at the end.
    std::size_t next = 0;
    for (; next < script.actions.size(); ++next) {
        const Action &a = script.actions[next];
        std::string where = "script line " + std::to_string(a.number) + " (" + a.line + "): ";
        HWND top = WaitIdle();
        // Tested ahead of top, which is null in this case as well as when the installer has ended.
        if (timed_out_)
            return Fail(where + "no window settled in " +
                        std::to_string(options_.timeout_ms / 1000) + " s");
        if (!top)
            break;
        // Covers the chosen dialog once, when it first waits and before its action is played.
        // WaitIdle has already taken its picture, so the covering window is not in it.
        if (options_.cover && !cover_) {
            auto it = shown_.find(top);
            if (it != shown_.end() && it->second.number == options_.cover)
                Cover();
        }
        if (std::string error = Perform(a, top); !error.empty())
            return Fail(where + error);
    }
    if (options_.hands_off) {
        // No more actions are sent; Pause goes on observing, so dialogs driven by someone else
        // still reach the transcript.
        for (DWORD start = GetTickCount(); !Exited(); Pause(kPollMs))
            if (Elapsed(start, options_.timeout_ms))
                return Fail("the installer did not end while left to the keyboard");
        Observe();
    }
    // With the script played out, a null without a timeout is the good outcome: the installer has
    // ended. A window here means that the script was too short.
    if (HWND top = WaitIdle(); top || timed_out_)
        return Fail(timed_out_ ? "the installer neither ended nor waited for the user"
                               : "script ended while " + Describe(top) + " waits for the user");
    // Not a failure: with 5 actions and an end before the fourth, next is 3 and 2 are reported,
    // while the exit status stays the installer's.
    if (next < script.actions.size())
        std::fprintf(stderr, "vlrk-driver: the installer ended with %u script lines unplayed\n",
                     static_cast<unsigned>(script.actions.size() - next));
    DWORD status = 0;
    GetExitCodeProcess(process_.hProcess, &status);
    CollectProducts();
    return static_cast<int>(status);
}

} // namespace driver
