// options_fuzz.cpp -- the installer options file: the input is the whole
// "vlrkopt.ini". The pairs LoadInstallerOptions makes are compared with a
// model written from the file's line rules, LookupOption is checked against
// the list, and every block the parser took is accounted for.
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/support.h"
#include "platform/emulated/machine.h"
#include "startup/setup.h"

namespace {

using fuzz::Check;
using fuzz::Show;

constexpr std::size_t kFilePairs = OPTION_CAPACITY - 1; // one slot stays for "prefLanguage"
constexpr std::size_t kLongestLine = 32767;             // lines are measured in 16 bits

struct Pair {
    std::string key, value; // the bytes of the line, NULs and all
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// The pairs of `text` by the line rules. `fail_alloc` numbers the one
// GlobalAlloc that fails (1 = the file's own block), 0 for none.
std::vector<Pair> Model(std::string_view text, long fail_alloc) {
    std::vector<Pair> pairs;
    long allocations = 0;
    auto allocate = [&] { return ++allocations != fail_alloc; };
    if (text.empty() || !allocate())
        return pairs;
    std::size_t p = 0;
    while (p < text.size()) {
        while (p < text.size() && (IsBlank(text[p]) || IsLineEnd(text[p])))
            ++p;
        std::size_t length = 0;
        while (p + length < text.size() && !IsLineEnd(text[p + length]))
            ++length;
        std::string_view line = text.substr(p, length);
        p += length;
        std::size_t key = 0;
        while (key < line.size() && !IsBlank(line[key]) && line[key] != '=')
            ++key;
        // A key that starts with a NUL byte would read as the empty key.
        if (key == 0 || line[0] == '\0' || line.size() > kLongestLine || pairs.size() >= kFilePairs)
            continue;
        if (!allocate() || !allocate())
            continue;
        // The "=" must have at least one character behind it on the line.
        std::size_t equals = line.find('=', key);
        if (equals == std::string_view::npos || equals + 1 >= line.size())
            continue;
        pairs.push_back({std::string(line.substr(0, key)), std::string(line.substr(equals + 1))});
    }
    return pairs;
}

// What a string block shows: its bytes up to the first NUL.
std::string AsText(const std::string &bytes) {
    return std::string(bytes.c_str());
}

std::uint32_t Hash(const std::uint8_t *data, std::size_t size) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    return h;
}

void FreeString(LPSTR text) {
    HGLOBAL block = GlobalHandle(text);
    Check(block != 0, "a pair's string is no global block");
    GlobalUnlock(block);
    Check(GlobalFree(block) == 0, "a pair's block cannot be freed");
}

std::vector<LPSTR> keys(OPTION_CAPACITY), values(OPTION_CAPACITY);
std::size_t baseline_blocks = 0;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::Boot("");
    std::filesystem::create_directories(fuzz::Prefix() / "drive_c" / "SETUP");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    fuzz::WriteFile(fuzz::Prefix() / "drive_c" / "SETUP" / "vlrkopt.ini", text);

    ResetInstaller();
    lstrcpy(InstallState.InstallerDirectory, "C:\\SETUP\\");
    std::fill(keys.begin(), keys.end(), nullptr);
    std::fill(values.begin(), values.end(), nullptr);
    OPTIONLIST &list = InstallState.OptionList;
    list.Keys = keys.data();
    list.Values = values.data();
    list.Count = 0;

    auto &kernel = emu::TheMachine().kernel;
    baseline_blocks = kernel.blocks.size();
    // One input in four also loses one of its first allocations: the file's
    // block or one line's key or value.
    std::uint32_t h = Hash(data, size);
    long fail_alloc = (h & 3) == 0 ? 1 + static_cast<long>((h >> 2) % 8) : 0;
    kernel.fail_alloc_after = fail_alloc;
    kernel.fail_lock_after = 0;

    LoadInstallerOptions();
    kernel.fail_alloc_after = 0;

    std::vector<Pair> expected = Model(text, fail_alloc);
    Check(list.Count >= 0 && static_cast<std::size_t>(list.Count) == expected.size(),
          "the file makes " + std::to_string(list.Count) + " pairs, the rules " +
              std::to_string(expected.size()));
    Check(static_cast<std::size_t>(list.Count) <= kFilePairs,
          "the file's pairs leave no room for the language preference");
    Check(kernel.blocks.size() == baseline_blocks + 2 * expected.size(),
          "the parser keeps " + std::to_string(kernel.blocks.size() - baseline_blocks) +
              " blocks for " + std::to_string(expected.size()) + " pairs");
    Check(emu::TheMachine().dos.open_files() == 0, "the options file is left open");

    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string key = list.Keys[i], value = list.Values[i];
        const Pair &want = expected[i];
        Check(key == AsText(want.key) && value == AsText(want.value),
              "pair " + std::to_string(i) + " is " + Show(key) + "=" + Show(value) +
                  ", the rules give " + Show(want.key) + "=" + Show(want.value));
        // A key ends at the first blank, tab or "=", and is never empty.
        Check(key.find_first_of(" \t=") == std::string::npos,
              "key " + Show(key) + " holds a separator");
        Check(!key.empty(), "an empty key");
        Check(!value.empty() || want.value[0] == '\0', "an empty value");
        // The key block holds the key and its NUL exactly.
        HGLOBAL block = GlobalHandle(list.Keys[i]);
        Check(block != 0 && kernel.blocks.at(block).size == want.key.size() + 1,
              "key " + Show(key) + " is not in a block of its own size");
    }

    // The first pair with an equal key answers; a key nobody has, none.
    // LookupOption is linear, so a long list is sampled: the first distinct
    // keys, and the last pair's.
    std::map<std::string, std::size_t> first;
    for (std::size_t i = 0; i < expected.size(); ++i)
        first.emplace(list.Keys[i], i);
    std::vector<std::size_t> probes;
    for (std::size_t i = 0; i < expected.size() && probes.size() < 24; ++i)
        if (first[list.Keys[i]] == i)
            probes.push_back(i);
    if (!expected.empty())
        probes.push_back(expected.size() - 1);
    for (std::size_t i : probes) {
        Check(LookupOption(list.Keys[i]) == list.Values[first[list.Keys[i]]],
              "LookupOption(" + Show(list.Keys[i]) + ") is not the first pair's value");
        std::string absent = std::string(list.Keys[i]) + "\x01";
        Check(first.contains(absent) || LookupOption(absent.c_str()) == nullptr,
              "LookupOption finds " + Show(absent) + ", which no pair has");
    }
    for (const char *known : {"sSilent", "sDefPath16", "sAssoc", "sLanguage"}) {
        LPCSTR found = LookupOption(known);
        auto it = first.find(known);
        LPCSTR want = it == first.end() ? nullptr : list.Values[it->second];
        Check(found == want,
              std::string("LookupOption(\"") + known + "\") disagrees with the list");
        if (found != nullptr)
            (void)ReadDecimal(found); // the dialogs convert these; any text is fine
    }

    for (std::size_t i = 0; i < expected.size(); ++i) {
        FreeString(list.Keys[i]);
        FreeString(list.Values[i]);
    }
    Check(kernel.blocks.size() == baseline_blocks, "a block of the parser is left behind");
    list.Count = 0;
    list.Keys = list.Values = nullptr;
    fuzz::EndRun();
    return 0;
}
