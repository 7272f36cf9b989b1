#include "formats/block.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace formats {

std::uint64_t offsetAdd(std::uint64_t start, std::uint64_t offset) {
    const auto max = std::numeric_limits<std::uint64_t>::max();
    return offset > max - start ? max : start + offset;
}

Block::Block(const Source& source, std::uint64_t start, std::uint64_t offset, std::size_t size) {
    // A read refused by the work allowance leaves the block empty: every field reads as zero.
    if (!source.spend(kReadCost + size)) return;
    size_ = size;
    if (size > kInline) heap_.resize(size);
    source.read(offsetAdd(start, offset), {size > kInline ? heap_.data() : inline_.data(), size});
}

std::string Block::text(std::size_t at, std::size_t size) const {
    std::string s(size, '\0');
    if (at < size_) std::memcpy(s.data(), data() + at, std::min(size, size_ - at));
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
    // What a byte-by-byte loop would do, a window at a time: the text ends at a NUL, which is
    // consumed, or after `max` bytes, when one byte more is consumed.
    std::string text;
    while (true) {
        if (offset_ < windowAt_ || offset_ - windowAt_ >= window_.size()) {
            windowAt_ = offset_;
            window_ = Block(source_, start_, offset_, kWindow);
            if (window_.size() == 0) {  // refused by the work allowance: reads as a NUL
                ++offset_;
                return text;
            }
        }
        const auto at = static_cast<std::size_t>(offset_ - windowAt_);
        const std::uint8_t* p = window_.data() + at;
        const std::size_t avail = window_.size() - at, room = max - text.size();
        const std::size_t look = std::min(avail, room);
        if (const void* nul = std::memchr(p, 0, look)) {
            const auto n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - p);
            text.append(reinterpret_cast<const char*>(p), n);
            offset_ += n + 1;
            return text;
        }
        text.append(reinterpret_cast<const char*>(p), look);
        if (avail > room) {
            offset_ += room + 1;
            return text;
        }
        offset_ += avail;
    }
}

}  // namespace formats
