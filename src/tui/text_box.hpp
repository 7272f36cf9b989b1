// A one-line text field; three rows high it draws a border around the line.
#pragma once

#include <string>

#include "tui/control.hpp"

namespace tui {

class TextBox : public Control {
  public:
    TextBox(std::string name, Rect rect, int tabIndex, const std::string& text = {});

    // The text as UTF-8. Setting it raises Change, as typing does.
    [[nodiscard]] std::string text() const;
    void setText(std::string_view text);

    [[nodiscard]] bool tabStop() const override { return true; }
    [[nodiscard]] bool takesLetters() const override { return true; }
    void draw(Painter& p, Rect at, bool focused) const override;
    bool key(const Event& e) override;
    void mouse(const Event& e, int row, int col) override;
    void focusChanged(bool focused) override;

  private:
    [[nodiscard]] Rect line(Rect at) const;
    void edited();

    std::u32string text_;
    std::size_t cursor_ = 0;
    mutable std::size_t scroll_ = 0;
};

}  // namespace tui
