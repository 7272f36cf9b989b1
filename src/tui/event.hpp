// Input events as the toolkit sees them, whatever terminal they came from.
#pragma once

#include <cstdint>

namespace tui {

// Char stands for typed characters, with the character itself in Event::ch; the other values say
// everything by themselves.
enum class Key {
    None,
    Char,
    Enter,
    Escape,
    Tab,
    BackTab,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    Backspace,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10
};

// There is no release or movement, so controls act on the press itself.
enum class MouseAction { Press, DoubleClick, WheelUp, WheelDown };

// `type` tells which fields count; the rest keep their defaults.
struct Event {
    enum class Type { Key, Mouse, Resize } type = Type::Key;
    Key key = Key::None;
    char32_t ch = 0;   // for Key::Char
    bool alt = false;  // Alt (ESC prefix) held
    MouseAction mouse = MouseAction::Press;
    int row = 0;
    int col = 0;

    // These helpers fill the fields by position, so type, key and ch must stay the first three, in
    // this order.
    static Event of(Key k) { return Event{Type::Key, k}; }
    static Event character(char32_t c) { return Event{Type::Key, Key::Char, c}; }
    static Event altKey(char c) {
        Event e{Type::Key, Key::Char, static_cast<char32_t>(c)};
        e.alt = true;
        return e;
    }
    // Also builds wheel events, through `a`.
    static Event click(int row, int col, MouseAction a = MouseAction::Press) {
        Event e{Type::Mouse};
        e.mouse = a;
        e.row = row;
        e.col = col;
        return e;
    }
};

}  // namespace tui
