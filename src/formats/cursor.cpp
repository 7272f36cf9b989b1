/*
 * Reads bytes through one cached page, which u8 refills when the position leaves it.
 */
#include "formats/cursor.hpp"

#include "formats/block.hpp"

namespace formats {

unsigned Cursor::u8() {
    // Position 5000 gives page 4096 and index 904.
    const std::uint64_t page = pos_ / kPage * kPage;
    if (page != pageAt_) {
        source_.read(offsetAdd(start_, page), page_);
        pageAt_ = page;
    }
    const unsigned value = page_[pos_ - page];
    skip(1);
    return value;
}

std::uint32_t Cursor::u32le() {
    std::uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) value |= std::uint32_t{u8()} << shift;
    return value;
}

std::string Cursor::zeroTerminated(std::size_t max) {
    std::string text;
    // Text that reaches `max` still consumes one byte more, NUL or not.
    for (unsigned c = u8(); c != 0 && text.size() < max; c = u8()) text += static_cast<char>(c);
    return text;
}

}  // namespace formats
