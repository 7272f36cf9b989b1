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

// The command being waited for, and a SIGTERM or SIGHUP that arrived meanwhile.
volatile sig_atomic_t waitedFor = 0;
volatile sig_atomic_t deferredSignal = 0;

// Passes the signal on to the command, so that it is not left running without us; this process
// takes the signal itself once the command has ended.
extern "C" void passToCommand(int sig) {
    deferredSignal = sig;
    if (waitedFor > 0) ::kill(static_cast<pid_t>(waitedFor), sig);
}

// For its lifetime, as system(3) does: ignores SIGINT and SIGQUIT and blocks SIGCHLD. Passes
// SIGTERM and SIGHUP on to the command once started() names it; until then they wait blocked.
// The destructor restores everything and then raises a signal that was passed on, so it ends
// this process the way it would have without a command running.
class ParentSignals {
  public:
    ParentSignals() {
        deferredSignal = 0;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGINT, &ignore, &oldInt_);
        ::sigaction(SIGQUIT, &ignore, &oldQuit_);
        struct sigaction pass {};
        pass.sa_handler = passToCommand;
        sigemptyset(&pass.sa_mask);
        ::sigaction(SIGTERM, &pass, &oldTerm_);
        ::sigaction(SIGHUP, &pass, &oldHup_);
        sigset_t blocked = passedOn();
        sigaddset(&blocked, SIGCHLD);
        ::sigprocmask(SIG_BLOCK, &blocked, &oldMask_);
    }
    ~ParentSignals() {
        waitedFor = 0;
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGQUIT, &oldQuit_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
        ::sigaction(SIGHUP, &oldHup_, nullptr);
        ::sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
        if (deferredSignal != 0) ::raise(deferredSignal);
    }
    ParentSignals(const ParentSignals&) = delete;
    ParentSignals& operator=(const ParentSignals&) = delete;

    void started(pid_t pid) {
        waitedFor = pid;
        const sigset_t unblock = passedOn();
        ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    }

  private:
    static sigset_t passedOn() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGHUP);
        return set;
    }

    struct sigaction oldInt_ {};
    struct sigaction oldQuit_ {};
    struct sigaction oldTerm_ {};
    struct sigaction oldHup_ {};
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

void runInterpreter(const std::string& commandLine, const std::vector<std::string>& parameters) {
    std::string program = interpreterPath();
    std::string dashC = "-c";
    std::string line = commandLine;
    // "$0" is the interpreter's own name, as without parameters; the parameters follow it.
    std::string name = program;
    std::vector<std::string> words = parameters;
    std::vector<char*> argv{program.data()};
    if (!commandLine.empty()) {
        argv.push_back(dashC.data());
        argv.push_back(line.data());
        if (!words.empty()) argv.push_back(name.data());
        for (std::string& w : words) argv.push_back(w.data());
    }
    argv.push_back(nullptr);

    ParentSignals parentSignals;
    SpawnAttributes attributes;
    pid_t pid = 0;
    const int err =
        ::posix_spawnp(&pid, program.c_str(), nullptr, attributes.get(), argv.data(), environ);
    if (err != 0) throw Error(err == ENOMEM ? msg::kOutOfMemory : msg::kIllegalFunctionCall);
    parentSignals.started(pid);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace os
