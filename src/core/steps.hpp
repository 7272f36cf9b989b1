// The error prompt: runs one step of a command; on failure asks Abort, Retry or Ignore.
#pragma once

#include <new>
#include <string>
#include <string_view>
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
        return run(std::forward<Fn>(fn), {});
    }

    // As operator(), except that a failure whose message is `known` (when not empty) is given
    // up on at once, without asking: the user has already ignored that failure once.
    template <typename Fn>
    bool passingOver(std::string_view known, Fn&& fn) {
        return run(std::forward<Fn>(fn), known);
    }

    // How many failures were given up on so far, asked or passed over.
    [[nodiscard]] int ignoredCount() const { return ignored_; }
    // The message of the last failure given up on; empty when there was none.
    [[nodiscard]] const std::string& lastIgnored() const { return lastIgnored_; }

  private:
    template <typename Fn>
    bool run(Fn&& fn, std::string_view known) {
        for (;;) {
            try {
                fn();
                return true;
            } catch (const os::Error& e) {
                if (!retry(e.what(), known)) return false;
            } catch (const std::bad_alloc&) {
                if (!retry(os::msg::kOutOfMemory, known)) return false;
            }
        }
    }

    // True to retry, false to give up on the step; throws AbortProgram on Abort.
    bool retry(std::string_view message, std::string_view known);

    Host& host_;
    int ignored_ = 0;
    std::string lastIgnored_;
};

}  // namespace core
