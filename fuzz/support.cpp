// support.cpp -- the scratch machine, the OK-answering user and the
// snapshots the fuzz targets check their invariants on.
#include "fuzz/support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <unistd.h>

#include "platform/emulated/machine.h"
#include "startup/setup.h"

namespace fuzz {

namespace fs = std::filesystem;

namespace {

// What OkUser has done since the last ResetAnswers: how many boxes it answered and the text of the
// latest.
struct Answering {
    std::size_t count = 0;
    std::string last;
};

Answering &Answered() {
    static Answering answered;
    return answered;
}

// The user: OK on every message box, for ever. Any other window waiting for
// the user is no part of what the targets drive, and ends the run.
class OkUser final : public emu::FrontEnd {
  public:
    // Each box is recorded before its OK is handed back, so Answers already includes it when the
    // code under test goes on. Fail does not return, so past that check the window is a message
    // box and not null.
    emu::UserInput next(HWND top, std::optional<std::uint32_t> wait_ms) override {
        if (wait_ms) // a timer is due: let it tick first
            return emu::UserInput{emu::UserInput::Kind::Timeout, {}};
        const emu::Window *window = emu::TheMachine().user.window(top);
        if (window == nullptr || !window->message_box)
            Fail("a window other than a message box waits for the user: " +
                 emu::TheMachine().user.describe(top));
        Answering &answered = Answered();
        answered.count++;
        answered.last.clear();
        // The message itself is the control with id -1. The text was cleared first, so a box
        // without one leaves an empty string and not the text of the box before it.
        for (HWND control : window->controls)
            if (const emu::Window *c = emu::TheMachine().user.window(control); c && c->id == -1)
                answered.last = c->text;
        emu::UserInput input;
        input.kind = emu::UserInput::Kind::Act;
        input.action = emu::Action{*formats::ParseAction("ok").action, "fuzz user"};
        return input;
    }
    // Here an action that cannot be carried out is an error, since the only action is OK on a box
    // that is known to be there.
    bool failures_are_fatal() const override { return true; }
    std::string_view input_name() const override { return "fuzz user"; }
};

// Runs at exit, where nothing can be done about a failure, so errors are dropped.
void RemovePrefix() {
    std::error_code ec;
    fs::remove_all(Prefix(), ec);
}

} // namespace

// Ends in abort, which libFuzzer reports as a crash and keeps the input for. The length is passed
// to the format because a string_view need not end in NUL, and the flush comes first because abort
// need not write out buffers.
void Fail(std::string_view what) {
    std::fprintf(stderr, "\n*** fuzz invariant broken: %.*s\n", static_cast<int>(what.size()),
                 what.data());
    std::fflush(stderr);
    std::abort();
}

// One directory for the whole process, made on the first call; every later call returns the same
// path.
const fs::path &Prefix() {
    static const fs::path prefix = [] {
        // VLRK_FUZZ_SCRATCH (set by scripts/fuzz.sh, which removes it), else
        // tmpfs when there is one: the registry syncs every change.
        std::error_code ec;
        fs::path base = "/dev/shm";
        // An empty variable counts as not set.
        if (const char *scratch = std::getenv("VLRK_FUZZ_SCRATCH"); scratch && *scratch)
            base = scratch;
        else if (!fs::is_directory(base, ec) || ::access(base.c_str(), W_OK) != 0)
            base = fs::temp_directory_path(ec);
        // mkdtemp writes the chosen name over the six X characters, so it needs a string it may
        // change, and the path is taken from that string afterwards.
        std::string pattern = (base / "vlrk-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            Fail("cannot make the scratch prefix under " + base.string());
        return fs::path(pattern);
    }();
    // Registered once the path is made, so it runs before the path is destroyed.
    [[maybe_unused]] static const int removal = std::atexit(RemovePrefix);
    return prefix;
}

// The order matters: the front end is set on the machine that ResetMachine has just prepared, and
// the answers are cleared last so that a target starts counting from zero.
void Boot(std::string_view ini) {
    const fs::path &prefix = Prefix();
    WriteFile(prefix / "win16.ini", ini);
    // The installer's own file: a name in the prefix, so nothing of the
    // fuzzer's executable is mapped as resources.
    emu::ResetMachine(emu::MachineConfig{prefix, prefix / "vlrksetup", false});
    ResetInstaller();
    emu::TheMachine().user.use_front_end(std::make_unique<OkUser>());
    ResetAnswers();
}

// Swapping with an empty vector gives the memory back, where clear would keep the capacity. All
// inputs run in one process, so the logs would otherwise grow from run to run.
void EndRun() {
    emu::Machine &m = emu::TheMachine();
    std::vector<dos::LoggedCall>().swap(m.dos.log);
    std::vector<std::string>().swap(m.transcript.lines);
}

std::size_t Answers() {
    return Answered().count;
}

// The reference follows the live record: the next box or ResetAnswers changes it, so copy the
// string to keep it.
const std::string &LastAnswered() {
    return Answered().last;
}

void ResetAnswers() {
    Answered() = Answering{};
}

// Empties the directory but keeps it; one that does not exist is left alone. Owner rights are
// added first, because a directory without them could not be emptied. Each directory gets them
// before the step that enters it.
void Wipe(const fs::path &dir) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        // Changing permissions follows a link and would alter its target, which may lie outside
        // the directory.
        if (!it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    for (const auto &entry : fs::directory_iterator(dir, ec))
        fs::remove_all(entry.path(), ec);
}

// Keys are paths relative to the root, so snapshots taken at different times or of different roots
// can be compared. Links are recorded with their target's path and not followed.
Tree Snapshot(const fs::path &root) {
    Tree tree;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        Node node;
        fs::file_status status = it->symlink_status(ec);
        if (fs::is_symlink(status)) {
            node.kind = Node::Kind::kLink;
            node.content = fs::read_symlink(it->path(), ec).string();
        } else if (fs::is_directory(status)) {
            node.kind = Node::Kind::kDirectory;
        } else if (fs::is_regular_file(status)) {
            node.kind = Node::Kind::kFile;
            node.content = ReadFile(it->path());
        }
        node.writable = (status.permissions() & fs::perms::owner_write) != fs::perms::none;
        tree[it->path().lexically_relative(root).generic_string()] = node;
    }
    return tree;
}

// A file that is missing or cannot be opened reads as empty; a caller that must tell the two apart
// has to test for existence.
std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole content. Parent directories are not made, so a missing one ends the run
// through Fail.
void WriteFile(const fs::path &path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        Fail("cannot write " + path.string());
}

// Changes only a to z, whatever the locale; bytes above 0x7F stay as they are.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Makes any bytes printable for a message: a line feed becomes \x0A. Reading them as unsigned char
// matters, since a negative char would print as \xFFFFFFE9 instead of \xE9 and not fit the buffer.
std::string Show(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}

} // namespace fuzz
