// The packed pattern rows of Scream Tracker 3 and the trackers that copied its packing: a row is
// a list of cells ended by a 0 byte; each cell starts with a byte whose low bits name the channel
// and whose three high bits say which parts follow (note and instrument, volume, effect), each of
// a size that the format fixes.
#pragma once

#include <cstdint>

#include "formats/block.hpp"

namespace formats {

// The bytes each part takes, in the order of the flag bits 0x20, 0x40 and 0x80.
struct PackedParts {
    unsigned with20, with40, with80;
    [[nodiscard]] constexpr unsigned after(unsigned what) const {
        return ((what & 0x20) ? with20 : 0) + ((what & 0x40) ? with40 : 0) +
               ((what & 0x80) ? with80 : 0);
    }
};

// Where `rows` packed rows that begin at `at` end, reading each byte with `byteAt(offset)`; the
// walk stops at `limit` (the stored size, or a bound on garbage), so the result lies at most one
// cell past it.
template <typename ByteAt>
std::uint64_t packedRowsEnd(ByteAt&& byteAt, std::uint64_t at, std::uint64_t limit, unsigned rows,
                            PackedParts parts) {
    for (unsigned row = 0; row < rows && at < limit;) {
        const unsigned what = byteAt(at++);
        if (what == 0)
            ++row;
        else
            at += parts.after(what);
    }
    return at;
}

// The bytes that `rows` packed rows take from `at` (relative to the module's `start`), read
// through the source a window at a time, at most `limit` bytes and one cell.
inline std::uint64_t packedRowsSize(const Source& source, std::uint64_t start, std::uint64_t at,
                                    std::uint64_t limit, unsigned rows, PackedParts parts) {
    Cursor c(source, start, at);
    auto byteAt = [&](std::uint64_t offset) {
        c.seek(offset);
        return c.u8();
    };
    return packedRowsEnd(byteAt, at, at + limit, rows, parts) - at;
}

}  // namespace formats
