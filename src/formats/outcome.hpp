// The ways an examination ends, shared by the format files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/format.hpp"

namespace formats {

// The header failed a sanity check.
Examination implausible(std::string reason, std::string title = {});
// The header makes sense and gives `length`: exact when the module lies inside the input,
// truncated (saying by how many bytes) when it ends past the input's end.
Examination measured(const Source& source, std::uint64_t start, std::uint64_t length,
                     std::string title, Bound bound = Bound::Known);
// A module that declares more instruments than it stores: the headers after the last `stored`
// make no sense (other data follows), so it ends at `length`, where the first missing one would
// begin, truncated by the instruments it lacks.
Examination missingInstruments(std::uint64_t length, unsigned stored, unsigned declared,
                               std::string title);
// Whether bytes [offset, offset + size) of the module starting at `start` run past the input.
bool pastEnd(const Source& source, std::uint64_t start, std::uint64_t offset, std::uint64_t size);
// A stored title: cut at the first NUL, trailing blanks removed.
std::string cleanTitle(std::string_view raw);
// `before`, the number in decimal, then `after`, in one allocation: for the reasons that most
// false hits are given, made millions of times in a flood of one signature.
std::string withNumber(std::string_view before, std::uint64_t n, std::string_view after);
// The reason a count or field out of its range is given, written from the same numbers that
// bound it: "sample count 212 > 64" when `lo` is 0, "song length 0 not in 1-128" otherwise.
std::string rangeReason(std::string_view what, std::uint64_t n, std::uint64_t lo, std::uint64_t hi);
// None when `n` lies in [lo, hi], else the reason above.
inline std::optional<std::string> requireRange(std::string_view what, std::uint64_t n,
                                               std::uint64_t lo, std::uint64_t hi) {
    if (n >= lo && n <= hi) return std::nullopt;
    return rangeReason(what, n, lo, hi);
}
class Block;
// The patterns an order table names: the highest of `count` order bytes at `at` in `h`, plus
// one; or, where an order lies above `maxOrder`, why not ("order 5 is 200 > 63", as
// requireRange words it).
struct OrderTable {
    unsigned patterns = 0;
    std::optional<std::string> bad;
};
OrderTable readOrders(const Block& h, std::size_t at, std::size_t count, unsigned maxOrder);
// "0x91"
std::string hex(std::uint64_t value);
// Bytes from the input shown in a reason: printable ASCII as is, anything else as \xNN.
std::string printable(std::string_view bytes);

}  // namespace formats
