// little_endian.h -- the one reader and writer of little-endian fields that
// every file format of ours is made of (.res images, dialog templates, PE
// headers, payloads, the sample's bitmaps and the fuzz seeds).
//
// One bounds policy: the reader keeps one cursor and one error. A read that
// would pass the end reads nothing, returns 0 and marks the reader failed;
// every read after that returns 0 as well, so a parser reads a whole record
// and asks ok() once. The writer cannot fail: it writes at its cursor and
// grows its buffer where the cursor passes the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace formats {

class LittleEndianReader {
  public:
    explicit LittleEndianReader(std::span<const std::byte> bytes, std::size_t at = 0)
        : bytes_(bytes) {
        seek(at);
    }

    bool ok() const { return ok_; }
    std::size_t at() const { return at_; }
    std::size_t left() const { return bytes_.size() - at_; }
    void fail() { ok_ = false; }

    // Moves the cursor to `at`; a place past the end fails the reader.
    void seek(std::size_t at) {
        if (at > bytes_.size())
            fail();
        else
            at_ = at;
    }
    void skip(std::size_t n) { take(n); }
    // Moves to the next multiple of `n`, or to the end where the padding is cut short.
    void align(std::size_t n) {
        std::size_t aligned = (at_ + n - 1) / n * n;
        at_ = aligned <= bytes_.size() ? aligned : bytes_.size();
    }

    // The next `n` bytes, or none (and the reader failed) where fewer are left.
    std::span<const std::byte> take(std::size_t n) {
        if (!ok_ || left() < n) {
            ok_ = false;
            return {};
        }
        auto out = bytes_.subspan(at_, n);
        at_ += n;
        return out;
    }
    std::uint8_t u8() { return static_cast<std::uint8_t>(Little(take(1))); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(Little(take(2))); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(Little(take(4))); }
    std::int16_t s16() { return static_cast<std::int16_t>(u16()); }
    // The next 16-bit field without moving past it (0 where it is not there).
    std::uint16_t peek16() const {
        return left() >= 2 ? static_cast<std::uint16_t>(Little(bytes_.subspan(at_, 2))) : 0;
    }

  private:
    static std::uint64_t Little(std::span<const std::byte> b) {
        std::uint64_t v = 0;
        for (std::size_t i = b.size(); i-- > 0;)
            v = v << 8 | std::to_integer<std::uint64_t>(b[i]);
        return v;
    }

    std::span<const std::byte> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// Writes into any growable sequence of byte-sized values (std::vector of
// std::byte or std::uint8_t, std::string), from its end or from `at`.
template <class Bytes> class LittleEndianWriter {
  public:
    explicit LittleEndianWriter(Bytes &out) : out_(out), at_(out.size()) {}
    LittleEndianWriter(Bytes &out, std::size_t at) : out_(out), at_(at) {}

    std::size_t at() const { return at_; }
    LittleEndianWriter &seek(std::size_t at) {
        at_ = at;
        return *this;
    }

    LittleEndianWriter &u8(std::uint8_t v) { return put(v, 1); }
    LittleEndianWriter &u16(std::uint16_t v) { return put(v, 2); }
    LittleEndianWriter &u32(std::uint32_t v) { return put(v, 4); }
    LittleEndianWriter &s16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
    LittleEndianWriter &bytes(std::span<const std::byte> b) {
        for (std::byte x : b)
            u8(std::to_integer<std::uint8_t>(x));
        return *this;
    }
    // Zeros up to the next multiple of `n`.
    LittleEndianWriter &align(std::size_t n) {
        while (at_ % n)
            u8(0);
        return *this;
    }

  private:
    LittleEndianWriter &put(std::uint32_t v, std::size_t size) {
        if (out_.size() < at_ + size)
            out_.resize(at_ + size);
        for (std::size_t i = 0; i < size; ++i)
            out_[at_ + i] = static_cast<typename Bytes::value_type>((v >> (8 * i)) & 0xFF);
        at_ += size;
        return *this;
    }

    Bytes &out_;
    std::size_t at_;
};

} // namespace formats
