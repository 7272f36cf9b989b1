// The Unicode characters of the CP437 code page (program texts and module titles are CP437
// bytes), and UTF-8 encoding: shared by the screen and the batch command's output.
#pragma once

#include <cstdint>
#include <string>

namespace text {

// 0x00 is U+0000; 0x01-0x1F and 0x7F are CP437's pictures (U+263A ...), 0x80-0xFF its letters,
// box drawing and symbols.
char32_t cp437Char(std::uint8_t byte);

// Appends the UTF-8 encoding of `c` to `out`.
void appendUtf8(std::string& out, char32_t c);

}  // namespace text
