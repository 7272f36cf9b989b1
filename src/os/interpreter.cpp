#include "os/interpreter.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "os/error.hpp"

namespace os {
namespace {

// Ignores SIGINT and SIGQUIT and blocks SIGCHLD for its lifetime, as system(3) does.
class ParentSignals {
  public:
    ParentSignals() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGINT, &ignore, &oldInt_);
        ::sigaction(SIGQUIT, &ignore, &oldQuit_);
        sigset_t chld;
        sigemptyset(&chld);
        sigaddset(&chld, SIGCHLD);
        ::sigprocmask(SIG_BLOCK, &chld, &oldMask_);
    }
    ~ParentSignals() {
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGQUIT, &oldQuit_, nullptr);
        ::sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
    }
    ParentSignals(const ParentSignals&) = delete;
    ParentSignals& operator=(const ParentSignals&) = delete;

  private:
    struct sigaction oldInt_ {};
    struct sigaction oldQuit_ {};
    sigset_t oldMask_{};
};

class SpawnAttributes {
  public:
    SpawnAttributes() {
        ::posix_spawnattr_init(&attr_);
        sigset_t all;
        sigfillset(&all);
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigdefault(&attr_, &all);
        ::posix_spawnattr_setsigmask(&attr_, &none);
        ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    [[nodiscard]] const posix_spawnattr_t* get() const { return &attr_; }

  private:
    posix_spawnattr_t attr_;
};

std::string interpreterPath() {
    const char* comspec = std::getenv("COMSPEC");
    return comspec != nullptr && *comspec != '\0' ? comspec : "/bin/sh";
}

}  // namespace

void runInterpreter(const std::string& commandLine) {
    std::string program = interpreterPath();
    std::string dashC = "-c";
    std::string line = commandLine;
    std::vector<char*> argv{program.data()};
    if (!commandLine.empty()) {
        argv.push_back(dashC.data());
        argv.push_back(line.data());
    }
    argv.push_back(nullptr);

    ParentSignals parentSignals;
    SpawnAttributes attributes;
    pid_t pid = 0;
    const int err =
        ::posix_spawnp(&pid, program.c_str(), nullptr, attributes.get(), argv.data(), environ);
    if (err != 0) throw Error(err == ENOMEM ? msg::kOutOfMemory : msg::kIllegalFunctionCall);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace os
