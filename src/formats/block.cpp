#include "formats/block.hpp"

#include <limits>

namespace formats {

std::uint64_t offsetAdd(std::uint64_t start, std::uint64_t offset) {
    const auto max = std::numeric_limits<std::uint64_t>::max();
    return offset > max - start ? max : start + offset;
}

Block::Block(const Source& source, std::uint64_t start, std::uint64_t offset, std::size_t size)
    : bytes_(size) {
    source.read(offsetAdd(start, offset), bytes_);
}

std::string Block::text(std::size_t at, std::size_t size) const {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(u8(at + i));
    return s;
}

}  // namespace formats
