/*
 * Fills the cell grid and turns its glyphs, without colours, into UTF-8; text() joins the rows,
 * ending each with a newline.
 */
#include "tui/screen_buffer.hpp"

#include "text/cp437.hpp"
#include "tui/text.hpp"

namespace tui {

void ScreenBuffer::clear(Cell fill) {
    cells_.fill(fill);
}

std::string ScreenBuffer::line(int row) const {
    std::string out;
    for (int c = 0; c < kCols; ++c) text::appendUtf8(out, at(row, c).ch);
    return out;
}

std::string ScreenBuffer::text() const {
    std::string out;
    for (int r = 0; r < kRows; ++r) out += line(r) + "\n";
    return out;
}

}  // namespace tui
