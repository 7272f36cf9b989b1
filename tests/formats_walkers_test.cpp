// The walkers several formats share, on byte strings small enough to count by hand.
#include <gtest/gtest.h>

#include <string>

#include "formats/packed_rows.hpp"

namespace {

struct RowsCase {
    const char* what;
    std::string bytes;
    unsigned rows;
    std::uint64_t limit;
    std::uint64_t end;
};

TEST(PackedRows, EndAfterTheLastRowsZeroOrAtTheLimit) {
    constexpr formats::PackedParts s3m{2, 1, 2};
    const std::string cell("\x21\x30\x01", 3);              // note and instrument
    const std::string full("\xE3\x30\x01\x40\x0F\x06", 6);  // every part, channel 4
    const std::vector<RowsCase> cases{
        {"empty rows", std::string(4, '\0'), 4, 100, 4},
        {"a note in the first row", cell + std::string(3, '\0'), 3, 100, 6},
        {"every part", full + '\0' + full + '\0', 2, 100, 14},
        // The rows after the count are not read.
        {"rows past the count", std::string(2, '\0') + cell, 2, 100, 2},
        // A walk cut by the limit ends there or one cell past it, never reads on.
        {"limit inside a cell", full + '\0', 1, 3, 6},
        {"limit before any row ends", cell + cell + cell, 64, 7, 9},
    };
    for (const RowsCase& c : cases) {
        auto byteAt = [&](std::uint64_t at) {
            return at < c.bytes.size() ? static_cast<unsigned char>(c.bytes[at]) : 0u;
        };
        EXPECT_EQ(formats::packedRowsEnd(byteAt, 0, c.limit, c.rows, s3m), c.end) << c.what;
    }
    // The parts' sizes are the format's: the same cell is 5 bytes in one, 3 in another.
    const std::string effect("\x81\x0A\x00", 3);
    auto byteAt = [&](std::uint64_t at) {
        return at < effect.size() ? static_cast<unsigned char>(effect[at]) : 0u;
    };
    EXPECT_EQ(formats::packedRowsEnd(byteAt, 0, 100, 1, formats::PackedParts{2, 2, 1}), 3u);
    EXPECT_EQ(formats::packedRowsEnd(byteAt, 0, 100, 1, s3m), 4u);
}

}  // namespace
