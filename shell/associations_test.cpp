// File associations: the class, its open command, the extensions and their backups.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "startup/setup.h"
#include "tests/unit/machine_fixture.h"

namespace {

// The tests preset classes, tick extensions and run AssociateExtensions, then read the emulated
// registry directly instead of through QueryClassKeyValue, so a fault in that function cannot hide
// itself.
class AssociationsTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        lstrcpy(InstallState.MainProgramPath, "C:\\VLRK\\VLRK.EXE");
    }
    // k follows the order of the Extensions table: 0 is .gif, 1 is .jpg.
    static void Tick(int k) { InstallState.AssociationFlags[k] = 1; }
    // An optional that holds nothing never equals "", so comparing with "" also proves that the
    // key has a value.
    static std::optional<std::string> Value(const char *path) {
        return emu::TheMachine().registry.value(path);
    }
    // SetClassKeyValue also sets the "Viewlark" class on each call, so after a Preset that key
    // exists even before AssociateExtensions runs. A failed ASSERT leaves only this helper, not
    // the calling test.
    static void Preset(const char *key, const char *value) {
        ASSERT_EQ(SetClassKeyValue(key, value), 0);
    }
};

TEST_F(AssociationsTest, NoBoxTickedWritesOnlyTheClass) {
    AssociateExtensions();
    EXPECT_EQ(Value("Viewlark"), "Viewlark");
    EXPECT_EQ(Value("Viewlark\\shell\\open\\command"), "C:\\VLRK\\VLRK.EXE \"%1\"");
    EXPECT_FALSE(emu::TheMachine().registry.exists(".gif"));
    EXPECT_FALSE(emu::TheMachine().registry.exists("Viewlark\\license"));
}

TEST_F(AssociationsTest, PreviousClassesAreBackedUpBeforeTheExtensionChanges) {
    Preset(".jpg", "jpegfile");
    // An extension that already has our class gets no new backup; otherwise a second installation
    // would replace "Paint.Picture" with "Viewlark" and lose the user's earlier class.
    Preset(".bmp", "Viewlark");
    Preset("Viewlark\\license\\install\\.bmp", "Paint.Picture"); // from an earlier install
    Preset(".pcx", "viewlark");                                  // case counts
    for (int k = 0; k < ASSOCIATION_COUNT; ++k)
        Tick(k);
    AssociateExtensions();
    const char *extensions[] = {".gif", ".jpg", ".pcx", ".png", ".bmp",
                                ".rle", ".dib", ".tif", ".tga", ".pcd"};
    for (const char *ext : extensions)
        EXPECT_EQ(Value(ext), "Viewlark") << ext;
    EXPECT_EQ(Value("Viewlark\\license\\install\\.gif"), ""); // had no key
    EXPECT_EQ(Value("Viewlark\\license\\install\\.jpg"), "jpegfile");
    EXPECT_EQ(Value("Viewlark\\license\\install\\.bmp"), "Paint.Picture"); // kept
    EXPECT_EQ(Value("Viewlark\\license\\install\\.pcx"), "viewlark");
}

// The class a hand-written database gives in its very last line, without
// a line end, is the one backed up.
TEST_F(AssociationsTest, TheLastLineOfAHandWrittenDatabaseIsBackedUp) {
    // The database has to be on disk before Boot; the main program path is set again afterwards,
    // as for a new run.
    std::ofstream(prefix_ / "registry.reg", std::ios::binary)
        << "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\.jpg]\r\n@=\"jpegfile\"";
    Boot();
    lstrcpy(InstallState.MainProgramPath, "C:\\VLRK\\VLRK.EXE");
    Tick(1); // .jpg
    AssociateExtensions();
    EXPECT_EQ(Value(".jpg"), "Viewlark");
    EXPECT_EQ(Value("Viewlark\\license\\install\\.jpg"), "jpegfile");
}

TEST_F(AssociationsTest, OnlyTickedExtensionsAreTouched) {
    Preset(".tif", "tiffile");
    Tick(1); // .jpg
    AssociateExtensions();
    EXPECT_EQ(Value(".jpg"), "Viewlark");
    EXPECT_EQ(Value(".tif"), "tiffile");
    EXPECT_FALSE(emu::TheMachine().registry.exists("Viewlark\\license\\install\\.tif"));
}

TEST_F(AssociationsTest, NoWorkBufferMeansNothingIsWritten) {
    // The first allocation is the work buffer, requested before any key is written, so its failure
    // leaves the registry untouched.
    emu::TheMachine().kernel.fail_alloc_after = 1;
    Tick(0);
    AssociateExtensions();
    EXPECT_FALSE(emu::TheMachine().registry.exists("Viewlark"));
    EXPECT_FALSE(emu::TheMachine().registry.exists(".gif"));
}

TEST_F(AssociationsTest, AMainProgramTooLongForTheOpenCommandAssociatesNothing) {
    // The open command adds five characters: 255 + 5 = 260 leaves no room for the NUL in the
    // 260-byte work buffer. One character less gives 259, which just fits.
    std::string path = "C:\\" + std::string(252, 'A'); // 255 characters: no room
    lstrcpy(InstallState.MainProgramPath, path.c_str());
    Tick(0);
    AssociateExtensions();
    EXPECT_FALSE(emu::TheMachine().registry.exists(".gif"));
    path.pop_back();
    lstrcpy(InstallState.MainProgramPath, path.c_str());
    AssociateExtensions();
    EXPECT_EQ(Value("Viewlark\\shell\\open\\command")->size(), 259u);
}

TEST_F(AssociationsTest, QueryKeepsTheTerminatorInsideTheBuffer) {
    Preset(".gif", std::string(300, 'x').c_str());
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_EQ(QueryClassKeyValue(".gif", buffer, 8), 0);
    EXPECT_EQ(std::string(buffer), std::string(7, 'x'));
    // With a size of 8 the NUL belongs in buffer[7]; an intact "#" after it shows that nothing was
    // written past the given size.
    EXPECT_EQ(buffer[8], '#');
    EXPECT_EQ(QueryClassKeyValue(".none", buffer, 8), -1);
    // The limit applies to the key path, not the value: 200 characters need 201 bytes with the
    // NUL.
    EXPECT_EQ(SetClassKeyValue(std::string(200, 'k').c_str(), "v"), -1); // no room in 200 bytes
}

// AssociateExtensions ignores the results of SetClassKeyValue, so one refused key stops neither
// its partner nor the next extension. The backup is written first, which is why .jpg has one
// although its own key was refused.
TEST_F(AssociationsTest, RefusedKeysAreSkippedQuietly) {
    emu::TheMachine().registry.refuse_create("Viewlark\\license\\install\\.gif");
    emu::TheMachine().registry.refuse_create(".jpg");
    Tick(0);
    Tick(1);
    AssociateExtensions();
    EXPECT_EQ(Value(".gif"), "Viewlark"); // no backup, still associated
    EXPECT_FALSE(emu::TheMachine().registry.exists(".jpg"));
    EXPECT_EQ(Value("Viewlark\\license\\install\\.jpg"), ""); // its backup stays
}

} // namespace
