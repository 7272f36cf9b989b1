/*
 * Turns shapes and text into cells of the screen buffer. Drawing of characters ends in put(),
 * which drops what lies outside the clip rectangle or the screen, so callers may pass positions
 * beyond either. The two caption helpers at the end follow the same "&" rules as
 * Painter::caption(), which keeps measured widths and access keys in line with what is drawn.
 */
#include "tui/painter.hpp"

#include <cctype>

namespace tui {

void Painter::put(int row, int col, char32_t ch, Attr attr) {
    if (!clip_.contains(row, col) || !ScreenBuffer::inside(row, col)) return;
    buf_.at(row, col) = Cell{ch, attr};
}

void Painter::fill(Rect area, char32_t ch, Attr attr) {
    for (int r = area.row; r < area.row + area.height; ++r)
        for (int c = area.col; c < area.col + area.width; ++c) put(r, c, ch, attr);
}

int Painter::glyphs(int row, int col, std::u32string_view text, Attr attr, int maxWidth) {
    int n = 0;
    for (char32_t g : text) {
        if (maxWidth >= 0 && n >= maxWidth) break;
        // Clipped characters still advance the column, so text that begins left of the clip keeps
        // its alignment.
        put(row, col + n, g, attr);
        ++n;
    }
    return n;
}

int Painter::text(int row, int col, std::string_view text, Attr attr, int maxWidth,
                  Encoding encoding) {
    // The qualification is needed because the member glyphs() hides the free function of that
    // name.
    return glyphs(row, col, tui::glyphs(text, encoding), attr, maxWidth);
}

// "&Save && Exit" shows as "Save & Exit" with only the S in keyAttr. Just the first marked letter
// is coloured, a lone "&" at the end is drawn as it is, and maxWidth counts the cells drawn, not
// the marks.
void Painter::caption(int row, int col, std::string_view caption, Attr attr, Attr keyAttr,
                      int maxWidth, Encoding encoding) {
    const std::u32string g = tui::glyphs(caption, encoding);
    int n = 0;
    bool keyDone = false;
    for (std::size_t i = 0; i < g.size(); ++i) {
        if (maxWidth >= 0 && n >= maxWidth) break;
        Attr a = attr;
        if (g[i] == U'&' && i + 1 < g.size()) {
            ++i;
            if (g[i] != U'&' && !keyDone) {
                a = keyAttr;
                keyDone = true;
            }
        }
        put(row, col + n, g[i], a);
        ++n;
    }
}

void Painter::box(Rect a, Attr attr, Line line) {
    // Anything smaller has no room for four separate corners.
    if (a.height < 2 || a.width < 2) return;
    const bool d = line == Line::Double;
    // The glyph codes above 0x7F are negative where char is signed, so they go through uint8_t.
    const auto g = [](char c) { return cp437Glyph(static_cast<std::uint8_t>(c)); };
    const int bottom = a.row + a.height - 1;
    const int right = a.col + a.width - 1;
    for (int c = a.col + 1; c < right; ++c) {
        put(a.row, c, g(d ? glyph::kDHLine : glyph::kHLine), attr);
        put(bottom, c, g(d ? glyph::kDHLine : glyph::kHLine), attr);
    }
    for (int r = a.row + 1; r < bottom; ++r) {
        put(r, a.col, g(d ? glyph::kDVLine : glyph::kVLine), attr);
        put(r, right, g(d ? glyph::kDVLine : glyph::kVLine), attr);
    }
    put(a.row, a.col, g(d ? glyph::kDTopLeft : glyph::kTopLeft), attr);
    put(a.row, right, g(d ? glyph::kDTopRight : glyph::kTopRight), attr);
    put(bottom, a.col, g(d ? glyph::kDBottomLeft : glyph::kBottomLeft), attr);
    put(bottom, right, g(d ? glyph::kDBottomRight : glyph::kBottomRight), attr);
}

// Checks the screen but not the clip rectangle; the last call decides where the cursor ends up.
void Painter::cursor(int row, int col) {
    buf_.cursorRow = row;
    buf_.cursorCol = col;
    buf_.cursorVisible = ScreenBuffer::inside(row, col);
}

std::string visibleCaption(std::string_view caption) {
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // Drops the "&" and keeps whatever follows, so "&&" leaves one "&".
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        out += caption[i];
    }
    return out;
}

char accessKeyOf(std::string_view caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        // Steps over the whole pair, so that its second "&" is not taken for a mark: "R&&D &Now"
        // gives N.
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
    }
    return 0;
}

}  // namespace tui
