// The product options file: its bytes, its place, and a file already there.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "startup/setup.h"
#include "tests/unit/files.h"
#include "tests/unit/machine_fixture.h"

namespace {

// The tests fill OptionList through AddOption or AddLanguagePreference, call WriteProductOptions,
// then check the bytes on disk and the install log's record. As the list points into keys_ and
// values_, neither vector may be resized during a test.
class ProductOptionsTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        keys_.assign(OPTION_CAPACITY, nullptr);
        values_.assign(OPTION_CAPACITY, nullptr);
        InstallState.OptionList.Keys = keys_.data();
        InstallState.OptionList.Values = values_.data();
        // WriteProductOptions creates the file but no directory, so the destination has to exist
        // beforehand.
        std::filesystem::create_directories(C("VLRK"));
    }
    std::string Read(const std::string &relative) { return test_files::ReadText(C(relative)); }
    std::vector<LPSTR> keys_, values_;
};

TEST_F(ProductOptionsTest, NothingToHandOverWritesNoFile) {
    WriteProductOptions();
    EXPECT_FALSE(std::filesystem::exists(C("VLRK/vlrk.opt")));
    EXPECT_FALSE(emu::TheMachine().registry.exists("Viewlark\\installed\\vlrk.opt"));
}

TEST_F(ProductOptionsTest, LanguagePreferenceMakesEighteenBytes) {
    // Index 1 selects "G", code 71, which becomes the text "71".
    InstallState.LanguageIndex = 1;
    AddLanguagePreference();
    WriteProductOptions();
    // The 18 bytes are 2 for the count, 13 for the key with its NUL and 3 for the value with its
    // NUL. The literal is split because "\x00" followed directly by "71" would be read as one
    // longer hex escape.
    EXPECT_EQ(Read("VLRK/vlrk.opt"), std::string("\x01\x00prefLanguage\x00"
                                                 "71\x00",
                                                 18));
    EXPECT_EQ(emu::TheMachine().registry.value("Viewlark\\installed\\vlrk.opt"), "");
}

TEST_F(ProductOptionsTest, PairsAreWrittenInOrderUpToTheirNul) {
    // The repeated key "k" is written twice, and "a\0b" ends at its NUL because WriteString
    // measures with lstrlen.
    char k1[] = "sSilent", v1[] = "1", k2[] = "k", v2[] = "a\0b", k3[] = "k", v3[] = "2";
    AddOption(k1, v1);
    AddOption(k2, v2);
    AddOption(k3, v3);
    InstallState.LanguageIndex = 5;
    AddLanguagePreference();
    // This destination already ends in a separator, so none is added before the file name.
    lstrcpy(InstallState.DestinationPath, "C:\\VLRK\\");
    WriteProductOptions();
    EXPECT_EQ(Read("VLRK/vlrk.opt"), std::string("\x04\x00sSilent\x00"
                                                 "1\x00k\x00"
                                                 "a\x00k\x00"
                                                 "2\x00prefLanguage\x00"
                                                 "80\x00",
                                                 36));
}

// AddLanguagePreference returns before AddOption for index 0, so English never reaches the list.
TEST_F(ProductOptionsTest, EnglishAddsNoPreference) {
    AddLanguagePreference();
    EXPECT_EQ(InstallState.OptionList.Count, 0);
}

TEST_F(ProductOptionsTest, AFileAlreadyThereStaysAsItWas) {
    std::ofstream(C("VLRK/vlrk.opt"), std::ios::binary) << "old";
    InstallState.LanguageIndex = 2;
    AddLanguagePreference();
    WriteProductOptions();
    // The first open, without O_CREAT, succeeds on the old file, and the function returns before
    // it writes or logs anything.
    EXPECT_EQ(Read("VLRK/vlrk.opt"), "old");
    EXPECT_FALSE(emu::TheMachine().registry.exists("Viewlark\\installed\\vlrk.opt"));
}

TEST_F(ProductOptionsTest, AFileCutByAFullDiskIsRemovedAndNotLogged) {
    InstallState.LanguageIndex = 1;
    AddLanguagePreference(); // 18 bytes
    // Rooms 0 and 1 cut the count, 2 and 9 cut the key, and 17 loses just the last NUL. Each cut
    // file has to be deleted, or the next round would take it for the product's own and leave it.
    for (std::uint64_t room : {0u, 1u, 2u, 9u, 17u}) {
        SCOPED_TRACE(room);
        emu::TheMachine().dos.faults.space_left['C'] = room;
        WriteProductOptions();
        EXPECT_FALSE(std::filesystem::exists(C("VLRK/vlrk.opt")));
        EXPECT_FALSE(emu::TheMachine().registry.exists("Viewlark\\installed\\vlrk.opt"));
        EXPECT_EQ(emu::TheMachine().dos.open_files(), 0u);
    }
    // With room again the file is written whole, as if never tried.
    emu::TheMachine().dos.faults.space_left.erase('C');
    WriteProductOptions();
    EXPECT_EQ(Read("VLRK/vlrk.opt").size(), 18u);
    EXPECT_EQ(emu::TheMachine().registry.value("Viewlark\\installed\\vlrk.opt"), "");
}

TEST_F(ProductOptionsTest, ADestinationWithNoRoomForTheNameGetsNoFile) {
    InstallState.LanguageIndex = 1;
    AddLanguagePreference();
    // 253 characters, a separator and the 8 of "vlrk.opt" make 262, which must reach PATH_SIZE for
    // the early return to be taken.
    std::string dest = "C:\\" + std::string(250, 'D');
    lstrcpy(InstallState.DestinationPath, dest.c_str());
    WriteProductOptions(); // must not overrun; nothing to check on disk but no crash
    EXPECT_FALSE(emu::TheMachine().registry.exists("Viewlark\\installed"));
}

} // namespace
