// The base of every control: a name, a place on its form, a tab index, and the events the
// program can handle (Click, DblClick, Change, KeyPress).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "tui/event.hpp"
#include "tui/painter.hpp"

namespace tui {

class Form;

// Colours every control draws with: black on light grey, access keys bright white.
inline constexpr Attr kNormal{Color::Black, Color::LightGray};
inline constexpr Attr kAccess{Color::White, Color::LightGray};
inline constexpr Attr kSelected{Color::LightGray, Color::Black};
inline constexpr Attr kSelectedAccess{Color::White, Color::Black};

class Control {
  public:
    Control(std::string name, Rect rect, int tabIndex)
        : rect(rect), tabIndex(tabIndex), name_(std::move(name)) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    [[nodiscard]] const std::string& name() const { return name_; }

    // Tab stops take the focus; labels and frames only pass their access key on.
    [[nodiscard]] virtual bool tabStop() const { return false; }
    // Text whose "&" letter is the access key, if any.
    [[nodiscard]] virtual std::string_view accessCaption() const { return {}; }
    [[nodiscard]] char accessKey() const { return accessKeyOf(accessCaption()); }
    // Controls that take plain letters as input (text boxes, lists) keep them from access keys.
    [[nodiscard]] virtual bool takesLetters() const { return false; }

    virtual void draw(Painter& p, Rect at, bool focused) const = 0;
    // Drawn after every control of the form (a dropped-down list).
    virtual void drawOverlay(Painter& /*p*/, Rect /*at*/) const {}
    [[nodiscard]] virtual bool hasOverlay() const { return false; }
    [[nodiscard]] virtual Rect overlayRect(Rect /*at*/) const { return {}; }

    // A key for the focused control; true when it was used.
    virtual bool key(const Event& /*e*/) { return false; }
    // A mouse event at (row, col) relative to the control's top-left cell.
    virtual void mouse(const Event& /*e*/, int /*row*/, int /*col*/) {}
    // The access key was pressed (after the focus moved here when this is a tab stop).
    virtual void accessKeyPressed() {}
    // The focus arrived or left.
    virtual void focusChanged(bool /*focused*/) {}

    Rect rect;  // within the container's interior
    int tabIndex = 0;
    Control* container = nullptr;  // the frame that holds it, or none
    Form* form = nullptr;

    std::function<void()> onClick;
    std::function<void()> onDblClick;
    std::function<void()> onChange;
    std::function<void(int&)> onKeyPress;

  protected:
    void raise(const std::function<void()>& event) const {
        if (event) event();
    }
    // Raises KeyPress for a typed character; returns the (possibly changed) code.
    int raiseKeyPress(int code) const {
        if (onKeyPress) onKeyPress(code);
        return code;
    }

  private:
    std::string name_;
};

}  // namespace tui
