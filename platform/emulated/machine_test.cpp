// machine_test.cpp -- win16.ini, the machine's personality.
#include "platform/emulated/machine.h"

#include <gtest/gtest.h>

namespace {

// A version is digits, a dot and one or two digits of hundredths; anything
// else leaves the version the machine had (3.95 for Windows, 7.10 for DOS).
TEST(Personality, VersionsAreTakenOnlyAsVersionsAreWritten) {
    struct Case {
        const char *value;
        bool taken;
        int major = 0, minor = 0;
    } cases[] = {
        {"3.10", true, 3, 10},  {"3.1", true, 3, 10},      {"4", true, 4, 0}, {"4.0", true, 4, 0},
        {" 5.5 ", true, 5, 50}, {"255.99", true, 255, 99}, {"300", false},    {"256.0", false},
        {"-1", false},          {"3.-1", false},           {"3.951", false},  {"3.", false},
        {".5", false},          {"3.95a", false},          {"", false},       {"3.9.5", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        emu::Personality windows;
        dos::Personality dos;
        emu::ReadPersonality(std::string("[windows]\nversion=") + c.value +
                                 "\n[DOS]\nversion=" + c.value + "\n",
                             windows, dos);
        EXPECT_EQ(windows.windows_major, c.taken ? c.major : 3);
        EXPECT_EQ(windows.windows_minor, c.taken ? c.minor : 95);
        EXPECT_EQ(dos.major, c.taken ? c.major : 7);
        EXPECT_EQ(dos.minor, c.taken ? c.minor : 10);
    }
}

} // namespace
