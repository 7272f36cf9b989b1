// Where the screen goes and where input comes from: the terminal, or a test script.
#pragma once

#include <stdexcept>

#include "tui/event.hpp"
#include "tui/screen_buffer.hpp"

namespace tui {

// Thrown by wait() when the input has ended (the terminal hung up, or its end was reached).
struct InputEnded : std::runtime_error {
    InputEnded() : std::runtime_error("end of input") {}
};

class Backend {
  public:
    virtual ~Backend() = default;
    // Shows the buffer (only what changed needs sending).
    virtual void present(const ScreenBuffer& buffer) = 0;
    // Blocks until the next input event; throws InputEnded when there will be none.
    virtual Event wait() = 0;
    // Hands the terminal to another program, and takes it back; the next present redraws fully.
    virtual void suspend() = 0;
    virtual void resume() = 0;
    // Insert (true) or overwrite cursor shape.
    virtual void setInsertCursor(bool insert) = 0;
};

}  // namespace tui
