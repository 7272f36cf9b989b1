/*
 * Maps each byte to one character: printable ASCII passes through unchanged, and the rest comes
 * from two tables and one special case.
 */
#include "cli/cp437.hpp"

namespace cli {
namespace {

// The extra element holds the literal's terminating null.
constexpr char32_t kLow[33] = U"\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";

constexpr char32_t kHigh[129] =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

}  // namespace

char32_t cp437Char(std::uint8_t byte) {
    if (byte < 0x20) return kLow[byte];
    if (byte == 0x7F) return U'\u2302';
    if (byte < 0x80) return byte;
    return kHigh[byte - 0x80];
}

}  // namespace cli
