// The registration calls: keys, handles, values, the test hooks, and what a
// restart of the machine finds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win16.h"
#include "tests/unit/machine_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// The tests go through the Win16 calls and then look at the tree through the machine's own
// registry object, so a call that reports success without doing its work is noticed. The prefix
// directory in prefix_ is what lets a test build a second machine over the files of the first.
class RegistryTest : public MachineTest {
  protected:
    // Looked up through TheMachine() on each use, so that a check made after ResetMachine asks the
    // new machine and not a reference taken before it.
    static emu::Registry &Reg() { return emu::TheMachine().registry; }
    // The default value as RegQueryValue gives it through a roomy buffer.
    static std::string Query(HKEY key, LPCSTR subKey) {
        char buffer[512];
        // In: the room in the buffer. RegQueryValue writes back the bytes copied, counting the
        // NUL.
        LONG size = sizeof buffer;
        EXPECT_EQ(RegQueryValue(key, subKey, buffer, &size), ERROR_SUCCESS);
        return std::string(buffer);
    }
};

TEST_F(RegistryTest, CreateMakesMissingKeysOnTheWayAndOpenFindsThem) {
    HKEY key = 0;
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "Viewlark\\shell\\open", &key), ERROR_SUCCESS);
    // Neither 0, which is refused as a handle elsewhere in these tests, nor the root's own handle.
    EXPECT_NE(key, 0u);
    EXPECT_NE(key, HKEY_CLASSES_ROOT);
    EXPECT_EQ(Reg().subkeys(""), Strings{"Viewlark"});
    EXPECT_EQ(Reg().subkeys("Viewlark\\shell"), Strings{"open"});
    EXPECT_EQ(Reg().value("Viewlark"), ""); // made on the way, no value set

    HKEY opened = 0;
    // Opened in two steps and in other cases than it was made in: first from the root, then
    // relative to the handle just opened.
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "VIEWLARK\\Shell", &opened), ERROR_SUCCESS);
    HKEY deeper = 0;
    EXPECT_EQ(RegOpenKey(opened, "OPEN", &deeper), ERROR_SUCCESS);
    // Set through the third handle and read back by the full path, which shows that both ways lead
    // to the same key.
    EXPECT_EQ(RegSetValue(deeper, nullptr, REG_SZ, "x", 0), ERROR_SUCCESS);
    EXPECT_EQ(Reg().value("Viewlark\\shell\\open"), "x");
    for (HKEY k : {key, opened, deeper})
        EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    // Three calls gave handles and three are closed. A count of 0 therefore also shows that the
    // create took no handle for the keys it made on the way.
    EXPECT_EQ(Reg().open_handles(), 0u);
}

TEST_F(RegistryTest, OpenNeverCreates) {
    // A start value other than 0, so that the 0 found below must have been written by the failing
    // open.
    HKEY key = 77;
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, ".gif", &key), ERROR_BADKEY);
    EXPECT_EQ(key, 0u);
    LONG size = 0;
    // With a null buffer the call only asks for the size; a missing key is still an error then,
    // not a size of 0.
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, ".gif", nullptr, &size), ERROR_BADKEY);
    EXPECT_FALSE(Reg().exists(".gif"));
    EXPECT_EQ(Reg().open_handles(), 0u);
}

TEST_F(RegistryTest, NamesKeepTheirFirstCaseAndMatchInAnyCase) {
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "ViewLark\\Installed\\A.DAT", REG_SZ, "1", 0), 0);
    // This reaches the key of the line above: the value becomes "2", while the names stay as
    // "ViewLark", "Installed" and "A.DAT".
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "VIEWLARK\\installed\\a.dat", REG_SZ, "2", 0), 0);
    // Windows ANSI letters fold too: "É" (0xC9) matches "é" (0xE9).
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Caf\xC9", REG_SZ, "3", 0), 0);
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "caf\xE9", REG_SZ, "4", 0), 0);
    // The parentheses are needed: the preprocessor does not see braces as grouping, so the comma
    // inside them would split the macro's arguments.
    EXPECT_EQ(Reg().subkeys(""), (Strings{"ViewLark", "Caf\xC9"}));
    EXPECT_EQ(Reg().subkeys("viewlark\\INSTALLED"), Strings{"A.DAT"});
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "viewlark\\installed\\A.dat"), "2");
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "CAF\xC9"), "4");
}

TEST_F(RegistryTest, EmptySubKeysNameTheKeyItselfOpenedAnew) {
    HKEY key = 0, again = 0, same = 0;
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "Viewlark", &key), 0);
    // The cast gives the list one element type, which a bare nullptr beside string literals would
    // not. The lone backslash has only empty parts, and empty parts of a path are skipped.
    for (LPCSTR none : {static_cast<LPCSTR>(nullptr), "", "\\"}) {
        ASSERT_EQ(RegCreateKey(key, none, &again), ERROR_SUCCESS);
        ASSERT_EQ(RegOpenKey(key, none, &same), ERROR_SUCCESS);
        EXPECT_NE(again, key); // a handle of its own
        EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
        // Set through the opened handle with an empty subkey again, so both steps have to come out
        // at "Viewlark" itself.
        EXPECT_EQ(RegSetValue(same, none, REG_SZ, "Viewlark", 0), ERROR_SUCCESS);
        EXPECT_EQ(RegCloseKey(same), ERROR_SUCCESS);
    }
    // Every handle named the key itself: its value is set, no subkey made,
    // and the first handle still works after the others were closed.
    EXPECT_EQ(Query(key, nullptr), "Viewlark");
    // An empty name taken literally would show up here as a child without a name.
    EXPECT_EQ(Reg().subkeys("Viewlark"), Strings{});
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(Reg().open_handles(), 0u);
}

TEST_F(RegistryTest, HandlesAreSmallTableNumbersAndDeadOnesAreRefused) {
    HKEY a = 0, b = 0;
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "a", &a), 0);
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "b", &b), 0);
    EXPECT_NE(a, b);
    EXPECT_GT(a, 1u);
    EXPECT_LT(a, 0x80000000u);
    // Only `a` is closed. `b` stays open, so the refusals below do not come from an empty table.
    ASSERT_EQ(RegCloseKey(a), ERROR_SUCCESS);

    HKEY out = 5;
    LONG size = 10;
    char buffer[10];
    // Three kinds of dead handle: one that was closed, zero, and a number far outside the range
    // checked above.
    for (HKEY dead : {a, HKEY(0), HKEY(0xDEADBEEF)}) {
        EXPECT_EQ(RegCloseKey(dead), ERROR_BADKEY);
        EXPECT_EQ(RegCreateKey(dead, "x", &out), ERROR_BADKEY);
        // The null subkey names the key itself, so no lookup of a name can fail here: the refusal
        // has to come from the handle.
        EXPECT_EQ(RegOpenKey(dead, nullptr, &out), ERROR_BADKEY);
        EXPECT_EQ(RegSetValue(dead, nullptr, REG_SZ, "v", 0), ERROR_BADKEY);
        EXPECT_EQ(RegQueryValue(dead, nullptr, buffer, &size), ERROR_BADKEY);
    }
    // A dead handle must not be taken for the root, where the create would have made "x".
    EXPECT_FALSE(Reg().exists("x"));
    EXPECT_EQ(RegCloseKey(HKEY_CLASSES_ROOT), ERROR_SUCCESS); // predefined: never closed
    EXPECT_EQ(RegCloseKey(b), ERROR_SUCCESS);
}

TEST_F(RegistryTest, BadArgumentsChangeNothing) {
    // Each call has one bad argument and is otherwise good, so the error belongs to that argument.
    // The empty tree at the end shows that the check comes before a key is made.
    EXPECT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "a", nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "", nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "a", 3 /* REG_BINARY */, "v", 2),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "a", REG_SZ, nullptr, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
    // A line break would end the key's section line in the file.
    HKEY key = 0;
    EXPECT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "a\nb", &key), ERROR_BADKEY);
    // The bad part comes last: "ok" must not be made before "x\r" is found to be bad, which the
    // check of the root's subkeys would show.
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "ok\\x\r", REG_SZ, "v", 0), ERROR_BADKEY);
    EXPECT_EQ(Reg().subkeys(""), Strings{});
}

TEST_F(RegistryTest, SetTakesTheStringUpToItsNulWhateverTheSize) {
    // The size says 1 and the literal goes on after its NUL, yet exactly "abc" is stored: neither
    // one byte nor all seven.
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "k", REG_SZ, "abc\0def", 1), ERROR_SUCCESS);
    EXPECT_EQ(Reg().value("k"), "abc");
    // Trusting the 100 here would read far past the end of an empty literal.
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "k", REG_SZ, "", 100), ERROR_SUCCESS);
    EXPECT_EQ(Reg().value("k"), "");
    LONG size = 0;
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "k", nullptr, &size), ERROR_SUCCESS);
    // An empty value still has its NUL, so its size is 1.
    EXPECT_EQ(size, 1);
}

// The read never writes past *size bytes, always ends the text inside them,
// and reports what it copied; a value that does not fit is cut.
TEST_F(RegistryTest, QueryCutsTheValueToTheBuffer) {
    // 21 characters, so `needed` is 22 and the loop below runs from 0 to 24 bytes of room: none,
    // too little, exactly enough and more than enough.
    const std::string value = "C:\\VLRK\\VLRK.EXE \"%1\"";
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "cmd", REG_SZ, value.c_str(), 0), 0);
    LONG needed = 0;
    ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "cmd", nullptr, &needed), ERROR_SUCCESS);
    ASSERT_EQ(needed, static_cast<LONG>(value.size() + 1));

    for (LONG room = 0; room <= needed + 2; ++room) {
        SCOPED_TRACE(room);
        // Eight guard bytes follow the room that the call is told of. They also keep the vector
        // from being empty at room 0, where data() could be null and turn the read into a question
        // for the size.
        std::vector<char> buffer(static_cast<std::size_t>(room) + 8, '#');
        LONG size = room;
        ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "cmd", buffer.data(), &size), ERROR_SUCCESS);
        for (std::size_t i = static_cast<std::size_t>(room); i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], '#') << "written past the buffer at " << i;
        // No room even for the NUL: success with a size of 0 and nothing written. The checks below
        // would index with -1 here.
        if (room == 0) {
            EXPECT_EQ(size, 0);
            continue;
        }
        // One byte of the room goes to the NUL. Room 5 keeps 4 characters, "C:\V", and reports 5;
        // room 24 keeps 21 and reports 22, not 24.
        LONG kept = std::min<LONG>(room - 1, static_cast<LONG>(value.size()));
        EXPECT_EQ(size, kept + 1);
        EXPECT_EQ(buffer[static_cast<std::size_t>(kept)], '\0');
        EXPECT_EQ(std::string(buffer.data()), value.substr(0, static_cast<std::size_t>(kept)));
    }
    // Taken as unsigned, -1 would be an enormous buffer; it is refused before the one byte there
    // is touched.
    LONG negative = -1;
    char one[1] = {'#'};
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "cmd", one, &negative), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(one[0], '#');
}

TEST_F(RegistryTest, RefusedKeysAndFailingSetsLeaveNoTrace) {
    Reg().refuse_create("Viewlark\\license");
    HKEY key = 9;
    // The refused key is only on the way to the one asked for, and in another case: the refusal
    // covers what lies below it as well.
    EXPECT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "VIEWLARK\\License\\install\\.gif", &key),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Viewlark\\license", REG_SZ, "v", 0),
              ERROR_ACCESS_DENIED);
    EXPECT_FALSE(Reg().exists("Viewlark")); // nothing made on the way either
    // The parent of a refused key can still be made and set.
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Viewlark", REG_SZ, "Viewlark", 0), 0);

    // An existing key refuses as well.
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".jpg", REG_SZ, "jpegfile", 0), 0);
    Reg().refuse_create(".JPG");
    EXPECT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, ".jpg", &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".jpg", REG_SZ, "Viewlark", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Reg().value(".jpg"), "jpegfile");

    // Refusing the open is separate from refusing the create, and it covers reading the value too.
    Reg().refuse_open(".jpg");
    char buffer[16] = "untouched";
    LONG size = sizeof buffer;
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, ".jpg", &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, ".jpg", buffer, &size), ERROR_ACCESS_DENIED);
    // The old text is whole, so the refused read did not even write a NUL at the front.
    EXPECT_STREQ(buffer, "untouched");

    // The count is used up by the sets themselves: s1 and s2 fail, s3 goes through. The failed
    // ones leave no key behind, as the list of subkeys below shows.
    Reg().fail_next_sets(2);
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "s1", REG_SZ, "v", 0), ERROR_CANTWRITE);
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "s2", REG_SZ, "v", 0), ERROR_CANTWRITE);
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "s3", REG_SZ, "v", 0), ERROR_SUCCESS);
    EXPECT_EQ(Reg().subkeys(""), (Strings{"Viewlark", ".jpg", "s3"}));
    EXPECT_EQ(Reg().open_handles(), 0u);
}

// Every change is on disk when its call returns: a machine built anew from
// the prefix, without any shutdown in between, finds it.
TEST_F(RegistryTest, ChangesOutliveTheMachineWithoutAShutdown) {
    // Holds what a text file of sections and quoted values could trip over: quotes, a backslash,
    // brackets, a line break, a tab and a letter outside ASCII. Its second line looks like a
    // section of its own, and written raw it would come back as a key "evil".
    const std::string awkward = "say \"hi\"\\ C:\\ [x]\r\n[HKEY_CLASSES_ROOT\\evil]\t\xE9";
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Viewlark\\shell\\open\\command", REG_SZ,
                          "C:\\VLRK\\VLRK.EXE \"%1\"", 0),
              0);
    // A closing bracket inside the name and spaces at both ends of the last part must survive the
    // section line.
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "odd]name\\ spaced ", REG_SZ, awkward.c_str(), 0), 0);
    HKEY key = 0;
    // A key without a value has to reach the file too, though it has no value line to carry it
    // there.
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "Empty\\Leaf", &key), 0);
    ASSERT_EQ(RegCloseKey(key), 0);

    emu::ResetMachine(emu::MachineConfig{prefix_, {}, false});
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "Viewlark\\shell\\open\\command"),
              "C:\\VLRK\\VLRK.EXE \"%1\"");
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "odd]name\\ spaced "), awkward);
    EXPECT_TRUE(Reg().exists("Empty\\Leaf"));
    EXPECT_FALSE(Reg().exists("evil"));
    // The order of creation is kept over the restart, not sorted by name.
    EXPECT_EQ(Reg().subkeys(""), (Strings{"Viewlark", "odd]name", "Empty"}));
}

// A deletion takes the key with everything below it, reaches the file at
// once like every change, and leaves no handle into what went.
TEST_F(RegistryTest, DeleteTakesTheKeyAndWhatIsBelowItAndOutlivesTheMachine) {
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Viewlark\\installed\\DEF.VKD", REG_SZ, "", 1), 0);
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Viewlark\\installed\\A.DAT", REG_SZ, "", 1), 0);
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "odd]name\\b\\c", REG_SZ, "deep", 0), 0);
    HKEY inside = 0, log = 0;
    // This handle is to a key below the one deleted later, so the deletion has to look for handles
    // in the whole branch and not just at its top.
    ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "odd]name\\b", &inside), 0);
    ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "Viewlark\\installed", &log), 0);

    EXPECT_EQ(RegDeleteKey(log, "def.vkd"), ERROR_SUCCESS); // names match in any case
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "ODD]NAME"), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValue(inside, 0, REG_SZ, "x", 0), ERROR_BADKEY);
    // The deletion already took the handle out of the table, so there is nothing left to close.
    // The count of 0 below relies on that.
    EXPECT_EQ(RegCloseKey(inside), ERROR_BADKEY);
    EXPECT_EQ(RegDeleteKey(log, "DEF.VKD"), ERROR_BADKEY); // gone already
    // Elsewhere an empty or null subkey names the key itself; a deletion refuses it, so a handle's
    // own key cannot be deleted by leaving out the name.
    EXPECT_EQ(RegDeleteKey(log, ""), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKey(log, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "\\"), ERROR_ACCESS_DENIED); // the root itself
    // The same hook that refuses a create also guards the key against deletion.
    Reg().refuse_create("Viewlark\\installed\\A.DAT");
    EXPECT_EQ(RegDeleteKey(log, "A.DAT"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(log), ERROR_SUCCESS);
    EXPECT_EQ(Reg().subkeys("Viewlark\\installed"), (Strings{"A.DAT"}));
    EXPECT_FALSE(Reg().exists("odd]name"));
    EXPECT_EQ(Reg().open_handles(), 0u);

    // Made again after its deletion, a key is the last of its parent's.
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Viewlark\\installed\\DEF.VKD", REG_SZ, "", 1), 0);
    ASSERT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Viewlark\\installed\\DEF.VKD"), 0);
    // DEF.VKD was made before A.DAT at first. Listed after it once the machine is rebuilt, it
    // shows that the file keeps the deletion and the new creation in their order.
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Viewlark\\installed\\DEF.VKD", REG_SZ, "", 1), 0);
    ASSERT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Viewlark\\installed\\A.DAT"), ERROR_ACCESS_DENIED);
    emu::ResetMachine(emu::MachineConfig{prefix_, {}, false});
    EXPECT_EQ(Reg().subkeys("Viewlark\\installed"), (Strings{"A.DAT", "DEF.VKD"}));
    EXPECT_FALSE(Reg().exists("odd]name"));
}

} // namespace

namespace {

// RegEnumKey walks the direct subkeys in the order they were made, passes
// over the place of one deleted since, cuts a name to the buffer and ends
// with ERROR_NO_MORE_ITEMS.
TEST_F(RegistryTest, EnumKeyListsDirectSubkeysInOrder) {
    HKEY key = 0;
    // The last path makes "A" only on the way to "deeper": "A" must be listed, its child must not.
    for (LPCSTR path : {"Viewlark\\installed\\VLRK.EXE", "Viewlark\\installed\\GONE.TXT",
                        "Viewlark\\installed\\FILTERS$GIFIN.FLT", "Viewlark\\installed\\A\\deeper"})
        ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, path, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Viewlark\\installed\\GONE.TXT"), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "VIEWLARK\\INSTALLED", &key), ERROR_SUCCESS);

    Strings names;
    char name[64];
    DWORD index = 0;
    // The index counts the subkeys still there. GONE.TXT was made second, but after its deletion
    // index 1 gives FILTERS$GIFIN.FLT and no call fails in the middle.
    while (RegEnumKey(key, index, name, sizeof name) == ERROR_SUCCESS) {
        names.push_back(name);
        ++index;
    }
    EXPECT_EQ(names, (Strings{"VLRK.EXE", "FILTERS$GIFIN.FLT", "A"}));
    EXPECT_EQ(RegEnumKey(key, index, name, sizeof name), ERROR_NO_MORE_ITEMS);

    char small[5];
    // Five bytes hold four characters and the NUL. The cut name still counts as success, so the
    // return value does not tell the caller of the cut.
    ASSERT_EQ(RegEnumKey(key, 1, small, sizeof small), ERROR_SUCCESS);
    EXPECT_STREQ(small, "FILT");
    // Unlike RegQueryValue, which accepts a size of 0, this call refuses a buffer without room for
    // the NUL.
    EXPECT_EQ(RegEnumKey(key, 0, name, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegEnumKey(0x7777, 0, name, sizeof name), ERROR_BADKEY);
    EXPECT_EQ(RegEnumKey(HKEY_CLASSES_ROOT, 0, name, sizeof name), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Viewlark");
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

} // namespace
