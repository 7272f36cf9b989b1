// A bordered, scrolling list of names with one highlighted entry; the base of the directory,
// file and drive lists.
#pragma once

#include <string>
#include <vector>

#include "tui/control.hpp"

namespace tui {

class ListBox : public Control {
  public:
    using Control::Control;

    [[nodiscard]] int listCount() const { return static_cast<int>(items_.size()); }
    [[nodiscard]] int listIndex() const { return index_; }
    // The entries as shown.
    [[nodiscard]] const std::vector<std::string>& items() const { return items_; }
    void setListIndex(int index);

    [[nodiscard]] bool tabStop() const override { return true; }
    [[nodiscard]] bool takesLetters() const override { return true; }
    void draw(Painter& p, Rect at, bool focused) const override;
    bool key(const Event& e) override;
    void mouse(const Event& e, int row, int col) override;

  protected:
    // Replaces the entries; `index` is the one highlighted (-1: none).
    void setItems(std::vector<std::string> display, int index);
    [[nodiscard]] int visibleRows() const { return std::max(1, rect.height - 2); }
    // A double click or Enter on the highlighted entry.
    virtual void activated() {}

  private:
    void scrollToIndex();

    std::vector<std::string> items_;  // UTF-8, as shown
    int index_ = -1;
    int top_ = 0;
};

}  // namespace tui
