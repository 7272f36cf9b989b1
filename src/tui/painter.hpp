// Draws into a ScreenBuffer through a clip rectangle. Coordinates are screen cells.
#pragma once

#include <string_view>

#include "tui/screen_buffer.hpp"
#include "tui/text.hpp"

namespace tui {

// CP437 codes of the line-drawing characters the toolkit uses.
namespace glyph {
inline constexpr char kHLine = '\xC4', kVLine = '\xB3';
inline constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0',
                      kBottomRight = '\xD9';
inline constexpr char kDHLine = '\xCD', kDVLine = '\xBA';
inline constexpr char kDTopLeft = '\xC9', kDTopRight = '\xBB', kDBottomLeft = '\xC8',
                      kDBottomRight = '\xBC';
inline constexpr char kTeeLeft = '\xC3', kTeeRight = '\xB4';
inline constexpr char kArrowUp = '\x18', kArrowDown = '\x19', kShade = '\xB1', kBlock = '\xFE';
}  // namespace glyph

enum class Line { Single, Double };

class Painter {
  public:
    Painter(ScreenBuffer& buffer, Rect clip) : buf_(buffer), clip_(clip) {}

    void put(int row, int col, char32_t ch, Attr attr);
    void fill(Rect area, char32_t ch, Attr attr);
    // Writes text from (row, col), at most `maxWidth` cells (-1: to the clip edge). Returns the
    // number of cells written.
    int text(int row, int col, std::string_view text, Attr attr, int maxWidth = -1,
             Encoding encoding = Encoding::Cp437);
    int glyphs(int row, int col, std::u32string_view glyphs, Attr attr, int maxWidth = -1);
    // A caption with "&" before its access key: the key is drawn in `keyAttr`, "&&" is a "&".
    void caption(int row, int col, std::string_view caption, Attr attr, Attr keyAttr,
                 int maxWidth = -1, Encoding encoding = Encoding::Cp437);
    void box(Rect area, Attr attr, Line line = Line::Single);
    void cursor(int row, int col);

    [[nodiscard]] ScreenBuffer& buffer() { return buf_; }

  private:
    ScreenBuffer& buf_;
    Rect clip_;
};

// The visible text of a caption ("&Play" -> "Play") and its access key (upper case, 0 if none).
std::string visibleCaption(std::string_view caption);
char accessKeyOf(std::string_view caption);

}  // namespace tui
