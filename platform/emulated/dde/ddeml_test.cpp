// DDEML as a client sees it: instances, string handles, conversations,
// executes with their errors, and the callback's notifications.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/unit/files.h"
#include "tests/unit/machine_fixture.h"

namespace {

// The handles are kept as text, read while the callback runs, because the names it is given may be
// gone once it returns.
struct Call {
    UINT type;
    HCONV conversation;
    std::string hsz1, hsz2;
};
std::vector<Call> calls;
// While not 0, every recorded callback tries to end this instance. After the first success the
// later tries find no such instance and change nothing.
DWORD uninitialize_in_callback = 0;

// A handle that names no atom shows as "?", which keeps it apart from the null handle's empty
// text.
std::string Text(HSZ hsz) {
    return hsz == 0 ? "" : emu::TheMachine().dde.query_string(hsz).value_or("?");
}

HDDEDATA CALLBACK Record(UINT type, UINT, HCONV conversation, HSZ hsz1, HSZ hsz2, HDDEDATA, DWORD,
                         DWORD) {
    // Recorded before the instance is ended, since ending it may remove the atoms whose text is
    // read here.
    calls.push_back({type, conversation, Text(hsz1), Text(hsz2)});
    if (uninitialize_in_callback != 0)
        DdeUninitialize(uninitialize_in_callback);
    return 0;
}

class DdemlTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // These are globals shared by all tests of the file, so what an earlier test left must be
        // cleared.
        calls.clear();
        uninitialize_in_callback = 0;
    }
    static emu::Ddeml &Dde() { return emu::TheMachine().dde; }
    // CBF_FAIL_ADVISES is not one of the bits that make an instance's kind, so a test may
    // initialize again without it.
    static DWORD Init(DWORD flags = APPCMD_CLIENTONLY | CBF_FAIL_ADVISES) {
        DWORD instance = 0;
        EXPECT_EQ(DdeInitialize(&instance, Record, flags, 0), DMLERR_NO_ERROR);
        EXPECT_NE(instance, 0u);
        return instance;
    }
    // The string handle is not freed, so each call leaves one more use with the instance. Unless
    // the atom exists already, it is made in lower case, which the notification test relies on.
    static HCONV Connect(DWORD instance) {
        HSZ progman = DdeCreateStringHandle(instance, "progman", CP_WINANSI);
        return DdeConnect(instance, progman, progman, nullptr);
    }
    static HDDEDATA Execute(HCONV conversation, const char *text, DWORD *result = nullptr) {
        // The size counts the NUL, as a client passing a whole C string would give it.
        return DdeClientTransaction((LPVOID)text, (DWORD)std::strlen(text) + 1, conversation, 0,
                                    CF_TEXT, XTYP_EXECUTE, 10000, result);
    }
    static const std::vector<std::string> &Lines() { return emu::TheMachine().transcript.lines; }
};

TEST_F(DdemlTest, InitializeAndItsErrors) {
    DWORD instance = 0;
    EXPECT_EQ(DdeInitialize(&instance, nullptr, APPCMD_CLIENTONLY, 0), DMLERR_INVALIDPARAMETER);
    EXPECT_EQ(DdeInitialize(&instance, Record, APPCMD_CLIENTONLY, 1), DMLERR_INVALIDPARAMETER);
    // Neither failed call wrote to the variable, so it still asks for a new instance.
    EXPECT_EQ(instance, 0u);
    DWORD a = Init(), b = Init();
    EXPECT_NE(a, b);
    // Another call for a live instance may change its filters, not its kind.
    EXPECT_EQ(DdeInitialize(&a, Record, APPCMD_CLIENTONLY | CBF_SKIP_REGISTRATIONS, 0),
              DMLERR_NO_ERROR);
    // Standard lacks the client-only bit that `a` was made with, so this would change its kind.
    EXPECT_EQ(DdeInitialize(&a, Record, APPCLASS_STANDARD, 0), DMLERR_DLL_USAGE);
    // A value other than 0 is taken as an existing instance, and this one names none.
    DWORD stale = 0x7777;
    EXPECT_EQ(DdeInitialize(&stale, Record, APPCMD_CLIENTONLY, 0), DMLERR_INVALIDPARAMETER);
    EXPECT_TRUE(DdeUninitialize(a));
    EXPECT_FALSE(DdeUninitialize(a));
    EXPECT_EQ(DdeGetLastError(a), DMLERR_DLL_NOT_INITIALIZED);

    Dde().fail_initialize_with(DMLERR_SYS_ERROR);
    instance = 0;
    EXPECT_EQ(DdeInitialize(&instance, Record, APPCMD_CLIENTONLY, 0), DMLERR_SYS_ERROR);
    EXPECT_EQ(instance, 0u);
    // Only `b` is left: `a` was ended above and the forced failure made nothing.
    EXPECT_EQ(Dde().instance_count(), 1u);
}

TEST_F(DdemlTest, StringHandlesAreCaseInsensitiveAtomsCountedPerInstance) {
    DWORD a = Init(), b = Init();
    HSZ first = DdeCreateStringHandle(a, "Progman", CP_WINANSI);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(DdeCreateStringHandle(a, "PROGMAN", 0), first);
    EXPECT_EQ(DdeCreateStringHandle(b, "progman", CP_WINANSI), first);
    EXPECT_EQ(Text(first), "Progman"); // the case it was first made with
    EXPECT_NE(DdeCreateStringHandle(a, "other", CP_WINANSI), first);
    // Uses, not handles: `a` holds "Progman" twice and "other" once, `b` holds "Progman" once.
    EXPECT_EQ(Dde().string_handle_count(), 4u);

    EXPECT_TRUE(DdeFreeStringHandle(a, first));
    EXPECT_TRUE(DdeFreeStringHandle(a, first));
    // The atom still exists through `b`, but `a` took two uses and has given both back.
    EXPECT_FALSE(DdeFreeStringHandle(a, first)); // a's uses are spent
    EXPECT_EQ(DdeGetLastError(a), DMLERR_INVALIDPARAMETER);
    EXPECT_EQ(DdeGetLastError(a), DMLERR_NO_ERROR); // reading clears it
    EXPECT_EQ(Text(first), "Progman");              // b still holds it

    // The limit is tried from both sides: 256 characters fail, 255 pass.
    EXPECT_EQ(DdeCreateStringHandle(a, std::string(256, 'x').c_str(), CP_WINANSI), 0u);
    EXPECT_EQ(DdeGetLastError(a), DMLERR_INVALIDPARAMETER);
    EXPECT_NE(DdeCreateStringHandle(a, std::string(255, 'x').c_str(), CP_WINANSI), 0u);
    // Only 0 and CP_WINANSI are taken as code pages.
    EXPECT_EQ(DdeCreateStringHandle(a, "x", 1200), 0u);
    EXPECT_EQ(DdeGetLastError(a), DMLERR_INVALIDPARAMETER);
    Dde().fail_string_handles(true);
    EXPECT_EQ(DdeCreateStringHandle(a, "progman", CP_WINANSI), 0u);
    EXPECT_EQ(DdeGetLastError(a), DMLERR_SYS_ERROR);

    // Some of the handles made for `a` were never freed; ending the instance must give them back
    // for the count below to reach 0.
    EXPECT_TRUE(DdeUninitialize(a));
    EXPECT_TRUE(DdeUninitialize(b));
    EXPECT_EQ(Dde().string_handle_count(), 0u);
    EXPECT_FALSE(Dde().query_string(first)); // the atom is gone with its last use
}

TEST_F(DdemlTest, ConnectFindsProgramManagerOnlyByItsServiceAndTopic) {
    DWORD a = Init();
    HSZ progman = DdeCreateStringHandle(a, "PROGMAN", CP_WINANSI);
    HSZ other = DdeCreateStringHandle(a, "Excel", CP_WINANSI);
    // Both handles are live, so the failure is a missing partner and not a bad parameter.
    EXPECT_EQ(DdeConnect(a, progman, other, nullptr), 0u);
    EXPECT_EQ(DdeGetLastError(a), DMLERR_NO_CONV_ESTABLISHED);
    EXPECT_EQ(DdeConnect(a, other, progman, nullptr), 0u);
    // Atoms start at 0xC000, so this value cannot be a string handle.
    EXPECT_EQ(DdeConnect(a, progman, 0x1234, nullptr), 0u);
    EXPECT_EQ(DdeGetLastError(a), DMLERR_INVALIDPARAMETER);
    CONVCONTEXT context{};
    EXPECT_EQ(DdeConnect(a, progman, progman, &context), 0u); // cb not set
    context.cb = sizeof context;
    HCONV one = DdeConnect(a, progman, progman, &context);
    // 0 for service and topic matches any server, which here finds Program Manager too.
    HCONV any = DdeConnect(a, 0, 0, nullptr);
    EXPECT_NE(one, 0u);
    EXPECT_NE(any, 0u);
    EXPECT_NE(one, any);
    EXPECT_EQ(Dde().conversation_count(), 2u);
    EXPECT_TRUE(DdeDisconnect(one));
    EXPECT_FALSE(DdeDisconnect(one));
    EXPECT_TRUE(DdeUninitialize(a)); // ends `any` too
    EXPECT_EQ(Dde().conversation_count(), 0u);
    // Connecting and disconnecting leave no lines; only executes and requests that reach Program
    // Manager do.
    EXPECT_TRUE(Lines().empty());
}

TEST_F(DdemlTest, ProgramManagerNotRunning) {
    WriteIni("[windows]\nprogman=0\n");
    // Comes after the ini is written, so that the machine starts with the setting in place.
    Boot();
    DWORD a = Init();
    EXPECT_EQ(Connect(a), 0u);
    EXPECT_EQ(DdeGetLastError(a), DMLERR_NO_CONV_ESTABLISHED);
    // Asking for any server does not help when the only one is stopped.
    EXPECT_EQ(DdeConnect(a, 0, 0, nullptr), 0u);
}

TEST_F(DdemlTest, ExecutesAndTheirAnswers) {
    DWORD a = Init();
    HCONV c = Connect(a);
    ASSERT_NE(c, 0u);
    // Neither of the two answers the call can store, so the check below proves that it was
    // written.
    DWORD result = 0x1234;
    EXPECT_EQ(Execute(c, "[CreateGroup(G)]", &result), 1u);
    EXPECT_EQ(result, DDE_FACK);
    EXPECT_EQ(DdeGetLastError(a), DMLERR_NO_ERROR);
    EXPECT_EQ(Execute(c, "[ShowGroup(Missing,1)]", &result), 0u);
    EXPECT_EQ(result, DDE_FNOTPROCESSED);
    EXPECT_EQ(DdeGetLastError(a), DMLERR_NOTPROCESSED);
    EXPECT_EQ(Execute(c, "[CreateGroup(G)"), 0u); // malformed
    EXPECT_EQ(DdeGetLastError(a), DMLERR_NOTPROCESSED);

    // Both rules stay in force for the rest of the test, so later commands must contain neither
    // word.
    Dde().fail_executes_containing("Uninstall");
    Dde().time_out_executes_containing("Slow");
    EXPECT_EQ(Execute(c, "[AddItem(x.exe,\"Uninstall\")]"), 0u);
    EXPECT_EQ(DdeGetLastError(a), DMLERR_NOTPROCESSED);
    EXPECT_EQ(Execute(c, "[AddItem(x.exe,\"Slow\")]", &result), 0u);
    EXPECT_EQ(DdeGetLastError(a), DMLERR_EXECACKTIMEOUT);
    // A timeout is told from a refusal only by the last error; the flags are the same for both.
    EXPECT_EQ(result, DDE_FNOTPROCESSED);
    EXPECT_TRUE(Dde().progman().group("G")->items.empty()); // neither was carried out

    // The command ends at its NUL, and never reaches past the size given.
    const char unterminated[] = {'[', 'A', 'd', 'd', 'I', 't', 'e', 'm', '(', 'y', ')', ']', 'X'};
    // Size 12 ends the command at the bracket, leaving the X outside though no NUL follows.
    EXPECT_EQ(
        DdeClientTransaction((LPVOID)unterminated, 12, c, 0, CF_TEXT, XTYP_EXECUTE, 10000, nullptr),
        1u);
    // The 18 bytes are the 12 of the command, a NUL, "junk" and the literal's own NUL. Format 0 is
    // accepted like CF_TEXT.
    EXPECT_EQ(DdeClientTransaction((LPVOID) "[AddItem(z)]\0junk", 18, c, 0, 0, XTYP_EXECUTE, 10000,
                                   nullptr),
              1u);
    ASSERT_EQ(Dde().progman().group("G")->items.size(), 2u);

    // Executes refused by a rule or by the parser have their lines too, marked as failed, and the
    // text ends where the command was cut.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "dde \"[CreateGroup(G)]\" ok",
                           "dde \"[ShowGroup(Missing,1)]\" fail",
                           "dde \"[CreateGroup(G)\" fail",
                           "dde \"[AddItem(x.exe,\\\"Uninstall\\\")]\" fail",
                           "dde \"[AddItem(x.exe,\\\"Slow\\\")]\" fail",
                           "dde \"[AddItem(y)]\" ok",
                           "dde \"[AddItem(z)]\" ok",
                       }));
}

// A conversation writes each group it changed once, when it ends: until
// then the group's file is as it was before (a client killed midway leaves
// it whole), and then it holds every command's change, synced once.
TEST_F(DdemlTest, TheGroupFileIsWrittenOnceWhenTheConversationEnds) {
    const std::filesystem::path file = prefix_ / "progman" / "g.grp";
    // Both ways of ending a conversation must write the same file with the same number of syncs.
    for (bool uninitialize : {false, true}) {
        SCOPED_TRACE(uninitialize ? "ended by DdeUninitialize" : "ended by DdeDisconnect");
        std::filesystem::remove(file);
        DWORD a = Init();
        HCONV c = Connect(a);
        ASSERT_NE(c, 0u);
        // The counter runs on across rounds, so only the difference from here is compared.
        const std::size_t syncs = Dde().progman().syncs();
        ASSERT_EQ(Execute(c, "[CreateGroup(G)][AddItem(a.exe)]"), 1u);
        ASSERT_EQ(Execute(c, "[AddItem(b.exe)]"), 1u);
        // The item added as a.exe is deleted by its title, "a", which comes from the file name.
        ASSERT_EQ(Execute(c, "[DeleteItem(a)][AddItem(c.exe)]"), 1u);
        // Three executes have changed the group by now and none of it is on disk yet.
        EXPECT_FALSE(std::filesystem::exists(file));
        if (!uninitialize) {
            EXPECT_TRUE(DdeDisconnect(c));
        }
        EXPECT_TRUE(DdeUninitialize(a));
        EXPECT_EQ(test_files::ReadText(file),
                  "G\nb.exe\tb\t\t\t\t\t\t\t\nc.exe\tc\t\t\t\t\t\t\t\n");
        EXPECT_EQ(Dde().progman().syncs() - syncs, 2u); // the file and its folder
        // Run on Program Manager directly, with no conversation open, so that the next round
        // starts without the group.
        ASSERT_TRUE(Dde().progman().execute("[DeleteGroup(G)]"));
    }
    // A conversation still open when the machine ends is written then.
    DWORD a = Init();
    HCONV c = Connect(a);
    ASSERT_EQ(Execute(c, "[CreateGroup(G)][AddItem(a.exe)]"), 1u);
    EXPECT_FALSE(std::filesystem::exists(file));
    // The conversation is left open on purpose: the shutdown has to end it and write the group.
    EXPECT_TRUE(emu::ShutdownMachine());
    EXPECT_EQ(test_files::ReadText(file), "G\na.exe\ta\t\t\t\t\t\t\t\n");
}

TEST_F(DdemlTest, TransactionsThatNeverReachProgramManager) {
    DWORD a = Init();
    HCONV c = Connect(a);
    const char text[] = "[CreateGroup(G)]";
    struct Case {
        const void *data;
        DWORD size;
        UINT format, type;
        DWORD timeout;
        UINT error;
    };
    // The request names item 0, which is no atom, so it is turned away before it can write a
    // transcript line. The error tells a bad call, such as a null pointer with size 5, from one
    // that is merely not served, such as a poke or format 2.
    const Case cases[] = {
        {text, sizeof text, CF_TEXT, XTYP_REQUEST, 10000, DMLERR_NOTPROCESSED},
        {text, sizeof text, CF_TEXT, XTYP_POKE, 10000, DMLERR_NOTPROCESSED},
        {text, sizeof text, CF_TEXT, XTYP_ADVSTART, 10000, DMLERR_NOTPROCESSED},
        {text, sizeof text, CF_TEXT, 0x1234, 10000, DMLERR_INVALIDPARAMETER},
        {text, sizeof text, CF_TEXT, XTYP_EXECUTE, TIMEOUT_ASYNC, DMLERR_INVALIDPARAMETER},
        {text, 0xFFFFFFFF, CF_TEXT, XTYP_EXECUTE, 10000, DMLERR_INVALIDPARAMETER},
        {nullptr, 5, CF_TEXT, XTYP_EXECUTE, 10000, DMLERR_INVALIDPARAMETER},
        {text, sizeof text, 2, XTYP_EXECUTE, 10000, DMLERR_NOTPROCESSED},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(DdeClientTransaction((LPVOID)k.data, k.size, c, 0, k.format, k.type, k.timeout,
                                       nullptr),
                  0u);
        // Reading also clears the error, so one case's error cannot pass for the next one's.
        EXPECT_EQ(DdeGetLastError(a), k.error) << k.type;
    }
    // An unknown conversation leads to no instance, so only the returned 0 can be checked here.
    EXPECT_EQ(DdeClientTransaction((LPVOID)text, sizeof text, 0x999, 0, CF_TEXT, XTYP_EXECUTE,
                                   10000, nullptr),
              0u);
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(Dde().progman().groups().empty());
}

TEST_F(DdemlTest, TheCallbackHearsProgramManagerStopAndStart) {
    DWORD a = Init();
    // Has a conversation like `a` but skips all three notifications, so any call of its own would
    // upset the counts below.
    DWORD quiet = Init(APPCMD_CLIENTONLY | CBF_SKIP_DISCONNECTS | CBF_SKIP_UNREGISTRATIONS |
                       CBF_SKIP_REGISTRATIONS);
    HCONV c = Connect(a);
    HCONV q = Connect(quiet);
    std::size_t strings = Dde().string_handle_count();

    Dde().set_progman_running(false);
    // Both belong to `a`: first the end of its conversation, then the notice that the service is
    // gone.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].type, XTYP_DISCONNECT);
    EXPECT_EQ(calls[0].conversation, c);
    EXPECT_EQ(calls[1].type, XTYP_UNREGISTER);
    // The service's atom already exists with the case the client gave it.
    EXPECT_EQ(calls[1].hsz1, "progman");
    // Only the start is compared, as the rest of the instance name is a detail.
    EXPECT_EQ(calls[1].hsz2.rfind("PROGMAN(", 0), 0u);
    EXPECT_EQ(Dde().string_handle_count(), strings); // handed for the call only

    // The conversations are over; the handles stay until disconnected.
    EXPECT_EQ(Execute(c, "[CreateGroup(G)]"), 0u);
    EXPECT_EQ(DdeGetLastError(a), DMLERR_NO_CONV_ESTABLISHED);
    // FALSE because the partner ended it first, yet the handle is removed all the same.
    EXPECT_FALSE(DdeDisconnect(c));
    EXPECT_EQ(DdeGetLastError(a), DMLERR_NO_CONV_ESTABLISHED);
    EXPECT_EQ(Connect(a), 0u);
    // Until here q still counted as a conversation, though Program Manager had ended it.
    EXPECT_TRUE(DdeUninitialize(quiet)); // q goes with it
    EXPECT_EQ(Dde().conversation_count(), 0u);
    (void)q;

    calls.clear();
    Dde().set_progman_running(true);
    // `quiet` is gone and `a` does not skip registrations, so exactly one call is due.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].type, XTYP_REGISTER);
    EXPECT_EQ(calls[0].hsz1, "progman");
    EXPECT_NE(Connect(a), 0u);
    // The execute sent after the stop was turned away before Program Manager, so it left no line
    // either.
    EXPECT_TRUE(Lines().empty());
}

TEST_F(DdemlTest, ACallbackMayEndItsOwnInstance) {
    DWORD a = Init();
    DWORD b = Init();
    Connect(a);
    // The disconnect callback for `a` ends `a`, which must then get no unregister call. `b` still
    // gets its own, and the callback's second try to end `a` finds nothing.
    uninitialize_in_callback = a;
    Dde().set_progman_running(false);
    EXPECT_FALSE(DdeUninitialize(a));
    EXPECT_EQ(Dde().instance_count(), 1u);
    EXPECT_TRUE(DdeUninitialize(b));
}

} // namespace

namespace {

// Makes a whole request as a client would and returns the answer without its NUL, or "(none)" when
// there is no data. The answer must be at least 3 bytes long with its NUL, or the offset taken
// from the end below would wrap.
std::string Request(HCONV conversation, DWORD instance, const char *item, DWORD *flags = nullptr) {
    HSZ hsz = DdeCreateStringHandle(instance, item, CP_WINANSI);
    HDDEDATA data =
        DdeClientTransaction(nullptr, 0, conversation, hsz, CF_TEXT, XTYP_REQUEST, 10000, flags);
    // Freed before the data is read, which works because the data handle holds its own copy of the
    // answer.
    DdeFreeStringHandle(instance, hsz);
    if (data == 0)
        return "(none)";
    // A null destination copies nothing and returns the full size, so the buffer can be made to
    // fit.
    DWORD size = DdeGetData(data, nullptr, 0, 0);
    std::string text(size, '?');
    EXPECT_EQ(DdeGetData(data, text.data(), size, 0), size);
    EXPECT_EQ(text.back(), '\0'); // CF_TEXT carries its NUL
    text.pop_back();
    char tail[4] = {};
    // Three bytes are left at this offset and the buffer takes four, so the count is cut to what
    // is there.
    EXPECT_EQ(DdeGetData(data, tail, sizeof tail, size - 3), 3u); // from an offset, cut to the end
    EXPECT_TRUE(DdeFreeDataHandle(data));
    EXPECT_FALSE(DdeFreeDataHandle(data));
    return text;
}

// A request on Program Manager's topic answers as Windows' does: the groups'
// names for "Groups", a group with its items for the group's name,
// nothing for anything else; the data is the client's until it frees it or ends.
TEST_F(DdemlTest, RequestsTellTheGroupsAndTheirItems) {
    DWORD a = Init();
    HCONV c = Connect(a);
    ASSERT_NE(Execute(c, "[CreateGroup(Viewlark)][AddItem(C:\\VLRK\\VLRK.EXE . -u,Uninstall "
                         "Viewlark,C:\\VLRK\\VLRK.EXE,1)][AddItem(C:\\NOTES.TXT,My Notes,,,5,6,"
                         "C:\\,7,1)][CreateGroup(Games)]"),
              0u);
    DWORD flags = 0;
    EXPECT_EQ(Request(c, a, "Groups", &flags), "Viewlark\r\nGames\r\n");
    EXPECT_EQ(flags, DWORD{DDE_FACK});
    // The topic's own name gives the same list as "Groups".
    EXPECT_EQ(Request(c, a, "PROGMAN"), "Viewlark\r\nGames\r\n");
    // The name is matched without regard to case, while the answer shows the group's own spelling.
    // Its first line gives the name, the file and the number of items, and one line for each item
    // follows.
    EXPECT_EQ(Request(c, a, "viewlark"),
              "\"Viewlark\",viewlark.grp,2\r\n"
              "\"Uninstall Viewlark\",\"C:\\VLRK\\VLRK.EXE . -u\",,C:\\VLRK\\VLRK.EXE,0,0,1,0,0\r\n"
              "\"My Notes\",\"C:\\NOTES.TXT\",C:\\,,5,6,0,7,1\r\n");
    EXPECT_EQ(Request(c, a, "Games"), "\"Games\",games.grp,0\r\n");
    EXPECT_EQ(Request(c, a, "Nothing", &flags), "(none)");
    EXPECT_EQ(flags, DWORD{DDE_FNOTPROCESSED});
    EXPECT_EQ(DdeGetLastError(a), DMLERR_NOTPROCESSED);
    EXPECT_EQ(Lines().back(), "dde-request \"Nothing\" fail");

    HSZ groups = DdeCreateStringHandle(a, "Groups", CP_WINANSI);
    // The item is valid, so it is the format alone that refuses this one.
    EXPECT_EQ(DdeClientTransaction(nullptr, 0, c, groups, 2, XTYP_REQUEST, 10000, nullptr), 0u);
    // The handle is dropped here so that one stays unfreed and DdeUninitialize has something to
    // clean up.
    EXPECT_NE(DdeClientTransaction(nullptr, 0, c, groups, CF_TEXT, XTYP_REQUEST, 10000, nullptr),
              0u);
    EXPECT_EQ(Dde().data_handle_count(), 1u);
    EXPECT_TRUE(DdeUninitialize(a));
    EXPECT_EQ(Dde().data_handle_count(), 0u);
}

} // namespace
