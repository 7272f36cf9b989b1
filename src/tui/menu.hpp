// A form's menu bar: titles with drop-down items, separators, and titles without items that
// run as soon as they are chosen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tui/painter.hpp"

namespace tui {

class Screen;

struct MenuItem {
    std::string name;
    std::string caption;  // "-" for a separator
    std::function<void()> onClick;
    [[nodiscard]] bool separator() const { return caption == "-"; }
};

struct MenuTitle {
    std::string name;
    std::string caption;
    std::vector<MenuItem> items;
    std::function<void()> onClick;  // for a title without items
};

class MenuBar {
  public:
    std::vector<MenuTitle> titles;

    // Draws the bar on one row from `col`, `width` cells wide; `highlight` is the title shown
    // selected (-1: none).
    void draw(Painter& p, int row, int col, int width, int highlight) const;
    // The column of title `i` when the bar starts at `col`, and the title under a column.
    [[nodiscard]] int titleColumn(int i, int col) const;
    [[nodiscard]] int titleAt(int column, int col) const;
    // The title whose access key is `key` (upper case), or -1.
    [[nodiscard]] int titleForKey(char key) const;

    // Runs the menu from title `index` until an item is chosen or the menu is left, then runs
    // the choice. `row`/`col` place the bar on the screen.
    void run(Screen& screen, int index, int row, int col) const;
};

}  // namespace tui
