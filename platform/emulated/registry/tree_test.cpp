// tree_test.cpp -- a key's children found by name, against a plain list.
#include "platform/emulated/registry/tree.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/folded_text.h"

namespace emu {
namespace {

// Many children (the index), few (the scan), and back: every child still
// there is found under any case of its name, no removed one is.
TEST(RegKeyTest, ChildrenAreFoundCaseBlindThroughAddsAndRemoves) {
    std::mt19937 random(20270103);
    RegKey key;
    std::vector<std::string> list; // the children's names, one per case-blind name
    auto some_name = [&] {
        std::string name = "F" + std::to_string(random() % 400);
        if (random() % 2)
            name += ".dll";
        return name;
    };
    auto cased = [&](std::string name) {
        for (char &c : name)
            if (random() % 2)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return name;
    };
    for (int step = 0; step < 20000; ++step) {
        std::string name = some_name();
        auto listed = std::find_if(list.begin(), list.end(),
                                   [&](const std::string &n) { return ansi::SameText(n, name); });
        RegKey *found = key.find(cased(name));
        ASSERT_EQ(found != nullptr, listed != list.end()) << "step " << step << ": " << name;
        if (found != nullptr) {
            ASSERT_TRUE(ansi::SameText(found->name, name));
            // Grow to a few hundred children, then shrink back below the scan's count.
            bool shrinking = (step / 5000) % 2 == 1;
            if (shrinking || random() % 4 == 0) {
                key.remove(found);
                list.erase(listed);
            }
        } else if ((step / 5000) % 2 == 0) {
            key.add(cased(name));
            list.push_back(name);
        }
    }
}

} // namespace
} // namespace emu
