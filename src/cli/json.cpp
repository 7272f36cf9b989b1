/*
 * Builds JSON string literals and hex text for output lines. The two string builders append to the
 * caller's buffer and write the quotes themselves. UTF-8 input is cut into sequences by
 * sequenceAt, the same check that validUtf8 runs over a whole text, while CP437 input is mapped
 * byte by byte to characters. Both paths share appendAscii for plain characters, so quotes and
 * backslashes are escaped alike.
 */
#include "cli/json.hpp"

#include <cstdint>
#include <cstdio>

#include "text/cp437.hpp"

namespace cli::json {
namespace {

void appendEscape(std::string& out, char32_t c) {
    char buf[16];
    if (c >= 0x10000) {  // a surrogate pair
        const char32_t v = c - 0x10000;
        std::snprintf(buf, sizeof buf, "\\u%04X\\u%04X", 0xD800 + static_cast<unsigned>(v >> 10),
                      0xDC00 + static_cast<unsigned>(v & 0x3FF));
    } else {
        std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
    }
    out += buf;
}

void appendAscii(std::string& out, char c) {
    switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                appendEscape(out, static_cast<unsigned char>(c));
            } else {
                out += c;
            }
    }
}

}  // namespace

// The caller must keep i below text.size(), since the lead byte is read unchecked.
std::size_t sequenceAt(std::string_view text, std::size_t i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    const std::size_t len = b < 0x80           ? 1
                            : (b >> 5) == 0x6  ? 2
                            : (b >> 4) == 0xE  ? 3
                            : (b >> 3) == 0x1E ? 4
                                               : 0;
    // Tested before the loop below reads the following bytes, so a sequence cut off by the end of
    // the text counts as invalid.
    if (len == 0 || i + len > text.size()) return 0;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        const auto cb = static_cast<std::uint8_t>(text[i + k]);
        if ((cb & 0xC0) != 0x80) return 0;
        c = (c << 6) | (cb & 0x3F);
    }
    // The least value each length may encode refuses overlong forms: C0 AF decodes to 0x2F, below
    // 0x80.
    const char32_t least = len == 1 ? 0 : len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
    return len;
}

bool validUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = sequenceAt(text, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

void appendString(std::string& out, std::string_view utf8) {
    out += '"';
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t len = sequenceAt(utf8, i);
        if (len == 0) {
            out += "\\uFFFD";
            ++i;
        } else if (len == 1) {
            appendAscii(out, utf8[i++]);
        } else {
            out.append(utf8.substr(i, len));
            i += len;
        }
    }
    out += '"';
}

void appendCp437String(std::string& out, std::string_view bytes) {
    out += '"';
    for (const char b : bytes) {
        const char32_t c = text::cp437Char(static_cast<std::uint8_t>(b));
        if (c >= 0x20 && c < 0x7F) {
            appendAscii(out, static_cast<char>(c));
        } else {
            appendEscape(out, c);
        }
    }
    out += '"';
}

std::string hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char b : bytes) {
        // Unsigned, because a negative char would index outside kDigits.
        const auto v = static_cast<std::uint8_t>(b);
        out += kDigits[v >> 4];
        out += kDigits[v & 15];
    }
    return out;
}

}  // namespace cli::json
