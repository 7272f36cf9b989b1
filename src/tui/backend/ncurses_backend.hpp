// The terminal backend: the only code that talks to curses.
#pragma once

#include <chrono>
#include <map>
#include <memory>

#include "tui/backend/backend.hpp"

namespace tui {

class NcursesBackend : public Backend {
  public:
    // Takes over the terminal at the first frame; the destructor (and SIGINT, SIGQUIT, SIGTERM,
    // SIGHUP) gives it back. A terminal that cannot position the cursor is refused then, with
    // std::runtime_error.
    NcursesBackend();
    ~NcursesBackend() override;
    NcursesBackend(const NcursesBackend&) = delete;
    NcursesBackend& operator=(const NcursesBackend&) = delete;

    void present(const ScreenBuffer& buffer) override;
    Event wait() override;
    void suspend() override;
    void resume() override;
    void setInsertCursor(bool insert) override;

  private:
    // The next input event, whatever the terminal's size.
    Event readEvent();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tui
