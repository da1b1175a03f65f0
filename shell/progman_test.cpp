// The Program Manager group: the conversation, its failures, and long paths.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/emulated/dde/commands.h"
#include "startup/setup.h"
#include "tests/unit/machine_fixture.h"

namespace {

// One item of the group as ExpectItems compares it, field by field and in order.
struct Expected {
    const char *name;
    std::string command_line;
    // No value means that the AddItem command carried no index at all, as for the Viewer item;
    // this is kept distinct from an index of 0.
    std::optional<std::int32_t> icon_index;
};

// Tests built on this fixture give CreateProgramGroup its input through
// InstallState.MainProgramPath and judge it by its result, the transcript of executes, the group
// Program Manager then holds and the DDEML objects left over. Where a test boots again, it sets
// the path again before it calls the installer's code.
class ProgmanGroupTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        SetPath("C:\\VLRK\\VLRK.EXE");
    }
    static void SetPath(const std::string &path) {
        // lstrcpy has no bound of its own, so the length is checked first; "less than" leaves the
        // byte for the terminator. A failed ASSERT returns from SetPath only, not from the test
        // that called it.
        ASSERT_LT(path.size(), sizeof InstallState.MainProgramPath);
        lstrcpy(InstallState.MainProgramPath, path.c_str());
    }
    static emu::Ddeml &Dde() { return emu::TheMachine().dde; }
    // Null when there is no such group. The lookup is made at each call, so after a Boot it
    // answers for the machine then running.
    static const emu::ProgmanGroup *Group() { return Dde().progman().group("Viewlark"); }
    // The commands that reached Program Manager, in order, with their answers.
    static std::vector<std::string> Sent() {
        std::vector<std::string> sent;
        // rfind with position 0 can match only at the start, so it works as a "starts with" test.
        // The lines keep their answer as a suffix, " ok" or " fail", which the tests compare or
        // cut off.
        for (const auto &line : emu::TheMachine().transcript.lines)
            if (line.rfind("dde ", 0) == 0)
                sent.push_back(line);
        return sent;
    }
    static std::vector<std::string> ItemNames() {
        // The result is empty both for a missing group and for a group without items; a test that
        // must tell the two apart asks Group() as well.
        std::vector<std::string> names;
        if (const emu::ProgmanGroup *group = Group())
            for (const auto &item : group->items)
                names.push_back(item.name);
        return names;
    }
    // Holds after failed runs as well as successful ones: CreateProgramGroup must leave no
    // instance, conversation or string handle behind, whichever step ended it.
    static void ExpectAllReleased() {
        EXPECT_EQ(Dde().instance_count(), 0u);
        EXPECT_EQ(Dde().conversation_count(), 0u);
        EXPECT_EQ(Dde().string_handle_count(), 0u);
    }
    // `p` is the main program's path and `d` its directory with the separator or colon still on
    // it, since the file names are appended directly: "C:" gives "C:quick.txt", and an empty `d`
    // gives plain "quick.txt". The order is that of the AddItem commands, kCommands[9] to
    // kCommands[15].
    static std::vector<Expected> SevenItems(const std::string &p, const std::string &d) {
        return {
            {"Viewlark Viewer", p, std::nullopt},        {"Uninstall Viewlark", p + " . -u", 1},
            {"Quick Start Guide", d + "quick.txt", 2},   {"Viewlark Read Me", d + "readme.txt", 2},
            {"Viewlark Order Form", d + "order.txt", 2}, {"MCI Help Information", d + "mci.txt", 2},
            {"Vendor Information", d + "vendor.txt", 2},
        };
    }
    static void ExpectItems(const std::vector<Expected> &expected, const std::string &icon) {
        const emu::ProgmanGroup *group = Group();
        ASSERT_NE(group, nullptr);
        // The sizes must agree before the loop indexes the group's items by the expected list's
        // positions. Since items are compared by position, a wrong order fails too.
        ASSERT_EQ(group->items.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const emu::ProgmanItem &item = group->items[i];
            EXPECT_EQ(item.name, expected[i].name);
            EXPECT_EQ(item.command_line, expected[i].command_line) << item.name;
            EXPECT_EQ(item.icon_path, icon) << item.name;
            EXPECT_EQ(item.icon_index, expected[i].icon_index) << item.name;
            // The AddItem commands stop at the icon or its index, so the parameters that may
            // follow stay unset.
            EXPECT_FALSE(item.x) << item.name;
            EXPECT_EQ(item.default_dir, "") << item.name;
        }
    }
};

// The sixteen executes for C:\VLRK\VLRK.EXE as the transcript writes them, without the answer: 0
// creates the group, 1 shows it, 2 to 8 delete the seven items, 9 to 15 add them. Tests use these
// positions as numbers, so a new command shifts them. The strings are raw because the transcript
// itself doubles backslashes and escapes quotes.
const char *const kCommands[16] = {
    R"(dde "[CreateGroup(Viewlark)]")",
    R"(dde "[ShowGroup(Viewlark,1)]")",
    R"(dde "[DeleteItem(\"Viewlark Viewer\")]")",
    R"(dde "[DeleteItem(\"Uninstall Viewlark\")]")",
    R"(dde "[DeleteItem(\"Quick Start Guide\")]")",
    R"(dde "[DeleteItem(\"Viewlark Read Me\")]")",
    R"(dde "[DeleteItem(\"Viewlark Order Form\")]")",
    R"(dde "[DeleteItem(\"MCI Help Information\")]")",
    R"(dde "[DeleteItem(\"Vendor Information\")]")",
    R"(dde "[AddItem(C:\\VLRK\\VLRK.EXE,\"Viewlark Viewer\",C:\\VLRK\\VLRK.EXE)]")",
    R"(dde "[AddItem(C:\\VLRK\\VLRK.EXE . -u,\"Uninstall Viewlark\",C:\\VLRK\\VLRK.EXE,1)]")",
    R"(dde "[AddItem(C:\\VLRK\\quick.txt,\"Quick Start Guide\",C:\\VLRK\\VLRK.EXE,2)]")",
    R"(dde "[AddItem(C:\\VLRK\\readme.txt,\"Viewlark Read Me\",C:\\VLRK\\VLRK.EXE,2)]")",
    R"(dde "[AddItem(C:\\VLRK\\order.txt,\"Viewlark Order Form\",C:\\VLRK\\VLRK.EXE,2)]")",
    R"(dde "[AddItem(C:\\VLRK\\mci.txt,\"MCI Help Information\",C:\\VLRK\\VLRK.EXE,2)]")",
    R"(dde "[AddItem(C:\\VLRK\\vendor.txt,\"Vendor Information\",C:\\VLRK\\VLRK.EXE,2)]")",
};

TEST_F(ProgmanGroupTest, ProgramManagerAnsweringEveryCommand) {
    // The seven DeleteItem commands are refused here, and the result is still 0: a failed deletion
    // does not count as a failure of the whole.
    EXPECT_EQ(CreateProgramGroup(), 0);
    std::vector<std::string> expected;
    for (int k = 0; k < 16; ++k) // a fresh machine has no items to delete
        expected.push_back(std::string(kCommands[k]) + (k >= 2 && k <= 8 ? " fail" : " ok"));
    EXPECT_EQ(Sent(), expected);
    ExpectItems(SevenItems("C:\\VLRK\\VLRK.EXE", "C:\\VLRK\\"), "C:\\VLRK\\VLRK.EXE");
    // Compares pointers, so the active group must be the very object the lookup finds.
    EXPECT_EQ(Dde().progman().active_group(), Group());
    EXPECT_EQ(Group()->show_command, 1);
    ExpectAllReleased();
    // Eight rewrites of the group's file reach the disk once, as the
    // conversation ends: the file and its folder.
    EXPECT_EQ(Dde().progman().syncs(), 2u);
    // Kept where Program Manager keeps its groups.
    Boot();
    SetPath("C:\\VLRK\\VLRK.EXE");
    // CreateProgramGroup has not run since the Boot, so these seven items can only come from what
    // the first run stored.
    EXPECT_EQ(ItemNames().size(), 7u);
}

TEST_F(ProgmanGroupTest, ASecondInstallationReplacesTheSevenItemsAndKeepsTheRest) {
    ASSERT_EQ(CreateProgramGroup(), 0);
    // Notes is added behind the seven items, as the eighth. The execute goes straight to Program
    // Manager and not through DDEML, so it leaves no line in the transcript.
    ASSERT_TRUE(Dde().progman().execute("[CreateGroup(Viewlark)][AddItem(notes.txt,\"Notes\")]"));
    Boot();
    SetPath("D:\\NEW\\VLRK.EXE");
    EXPECT_EQ(CreateProgramGroup(), 0);
    // This time the items to delete exist, so the DeleteItem commands succeed too, unlike on a
    // fresh machine.
    for (const auto &line : Sent())
        EXPECT_EQ(line.substr(line.size() - 3), " ok") << line;
    auto items = SevenItems("D:\\NEW\\VLRK.EXE", "D:\\NEW\\");
    // The seven old items are deleted and the new ones appended, so Notes moves from the last
    // place to the first.
    items.insert(items.begin(), {"Notes", "notes.txt", std::nullopt});
    const emu::ProgmanGroup *group = Group();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->items[0].icon_path, "");
    group = nullptr;
    std::vector<std::string> names;
    for (const auto &e : items)
        names.push_back(e.name);
    EXPECT_EQ(ItemNames(), names);
    // CreateGroup with the name of an existing group answers ok but makes no second one.
    EXPECT_EQ(Dde().progman().groups().size(), 1u);
}

TEST_F(ProgmanGroupTest, TheDirectoryPartEndsAtTheLastSeparatorOrColon) {
    struct Case {
        const char *path, *directory;
    };
    // The last of backslash, slash or colon decides, whichever it is: in "D:\A:B\C\VLRK.EXE" the
    // inner colon is passed over because a backslash follows it later. With none of the three the
    // directory is empty.
    const Case cases[] = {
        {"C:VLRK.EXE", "C:"},
        {"C:\\VLRK.EXE", "C:\\"},
        {"D:\\A:B\\C\\VLRK.EXE", "D:\\A:B\\C\\"},
        {"VLRK.EXE", ""},
        {"C:/VLRK/VLRK.EXE", "C:/VLRK/"},
        {"C:/VLRK\\DOCS/VLRK.EXE", "C:/VLRK\\DOCS/"},
        {"C:\\VLRK/VLRK.EXE", "C:\\VLRK/"},
    };
    for (const Case &c : cases) {
        // Groups outlive a Boot in this folder. Removing it first lets each case start without the
        // group of the case before.
        std::filesystem::remove_all(prefix_ / "progman");
        Boot();
        SetPath(c.path);
        EXPECT_EQ(CreateProgramGroup(), 0) << c.path;
        ExpectItems(SevenItems(c.path, c.directory), c.path);
    }
}

// Each command whose failure stops the rest: the conversation ends at it.
TEST_F(ProgmanGroupTest, AFailureThatStopsTheRest) {
    struct Case {
        const char *match;
        int failing;      // index into kCommands
        std::size_t kept; // items in the group afterwards
    };
    // Each text must match the intended AddItem and not the DeleteItem of the same name: there the
    // closing quote is followed by ")", here by ",". From command 9 on, kept is failing - 9: when
    // readme.txt fails at 12, commands 9, 10 and 11 have added 3 items, and 13 lines were sent.
    const Case cases[] = {
        {"ShowGroup", 1, 0},  {"\"Viewlark Viewer\",", 9, 0}, {"Uninstall Viewlark\",", 10, 1},
        {"quick.txt", 11, 2}, {"readme.txt", 12, 3},          {"order.txt", 13, 4},
        {"mci.txt", 14, 5},   {"vendor.txt", 15, 6},
    };
    // A command that is refused and one that times out must lead to the same end; the transcript
    // marks both with " fail".
    for (bool time_out : {false, true})
        for (const Case &c : cases) {
            std::filesystem::remove_all(prefix_ / "progman");
            Boot();
            SetPath("C:\\VLRK\\VLRK.EXE");
            if (time_out)
                Dde().time_out_executes_containing(c.match);
            else
                Dde().fail_executes_containing(c.match);
            EXPECT_EQ(CreateProgramGroup(), -1) << c.match;
            auto sent = Sent();
            // Stops the test before sent.back() could be asked of an empty list, and proves that
            // nothing followed the failing command.
            ASSERT_EQ(sent.size(), static_cast<std::size_t>(c.failing + 1)) << c.match;
            EXPECT_EQ(sent.back(), std::string(kCommands[c.failing]) + " fail");
            EXPECT_EQ(ItemNames().size(), c.kept) << c.match;
            ExpectAllReleased();
        }
}

TEST_F(ProgmanGroupTest, ShowGroupFailingLeavesAnEarlierGroupUntouched) {
    // The first run fills the group. In the second, ShowGroup is sent before the first DeleteItem,
    // and that order is what saves the old items when it fails.
    ASSERT_EQ(CreateProgramGroup(), 0);
    Boot();
    SetPath("C:\\VLRK\\VLRK.EXE");
    Dde().fail_executes_containing("ShowGroup");
    EXPECT_EQ(CreateProgramGroup(), -1);
    EXPECT_EQ(ItemNames().size(), 7u); // nothing was deleted
}

TEST_F(ProgmanGroupTest, FailuresThatDoNotStopTheRest) {
    // The DeleteItem commands fail on a fresh machine anyway; CreateGroup
    // failing does not matter when the group is there from before.
    ASSERT_TRUE(Dde().progman().execute("[CreateGroup(Viewlark)]"));
    Boot();
    SetPath("C:\\VLRK\\VLRK.EXE");
    Dde().fail_executes_containing("CreateGroup");
    // Only the deletion matches, not the AddItem for the same guide. It shows that a DeleteItem
    // may also time out, not just be refused, without ending the conversation.
    Dde().time_out_executes_containing("DeleteItem(\"Quick");
    EXPECT_EQ(CreateProgramGroup(), 0);
    EXPECT_EQ(Sent().size(), 16u);
    EXPECT_EQ(ItemNames().size(), 7u);
    ExpectAllReleased();
}

TEST_F(ProgmanGroupTest, CreateGroupFailingOnAFreshMachineEndsAtShowGroup) {
    Dde().fail_executes_containing("CreateGroup");
    EXPECT_EQ(CreateProgramGroup(), -1);
    // CreateGroup's own failure is passed over; ShowGroup then fails because there is no group to
    // show, and that ends the run after two commands.
    EXPECT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Group(), nullptr);
}

TEST_F(ProgmanGroupTest, NothingIsSentWithoutAConversation) {
    struct Case {
        const char *what;
        const char *ini;
        UINT initialize;
        bool no_strings;
    };
    // The rows break the setup at successive points: DdeInitialize, the string handle, the
    // connection. The DMLERR_BUSY row is let past the first check and still ends with -1, because
    // no conversation comes of it.
    const Case cases[] = {
        {"Program Manager not running", "[windows]\nprogman=0\n", 0, false},
        {"DDEML refuses: DMLERR_DLL_USAGE", "", DMLERR_DLL_USAGE, false},
        {"DDEML refuses: DMLERR_INVALIDPARAMETER", "", DMLERR_INVALIDPARAMETER, false},
        {"DDEML refuses: DMLERR_SYS_ERROR", "", DMLERR_SYS_ERROR, false},
        {"another DdeInitialize error counts as success", "", DMLERR_BUSY, false},
        {"no string handle", "", 0, true},
    };
    for (const Case &c : cases) {
        // Written for every row, even when empty, so that the progman=0 of the first row does not
        // last into the next ones.
        WriteIni(c.ini);
        Boot();
        SetPath("C:\\VLRK\\VLRK.EXE");
        // Set after Boot, so that the faults apply to the machine this case runs on.
        Dde().fail_initialize_with(c.initialize);
        Dde().fail_string_handles(c.no_strings);
        EXPECT_EQ(CreateProgramGroup(), -1) << c.what;
        EXPECT_TRUE(Sent().empty()) << c.what;
        EXPECT_TRUE(Dde().progman().groups().empty()) << c.what;
        ExpectAllReleased();
    }
}

// What is made is released on every path: a disconnect only after success,
// the string handle before the instance.
TEST_F(ProgmanGroupTest, TheDdemlCallsOnEachPath) {
    struct Case {
        const char *what;
        const char *ini;
        UINT initialize;
        const char *failing;
        std::vector<std::string> calls;
    };
    const std::string init = "DdeInitialize", string = "DdeCreateStringHandle",
                      connect = "DdeConnect", uninit = "DdeUninitialize",
                      free = "DdeFreeStringHandle";
    // "Uninstall" also matches the DeleteItem at position 3, but that failure stops nothing; the
    // AddItem at position 10 does, hence x11. When DdeInitialize itself is refused there is
    // nothing to release, so it stands alone.
    const Case cases[] = {
        {"success",
         "",
         0,
         nullptr,
         {init, string, connect, "DdeClientTransaction x16", "DdeDisconnect", free, uninit}},
        {"a command that stops the rest fails",
         "",
         0,
         "Uninstall",
         {init, string, connect, "DdeClientTransaction x11", free, uninit}},
        {"no Program Manager",
         "[windows]\nprogman=0\n",
         0,
         nullptr,
         {init, string, connect, free, uninit}},
        {"DDEML cannot start", "", DMLERR_SYS_ERROR, nullptr, {init}},
    };
    for (const Case &c : cases) {
        WriteIni(c.ini);
        std::filesystem::remove_all(prefix_ / "progman");
        Boot();
        SetPath("C:\\VLRK\\VLRK.EXE");
        Dde().fail_initialize_with(c.initialize);
        if (c.failing)
            Dde().fail_executes_containing(c.failing);
        CreateProgramGroup();
        std::vector<std::string> calls;
        int run = 0;
        for (const auto &call : Dde().calls()) {
            // Consecutive transactions are folded into one entry with their number, to keep the
            // lists above readable. A run is written out when the next other call arrives, and in
            // those lists one follows each run.
            if (call == "DdeClientTransaction") {
                ++run;
                continue;
            }
            if (run)
                calls.push_back("DdeClientTransaction x" + std::to_string(run));
            run = 0;
            calls.push_back(call);
        }
        EXPECT_EQ(calls, c.calls) << c.what;
    }
}

// Command 11 needs 2P + 41 bytes, command 10 2P + 31, a document command at
// most D + P + 46: all fit in 520 bytes up to P = 237 (here D = P - 8). A
// command that would not fit is never sent and ends the conversation.
TEST_F(ProgmanGroupTest, LongMainProgramPathsNeverOverrunTheCommandBuffer) {
    struct Case {
        std::size_t length;
        std::size_t items;
        int result;
    };
    // With P = 239 the Uninstall command needs 2 * 239 + 41 = 519 bytes and fits; with 240 it
    // needs 521 and does not, which leaves the Viewer item alone. That one needs 2P + 31: 519
    // bytes at 244, 521 at 245, where no item is added at all.
    const Case cases[] = {{237, 7, 0},  {239, 7, 0},  {240, 1, -1},
                          {244, 1, -1}, {245, 0, -1}, {259, 0, -1}};
    for (const Case &c : cases) {
        std::filesystem::remove_all(prefix_ / "progman");
        Boot();
        // The fixed parts are 3 characters for the drive and root, 1 for the closing backslash and
        // 8 for VLRK.EXE, 12 together, so the run of D's brings the path to exactly the wanted
        // length.
        std::string directory = "C:\\" + std::string(c.length - 12, 'D') + "\\";
        std::string path = directory + "VLRK.EXE";
        ASSERT_EQ(path.size(), c.length);
        SetPath(path);
        EXPECT_EQ(CreateProgramGroup(), c.result) << c.length;
        EXPECT_EQ(ItemNames().size(), c.items) << c.length;
        // Create, show, the seven deletions, then only the items that fit.
        auto sent = Sent();
        // A command that does not fit leaves no line, not even one with " fail": at length 240 ten
        // lines are sent and the last of them is ok, although the result is -1.
        EXPECT_EQ(sent.size(), 9 + c.items) << c.length;
        for (std::size_t k = 9; k < sent.size(); ++k)
            EXPECT_EQ(sent[k].substr(sent[k].size() - 3), " ok") << sent[k];
        if (c.items == 7)
            ExpectItems(SevenItems(path, directory), path);
        ExpectAllReleased();
    }
}

// A document command of 2P + 38 bytes (vendor.txt, D = P - 8) fills the
// buffer to its last byte at P = 241; at 242 it is not built.
TEST_F(ProgmanGroupTest, ADocumentCommandUsesTheBufferToItsLastByteAndNoFurther) {
    DWORD instance = 0;
    ASSERT_EQ(DdeInitialize(&instance, ProgmanDdeCallback, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    HSZ service = DdeCreateStringHandle(instance, "progman", CP_WINANSI);
    HCONV conversation = DdeConnect(instance, service, service, nullptr);
    // AddDocumentItem sends only an AddItem, so the group it goes to must be there already.
    ASSERT_TRUE(Dde().progman().execute("[CreateGroup(Viewlark)]"));
    std::vector<char> command(520, '#'); // exactly the buffer: a byte more is an overrun

    // 3 + 229 + 1 = 233 characters; the 8 of VLRK.EXE make 241.
    std::string directory = "C:\\" + std::string(229, 'D') + "\\";
    SetPath(directory + "VLRK.EXE"); // 241 characters
    EXPECT_EQ(
        AddDocumentItem(command.data(), "vendor.txt", ",\"Vendor Information\",", conversation), 0);
    // 519 characters and the terminator make 520, the whole buffer.
    EXPECT_EQ(std::string(command.data()).size(), 519u);
    ASSERT_EQ(ItemNames(), std::vector<std::string>{"Vendor Information"});
    EXPECT_EQ(Group()->items[0].command_line, directory + "vendor.txt");

    // Only the program's name grows, not the directory, so the command needs 233 + 242 + 46 = 521
    // bytes, one too many.
    SetPath(directory + "VLRK.EXE2");
    EXPECT_EQ(
        AddDocumentItem(command.data(), "vendor.txt", ",\"Vendor Information\",", conversation),
        -1);
    // Still the one line of the first call: the command that did not fit was never sent.
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_EQ(ItemNames().size(), 1u);
    DdeUninitialize(instance);
}

// The text of a transcript's quoted execute, as Program Manager received it.
std::string Unquoted(std::string_view line) {
    // Cutting from the first quote to the last drops both the "dde " in front and the answer
    // behind. Quotes inside the text are escaped and lie between the two, so they stay.
    std::string_view quoted = line.substr(line.find('"') + 1);
    quoted = quoted.substr(0, quoted.rfind('"'));
    std::string text;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] != '\\') {
            text += quoted[i];
            continue;
        }
        // Steps over the backslash to the character it escapes. A backslash or a quote stands for
        // itself; r, n, t and x are the special ones.
        char c = quoted[++i];
        if (c == 'x') {
            // Exactly two hexadecimal digits follow the x, so "\xC9" becomes the single byte C9h.
            // Moving on by 2 leaves the index on the last digit, and the loop's own step passes
            // it.
            text += static_cast<char>(std::stoi(std::string(quoted.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            text += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
    }
    return text;
}

// Whatever the destination holds, each execute is one command and the
// items carry the path as it is: no path can end a parameter early and add
// a command of its own. A path that needs no quotes keeps the commands'
// bytes (the table above); one that does is sent in quotes.
class ProgmanPathTest : public ProgmanGroupTest {
  protected:
    void SetUp() override {
        ProgmanGroupTest::SetUp();
        // A second group with one item, as something to lose: a path that got a
        // DeleteGroup(Accessories) through would remove it.
        ASSERT_TRUE(Dde().progman().execute("[CreateGroup(Accessories)][AddItem(calc.exe,Calc)]"));
    }
    // Installs the group for `path` and checks what Program Manager holds.
    void ExpectOnlyTheSevenItems(const std::string &path) {
        // Clears the group of the path before. On the first call there is none and the deletion
        // fails, which the second half of the condition accepts.
        ASSERT_TRUE(Dde().progman().execute("[DeleteGroup(Viewlark)]") || Group() == nullptr);
        // Sent() must see this run's commands only, or the count of 16 below would include those
        // of earlier paths.
        emu::TheMachine().transcript.lines.clear();
        SetPath(path);
        EXPECT_EQ(CreateProgramGroup(), 0) << path;
        auto sent = Sent();
        EXPECT_EQ(sent.size(), 16u) << path;
        for (const std::string &line : sent) {
            // Parses what was received and does not compare texts, so it holds for any path,
            // quoted or not: one execute must be read as one command.
            auto commands = emu::ParseProgmanCommands(Unquoted(line));
            ASSERT_TRUE(commands.has_value()) << line;
            EXPECT_EQ(commands->size(), 1u) << line;
        }
        // Without a separator or colon find_last_of returns npos, and npos + 1 wraps to 0, which
        // gives an empty directory.
        std::string directory = path.substr(0, path.find_last_of("\\/:") + 1);
        ExpectItems(SevenItems(path, directory), path);
        // Accessories and Viewlark. A smuggled CreateGroup would make it three, a DeleteGroup one.
        ASSERT_EQ(Dde().progman().groups().size(), 2u) << path;
        const emu::ProgmanGroup *accessories = Dde().progman().group("Accessories");
        ASSERT_NE(accessories, nullptr) << path;
        ASSERT_EQ(accessories->items.size(), 1u) << path;
        EXPECT_EQ(accessories->items[0].command_line, "calc.exe") << path;
    }
};

TEST_F(ProgmanPathTest, PathsThatWouldEndAParameterAreQuoted) {
    const char *const paths[] = {
        "C:\\X)][DeleteGroup(Accessories)][CreateGroup(Y\\VLRK.EXE",
        "C:\\X,Viewlark Viewer,C:\\Y)][DeleteGroup(Accessories)][AddItem(Z\\VLRK.EXE",
        "C:\\A(1)\\VLRK.EXE",
        "C:\\[B]\\VLRK.EXE",
        "C:\\C,D\\VLRK.EXE",
        "C:\\(\\VLRK.EXE",
        "C:\\]\\VLRK.EXE",
        "C:\\X]\\[DeleteGroup(Accessories)]\\VLRK.EXE",
    };
    for (const char *path : paths)
        ExpectOnlyTheSevenItems(path);
    // The quotes are Program Manager's, not the path's.
    SetPath("C:\\A(1)\\VLRK.EXE");
    Dde().progman().execute("[DeleteGroup(Viewlark)]");
    emu::TheMachine().transcript.lines.clear();
    ASSERT_EQ(CreateProgramGroup(), 0);
    // The quotes go round the whole first parameter, with " . -u" inside them, and round the icon
    // path separately. Positions 10 and 11 are those of kCommands.
    EXPECT_EQ(Unquoted(Sent()[10]), "[AddItem(\"C:\\A(1)\\VLRK.EXE . -u\",\"Uninstall Viewlark\","
                                    "\"C:\\A(1)\\VLRK.EXE\",1)]");
    EXPECT_EQ(Unquoted(Sent()[11]), "[AddItem(\"C:\\A(1)\\quick.txt\",\"Quick Start Guide\","
                                    "\"C:\\A(1)\\VLRK.EXE\",2)]");
}

TEST_F(ProgmanPathTest, RandomPathsFromCommandCharacters) {
    // The characters with a meaning in a command, whole command words, and a tab and a byte above
    // 7Fh, which the transcript may escape. The double quote is left out because it has a test of
    // its own below.
    const std::string pieces[] = {"(",           ")",  "[",    "]", ",",           "\\",
                                  "/",           ":",  " ",    "A", "DeleteGroup", "AddItem",
                                  "Accessories", "\t", "\xC9", "1"};
    // A fixed seed, and remainders in place of a library distribution, give the same 300 paths
    // with every standard library, so a failing path comes back on the next run.
    std::mt19937 random(18);
    for (int round = 0; round < 300; ++round) {
        std::string path = "C:\\";
        int count = 1 + static_cast<int>(random() % 24);
        for (int k = 0; k < count; ++k)
            path += pieces[random() % std::size(pieces)];
        path += "\\VLRK.EXE";
        ExpectOnlyTheSevenItems(path);
        // The ASSERTs in the helper return only from the helper. This check ends the test at the
        // first bad path, so that one fault is not reported hundreds of times.
        if (HasFailure())
            return;
    }
}

// A double quote cannot be quoted: no command that would carry it is sent.
TEST_F(ProgmanPathTest, APathWithADoubleQuoteAddsNothing) {
    SetPath("C:\\X\")][DeleteGroup(Accessories)][AddItem(\"Y\\VLRK.EXE");
    EXPECT_EQ(CreateProgramGroup(), -1);
    // CreateGroup, ShowGroup and the seven deletions carry no path and go out as usual; the first
    // AddItem would carry it, and there the run ends.
    EXPECT_EQ(Sent().size(), 9u);
    EXPECT_TRUE(ItemNames().empty());
    EXPECT_NE(Dde().progman().group("Accessories"), nullptr);
}

} // namespace
