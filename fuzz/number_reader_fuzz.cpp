// Typed offsets on any text, against a reference built from strtod: the number read, and the
// position it names (the number plus one, rounded half to even) or none when that leaves 64 bits.
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "rip/read_number.hpp"

namespace {

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// The number at the start of `text` the plain way: the longest beginning of the form
// [+-]digits[.digits][e[+-]digits] handed to strtod, or "&H"/"&O" digits summed up. Empty when
// the reference cannot say exactly (more radix digits than a double holds exactly).
std::optional<double> reference(const std::string& text) {
    std::size_t i = text.find_first_not_of(" \t\n");
    if (i == std::string::npos) return 0.0;
    if (text[i] == '&') {
        if (i + 1 >= text.size()) return 0.0;
        const char kind = static_cast<char>(text[i + 1] | 0x20);
        const std::string digits = kind == 'h' ? "0123456789abcdef" : "01234567";
        if (kind != 'h' && kind != 'o') return 0.0;
        double value = 0;
        int count = 0;
        for (std::size_t j = i + 2; j < text.size(); ++j) {
            const auto d =
                digits.find(static_cast<char>(std::tolower(static_cast<unsigned char>(text[j]))));
            if (d == std::string::npos) break;
            value = value * static_cast<double>(digits.size()) + static_cast<double>(d);
            if (++count > 13) return std::nullopt;
        }
        return value;
    }
    std::string number;
    if (text[i] == '+' || text[i] == '-') number += text[i++];
    std::size_t digits = 0;
    while (i < text.size() && digit(text[i])) number += text[i++], ++digits;
    if (i < text.size() && text[i] == '.') {
        number += text[i++];
        while (i < text.size() && digit(text[i])) number += text[i++], ++digits;
    }
    if (digits == 0) return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && digit(text[j])) {
            while (j < text.size() && digit(text[j])) ++j;
            number += text.substr(i, j - i);
        }
    }
    errno = 0;
    return std::strtod(number.c_str(), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const double got = rip::ReadNumber(text);
    if (std::isnan(got)) std::abort();
    const std::optional<std::int64_t> position = rip::typedPosition(text);
    if (const std::optional<double> want = reference(text)) {
        // Results too small for a normal double may come out as 0; they name the same position.
        const bool tiny = std::fabs(got) < DBL_MIN && std::fabs(*want) < DBL_MIN;
        if (got != *want && !tiny) std::abort();
    }
    const double rounded = std::nearbyint(got + 1.0);
    const bool fits = rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0;
    if (position.has_value() != fits) std::abort();
    if (position && static_cast<double>(*position) != rounded) std::abort();
    return 0;
}
