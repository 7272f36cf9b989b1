// The 80x25 character-cell screen: one glyph and one colour attribute per cell.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tui {

// The 16 colours of the text palette.
enum class Color : std::uint8_t {
    Black,
    Blue,
    Green,
    Cyan,
    Red,
    Magenta,
    Brown,
    LightGray,
    DarkGray,
    LightBlue,
    LightGreen,
    LightCyan,
    LightRed,
    LightMagenta,
    Yellow,
    White
};

struct Attr {
    Color fg = Color::Black;
    Color bg = Color::LightGray;
    friend bool operator==(const Attr&, const Attr&) = default;
};

struct Cell {
    char32_t ch = U' ';
    Attr attr{Color::LightGray, Color::Black};
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct Rect {
    int row = 0;
    int col = 0;
    int height = 0;
    int width = 0;
    [[nodiscard]] bool contains(int r, int c) const {
        return r >= row && r < row + height && c >= col && c < col + width;
    }
};

class ScreenBuffer {
  public:
    static constexpr int kRows = 25;
    static constexpr int kCols = 80;

    void clear(Cell fill = {});
    [[nodiscard]] Cell& at(int row, int col) { return cells_[index(row, col)]; }
    [[nodiscard]] const Cell& at(int row, int col) const { return cells_[index(row, col)]; }
    [[nodiscard]] static bool inside(int row, int col) {
        return row >= 0 && row < kRows && col >= 0 && col < kCols;
    }

    // The glyphs as 25 lines of UTF-8 text, trailing blanks kept: the test snapshots.
    [[nodiscard]] std::string text() const;
    [[nodiscard]] std::string line(int row) const;

    // The cursor the focused control asks for.
    int cursorRow = 0;
    int cursorCol = 0;
    bool cursorVisible = false;

    friend bool operator==(const ScreenBuffer&, const ScreenBuffer&) = default;

  private:
    static std::size_t index(int row, int col) {
        return static_cast<std::size_t>(row) * kCols + static_cast<std::size_t>(col);
    }

    std::array<Cell, static_cast<std::size_t>(kRows* kCols)> cells_{};
};

}  // namespace tui
