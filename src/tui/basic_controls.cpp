/*
 * Draws the simple controls and turns their input into state changes and Click events. Each draw
 * blanks its rectangle first, then lays the caption over it with the access key in its own colour.
 * Keys, mouse presses and access keys all end in Button::click or CheckBox::toggle, so a handler
 * runs the same way however it was reached. Labels and frames take no input themselves and ask the
 * form to move the focus past them.
 */
#include "tui/basic_controls.hpp"

#include "tui/form.hpp"

namespace tui {
namespace {

// Measures what visibleCaption leaves of the caption, not the stored bytes, because centring has
// to go by the cells on screen.
int visibleLength(std::string_view caption) {
    return static_cast<int>(glyphs(visibleCaption(caption), Encoding::Cp437).size());
}

}  // namespace

void Label::draw(Painter& p, Rect at, bool /*focused*/) const {
    p.fill(at, U' ', kNormal);
    p.caption(at.row, at.col, caption_, kNormal, kAccess, at.width, encoding_);
}

void Label::accessKeyPressed() {
    if (form) form->focusAfter(this);
}

void Button::draw(Painter& p, Rect at, bool focused) const {
    p.fill(at, U' ', kNormal);
    const int len = visibleLength(caption_);
    // The default button gives up its emphasis while another button has the focus, since Enter
    // then belongs to that one. With nothing focused the cast yields null and the default button
    // keeps it.
    const bool emphasis = focused || (form && form->defaultButton == this &&
                                      dynamic_cast<const Button*>(form->focused()) == nullptr);
    if (at.height >= 3) {
        p.box(at, kNormal, emphasis ? Line::Double : Line::Single);
        const int inner = at.width - 2;
        // A width of 12 and the caption "OK" give inner 10 and an offset of 4, so the text starts
        // at at.col + 5. A caption wider than inner starts right inside the border.
        const int col = at.col + 1 + std::max(0, (inner - len) / 2);
        p.caption(at.row + at.height / 2, col, caption_, kNormal, kAccess, inner);
        return;
    }
    p.put(at.row, at.col, emphasis ? U'\u25BA' : U'<', kNormal);
    p.put(at.row, at.col + at.width - 1, emphasis ? U'\u25C4' : U'>', kNormal);
    const int inner = at.width - 2;
    p.caption(at.row, at.col + 1 + std::max(0, (inner - len) / 2), caption_, kNormal, kAccess,
              inner);
}

bool Button::key(const Event& e) {
    if (e.key == Key::Enter || (e.key == Key::Char && e.ch == U' ' && !e.alt)) {
        click();
        return true;
    }
    return false;
}

void Button::mouse(const Event& e, int /*row*/, int /*col*/) {
    if (e.mouse == MouseAction::Press || e.mouse == MouseAction::DoubleClick) click();
}

void CheckBox::draw(Painter& p, Rect at, bool focused) const {
    p.fill(at, U' ', kNormal);
    const Attr box = focused ? kSelected : kNormal;
    p.put(at.row, at.col, U'[', box);
    // Only 1 counts as checked; a box holding another number is drawn blank, and toggle takes it
    // to 1.
    p.put(at.row, at.col + 1, value_ == 1 ? U'X' : U' ', box);
    p.put(at.row, at.col + 2, U']', box);
    p.caption(at.row, at.col + 4, caption_, kNormal, kAccess, at.width - 4);
    if (focused) p.cursor(at.row, at.col + 1);
}

void CheckBox::toggle() {
    // The value changes before Click is raised, so the handler already reads the new state.
    value_ = value_ == 1 ? 0 : 1;
    raise(onClick);
}

bool CheckBox::key(const Event& e) {
    if (e.key == Key::Char && e.ch == U' ' && !e.alt) {
        toggle();
        return true;
    }
    return false;
}

void CheckBox::mouse(const Event& e, int /*row*/, int /*col*/) {
    if (e.mouse == MouseAction::Press) toggle();
}

void Frame::draw(Painter& p, Rect at, bool /*focused*/) const {
    p.fill(at, U' ', kNormal);
    p.box(at, kNormal);
    // An untitled frame keeps its top border unbroken.
    if (caption_.empty()) return;
    p.put(at.row, at.col + 1, U' ', kNormal);
    p.caption(at.row, at.col + 2, caption_, kNormal, kAccess, at.width - 4);
    p.put(at.row, at.col + 2 + visibleLength(caption_), U' ', kNormal);
}

void Frame::accessKeyPressed() {
    if (form) form->focusAfter(this);
}

}  // namespace tui
