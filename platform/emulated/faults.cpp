// faults.cpp -- counting the platform's fallible calls and failing one.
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
