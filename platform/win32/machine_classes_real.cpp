// machine_classes_real.cpp -- the shipped installer: only Windows refuses a
// write to the machine-wide classes (machine_classes.h).
#include "platform/win32/machine_classes.h"

namespace w32 {

bool MachineClassesRefused() {
    return false;
}

} // namespace w32
