// The case rule and the name rule that the machine, the installer and
// vlrkpack share.
#include <gtest/gtest.h>

#include <string>

#include "formats/folded_text.h"
#include "formats/windows_names.h"

namespace {

// The distance to the small letter differs by block, so one offset cannot serve: A to Z and \xC0
// to \xDE lie 0x20 below it, \x8A, \x8C and \x8E lie 0x10 below, and \x9F lies 0x60 below \xFF.
TEST(AnsiCase, FoldsCodePage1252LettersOnly) {
    const std::pair<char, char> pairs[] = {{'A', 'a'},       {'Z', 'z'},       {'\xC0', '\xE0'},
                                           {'\xC9', '\xE9'}, {'\xDE', '\xFE'}, {'\x8A', '\x9A'},
                                           {'\x8C', '\x9C'}, {'\x8E', '\x9E'}, {'\x9F', '\xFF'}};
    for (auto [upper, lower] : pairs) {
        // char may be signed, so the step through unsigned char prints \xC0 as 192 and not as -64.
        EXPECT_EQ(ansi::FoldCase(upper), lower) << int(static_cast<unsigned char>(upper));
        EXPECT_EQ(ansi::FoldCase(lower), lower) << int(static_cast<unsigned char>(lower));
    }
    // The multiplication and division signs, sharp s, micro and the
    // superscripts have no other case.
    for (char c : {'\xD7', '\xF7', '\xDF', '\xB5', '\xB9', '\xB2', '@', '[', '`', '{'})
        EXPECT_EQ(ansi::FoldCase(c), c) << int(static_cast<unsigned char>(c));
    EXPECT_TRUE(ansi::SameText("\xC9T\xC9.TXT", "\xE9t\xE9.txt"));
    // Folding changes case and keeps accents: \xC9 becomes \xE9, which still differs from e.
    EXPECT_FALSE(ansi::SameText("\xC9.TXT", "E.TXT"));
}

TEST(WindowsNames, EveryDeviceInAnyCaseAndWithAnyExtension) {
    for (const char *device : winnames::kDeviceNames) {
        std::string lower = ansi::Folded(device);
        // Neither case, nor spaces before the first dot, nor a double extension hides a device.
        for (const std::string &name :
             {std::string(device), lower, lower + ".txt", std::string(device) + "  .tar.gz"})
            EXPECT_EQ(winnames::CheckName(name.data(), name.size()), winnames::kNameDevice) << name;
    }
    // A device name must be the whole part before the first dot, so XCON and A.CON are fine; a
    // port takes exactly one digit, so COM and COM10 are fine too.
    for (const char *name : {"COM", "COM10", "COM\xB4", "LPT\xB9\xB9", "CONIN", "CON$", "NULL",
                             "XCON", "A.CON", "CLOCK"})
        EXPECT_EQ(winnames::CheckName(name, std::char_traits<char>::length(name)),
                  winnames::kNameFine)
            << name;
}

TEST(WindowsNames, EachFaultHasItsRule) {
    // Where two rules apply, the table fixes which one wins: "NUL." is reported as trailing, not
    // as a device. The name with a NUL inside gives its length, 3, because a plain literal would
    // end at A and count as fine.
    const std::pair<std::string, winnames::NameFault> cases[] = {
        {"", winnames::kNameEmpty},         {".", winnames::kNameDots},
        {"..", winnames::kNameDots},        {"...", winnames::kNameTrailing},
        {"A.", winnames::kNameTrailing},    {"A ", winnames::kNameTrailing},
        {"A*", winnames::kNameCharacter},   {"\"", winnames::kNameCharacter},
        {"A\\B", winnames::kNameCharacter}, {"A/B", winnames::kNameCharacter},
        {"C:X", winnames::kNameCharacter},  {"A<B>C", winnames::kNameCharacter},
        {"A|B?", winnames::kNameCharacter}, {std::string("A\0B", 3), winnames::kNameControl},
        {"A\x1F", winnames::kNameControl},  {"NUL.", winnames::kNameTrailing},
        {" A", winnames::kNameFine},        {".A", winnames::kNameFine},
        {"A\x7F\xFF", winnames::kNameFine}, {"(A),[B];C=D+E!F", winnames::kNameFine},
    };
    for (const auto &[name, fault] : cases) {
        EXPECT_EQ(winnames::CheckName(name.data(), name.size()), fault) << name;
        EXPECT_NE(std::string(winnames::NameFaultText(fault)), "") << name;
    }
}

} // namespace
