// Character sets on screen: the program's own texts are CP437 bytes; names from the file system
// and typed text are UTF-8. Both become one Unicode glyph per cell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tui {

enum class Encoding { Cp437, Utf8 };

// The glyph of a CP437 byte; 0x00 is a blank and control bytes show their CP437 pictures.
char32_t cp437Glyph(std::uint8_t byte);

// Decodes `text` into one glyph per cell. UTF-8: control characters show as their CP437
// pictures, bytes that are not valid UTF-8 as the CP437 glyph of that byte, and characters that
// do not take exactly one cell (wide ones, and invisible format characters, combining marks and
// the like) as "?".
std::u32string glyphs(std::string_view text, Encoding encoding);

std::string toUtf8(std::u32string_view text);

}  // namespace tui
