// output_test.cpp -- where vlrkpack's -o leads: a file is replaced whole, a
// pipe or a device is written into and stays what it is.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "tools/vlrkpack/pack.h"

namespace fs = std::filesystem;

namespace {

class OutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vlrkpack-out-XXXXXX";
        root_ = mkdtemp(pattern);
        product_ = root_ / "product";
        fs::create_directories(product_);
        std::ofstream(product_ / "VLRK.EXE") << "main program";
        std::ofstream(product_ / "README.TXT") << "read me";
        ASSERT_EQ(Build(root_ / "reference.vlp"), 0) << err_;
        reference_ = Slurp(root_ / "reference.vlp");
        ASSERT_FALSE(reference_.empty());
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    int Build(const fs::path &target) {
        std::vector<std::string> args = {"build", product_.string(), "--main", "VLRK.EXE",
                                         "-o",    target.string()};
        std::ostringstream out, err;
        int status = vlrkpack::Run(args, out, err, {});
        out_ = out.str();
        err_ = err.str();
        return status;
    }
    static std::string Slurp(const fs::path &path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // What is waiting in the pipe `fd`, read without blocking.
    static std::string Drain(int fd) {
        std::string got;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            got.append(buffer, static_cast<std::size_t>(n));
        return got;
    }
    static mode_t TypeOf(const fs::path &path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
    }

    fs::path root_, product_;
    std::string reference_, out_, err_;
};

// The payload is far smaller than a pipe's buffer: the writer never waits
// for the reader, and the test reads after it has finished.
TEST_F(OutputTest, APipeIsWrittenIntoAndStaysAPipe) {
    const fs::path fifo = root_ / "out.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path link = root_ / "to-fifo";
    fs::create_symlink(fifo, link);
    struct Case {
        const char *what;
        fs::path target;
    } cases[] = {{"the pipe", fifo}, {"a link to the pipe", link}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        EXPECT_EQ(Build(c.target), 0) << err_;
        EXPECT_EQ(Drain(reader), reference_);
        ::close(reader);
        EXPECT_EQ(TypeOf(fifo), S_IFIFO);
        EXPECT_EQ(TypeOf(link), S_IFLNK);
        EXPECT_EQ(fs::read_symlink(link), fifo);
        for (const auto &entry : fs::directory_iterator(root_))
            EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// /dev/stdout is a link to /proc/self/fd/1: an open descriptor of the process,
// written into whatever it is (here a pipe and a file opened for writing).
TEST_F(OutputTest, AnOpenDescriptorIsWrittenInto) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe2(pipe_ends, O_NONBLOCK), 0);
    EXPECT_EQ(Build("/proc/self/fd/" + std::to_string(pipe_ends[1])), 0) << err_;
    ::close(pipe_ends[1]);
    EXPECT_EQ(Drain(pipe_ends[0]), reference_);
    ::close(pipe_ends[0]);

    const fs::path file = root_ / "opened.vlp";
    std::ofstream(file) << std::string(1000, 'x'); // longer than the payload
    int fd = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Build("/dev/fd/" + std::to_string(fd)), 0) << err_;
    ::close(fd);
    EXPECT_TRUE(Slurp(file) == reference_);
}

// A file, or a link to one, is replaced whole through a temporary file: the
// link itself becomes the new file and what it named keeps its bytes.
TEST_F(OutputTest, AFileIsReplacedAndALinkToOneByTheNewFile) {
    const fs::path file = root_ / "old.vlp";
    std::ofstream(file) << "old bytes";
    const fs::path link = root_ / "link.vlp";
    fs::create_symlink(file, link);
    ASSERT_EQ(Build(link), 0) << err_;
    EXPECT_EQ(TypeOf(link), S_IFREG);
    EXPECT_EQ(Slurp(link), reference_);
    EXPECT_EQ(Slurp(file), "old bytes");
    ASSERT_EQ(Build(file), 0) << err_;
    EXPECT_EQ(Slurp(file), reference_);
}

// /dev/stdout is what a user names to pipe the output on. The writer's choice
// is checked before anything is written, so that a fault here could never
// rename over the system's /dev/stdout.
TEST_F(OutputTest, StandardOutputCarriesTheOutputAloneAndTheSummaryGoesToErrors) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe2(pipe_ends, O_NONBLOCK), 0);
    std::fflush(stdout);
    int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    vlrkpack::OutputWay way = vlrkpack::WayToWrite("/dev/stdout");
    int status = way == vlrkpack::OutputWay::Into ? Build("/dev/stdout") : -1;
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(pipe_ends[1]);
    ASSERT_EQ(way, vlrkpack::OutputWay::Into);
    EXPECT_EQ(status, 0) << err_;
    EXPECT_TRUE(Drain(pipe_ends[0]) == reference_);
    ::close(pipe_ends[0]);
    EXPECT_EQ(out_, "");
    EXPECT_NE(err_.find("/dev/stdout: 2 entries, " + std::to_string(reference_.size()) + " bytes"),
              std::string::npos)
        << err_;
}

// Devices are only asked how they would be written, but /dev/full, which
// takes nothing, shows that a write it refuses is the failure it is.
TEST_F(OutputTest, DevicesAreWrittenIntoAndAFullOneIsAFailure) {
    for (const char *device : {"/dev/null", "/dev/full", "/dev/tty"}) {
        if (fs::is_character_file(device)) {
            EXPECT_EQ(vlrkpack::WayToWrite(device), vlrkpack::OutputWay::Into) << device;
        }
    }
    if (!fs::is_character_file("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    ASSERT_EQ(vlrkpack::WayToWrite("/dev/full"), vlrkpack::OutputWay::Into);
    EXPECT_EQ(Build("/dev/full"), 1);
    EXPECT_NE(err_.find("/dev/full: cannot be written: only 0 of " +
                        std::to_string(reference_.size()) +
                        " bytes were written (No space left on device)"),
              std::string::npos)
        << err_;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// A folder, a link to one and a socket are refused, saying what they are.
TEST_F(OutputTest, AFolderOrASocketIsRefused) {
    fs::create_directory(root_ / "folder");
    fs::create_symlink(root_ / "folder", root_ / "to-folder");
    const fs::path socket_path = root_ / "socket";
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    struct Case {
        fs::path target;
        std::string says;
    } cases[] = {
        {root_, ": a folder; name the file to write"},
        {root_ / "to-folder", ": a folder; name the file to write"},
        {socket_path, ": a socket, which cannot be opened to write to"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(Build(c.target), 1);
        EXPECT_NE(err_.find(c.target.string() + c.says), std::string::npos) << err_;
    }
    EXPECT_EQ(TypeOf(socket_path), S_IFSOCK);
    ::close(sock);
}

} // namespace
