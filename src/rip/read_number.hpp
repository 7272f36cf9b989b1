// Reading a typed offset: the number at the start of a text, and the 1-based position it names.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rip {

// The number at the start of `text` after blanks, tabs and line feeds: a decimal number with
// optional sign, fraction and exponent, or "&H" hexadecimal or "&O" octal digits. Text without
// such a beginning reads as 0.
double ReadNumber(std::string_view text);

// The 1-based position that a typed 0-based offset names: the number plus one, rounded to the
// nearest integer with halves going to the even one. Empty when that does not fit in 64 bits.
std::optional<std::int64_t> typedPosition(std::string_view text);

}  // namespace rip
