// The script language and the transcript quoting, as the emulated Windows
// and the Wine driver both read and write them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "formats/script.h"

namespace {

using formats::ParseAction;
using formats::Verb;

TEST(ScriptLanguage, ParsesEveryAction) {
    struct Case {
        const char *line;
        Verb verb;
        std::int32_t id;
        const char *text;
    };
    const Case cases[] = {
        {"click 1", Verb::Click, 1, ""},
        {"  click\t113", Verb::Click, 113, ""},
        {"check 103", Verb::Check, 103, ""},
        {"uncheck 112", Verb::Uncheck, 112, ""},
        {"close", Verb::Close, 0, ""},
        {"ok", Verb::Ok, 0, ""},
        {"type 101 C:\\VLRK", Verb::Type, 101, "C:\\VLRK"},
        {"type 101  lead blank", Verb::Type, 101, " lead blank"},
        {"type 101 a\tb ", Verb::Type, 101, "a\tb "},
        {"type 101 ", Verb::Type, 101, ""},
        {"expect dialog 200", Verb::ExpectDialog, 200, ""},
        {"expect message Unable to create", Verb::ExpectMessage, 0, "Unable to create"},
        {"expect text 102 1527K", Verb::ExpectText, 102, "1527K"},
        {"expect checked 103", Verb::ExpectChecked, 103, ""},
        {"expect unchecked 104", Verb::ExpectUnchecked, 104, ""},
        {"expect hidden 114", Verb::ExpectHidden, 114, ""},
        {"expect focus 113", Verb::ExpectFocus, 113, ""},
        {"click -1", Verb::Click, -1, ""},
        {"click 65535", Verb::Click, -1, ""}, // 16 bits, as Windows keeps ids
        {"click 1\r", Verb::Click, 1, ""},
        {"  click   -1", Verb::Click, -1, ""},
        {"type 101  lead\tand trail ", Verb::Type, 101, " lead\tand trail "},
        {"type 101", Verb::Type, 101, ""},
        {"close\r", Verb::Close, 0, ""},
        {"expect message Corrupted data.", Verb::ExpectMessage, 0, "Corrupted data."},
        {"expect text 102 occupy 1527K", Verb::ExpectText, 102, "occupy 1527K"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        formats::ParsedLine parsed = ParseAction(c.line);
        ASSERT_TRUE(parsed.error.empty()) << parsed.error;
        ASSERT_TRUE(parsed.action);
        EXPECT_EQ(parsed.action->verb, c.verb);
        EXPECT_EQ(parsed.action->id, c.id);
        EXPECT_EQ(parsed.action->text, c.text);
    }
    auto select = ParseAction("select 101 3 17");
    ASSERT_TRUE(select.action);
    EXPECT_EQ(select.action->start, 3);
    EXPECT_EQ(select.action->end, 17);
    auto wide = ParseAction("select 101 2 65535");
    ASSERT_TRUE(wide.action);
    EXPECT_EQ(wide.action->end, 65535);
    auto key = ParseAction("key escape");
    ASSERT_TRUE(key.action);
    EXPECT_EQ(key.action->key, formats::Key::Escape);
}

TEST(ScriptLanguage, RefusesMalformedLines) {
    for (const char *line :
         {"clik 1", "click", "click one", "click 1 2", "click 70000", "select 101 1", "key Home",
          "expect dialog", "expect gone 1", "close now", "Click 1", "click x", "type x", "ok now",
          "select 101 0", "key F1", "expect colour 1", "jump 1"}) {
        SCOPED_TRACE(line);
        formats::ParsedLine parsed = ParseAction(line);
        EXPECT_FALSE(parsed.action);
        EXPECT_FALSE(parsed.error.empty());
    }
    for (const char *line : {"", "   ", "# a comment", "  # indented comment", "\r"}) {
        formats::ParsedLine parsed = ParseAction(line);
        EXPECT_FALSE(parsed.action);
        EXPECT_TRUE(parsed.error.empty());
    }
}

TEST(ScriptLanguage, ScriptKeepsLineNumbersAndStopsAtTheFirstBadLine) {
    formats::Script good = formats::ParseScript("# path\nclick 1\n\nexpect dialog 210\r\nclick 1");
    ASSERT_TRUE(good.error.empty());
    ASSERT_EQ(good.actions.size(), 3u);
    EXPECT_EQ(good.actions[0].number, 2);
    EXPECT_EQ(good.actions[1].number, 4);
    EXPECT_EQ(good.actions[2].number, 5);

    formats::Script bad = formats::ParseScript("click 1\nbogus\nclick 2\n");
    EXPECT_EQ(bad.error, "script line 2: unknown action \"bogus\"");
    EXPECT_EQ(bad.error_number, 2);
    EXPECT_EQ(bad.error_line, "bogus");
    EXPECT_EQ(bad.problem, "unknown action \"bogus\"");
    EXPECT_TRUE(bad.actions.empty());

    // A script handed in piece by piece numbers on from where it was.
    formats::Script more = formats::ParseScript("\nclick 2\n", 8);
    EXPECT_EQ(more.lines, 2);
    ASSERT_EQ(more.actions.size(), 1u);
    EXPECT_EQ(more.actions[0].number, 9);
}

TEST(ScriptLanguage, QuotesAsTheTranscriptDoes) {
    EXPECT_EQ(formats::Quote("C:\\VLRK\\VLRK.EXE"), "\"C:\\\\VLRK\\\\VLRK.EXE\"");
    EXPECT_EQ(formats::Quote("a\"b\r\n\t"), "\"a\\\"b\\r\\n\\t\"");
    EXPECT_EQ(formats::Quote(std::string("\x01\x7F\xE9", 3)), "\"\\x01\\x7F\\xE9\"");
}

} // namespace
