// What the characters that arrive together with an ESC mean: Alt with a key, a cursor or
// function key sequence the terminal database did not know, or Esc itself.
#pragma once

#include <string_view>

#include "tui/event.hpp"

namespace tui {

// True when `c`, read after "ESC [" or "ESC O", ends the sequence.
[[nodiscard]] constexpr bool endsSequence(char32_t c) {
    return c >= 0x40 && c <= 0x7E;
}

// `after` holds what was read after the ESC without waiting: nothing, one character, or "[" or
// "O" and the rest of a sequence up to its final character. An unknown sequence gives
// Key::None, to be swallowed.
[[nodiscard]] Event escapeEvent(std::u32string_view after);

}  // namespace tui
