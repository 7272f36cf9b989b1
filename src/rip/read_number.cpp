/*
 * Turns the start of a typed text into a double and, from that, into a 1-based position.
 * ReadNumber skips leading blanks, sends "&H" and "&O" texts to readRadix and hands the rest,
 * without its sign, to readDecimal. Both readers stop at the first character that does not fit, so
 * trailing text is ignored rather than refused. An out-of-range value is turned away only in
 * typedPosition.
 */
#include "rip/read_number.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>

namespace rip {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int digitValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Above both radixes in use, so readRadix stops at a character that is no digit.
    return 99;
}

double readRadix(std::string_view digits, int radix) {
    // A double does not wrap on a long run of digits, it only loses precision. "1F" gives 1 * 16 +
    // 15 = 31; no digits give 0.
    double value = 0;
    for (char c : digits) {
        const int d = digitValue(c);
        if (d >= radix) break;
        value = value * radix + d;
    }
    return value;
}

// The decimal number at the start of `text` (its sign already taken off).
double readDecimal(std::string_view text) {
    const auto digitsFrom = [&](std::size_t from) {
        std::size_t end = from;
        while (end < text.size() && isDigit(text[end])) ++end;
        return end;
    };
    const std::size_t intEnd = digitsFrom(0);
    std::size_t fracBegin = intEnd, fracEnd = intEnd;
    if (intEnd < text.size() && text[intEnd] == '.') {
        fracBegin = intEnd + 1;
        fracEnd = digitsFrom(fracBegin);
    }
    if (intEnd == 0 && fracEnd == fracBegin) return 0;  // no digit at all
    std::size_t i = fracEnd;

    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        const bool negative = j < text.size() && text[j] == '-';
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
        const std::size_t expEnd = digitsFrom(j);
        // An "e" without digits is not part of the number: "2e+" leaves i behind the 2 and reads
        // as 2.
        if (expEnd > j) {
            // Digits are dropped once the exponent reaches 100000, so it stays below 1000000 and
            // cannot overflow.
            for (std::size_t k = j; k < expEnd && exponent < 100000; ++k)
                exponent = exponent * 10 + (text[k] - '0');
            if (negative) exponent = -exponent;
            i = expEnd;
        }
    }

    // from_chars takes no leading "+" and ignores the locale, which strtod would not.
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + i, value);
    if (ec != std::errc::result_out_of_range) return value;

    // Too large or too small for a double: tell which by the number's order of magnitude.
    const std::string_view whole = text.substr(0, intEnd);
    const std::string_view frac = text.substr(fracBegin, fracEnd - fracBegin);
    // For zeros only, the search gives npos, which min turns into the part's size.
    const std::size_t intZeros = std::min(whole.find_first_not_of('0'), whole.size());
    const long significantInt = static_cast<long>(whole.size() - intZeros);
    const long fracZeros = static_cast<long>(std::min(frac.find_first_not_of('0'), frac.size()));
    // "1e400" gives 400 + 1 = 401, so infinity; "0.001e-400" gives -400 - 2 = -402, so 0.
    const long magnitude = exponent + (significantInt > 0 ? significantInt : -fracZeros);
    return magnitude > 0 ? HUGE_VAL : 0.0;
}

}  // namespace

double ReadNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    text.remove_prefix(i);
    if (text.size() >= 2 && text[0] == '&') {
        const char kind = text[1];
        if (kind == 'H' || kind == 'h') return readRadix(text.substr(2), 16);
        if (kind == 'O' || kind == 'o') return readRadix(text.substr(2), 8);
        return 0;
    }
    const bool negative = !text.empty() && text[0] == '-';
    // Only one sign is taken off: in "--5" readDecimal meets the second one and returns 0.
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
    const double value = readDecimal(text);
    return negative ? -value : value;
}

std::optional<std::int64_t> typedPosition(std::string_view text) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    const double position = std::nearbyint(ReadNumber(text) + 1.0);
    // Infinity fails this test too. 2^63 itself is excluded because the largest 64-bit integer is
    // one less.
    if (!(position >= -kLimit && position < kLimit)) return std::nullopt;
    return static_cast<std::int64_t>(position);
}

}  // namespace rip
