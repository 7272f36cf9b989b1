// JSON text for the batch command's JSON Lines: strings from file names (UTF-8, possibly not
// valid) and from module titles (CP437 bytes).
#pragma once

#include <string>
#include <string_view>

namespace cli::json {

bool validUtf8(std::string_view text);

// The length of the valid UTF-8 sequence at text[i], or 0 when there is none.
std::size_t sequenceAt(std::string_view text, std::size_t i);

// A JSON string literal of UTF-8 text. Bytes that are not valid UTF-8 become U+FFFD; callers
// that must keep them give the bytes in hex beside it.
void appendString(std::string& out, std::string_view utf8);

// A JSON string literal of CP437 bytes: each byte as the character it shows in CP437 (0x00 is
// U+0000, 0x01 U+263A, 0xB0 U+2591 ...), everything outside printable ASCII as a \u escape.
void appendCp437String(std::string& out, std::string_view bytes);

std::string hex(std::string_view bytes);

}  // namespace cli::json
