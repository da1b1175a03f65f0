// payload_read.cpp -- the payload reader against zlib on its own.
//
//   bench_payload_read [PAYLOAD]     (default: sample.vlp beside the program)
//
// Inflates the payload through ReadPayload in 2,048-byte requests, as the copy
// does, and the same stream with one inflate call into one large buffer; both
// several times, keeping the best time of each. Prints both and the ratio
// (zlib's time over the reader's: 1.0 means no cost for the small requests;
// above it, the reader's own Adler-32 is quicker than zlib's, which zlib's
// figures include).
// A third figure, zlib alone in 2,048-byte outputs, separates what small
// outputs cost zlib itself from what the reader adds on top.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <zlib.h>

#include "bench/bench.h"
#include "platform/emulated/machine.h"
#include "platform/emulated/resources.h"
#include "startup/setup.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 7;
constexpr WORD kRequest = 2048;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

std::vector<std::byte> ReadAll(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(text.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

std::uint32_t LengthOf(const std::vector<std::byte> &payload) {
    auto b = [&payload](int i) { return static_cast<std::uint32_t>(payload[i]); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

// zlib alone: the whole stream into one buffer of the right size.
bool InflateWhole(const std::vector<std::byte> &payload, std::vector<std::byte> &out) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<std::byte *>(payload.data() + 4));
    stream.avail_in = LengthOf(payload);
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    return result == Z_STREAM_END && stream.avail_out == 0;
}

// zlib alone in the reader's request size: what small outputs cost zlib itself
// (the sliding window kept up to date, the slow path near each output's end).
bool InflateInRequests(const std::vector<std::byte> &payload, std::vector<std::byte> &out) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<std::byte *>(payload.data() + 4));
    stream.avail_in = LengthOf(payload);
    int result;
    do {
        std::size_t at = stream.total_out;
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + at);
        stream.avail_out = static_cast<uInt>(std::min<std::size_t>(kRequest, out.size() - at));
        result = inflate(&stream, Z_PARTIAL_FLUSH);
    } while (result == Z_OK && stream.total_out < out.size());
    if (result == Z_OK)
        result = inflate(&stream, Z_PARTIAL_FLUSH);
    inflateEnd(&stream);
    return result == Z_STREAM_END && stream.total_out == out.size();
}

// The reader: every byte after the archive header, 2,048 at a time.
bool ReadThrough(std::vector<std::byte> &out) {
    ResetPayload();
    if (OpenPayload() != 0)
        return false;
    std::size_t at = 0;
    for (;;) {
        WORD got = ReadPayload(out.data() + at, kRequest);
        at += got;
        if (got < kRequest)
            break;
    }
    ClosePayload();
    return at == out.size();
}

} // namespace

int main(int argc, char **argv) {
    fs::path self = fs::read_symlink("/proc/self/exe");
    fs::path path = argc > 1 ? fs::path(argv[1]) : self.parent_path() / "sample.vlp";
    std::vector<std::byte> payload = ReadAll(path);
    if (payload.size() < 4 || LengthOf(payload) > payload.size() - 4) {
        std::fprintf(stderr, "bench_payload_read: %s is not a payload\n", path.c_str());
        return 1;
    }

    // The decompressed size, from a first pass with zlib.
    std::size_t size = 0;
    {
        z_stream stream{};
        inflateInit(&stream);
        stream.next_in = reinterpret_cast<Bytef *>(payload.data() + 4);
        stream.avail_in = LengthOf(payload);
        std::vector<Bytef> sink(1 << 16);
        int result = bench::InflateToEnd(stream, sink);
        size = stream.total_out;
        inflateEnd(&stream);
        if (result != Z_STREAM_END || size < 6) {
            std::fprintf(stderr, "bench_payload_read: %s does not inflate\n", path.c_str());
            return 1;
        }
    }

    const bench::ScratchDir prefix;
    if (!prefix.ok())
        return 1;
    emu::ResetMachine(emu::MachineConfig{prefix.path(), {}, false});
    formats::ResEntry entry;
    entry.type = formats::IntResource(512);
    entry.name = formats::IntResource(301);
    entry.data = payload;
    emu::TheMachine().resources.load_image(formats::WriteResImage(std::span(&entry, 1)));

    std::vector<std::byte> whole(size), pieces(size), read(size - 6);
    Clock::duration best_zlib = Clock::duration::max(), best_reader = Clock::duration::max();
    Clock::duration best_pieces = Clock::duration::max();
    for (int round = 0; round < kRounds; ++round) {
        auto t0 = Clock::now();
        bool zlib_ok = InflateWhole(payload, whole);
        auto t1 = Clock::now();
        bool reader_ok = ReadThrough(read);
        auto t2 = Clock::now();
        bool pieces_ok = InflateInRequests(payload, pieces);
        auto t3 = Clock::now();
        if (!zlib_ok || !reader_ok || !pieces_ok) {
            std::fprintf(stderr, "bench_payload_read: a pass failed\n");
            return 1;
        }
        best_zlib = std::min(best_zlib, t1 - t0);
        best_reader = std::min(best_reader, t2 - t1);
        best_pieces = std::min(best_pieces, t3 - t2);
    }
    if (std::memcmp(whole.data() + 6, read.data(), read.size()) != 0 || whole != pieces) {
        std::fprintf(stderr, "bench_payload_read: the reader's bytes differ from zlib's\n");
        return 1;
    }

    double zlib_s = Seconds(best_zlib), reader_s = Seconds(best_reader);
    double pieces_s = Seconds(best_pieces);
    std::printf("payload %s: %u compressed, %zu decompressed bytes\n", path.c_str(),
                LengthOf(payload), size);
    std::printf("ReadPayload, %u-byte requests: %8.3f ms  (%.1f MB/s)\n", kRequest, reader_s * 1e3,
                size / reader_s / 1e6);
    std::printf("zlib, one buffer:                %8.3f ms  (%.1f MB/s)\n", zlib_s * 1e3,
                size / zlib_s / 1e6);
    std::printf("zlib, %u-byte outputs:         %8.3f ms  (%.1f MB/s)\n", kRequest, pieces_s * 1e3,
                size / pieces_s / 1e6);
    std::printf("ratio (zlib one buffer / ReadPayload): %.2f\n", zlib_s / reader_s);
    std::printf("ratio (zlib %u-byte outputs / ReadPayload): %.2f\n", kRequest,
                pieces_s / reader_s);

    emu::ShutdownMachine();
    return 0;
}
