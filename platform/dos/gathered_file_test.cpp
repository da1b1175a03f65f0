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
    int reads = 0;

  private:
    dos::IoResult write_through(std::span<const std::byte> data) override {
        calls.push_back(data.size());
        std::size_t taken = data.size() < accepts ? data.size() : accepts;
        accepts -= taken;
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
