// A form's menu bar: titles with drop-down items, separators, and titles without items that
// run as soon as they are chosen. While open it takes every event of its form's modal loop.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tui/event.hpp"
#include "tui/painter.hpp"

namespace tui {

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

    // Draws the bar on one row from `col`, `width` cells wide, the open title selected.
    void draw(Painter& p, int row, int col, int width) const;
    // Draws the open title's drop-down, over everything else.
    void drawDropDown(Painter& p) const;
    // The column of title `i` when the bar starts at `col`, and the title under a column.
    [[nodiscard]] int titleColumn(int i, int col) const;
    [[nodiscard]] int titleAt(int column, int col) const;
    // The title whose access key is `key` (upper case), or -1.
    [[nodiscard]] int titleForKey(char key) const;

    // Opens the menu at title `index`; `row`/`col` place the bar on the screen. A title without
    // items is chosen at once: the menu stays closed and its Click is returned.
    [[nodiscard]] std::function<void()> open(int index, int row, int col);
    [[nodiscard]] bool isOpen() const { return open_ >= 0; }
    // An event while the menu is open. When the event closes the menu with a choice, the
    // choice is returned, to be run after the menu has closed.
    [[nodiscard]] std::function<void()> handle(const Event& e);

  private:
    void openTitle(int index);
    std::function<void()> close(std::function<void()> chosen = {});

    int open_ = -1;  // the open title, -1 when closed
    int item_ = -1;  // the highlighted item of its drop-down
    int row_ = 0;
    int col_ = 0;
};

}  // namespace tui
