// above_nothing.cpp -- the platform's tests run nothing above the machine.
#include "tests/unit/machine_fixture.h"

void ResetAboveTheMachine() {}
