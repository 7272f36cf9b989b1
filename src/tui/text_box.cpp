/*
 * Edits one line of text held as one glyph per cell, so the cursor, the scroll offset and screen
 * columns count in the same unit. key() and mouse() move the cursor or change the text and leave
 * scrolling alone; draw() then adjusts the scroll to bring the cursor into view. The invariant is
 * that the cursor stays between 0 and the text's length.
 */
#include "tui/text_box.hpp"

#include <algorithm>

#include "tui/form.hpp"
#include "tui/screen.hpp"

namespace tui {

TextBox::TextBox(std::string name, Rect rect, int tabIndex, const std::string& text)
    : Control(std::move(name), rect, tabIndex), text_(glyphs(text, Encoding::Utf8)) {}

std::string TextBox::text() const {
    return toUtf8(text_);
}

// Characters that do not fit one cell become "?" here, so text() may differ from what was passed
// in. Change is raised even for an equal text.
void TextBox::setText(std::string_view text) {
    text_ = glyphs(text, Encoding::Utf8);
    cursor_ = text_.size();
    scroll_ = 0;
    raise(onChange);
}

Rect TextBox::line(Rect at) const {
    if (at.height >= 3) return Rect{at.row + at.height / 2, at.col + 1, 1, at.width - 2};
    return Rect{at.row, at.col, 1, at.width};
}

void TextBox::draw(Painter& p, Rect at, bool focused) const {
    p.fill(at, U' ', kNormal);
    const bool bordered = at.height >= 3;
    if (bordered) p.box(at, kNormal);
    const Rect l = line(at);
    // Keep the cursor inside the visible part of the line.
    std::size_t scroll = std::min(scroll_, text_.size());
    const auto width = static_cast<std::size_t>(std::max(1, l.width - 1));
    if (cursor_ < scroll) scroll = cursor_;
    // Scrolls just far enough: in a borderless box 10 wide, width is 9, so cursor 12 with scroll 0
    // gives scroll 4 and screen column 8.
    if (cursor_ >= scroll + width) scroll = cursor_ - width + 1;
    scroll_ = scroll;
    const std::u32string_view shown = std::u32string_view(text_).substr(scroll);
    const int n = p.glyphs(l.row, l.col, shown, kNormal, l.width);
    if (!bordered)
        for (int c = n; c < l.width; ++c) p.put(l.row, l.col + c, U'_', kNormal);
    if (focused) p.cursor(l.row, l.col + static_cast<int>(cursor_ - scroll));
}

void TextBox::edited() {
    raise(onChange);
}

bool TextBox::key(const Event& e) {
    switch (e.key) {
        case Key::Left:
            if (cursor_ > 0) --cursor_;
            return true;
        case Key::Right:
            if (cursor_ < text_.size()) ++cursor_;
            return true;
        case Key::Home:
            cursor_ = 0;
            return true;
        case Key::End:
            cursor_ = text_.size();
            return true;
        case Key::Insert:
            // The keyboard's state, kept by the screen for every text box.
            if (Screen* s = form ? form->screen() : nullptr) s->setInsertMode(!s->insertMode());
            return true;
        case Key::Backspace:
            if (cursor_ == 0) return true;
            // The cursor steps back first, so it indexes the glyph to its left and ends where that
            // glyph was.
            text_.erase(--cursor_, 1);
            edited();
            return true;
        case Key::Delete:
            if (cursor_ >= text_.size()) return true;
            text_.erase(cursor_, 1);
            edited();
            return true;
        case Key::Char: {
            if (e.alt || e.ch < 0x20 || e.ch == 0x7F) return false;
            // Only ASCII goes through the key-press handler, which may substitute another code or
            // return 0 to swallow the key.
            int code = e.ch < 0x80 ? raiseKeyPress(static_cast<int>(e.ch)) : static_cast<int>(e.ch);
            if (code == 0) return true;
            const char32_t c = e.ch < 0x80 ? static_cast<char32_t>(code) : e.ch;
            const Screen* s = form ? form->screen() : nullptr;
            const bool overwrite = s && !s->insertMode();
            if (overwrite && cursor_ < text_.size())
                text_[cursor_] = c;
            else
                text_.insert(cursor_, 1, c);
            ++cursor_;
            edited();
            return true;
        }
        default:
            return false;
    }
}

void TextBox::mouse(const Event& /*e*/, int /*row*/, int col) {
    const int base = rect.height >= 3 ? 1 : 0;
    // Relies on the scroll left by the last draw(): bordered, with scroll 4, column 3 gives cursor
    // 6, or the text's end if that is nearer.
    cursor_ = std::min(text_.size(), scroll_ + static_cast<std::size_t>(std::max(0, col - base)));
}

void TextBox::focusChanged(bool focused) {
    if (focused) cursor_ = text_.size();
}

}  // namespace tui
