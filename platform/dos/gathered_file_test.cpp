// gathered_file_test.cpp -- gathering against a disk whose room and refusals
// the test decides.
#include "platform/dos/gathered_file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

class ScriptedFile final : public dos::GatheredFile {
  public:
    static constexpr std::size_t kGathering = kGather;

    bool room = true;                      // what has_room answers
    std::size_t accepts = ~std::size_t{0}; // bytes the disk takes before it is full
    std::vector<std::size_t> calls;        // the size of every write that reached the disk
    std::vector<std::byte> disk;           // the bytes the disk took, in order
    int reads = 0;

  private:
    dos::IoResult write_through(std::span<const std::byte> data) override {
        calls.push_back(data.size());
        std::size_t taken = data.size() < accepts ? data.size() : accepts;
        accepts -= taken;
        disk.insert(disk.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(taken));
        return {0, static_cast<std::uint32_t>(taken)};
    }
    bool has_room() const override { return room; }
    dos::IoResult read_through(std::span<std::byte>) override {
        ++reads;
        return {0, 0};
    }
    std::uint16_t seek_through(std::int64_t, dos::SeekFrom, std::int64_t &position) override {
        position = 0;
        return 0;
    }
    std::uint16_t truncate_through() override { return 0; }
};

const std::vector<std::byte> kChunk(2048, std::byte{'x'});

TEST(GatheredFileTest, SmallWritesReachTheDiskAsWholeGatheringsAndTheRestAtFlush) {
    ScriptedFile file;
    const std::size_t chunks = ScriptedFile::kGathering / kChunk.size() + 3;
    for (std::size_t i = 0; i < chunks; ++i)
        EXPECT_EQ(file.write(kChunk).count, kChunk.size());
    EXPECT_EQ(file.calls, std::vector<std::size_t>{ScriptedFile::kGathering});
    EXPECT_EQ(file.flush(), 0);
    EXPECT_EQ(file.calls, (std::vector<std::size_t>{ScriptedFile::kGathering, 3 * kChunk.size()}));
}

// Writes of a size that does not divide the gathering: the gathering reaches
// the disk whole, the bytes in their order; where the next gathering finds no
// room, the rest of the call that filled it goes straight to the disk.
TEST(GatheredFileTest, WritesAcrossAGatheringsEndAreSplitThereAndKeepTheirOrder) {
    constexpr std::size_t kPiece = 3000, kPieces = 24;
    const std::size_t gathering = ScriptedFile::kGathering;
    const std::size_t crossing = gathering / kPiece; // the piece that fills it
    std::vector<std::byte> expected;
    for (int room = 1; room >= 0; --room) {
        SCOPED_TRACE(room ? "room for a second gathering" : "no room for a second one");
        ScriptedFile file;
        expected.clear();
        for (std::size_t i = 0; i < kPieces; ++i) {
            std::vector<std::byte> piece(kPiece);
            for (std::size_t j = 0; j < kPiece; ++j)
                piece[j] = static_cast<std::byte>((i * kPiece + j) * 7 % 251);
            expected.insert(expected.end(), piece.begin(), piece.end());
            if (i == crossing)
                file.room = room != 0;
            EXPECT_EQ(file.write(piece).count, kPiece);
        }
        EXPECT_EQ(file.flush(), 0);
        const std::size_t rest = (crossing + 1) * kPiece - gathering;
        std::vector<std::size_t> calls{gathering};
        if (room)
            calls.push_back(kPieces * kPiece - gathering);
        else
            calls.insert(calls.end(), {rest, kPiece, kPiece});
        EXPECT_EQ(file.calls, calls);
        EXPECT_EQ(file.disk, expected);
    }
}

TEST(GatheredFileTest, WithoutRoomEveryWriteGoesStraightToTheDiskWithItsShortCount) {
    ScriptedFile file;
    file.room = false;
    file.accepts = kChunk.size() + 100;
    EXPECT_EQ(file.write(kChunk).count, kChunk.size());
    EXPECT_EQ(file.write(kChunk).count, 100u); // the short write where the disk fills
    EXPECT_EQ(file.calls, (std::vector<std::size_t>{kChunk.size(), kChunk.size()}));
    EXPECT_EQ(file.flush(), 0);
}

TEST(GatheredFileTest, AGatheringTheDiskRefusesIsToldAtTheNextCallsAndAtClose) {
    ScriptedFile file;
    file.accepts = 10;
    ASSERT_EQ(file.write(kChunk).count, kChunk.size()); // gathered: accepted for now
    EXPECT_EQ(file.flush(), dos::kAccessDenied);        // the disk took 10 bytes of it
    EXPECT_EQ(file.write(kChunk).count, 0u);            // told as a full disk
    EXPECT_EQ(file.calls.size(), 1u);                   // and nothing more is written
    std::byte byte{};
    EXPECT_EQ(file.read(std::span(&byte, 1)).error, dos::kAccessDenied);
    EXPECT_EQ(file.reads, 0);
    std::int64_t position = -1;
    EXPECT_EQ(file.seek(0, dos::SeekFrom::kBegin, position), dos::kAccessDenied);
    EXPECT_EQ(file.truncate(), dos::kAccessDenied);
    EXPECT_EQ(file.flush(), dos::kAccessDenied); // the close's report
}

TEST(GatheredFileTest, AReadSeesWhatWasGatheredWrittenFirst) {
    ScriptedFile file;
    file.write(kChunk);
    std::byte byte{};
    EXPECT_EQ(file.read(std::span(&byte, 1)).error, 0);
    EXPECT_EQ(file.calls, std::vector<std::size_t>{kChunk.size()});
    EXPECT_EQ(file.reads, 1);
}

} // namespace
