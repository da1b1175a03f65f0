// Program Manager's commands over its groups, and the groups' files in progman/.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/unit/files.h"
#include "tests/unit/machine_fixture.h"

namespace {

class ProgmanTest : public MachineTest {
  protected:
    static emu::ProgramManager &Progman() { return emu::TheMachine().dde.progman(); }
    static bool Run(const std::string &text) { return Progman().execute(text); }
    static std::vector<std::string> Names(const char *group) {
        std::vector<std::string> names;
        if (const emu::ProgmanGroup *g = Progman().group(group))
            for (const auto &item : g->items)
                names.push_back(item.name);
        return names;
    }
    std::filesystem::path GroupFile(const std::string &name) const {
        return prefix_ / "progman" / name;
    }
    static std::string Read(const std::filesystem::path &file) {
        return test_files::ReadText(file);
    }
};

// Each row runs its executes in order on a fresh Program Manager that holds
// the group "G" (active) with the items "a", "b", "c".
TEST_F(ProgmanTest, CommandRules) {
    struct Step {
        const char *text;
        bool ok;
    };
    struct Case {
        const char *what;
        std::vector<Step> steps;
        std::vector<std::string> items_of_g; // afterwards
    };
    const Case cases[] = {
        {"CreateGroup of an existing group activates it, whatever the case",
         {{"[CreateGroup(H)]", true}, {"[CreateGroup(g)]", true}, {"[AddItem(d.exe)]", true}},
         {"a", "b", "c", "d"}},
        {"ShowGroup of a missing group, a bad or missing command",
         {{"[ShowGroup(Missing,1)]", false},
          {"[ShowGroup(G,9)]", false},
          {"[ShowGroup(G,0)]", false},
          {"[ShowGroup(G,x)]", false},
          {"[ShowGroup(G)]", false},
          {"[ShowGroup(G,)]", false},
          {"[ShowGroup(G,8)]", true}},
         {"a", "b", "c"}},
        {"ShowGroup 1, 2, 3 and 5 activate; 4, 6, 7 and 8 do not",
         {{"[CreateGroup(H)]", true},
          {"[ShowGroup(G,4)]", true},
          {"[AddItem(h1.exe)]", true},
          {"[ShowGroup(G,5)]", true},
          {"[AddItem(g1.exe)]", true}},
         {"a", "b", "c", "g1"}},
        {"DeleteItem of an item the active group lacks",
         {{"[DeleteItem(\"Missing\")]", false},
          {"[DeleteItem(b)]", true},
          {"[DeleteItem(b)]", false}},
         {"a", "c"}},
        {"item commands in another active group do not touch G",
         {{"[CreateGroup(H)]", true}, {"[DeleteItem(a)]", false}},
         {"a", "b", "c"}},
        {"ReplaceItem leaves the place to the next AddItem",
         {{"[ReplaceItem(B)]", true},
          {"[AddItem(n.exe,\"new\")]", true},
          {"[AddItem(z.exe)]", true}},
         {"a", "new", "c", "z"}},
        {"ReplaceItem of a missing item", {{"[ReplaceItem(x)]", false}}, {"a", "b", "c"}},
        {"AddItem arguments",
         {{"[AddItem()]", false},
          {"[AddItem(,name)]", false},
          {"[AddItem(x.exe,n,i.ico,two)]", false},
          {"[AddItem(x.exe,n,i.ico,-1)]", false},
          {"[AddItem(x.exe,n,i.ico,1,10)]", false},
          {"[AddItem(x.exe,n,i.ico,1,,10)]", false},
          {"[AddItem(x.exe,n,i.ico,1,10,20,C:\\,65536)]", false},
          {"[AddItem(a,b,c,1,2,3,d,4,5,6)]", false},
          {"[AddItem(x.exe,\"d, e\",i.ico,1,-10,20,C:\\,66,1)]", true}},
         {"a", "b", "c", "d, e"}},
        {"unknown commands and commands of the wrong arity fail",
         {{"[Bogus(G)]", false}, {"[CreateGroup()]", false}, {"[DeleteGroup(G,1)]", false}},
         {"a", "b", "c"}},
        {"the first failing command ends the execute; what ran stays done",
         {{"[DeleteItem(a)][Bogus][DeleteItem(b)]", false}},
         {"b", "c"}},
        {"a malformed execute changes nothing",
         {{"[DeleteItem(a)][DeleteItem(b)", false}, {"", false}},
         {"a", "b", "c"}},
        {"several commands in one execute",
         {{"[DeleteItem(a)] [DeleteItem(c)]\r\n[AddItem(e.exe,\"E\")]", true}},
         {"b", "E"}},
    };
    for (const Case &c : cases) {
        std::filesystem::remove_all(prefix_ / "progman"); // each row starts clean
        Boot();
        ASSERT_TRUE(Run("[CreateGroup(G)][AddItem(a.exe)][AddItem(b.exe)][AddItem(c.exe)]"));
        for (const Step &step : c.steps)
            EXPECT_EQ(Run(step.text), step.ok) << c.what << ": " << step.text;
        EXPECT_EQ(Names("G"), c.items_of_g) << c.what;
    }
}

TEST_F(ProgmanTest, AddItemKeepsWhatWasGivenAndNamesUnnamedItems) {
    ASSERT_TRUE(
        Run("[CreateGroup(G)][AddItem(C:\\VLRK\\VLRK.EXE . -u)]"
            "[AddItem(C:\\x\\quick.txt,\"Quick\",C:\\VLRK\\VLRK.EXE,2,-5,7,C:\\x,1234,1)]"));
    const auto &items = Progman().group("G")->items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].command_line, "C:\\VLRK\\VLRK.EXE . -u");
    EXPECT_EQ(items[0].name, "VLRK");
    EXPECT_EQ(items[0].icon_path, "");
    EXPECT_FALSE(items[0].icon_index);
    EXPECT_FALSE(items[0].x);
    EXPECT_EQ(items[1].icon_index, 2);
    EXPECT_EQ(items[1].x, -5);
    EXPECT_EQ(items[1].y, 7);
    EXPECT_EQ(items[1].default_dir, "C:\\x");
    EXPECT_EQ(items[1].hotkey, 1234);
    EXPECT_EQ(items[1].minimize, 1);
}

TEST_F(ProgmanTest, DeleteGroupRemovesItsFileAndLeavesNoActiveGroup) {
    ASSERT_TRUE(Run("[CreateGroup(G)][AddItem(a.exe)]"));
    ASSERT_TRUE(std::filesystem::exists(GroupFile("g.grp")));
    EXPECT_FALSE(Run("[DeleteGroup(Missing)]"));
    EXPECT_TRUE(Run("[DeleteGroup(g)]"));
    EXPECT_FALSE(std::filesystem::exists(GroupFile("g.grp")));
    EXPECT_EQ(Progman().group("G"), nullptr);
    EXPECT_FALSE(Run("[AddItem(b.exe)]")); // no active group
}

TEST_F(ProgmanTest, GroupFileFormat) {
    ASSERT_TRUE(Run("[CreateGroup(Viewlark)]"
                    "[AddItem(C:\\VLRK\\VLRK.EXE,\"Viewlark Viewer\",C:\\VLRK\\VLRK.EXE)]"
                    "[AddItem(C:\\VLRK\\VLRK.EXE . -u,\"Uninstall Viewlark\",C:\\VLRK\\VLRK.EXE,1)]"
                    "[AddItem(x.exe,\"tab\there 100%\",,,3,-4,C:\\,5,1)]"));
    EXPECT_EQ(Read(GroupFile("viewlark.grp")),
              "Viewlark\n"
              "C:\\VLRK\\VLRK.EXE\tViewlark Viewer\tC:\\VLRK\\VLRK.EXE\t\t\t\t\t\t\n"
              "C:\\VLRK\\VLRK.EXE . -u\tUninstall Viewlark\tC:\\VLRK\\VLRK.EXE\t1\t\t\t\t\t\n"
              "x.exe\ttab%09here 100%25\t\t\t3\t-4\tC:\\\t5\t1\n");
    EXPECT_FALSE(std::filesystem::exists(GroupFile("viewlark.grp.tmp")));
    // Names that are no plain file names are written %XX, folded to lower case.
    ASSERT_TRUE(Run("[CreateGroup(\"../My Games\")]"));
    EXPECT_TRUE(std::filesystem::exists(GroupFile("%2E%2E%2Fmy%20games.grp")));
}

TEST_F(ProgmanTest, GroupsSurviveARestartInOrder) {
    ASSERT_TRUE(Run("[CreateGroup(Viewlark)][AddItem(one.exe,\"One\",i.ico,4)]"
                    "[AddItem(two.exe,\"T\two %\",,,1,2,D:\\,7,1)][CreateGroup(Other)]"));
    auto before = Progman().group("Viewlark")->items;
    Boot();
    ASSERT_EQ(Progman().groups().size(), 2u);
    EXPECT_EQ(Progman().active_group(), nullptr);
    const auto &after = Progman().group("viewlark")->items;
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].command_line, before[i].command_line);
        EXPECT_EQ(after[i].name, before[i].name);
        EXPECT_EQ(after[i].icon_path, before[i].icon_path);
        EXPECT_EQ(after[i].icon_index, before[i].icon_index);
        EXPECT_EQ(after[i].x, before[i].x);
        EXPECT_EQ(after[i].y, before[i].y);
        EXPECT_EQ(after[i].default_dir, before[i].default_dir);
        EXPECT_EQ(after[i].hotkey, before[i].hotkey);
        EXPECT_EQ(after[i].minimize, before[i].minimize);
    }
    // Changes after the restart go to the same file.
    ASSERT_TRUE(Run("[CreateGroup(VIEWLARK)][DeleteItem(One)]"));
    Boot();
    EXPECT_EQ(Names("Viewlark"), std::vector<std::string>{"T\two %"});
}

TEST_F(ProgmanTest, UnreadableGroupFilesAreSetAside) {
    std::filesystem::create_directories(prefix_ / "progman");
    std::ofstream(GroupFile("bad.grp")) << "Bad\nonly\tthree\tfields\n";
    std::ofstream(GroupFile("good.grp")) << "Good\r\na.exe\tA\t\t\t\t\t\t\t\r\n";
    std::ofstream(GroupFile("twin.grp")) << "GOOD\n";         // the same group again
    std::ofstream(GroupFile("notes.txt")) << "not a group\n"; // not ours
    Boot();
    ASSERT_EQ(Progman().groups().size(), 1u);
    EXPECT_EQ(Names("Good"), std::vector<std::string>{"A"});
    EXPECT_TRUE(std::filesystem::exists(GroupFile("bad.grp.bad")));
    EXPECT_TRUE(std::filesystem::exists(GroupFile("twin.grp.bad")));
    EXPECT_TRUE(std::filesystem::exists(GroupFile("notes.txt")));
    // Each is told, on standard error and in the transcript.
    EXPECT_EQ(
        emu::TheMachine().transcript.lines,
        (std::vector<std::string>{
            "notice \"progman/bad.grp is not a group file: set aside as bad.grp.bad\"",
            "notice \"progman/twin.grp repeats the group GOOD: set aside as twin.grp.bad\""}));
    // A new group named like a file set aside gets a file of its own.
    ASSERT_TRUE(Run("[CreateGroup(Bad)]"));
    EXPECT_TRUE(std::filesystem::exists(GroupFile("bad.grp")));
    EXPECT_EQ(Read(GroupFile("bad.grp.bad")), "Bad\nonly\tthree\tfields\n");
}

// A group whose file cannot be written keeps its change in memory, is
// written once it can be, and what never can is reported at the end with
// the file and the folder; the file on disk stays whole meanwhile.
TEST_F(ProgmanTest, AChangeThatCannotBeWrittenIsKeptTriedAgainAndReported) {
    ASSERT_TRUE(Run("[CreateGroup(G)][AddItem(a.exe)]"));
    // A folder where the temporary file goes: no rewrite of g.grp can start.
    std::filesystem::create_directories(GroupFile("g.grp.tmp") / "busy");
    EXPECT_TRUE(Run("[AddItem(b.exe)]"));
    EXPECT_EQ(Names("G"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Read(GroupFile("g.grp")), "G\na.exe\ta\t\t\t\t\t\t\t\n");
    EXPECT_NE(Progman().unsaved_report().find("g.grp"), std::string::npos);
    std::filesystem::remove_all(GroupFile("g.grp.tmp"));
    Progman().flush();
    EXPECT_EQ(Progman().unsaved_report(), "");
    EXPECT_EQ(Read(GroupFile("g.grp")), "G\na.exe\ta\t\t\t\t\t\t\t\nb.exe\tb\t\t\t\t\t\t\t\n");

    // Never writable: reported at the end, with the file and the folder. A
    // name whose file name the host refuses is refused at once.
    EXPECT_FALSE(Run("[CreateGroup(" + std::string(300, 'n') + ")]"));
    EXPECT_EQ(Progman().groups().size(), 1u);
    std::filesystem::create_directories(GroupFile("g.grp.tmp") / "busy");
    EXPECT_TRUE(Run("[AddItem(c.exe)]"));
    emu::TheMachine().transcript.lines.clear();
    EXPECT_FALSE(emu::ShutdownMachine());
    ASSERT_EQ(emu::TheMachine().transcript.lines.size(), 1u);
    EXPECT_TRUE(emu::TheMachine().transcript.lines[0].starts_with(
        "notice \"1 Program Manager group file could not be written in " +
        (prefix_ / "progman").string() + " (g.grp: "))
        << emu::TheMachine().transcript.lines[0];
    EXPECT_EQ(Read(GroupFile("g.grp")), "G\na.exe\ta\t\t\t\t\t\t\t\nb.exe\tb\t\t\t\t\t\t\t\n");
}

// Group names compare by the machine's one case rule, the 0x80 row's
// letters included.
TEST_F(ProgmanTest, GroupNamesFoldEveryWindowsAnsiLetter) {
    ASSERT_TRUE(Run("[CreateGroup(\x8A\xC9t\xE9)][AddItem(a.exe)]"));
    ASSERT_TRUE(Run("[CreateGroup(\x9A\xE9T\xC9)][AddItem(b.exe)]"));
    EXPECT_EQ(Names("\x9A\xE9t\xE9"), (std::vector<std::string>{"a", "b"}));
}

// Two installers on one prefix, both started before either made the
// group: the second CreateGroup finds the first one's group, the items of
// both end in its one file, and nothing is set aside at the next start.
TEST_F(ProgmanTest, TwoProgramManagersOnOneStoreShareTheGroup) {
    emu::ProgramManager a, b;
    a.load(prefix_ / "progman");
    b.load(prefix_ / "progman");
    ASSERT_TRUE(a.execute("[CreateGroup(Viewlark)][AddItem(a.exe)]"));
    ASSERT_TRUE(b.execute("[CreateGroup(VIEWLARK)][ShowGroup(Viewlark,1)][AddItem(b.exe)]"));
    ASSERT_TRUE(a.execute("[AddItem(a2.exe)]"));
    ASSERT_TRUE(b.execute("[DeleteItem(a)]"));
    Boot();
    EXPECT_EQ(Progman().groups().size(), 1u);
    EXPECT_EQ(Names("Viewlark"), (std::vector<std::string>{"b", "a2"}));
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(prefix_ / "progman"))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"viewlark.grp"});
}

// Links planted in the store are never followed: not a group file that is
// a link (left alone, its name taken), not a link at the temporary name.
// A file set aside twice under one name keeps both copies.
TEST_F(ProgmanTest, PlantedLinksAreNeverFollowedAndSetAsideFilesAreKept) {
    std::filesystem::create_directories(prefix_ / "progman");
    const std::filesystem::path victim = prefix_ / "victim.txt";
    std::ofstream(victim) << "Stolen\nx.exe\tX\t\t\t\t\t\t\t\n";
    std::filesystem::create_symlink(victim, GroupFile("stolen.grp"));
    std::filesystem::create_symlink(victim, GroupFile("viewlark.grp.tmp"));
    for (const char *junk : {"J\nfirst\n", "J\nsecond\n"}) {
        std::ofstream(GroupFile("junk.grp")) << junk;
        Boot();
    }
    EXPECT_EQ(Read(GroupFile("junk.grp.bad")), "J\nfirst\n");
    EXPECT_EQ(Read(GroupFile("junk.grp.bad.2")), "J\nsecond\n");
    EXPECT_EQ(Progman().group("Stolen"), nullptr);
    ASSERT_TRUE(Run("[CreateGroup(Viewlark)][AddItem(v.exe)][CreateGroup(Stolen)]"));
    EXPECT_EQ(Read(victim), "Stolen\nx.exe\tX\t\t\t\t\t\t\t\n");
    EXPECT_TRUE(std::filesystem::is_symlink(GroupFile("stolen.grp")));
    EXPECT_TRUE(std::filesystem::exists(GroupFile("stolen~2.grp")));
    EXPECT_EQ(Read(GroupFile("viewlark.grp")), "Viewlark\nv.exe\tv\t\t\t\t\t\t\t\n");
}

// The groups' folder as a link leads out of the prefix: like registry.reg
// as a link, nothing is read from it and nothing written through it; the
// changes are kept and told as unsaved.
TEST_F(ProgmanTest, AGroupsFolderThatIsALinkIsNeitherReadNorWritten) {
    const std::filesystem::path elsewhere = prefix_ / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::ofstream(elsewhere / "old.grp") << "Old\nx.exe\tX\t\t\t\t\t\t\t\n";
    std::filesystem::create_directory_symlink(elsewhere, prefix_ / "progman");
    Boot();
    EXPECT_EQ(Progman().group("Old"), nullptr);
    EXPECT_TRUE(Run("[CreateGroup(Viewlark)][AddItem(v.exe)]"));
    EXPECT_TRUE(Run("[ShowGroup(Viewlark,1)][AddItem(w.exe)]")); // kept between conversations
    EXPECT_EQ(Progman().group("Viewlark")->items.size(), 2u);
    EXPECT_NE(Progman().unsaved_report().find("symbolic link"), std::string::npos)
        << Progman().unsaved_report();
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(elsewhere))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"old.grp"});
    EXPECT_TRUE(std::filesystem::is_symlink(prefix_ / "progman"));
}

} // namespace
