/*
 * Runs one window of the text interface: it keeps the focus, paints the frame and the controls,
 * and hands each event to whoever should get it. handle() is the entry point: an open menu takes
 * the event first, then mouse events go by position and keys by an order of precedence. Tab order
 * and screen rectangles are worked out afresh on every call, so changes to tabIndex or rect take
 * effect at once. Control rectangles are relative to the form's interior or to their container,
 * and both painting and hit testing go through screenRect(), which keeps them in agreement.
 */
#include "tui/form.hpp"

#include <algorithm>
#include <cctype>

#include "tui/basic_controls.hpp"

namespace tui {
namespace {

// The four-iterator form of std::equal returns false when the lengths differ. The casts are needed
// because std::tolower is undefined for negative char values.
bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Gives 0 for anything beyond ASCII, which accessKey() and MenuBar::titleForKey() both treat as no
// key.
char upper(char32_t c) {
    return c < 0x80 ? static_cast<char>(std::toupper(static_cast<int>(c))) : 0;
}

constexpr int kControlBoxCol = 1;  // "[≡]" starts one cell in from the left edge

}  // namespace

// The first control added wins when names differ only in case. get() dereferences the result, so
// it must be given a name that exists.
Control* Form::find(std::string_view name) const {
    for (const auto& c : controls_)
        if (sameName(c->name(), name)) return c.get();
    return nullptr;
}

// Holds controls that are not tab stops too, because labels need a place in the order for
// focusAfter(). The stable sort leaves controls with equal tabIndex in the order they were added.
std::vector<Control*> Form::tabOrder() const {
    std::vector<Control*> order;
    for (const auto& c : controls_) order.push_back(c.get());
    std::stable_sort(order.begin(), order.end(),
                     [](const Control* a, const Control* b) { return a->tabIndex < b->tabIndex; });
    return order;
}

// Passing nullptr clears the focus. focus_ changes before either callback, so focused() already
// gives the new control while the old one is being told.
void Form::setFocus(Control* control) {
    if (control == focus_) return;
    Control* old = focus_;
    focus_ = control;
    if (old) old->focusChanged(false);
    if (focus_) focus_->focusChanged(true);
}

void Form::focusNext(int direction) {
    std::vector<Control*> stops;
    for (Control* c : tabOrder())
        if (c->tabStop()) stops.push_back(c);
    if (stops.empty()) return;
    const auto it = std::find(stops.begin(), stops.end(), focus_);
    const int n = static_cast<int>(stops.size());
    // Without a current stop the start is chosen so that the step lands on an end: -1 + 1 gives
    // the first stop, 0 - 1 wraps to the last.
    int i = it == stops.end() ? (direction > 0 ? -1 : 0) : static_cast<int>(it - stops.begin());
    // Adding n keeps the remainder from being negative: with three stops, going back from 0 gives
    // (-1 % 3 + 3) % 3 = 2.
    i = ((i + direction) % n + n) % n;
    setFocus(stops[static_cast<std::size_t>(i)]);
}

void Form::focusAfter(const Control* control) {
    const std::vector<Control*> order = tabOrder();
    const auto it = std::find(order.begin(), order.end(), control);
    if (it == order.end()) return;
    const std::size_t start = static_cast<std::size_t>(it - order.begin());
    // Wraps past the end, and tries the control itself last, at k == order.size().
    for (std::size_t k = 1; k <= order.size(); ++k) {
        Control* c = order[(start + k) % order.size()];
        if (c->tabStop()) {
            setFocus(c);
            return;
        }
    }
}

// The area inside the frame and below the menu bar. A form at row 2 with height 10 and a menu bar
// has its interior at row 4 with 2 + 10 - 1 - 4 = 7 rows, ending just above the border on row 11.
Rect Form::interior() const {
    const int top = rect.row + 1 + (menuBar ? 1 : 0);
    return Rect{top, rect.col + 1, rect.row + rect.height - 1 - top, rect.width - 2};
}

// Recurses outward through the containers, going one cell in at each for its border. The chain of
// containers must therefore end and never loop.
Rect Form::screenRect(const Control& control) const {
    Rect origin = interior();
    if (control.container) {
        const Rect outer = screenRect(*control.container);
        origin = Rect{outer.row + 1, outer.col + 1, outer.height - 2, outer.width - 2};
    }
    return Rect{origin.row + control.rect.row, origin.col + control.rect.col, control.rect.height,
                control.rect.width};
}

void Form::draw(Painter& p, bool active, Attr activeTitle) const {
    p.fill(rect, U' ', kNormal);
    // Frame: the title bar is the top line; single lines round the rest.
    const Attr title = active ? activeTitle : kNormal;
    p.fill(Rect{rect.row, rect.col, 1, rect.width}, U' ', title);
    if (controlBox) p.text(rect.row, rect.col + kControlBoxCol, "[\xF0]", title);
    if (minMaxButtons) p.text(rect.row, rect.col + rect.width - 4, "\x19\x18", title);
    const std::u32string cap = glyphs(caption, Encoding::Utf8);
    // Holds back 12 cells of the title bar for the control box and the arrows. In a form 40 wide a
    // caption of 10 fits the room of 28 and starts at offset (40 - 10) / 2 = 15.
    const int room = rect.width - 12;
    const int len = std::min(static_cast<int>(cap.size()), room);
    p.glyphs(rect.row, rect.col + (rect.width - len) / 2, cap, title, len);
    const Rect body{rect.row, rect.col, rect.height, rect.width};
    const int bottom = body.row + body.height - 1;
    for (int r = body.row + 1; r < bottom; ++r) {
        p.put(r, body.col, cp437Glyph(static_cast<std::uint8_t>(glyph::kVLine)), kNormal);
        p.put(r, body.col + body.width - 1, cp437Glyph(static_cast<std::uint8_t>(glyph::kVLine)),
              kNormal);
    }
    for (int c = body.col + 1; c < body.col + body.width - 1; ++c)
        p.put(bottom, c, cp437Glyph(static_cast<std::uint8_t>(glyph::kHLine)), kNormal);
    p.put(bottom, body.col, cp437Glyph(static_cast<std::uint8_t>(glyph::kBottomLeft)), kNormal);
    p.put(bottom, body.col + body.width - 1,
          cp437Glyph(static_cast<std::uint8_t>(glyph::kBottomRight)), kNormal);
    if (menuBar) menuBar->draw(p, rect.row + 1, rect.col + 1, rect.width - 2);

    // Containers first, so that what they hold is drawn on top of them.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : controls_) {
            const bool isContainer = dynamic_cast<const Frame*>(c.get()) != nullptr;
            // Pass 0 takes the frames and pass 1 the rest. Within a pass the order is that of
            // adding, so an inner frame has to be added after the one around it.
            if (isContainer != (pass == 0)) continue;
            c->draw(p, screenRect(*c), active && c.get() == focus_);
        }
    }
    // Overlays wait until every control is painted because they may cover neighbours; the menu's
    // drop-down goes over even those.
    if (focus_ && focus_->hasOverlay()) focus_->drawOverlay(p, screenRect(*focus_));
    if (menuBar) menuBar->drawDropDown(p);
}

// The menu returns a handler only for a title without items; otherwise it stays open and run()
// gets an empty function.
void Form::openMenu(int title) {
    run(menuBar->open(title, rect.row + 1, rect.col + 1));
}

void Form::run(const std::function<void()>& chosen) {
    // Calling an empty std::function would throw, and most menu events return one.
    if (chosen) chosen();
}

void Form::close() {
    if (cancelButton)
        cancelButton->click();
    else if (onClose)
        onClose();
}

bool Form::accessKey(char key) {
    // 0 stands for no access key, so it must not be matched against controls.
    if (key == 0) return false;
    const std::vector<Control*> order = tabOrder();
    std::vector<Control*> owners;
    for (Control* c : order)
        if (c->accessKey() == key) owners.push_back(c);
    if (owners.empty()) return false;
    if (owners.size() == 1) {
        Control* c = owners.front();
        if (c->tabStop()) setFocus(c);
        c->accessKeyPressed();
        return true;
    }
    // A letter that several controls share only moves the focus, to the next of them after
    // the focused control in tab order, so that pressing it again alternates between them.
    const auto at = std::find(order.begin(), order.end(), focus_);
    // Without a focus the search starts from the last place, so that k = 1 looks at the first
    // control. With owners at places 1 and 3 and the focus on 1, the search tries 2 and then 3;
    // the next press goes from 3 round to 1.
    const std::size_t start =
        at == order.end() ? order.size() - 1 : static_cast<std::size_t>(at - order.begin());
    for (std::size_t k = 1; k <= order.size(); ++k) {
        Control* c = order[(start + k) % order.size()];
        if (c->accessKey() != key) continue;
        // The focus is on the control a label or frame leads to: that counts as being there.
        if (!c->tabStop()) {
            focusAfter(c);
        } else {
            setFocus(c);
        }
        return true;
    }
    return false;
}

void Form::handle(const Event& e, Screen& screen) {
    // Stored before anything is dispatched, so that handlers run by this event can use screen().
    screen_ = &screen;
    // An open menu takes every event until it closes; its choice runs after that.
    if (menuBar && menuBar->isOpen()) {
        run(menuBar->handle(e));
        return;
    }
    if (e.type == Event::Type::Mouse) {
        handleMouse(e);
        return;
    }
    if (e.type == Event::Type::Key) handleKey(e);
}

// The order of the tests is the precedence: open overlay, Alt letters, F10, Tab, the focused
// control, then the form's own defaults. Returns whether the key was used.
bool Form::handleKey(const Event& e) {
    if (focus_ && focus_->hasOverlay()) {
        // A refused key carries on below and may be offered to the same control again.
        if (focus_->key(e)) return true;
    }
    if (e.key == Key::Char && e.alt) {
        const char k = upper(e.ch);
        // Menu titles come before controls that have the same letter.
        if (menuBar) {
            const int t = menuBar->titleForKey(k);
            if (t >= 0) {
                openMenu(t);
                return true;
            }
        }
        return accessKey(k);
    }
    if (e.key == Key::F10 && menuBar) {
        openMenu(0);
        return true;
    }
    if (e.key == Key::Tab || e.key == Key::BackTab) {
        focusNext(e.key == Key::Tab ? 1 : -1);
        return true;
    }
    if (focus_ && focus_->key(e)) return true;
    switch (e.key) {
        case Key::Enter:
            // Reached only when the focused control declined Enter; a ListBox keeps it for itself.
            if (defaultButton) defaultButton->click();
            return true;
        case Key::Escape:
            close();
            return true;
        case Key::Up:
        case Key::Left:
            focusNext(-1);
            return true;
        case Key::Down:
        case Key::Right:
            focusNext(1);
            return true;
        case Key::Char:
            // Letters work without Alt unless the focused control wants them for typing or
            // searching.
            if (!focus_ || !focus_->takesLetters()) return accessKey(upper(e.ch));
            return false;
        default:
            return false;
    }
}

void Form::handleMouse(const Event& e) {
    if (!rect.contains(e.row, e.col)) return;
    if (e.row == rect.row) {
        const int c = e.col - rect.col;
        // The box is three cells wide: in a form at column 10 it covers columns 11 to 13.
        if (controlBox && c >= kControlBoxCol && c < kControlBoxCol + 3) close();
        return;
    }
    if (menuBar && e.row == rect.row + 1) {
        // The bar starts at rect.col + 1 here, in draw() and in openMenu(); the three must agree
        // or clicks would pick the wrong title.
        const int t = menuBar->titleAt(e.col, rect.col + 1);
        if (t >= 0) openMenu(t);
        return;
    }
    // Tested before the controls, since an overlay can lie over others. Positions are passed
    // relative to the control, so they may fall outside its own rectangle.
    if (focus_ && focus_->hasOverlay()) {
        const Rect at = screenRect(*focus_);
        if (focus_->overlayRect(at).contains(e.row, e.col) || at.contains(e.row, e.col)) {
            focus_->mouse(e, e.row - at.row, e.col - at.col);
            return;
        }
        focus_->focusChanged(false);  // a click elsewhere closes the drop-down
    }
    // What a frame holds lies on top of the frame.
    Control* hit = nullptr;
    for (const auto& c : controls_) {
        if (!screenRect(*c).contains(e.row, e.col)) continue;
        // A frame gives way to any later match, while the first control that is not a frame is
        // kept.
        if (!hit || dynamic_cast<Frame*>(hit)) hit = c.get();
    }
    if (!hit) return;
    if (hit->tabStop()) setFocus(hit);
    const Rect at = screenRect(*hit);
    hit->mouse(e, e.row - at.row, e.col - at.col);
}

}  // namespace tui
