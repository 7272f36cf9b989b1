// Message boxes and input boxes: modal, centred, and plain functions that return the answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/host.hpp"

namespace tui {

class Screen;

// `text` is CP437 bytes; CR LF starts a new line and long lines wrap at blanks. `title` is
// UTF-8 (it may be a path); empty leaves the title bar blank. Esc or the control box closes the
// box without a choice: OK for an OK box, Ignore for Abort/Retry/Ignore.
core::Answer messageBox(Screen& screen, std::string_view text, std::string_view title,
                        core::Buttons buttons);

// The text typed (UTF-8) on OK, empty on Cancel or Esc.
std::string inputBox(Screen& screen, std::string_view prompt, std::string_view title);

// Splits at CR LF, then wraps each line at blanks to at most `width` cells.
std::vector<std::string> wrapText(std::string_view text, int width);

}  // namespace tui
