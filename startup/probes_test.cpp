// The long-file-name probe: asked only beyond Windows 3.x, and only 7100h means "absent".
#include <gtest/gtest.h>

#include "startup/setup.h"
#include "tests/unit/machine_fixture.h"

namespace {

class ProbeTest : public MachineTest {
  protected:
    ProbeTest() { log_dos_calls_ = true; } // these tests read the DOS call log
    void Windows(const char *version) {
        WriteIni(std::string("[windows]\nversion=") + version + "\n");
        Boot();
    }
};

TEST_F(ProbeTest, Windows3HasNoProbe) {
    Windows("3.10");
    InstallState.LongFileNamesAvailable = 1;
    DetectLongFileNames();
    EXPECT_EQ(InstallState.LongFileNamesAvailable, 0);
    EXPECT_FALSE(emu::TheMachine().dos.issued(0x71A0));
}

TEST_F(ProbeTest, OnlyTheMissingInterfaceMeansNoLongNames) {
    Windows("3.95");
    DetectLongFileNames();
    EXPECT_EQ(InstallState.LongFileNamesAvailable, 1);
    EXPECT_TRUE(emu::TheMachine().dos.issued(0x71A0));

    Windows("3.95");
    emu::TheMachine().dos.faults.absent.insert(0x71A0);
    DetectLongFileNames();
    EXPECT_EQ(InstallState.LongFileNamesAvailable, 0);

    Windows("4.0");
    emu::TheMachine().dos.faults.fail[0x71A0] = 0x0003; // path not found: still long names
    DetectLongFileNames();
    EXPECT_EQ(InstallState.LongFileNamesAvailable, 1);
}

TEST_F(ProbeTest, ADosWithoutLongNamesAnswers7100h) {
    WriteIni("[windows]\nversion=3.95\n[dos]\nlfn=0\n");
    Boot();
    DetectLongFileNames();
    EXPECT_EQ(InstallState.LongFileNamesAvailable, 0);
}

} // namespace
