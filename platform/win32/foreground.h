// foreground.h -- the installer keeps the keyboard while windows that another
// program opens on its behalf come up: the shell's folder windows for a
// Program Manager group, which appear a moment after the conversation that
// asked for them, while the installer's next dialog already waits for the
// user. In neutral types, like bridge.h.
#pragma once

#include "platform/win32/bridge.h"

namespace w32 {

// From a DDE conversation on: while the installer is the foreground
// process, other programs may not take the foreground from it
// (LockSetForegroundWindow), and where the system does not keep that lock
// (Wine has none), a dialog that loses the foreground to another program's
// window without the user having asked for it takes it back.
void HoldForeground();
// Before the installer starts a program: that one may take the foreground.
void ReleaseForeground();
// After a program could not be started: the hold is back as it was.
void ResumeForeground();

// Called with every message of the installer's dialogs: notes the user's
// own input and answers the loss of the foreground. Returns true for the
// message it posted itself, which the dialog procedure never sees.
bool ForegroundMessage(Handle dialog, std::uint32_t message, std::uintptr_t wParam);

} // namespace w32
