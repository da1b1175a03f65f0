// above_installer.cpp -- in the installer's tests, each boot of the machine
// starts the installer afresh too.
#include "startup/setup.h"
#include "tests/unit/machine_fixture.h"

void ResetAboveTheMachine() {
    ResetInstaller();
}
