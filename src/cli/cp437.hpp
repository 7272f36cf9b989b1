// The Unicode characters of the CP437 code page, as module titles are stored.
#pragma once

#include <cstdint>

namespace cli {

// 0x00 is U+0000; 0x01-0x1F and 0x7F are CP437's pictures (U+263A ...), 0x80-0xFF its letters,
// box drawing and symbols.
char32_t cp437Char(std::uint8_t byte);

}  // namespace cli
