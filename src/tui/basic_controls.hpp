// Labels, command buttons, check boxes and frames.
#pragma once

#include "tui/control.hpp"

namespace tui {

// Static text that is never a tab stop. Its access key serves the control that follows it, so the
// tab order decides which one that is.
class Label : public Control {
  public:
    Label(std::string name, Rect rect, int tabIndex, std::string caption,
          Encoding encoding = Encoding::Cp437)
        : Control(std::move(name), rect, tabIndex),
          caption_(std::move(caption)),
          encoding_(encoding) {}

    [[nodiscard]] const std::string& caption() const { return caption_; }
    // Replaces the text without raising an event. Views handed out by accessCaption point into
    // this string, so they must not be kept across the call.
    void setCaption(std::string_view caption) { caption_.assign(caption); }

    [[nodiscard]] std::string_view accessCaption() const override { return caption_; }
    void draw(Painter& p, Rect at, bool focused) const override;
    void accessKeyPressed() override;

  private:
    std::string caption_;
    // Goes to the painter with the caption; the other controls here draw theirs without naming an
    // encoding.
    Encoding encoding_;
};

// A command button that keeps no pressed state: each Enter, blank, mouse press or access key
// raises Click at once.
class Button : public Control {
  public:
    Button(std::string name, Rect rect, int tabIndex, std::string caption)
        : Control(std::move(name), rect, tabIndex), caption_(std::move(caption)) {}

    [[nodiscard]] const std::string& caption() const { return caption_; }
    [[nodiscard]] bool tabStop() const override { return true; }
    [[nodiscard]] std::string_view accessCaption() const override { return caption_; }
    void draw(Painter& p, Rect at, bool focused) const override;
    bool key(const Event& e) override;
    void mouse(const Event& e, int row, int col) override;
    // Clicks without looking at the focus, so the access key works from wherever the user is.
    void accessKeyPressed() override { click(); }
    // Public, so that other code can press the button without making up an event. Does nothing
    // when no handler is set.
    void click() { raise(onClick); }

  private:
    std::string caption_;
};

// An on/off box whose state is an int. User input goes through toggle, which raises Click; the
// program sets the state through setValue.
class CheckBox : public Control {
  public:
    CheckBox(std::string name, Rect rect, int tabIndex, std::string caption, int value)
        : Control(std::move(name), rect, tabIndex), caption_(std::move(caption)), value_(value) {}

    [[nodiscard]] int value() const { return value_; }
    // Raises no Click, so a Click handler may call it without calling itself again. The number is
    // stored as given.
    void setValue(int v) { value_ = v; }
    [[nodiscard]] bool tabStop() const override { return true; }
    [[nodiscard]] std::string_view accessCaption() const override { return caption_; }
    void draw(Painter& p, Rect at, bool focused) const override;
    bool key(const Event& e) override;
    void mouse(const Event& e, int row, int col) override;
    void accessKeyPressed() override { toggle(); }

  private:
    void toggle();

    std::string caption_;
    // 1 is checked; anything else is drawn as unchecked.
    int value_;
};

// A titled box that holds other controls; its access key moves on to the first of them.
class Frame : public Control {
  public:
    Frame(std::string name, Rect rect, int tabIndex, std::string caption)
        : Control(std::move(name), rect, tabIndex), caption_(std::move(caption)) {}

    [[nodiscard]] std::string_view accessCaption() const override { return caption_; }
    void draw(Painter& p, Rect at, bool focused) const override;
    void accessKeyPressed() override;

  private:
    std::string caption_;
};

}  // namespace tui
