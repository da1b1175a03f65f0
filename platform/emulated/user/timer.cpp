// timer.cpp -- SetTimer/KillTimer and the delivery of WM_TIMER, due by the
// exact millisecond count (GetTickCount may lag it by a scheduler tick).
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/emulated/machine.h"

namespace emu {

namespace {

// Identifiers the emulator hands out itself (a timer without a window, or
// a window's timer asked for with id 0, which would read as failure).
constexpr UINT kGeneratedIds = 0x8000;

std::int32_t Until(DWORD due, DWORD now) {
    return static_cast<std::int32_t>(due - now);
}

} // namespace

UINT User::set_timer(HWND window_handle, UINT id, UINT milliseconds, TIMERPROC proc) {
    if (fail_timer_after > 0 && --fail_timer_after == 0)
        return 0;
    if (window_handle != 0 && !window(window_handle))
        return 0;
    DWORD now = ExactTickCount();
    UINT interval = std::max<UINT>(milliseconds, 1);
    for (Timer &t : timers) {
        if (window_handle != 0 && t.window == window_handle && t.requested == id) {
            // The same timer again: it starts over with the new interval.
            t.interval = interval;
            t.proc = proc;
            t.due = now + interval;
            t.serial = next_timer_serial_++;
            return t.id; // it has ticked before: not a fresh timer
        }
    }
    UINT given = id;
    if (window_handle == 0 || id == 0) {
        given = 0;
        for (UINT candidate = kGeneratedIds; candidate != 0 && given == 0; ++candidate)
            if (std::none_of(timers.begin(), timers.end(), [&](const Timer &t) {
                    return t.window == window_handle && t.id == candidate;
                }))
                given = candidate;
        if (given == 0)
            return 0;
    }
    Timer t;
    t.window = window_handle;
    t.id = given;
    t.requested = id;
    t.interval = interval;
    t.proc = proc;
    t.due = now + interval;
    t.serial = next_timer_serial_++;
    timers.push_back(t);
    return given;
}

BOOL User::kill_timer(HWND window_handle, UINT id) {
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer &t) {
        return t.window == window_handle && (t.id == id || (id == 0 && t.requested == 0));
    });
    if (it == timers.end())
        return FALSE;
    timers.erase(it);
    return TRUE;
}

namespace {

void Deliver(User &user, std::uint64_t serial) {
    auto find = [&]() -> Timer * {
        for (Timer &t : user.timers)
            if (t.serial == serial)
                return &t;
        return nullptr;
    };
    Timer *t = find();
    if (!t)
        return;
    t->fired = true;
    Timer copy = *t;
    if (copy.proc)
        copy.proc(copy.window, WM_TIMER, copy.id, GetTickCount());
    else if (user.window(copy.window))
        user.send(copy.window, WM_TIMER, static_cast<WPARAM>(copy.id), 0);
    // Timers do not catch up: the next tick is one interval after this one was handled.
    if (Timer *again = find())
        again->due = ExactTickCount() + again->interval;
}

} // namespace

bool User::fire_due_timer() {
    DWORD now = ExactTickCount();
    const Timer *earliest = nullptr;
    for (const Timer &t : timers)
        if (Until(t.due, now) <= 0 && (!earliest || Until(t.due, earliest->due) < 0))
            earliest = &t;
    if (!earliest)
        return false;
    Deliver(*this, earliest->serial);
    return true;
}

User::FreshWait User::wait_for_fresh_timer() {
    DWORD now = ExactTickCount();
    const Timer *fresh = nullptr;
    for (const Timer &t : timers)
        if (!t.fired && (!fresh || Until(t.due, fresh->due) < 0))
            fresh = &t;
    if (!fresh)
        return FreshWait::None;
    std::int32_t remaining = Until(fresh->due, now);
    if (TheMachine().kernel.clock || remaining <= 0) {
        // A replaced clock does not move by waiting: the tick comes at once.
        Deliver(*this, fresh->serial);
        return FreshWait::Ticked;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(remaining, 100)));
    return FreshWait::Slept;
}

std::optional<std::uint32_t> User::ms_until_timer() const {
    if (timers.empty())
        return std::nullopt;
    DWORD now = ExactTickCount();
    std::int32_t soonest = INT32_MAX;
    for (const Timer &t : timers)
        soonest = std::min(soonest, Until(t.due, now));
    return static_cast<std::uint32_t>(std::max(soonest, 0));
}

} // namespace emu

UINT SetTimer(HWND window, UINT id, UINT milliseconds, TIMERPROC timerProc) {
    if (emu::FailCall("SetTimer"))
        return 0;
    return emu::TheMachine().user.set_timer(window, id, milliseconds, timerProc);
}

BOOL KillTimer(HWND window, UINT id) {
    return emu::TheMachine().user.kill_timer(window, id);
}
