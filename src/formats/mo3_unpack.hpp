// The LZ scheme that packs an MO3's music data: a bit stream of control bits interleaved with
// literal bytes and back-reference offsets. Unpacking tells where the packed data ends, which
// nothing in the header says before version 5.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/block.hpp"
#include "formats/format.hpp"

namespace formats {

// Unpacks up to `size` bytes from the packed data at `at` (relative to `start`), reading no
// further than `limit`, a piece at a time so that the first bytes can be judged before the rest
// is unpacked. Every byte unpacked is charged to the source's work allowance.
class Mo3Unpacker {
  public:
    enum class Status {
        Partial,  // fewer than `size` bytes so far, and unpacking may go on
        Done,     // all `size` bytes
        Damaged,  // a reference before the start or past `size`
        RanOut,   // the packed bytes end first
        Cut,      // the work allowance refused more
    };

    Mo3Unpacker(const Source& source, std::uint64_t start, std::uint64_t at, std::uint64_t limit,
                std::size_t size);

    // Unpacks until at least `wanted` bytes (at most `size`) are there or unpacking ends.
    Status unpackTo(std::size_t wanted);

    [[nodiscard]] const std::vector<std::uint8_t>& bytes() const { return out_; }
    [[nodiscard]] Status status() const { return status_; }
    // Offset after the last packed byte read.
    [[nodiscard]] std::uint64_t packedEnd() const { return in_.offset(); }

  private:
    unsigned byte();
    unsigned bit();
    std::uint32_t gamma(std::uint32_t value);
    // Makes up to `n` bytes of the back-reference in hand; false when the allowance refuses.
    bool copy(std::size_t n);

    const Source& source_;
    Cursor in_;
    std::uint64_t limit_;
    std::size_t size_;
    unsigned control_ = 0, left_ = 0;
    bool exhausted_ = false;
    std::int64_t previous_ = 0;  // the last back-reference's distance (negative)
    // What is left of a back-reference that reached past the bytes wanted, made at the next
    // request: its length and the distance back to copy from.
    std::size_t copyLeft_ = 0;
    std::size_t copyBack_ = 0;
    std::size_t charged_ = 0;  // bytes of output charged to the work allowance
    std::vector<std::uint8_t> out_;
    Status status_ = Status::Partial;
};

struct Unpacked {
    enum class Status { Done, Damaged, RanOut, Cut };
    Status status = Status::Damaged;
    std::vector<std::uint8_t> bytes;
    std::uint64_t packedEnd = 0;  // offset after the last packed byte read
};

// Unpacks all `size` bytes at once: Done, Damaged, RanOut or Cut as above.
Unpacked unpackMo3(const Source& source, std::uint64_t start, std::uint64_t at, std::uint64_t limit,
                   std::size_t size);

}  // namespace formats
