// Ctrl+C, SIGTERM and SIGHUP during a batch run: they set a flag that every stage watches, so
// the run stops between blocks and removes the output it had not finished.
#pragma once

#include <signal.h>

#include <atomic>

namespace cli {

class StopOnSignals {
  public:
    StopOnSignals();
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    // Set by a signal; stages may also set it to end the run early.
    static std::atomic<bool>& flag();
    [[nodiscard]] static bool bySignal();

  private:
    struct sigaction old_[4]{};
};

}  // namespace cli
