// support.h -- what the fuzz targets share: one emulated machine per
// process in a scratch prefix, a user who answers every message box with OK,
// snapshots of the drive folders, and the check that ends a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Prints `what` and aborts, which libFuzzer records as a crash with the input.
[[noreturn]] void Fail(std::string_view what);
inline void Check(bool ok, std::string_view what) {
    if (!ok)
        Fail(what);
}

// The scratch prefix of this process, made on first use under
// $VLRK_FUZZ_SCRATCH, else on tmpfs when there is one; removed by exit
// handlers, which libFuzzer does not always run.
const std::filesystem::path &Prefix();

// Builds a fresh machine in the prefix with `ini` as its win16.ini, puts the
// installer back to its state at load and seats the OK-answering user.
void Boot(std::string_view ini);

// Gives back what the machine kept of one run (the DOS call log, the
// transcript), so that a run allocates no more than it frees and
// libFuzzer's leak check stays quiet between real leaks.
void EndRun();

// Message boxes answered since the last Boot or ResetAnswers, and the text
// of the last one.
std::size_t Answers();
const std::string &LastAnswered();
void ResetAnswers();

// Removes everything inside `dir` (not `dir` itself), making the files
// writable first so read-only ones go too.
void Wipe(const std::filesystem::path &dir);

// What a folder holds, from `root` down, keyed by the path relative to it
// ("A/B.TXT"); links are leaves, never followed.
struct Node {
    enum class Kind { kFile, kDirectory, kLink, kOther } kind = Kind::kOther;
    std::string content; // of a file; where a link leads
    bool writable = true;
    bool operator==(const Node &) const = default;
};
using Tree = std::map<std::string, Node>;
Tree Snapshot(const std::filesystem::path &root);

std::string ReadFile(const std::filesystem::path &path);
void WriteFile(const std::filesystem::path &path, std::string_view content);

// ASCII letters folded to upper case, as DOS compares names.
std::string Upper(std::string_view text);

// Makes a printable, quoted form of `text` for a diagnostic.
std::string Show(std::string_view text);

} // namespace fuzz
