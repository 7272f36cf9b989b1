#include "formats/crc32.hpp"

#include <array>
#include <vector>

#include "formats/block.hpp"

namespace formats {
namespace {

constexpr std::array<std::uint32_t, 256> makeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr auto kTable = makeTable();

}  // namespace

std::uint32_t crc32(const Source& source, std::uint64_t offset, std::uint64_t size) {
    constexpr std::size_t kBlock = std::size_t{64} << 10;
    std::vector<std::uint8_t> block(kBlock);
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t n = size - done < kBlock ? static_cast<std::size_t>(size - done) : kBlock;
        source.read(offsetAdd(offset, done), std::span(block.data(), n));
        for (std::size_t i = 0; i < n; ++i) c = kTable[(c ^ block[i]) & 0xFF] ^ (c >> 8);
        done += n;
    }
    return c ^ 0xFFFFFFFFu;
}

}  // namespace formats
