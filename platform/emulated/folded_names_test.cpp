// folded_names_test.cpp -- the flat name table against a plain list of names.
#include "platform/emulated/folded_names.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/folded_text.h"

namespace emu {
namespace {

// What the table must answer, worked out from a plain list.
const std::string *ListBest(const std::vector<std::string> &list, std::string_view name) {
    const std::string *best = nullptr;
    for (const std::string &entry : list) {
        if (!ansi::SameText(entry, name))
            continue;
        if (entry == name)
            return &entry;
        if (best == nullptr || entry < *best)
            best = &entry;
    }
    return best;
}

TEST(FoldedNamesTest, CaseBlindMatchPrefersTheExactNameThenTheLowest) {
    FoldedNames names;
    EXPECT_EQ(names.best_match("A"), nullptr); // empty: nothing to probe
    names.insert("readme.TXT");
    names.insert("README.txt");
    names.insert("Readme.txt");
    ASSERT_NE(names.best_match("readme.txt"), nullptr);
    EXPECT_EQ(*names.best_match("readme.txt"), "README.txt"); // the lowest of three
    EXPECT_EQ(*names.best_match("Readme.txt"), "Readme.txt"); // exact
    EXPECT_FALSE(names.contains("readme.txt"));
    names.erase("README.txt");
    EXPECT_EQ(*names.best_match("readme.txt"), "Readme.txt");
    names.erase("nothing such");
    EXPECT_EQ(names.size(), 2u);
    names.clear();
    EXPECT_EQ(names.best_match("readme.txt"), nullptr);
    names.insert("x");
    EXPECT_TRUE(names.contains("x"));
}

// Inserts and erases in a random order, through many growths and across
// the table's wrap: every name still there is found, no erased one is.
TEST(FoldedNamesTest, EveryAnswerAgreesWithTheListThroughInsertsAndErases) {
    std::mt19937 random(20270103);
    const char letters[] = "aAbB.1";
    auto some_name = [&] {
        std::string name;
        for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n)
            name += letters[random() % (sizeof letters - 1)];
        return name;
    };
    FoldedNames names;
    std::vector<std::string> list;
    for (int step = 0; step < 20000; ++step) {
        std::string name = some_name();
        if (random() % 3 == 0) {
            names.erase(name);
            if (auto it = std::find(list.begin(), list.end(), name); it != list.end())
                list.erase(it);
        } else if (std::find(list.begin(), list.end(), name) == list.end()) {
            names.insert(name);
            list.push_back(name);
        }
        std::string probe = some_name();
        const std::string *want = ListBest(list, probe);
        const std::string *got = names.best_match(probe);
        ASSERT_EQ(want == nullptr, got == nullptr) << "step " << step << ": " << probe;
        if (want != nullptr) {
            ASSERT_EQ(*got, *want) << "step " << step;
        }
        ASSERT_EQ(names.contains(probe),
                  std::find(list.begin(), list.end(), probe) != list.end());
        ASSERT_EQ(names.size(), list.size());
    }
}

} // namespace
} // namespace emu
