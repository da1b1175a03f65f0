// machine_fixture.h -- a fresh emulated machine in a temporary prefix per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/emulated/machine.h"

// What runs above the emulated machine in this test program starts afresh
// with each boot: the installer's state in the installer's tests
// (above_installer.cpp), nothing in the platform's (above_nothing.cpp).
void ResetAboveTheMachine();

class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vlrk-test-XXXXXX";
        prefix_ = mkdtemp(pattern);
        std::filesystem::create_directories(prefix_ / "drive_c");
        Boot();
    }
    void TearDown() override {
        emu::ShutdownMachine();
        std::error_code ec;
        std::filesystem::remove_all(prefix_, ec);
    }
    // Builds the machine anew from the prefix (after writing win16.ini, say),
    // with the installer's own file at `module` (a Linux path) when given.
    void Boot(const std::filesystem::path &module = {}) {
        emu::ResetMachine(emu::MachineConfig{prefix_, module, false, log_dos_calls_});
        ResetAboveTheMachine();
    }
    std::filesystem::path C(const std::string &relative = "") const {
        return relative.empty() ? prefix_ / "drive_c" : prefix_ / "drive_c" / relative;
    }
    void WriteIni(const std::string &text);

    std::filesystem::path prefix_;
    bool log_dos_calls_ = false; // a test that reads the DOS call log sets it before SetUp
};

#include <fstream>
inline void MachineTest::WriteIni(const std::string &text) {
    std::ofstream(prefix_ / "win16.ini") << text;
}
