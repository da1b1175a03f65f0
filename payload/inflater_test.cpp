// inflater_test.cpp -- every inflater linked into the installer against the
// others, on every seed of the payload fuzz target and on streams made
// here: the same bytes, the same end (or the same refusal) at the same
// place, whatever the sizes the input comes in and the output goes out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include <zlib.h>

#include "payload/archive.h"
#include "payload/inflater.h"
#include "tests/unit/files.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::byte>;

struct Inflated {
    std::int16_t end = INFLATE_GOING; // how it stopped
    Bytes out;
    std::size_t data_length = 0; // where the deflate data ended, when it did
    bool operator==(const Inflated &) const = default;
};

// `deflate` inflated as the payload reader drives an inflater: input in
// pieces of `in_piece`, output into a buffer of `out_piece` emptied in
// between, the inflater asked again with the input used up until it gives
// nothing more.
Inflated InflateWith(const INFLATER &inflater, const Bytes &deflate, std::size_t in_piece,
                     std::size_t out_piece) {
    Inflated result;
    void *state = inflater.Open();
    if (state == nullptr) {
        ADD_FAILURE() << inflater.Name << " did not open";
        return result;
    }
    Bytes piece(out_piece);
    INFLATESTEP step{};
    std::size_t handed = 0;
    for (;;) {
        if (step.InLeft == 0 && handed < deflate.size()) {
            std::size_t n = std::min(in_piece, deflate.size() - handed);
            step.In = reinterpret_cast<const BYTE *>(deflate.data() + handed);
            step.InLeft = static_cast<DWORD>(n);
            handed += n;
        }
        step.Out = reinterpret_cast<BYTE *>(piece.data());
        step.OutLeft = static_cast<DWORD>(out_piece);
        std::int16_t r = inflater.Run(state, &step);
        std::size_t got = out_piece - step.OutLeft;
        result.out.insert(result.out.end(), piece.begin(), piece.begin() + got);
        if (r != INFLATE_GOING) {
            result.end = r;
            if (r == INFLATE_ENDED)
                result.data_length = handed - step.InLeft;
            break;
        }
        if (step.InLeft == 0 && handed == deflate.size() && got == 0)
            break;
    }
    inflater.Close(state);
    return result;
}

// The deflate data of a zlib stream (behind its two header bytes).
Bytes DeflateOf(const Bytes &zlib_stream) {
    return zlib_stream.size() < 2 ? Bytes{} : Bytes(zlib_stream.begin() + 2, zlib_stream.end());
}

Bytes Compress(const Bytes &data, int level) {
    uLongf size = compressBound(data.size());
    Bytes out(size);
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
              reinterpret_cast<const Bytef *>(data.data()), data.size(), level);
    out.resize(size);
    return out;
}

// What each seed of the payload fuzz target puts into the reader: the
// stream of the archive it carries, or the stream of the resource it is.
std::vector<std::pair<std::string, Bytes>> SeedStreams() {
    std::vector<std::pair<std::string, Bytes>> streams;
    fs::path corpus = fs::path(VLRK_SOURCE_DIR) / "fuzz" / "corpus" / "payload_fuzz";
    for (const auto &e : fs::directory_iterator(corpus)) {
        Bytes seed = test_files::ReadBytes(e.path());
        if (seed.size() < 2)
            continue;
        Bytes body(seed.begin() + 2, seed.end());
        bool archive = (static_cast<unsigned>(seed[0]) & 1) != 0;
        Bytes stream = archive ? Compress(body, 9)
                               : (body.size() < PAYLOAD_LENGTH_SIZE
                                      ? Bytes{}
                                      : Bytes(body.begin() + PAYLOAD_LENGTH_SIZE, body.end()));
        streams.emplace_back(e.path().filename().string(), DeflateOf(stream));
    }
    std::sort(streams.begin(), streams.end());
    return streams;
}

// Text and noise across many blocks, at each level: stored, fixed and
// dynamic blocks, long matches that straddle any output piece.
std::vector<std::pair<std::string, Bytes>> MadeStreams() {
    Bytes data;
    std::uint32_t seed = 7;
    for (int part = 0; part < 6; ++part) {
        for (int i = 0; i < 20000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            data.push_back(static_cast<std::byte>(part % 2 ? seed >> 24 : 'a' + (seed >> 29)));
        }
    }
    std::vector<std::pair<std::string, Bytes>> streams;
    for (int level : {0, 1, 6, 9})
        streams.emplace_back("level " + std::to_string(level), DeflateOf(Compress(data, level)));
    streams.emplace_back("empty", DeflateOf(Compress({}, 9)));
    Bytes cut = streams[2].second;
    cut.resize(cut.size() / 2);
    streams.emplace_back("cut", cut);
    Bytes flipped = streams[3].second;
    flipped[flipped.size() / 3] ^= std::byte{0x40};
    streams.emplace_back("flipped", flipped);
    return streams;
}

TEST(InflaterTest, EveryLinkedInflaterInflatesAlike) {
    ASSERT_GE(LinkedInflaterCount, 1);
    EXPECT_EQ(LinkedInflaters[0], PayloadInflater);
    if (LinkedInflaterCount < 2)
        GTEST_SKIP() << "only " << PayloadInflater->Name << " is linked";
    auto streams = SeedStreams();
    ASSERT_GT(streams.size(), 10u) << "the payload fuzz target's seeds";
    for (auto &made : MadeStreams())
        streams.push_back(made);
    struct Pieces {
        std::size_t in, out;
    };
    for (const auto &[name, deflate] : streams) {
        for (Pieces p : {Pieces{PAYLOAD_STAGING_SIZE, PAYLOAD_AHEAD_SIZE}, Pieces{1000, 7},
                         Pieces{3, 65536}}) {
            SCOPED_TRACE(name + ", in " + std::to_string(p.in) + ", out " + std::to_string(p.out));
            Inflated first = InflateWith(*LinkedInflaters[0], deflate, p.in, p.out);
            for (WORD i = 1; i < LinkedInflaterCount; ++i) {
                Inflated other = InflateWith(*LinkedInflaters[i], deflate, p.in, p.out);
                EXPECT_EQ(first.end, other.end) << LinkedInflaters[i]->Name;
                EXPECT_EQ(first.data_length, other.data_length) << LinkedInflaters[i]->Name;
                if (first.end != INFLATE_BROKEN) {
                    EXPECT_TRUE(first.out == other.out) << LinkedInflaters[i]->Name;
                }
            }
        }
    }
}

// Raw deflate data of text and of noise that holds 00 00 FF FF (stored as
// it is), with a full flush after each part but the third, which ends in a
// sync flush that the text after it refers back past; where they end.
std::pair<Bytes, std::vector<std::size_t>> Flushed() {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Bytes out(1 << 20);
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    std::vector<std::size_t> flushes;
    std::uint32_t seed = 3;
    for (int part = 0; part < 6; ++part) {
        bool noise = part == 1 || part == 4;
        Bytes data(30000);
        for (std::size_t i = 0; i < data.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            data[i] = static_cast<std::byte>(noise ? seed >> 24 : 'a' + (seed >> 29));
            if (noise && i % 777 == 0 && i + 4 <= data.size())
                for (int b : {0x00, 0x00, 0xFF, 0xFF})
                    data[i++] = static_cast<std::byte>(b);
        }
        // The noise stored as it is, as an incompressible file would be.
        deflateParams(&z, noise ? 0 : 9, Z_DEFAULT_STRATEGY);
        z.next_in = reinterpret_cast<Bytef *>(data.data());
        z.avail_in = static_cast<uInt>(data.size());
        deflate(&z, part == 5 ? Z_FINISH : part == 2 ? Z_SYNC_FLUSH : Z_FULL_FLUSH);
        flushes.push_back(out.size() - z.avail_out);
    }
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    flushes.pop_back();
    return {out, flushes};
}

TEST(InflaterTest, ABlockEndIsSeenAtAFlushAndNowhereElse) {
    auto [deflate, flushes] = Flushed();
    std::vector<std::size_t> bounds;
    for (std::size_t at = 4; at <= deflate.size(); ++at)
        if (deflate[at - 4] == std::byte{0} && deflate[at - 3] == std::byte{0} &&
            deflate[at - 2] == std::byte{0xFF} && deflate[at - 1] == std::byte{0xFF})
            bounds.push_back(at);
    ASSERT_GT(bounds.size(), flushes.size() + 10) << "candidates that are no flush";
    bounds.push_back(flushes[0] / 2); // inside a coded block
    std::sort(bounds.begin(), bounds.end());
    for (WORD i = 0; i < LinkedInflaterCount; ++i) {
        const INFLATER &inflater = *LinkedInflaters[i];
        SCOPED_TRACE(inflater.Name);
        void *state = inflater.Open();
        ASSERT_NE(state, nullptr);
        Bytes piece(1 << 16);
        std::size_t handed = 0;
        for (std::size_t bound : bounds) {
            INFLATESTEP step{reinterpret_cast<const BYTE *>(deflate.data() + handed),
                             static_cast<DWORD>(bound - handed), nullptr, 0};
            handed = bound;
            // Asked until it gives nothing more, as the reader asks.
            for (DWORD room = 0; step.InLeft != 0 || step.OutLeft != room;) {
                step.Out = reinterpret_cast<BYTE *>(piece.data());
                step.OutLeft = room = static_cast<DWORD>(piece.size());
                ASSERT_EQ(inflater.Run(state, &step), INFLATE_GOING);
            }
            bool flush = std::find(flushes.begin(), flushes.end(), bound) != flushes.end();
            EXPECT_EQ(inflater.AtBlockEnd(state), flush) << "at " << bound;
        }
        // From a full flush a fresh inflater needs nothing before it; from
        // the sync flush the data refers back, and a fresh one refuses it.
        for (std::size_t k = 0; k < flushes.size(); ++k) {
            inflater.Reset(state);
            INFLATESTEP step{reinterpret_cast<const BYTE *>(deflate.data() + flushes[k]),
                             static_cast<DWORD>(deflate.size() - flushes[k]),
                             reinterpret_cast<BYTE *>(piece.data()), 0};
            std::int16_t r = INFLATE_GOING;
            while (r == INFLATE_GOING) {
                step.Out = reinterpret_cast<BYTE *>(piece.data());
                step.OutLeft = static_cast<DWORD>(piece.size());
                r = inflater.Run(state, &step);
            }
            EXPECT_EQ(r, k == 2 ? INFLATE_BROKEN : INFLATE_ENDED) << "from flush " << k;
        }
        inflater.Close(state);
    }
}

} // namespace
