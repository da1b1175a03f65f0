// Program Manager's command language: what parses, into what, and what does not.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/emulated/dde/commands.h"

namespace {

using Args = std::vector<std::string>;
struct Parsed {
    std::string name;
    Args args;
};

// An empty optional passes through as it is, so a refused string stays distinct from a list of
// commands and the tests can check for presence alone.
std::optional<std::vector<Parsed>> Parse(const std::string &text) {
    auto commands = emu::ParseProgmanCommands(text);
    if (!commands)
        return std::nullopt;
    std::vector<Parsed> out;
    for (auto &c : *commands)
        out.push_back({c.name, c.args});
    return out;
}

TEST(ProgmanCommands, WellFormedStrings) {
    struct Case {
        const char *text;
        std::vector<Parsed> expected;
    };
    // Blanks go only at the ends of an unquoted argument: " y z " becomes "y z", while the quoted
    // " padded " keeps its own. Empty arguments hold their place, so "x,,,3" gives four and a
    // trailing comma adds one more; "[A()]" and "[b]" both give none.
    const Case cases[] = {
        {"[CreateGroup(Viewlark)]", {{"CreateGroup", {"Viewlark"}}}},
        {"[CreateGroup(Viewlark)][ShowGroup(Viewlark,1)]",
         {{"CreateGroup", {"Viewlark"}}, {"ShowGroup", {"Viewlark", "1"}}}},
        {" \r\n[ a ( x , y z ) ]\t[b] ", {{"a", {"x", "y z"}}, {"b", {}}}},
        {"[A()]", {{"A", {}}}},
        {"[DeleteItem(\"Viewlark Viewer\")]", {{"DeleteItem", {"Viewlark Viewer"}}}},
        {"[AddItem(C:\\VLRK\\VLRK.EXE . -u,\"Uninstall Viewlark\",C:\\VLRK\\VLRK.EXE,1)]",
         {{"AddItem",
           {"C:\\VLRK\\VLRK.EXE . -u", "Uninstall Viewlark", "C:\\VLRK\\VLRK.EXE", "1"}}}},
        {"[AddItem(x,\"One, two (three) [four]\", \" padded \" ,2)]",
         {{"AddItem", {"x", "One, two (three) [four]", " padded ", "2"}}}},
        {"[AddItem(x,,,3)]", {{"AddItem", {"x", "", "", "3"}}}},
        {"[AddItem(x,\"\",)]", {{"AddItem", {"x", "", ""}}}},
    };
    for (const Case &c : cases) {
        auto parsed = Parse(c.text);
        // Both assertions must stop the test: the loop below dereferences the result and indexes
        // the expected list by the parsed one's size.
        ASSERT_TRUE(parsed) << c.text;
        ASSERT_EQ(parsed->size(), c.expected.size()) << c.text;
        for (std::size_t i = 0; i < parsed->size(); ++i) {
            EXPECT_EQ((*parsed)[i].name, c.expected[i].name) << c.text;
            EXPECT_EQ((*parsed)[i].args, c.expected[i].args) << c.text;
        }
    }
}

TEST(ProgmanCommands, MalformedStrings) {
    // One bad spot refuses the whole string, even after a good command, as in
    // "[CreateGroup(Viewlark)]junk". Blank text is refused too rather than read as zero commands,
    // and a quoted part must be the entire argument, so both "x"y and x"y" fail.
    const char *cases[] = {
        "",
        "  \r\n",
        "CreateGroup(Viewlark)",
        "[CreateGroup(Viewlark)",
        "[CreateGroup(Viewlark]",
        "[CreateGroup Viewlark]",
        "[CreateGroup(\"Viewlark)]",
        "[CreateGroup(Viewlark)]junk",
        "[CreateGroup(Viewlark)][",
        "[CreateGroup(Viewlark)]]",
        "[(Viewlark)]",
        "[]",
        "[Create Group(Viewlark)]",
        "[A(\"x\"y)]",
        "[A(x\"y\")]",
        "[A(x(y))]",
        "[A(x,y]",
        "[A(x)(y)]",
    };
    for (const char *text : cases)
        EXPECT_FALSE(Parse(text)) << text;
}

} // namespace
