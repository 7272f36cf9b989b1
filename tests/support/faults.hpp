// Real failures for tests, injected through the process's own limits.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <string_view>

#include "support/scripted_host.hpp"

namespace testing_support {

// Limits the size of files this process writes, as `ulimit -f` does: a write past `bytes`
// fails with EFBIG (SIGXFSZ is ignored meanwhile). Restored on destruction, or by lift().
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        lift();
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    void lift() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

  private:
    rlimit saved_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

// Allows no more open files than are open now, so that the next open fails with EMFILE.
// Restored on destruction, or by lift().
class OpenFileLimit {
  public:
    OpenFileLimit();
    ~OpenFileLimit() { lift(); }
    OpenFileLimit(const OpenFileLimit&) = delete;
    OpenFileLimit& operator=(const OpenFileLimit&) = delete;

    void lift() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

  private:
    rlimit saved_{};
};

// A ScriptedHost that runs `beforeAnswer` with the text of every message box before giving the
// scripted answer: the user's fix of the cause (free space, close a file) while the prompt is up.
class ActingHost : public ScriptedHost {
  public:
    std::function<void(std::string_view)> beforeAnswer;

    core::Answer messageBox(std::string_view text, std::string_view title,
                            core::Buttons buttons) override {
        if (beforeAnswer) beforeAnswer(text);
        return ScriptedHost::messageBox(text, title, buttons);
    }
};

}  // namespace testing_support
