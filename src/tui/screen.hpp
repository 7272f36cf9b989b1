// The desktop: the stack of shown forms, the modal loop, and presentation to the backend.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <vector>

#include "tui/backend/backend.hpp"
#include "tui/form.hpp"
#include "tui/screen_buffer.hpp"

namespace tui {

class Screen {
  public:
    explicit Screen(Backend& backend);

    // Shows `form` on top and dispatches events to it until it is hidden.
    void runModal(Form& form);

    // Composes every shown form and presents the result now.
    void present();
    // Presents at most about 60 times a second: for labels set while a command runs.
    void update();

    // Screen-wide display settings 0 to 17; 16 and 17 are the active title bar's background and
    // text colours.
    std::array<int, 18> displaySettings{};

    // The keyboard's Insert state (insert or overwrite), shared by every text box.
    [[nodiscard]] bool insertMode() const { return insertMode_; }
    void setInsertMode(bool insert) { insertMode_ = insert; }

    // Hands the terminal over for `run`, then redraws everything.
    void suspendWhile(const std::function<void()>& run);

  private:
    void compose();

    Backend& backend_;
    ScreenBuffer buffer_;
    std::vector<Form*> stack_;
    std::chrono::steady_clock::time_point lastPresent_{};
    bool insertMode_ = true;
    bool insertShown_ = true;
};

}  // namespace tui
