// faults.h -- one call of one platform function made to fail, for tests.
//
// Every platform function that can fail counts its calls here under its
// Windows name ("GlobalAlloc", "RegSetValue", "DialogBox", ...), and fails
// when its call is the one asked for: it then does nothing and answers as
// Windows does when it cannot (0, a null pointer, an error code). Releases
// (GlobalFree, RegCloseKey, _lclose, ...) never fail. DOS functions count
// and fail through dos::Faults::nth instead, keyed by function number.
//
// FailCall is chosen when a program is linked: faults_real.cpp (what ships)
// answers false and counts nothing; faults_hooked.cpp (the tests, the fuzz
// targets) counts each call in the machine's CallFaults and fails the one
// asked for. CallFaults::fail is defined on the hooked side only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace emu {

struct CallFaults {
    std::map<std::string, long, std::less<>> counts; // calls so far, by name
    std::string function;                            // the function to fail...
    long at = 0;                                     // ...at its call number `at` (1 = first)
    std::function<void(std::string_view)> on_call;   // runs before each call is counted

    // Counts a call of `name`; true when this call is to fail.
    bool fail(std::string_view name);
};

// Whether this call of `name` is to fail: the machine's CallFaults::fail in
// the tests, false in a shipped program.
bool FailCall(std::string_view name);

} // namespace emu
