// The installer options file: its line rules, the lookup and the decimal conversion.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "startup/setup.h"
#include "tests/unit/machine_fixture.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Most tests here parse a vlrkopt.ini in the machine's C:\SETUP and compare the pairs left in
// InstallState.OptionList. The list borrows its two pointer arrays from the fixture's vectors, so
// keys_ and values_ must keep their size and outlive every use of the list.
class OptionsTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        lstrcpy(InstallState.InstallerDirectory, "C:\\SETUP\\");
        std::filesystem::create_directories(C("SETUP"));
        // Size both vectors before taking data(): a later resize could move the arrays and leave
        // the list pointing at freed memory.
        keys_.assign(OPTION_CAPACITY, nullptr);
        values_.assign(OPTION_CAPACITY, nullptr);
        InstallState.OptionList.Keys = keys_.data();
        InstallState.OptionList.Values = values_.data();
    }
    // Binary mode keeps CR, LF, NUL and 0x1A exactly as a case spells them. The temporary stream
    // closes at the end of the statement, so the text is on disk before the loader opens the file.
    void WriteOptions(const std::string &text) {
        std::ofstream(C("SETUP/vlrkopt.ini"), std::ios::binary) << text;
    }
    // Count is not reset here; a test that loads again after finding pairs has to zero it first.
    Pairs Load(const std::string &text) {
        WriteOptions(text);
        LoadInstallerOptions();
        return Read();
    }
    // Building a std::string from an LPSTR stops at the first NUL and needs a non-null pointer, so
    // every slot below Count must hold both a key and a value.
    static Pairs Read() {
        Pairs pairs;
        const OPTIONLIST &list = InstallState.OptionList;
        for (int i = 0; i < list.Count; ++i)
            pairs.emplace_back(list.Keys[i], list.Values[i]);
        return pairs;
    }
    std::vector<LPSTR> keys_, values_;
};

struct FileCase {
    const char *text;
    Pairs pairs;
};

TEST_F(OptionsTest, LineRules) {
    // The line splits at its first "=", so "a=b=c" gives "b=c". Blanks before the "=" are dropped
    // but those after it stay in the value, and a key ends at its first blank: "s Assoc=0" gives
    // "s".
    const FileCase cases[] = {
        {"sSilent=1", {{"sSilent", "1"}}},
        {"sSilent=", {}},
        {"sSilent", {}},
        {"=value", {}},
        {"[Setup]\nwords without equals\n", {}},
        {"sDefPath16 = D:\\APPS", {{"sDefPath16", " D:\\APPS"}}},
        {"sDefPath16=D:\\APPS  ", {{"sDefPath16", "D:\\APPS  "}}},
        {"sAssoc  =0", {{"sAssoc", "0"}}},
        {"s Assoc=0", {{"s", "0"}}},
        {"a=b=c", {{"a", "b=c"}}},
        {"; a=b", {{";", "b"}}},
        {"a=1\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"a=1\nb=2", {{"a", "1"}, {"b", "2"}}},
        {"a=1\rb=2\r", {{"a", "1"}, {"b", "2"}}},
        {"\r\n\r\n   \ta=1\n\n\t b=2", {{"a", "1"}, {"b", "2"}}},
        {"a=1\n\x1a\n", {{"a", "1"}}},
        {"a=1\x1a", {{"a", "1\x1a"}}},
        {"k=1\nk=2", {{"k", "1"}, {"k", "2"}}},
    };
    for (const FileCase &c : cases) {
        InstallState.OptionList.Count = 0;
        EXPECT_EQ(Load(c.text), c.pairs) << c.text;
    }
}

TEST_F(OptionsTest, AKeyThatStartsWithANulByteMakesNoPair) {
    // The length 7 has to be passed, since a string built from the bare literal would end at its
    // leading NUL.
    EXPECT_EQ(Load(std::string("\0=1\nk=2", 7)), (Pairs{{"k", "2"}}));
    EXPECT_EQ(LookupOption(""), nullptr);
}

TEST_F(OptionsTest, AValueMayCarryANulByte) {
    // The value holds the byte; everything that reads it stops there.
    EXPECT_EQ(Load(std::string("v=a\0b\nw=1", 10)), (Pairs{{"v", "a"}, {"w", "1"}}));
}

TEST_F(OptionsTest, MissingEmptyOrReadOnlyFileLeavesTheListEmpty) {
    LoadInstallerOptions();
    EXPECT_EQ(InstallState.OptionList.Count, 0);
    EXPECT_TRUE(Load("").empty());
    WriteOptions("sSilent=1\n");
    // The file holds a valid pair, so an empty list can only come from the missing write
    // permission.
    std::filesystem::permissions(C("SETUP/vlrkopt.ini"), std::filesystem::perms::owner_read);
    InstallState.OptionList.Count = 0;
    LoadInstallerOptions();
    EXPECT_EQ(InstallState.OptionList.Count, 0);
}

TEST_F(OptionsTest, ALargeFileIsParsedCompletely) {
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "key" + std::to_string(i) + "=" + std::string(200, 'v') + "\r\n";
    // Guards the premise: 400 lines come to 83490 bytes, more than a 16-bit size can hold.
    ASSERT_GT(text.size(), 65536u);
    Pairs pairs = Load(text);
    ASSERT_EQ(pairs.size(), 400u);
    EXPECT_EQ(pairs.back().first, "key399");
}

TEST_F(OptionsTest, TheFileNeverFillsTheLastSlot) {
    std::string text;
    for (int i = 0; i < OPTION_CAPACITY + 20; ++i)
        text += "k" + std::to_string(i) + "=v\n";
    Pairs pairs = Load(text);
    // The slot left free is for a pair added after loading, such as the language preference; the
    // first AddOption below takes it and the second finds the list full.
    EXPECT_EQ(pairs.size(), std::size_t{OPTION_CAPACITY - 1});
    char key[] = "prefLanguage", value[] = "71";
    EXPECT_TRUE(AddOption(key, value));
    EXPECT_FALSE(AddOption(key, value));
}

TEST_F(OptionsTest, ALineThatRunsOutOfMemoryIsDropped) {
    // The file block, then the first line's key; the second line still counts.
    emu::TheMachine().kernel.fail_alloc_after = 2;
    EXPECT_EQ(Load("a=1\nb=2\n"), (Pairs{{"b", "2"}}));
}

TEST_F(OptionsTest, LookupFindsTheFirstExactKey) {
    Load("sAssoc=0\nsAssoc=1\nsilent=1\n");
    ASSERT_NE(LookupOption("sAssoc"), nullptr);
    EXPECT_STREQ(LookupOption("sAssoc"), "0");
    EXPECT_EQ(LookupOption("sSilent"), nullptr);
    EXPECT_EQ(LookupOption("sassoc"), nullptr);
}

TEST(DecimalTest, Conversion) {
    const std::pair<const char *, LONG> cases[] = {
        {"abc", 0}, {" 1", 1},  {"\t-3", -3},     {"+7", 7},         {"2x", 2}, {"", 0},
        {"- 5", 0}, {"\n1", 0}, {"65537", 65537}, {"4294967297", 1}, // wraps in 32 bits
    };
    for (auto [text, expected] : cases)
        EXPECT_EQ(ReadDecimal(text), expected) << text;
    // The LONG itself stays 65535; only the cast to 16 bits turns 0xFFFF into -1.
    EXPECT_EQ(static_cast<std::int16_t>(ReadDecimal("65535")), -1); // low 16 bits, signed
}

} // namespace
