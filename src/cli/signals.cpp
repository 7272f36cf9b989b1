#include "cli/signals.hpp"

#include <array>

namespace cli {
namespace {

constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
std::atomic<bool> gStop{false};
std::atomic<bool> gBySignal{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onSignal(int) {
    gBySignal.store(true);
    gStop.store(true);
}

}  // namespace

StopOnSignals::StopOnSignals() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction sa {};
        // A closed stdout shows as a failed write (EPIPE), after which the run ends with its
        // own status rather than being ended by the signal.
        sa.sa_handler = kSignals[i] == SIGPIPE ? SIG_IGN : onSignal;
        sigemptyset(&sa.sa_mask);
        ::sigaction(kSignals[i], &sa, &old_[i]);
    }
}

StopOnSignals::~StopOnSignals() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &old_[i], nullptr);
}

std::atomic<bool>& StopOnSignals::flag() {
    return gStop;
}
bool StopOnSignals::bySignal() {
    return gBySignal.load();
}

}  // namespace cli
