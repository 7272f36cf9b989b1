#include "formats/crc32.hpp"

#include <array>
#include <vector>

#include "formats/block.hpp"

namespace formats {
namespace {

// Eight tables: entry n of table k is the CRC of byte n followed by k zero bytes, so eight
// input bytes are folded in with eight lookups that do not wait on each other.
constexpr std::array<std::array<std::uint32_t, 256>, 8> makeTables() {
    std::array<std::array<std::uint32_t, 256>, 8> tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::uint32_t n = 0; n < 256; ++n)
            tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
    return tables;
}

constexpr auto kTables = makeTables();

std::uint32_t update(std::uint32_t c, const std::uint8_t* p, std::size_t n) {
    const auto& t = kTables;
    for (; n >= 8; n -= 8, p += 8) {
        const std::uint32_t lo = c ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                      std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
            t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; n > 0; --n, ++p) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c;
}

}  // namespace

std::uint32_t crc32(const Source& source, std::uint64_t offset, std::uint64_t size) {
    constexpr std::size_t kBlock = std::size_t{64} << 10;
    std::vector<std::uint8_t> block(kBlock);
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t n = size - done < kBlock ? static_cast<std::size_t>(size - done) : kBlock;
        // Each block is charged to the work allowance; once that refuses, the sum is not finished
        // (and the examination that asked for it counts as cut short).
        if (!source.spend(n)) break;
        source.read(offsetAdd(offset, done), std::span(block.data(), n));
        c = update(c, block.data(), n);
        done += n;
    }
    return c ^ 0xFFFFFFFFu;
}

}  // namespace formats
