// payload_test.cpp -- the payload reader: opening, the refill/inflate loop,
// entry headers, the stream's end, and what is held and released.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "payload/archive.h"
#include "startup/setup.h"
#include "startup/test_hooks.h"
#include "tests/unit/files.h"
#include "tests/unit/machine_fixture.h"
#include "tools/vlrkpack/pack.h"

namespace {

using Bytes = std::vector<std::byte>;
using emu::TheMachine;

// Bytes are taken by the view's length. A plain literal converts only up to its first NUL, so
// B("\x01\x00") is one byte; text with NULs inside has to come as a std::string built with an
// explicit length.
Bytes B(std::string_view text) {
    Bytes out(text.size());
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty())
        std::memcpy(out.data(), text.data(), text.size());
    return out;
}

using test_files::Noise;

Bytes Archive(std::vector<vlrkpack::MemoryEntry> entries) {
    return vlrkpack::ArchiveBytes(entries);
}

// An archive header for `count` entries followed by `rest`, as it is.
Bytes RawArchive(std::uint16_t count, std::string_view rest) {
    // Only the first two of the six header bytes are set; the other four stay zero, so tests built
    // on this must not rely on a total size.
    Bytes out(6);
    PutLittle16(reinterpret_cast<BYTE *>(out.data()), count);
    Bytes tail = B(rest);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// The archive inside a payload, straight from zlib.
Bytes Inflate(const Bytes &payload) {
    // One MiB is the room for the output. uncompress takes it in `size` and puts the real size
    // there; anything larger, or a damaged stream, gives an empty result instead of a partial one.
    Bytes out(1 << 20);
    uLongf size = out.size();
    int result = uncompress(reinterpret_cast<Bytef *>(out.data()), &size,
                            reinterpret_cast<const Bytef *>(payload.data() + 4),
                            GetLittle32(reinterpret_cast<const BYTE *>(payload.data())));
    out.resize(result == Z_OK ? size : 0);
    return out;
}

// Changes what the payload claims, not what it holds, so that the two can be made to disagree. The
// payload needs at least its four length bytes.
void SetLength(Bytes &payload, std::uint32_t length) {
    PutLittle32(reinterpret_cast<BYTE *>(payload.data()), length);
}

// Puts a payload into the emulated machine's resources and reads it back through the real reader.
// The reader's state is global, so each test has to leave it closed.
class PayloadTest : public MachineTest {
  protected:
    void TearDown() override {
        // Closed first, while the machine that owns the reader's blocks is still there. This is
        // harmless for tests that opened nothing.
        ClosePayload();
        MachineTest::TearDown();
    }
    // Makes `payload` the installer's payload resource.
    void Install(const Bytes &payload) {
        // The copy is kept so that tests using InstallArchive can still ask how large the
        // compressed payload came out.
        payload_ = payload;
        formats::ResEntry entry;
        entry.type = formats::IntResource(PAYLOAD_RESOURCE_TYPE);
        entry.name = formats::IntResource(PAYLOAD_RESOURCE_NUMBER);
        entry.data = payload_;
        TheMachine().resources.load_image(formats::WriteResImage(std::span(&entry, 1)));
    }
    void InstallArchive(const Bytes &archive) { Install(vlrkpack::CompressPayload(archive)); }
    // The failure reports shown so far, as transcript lines.
    std::vector<std::string> Reports() const {
        std::vector<std::string> out;
        // The transcript holds other lines too; only message boxes count as reports.
        for (const std::string &line : TheMachine().transcript.lines)
            if (line.starts_with("message "))
                out.push_back(line);
        return out;
    }
    static std::string Report(const std::string &text) {
        return "message \"Error\" " + emu::Quote(text);
    }
    // The user's answer to the failure report to come.
    static void AnswerOk() { TheMachine().user.script("ok\n"); }
    // Counts the emulated kernel's blocks, so a block that the reader forgot to free shows even
    // when its own handle is already cleared.
    std::size_t HeldBlocks() const { return TheMachine().kernel.blocks.size(); }
    // Every byte after the archive header, in requests of `request` bytes.
    Bytes ReadRest(WORD request) {
        // Stops at the first short read, so a failed stream looks the same as a finished one and
        // FinishPayload has to tell them apart. When the size is an exact multiple of `request`,
        // one more read returning 0 ends the loop. `request` must not be 0, or the loop would not
        // end.
        Bytes out;
        Bytes chunk(request);
        for (;;) {
            WORD got = ReadPayload(chunk.data(), request);
            out.insert(out.end(), chunk.begin(), chunk.begin() + got);
            if (got < request)
                return out;
        }
    }

    Bytes payload_;
};

const char kCorrupt[] = "Corrupted data. Installation aborted.";

TEST_F(PayloadTest, OpenReadsTheHeaderAndCountsFromThere) {
    Bytes archive = Archive({{"MAIN.EXE", B("hello")}, {"B.TXT!SUB", B("world!")}});
    InstallArchive(archive);
    ASSERT_EQ(OpenPayload(), 0);
    EXPECT_TRUE(PayloadHeld());
    EXPECT_EQ(InstallState.EntryCount, 2);
    // Per entry: the length byte, the name with its NUL, and the data, here 15 + 17 = 32. The
    // 4-byte size fields are left out, which is why 40 bytes are read in the end: 32 + 4 * 2.
    EXPECT_EQ(InstallState.TotalSize, (1u + 9 + 5) + (1 + 10 + 6));
    EXPECT_EQ(InstallState.BytesRead, 0u);

    // A request for nothing must leave both the buffer and the count alone.
    BYTE byte = 0xAA;
    EXPECT_EQ(ReadPayload(&byte, 0), 0);
    EXPECT_EQ(byte, 0xAA);
    EXPECT_EQ(InstallState.BytesRead, 0u);

    // The 40 bytes do not divide by 7: five full requests, then a short one of 5 bytes.
    Bytes rest = ReadRest(7);
    EXPECT_EQ(rest, Bytes(archive.begin() + 6, archive.end()));
    EXPECT_EQ(InstallState.BytesRead, archive.size() - 6);
    EXPECT_EQ(InstallState.BytesRead, InstallState.TotalSize + 4u * InstallState.EntryCount);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(PayloadTest, RequestsAcrossRefillsComeBackWhole) {
    // About 200 KB of noise: the compressed stream takes four refills.
    Bytes data = Noise(200000, 1);
    Bytes archive = Archive({{"NOISE.DAT", data}});
    InstallArchive(archive);
    // Guards the test's premise: if the noise compressed to less, the requests below would cross
    // fewer refills.
    ASSERT_GT(payload_.size(), 3u * PAYLOAD_STAGING_SIZE);
    ASSERT_EQ(OpenPayload(), 0);

    // 60,000-byte requests: the second and later ones straddle a refill.
    Bytes rest;
    // 60,000 still fits the WORD that ReadPayload takes. The 200,015 bytes come as three full
    // requests and one of 20,015.
    Bytes chunk(60000);
    WORD got;
    while ((got = ReadPayload(chunk.data(), 60000)) == 60000)
        rest.insert(rest.end(), chunk.begin(), chunk.end());
    // Only `got` bytes are new; behind them the chunk still holds the previous request's bytes.
    rest.insert(rest.end(), chunk.begin(), chunk.begin() + got);
    EXPECT_EQ(rest, Bytes(archive.begin() + 6, archive.end()));

    // And in the copy's 2,048-byte requests.
    ClosePayload();
    // Opening again starts from the first byte, with nothing left over from the large requests.
    ASSERT_EQ(OpenPayload(), 0);
    EXPECT_EQ(ReadRest(2048), Bytes(archive.begin() + 6, archive.end()));
    EXPECT_EQ(FinishPayload(), 0);
}

TEST_F(PayloadTest, PastTheEndComesShortThenZero) {
    Bytes archive = Archive({{"A", B("0123456789")}});
    InstallArchive(archive);
    ASSERT_EQ(OpenPayload(), 0);
    // One length byte, two for the name and its NUL, four for the size and ten of data.
    std::size_t left = archive.size() - 6; // 17 bytes
    Bytes buffer(100);
    EXPECT_EQ(ReadPayload(buffer.data(), 10), 10);
    EXPECT_EQ(ReadPayload(buffer.data(), 100), left - 10);
    // Offset 16 is the 6-byte header plus the 10 bytes already taken; the remaining 7 must follow
    // without a gap.
    EXPECT_EQ(std::memcmp(buffer.data(), archive.data() + 16, left - 10), 0);
    // The end is lasting: later requests get 0 and do not move the count.
    EXPECT_EQ(ReadPayload(buffer.data(), 100), 0);
    EXPECT_EQ(ReadPayload(buffer.data(), 1), 0);
    EXPECT_EQ(InstallState.BytesRead, left);
    EXPECT_EQ(FinishPayload(), 0);
}

TEST_F(PayloadTest, BadResourcesAreReportedAndReleased) {
    struct Case {
        const char *what;
        Bytes payload;
        const char *says;
    };
    Bytes good = vlrkpack::CompressPayload(Archive({{"A", B("x")}}));
    Bytes zero = good;
    SetLength(zero, 0);
    Bytes too_long = good;
    // The true length is the size less 4, so this claims exactly one byte more than there is.
    SetLength(too_long, static_cast<std::uint32_t>(good.size() - 3));
    Bytes huge = good;
    // Adding the 4 length bytes to this in 32 bits would wrap round to 3, which a careless bounds
    // check would accept.
    SetLength(huge, 0xFFFFFFFFu);
    // A sound stream, but it inflates to 3 bytes where the archive header needs 6. The explicit
    // size keeps the NUL in the middle.
    Bytes header_short = vlrkpack::CompressPayload(B(std::string("\x01\x00\x05", 3)));
    const Case cases[] = {
        {"length 0", zero, kCorrupt},
        {"length one past the resource", too_long, kCorrupt},
        {"length 4 GiB", huge, kCorrupt},
        {"resource too short for the length", B("\x01\x00"), kCorrupt},
        {"empty resource", Bytes{}, kCorrupt},
        {"header cut short", header_short, kCorrupt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        Install(c.payload);
        // The answer has to be scripted beforehand, because the report is shown inside
        // OpenPayload.
        AnswerOk();
        EXPECT_EQ(OpenPayload(), -1);
        EXPECT_EQ(Reports(), std::vector<std::string>{Report(c.says)});
        ClosePayload();
        EXPECT_FALSE(PayloadHeld());
        EXPECT_EQ(HeldBlocks(), 0u);
        // With nothing open and nothing asked for, even a null buffer is accepted.
        EXPECT_EQ(ReadPayload(nullptr, 0), 0);
    }
}

TEST_F(PayloadTest, NoPayloadResourceIsDataNotFound) {
    formats::ResEntry other;
    other.type = formats::IntResource(PAYLOAD_RESOURCE_TYPE);
    // The type is right and the data sound; only the number differs, so it is the lookup that
    // fails and the message is not the one for corrupted data.
    other.name = formats::IntResource(302);
    Bytes data = vlrkpack::CompressPayload(Archive({{"A", B("x")}}));
    other.data = data;
    TheMachine().resources.load_image(formats::WriteResImage(std::span(&other, 1)));
    AnswerOk();
    EXPECT_EQ(OpenPayload(), -1);
    EXPECT_EQ(Reports(),
              std::vector<std::string>{Report("Installation data not found. (Executable is "
                                              "corrupted.)")});
    // Checked without a ClosePayload first: a failed lookup leaves nothing to release.
    EXPECT_FALSE(PayloadHeld());
    BYTE b;
    EXPECT_EQ(ReadPayload(&b, 1), 0);
}

TEST_F(PayloadTest, StagingBufferFailureIsNoMemAndCloseReleasesTheResource) {
    InstallArchive(Archive({{"A", B("x")}}));
    // The staging buffer's allocation or lock, then the ahead buffer's.
    for (int step = 0; step < 4; ++step) {
        // Even steps fail an allocation, odd ones a lock. 1 + step / 2 gives 1, 1, 2, 2, so steps
        // 0 and 1 hit the staging buffer and steps 2 and 3 the one after it.
        bool lock = step % 2 != 0;
        SCOPED_TRACE(step);
        // The machine is not booted anew in this loop, so the previous step's report would
        // otherwise be counted again.
        TheMachine().transcript.lines.clear();
        (lock ? TheMachine().kernel.fail_lock_after : TheMachine().kernel.fail_alloc_after) =
            1 + step / 2;
        AnswerOk();
        EXPECT_EQ(OpenPayload(), -1);
        EXPECT_EQ(Reports(),
                  std::vector<std::string>{Report("Not enough memory to complete installation.")});
        // A failed open does not clean up after itself: what it had obtained stays held until
        // ClosePayload, which callers must therefore call on failure too.
        EXPECT_TRUE(PayloadHeld());
        EXPECT_GT(HeldBlocks(), 0u);
        ClosePayload();
        EXPECT_FALSE(PayloadHeld());
        EXPECT_EQ(HeldBlocks(), 0u);
    }
}

TEST_F(PayloadTest, CloseReleasesEverythingAfterASuccessfulOpen) {
    InstallArchive(Archive({{"A", B("x")}}));
    ASSERT_EQ(OpenPayload(), 0);
    EXPECT_EQ(HeldBlocks(), 3u); // the resource, the staging buffer and the ahead buffer
    ClosePayload();
    EXPECT_FALSE(PayloadHeld());
    EXPECT_EQ(HeldBlocks(), 0u);
    ClosePayload(); // nothing held: nothing to do
    EXPECT_EQ(HeldBlocks(), 0u);
    // Open again from the start.
    ASSERT_EQ(OpenPayload(), 0);
    EXPECT_EQ(InstallState.EntryCount, 1);
}

TEST_F(PayloadTest, BytesAfterTheLengthAreNeverRead) {
    // The whole stream is in the resource, but the length stops 10 bytes
    // short: what lies behind it must not reach zlib.
    Bytes data = Noise(5000, 2);
    Bytes archive = Archive({{"A", data}});
    Bytes payload = vlrkpack::CompressPayload(archive);
    // The true length is the size less 4. Taking off 10 more loses the 4-byte trailer and the last
    // 6 bytes of deflate data, so some of the output is missing as well as the check value.
    SetLength(payload, static_cast<std::uint32_t>(payload.size() - 4 - 10));
    Install(payload);
    ASSERT_EQ(OpenPayload(), 0);
    Bytes rest = ReadRest(2048);
    EXPECT_LT(rest.size(), archive.size() - 6);
    EXPECT_EQ(FinishPayload(), -1);

    // With trailing bytes after a whole stream, they are ignored.
    Boot();
    payload = vlrkpack::CompressPayload(archive);
    Bytes trailer = Noise(20, 3);
    // The length field is left as it was, so these 20 bytes lie outside the stream.
    payload.insert(payload.end(), trailer.begin(), trailer.end());
    Install(payload);
    ASSERT_EQ(OpenPayload(), 0);
    EXPECT_EQ(ReadRest(2048), Bytes(archive.begin() + 6, archive.end()));
    EXPECT_EQ(FinishPayload(), 0);
}

TEST_F(PayloadTest, ReadEntryHeaderFillsTheEntry) {
    // With its NUL this makes 50 bytes, the longest name an entry header may carry.
    std::string longest(49, 'N');
    InstallArchive(Archive({{"MAIN.EXE", B("abc")}, {longest, Bytes{}}, {"C.DAT!DIR", B("z")}}));
    ASSERT_EQ(OpenPayload(), 0);
    ARCHIVEENTRY entry;
    ASSERT_EQ(ReadEntryHeader(&entry), 0);
    EXPECT_STREQ(entry.Name, "MAIN.EXE");
    EXPECT_EQ(entry.Size, 3u);
    char data[3];
    // Headers are read from wherever the stream stands, so an entry's data has to be consumed
    // before the next header. The empty entry after this one needs no such read.
    ASSERT_EQ(ReadPayload(data, 3), 3);
    ASSERT_EQ(ReadEntryHeader(&entry), 0);
    EXPECT_EQ(entry.Name, longest);
    EXPECT_EQ(entry.Size, 0u);
    ASSERT_EQ(ReadEntryHeader(&entry), 0);
    EXPECT_STREQ(entry.Name, "C.DAT!DIR");
    EXPECT_EQ(entry.Size, 1u);
    // 14 + 3 + 55 + 15 = 87: headers count like data, and the last entry's single byte is still
    // unread.
    EXPECT_EQ(InstallState.BytesRead, (1u + 9 + 4) + 3 + (1 + 50 + 4) + (1 + 10 + 4));
}

TEST_F(PayloadTest, ReadEntryHeaderFailsOnShortOrBadHeaders) {
    struct Case {
        const char *what;
        std::string rest; // the archive after its header
        int result;
        const char *name;
    };
    // Literals are split after a hex escape because a following A or B would be taken as another
    // hex digit, and those with NULs inside carry their size. Lengths 0x32 and 0x33 are 50 and 51,
    // either side of the limit. In the junk case the 5 name bytes include the NUL and XY, yet the
    // name reads as AB.
    const Case cases[] = {
        {"nothing left", "", -1, ""},
        {"after the length byte", "\x05", -1, ""},
        {"inside the name",
         "\x05"
         "AB",
         -1, ""},
        {"inside the size",
         std::string("\x02"
                     "A\0\x01\x00",
                     5),
         -1, ""},
        {"length 0",
         std::string("\0"
                     "A\0\0\0\0",
                     6),
         -1, ""},
        {"length 51", "\x33" + std::string(50, 'A') + '\0' + std::string(4, '\0'), -1, ""},
        {"length 255", "\xFF" + std::string(260, 'A'), -1, ""},
        {"no NUL in the name",
         "\x03"
         "ABC" +
             std::string(4, '\0'),
         -1, ""},
        {"junk after the NUL",
         std::string("\x05"
                     "AB\0XY\x07\0\0\0",
                     10),
         0, "AB"},
        {"length 50", "\x32" + std::string(49, 'A') + std::string(5, '\0'), 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        InstallArchive(RawArchive(1, c.rest));
        ASSERT_EQ(OpenPayload(), 0);
        ARCHIVEENTRY entry;
        // Filled with a non-zero byte, so that a reader leaving the name untouched would be caught
        // by the search for a NUL below.
        std::memset(&entry, 'Q', sizeof entry);
        EXPECT_EQ(ReadEntryHeader(&entry), c.result);
        // Whatever happened, the name ends inside its field.
        EXPECT_NE(std::memchr(entry.Name, 0, sizeof entry.Name), nullptr);
        // The 49-letter name has no expected text in the table; for it only the result and the
        // termination are checked.
        if (c.name) {
            EXPECT_STREQ(entry.Name, c.name);
        }
        EXPECT_TRUE(Reports().empty()); // the copy reports, not the reader
        ClosePayload();
    }
}

TEST_F(PayloadTest, FinishPayloadNeedsTheStreamsVerifiedEnd) {
    Bytes archive = Archive({{"MAIN.EXE", Noise(3000, 4)}, {"B.TXT", B(std::string(4000, 't'))}});
    Bytes good = vlrkpack::CompressPayload(archive);
    // Reads all entries as a copy would, then returns FinishPayload's result. A payload that fails
    // earlier gives -2 for the open or -3 for an entry header, so a test can tell where it
    // stopped.
    auto finish_after_entries = [&](const Bytes &payload) {
        Boot();
        Install(payload);
        if (OpenPayload() != 0)
            return -2;
        for (int i = 0; i < InstallState.EntryCount; ++i) {
            ARCHIVEENTRY entry;
            if (ReadEntryHeader(&entry) != 0)
                return -3;
            Bytes data(entry.Size);
            // The count returned is not looked at: a stream that breaks off in the data must be
            // reported by FinishPayload. The sizes used here fit a WORD.
            ReadPayload(data.data(), static_cast<WORD>(entry.Size));
        }
        DWORD counted = InstallState.BytesRead;
        int result = FinishPayload();
        EXPECT_EQ(InstallState.BytesRead, counted); // the rest is not counted
        return result;
    };
    EXPECT_EQ(finish_after_entries(good), 0);

    // Bytes after the last entry are read and dropped; the stream still ends well.
    Bytes longer = archive;
    Bytes extra = Noise(10000, 5);
    longer.insert(longer.end(), extra.begin(), extra.end());
    EXPECT_EQ(finish_after_entries(vlrkpack::CompressPayload(longer)), 0);

    // Sound deflate data under a wrong check value: every byte still comes
    // out, and the stream fails at its end, whichever trailer byte is wrong,
    // and still when more bytes follow the trailer inside the length.
    for (std::size_t from_end = 1; from_end <= 4; ++from_end)
        for (bool more : {false, true}) {
            SCOPED_TRACE(testing::Message() << "trailer byte " << from_end << " more " << more);
            Bytes adler = good;
            // The stream ends with its 4-byte check value, so the last four bytes are changed one
            // at a time.
            adler[good.size() - from_end] ^= std::byte{0x01};
            if (more) {
                // The zeros are inside the length, so the trailer is no longer the last thing in
                // the input and must be found from where the deflate data ends.
                adler.insert(adler.end(), 20, std::byte{0});
                SetLength(adler, static_cast<std::uint32_t>(adler.size() - 4));
            }
            EXPECT_EQ(finish_after_entries(adler), -1);
            EXPECT_EQ(ReadRest(2048), Bytes{}); // and stays failed
            EXPECT_EQ(FinishPayload(), -1);
            Boot();
            Install(adler);
            ASSERT_EQ(OpenPayload(), 0);
            // Wrong data is handed out before the check value can be compared, so full reads prove
            // nothing until FinishPayload has returned 0.
            EXPECT_EQ(ReadRest(2048), Bytes(archive.begin() + 6, archive.end()));
            EXPECT_EQ(FinishPayload(), -1);
        }

    // Half of the trailer is gone and the length agrees with that, so only the missing check bytes
    // can give it away.
    Bytes truncated(good.begin(), good.end() - 2);
    SetLength(truncated, static_cast<std::uint32_t>(truncated.size() - 4));
    EXPECT_EQ(finish_after_entries(truncated), -1);

    // A flipped byte inside the deflate data: zlib or its Adler-32 notices.
    Bytes flipped = good;
    flipped[good.size() / 2] ^= std::byte{0x10};
    // Where the flipped bit lands decides which step fails, so any result but 0 will do.
    EXPECT_NE(finish_after_entries(flipped), 0);

    // Before any open there is no stream to finish.
    Boot();
    EXPECT_EQ(FinishPayload(), -1);
}

TEST_F(PayloadTest, ATrailerAcrossARefillIsReadWhole) {
    // Noise sized so that the stream's 4-byte trailer begins 1, 2 or 3 bytes
    // before the end of the first refill and ends in the second.
    for (std::uint32_t before_refill = 1; before_refill <= 3; ++before_refill) {
        SCOPED_TRACE(testing::Message() << before_refill << " trailer bytes in the first refill");
        // The trailer starts at length - 4, which is PAYLOAD_STAGING_SIZE - before_refill. With 1,
        // one trailer byte ends the first refill and three begin the second.
        const std::uint32_t length = PAYLOAD_STAGING_SIZE - before_refill + 4;
        Bytes archive, payload;
        // Stored blocks: the stream grows by a byte with each byte of noise.
        std::size_t size = 65000;
        // The payload is empty at first, so its size less 4 wraps to a huge value that differs
        // from `length`, and the loop is entered.
        for (int tries = 0; tries < 5 && payload.size() - 4 != length; ++tries) {
            archive = Archive({{"NOISE.DAT", Noise(size, 7)}});
            payload = vlrkpack::CompressPayload(archive);
            // Adds what is still lacking. When the stream is too long the unsigned difference
            // wraps, and the addition then shortens `size` as intended.
            size += length - (payload.size() - 4);
        }
        // The loop may give up after five tries; without the exact length the trailer would not
        // straddle the refill.
        ASSERT_EQ(payload.size() - 4, length);
        Boot();
        Install(payload);
        ASSERT_EQ(OpenPayload(), 0);
        EXPECT_EQ(ReadRest(2048), Bytes(archive.begin() + 6, archive.end()));
        EXPECT_EQ(FinishPayload(), 0);

        // A wrong byte on either side of the refill is noticed.
        for (std::size_t at : {payload.size() - 4, payload.size() - 1}) {
            Bytes wrong = payload;
            // The first trailer byte lies in the first refill and the last one in the second, so
            // both halves must take part in the comparison.
            wrong[at] ^= std::byte{0x80};
            Boot();
            Install(wrong);
            ASSERT_EQ(OpenPayload(), 0);
            EXPECT_EQ(ReadRest(2048), Bytes(archive.begin() + 6, archive.end()));
            EXPECT_EQ(FinishPayload(), -1) << "wrong byte " << at;
        }
    }
}

// A name is one part, or two joined by a single "!", and both parts obey the same rules. Device
// names are refused in either case of letters and with any extension, but only as the text before
// the first dot: A.CON passes. The bytes B9, B2 and B3 are superscript digits in the Windows code
// page and count like 1, 2 and 3 after COM or LPT.
TEST(ArchiveNameTest, NamesTheInstallerWrites) {
    struct Case {
        const char *name;
        bool valid;
    } cases[] = {
        {"VLRK.EXE", true},
        {"GIF.FLT!FILTERS", true},
        {"A", true},
        {"...", false},
        {".HIDDEN!SUB", true},
        {"", false},
        {".", false},
        {"..", false},
        {"..!SUB", false},
        {"A!..", false},
        {"A!.", false},
        {"!SUB", false},
        {"A!", false},
        {"A!B!C", false},
        {"..\\AUTOEXEC.BAT", false},
        {"A/B", false},
        {"C:X", false},
        {"\\ROOT", false},
        {"CON", false},
        {"nul.txt", false},
        {"Aux.Tar.Gz", false},
        {"PRN !DOCS", false},
        {"clock$", false},
        {"COM1.DAT", false},
        {"lpt9", false},
        {"A.TXT!CON", false},
        {"A.TXT!com5.d", false},
        {"CONSOLE.TXT", true},
        {"COM0", false},
        {"lpt0.txt", false},
        {"COM\xB9", false},
        {"COM\xB2.LOG", false},
        {"lpt\xB3", false},
        {"A!LPT\xB9", false},
        {"CONIN$", false},
        {"conout$.txt", false},
        {"COM\xB4", true},
        {"COM\xB9\xB9", true},
        {"A*B.TXT", false},
        {"Q?.TXT", false},
        {"P|Q.TXT", false},
        {"LT<GT>.TXT", false},
        {"Q\"T.TXT", false},
        {"TRAIL.", false},
        {"TRAIL ", false},
        {"A.TXT!SUB.", false},
        {"TAB\t.TXT", false},
        {"A\x1F", false},
        {"\xC9T\xE9.TXT", true},
        {"A\x7F", true},
        {"(A),[B];C=D+E", true},
        {"COM10", true},
        {"LPT", true},
        {"NULL", true},
        {"XCON", true},
        {"CON_.TXT!DOCS", true},
        {"A.CON", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidEntryName(c.name), c.valid) << c.name;
    // The limit of 49 covers the whole name, "!" and second part included: 45 + 4 passes, 46 + 4
    // does not.
    EXPECT_TRUE(IsValidEntryName(std::string(49, 'A').c_str()));
    EXPECT_FALSE(IsValidEntryName(std::string(50, 'A').c_str()));
    EXPECT_TRUE(IsValidEntryName((std::string(45, 'A') + "!SUB").c_str()));
    EXPECT_FALSE(IsValidEntryName((std::string(46, 'A') + "!SUB").c_str()));
}

TEST(ArchiveNameTest, LittleEndianHelpersKeepTheirWidths) {
    BYTE b[4];
    // The top bits are set so that a helper that sign-extends would show. In memory the bytes are
    // 02 01 FF 80, so the upper half reads as 0x80FF.
    PutLittle32(b, 0x80FF0102u);
    EXPECT_EQ(b[0], 0x02);
    EXPECT_EQ(b[3], 0x80);
    EXPECT_EQ(GetLittle32(b), 0x80FF0102u);
    EXPECT_EQ(GetLittle16(b + 2), 0x80FF);
    PutLittle16(b, 0xFFFE);
    EXPECT_EQ(GetLittle16(b), 0xFFFE);
}

} // namespace

namespace {

// Damaged payloads of every kind, read the way the copy reads them: nothing
// may read or write outside its buffers (the sanitizers watch), and a damaged
// stream never passes FinishPayload as whole.
TEST_F(PayloadTest, DamagedPayloadsNeverCrashTheReader) {
    Bytes archive = Archive({{"MAIN.EXE", Noise(70000, 6)},
                             {"TEXT.TXT!DOCS", B(std::string(9000, 'x'))},
                             {"EMPTY.DAT", Bytes{}}});
    const Bytes good = vlrkpack::CompressPayload(archive);
    // A fixed seed makes each round repeatable, so a round number in a failure is enough to find
    // its payload again.
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so they are dropped.
        // `below` must not be 0.
        return (seed >> 8) % below;
    };
    for (int round = 0; round < 300; ++round) {
        Bytes payload = good;
        switch (round % 4) {
        case 0: // flipped bytes
            // One to three bytes, past the length field. The XOR value is 1 to 255, so a single
            // flip is bound to change its byte.
            for (int i = 0; i < 1 + round % 3; ++i)
                payload[4 + next(static_cast<std::uint32_t>(payload.size() - 4))] ^=
                    static_cast<std::byte>(1 + next(255));
            break;
        case 1: // cut short, with the length telling the truth or not
            // Leaves 0 to size - 1 bytes, so at least one is lost. Below 4 bytes there is no room
            // for a length, hence the test before SetLength.
            payload.resize(next(static_cast<std::uint32_t>(payload.size())));
            if (payload.size() >= 4 && next(2))
                SetLength(payload, static_cast<std::uint32_t>(payload.size() - 4));
            break;
        case 2: // any length
            SetLength(payload, next(static_cast<std::uint32_t>(payload.size() * 2)));
            break;
        case 3: // damage inside the archive, compressed anew
        {
            // The stream is whole here and its check value right, so only the parsing of entries
            // can notice the damage.
            Bytes changed = archive;
            changed[next(static_cast<std::uint32_t>(changed.size()))] =
                static_cast<std::byte>(next(256));
            changed.resize(changed.size() - next(100));
            payload = vlrkpack::CompressPayload(changed);
            break;
        }
        }
        Boot();
        Install(payload);
        // Scripted in every round, as it is not known beforehand whether the open will fail and
        // ask.
        AnswerOk();
        if (OpenPayload() == 0) {
            bool whole = true;
            for (int i = 0; i < InstallState.EntryCount && whole; ++i) {
                ARCHIVEENTRY entry;
                if (ReadEntryHeader(&entry) != 0) {
                    whole = false;
                    break;
                }
                ASSERT_NE(std::memchr(entry.Name, 0, sizeof entry.Name), nullptr);
                BYTE chunk[2048];
                // A damaged size may claim up to 4 GiB. The cap still exceeds the whole archive,
                // so a false size is met by a short read all the same.
                for (DWORD left = std::min<DWORD>(entry.Size, 200000); left > 0;) {
                    WORD want = static_cast<WORD>(std::min<DWORD>(left, sizeof chunk));
                    if (ReadPayload(chunk, want) != want) {
                        whole = false;
                        break;
                    }
                    left -= want;
                }
            }
            // FinishPayload stands first so that it runs even after a failed entry. A changed
            // payload may pass only if zlib itself still gets the original archive from it; rounds
            // with a changed archive are left out, since their streams are sound.
            if (FinishPayload() == 0 && whole && payload != good && round % 4 != 3) {
                EXPECT_EQ(Inflate(payload), archive) << "round " << round;
            }
        }
        // Also reached after a failed open, so every kind of damage must leave nothing held.
        ClosePayload();
        EXPECT_FALSE(PayloadHeld());
        EXPECT_EQ(HeldBlocks(), 0u);
    }
}

} // namespace
