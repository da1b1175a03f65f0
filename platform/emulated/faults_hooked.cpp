// faults_hooked.cpp -- FailCall of the tests and the fuzz targets: each
// fallible call is counted by name, and the one asked for fails.
#include "platform/emulated/faults.h"

#include "platform/emulated/machine.h"

namespace emu {

bool CallFaults::fail(std::string_view name) {
    if (on_call)
        on_call(name);
    auto it = counts.find(name);
    if (it == counts.end())
        it = counts.emplace(std::string(name), 0).first;
    ++it->second;
    return at > 0 && it->second == at && name == function;
}

bool FailCall(std::string_view name) {
    return TheMachine().calls.fail(name);
}

} // namespace emu
