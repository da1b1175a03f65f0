// sequence_test.cpp -- the installation's steps and where each result leads,
// run whole with the user's answers as a script.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "resources/resource.h"
#include "startup/test_hooks.h"
#include "tests/unit/files.h"
#include "tools/vlrkpack/pack.h"
#include "wizard/wizard_fixture.h"

namespace {

using namespace wizard_test;
using emu::TheMachine;
namespace fs = std::filesystem;

// Answers that go straight through each dialog.
const char kPath[] = "expect dialog 200\nclick 1\n";
// As in the other scripts here, button 1 goes on and button 2 leaves. Tests chain these pieces in
// the order in which the dialogs appear.
const char kAgree[] = "expect dialog 210\nclick 1\n";
const char kAssociate[] = "expect dialog 240\nclick 1\n";
// Button 113 goes on too, but with 0 as the dialog's result, so the sequence leaves
// AssociateExtensions out.
const char kSkip[] = "expect dialog 240\nclick 113\n";
const char kRun[] = "expect dialog 230\nclick 1\n";
const char kExit[] = "expect dialog 230\nclick 2\n";

// The message as the transcript records it, title and text in quotes, for comparison with whole
// lines of Messages().
const char kNoCreatePath[] = "message \"Error\" \"Unable to create the path you've entered.\"";

// A language 1 with texts of its own, so that the language dialog is offered.
LPCSTR const kGermanTable[] = {"G"
                               "err\0"
                               "Fehler",
                               0};

// Runs RunInstallSequence as a whole. A test arranges options, payload and faults, hands Install
// the user's answers, and then asks the disk, the transcript and the registry what was left
// behind. Changes made by arranging must come after Fresh or Again, since both put the standard
// options and payload back.
class SequenceTest : public WizardTest {
  protected:
    void SetUp() override {
        WizardTest::SetUp();
        // The part after "!" is the folder under the destination: the third entry lands in
        // SAMPLES\PICTURE.VKP. The order matters as well, for the copy goes through the entries in
        // turn, and tests rely on which file comes first.
        product_ = {{"VLRK.EXE", StringBytes("main program")},
                    {"README.TXT", StringBytes("read me")},
                    {"PICTURE.VKP!SAMPLES", StringBytes("a picture")}};
        // Comes after product_ is filled, because Installer packs it into the payload.
        Installer();
    }
    // The installer in C:\SETUP, carrying the product.
    void Installer() {
        lstrcpy(InstallState.InstallerDirectory, "C:\\SETUP\\");
        fs::create_directories(C("SETUP"));
        // The tests compare vlrk.opt with this pair. Options replaces the file, so a test with
        // options of its own loses sVendor.
        Options("sVendor=sample\n"); // a list for the product options file
        Pack();
    }
    // A new machine with nothing installed, for the next case of a table.
    void Fresh() {
        // The payload is closed while its machine still exists, and the machine is shut down
        // before the folders under it are removed. product_ is not reset, so entries a test has
        // added are packed again by Installer.
        ClosePayload();
        emu::ShutdownMachine();
        fs::remove_all(prefix_);
        fs::create_directories(C());
        seen_.clear();
        Boot();
        Prepare();
        Installer();
    }
    // The installer started again on the same machine, which keeps what
    // earlier runs left.
    void Again() {
        // Unlike Fresh, this removes nothing under prefix_, so installed files and registry
        // records are there for the next run. The installer's own options file is written anew.
        ClosePayload();
        emu::ShutdownMachine();
        seen_.clear();
        Boot();
        Prepare();
        Installer();
    }
    void TearDown() override {
        // Takes back a message table a test may have put in for language 1, which would otherwise
        // offer the language dialog in later tests.
        SubstituteMessageTable(1, 0);
        ClosePayload();
        WizardTest::TearDown();
    }
    // The product as the installer's payload, with `extra` dialogs.
    void Pack(const std::map<std::uint16_t, Template> &extra = {}) {
        // Compresses product_ as it stands at the call, so a test that changes the list must pack
        // again for the run to see it.
        UseResources(extra, vlrkpack::CompressPayload(vlrkpack::ArchiveBytes(product_)));
    }
    // The stream is a temporary: it is closed at the end of the statement, so the text is on the
    // disk before the run reads it.
    void Options(const std::string &text) { std::ofstream(C("SETUP/vlrkopt.ini")) << text; }
    // The run's exit status.
    std::int16_t Install(const std::string &script) {
        Script(script);
        std::int16_t status = RunInstallSequence();
        // Answers left over mean that a dialog or message the test counted on did not come.
        EXPECT_EQ(TheMachine().user.script_left(), 0u) << "answers left over";
        // Checked after each run, so every way out that the tests take must have released the
        // payload, early ends included.
        EXPECT_FALSE(PayloadHeld());
        return status;
    }

    // What the installation left behind.
    bool Copied(const std::string &dir = "VLRK") const {
        // All three files must be there; a copy that stopped part of the way does not count.
        return fs::exists(C(dir + "/VLRK.EXE")) && fs::exists(C(dir + "/README.TXT")) &&
               fs::exists(C(dir + "/SAMPLES/PICTURE.VKP"));
    }
    bool AnythingCopied() const {
        // Looks for files at any depth and leaves out the installer's own options file. Empty
        // folders do not count, so a test that cares about them checks separately.
        for (auto &entry : fs::recursive_directory_iterator(C()))
            if (entry.is_regular_file() && entry.path().filename() != "vlrkopt.ini")
                return true;
        return false;
    }
    static bool GroupMade() {
        // One execute sent is enough, whatever its answer: this tells whether CreateProgramGroup
        // got as far as talking to Program Manager, not whether the group is complete.
        return std::any_of(Transcript().begin(), Transcript().end(),
                           [](const std::string &l) { return l.starts_with("dde "); });
    }
    // One extension stands for the whole step here; the silent mode test goes through the full
    // list.
    static bool Associated() { return TheMachine().registry.exists(".gif"); }
    static int Started() {
        return static_cast<int>(
            std::count_if(Transcript().begin(), Transcript().end(),
                          [](const std::string &l) { return l.starts_with("winexec "); }));
    }
    static int Shown(int dialog) {
        // The space after the number keeps a number from matching a longer one that begins with
        // the same digits.
        std::string prefix = "dialog " + std::to_string(dialog) + " ";
        return static_cast<int>(
            std::count_if(Transcript().begin(), Transcript().end(),
                          [&](const std::string &l) { return l.starts_with(prefix); }));
    }
    // vlrk.opt as pairs, or nothing when it was not written.
    std::optional<std::vector<std::pair<std::string, std::string>>>
    ProductOptions(const std::string &dir = "VLRK") const {
        // The host's file system may distinguish case, so both spellings of the name are tried.
        fs::path file = C(dir + "/VLRK.OPT");
        if (!fs::exists(file))
            file = C(dir + "/vlrk.opt");
        if (!fs::exists(file))
            return std::nullopt;
        std::string bytes = test_files::ReadText(file);
        std::vector<std::pair<std::string, std::string>> pairs;
        // The file is a 16-bit count, low byte first, then key and value in turn, each ending in a
        // zero byte. For sColour=blue the count is 1, the key starts at 2, the value at 2 + 8 =
        // 10, and the end is at 15.
        std::size_t at = 2;
        // The casts keep a byte above 7Fh from being extended as a negative number before the two
        // are combined.
        int count = static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1])
                                                               << 8;
        for (int i = 0; i < count; i++) {
            // Taking the bytes from `at` as a C string stops at the next zero byte; the + 1 below
            // then steps over it.
            std::string key = bytes.c_str() + at;
            at += key.size() + 1;
            std::string value = bytes.c_str() + at;
            at += value.size() + 1;
            pairs.emplace_back(key, value);
        }
        return pairs;
    }
    // Files, group, associations and program start, but not folders: a run that failed in the copy
    // may already have made the destination.
    void ExpectNothingInstalled() {
        EXPECT_FALSE(AnythingCopied());
        EXPECT_FALSE(GroupMade());
        EXPECT_FALSE(Associated());
        EXPECT_EQ(Started(), 0);
    }

    // The payload's entries, the three good ones first. Tests append a bad one to make the copy
    // fail after them.
    std::vector<vlrkpack::MemoryEntry> product_;
};

TEST_F(SequenceTest, AFullInstallationRunsEveryStepInOrderAndStartsTheProduct) {
    Options("sColour=blue\n");
    std::vector<std::string> order;
    bool optionsDuringCompletion = false;
    // Called while a dialog waits for its answer. It notes a dialog's number only when it differs
    // from the last one noted, so several calls for one dialog count once.
    idle_ = [&] {
        const Seen &now = seen_.back();
        if (now.top.resource_number &&
            (order.empty() || order.back() != std::to_string(*now.top.resource_number)))
            order.push_back(std::to_string(*now.top.resource_number));
        if (now.is_dialog(IDD_COMPLETION))
            optionsDuringCompletion = LookupOption("sColour") != 0;
    };
    Install(std::string(kPath) + kAgree + kAssociate + kRun);
    EXPECT_TRUE(Copied());
    EXPECT_TRUE(GroupMade());
    EXPECT_TRUE(Associated());
    EXPECT_EQ(ProductOptions(),
              (std::vector<std::pair<std::string, std::string>>{{"sColour", "blue"}}));
    // The transcript doubles the backslashes; the 1 is SW_SHOWNORMAL.
    EXPECT_TRUE(Saw("winexec \"C:\\\\VLRK\\\\VLRK.EXE\" 1"));
    EXPECT_EQ(order, (std::vector<std::string>{"200", "210", "240", "230"}));
    // The copy dialog is not among the numbers gathered in `order`, so its showing is counted from
    // the transcript.
    EXPECT_EQ(Shown(220), 1);
    EXPECT_TRUE(optionsDuringCompletion);
    EXPECT_EQ(InstallState.OptionList.Keys, nullptr); // released after the completion dialog
    EXPECT_TRUE(Messages().empty());
}

TEST_F(SequenceTest, TheUsersExitsEndQuietlyBeforeAnythingIsWritten) {
    const std::pair<const char *, std::string> exits[] = {
        {"path dialog", "expect dialog 200\nclick 2\n"},
        {"agreement refused", std::string(kPath) + "expect dialog 210\nclick 2\n"},
        {"agreement closed", std::string(kPath) + "expect dialog 210\nclose\n"},
        {"checklist", std::string(kPath) + kAgree + "expect dialog 240\nclick 2\n"},
    };
    for (const auto &[name, script] : exits) {
        SCOPED_TRACE(name);
        Fresh();
        Install(script);
        ExpectNothingInstalled();
        // Not even the folder is made, because PrepareDestination runs only after the path,
        // agreement and checklist dialogs have all been passed.
        EXPECT_FALSE(fs::exists(C("VLRK")));
        EXPECT_TRUE(Messages().empty());
        EXPECT_EQ(Shown(220), 0);
    }
}

// The exit status tells a script what happened: 0 installed (started or
// not), 1 the user left before anything was written, 2 failed after its
// message, with what was written left on the disk.
TEST_F(SequenceTest, EachWayOutHasItsExitStatus) {
    struct Case {
        const char *name;
        // Called after Fresh, whose Installer would otherwise overwrite the options and payload
        // set here.
        std::function<void()> arrange; // after a fresh machine
        std::string script;
        std::int16_t status;
    };
    // The path dialog accepts this path; it is refused only by PrepareDestination. That is why the
    // "ok" for the message stands after the agreement and the checklist in the scripts that use
    // it.
    const std::string badPath = "expect dialog 200\ntype 101 C:\\..\\VLRK\nclick 1\n";
    const Case cases[] = {
        {"run", [] {}, std::string(kPath) + kAgree + kAssociate + kRun, STATUS_INSTALLED},
        {"exit on completion", [] {}, std::string(kPath) + kAgree + kSkip + kExit,
         STATUS_INSTALLED},
        {"exit on the path dialog", [] {}, "expect dialog 200\nclick 2\n", STATUS_LEFT},
        {"Escape on the path dialog", [] {}, "expect dialog 200\nkey Escape\n", STATUS_LEFT},
        {"agreement refused", [] {}, std::string(kPath) + "expect dialog 210\nclick 2\n",
         STATUS_LEFT},
        {"agreement closed", [] {}, std::string(kPath) + "expect dialog 210\nclose\n", STATUS_LEFT},
        {"exit on the checklist", [] {},
         std::string(kPath) + kAgree + "expect dialog 240\nclick 2\n", STATUS_LEFT},
        {"exit on the language dialog",
         [this] {
             SubstituteMessageTable(1, kGermanTable);
             Pack({{300, LanguageTemplate()}});
         },
         "expect dialog 300\nclick 2\n", STATUS_LEFT},
        {"exit after the path was refused", [] {},
         badPath + kAgree + kSkip + "ok\nexpect dialog 200\nclick 2\n", STATUS_LEFT},
        {"a dialog missing",
         [this] {
             DropDialog(210);
             Pack();
         },
         kPath, STATUS_LEFT},
        {"no payload", [this] { UseResources(); }, "ok\n", STATUS_FAILED},
        {"corrupted data",
         [this] {
             product_.push_back({"..", StringBytes("no file may be called this")});
             Pack();
         },
         std::string(kPath) + kAgree + kSkip + "ok\n", STATUS_FAILED},
        {"a full destination", [] { TheMachine().dos.faults.space_left['C'] = 12; },
         std::string(kPath) + kAgree + kSkip + "ok\n", STATUS_FAILED},
        {"a silent destination that cannot be made",
         [this] { Options("sSilent=1\nsDefPath16=C:\\..\\VLRK\n"); }, std::string(kAgree) + "ok\n",
         STATUS_FAILED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // The order is fixed: a new machine, then this case's change to it, then the run.
        c.arrange();
        EXPECT_EQ(Install(c.script), c.status);
        // Exactly one message: the step that failed has reported it, and the sequence adds none of
        // its own.
        if (c.status == STATUS_FAILED) {
            EXPECT_EQ(Messages().size(), 1u) << "a failure says why";
        }
        if (c.status == STATUS_LEFT) {
            // Asked only of runs the user left. A failed one may have written files: with 12 bytes
            // free, the 12 of "main program" still fit and the next file does not.
            EXPECT_FALSE(AnythingCopied());
        }
        // Undoes what `arrange` may have changed outside the things Fresh rebuilds.
        SubstituteMessageTable(1, 0);
        TheMachine().dos.faults.space_left.erase('C');
        // Cuts off the bad entry of the "corrupted data" case, so that the next Fresh packs the
        // three good ones again.
        product_.resize(3);
    }
}

TEST_F(SequenceTest, SkipOnTheChecklistInstallsWithoutAssociations) {
    Install(std::string(kPath) + kAgree + kSkip + kRun);
    EXPECT_TRUE(Copied());
    EXPECT_TRUE(GroupMade());
    // Only the association step is left out; the group, the product options and the start of the
    // program are as after a full run.
    EXPECT_FALSE(Associated());
    EXPECT_FALSE(TheMachine().registry.exists("Viewlark\\shell"));
    EXPECT_TRUE(ProductOptions().has_value());
    EXPECT_EQ(Started(), 1);
}

TEST_F(SequenceTest, AMissingDialogCountsAsItsExit) {
    // A dialog that cannot be shown gives a result other than 0, and for the checklist a negative
    // one, which the sequence treats like the exit button.
    for (std::uint16_t missing : {200, 210, 240, 220}) {
        SCOPED_TRACE(missing);
        Fresh();
        DropDialog(missing);
        Pack();
        std::string script;
        // The script holds answers only for the dialogs before the missing one: none for 200, the
        // path for 210, path and agreement for 240, all three for 220.
        if (missing != 200)
            script += kPath;
        if (missing != 200 && missing != 210)
            script += kAgree;
        if (missing == 220)
            script += kAssociate;
        Install(script);
        ExpectNothingInstalled();
        EXPECT_TRUE(Messages().empty());
    }
}

TEST_F(SequenceTest, WithoutTheCompletionDialogEverythingIsInstalledButNotStarted) {
    // DropDialog comes first and Pack after it, so that the run gets its resources without dialog
    // 230.
    DropDialog(230);
    Pack();
    Install(std::string(kPath) + kAgree + kAssociate);
    EXPECT_TRUE(Copied());
    EXPECT_TRUE(GroupMade());
    // The program is started only when the completion dialog returns exactly 0, so a dialog that
    // failed to open counts as a no.
    EXPECT_EQ(Started(), 0);
    EXPECT_EQ(InstallState.OptionList.Keys, nullptr);
}

TEST_F(SequenceTest, ExitOnTheCompletionDialogLeavesTheProductUnstarted) {
    Install(std::string(kPath) + kAgree + kAssociate + kExit);
    EXPECT_TRUE(Copied());
    EXPECT_TRUE(GroupMade());
    EXPECT_TRUE(Associated());
    EXPECT_TRUE(ProductOptions().has_value());
    EXPECT_EQ(Started(), 0);
    // The option tables are freed before the answer is looked at, so they go whether or not the
    // program is started.
    EXPECT_EQ(InstallState.OptionList.Keys, nullptr);
}

TEST_F(SequenceTest, NoAutorunOffersOnlyTheExit) {
    InstallState.OfferRun = 0;
    // Button 1 is hidden and the focus is on 2, so Enter must mean the exit and not a start
    // through the hidden button.
    Install(std::string(kPath) + kAgree + kSkip +
            "expect dialog 230\nexpect hidden 1\nexpect focus 2\nkey Enter\n");
    EXPECT_TRUE(Copied());
    EXPECT_EQ(Started(), 0);
}

TEST_F(SequenceTest, WithoutAPayloadItsReportEndsTheRun) {
    UseResources(); // the dialogs only
    Install("ok\n");
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"message \"Error\" \"Installation data not found. "
                                        "(Executable is corrupted.)\""}));
    // The payload is opened before the first wizard dialog, so the user is not taken through the
    // questions for an installation that cannot happen.
    EXPECT_EQ(Shown(200), 0);
    ExpectNothingInstalled();
}

TEST_F(SequenceTest, AFailedCopyKeepsWhatWasWrittenAndMakesNothingElse) {
    // The bad entry is the last one packed, behind the three from SetUp.
    product_.push_back({"..", StringBytes("no file may be called this")});
    Pack();
    Install(std::string(kPath) + kAgree + kAssociate + "ok\n");
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "message \"Error\" \"Corrupted data. Installation aborted.\""}));
    EXPECT_TRUE(Copied()); // the three good files came first
    EXPECT_FALSE(GroupMade());
    EXPECT_FALSE(Associated());
    EXPECT_FALSE(ProductOptions().has_value());
    // A failed copy returns at once, ahead of the uninstall entry, the group, the associations,
    // the options file and the completion dialog.
    EXPECT_EQ(Shown(230), 0);
    EXPECT_EQ(Started(), 0);
}

// Links planted in the destination before the installer runs: the one in
// a file's place is replaced by the file, the file it named keeps its
// contents and its mode; a folder link that leads elsewhere in the drive
// takes nothing there, and the copy stops at the file it would have sent.
TEST_F(SequenceTest, LinksPlantedInTheDestinationAreReplacedOrRefused) {
    fs::create_directories(C("VLRK"));
    fs::create_directories(C("OTHER"));
    fs::create_directories(C("ELSEWHERE"));
    std::ofstream(C("OTHER/KEEP.TXT")) << "keep";
    // Sets the mode explicitly, so that the comparison at the end does not depend on the umask of
    // the test run.
    fs::permissions(C("OTHER/KEEP.TXT"), fs::perms::owner_read | fs::perms::owner_write);
    // A relative target is resolved from the link's own folder, VLRK, hence the "..".
    fs::create_symlink("../OTHER/KEEP.TXT", C("VLRK/README.TXT"));
    fs::create_directory_symlink("../ELSEWHERE", C("VLRK/SAMPLES"));
    Install(std::string(kPath) + kAgree + kAssociate + "ok\n");
    ASSERT_EQ(Messages().size(), 1u);
    // README.TXT is the second entry and is already replaced when the third, under SAMPLES, is
    // refused. The message names that third file, again with doubled backslashes.
    EXPECT_NE(Messages()[0].find("Filename=C:\\\\VLRK\\\\SAMPLES\\\\PICTURE.VKP"),
              std::string::npos)
        << Messages()[0];
    EXPECT_FALSE(fs::is_symlink(C("VLRK/README.TXT")));
    EXPECT_EQ(test_files::ReadText(C("VLRK/README.TXT")), "read me");
    EXPECT_EQ(test_files::ReadText(C("OTHER/KEEP.TXT")), "keep");
    // fs::status follows links, and this is the file the link once named: neither its text nor its
    // mode may have changed.
    EXPECT_EQ(fs::status(C("OTHER/KEEP.TXT")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(fs::is_empty(C("ELSEWHERE")));
    EXPECT_FALSE(GroupMade());
}

// The data file's record means the copy ended: a copy that stops over an
// earlier complete installation takes it away, and a complete one makes it
// again as its last record.
TEST_F(SequenceTest, TheDataFilesRecordSaysTheLastCopyEnded) {
    const std::string all = std::string(kPath) + kAgree + kSkip + kExit;
    // Reads the registry at each call, so it can be used again after the machine has been
    // restarted. The names come in the order in which the records were made.
    auto logged = [] { return TheMachine().registry.subkeys("Viewlark\\installed"); };
    Install(all);
    // A registry key's name cannot contain a backslash, so the record of SAMPLES\PICTURE.VKP has
    // "$" in its place.
    EXPECT_EQ(logged(), (std::vector<std::string>{"VLRK.EXE", "README.TXT", "SAMPLES$PICTURE.VKP",
                                                  "DEF.VKD", "vlrk.opt"}));

    // Again, with room on the disk for the main program only.
    Again();
    // Set after Again, so that the limit applies to the machine on which the second copy runs.
    TheMachine().dos.faults.space_left['C'] = 12;
    Install(std::string(kPath) + kAgree + kSkip + "ok\n");
    EXPECT_EQ(Messages().size(), 1u);
    // Only DEF.VKD is gone. The records of the other files stay from the first run, although this
    // copy stopped after the first of them.
    EXPECT_EQ(logged(), (std::vector<std::string>{"VLRK.EXE", "README.TXT", "SAMPLES$PICTURE.VKP",
                                                  "vlrk.opt"}));

    TheMachine().dos.faults.space_left.erase('C');
    Again();
    Install(all);
    EXPECT_TRUE(Messages().empty());
    // The older records keep their places while DEF.VKD is made anew, so it now stands behind
    // vlrk.opt and not before it as after the first run.
    EXPECT_EQ(logged(), (std::vector<std::string>{"VLRK.EXE", "README.TXT", "SAMPLES$PICTURE.VKP",
                                                  "vlrk.opt", "DEF.VKD"}));
}

TEST_F(SequenceTest, AnUnpreparableDestinationAsksForThePathAgainOnly) {
    // The second path dialog must still show the refused text, so that the user can correct it.
    // The script goes straight from there to the completion dialog: the agreement and the
    // checklist are not asked again.
    Install("expect dialog 200\ntype 101 C:\\..\\VLRK\nclick 1\n" + std::string(kAgree) + kSkip +
            "expect message Unable to create the path\nok\n"
            "expect dialog 200\nexpect text 101 C:\\..\\VLRK\ntype 101 C:\\GOOD\nclick 1\n" +
            kRun);
    EXPECT_EQ(Messages(), std::vector<std::string>{kNoCreatePath});
    EXPECT_EQ(Shown(200), 2);
    EXPECT_EQ(Shown(210), 1);
    EXPECT_EQ(Shown(240), 1);
    EXPECT_TRUE(Copied("GOOD"));
    EXPECT_TRUE(ProductOptions("GOOD").has_value());
    EXPECT_TRUE(Saw("winexec \"C:\\\\GOOD\\\\VLRK.EXE\" 1"));
}

TEST_F(SequenceTest, ExitAfterTheUnpreparableDestinationEndsTheRun) {
    // The checklist's answer was already given when the path is refused, yet leaving at the second
    // path dialog still discards it: nothing is associated.
    Install("expect dialog 200\ntype 101 C:\\..\\VLRK\nclick 1\n" + std::string(kAgree) +
            kAssociate + "ok\nexpect dialog 200\nclick 2\n");
    EXPECT_EQ(Messages(), std::vector<std::string>{kNoCreatePath});
    ExpectNothingInstalled();
}

TEST_F(SequenceTest, SilentModeWaitsOnlyForTheAgreementAndStartsTheProduct) {
    Options("sSilent=1\nsDefPath16=C:\\QUIET\n");
    InstallState.OfferRun = 0; // "-noautorun" does not hold in silent mode
    // The agreement is the only answer in the script; if another dialog waited for one, the run
    // could not get through.
    Install(kAgree);
    EXPECT_TRUE(Copied("QUIET"));
    EXPECT_TRUE(GroupMade());
    EXPECT_TRUE(Associated()); // no "sAssoc": every format
    for (const char *ext :
         {".gif", ".jpg", ".pcx", ".png", ".bmp", ".rle", ".dib", ".tif", ".tga", ".pcd"})
        EXPECT_EQ(TheMachine().registry.value(ext), "Viewlark") << ext;
    EXPECT_TRUE(Saw("winexec \"C:\\\\QUIET\\\\VLRK.EXE\" 1"));
    // One sum for three dialogs: no count can be negative, so 0 means that none of them was shown.
    EXPECT_EQ(Shown(200) + Shown(240) + Shown(230), 0);
}

TEST_F(SequenceTest, SilentAssociationValues) {
    // The second number is what the run should come to: -1 leaves at the checklist with nothing
    // copied, 0 installs without associations, 1 installs with them.
    const std::pair<const char *, int> cases[] = {{"0", 0}, {"2", 1}, {"-1", -1}};
    for (const auto &[value, outcome] : cases) {
        SCOPED_TRACE(value);
        Fresh();
        Options(std::string("sSilent=1\nsAssoc=") + value + "\n");
        Install(kAgree);
        EXPECT_EQ(Copied(), outcome >= 0);
        EXPECT_EQ(Associated(), outcome == 1);
        EXPECT_EQ(Started(), outcome >= 0 ? 1 : 0);
    }
}

TEST_F(SequenceTest, SilentModeEndsAfterTheMessageWhenTheDestinationCannotBeMade) {
    Options("sSilent=1\nsDefPath16=C:\\..\\VLRK\n");
    // A single "ok" is scripted, so a message that came back for the same path would find no
    // answer.
    Install(std::string(kAgree) + "ok\n");
    EXPECT_EQ(Messages(), std::vector<std::string>{kNoCreatePath});
    ExpectNothingInstalled();
}

// The options file beside a downloaded installer names the destination:
// it can make folders Program Manager's commands would misread, and none
// of them adds a command of its own.
TEST_F(SequenceTest, ADestinationFromTheOptionsFileAddsNoProgramManagerCommand) {
    // Put into a command without quotes, this folder would end the AddItem early, delete
    // Accessories and create a group of its own.
    const std::string folder = "X)][DeleteGroup(Accessories)][CreateGroup(Y";
    ASSERT_TRUE(
        TheMachine().dde.progman().execute("[CreateGroup(Accessories)][AddItem(calc.exe)]"));
    Options("sSilent=1\nsDefPath16=C:\\" + folder + "\n");
    Install(kAgree);
    EXPECT_TRUE(Copied(folder));
    const emu::ProgmanGroup *accessories = TheMachine().dde.progman().group("Accessories");
    ASSERT_NE(accessories, nullptr);
    EXPECT_EQ(accessories->items.size(), 1u);
    const emu::ProgmanGroup *group = TheMachine().dde.progman().group("Viewlark");
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->items.size(), 7u);
    // The first and the last item are checked, one carrying the program's path and one built from
    // its directory; both must hold the folder's name unchanged.
    EXPECT_EQ(group->items[0].command_line, "C:\\" + folder + "\\VLRK.EXE");
    EXPECT_EQ(group->items[6].command_line, "C:\\" + folder + "\\vendor.txt");
}

// A device or a character Windows refuses in a name is no destination,
// typed or from the options file: nothing is made, no port is written.
TEST_F(SequenceTest, DestinationsWindowsCannotCreateAreRefused) {
    // Device names as the last part, alone and in the middle of a path, then two characters that
    // no file name may hold. B9h is a superscript 1 in the Windows character set, which Windows
    // accepts as the digit of a COM port.
    const char *const paths[] = {"C:\\CON",        "C:\\VLRK\\NUL", "LPT1",   "C:\\VLRK\\COM\xB9",
                                 "C:\\CONOUT$\\X", "C:\\A\"B",      "C:\\A|B"};
    for (const char *path : paths) {
        SCOPED_TRACE(path);
        Fresh();
        Options(std::string("sSilent=1\nsDefPath16=") + path + "\n");
        Install(std::string(kAgree) + "ok\n");
        EXPECT_EQ(Messages(), std::vector<std::string>{kNoCreatePath});
        ExpectNothingInstalled();
        // Stricter than ExpectNothingInstalled, which looks at files only: C:\VLRK\NUL must not
        // leave an empty VLRK behind either.
        EXPECT_EQ(std::distance(fs::directory_iterator(C()), fs::directory_iterator()), 1)
            << "only SETUP";
    }
    Fresh();
    // The same refusal for a path typed by the user, who is asked again and leaves.
    Install("expect dialog 200\ntype 101 C:\\VLRK\\NUL\nclick 1\n" + std::string(kAgree) + kSkip +
            "expect message Unable to create the path\nok\nexpect dialog 200\nclick 2\n");
    ExpectNothingInstalled();
}

TEST_F(SequenceTest, AChosenLanguageReachesTheProduct) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The value is the character code of the language's letter, in decimal. Index 0 adds no pair,
    // and the added one comes last because the installer's options were loaded before it.
    const std::pair<int, Pairs> cases[] = {
        {0, {{"sVendor", "sample"}}},
        {2, {{"sVendor", "sample"}, {"prefLanguage", "70"}}}, // 'F'
        {5, {{"sVendor", "sample"}, {"prefLanguage", "80"}}}, // 'P'
    };
    for (const auto &[language, pairs] : cases) {
        SCOPED_TRACE(language);
        Fresh();
        // Set after Fresh, so that the choice is in place on the machine the run uses.
        InstallState.LanguageIndex = static_cast<std::int16_t>(language);
        InstallState.LanguageForced = 1;
        Install(std::string(kPath) + kAgree + kSkip + kExit);
        EXPECT_EQ(ProductOptions(), pairs);
    }
}

TEST_F(SequenceTest, TheLanguageDialogIsOfferedOnlyWhenLanguageOneHasTexts) {
    // Dialog 300 is put among the resources on purpose: that it does not appear is then due to the
    // missing texts and not to a missing dialog.
    Pack({{300, LanguageTemplate()}});
    Install(std::string(kPath) + kAgree + kSkip + kExit);
    EXPECT_EQ(Shown(300), 0);
    EXPECT_TRUE(Copied());
}

TEST_F(SequenceTest, TheLanguageDialogsChoiceHoldsForTheRun) {
    SubstituteMessageTable(1, kGermanTable);
    Pack({{300, LanguageTemplate()}});
    // Control 150 is checked at first, for index 0; clicking 153 picks index 153 - 150 = 3.
    Install("expect dialog 300\nexpect checked 150\nclick 153\nclick 1\n" + std::string(kPath) +
            kAgree + kSkip + kExit);
    EXPECT_EQ(InstallState.LanguageIndex, 3);
    EXPECT_TRUE(Copied());
    EXPECT_EQ(ProductOptions(), (std::vector<std::pair<std::string, std::string>>{
                                    {"sVendor", "sample"}, {"prefLanguage", "83"}})); // 'S'
}

TEST_F(SequenceTest, EndingTheLanguageDialogEndsTheRunBeforeThePayload) {
    SubstituteMessageTable(1, kGermanTable);
    // No payload at all: had it been opened, its report would show.
    UseResources({{300, LanguageTemplate()}});
    // Nothing but the language dialog's exit is answered, so the run must stop there.
    Install("expect dialog 300\nclick 2\n");
    EXPECT_EQ(Shown(200), 0);
    EXPECT_TRUE(Messages().empty());
    ExpectNothingInstalled();

    // Without a dialog 300 among the resources the run ends the same way.
    Fresh();
    SubstituteMessageTable(1, kGermanTable);
    // DialogBox returns -1 when it cannot find the template. That is not 0, so the sequence leaves
    // just as it does for the exit button, and the empty script suffices.
    Install("");
    EXPECT_EQ(Shown(200), 0);
    EXPECT_TRUE(Messages().empty());
}

} // namespace
