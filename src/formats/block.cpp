#include "formats/block.hpp"

#include <limits>

namespace formats {

std::uint64_t offsetAdd(std::uint64_t start, std::uint64_t offset) {
    const auto max = std::numeric_limits<std::uint64_t>::max();
    return offset > max - start ? max : start + offset;
}

Block::Block(const Source& source, std::uint64_t start, std::uint64_t offset, std::size_t size) {
    // A read refused by the work allowance leaves the block empty: every field reads as zero.
    if (!source.spend(kReadCost + size)) return;
    bytes_.resize(size);
    source.read(offsetAdd(start, offset), bytes_);
}

std::string Block::text(std::size_t at, std::size_t size) const {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(u8(at + i));
    return s;
}

unsigned Cursor::u8() {
    if (offset_ < windowAt_ || offset_ - windowAt_ >= window_.size()) {
        windowAt_ = offset_;
        window_ = Block(source_, start_, offset_, kWindow);
    }
    return window_.u8(static_cast<std::size_t>(offset_++ - windowAt_));
}

std::string Cursor::zeroTerminated(std::size_t max) {
    std::string text;
    for (unsigned c = u8(); c != 0 && text.size() < max; c = u8()) text += static_cast<char>(c);
    return text;
}

}  // namespace formats
