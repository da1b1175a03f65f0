// faults_real.cpp -- FailCall of the shipped programs: no call is ever made
// to fail, so none is counted or looked up.
#include "platform/emulated/faults.h"

namespace emu {

bool FailCall(std::string_view) {
    return false;
}

} // namespace emu
