// Fixed-size pieces of a module read through a Source, with the field accessors the format
// files use. Offsets are relative to the module's start; every read stays inside the block, and
// fields past its end read as zero, like the input past its end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/format.hpp"

namespace formats {

// start + offset, or UINT64_MAX when that does not fit.
std::uint64_t offsetAdd(std::uint64_t start, std::uint64_t offset);

class Block {
  public:
    // What one read costs of the source's work allowance besides its bytes.
    static constexpr std::uint64_t kReadCost = 16;

    Block() = default;
    // Reads `size` bytes at `start + offset` (saturating instead of wrapping past 2^64), charged
    // to the source's work allowance; when that refuses, the block is empty.
    Block(const Source& source, std::uint64_t start, std::uint64_t offset, std::size_t size);

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] const std::uint8_t* data() const {
        return size_ <= kInline ? inline_.data() : heap_.data();
    }
    [[nodiscard]] unsigned u8(std::size_t at) const { return at < size_ ? data()[at] : 0; }
    [[nodiscard]] unsigned u16le(std::size_t at) const { return u8(at) | u8(at + 1) << 8; }
    [[nodiscard]] unsigned u16be(std::size_t at) const { return u8(at) << 8 | u8(at + 1); }
    [[nodiscard]] std::uint32_t u32le(std::size_t at) const {
        return u16le(at) | static_cast<std::uint32_t>(u16le(at + 2)) << 16;
    }
    [[nodiscard]] std::uint32_t u32be(std::size_t at) const {
        return static_cast<std::uint32_t>(u16be(at)) << 16 | u16be(at + 2);
    }
    // `size` bytes as stored (zero past the block's end).
    [[nodiscard]] std::string text(std::size_t at, std::size_t size) const;
    // A field that a header type declares (formats/field.hpp), of a header that starts `base`
    // bytes into the block; `has` for a tag.
    template <typename Field>
    [[nodiscard]] auto get(const Field& field, std::size_t base = 0) const {
        return field.in(*this, base);
    }
    template <typename Tag>
    [[nodiscard]] bool has(const Tag& tag, std::size_t base = 0) const {
        return matches(base + tag.at, tag.bytes);
    }
    [[nodiscard]] bool matches(std::size_t at, std::string_view bytes) const {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (u8(at + i) != static_cast<unsigned char>(bytes[i])) return false;
        return true;
    }

  private:
    // Headers and tables up to this size stay inside the block; a hit flood makes millions.
    static constexpr std::size_t kInline = 256;
    std::size_t size_ = 0;
    std::array<std::uint8_t, kInline> inline_;  // filled up to size_ when size_ <= kInline
    std::vector<std::uint8_t> heap_;            // the bytes of a larger block
};

// `N` bytes at `start + offset` without a block of their own, for the few cheap checks that most
// false hits fail; charged by their bytes alone, and all zero when the work allowance refuses.
template <std::size_t N>
std::array<std::uint8_t, N> peek(const Source& source, std::uint64_t start, std::uint64_t offset) {
    std::array<std::uint8_t, N> bytes{};
    if (source.spend(N)) source.read(offsetAdd(start, offset), bytes);
    return bytes;
}

// Whether the bytes at `start + offset` are those of `bytes` (a literal), read like peek.
template <std::size_t N>
bool peekIs(const Source& source, std::uint64_t start, std::uint64_t offset,
            const char (&bytes)[N]) {
    const auto b = peek<N - 1>(source, start, offset);
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (b[i] != static_cast<unsigned char>(bytes[i])) return false;
    return true;
}

// A little-endian 16-bit field of bytes that peek read.
template <std::size_t N>
unsigned le16(const std::array<std::uint8_t, N>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8;
}

// Sequential reading from a module offset on, through a small window, for formats whose data
// must be walked byte by byte.
class Cursor {
  public:
    Cursor(const Source& source, std::uint64_t start, std::uint64_t offset)
        : source_(source), start_(start), offset_(offset) {}
    [[nodiscard]] std::uint64_t offset() const { return offset_; }
    void seek(std::uint64_t offset) { offset_ = offset; }
    void skip(std::uint64_t n) { offset_ += n; }
    unsigned u8();
    unsigned u16le() { return u8() | u8() << 8; }
    std::uint32_t u32le() { return u16le() | static_cast<std::uint32_t>(u16le()) << 16; }
    // Bytes up to a NUL (consumed, not returned), at most `max` of them.
    std::string zeroTerminated(std::size_t max);

  private:
    static constexpr std::size_t kWindow = 4096;
    const Source& source_;
    std::uint64_t start_, offset_;
    std::uint64_t windowAt_ = 0;
    Block window_;
};

}  // namespace formats
