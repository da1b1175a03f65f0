/* state.cpp -- the one InstallState of the process. */
#include <cstring>

#include "startup/setup.h"

// Holds the installer's shared record, all zero until ResetInstaller sets the run offer and
// default destination, so that call must come before the record is used.
INSTALLSTATE InstallState;
const char LanguageLetters[] = "EGFSIP";

void ResetInstaller(void) {
    std::memset(&InstallState, 0, sizeof InstallState);
    InstallState.OfferRun = 1;
    lstrcpy(InstallState.DestinationPath, "C:\\VLRK");
    ResetWindowsClass();
    ResetFs();
    ResetPayload();
    ResetWizard();
    ResetCopyProgress();
    ResetMessages();
}
