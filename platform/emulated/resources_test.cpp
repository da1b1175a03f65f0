// resources_test.cpp -- the installer's mapped file gives back what was
// copied out of it.
#include "platform/emulated/resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Whether the page that holds `p` is in this process's memory.
bool Resident(const void *p) {
    static const long page = ::sysconf(_SC_PAGESIZE);
    int map = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    std::uint64_t entry = 0;
    auto at = static_cast<off_t>(reinterpret_cast<std::uintptr_t>(p) / page * 8);
    bool read = map >= 0 && ::pread(map, &entry, sizeof entry, at) == sizeof entry;
    if (map >= 0)
        ::close(map);
    return read && (entry >> 63) != 0;
}

TEST(MappedFileTest, ReleasedPagesLeaveMemoryAndReadBackTheSame) {
    char pattern[] = "/tmp/vlrk-map-XXXXXX";
    int fd = ::mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::string data(1 << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 31 / 7);
    std::ofstream(pattern, std::ios::binary) << data;
    {
        emu::MappedFile file(pattern);
        auto bytes = file.bytes();
        ASSERT_EQ(bytes.size(), data.size());
        const long page = ::sysconf(_SC_PAGESIZE);
        unsigned sum = 0;
        for (std::size_t i = 0; i < bytes.size(); i += static_cast<std::size_t>(page))
            sum += static_cast<unsigned>(bytes[i]);
        ASSERT_GT(sum, 0u);
        ASSERT_TRUE(Resident(bytes.data() + 3 * page));

        // From inside the first page to inside the 150th: the pages begun are
        // given back, the one where it ends is still being read.
        file.release(bytes.data() + 100, static_cast<std::size_t>(150 * page - 200));
        for (long p = 0; p < 149; ++p)
            EXPECT_FALSE(Resident(bytes.data() + p * page)) << p;
        EXPECT_TRUE(Resident(bytes.data() + 149 * page));
        EXPECT_TRUE(Resident(bytes.data() + 200 * page));
        // Memory outside the mapping is not touched.
        file.release(data.data(), data.size());
        EXPECT_TRUE(Resident(data.data() + data.size() / 2));
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size()), data);
    }
    std::filesystem::remove(pattern);
}

TEST(MappedFileTest, CopiesFrontToBackGiveBackBehindAndMapAhead) {
    char pattern[] = "/tmp/vlrk-map-XXXXXX";
    int fd = ::mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::string data(4 << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 13 / 5);
    std::ofstream(pattern, std::ios::binary) << data;
    {
        emu::MappedFile file(pattern);
        auto bytes = file.bytes();
        ASSERT_EQ(bytes.size(), data.size());
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::size_t refill = 65528, mb = 1 << 20;
        std::string copy(refill, '\0'), read;
        std::size_t at = 0;
        for (; at + refill <= 3 * mb; at += refill) {
            std::memcpy(copy.data(), bytes.data() + at, refill);
            file.copied(bytes.data() + at, refill);
            read += copy;
        }
        EXPECT_EQ(read, data.substr(0, at));
        // Behind the copies at most a megabyte and a refill stay in memory.
        for (std::size_t p = 0; p + mb + 2 * refill < at; p += page)
            EXPECT_FALSE(Resident(bytes.data() + p)) << p;
        EXPECT_TRUE(Resident(bytes.data() + at - 1));
        // Ahead of them at least half a megabyte is mapped, though not yet read.
        for (std::size_t p = at; p < at + mb / 2; p += page)
            EXPECT_TRUE(Resident(bytes.data() + p)) << p;
        // What was given back reads back the same.
        EXPECT_EQ(std::memcmp(bytes.data(), data.data(), data.size()), 0);
    }
    std::filesystem::remove(pattern);
}

} // namespace
