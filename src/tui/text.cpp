#include "tui/text.hpp"

#include "text/cp437.hpp"

namespace tui {
namespace {

// Characters that take no cell or change the layout of the characters around them: format
// characters (bidirectional controls such as U+202E, zero-width joiners, the byte-order mark,
// soft hyphen), line and paragraph separators, variation selectors and combining marks. Drawn
// as they are, they would knock a row out of line.
bool invisible(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kRanges[] = {
        {0x00AD, 0x00AD},   {0x0300, 0x036F},   {0x0600, 0x0605},   {0x061C, 0x061C},
        {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
        {0x1160, 0x11FF},   {0x180B, 0x180F},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},
        {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x206F},   {0x20D0, 0x20FF},
        {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
        {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}};
    for (const Range& r : kRanges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

// Characters a terminal draws in exactly one cell.
bool singleCell(char32_t c) {
    if (invisible(c)) return false;
    if (c >= 0x1100 && c <= 0x115F) return false;
    if (c >= 0x2E80 && c <= 0xA4CF) return false;
    if (c >= 0xAC00 && c <= 0xD7A3) return false;
    if (c >= 0xF900 && c <= 0xFAFF) return false;
    if (c >= 0xFE30 && c <= 0xFE4F) return false;
    if (c >= 0xFF00 && c <= 0xFF60) return false;
    if (c >= 0xFFE0 && c <= 0xFFE6) return false;
    if (c >= 0x1F300 && c <= 0x1FAFF) return false;
    if (c >= 0x20000) return false;  // wide ideographs, tags and private use
    return true;
}

}  // namespace

// The screen shows the NUL byte as a blank.
char32_t cp437Glyph(std::uint8_t byte) {
    return byte == 0 ? U' ' : text::cp437Char(byte);
}

std::u32string glyphs(std::string_view text, Encoding encoding) {
    std::u32string out;
    out.reserve(text.size());
    if (encoding == Encoding::Cp437) {
        for (char c : text) out.push_back(cp437Glyph(static_cast<std::uint8_t>(c)));
        return out;
    }
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        int len = b < 0x80           ? 1
                  : (b >> 5) == 0x6  ? 2
                  : (b >> 4) == 0xE  ? 3
                  : (b >> 3) == 0x1E ? 4
                                     : 0;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool valid = len > 0 && i + static_cast<std::size_t>(len) <= text.size();
        for (int k = 1; valid && k < len; ++k) {
            const auto cb = static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]);
            valid = (cb & 0xC0) == 0x80;
            c = (c << 6) | (cb & 0x3F);
        }
        if (valid && len > 1 && (c < 0x80 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF))
            valid = false;
        if (!valid) {
            out.push_back(cp437Glyph(b));
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            out.push_back(cp437Glyph(static_cast<std::uint8_t>(c)));
        } else if (c >= 0x80 && c < 0xA0) {
            out.push_back(U'?');  // C1 controls
        } else {
            out.push_back(singleCell(c) ? c : U'?');
        }
        i += static_cast<std::size_t>(len);
    }
    return out;
}

std::string toUtf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) ::text::appendUtf8(out, c);
    return out;
}

}  // namespace tui
