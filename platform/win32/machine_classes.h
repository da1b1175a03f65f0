// machine_classes.h -- whether the layer treats every write to the
// machine-wide classes as refused, as Windows refuses it a user without
// administrator rights. One of two files defines it, chosen at link time:
// machine_classes_real.cpp (what ships: Windows decides) and
// machine_classes_refused.cpp (the test build, where Wine lets every user
// write there and a scenario asks for the refusal).
#pragma once

namespace w32 {

bool MachineClassesRefused();

} // namespace w32
