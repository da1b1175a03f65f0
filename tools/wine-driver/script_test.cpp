// The driver's script parser and its transcript quoting: the same language
// and the same lines as the emulated Windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/script/script.h"
#include "tools/wine-driver/templates.h"

namespace {

using win16script::ParseAction;
using win16script::Verb;

// Checks the text side of the driver without opening a window: ParseAction on single lines,
// ParseScript on whole scripts, Quote on transcript strings, and ParseDialogTemplate on a dialog
// resource built by hand. The accepted lines are table driven, with the expected verb, id and text
// beside each. SampleTemplate lays out the bytes that the last test first reads whole and then
// cuts short.
TEST(WineDriverScript, ParsesEveryAction) {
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
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        win16script::ParsedLine parsed = ParseAction(c.line);
        // Checked ahead of the action, so a refused line prints the parser's own message; the
        // ASSERT on the action then guards the dereferences below.
        ASSERT_TRUE(parsed.error.empty()) << parsed.error;
        ASSERT_TRUE(parsed.action);
        EXPECT_EQ(parsed.action->verb, c.verb);
        EXPECT_EQ(parsed.action->id, c.id);
        EXPECT_EQ(parsed.action->text, c.text);
    }
    // Select and key fill fields for which the table has no column, so they are tested apart.
    auto select = ParseAction("select 101 3 17");
    ASSERT_TRUE(select.action);
    EXPECT_EQ(select.action->start, 3);
    EXPECT_EQ(select.action->end, 17);
    auto key = ParseAction("key escape");
    ASSERT_TRUE(key.action);
    EXPECT_EQ(key.action->key, win16script::Key::Escape);
}

// A refused line gives an error and no action. The cases cover misspelt and capitalised verbs,
// missing or surplus operands, and 70000, which does not fit in 16 bits.
TEST(WineDriverScript, RefusesMalformedLines) {
    for (const char *line :
         {"clik 1", "click", "click one", "click 1 2", "click 70000", "select 101 1", "key Home",
          "expect dialog", "expect gone 1", "close now", "Click 1"}) {
        SCOPED_TRACE(line);
        win16script::ParsedLine parsed = ParseAction(line);
        EXPECT_FALSE(parsed.action);
        EXPECT_FALSE(parsed.error.empty());
    }
    // Blank lines and comments give neither action nor error, which is how a caller tells them
    // from a malformed line.
    for (const char *line : {"", "   ", "# a comment", "  # indented comment"}) {
        win16script::ParsedLine parsed = ParseAction(line);
        EXPECT_FALSE(parsed.action);
        EXPECT_TRUE(parsed.error.empty());
    }
}

TEST(WineDriverScript, ScriptKeepsLineNumbersAndStopsAtTheFirstBadLine) {
    win16script::Script good =
        win16script::ParseScript("# path\nclick 1\n\nexpect dialog 210\r\nclick 1");
    ASSERT_TRUE(good.error.empty());
    ASSERT_EQ(good.actions.size(), 3u);
    EXPECT_EQ(good.actions[0].number, 2);
    EXPECT_EQ(good.actions[1].number, 4);
    EXPECT_EQ(good.actions[2].number, 5);

    win16script::Script bad = win16script::ParseScript("click 1\nbogus\nclick 2\n");
    EXPECT_EQ(bad.error, "script line 2: unknown action \"bogus\"");
    // The good first line is dropped as well, so a script with a mistake yields nothing to play.
    EXPECT_TRUE(bad.actions.empty());
}

TEST(WineDriverScript, QuotesAsTheTranscriptDoes) {
    EXPECT_EQ(win16script::Quote("C:\\VLRK\\VLRK.EXE"), "\"C:\\\\VLRK\\\\VLRK.EXE\"");
    EXPECT_EQ(win16script::Quote("a\"b\r\n\t"), "\"a\\\"b\\r\\n\\t\"");
    // Bytes outside printable ASCII become \x and two upper-case hex digits.
    EXPECT_EQ(win16script::Quote(std::string("\x01\x7F\xE9", 3)), "\"\\x01\\x7F\\xE9\"");
}

// A DLGTEMPLATE as windres writes one: a caption, the font, an icon control
// (ordinal text), a static, an edit field with creation data.
std::vector<std::uint8_t> SampleTemplate() {
    std::vector<std::uint8_t> b;
    // Low byte first, and dword puts its low word first: 0x10C800C0 is stored as C0 00 C8 10.
    auto word = [&](std::uint16_t w) {
        b.push_back(static_cast<std::uint8_t>(w));
        b.push_back(static_cast<std::uint8_t>(w >> 8));
    };
    auto dword = [&](std::uint32_t d) {
        word(static_cast<std::uint16_t>(d));
        word(static_cast<std::uint16_t>(d >> 16));
    };
    // Widens each character to 16 bits and ends with a zero word, as template strings are stored.
    auto text = [&](const char *s) {
        for (; *s; ++s)
            word(static_cast<unsigned char>(*s));
        word(0);
    };
    // Each item has to start on a 4-byte boundary counted from the start of the template.
    auto align = [&]() {
        while (b.size() % 4)
            b.push_back(0);
    };
    dword(0x10C800C0); // style, with DS_SETFONT
    dword(0);
    // The number of items; the four words after it are x, y, width and height.
    word(3);
    for (int i = 0; i < 4; ++i)
        word(10);
    word(0); // no menu
    word(0); // the dialog class
    text("Viewlark Installation");
    // Point size and face name are present because the style has DS_SETFONT; without that bit a
    // reader would take them for the first item.
    word(11);
    text("Arial");
    align();
    dword(0x50000003); // icon
    dword(0);
    for (int i = 0; i < 4; ++i)
        word(10);
    word(0xFFFF);
    // 0xFFFF announces a predefined class given by number: 0x0082 is Static, 0x0081 further down
    // is Edit.
    word(0xFFFF);
    word(0x0082);
    // Here 0xFFFF says that a resource number follows in place of a string, hence the empty text
    // expected below.
    word(0xFFFF);
    word(100);
    word(0);
    align();
    dword(0x50020000); // static
    dword(0);
    for (int i = 0; i < 4; ++i)
        word(10);
    word(0xFFFF);
    word(0xFFFF);
    word(0x0082);
    text("Copying files...");
    word(0);
    align();
    dword(0x50810080); // edit, with two bytes of creation data after its size word
    dword(0);
    for (int i = 0; i < 4; ++i)
        word(10);
    word(101);
    word(0xFFFF);
    word(0x0081);
    text("");
    // The size includes its own word: 2 bytes for it and 2 for the data make 4.
    word(4);
    word(0xABCD);
    return b;
}

// The sample is 196 bytes long, so the cuts run 0, 7, 14 up to 189. The last one ends in the
// middle of the edit field's class number, and even that has to be refused.
TEST(WineDriverTemplates, ReadsCaptionAndControls) {
    std::vector<std::uint8_t> bytes = SampleTemplate();
    auto parsed = driver::ParseDialogTemplate(bytes, 220);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->number, 220);
    EXPECT_EQ(parsed->caption, "Viewlark Installation");
    // An ASSERT, since the lines below index the vector.
    ASSERT_EQ(parsed->controls.size(), 3u);
    EXPECT_EQ(parsed->controls[0].id, 0xFFFF);
    EXPECT_EQ(parsed->controls[0].class_name, "Static");
    EXPECT_EQ(parsed->controls[0].text, "");
    EXPECT_EQ(parsed->controls[1].text, "Copying files...");
    EXPECT_EQ(parsed->controls[2].id, 101);
    EXPECT_EQ(parsed->controls[2].class_name, "Edit");

    // Cut anywhere, it is not a template.
    for (std::size_t cut = 0; cut < bytes.size() - 2; cut += 7)
        EXPECT_FALSE(driver::ParseDialogTemplate(std::span(bytes.data(), cut), 220)) << cut;
}

} // namespace
