// The error prompt: runs one step of a command; on failure asks Abort, Retry or Ignore.
#pragma once

#include <new>
#include <utility>

#include "core/host.hpp"
#include "os/error.hpp"

namespace core {

// Thrown by the error prompt's Abort; main() catches it, restores the terminal and exits.
struct AbortProgram {};

class Steps {
  public:
    explicit Steps(Host& host) : host_(host) {}

    // Runs `fn`. On an os::Error shows the prompt: Retry runs `fn` again, Ignore returns false
    // so the command goes on with its next step, Abort ends the program.
    template <typename Fn>
    bool operator()(Fn&& fn) {
        for (;;) {
            try {
                std::forward<Fn>(fn)();
                return true;
            } catch (const os::Error& e) {
                if (!decide(e.what())) return false;
            } catch (const std::bad_alloc&) {
                if (!decide(os::msg::kOutOfMemory)) return false;
            }
        }
    }

  private:
    // True to retry, false to ignore; throws AbortProgram on Abort.
    bool decide(const char* message);

    Host& host_;
};

}  // namespace core
