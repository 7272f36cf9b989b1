// Parts of a screen buffer for control tests: the glyphs of a region as text, and its colours as
// a map with one letter per attribute and a legend, so that golden files show focus, selection
// and access keys.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tui/control.hpp"
#include "tui/painter.hpp"
#include "tui/screen_buffer.hpp"

namespace testing_support {

// Rows of the region, each as UTF-8.
inline std::vector<std::string> regionRows(const tui::ScreenBuffer& b, tui::Rect r) {
    std::vector<std::string> rows;
    for (int y = r.row; y < r.row + r.height; ++y) {
        std::u32string line;
        for (int x = r.col; x < r.col + r.width; ++x) line += b.at(y, x).ch;
        rows.push_back(tui::toUtf8(line));
    }
    return rows;
}

inline std::string colorName(tui::Color c) {
    static const std::array<const char*, 16> kNames = {
        "Black",    "Blue",         "Green",    "Cyan",      "Red",        "Magenta",
        "Brown",    "LightGray",    "DarkGray", "LightBlue", "LightGreen", "LightCyan",
        "LightRed", "LightMagenta", "Yellow",   "White"};
    return kNames[static_cast<std::size_t>(c)];
}

// The region's glyphs, then its attributes: each distinct attribute gets the next letter from
// "a" in the order it first appears (row by row), and a legend line names each letter; last,
// the cursor when it lies in the region (where the focused text box or list shows its focus).
inline std::string regionSnapshot(const tui::ScreenBuffer& b, tui::Rect r) {
    std::string out;
    for (const std::string& row : regionRows(b, r)) out += row + "\n";
    std::vector<tui::Attr> seen;
    std::string map;
    for (int y = r.row; y < r.row + r.height; ++y) {
        for (int x = r.col; x < r.col + r.width; ++x) {
            const tui::Attr a = b.at(y, x).attr;
            std::size_t i = 0;
            while (i < seen.size() && !(seen[i] == a)) ++i;
            if (i == seen.size()) seen.push_back(a);
            map += static_cast<char>('a' + i);
        }
        map += "\n";
    }
    out += map;
    for (std::size_t i = 0; i < seen.size(); ++i)
        out += std::string(1, static_cast<char>('a' + i)) + " = " + colorName(seen[i].fg) + " on " +
               colorName(seen[i].bg) + "\n";
    if (b.cursorVisible && r.contains(b.cursorRow, b.cursorCol))
        out += "cursor at row " + std::to_string(b.cursorRow - r.row) + ", column " +
               std::to_string(b.cursorCol - r.col) + "\n";
    return out;
}

// One control drawn at `at` on a blank buffer.
inline tui::ScreenBuffer drawn(const tui::Control& c, tui::Rect at, bool focused) {
    tui::ScreenBuffer b;
    tui::Painter p(b, tui::Rect{0, 0, tui::ScreenBuffer::kRows, tui::ScreenBuffer::kCols});
    c.draw(p, at, focused);
    if (c.hasOverlay()) c.drawOverlay(p, at);
    return b;
}

}  // namespace testing_support
