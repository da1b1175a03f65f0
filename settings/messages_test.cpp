// Messages: the lookup's fallbacks, the licence parts, the failure report.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "startup/setup.h"
#include "tests/unit/machine_fixture.h"

namespace {

using MessagesTest = MachineTest;

// Pins what LookupMessage returns for known, untranslated and unknown keys, and the exact shape of
// the built-in texts. The tests read the tables through the lookup alone and choose the language
// by setting InstallState.LanguageIndex. Lengths and line-end counts stand in for full copies of
// the long texts, so an edit to one of those must update its numbers here.
TEST_F(MessagesTest, LookupFallsBackToEnglishThenToTheKey) {
    EXPECT_STREQ(LookupMessage("err"), "Error");
    for (std::int16_t language = 1; language < LANGUAGE_COUNT; ++language) {
        InstallState.LanguageIndex = language;
        EXPECT_STREQ(LookupMessage("err"), "Error") << language;
        EXPECT_FALSE(LanguageHasMessages(language));
    }
    InstallState.LanguageIndex = 0;
    EXPECT_TRUE(LanguageHasMessages(0));
    const char key[] = "Err"; // keys compare case-sensitively
    // Compares addresses, not characters: the lookup must return the very pointer it was given.
    EXPECT_EQ(LookupMessage(key), key);
    const char unknown[] = "noSuchKey";
    EXPECT_EQ(LookupMessage(unknown), unknown);
}

TEST_F(MessagesTest, TextsStandAsTheInstallerShowsThem) {
    EXPECT_STREQ(LookupMessage("corData"), "Corrupted data. Installation aborted.");
    // Counted with placeholders unfilled and each CR LF as two: 66 + 4 + 11 + 4 + 21 = 106.
    EXPECT_EQ(std::string(LookupMessage("errDest")).size(), 106u);
    EXPECT_EQ(std::string(LookupMessage("errDest2")).size(), 73u);
    EXPECT_EQ(std::string(LookupMessage("badPath")).size(), 275u);
    EXPECT_STREQ(LookupMessage("occupy"), "The Viewlark files will occupy %ldK on your disk.");
}

struct LicencePart {
    const char *key;
    std::size_t length;
    std::size_t crlfPairs;
    const char *ending;
};

TEST_F(MessagesTest, LicencePartsKeepTheirShape) {
    const LicencePart parts[] = {{"license", 1574, 10, "\r\n\r\n"},
                                 {"license2", 1652, 8, "\r\n\r\n"},
                                 {"license3", 1251, 15, "\r\n"}};
    for (const LicencePart &part : parts) {
        std::string text = LookupMessage(part.key);
        EXPECT_EQ(text.size(), part.length) << part.key;
        std::size_t pairs = 0;
        // Steps by two to continue behind the pair just found, so "\r\n\r\n" counts as two pairs.
        for (std::size_t at = text.find("\r\n"); at != std::string::npos;
             at = text.find("\r\n", at + 2))
            ++pairs;
        EXPECT_EQ(pairs, part.crlfPairs) << part.key;
        EXPECT_TRUE(text.ends_with(part.ending)) << part.key;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(pairs))
            << part.key << ": every line feed belongs to a pair";
    }
    EXPECT_NE(std::string(LookupMessage("license3")).find('\t'), std::string::npos);
    // The ending check above would also accept a doubled line end, so this one makes sure that the
    // last part closes with a single pair.
    EXPECT_FALSE(std::string(LookupMessage("license3")).ends_with("\r\n\r\n"));
}

} // namespace
