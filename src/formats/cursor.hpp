// Sequential reading through a Source, a page at a time, for tables whose entries have no fixed
// size (packed indices, zero-terminated names, packed pattern rows). Positions are relative to a
// module's start; bytes past the input's end read as zero, as everywhere in this library.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "formats/format.hpp"

namespace formats {

class Cursor {
  public:
    Cursor(const Source& source, std::uint64_t start, std::uint64_t pos)
        : source_(source), start_(start), pos_(pos) {}

    [[nodiscard]] std::uint64_t pos() const { return pos_; }
    void seek(std::uint64_t pos) { pos_ = pos; }
    void skip(std::uint64_t bytes) { pos_ = bytes > UINT64_MAX - pos_ ? UINT64_MAX : pos_ + bytes; }

    unsigned u8();
    std::uint32_t u32le();
    // Bytes up to a NUL (consumed, not returned), at most `max` of them.
    std::string zeroTerminated(std::size_t max);

  private:
    static constexpr std::size_t kPage = 4096;
    const Source& source_;
    std::uint64_t start_;
    std::uint64_t pos_;
    std::array<std::uint8_t, kPage> page_{};
    std::uint64_t pageAt_ = UINT64_MAX;  // page_ holds the bytes at this position
};

}  // namespace formats
