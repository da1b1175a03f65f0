// inflate_ahead_test.cpp -- the copy with the payload inflated ahead on a
// second thread against the copy inflating on its own thread: the same
// files, the same DOS calls in the same order, the same install log and
// the same report, whatever the stream or the disk does; and no thread is
// left once the payload is released.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "payload/archive.h"
#include "startup/setup.h"
#include "startup/test_hooks.h"
#include "tests/unit/files.h"
#include "tests/unit/machine_fixture.h"
#include "tools/vlrkpack/pack.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::byte>;
using emu::TheMachine;

// Threads of this process, as the kernel lists them.
std::size_t ThreadCount() {
    std::size_t count = 0;
    for (const auto &entry : fs::directory_iterator("/proc/self/task"))
        count += entry.is_directory() ? 1 : 0;
    return count;
}

// The threads of ours now: those the system lists, and at least one more
// for each worker given and not yet joined, which a short stream's worker
// may have ended before the system is asked.
std::size_t ThreadsGiven(std::size_t before) {
    return std::max(ThreadCount(), before + emu::TheMachine().workers.threads.size());
}

using test_files::Noise;

Bytes Text(std::size_t size, std::uint32_t seed) {
    static const char *const words[] = {"picture ", "viewer ", "palette ", "zoom\r\n"};
    Bytes out;
    while (out.size() < size) {
        seed = seed * 1664525u + 1013904223u;
        for (const char *c = words[seed >> 30]; *c; ++c)
            out.push_back(static_cast<std::byte>(*c));
    }
    out.resize(size);
    return out;
}

// A product of several ring buffers' worth: text that inflates fast, noise
// that does not, small files between, one in a subfolder.
std::vector<vlrkpack::MemoryEntry> ProductEntries() {
    std::vector<vlrkpack::MemoryEntry> entries = {{"VLRK.EXE", Noise(150000, 1)},
                                                  {"README.TXT", Text(900000, 2)}};
    for (int i = 0; i < 40; ++i)
        entries.push_back({"F" + std::to_string(i) + ".DAT", Noise(100 + 997 * i, 3 + i)});
    entries.push_back({"BIG.BMP!PICS", Noise(300000, 99)});
    entries.push_back({"LAST.TXT", Text(70000, 5)});
    return entries;
}

Bytes Product() {
    return vlrkpack::CompressPayload(vlrkpack::ArchiveBytes(ProductEntries()));
}

// A resource image holding `payload` as the payload resource.
Bytes PayloadImage(const Bytes &payload) {
    formats::ResEntry entry;
    entry.type = formats::IntResource(PAYLOAD_RESOURCE_TYPE);
    entry.name = formats::IntResource(PAYLOAD_RESOURCE_NUMBER);
    entry.data = payload;
    return formats::WriteResImage(std::span(&entry, 1));
}

struct Outcome {
    std::int16_t opened = -1, copied = -1;
    std::vector<std::string> calls;     // every DOS call: function, count, name
    std::vector<std::string> log;       // the install log's subkeys
    std::vector<std::string> reports;   // transcript lines of the reports
    std::map<std::string, Bytes> files; // what the destination holds
    std::size_t most_threads = 0;       // from the open to the copy's end
    std::size_t threads_after = 0;      // once the payload is released
    bool operator==(const Outcome &) const = default;
};

class InflateAheadTest : public MachineTest {
  protected:
    void SetUp() override {
        log_dos_calls_ = true;
        MachineTest::SetUp();
    }

    // The payload installed into C:\VLRK; `ahead`: a worker may be had.
    Outcome Install(const Bytes &payload, bool ahead, std::uint64_t space = 0,
                    WORD *lanes = nullptr) {
        Boot();
        TheMachine().resources.load_image(PayloadImage(payload));
        TheMachine().workers.refuse = !ahead;
        TheMachine().workers.processors = 64; // lanes as asked, whatever the host has
        if (space != 0)
            TheMachine().dos.faults.space_left['C'] = space;
        TheMachine().user.script("ok\n"); // the answer to a report
        lstrcpy(InstallState.DestinationPath, "C:\\VLRK");
        InstallState.LongFileNamesAvailable = 1;
        FsStartup();

        Outcome out;
        out.most_threads = ThreadCount();
        static Outcome *current;
        static std::size_t before;
        current = &out;
        before = out.most_threads;
        out.opened = OpenPayload();
        out.most_threads = std::max(out.most_threads, ThreadsGiven(before));
        if (lanes != nullptr)
            *lanes = PayloadLanesInUse();
        if (out.opened == 0 && PrepareDestination() == 0)
            out.copied = CopyArchive([] {
                current->most_threads = std::max(current->most_threads, ThreadsGiven(before));
            });
        if (lanes != nullptr)
            lanes[1] = PayloadLanesInUse(); // 1 again after a fall back to one lane
        ClosePayload();
        out.threads_after = ThreadCount();

        for (const auto &call : TheMachine().dos.log)
            out.calls.push_back(std::to_string(call.function) + " " + std::to_string(call.cx) +
                                " " + call.name);
        out.log = TheMachine().registry.subkeys("Viewlark\\installed");
        for (const std::string &line : TheMachine().transcript.lines)
            if (line.starts_with("message "))
                out.reports.push_back(line);
        for (const auto &e : fs::recursive_directory_iterator(C("VLRK")))
            if (e.is_regular_file())
                out.files[e.path().lexically_relative(C()).string()] =
                    test_files::ReadBytes(e.path());
        return out;
    }

    void TearDown() override {
        SetPayloadLanes(0, 0, 0);
        MachineTest::TearDown();
    }

    // The same installation both ways: equal outcomes, a worker only where
    // one was given, and none left after either.
    Outcome Compare(const Bytes &payload, std::uint64_t space = 0) {
        std::size_t before = ThreadCount();
        Outcome alone = Install(payload, false, space);
        Outcome ahead = Install(payload, true, space);
        return Same(alone, ahead, before);
    }

    Outcome Same(Outcome alone, Outcome ahead, std::size_t before) {
        EXPECT_EQ(alone.most_threads, before) << "the copy's thread inflated alone";
        EXPECT_GT(ahead.most_threads, before) << "a worker inflated ahead";
        EXPECT_EQ(alone.threads_after, before);
        EXPECT_EQ(ahead.threads_after, before) << "the worker is gone";
        alone.most_threads = ahead.most_threads = 0;
        EXPECT_EQ(alone.calls, ahead.calls);
        EXPECT_EQ(alone.log, ahead.log);
        EXPECT_EQ(alone.reports, ahead.reports);
        EXPECT_TRUE(alone.files == ahead.files) << "the files differ";
        EXPECT_EQ(alone.opened, ahead.opened);
        EXPECT_EQ(alone.copied, ahead.copied);
        return ahead;
    }
};

const char kCorrupt[] = "message \"Error\" \"Corrupted data. Installation aborted.\"";

TEST_F(InflateAheadTest, AGoodPayloadIsWrittenTheSameBothWays) {
    Outcome out = Compare(Product());
    EXPECT_EQ(out.copied, 0);
    EXPECT_TRUE(out.reports.empty());
    EXPECT_EQ(out.files.size(), 44u);
    EXPECT_EQ(out.log.size(), 45u); // the files and the data file's record
    // Every file as packed, the bytes written straight from the ring and
    // those that lay across two of its buffers alike.
    for (const auto &entry : ProductEntries()) {
        std::string name = entry.name, folder;
        if (auto mark = name.find('!'); mark != std::string::npos) {
            folder = name.substr(mark + 1) + "/";
            name.resize(mark);
        }
        SCOPED_TRACE(entry.name);
        auto file = out.files.find("VLRK/" + folder + name);
        ASSERT_NE(file, out.files.end());
        EXPECT_TRUE(file->second == entry.data);
    }
}

TEST_F(InflateAheadTest, DamageIsMetAtTheSameCallBothWays) {
    Bytes good = Product();
    struct Case {
        const char *what;
        Bytes payload;
    };
    Bytes cut = good; // the stream ends inside BIG.BMP's data
    cut.resize(cut.size() * 3 / 4);
    PutLittle32(reinterpret_cast<BYTE *>(cut.data()), static_cast<DWORD>(cut.size() - 4));
    Bytes wrong_check = good; // the trailer's last byte
    wrong_check.back() ^= std::byte{0x01};
    Bytes flipped = good; // a bit of the deflate data in the middle
    flipped[good.size() / 2] ^= std::byte{0x10};
    for (const Case &c : {Case{"cut inside an entry", cut}, Case{"a wrong Adler-32", wrong_check},
                          Case{"damaged data", flipped}}) {
        SCOPED_TRACE(c.what);
        Outcome out = Compare(c.payload);
        EXPECT_EQ(out.copied, -1);
        EXPECT_EQ(out.reports, std::vector<std::string>{kCorrupt});
        EXPECT_FALSE(out.files.empty()) << "the copy got under way";
    }
}

TEST_F(InflateAheadTest, AFullDiskIsMetAtTheSameWriteBothWays) {
    for (std::uint64_t space : {1ull, 500000ull, 1100000ull}) {
        SCOPED_TRACE(space);
        Outcome out = Compare(Product(), space);
        EXPECT_EQ(out.copied, -1);
        ASSERT_EQ(out.reports.size(), 1u);
        EXPECT_NE(out.reports[0].find("Error writing file"), std::string::npos);
    }
}

TEST_F(InflateAheadTest, AStreamThatEndsInItsFirstBufferStartsNoWorker) {
    // One small file: the open inflates it all, and a worker would only
    // have to be waited for at the end.
    std::vector<vlrkpack::MemoryEntry> entries = {{"VLRK.EXE", Noise(5000, 7)},
                                                  {"README.TXT", Text(9000, 8)}};
    Bytes payload = vlrkpack::CompressPayload(vlrkpack::ArchiveBytes(entries));
    std::size_t before = ThreadCount();
    Outcome alone = Install(payload, false);
    Outcome ahead = Install(payload, true);
    EXPECT_EQ(ahead.copied, 0);
    EXPECT_EQ(ahead.most_threads, before) << "a worker was started for a stream already inflated";
    EXPECT_EQ(ahead.threads_after, before);
    EXPECT_EQ(alone.calls, ahead.calls);
    EXPECT_EQ(alone.log, ahead.log);
    EXPECT_TRUE(alone.files == ahead.files) << "the files differ";
}

TEST_F(InflateAheadTest, AStreamThatEndsJustPastTheOpensPieceIsTheSameBothWays) {
    // The open inflates only a short first piece; the worker takes the rest
    // even when that is the stream's end, sound or not.
    std::vector<vlrkpack::MemoryEntry> entries = {{"VLRK.EXE", Noise(30000, 7)},
                                                  {"README.TXT", Text(9000, 8)}};
    Bytes good = vlrkpack::CompressPayload(vlrkpack::ArchiveBytes(entries));
    Outcome out = Compare(good);
    EXPECT_EQ(out.copied, 0);
    EXPECT_EQ(out.files.size(), 2u);
    Bytes wrong_check = good;
    wrong_check.back() ^= std::byte{0x01};
    out = Compare(wrong_check);
    EXPECT_EQ(out.copied, -1);
    EXPECT_EQ(out.reports, std::vector<std::string>{kCorrupt});
}

TEST_F(InflateAheadTest, TheWorkerIsGoneWhenThePayloadIsLeftUnread) {
    // Opened and closed without a copy, as when the person leaves the
    // wizard; and a machine that ends under an open payload.
    std::size_t before = ThreadCount();
    Bytes payload = Product();
    Install(payload, true, 0);
    TheMachine().resources.load_image(PayloadImage(payload));
    ASSERT_EQ(OpenPayload(), 0);
    EXPECT_GT(ThreadCount(), before);
    ClosePayload();
    EXPECT_EQ(ThreadCount(), before);

    ASSERT_EQ(OpenPayload(), 0);
    EXPECT_GT(ThreadCount(), before);
    Boot(); // the machine ends; the next boot resets the installer
    EXPECT_EQ(ThreadCount(), before);
    EXPECT_FALSE(PayloadHeld());
}

// ---- Several lanes inflating segments of one stream at once ----

// A zlib stream of `archive` at level 9 behind its length, with a flush of
// the kind given after every `every` bytes (Z_NO_FLUSH: none).
Bytes Flushed(const Bytes &archive, std::size_t every, int flush) {
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    Bytes out(4);
    std::vector<Bytef> buffer(1 << 16);
    for (std::size_t at = 0; at <= archive.size();) {
        std::size_t take = std::min(every, archive.size() - at);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<std::byte *>(archive.data() + at));
        z.avail_in = static_cast<uInt>(take);
        at += take;
        int kind = at == archive.size() ? Z_FINISH : flush;
        int result;
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            result = deflate(&z, kind);
            auto made = reinterpret_cast<const std::byte *>(buffer.data());
            out.insert(out.end(), made, made + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0);
        if (result == Z_STREAM_END)
            break;
    }
    deflateEnd(&z);
    PutLittle32(reinterpret_cast<BYTE *>(out.data()), static_cast<DWORD>(out.size() - 4));
    return out;
}

// Noise with 00 00 FF FF every few hundred bytes: stored as it is, it holds
// candidates that are no flush.
Bytes FalseFlushes(std::size_t size, std::uint32_t seed) {
    Bytes out = Noise(size, seed);
    for (std::size_t at = 100; at + 4 <= size; at += 333 + at % 211)
        for (std::byte b : {std::byte{0}, std::byte{0}, std::byte{0xFF}, std::byte{0xFF}})
            out[at++] = b;
    return out;
}

// Noise laid out as deflate data of its own: 00 00 FF FF, then again and
// again a stored block of 4,500 bytes and an empty one. A fresh inflater
// from any of these candidates inflates it without fault and ends at a
// block's end at the next; inside the payload's own stored blocks they are
// still no flush.
Bytes FakeFlushes(std::size_t size, std::uint32_t seed) {
    Bytes out = {std::byte{0}, std::byte{0}, std::byte{0xFF}, std::byte{0xFF}};
    const Bytes noise = Noise(size, seed);
    while (out.size() + 4500 + 10 <= size) {
        for (int b : {0x00, 0x94, 0x11, 0x6B, 0xEE})
            out.push_back(std::byte(b));
        out.insert(out.end(), noise.begin() + out.size(), noise.begin() + out.size() + 4500);
        for (int b : {0x00, 0x00, 0x00, 0xFF, 0xFF})
            out.push_back(std::byte(b));
    }
    out.resize(size);
    return out;
}

// Text, noise stored as it is, small files, and noise holding 00 00 FF FF.
std::vector<vlrkpack::MemoryEntry> LanesEntries() {
    std::vector<vlrkpack::MemoryEntry> entries = {{"VLRK.EXE", Noise(120000, 1)},
                                                  {"README.TXT", Text(200000, 2)},
                                                  {"RAW.DAT", FalseFlushes(200000, 11)},
                                                  {"FAKE.DAT", FakeFlushes(150000, 13)}};
    for (int i = 0; i < 20; ++i)
        entries.push_back({"F" + std::to_string(i) + ".DAT", Noise(100 + 997 * i, 3 + i)});
    entries.push_back({"TAIL.TXT!DOCS", Text(120000, 12)});
    return entries;
}

Bytes LanesArchive() {
    return vlrkpack::ArchiveBytes(LanesEntries());
}

constexpr DWORD kSpacing = 4096; // compressed bytes from one segment's start to the next

class LanesTest : public InflateAheadTest {
  protected:
    // The copy on its own thread against `count` lanes over segments
    // kSpacing bytes apart: the same outcome. Which lanes were had is
    // returned: at the open, and once the copy ended.
    std::pair<WORD, WORD> Lanes(const Bytes &payload, WORD count, std::uint64_t space = 0) {
        std::size_t before = ThreadCount();
        SetPayloadLanes(1, kSpacing, 0);
        Outcome alone = Install(payload, false, space);
        SetPayloadLanes(count, kSpacing, 0);
        WORD lanes[2] = {0, 0};
        Outcome ahead = Install(payload, true, space, lanes);
        Same(alone, ahead, before);
        last_ = ahead;
        return {lanes[0], lanes[1]};
    }
    Outcome last_;
};

// Payloads with segments to find, each read by lanes as by one inflater.
struct Stream {
    const char *what;
    std::size_t every;
    int flush;
    WORD lanes_at_end; // 1: the lanes fell back to one inflater
};
const Stream kStreams[] = {
    {"full flushes", 20000, Z_FULL_FLUSH, 2},
    {"full flushes far apart", 300000, Z_FULL_FLUSH, 2},
    // A sync flush keeps the window: the data after it refers back, and
    // the segment from there fails although it starts at a block's end.
    {"sync flushes", 20000, Z_SYNC_FLUSH, 1},
};

TEST_F(LanesTest, EveryStreamIsWrittenAsOneInflaterWritesIt) {
    for (const Stream &s : kStreams)
        for (WORD count : {2, 3}) {
            SCOPED_TRACE(std::string(s.what) + ", lanes " + std::to_string(count));
            auto [opened, ended] = Lanes(Flushed(LanesArchive(), s.every, s.flush), count);
            EXPECT_EQ(opened, count);
            EXPECT_EQ(ended, s.lanes_at_end == 1 ? 1 : count);
            EXPECT_EQ(last_.copied, 0);
            EXPECT_TRUE(last_.reports.empty());
            EXPECT_GT(last_.most_threads, 0u);
            EXPECT_TRUE(last_.files["VLRK/RAW.DAT"] == FalseFlushes(200000, 11));
        }
}

TEST_F(LanesTest, AStreamWithoutFlushesIsReadByOneLane) {
    // Old payloads: a candidate near the start is all the lanes need, and
    // the stored 00 00 FF FF gives them some; the first lane reads through.
    auto [opened, ended] = Lanes(Flushed(LanesArchive(), 1 << 30, Z_NO_FLUSH), 2);
    EXPECT_EQ(last_.copied, 0);
    Bytes plain = Flushed(vlrkpack::ArchiveBytes(ProductEntries()), 1 << 30, Z_NO_FLUSH);
    std::tie(opened, ended) = Lanes(plain, 2);
    EXPECT_EQ(opened, 1) << "no candidate: one lane, as before";
}

TEST_F(LanesTest, DamageStopsTheLanesWhereItStopsOneInflater) {
    for (const Stream &s : kStreams) {
        Bytes good = Flushed(LanesArchive(), s.every, s.flush);
        Bytes cut = good; // inside an entry, past several segments
        cut.resize(cut.size() * 3 / 4);
        PutLittle32(reinterpret_cast<BYTE *>(cut.data()), static_cast<DWORD>(cut.size() - 4));
        Bytes wrong_check = good;
        wrong_check.back() ^= std::byte{0x01};
        std::vector<std::pair<std::string, Bytes>> cases = {{"cut", cut},
                                                            {"a wrong Adler-32", wrong_check}};
        // A flipped bit at several places in later segments, one of them
        // in a flush's own bytes.
        for (std::size_t at : {good.size() / 3, good.size() * 2 / 3, good.size() - 40}) {
            Bytes flipped = good;
            flipped[at] ^= std::byte{0x10};
            cases.push_back({"flipped at " + std::to_string(at), flipped});
        }
        for (std::size_t at = good.size() / 2; at + 4 <= good.size(); ++at)
            if (good[at] == std::byte{0} && good[at + 1] == std::byte{0} &&
                good[at + 2] == std::byte{0xFF} && good[at + 3] == std::byte{0xFF}) {
                Bytes flush = good;
                flush[at + 2] = std::byte{0xFE};
                cases.push_back({"a flush's NLEN damaged", flush});
                break;
            }
        for (const auto &[what, payload] : cases) {
            SCOPED_TRACE(std::string(s.what) + ": " + what);
            EXPECT_EQ(Lanes(payload, 2).first, 2);
            EXPECT_EQ(last_.copied, -1);
            EXPECT_EQ(last_.reports, std::vector<std::string>{kCorrupt});
            EXPECT_FALSE(last_.files.empty()) << "the copy got under way";
        }
    }
}

TEST_F(LanesTest, AFullDiskIsMetAtTheSameWrite) {
    Bytes payload = Flushed(LanesArchive(), 20000, Z_FULL_FLUSH);
    for (std::uint64_t space : {1ull, 300000ull, 600000ull}) {
        SCOPED_TRACE(space);
        Lanes(payload, 3, space);
        EXPECT_EQ(last_.copied, -1);
        ASSERT_EQ(last_.reports.size(), 1u);
        EXPECT_NE(last_.reports[0].find("Error writing file"), std::string::npos);
    }
}

TEST_F(LanesTest, LanesLeaveTheCopyAProcessorOfItsOwn) {
    Bytes payload = Flushed(LanesArchive(), 20000, Z_FULL_FLUSH);
    Bytes image = PayloadImage(payload);
    SetPayloadLanes(3, kSpacing, 0);
    struct Case {
        unsigned processors;
        WORD lanes;
    };
    for (Case c : {Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{4, 3}, Case{64, 3}}) {
        SCOPED_TRACE(c.processors);
        Boot();
        TheMachine().resources.load_image(image);
        TheMachine().workers.processors = c.processors;
        ASSERT_EQ(OpenPayload(), 0);
        EXPECT_EQ(PayloadLanesInUse(), c.lanes);
        ClosePayload();
    }
}

TEST_F(LanesTest, EveryLaneIsGoneWhateverReleasesThePayload) {
    std::size_t before = ThreadCount();
    Bytes payload = Flushed(LanesArchive(), 20000, Z_FULL_FLUSH);
    Bytes image = PayloadImage(payload);
    SetPayloadLanes(3, kSpacing, 0);
    Boot();
    TheMachine().resources.load_image(image);
    TheMachine().workers.processors = 64;
    ASSERT_EQ(OpenPayload(), 0);
    EXPECT_EQ(PayloadLanesInUse(), 3);
    EXPECT_EQ(ThreadCount(), before + 3);
    ClosePayload(); // left unread
    EXPECT_EQ(ThreadCount(), before);
    EXPECT_FALSE(PayloadHeld());

    ASSERT_EQ(OpenPayload(), 0);
    BYTE some[4000];
    for (int i = 0; i < 100; ++i)
        ReadPayload(some, sizeof some);
    EXPECT_GT(ThreadCount(), before);
    Boot(); // the machine ends under an open payload
    EXPECT_EQ(ThreadCount(), before);
    EXPECT_FALSE(PayloadHeld());
}

// Whether the page holding `p` is in this process's memory now.
bool PageResident(const void *p) {
    static const long page = ::sysconf(_SC_PAGESIZE);
    // Unbuffered: the kernel takes only reads of whole 8-byte entries.
    std::ifstream map;
    map.rdbuf()->pubsetbuf(nullptr, 0);
    map.open("/proc/self/pagemap", std::ios::binary);
    std::uint64_t entry = 0;
    map.seekg(static_cast<std::streamoff>(reinterpret_cast<std::uintptr_t>(p) / page * 8));
    map.read(reinterpret_cast<char *>(&entry), sizeof entry);
    return map.good() && (entry >> 63) != 0;
}

TEST_F(LanesTest, TheInstallersPagesReadInPlaceLeaveMemory) {
    // The installer's own file, mapped as the machine maps it: the lanes
    // read their segments in place, and once done with them nothing keeps
    // those pages in memory.
    // Noise, stored as it is: no false 00 00 FF FF to merge segments, so
    // past segment 0 every page is read by a lane alone.
    std::vector<vlrkpack::MemoryEntry> entries;
    for (int i = 0; i < 10; ++i)
        entries.push_back({"N" + std::to_string(i) + ".DAT", Noise(300000, 40 + i)});
    Bytes payload = Flushed(vlrkpack::ArchiveBytes(entries), 300000, Z_FULL_FLUSH);
    Bytes image = PayloadImage(payload);
    Bytes file = formats::AppendImage(Bytes(4096, std::byte{0x4D}), image);
    fs::path path = fs::temp_directory_path() / ("vlrk-lanes-" + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(file.data()),
               static_cast<std::streamsize>(file.size()));
    SetPayloadLanes(2, kSpacing, 0);
    Boot();
    TheMachine().resources.load_file(path.string());
    TheMachine().workers.processors = 64;
    ASSERT_EQ(OpenPayload(), 0);
    ASSERT_EQ(PayloadLanesInUse(), 2);
    BYTE some[4096];
    while (ReadPayload(some, sizeof some) != 0) {
    }
    EXPECT_EQ(FinishPayload(), 0); // every lane joined
    // Past what segment 0's refills read and map ahead (a megabyte), to
    // short of the stream's end.
    auto bytes = TheMachine().resources.mapping.bytes();
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::size_t pages = 0, resident = 0;
    for (std::size_t at = 1700000; at < bytes.size() - 100000; at += page, ++pages)
        resident += PageResident(bytes.data() + at) ? 1 : 0;
    // Not every page: a fault maps the pages around it too (64 KB), and a
    // lane's first and last faults can map some of a neighbour's segment
    // that its lane gave back already.
    EXPECT_LT(resident * 10, pages * 7) << resident << " of " << pages << " pages still in memory";
    ClosePayload();
    fs::remove(path);
}

} // namespace
