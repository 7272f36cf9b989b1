// The LZ scheme that packs an MO3's music data: a bit stream of control bits interleaved with
// literal bytes and back-reference offsets. Unpacking tells where the packed data ends, which
// nothing in the header says before version 5.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/format.hpp"

namespace formats {

struct Unpacked {
    enum class Status { Done, Damaged, RanOut };
    Status status = Status::Damaged;
    std::vector<std::uint8_t> bytes;
    std::uint64_t packedEnd = 0;  // offset after the last packed byte read
};

// Unpacks `size` bytes from the packed data at `at` (relative to `start`), reading no further
// than `limit`: Done, or Damaged (a reference before the start or past `size`), or RanOut (the
// packed bytes end first).
Unpacked unpackMo3(const Source& source, std::uint64_t start, std::uint64_t at, std::uint64_t limit,
                   std::size_t size);

}  // namespace formats
