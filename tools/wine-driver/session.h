// session.h -- one run of the installer under the driver: the script's
// actions on the real windows, the transcript lines the driver can see, the
// screenshots and the report of the product the installer started.
#pragma once

#include <windows.h>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "formats/script.h"
#include "tools/wine-driver/capture.h"
#include "tools/wine-driver/live.h"

namespace driver {

// The driver speaks the script language of the emulated Windows.
using namespace formats;

struct Options {
    std::string script;         // the action script; none: no user at all
    std::string transcript;     // "-" for standard error; empty: none
    std::string shots;          // folder for BMP screenshots; empty: none
    std::string product_report; // what the started product showed
    DWORD settle_ms = 300;      // how long a window must stay waiting to count as idle
    DWORD timeout_ms = 120000;  // the longest wait for a window
    bool verbose = false;       // times of what the driver sees, on standard error
    // Screenshots of a window that never waits (the copy) are taken with the
    // installer's thread held for a moment at each picture, so that a short
    // copy still shows its bar midway.
    bool slow_motion = false;
    // Another program's window in front of the installer, as the shell's
    // folder windows stand after CreateGroup and ShowGroup: opened by the
    // driver, in the foreground, just before it acts on dialog `cover`.
    std::optional<std::uint16_t> cover;
    bool leave_folders = false; // the shell's folder windows stay open
    // Once the script is played the installer is left to the person at the
    // keyboard (real key presses): the driver waits for it to end.
    bool hands_off = false;
    std::vector<std::string> command; // the installer and its arguments
};

// Exit status of a run whose script failed, as the emulated Windows uses it.
inline constexpr int kScriptFailed = formats::kScriptFailedStatus;

class Session {
  public:
    explicit Session(Options options);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Starts the installer, plays the script and returns the exit status.
    int Run();

  private:
    struct Shown {
        std::optional<std::uint16_t> number; // none: a message box
        std::string name;                    // "dialog200", "message", for the pictures
        bool captured = false;
        std::vector<Frame> frames; // what a window that never waited showed
    };

    bool Start();
    void Observe();
    void Forget(HWND window, Shown &shown);
    HWND Top();
    bool Sync(HWND window);
    void Pause(DWORD ms);
    bool Exited();
    // The installer's window once it waits for the user; nullptr when the
    // installer has ended. Sets timed_out_ when nothing settles in time.
    HWND WaitIdle();
    std::string Perform(const Action &action, HWND top);
    std::string Describe(HWND window);
    void Shot(const Shown &shown, const Frame &frame);
    void CloseFolderWindows();
    void Cover();
    void CollectProducts();
    void Event(const std::string &line);
    void Note(const std::string &what);
    int Fail(const std::string &diagnostic);

    Options options_;
    std::vector<DialogResource> templates_;
    PROCESS_INFORMATION process_{};
    std::FILE *transcript_ = nullptr;
    std::map<HWND, Shown> shown_;
    std::map<HWND, DWORD> pending_; // windows seen, not yet long enough to count
    std::set<HWND> closed_folders_;
    HWND cover_ = nullptr;
    int shot_number_ = 0;
    bool timed_out_ = false;
    DWORD started_ = GetTickCount();
};

} // namespace driver
