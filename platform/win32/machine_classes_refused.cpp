// machine_classes_refused.cpp -- the test build's fault hook: with
// VLRK_TEST_REFUSE_MACHINE_CLASSES set, every machine-wide write is refused
// as Windows refuses it a user without rights (machine_classes.h). Never
// linked into what ships.
#include <windows.h>

#include "platform/win32/machine_classes.h"

namespace w32 {

bool MachineClassesRefused() {
    static const bool refused =
        GetEnvironmentVariableA("VLRK_TEST_REFUSE_MACHINE_CLASSES", nullptr, 0) > 0;
    return refused;
}

} // namespace w32
