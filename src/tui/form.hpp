// A form: a framed window with a title bar, an optional menu bar, and controls in tab order.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tui/control.hpp"
#include "tui/menu.hpp"

namespace tui {

class Button;
class Screen;

class Form {
  public:
    Form(std::string name, std::string caption, Rect rect)
        : rect(rect), caption(std::move(caption)), name_(std::move(name)) {}
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    template <typename T, typename... Args>
    T& add(Args&&... args) {
        auto control = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *control;
        ref.form = this;
        controls_.push_back(std::move(control));
        return ref;
    }

    [[nodiscard]] const std::string& name() const { return name_; }
    // A control by name, without regard to case; nullptr when there is none.
    [[nodiscard]] Control* find(std::string_view name) const;
    template <typename T>
    T& get(std::string_view name) const {
        return dynamic_cast<T&>(*find(name));
    }

    // Focus.
    [[nodiscard]] Control* focused() const { return focus_; }
    void setFocus(Control* control);
    void focusNext(int direction);
    // Moves the focus to the first tab stop after `control` in tab order (a label's access key).
    void focusAfter(const Control* control);

    // Screen rectangles.
    [[nodiscard]] Rect interior() const;
    [[nodiscard]] Rect screenRect(const Control& control) const;

    void draw(Painter& p, bool active, Attr activeTitle) const;
    // An event from the screen that shows the form.
    void handle(const Event& e, Screen& screen);

    // The screen that last gave the form an event (null before the first).
    [[nodiscard]] Screen* screen() const { return screen_; }

    Rect rect;
    std::string caption;
    std::optional<MenuBar> menuBar;
    bool controlBox = true;
    bool minMaxButtons = true;
    Button* defaultButton = nullptr;
    Button* cancelButton = nullptr;
    // Esc or the control box when the form has no cancel button.
    std::function<void()> onClose;
    bool visible = false;

    void hide() { visible = false; }

  private:
    std::vector<Control*> tabOrder() const;
    bool handleKey(const Event& e);
    void handleMouse(const Event& e);
    void openMenu(int title);
    static void run(const std::function<void()>& chosen);
    bool accessKey(char key);
    // Esc and the control box alike: the cancel button when there is one, else onClose.
    void close();

    std::vector<std::unique_ptr<Control>> controls_;
    Control* focus_ = nullptr;
    std::string name_;
    Screen* screen_ = nullptr;
};

}  // namespace tui
