/*
 * Runs forms as modal loops and draws them through the backend. runModal() pushes a form on the
 * stack, then alternates present() with a wait for an event until the form is hidden. present()
 * rebuilds the whole buffer from the stack, bottom form first, so later forms paint over earlier
 * ones.
 */
#include "tui/screen.hpp"

namespace tui {
namespace {

Attr paletteAttr(int fg, int bg) {
    return Attr{static_cast<Color>(fg & 15), static_cast<Color>(bg & 15)};
}

}  // namespace

Screen::Screen(Backend& backend) : backend_(backend) {
    for (int i = 0; i < 16; ++i) displaySettings[static_cast<std::size_t>(i)] = i;
    displaySettings[16] = 0;
    displaySettings[17] = 15;
}

void Screen::runModal(Form& form) {
    // The destructor takes the form off the stack even when a handler throws, so compose() never
    // meets a stale pointer.
    struct Guard {
        std::vector<Form*>& stack;
        Form& form;
        ~Guard() {
            std::erase(stack, &form);
            form.visible = false;
        }
    } guard{stack_, form};
    form.visible = true;
    stack_.push_back(&form);
    if (!form.focused()) form.focusNext(1);
    while (form.visible) {
        present();
        const Event e = backend_.wait();
        if (e.type == Event::Type::Resize) continue;
        form.handle(e, *this);
    }
}

void Screen::compose() {
    buffer_.clear(Cell{U' ', Attr{Color::LightGray, Color::Black}});
    buffer_.cursorVisible = false;
    Painter p(buffer_, Rect{0, 0, ScreenBuffer::kRows, ScreenBuffer::kCols});
    const Attr activeTitle = paletteAttr(displaySettings[17], displaySettings[16]);
    for (const Form* f : stack_) f->draw(p, f == stack_.back(), activeTitle);
}

void Screen::present() {
    compose();
    if (insertMode_ != insertShown_) {
        insertShown_ = insertMode_;
        backend_.setInsertCursor(insertShown_);
    }
    backend_.present(buffer_);
    lastPresent_ = std::chrono::steady_clock::now();
}

void Screen::update() {
    const auto now = std::chrono::steady_clock::now();
    // A call within 16 ms is dropped, not postponed; its change shows at the next present().
    if (now - lastPresent_ < std::chrono::milliseconds(16)) return;
    present();
}

void Screen::suspendWhile(const std::function<void()>& run) {
    backend_.suspend();
    struct Resume {
        Screen& s;
        ~Resume() {
            s.backend_.resume();
            // present() sends the cursor state only when it changes, so it is sent again here.
            s.backend_.setInsertCursor(s.insertShown_);
            s.present();
        }
    } resume{*this};
    run();
}

}  // namespace tui
