// The real program's input: it refuses to start without a terminal, and ends when the terminal's
// input ends instead of waiting on it forever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/temp_dir.hpp"

namespace {

using namespace std::chrono_literals;

// A child process running the program, with its stderr in a pipe.
class Program {
  public:
    // Starts the program in `dir`, with `stdinFd` as standard input and `outFd` as standard
    // output (both closed in the parent afterwards). A child without a controlling terminal is
    // not sent SIGHUP when its terminal goes away; it only sees the input end.
    Program(const std::string& dir, int stdinFd, int outFd) {
        int err[2];
        if (::pipe(err) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            ::dup2(stdinFd, 0);
            ::dup2(outFd, 1);
            ::dup2(err[1], 2);
            ::close_range(3, ~0U, 0);  // the terminal's master side above all
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            char* const argv[] = {const_cast<char*>(GLINT_BINARY), nullptr};
            char* const envp[] = {const_cast<char*>("TERM=xterm"),
                                  const_cast<char*>("LANG=C.UTF-8"),
                                  // curses keeps its windows to the end, as it may
                                  const_cast<char*>("ASAN_OPTIONS=detect_leaks=0"), nullptr};
            ::execve(GLINT_BINARY, argv, envp);
            ::_exit(127);
        }
        ::close(err[1]);
        err_ = err[0];
        ::fcntl(err_, F_SETFL, O_NONBLOCK);  // read once the child has ended (or been killed)
        ::close(stdinFd);
        if (outFd != stdinFd) ::close(outFd);
    }
    ~Program() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(err_);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The exit status, or -1 when the program has not ended within `limit` (it is then killed).
    int waitForExit(std::chrono::seconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

    std::string errors() const {
        std::string out;
        char buf[256];
        for (ssize_t n; (n = ::read(err_, buf, sizeof buf)) > 0;) out.append(buf, n);
        return out;
    }

  private:
    pid_t pid_ = -1;
    int err_ = -1;
    bool reaped_ = false;
};

// Reads the terminal's output from `master` until it holds `text` or `limit` has passed.
bool readUntil(int master, const std::string& text, std::chrono::seconds limit) {
    std::string seen;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) return false;
        seen.append(buf, static_cast<std::size_t>(n));
        if (seen.find(text) != std::string::npos) return true;
    }
    return false;
}

TEST(TerminalInput, StandardInputThatIsNoTerminalIsRefusedBeforeTheScreenIsTaken) {
    testing_support::TempDir dir;
    for (const char* input : {"/dev/null", "pipe"}) {
        int in = -1;
        int pipeWrite = -1;
        if (std::string(input) == "pipe") {
            int fds[2];
            ASSERT_EQ(::pipe(fds), 0);
            in = fds[0];
            pipeWrite = fds[1];
        } else {
            in = ::open(input, O_RDONLY);
        }
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const int outRead = out[0];
        Program program(dir.path().string(), in, out[1]);
        EXPECT_EQ(program.waitForExit(10s), 1) << input;
        EXPECT_EQ(program.errors(), "glintharbor: standard input is not a terminal\n") << input;
        char buf[64];
        EXPECT_EQ(::read(outRead, buf, sizeof buf), 0) << "nothing written to the screen";
        ::close(outRead);
        if (pipeWrite >= 0) ::close(pipeWrite);
    }
}

TEST(TerminalInput, EndOfTheTerminalsInputEndsTheProgram) {
    testing_support::TempDir dir;
    dir.write("SONG.MOD", "M.K.");
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const winsize size{25, 80, 0, 0};
    ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);

    Program program(dir.path().string(), slave, slave);
    ASSERT_TRUE(readUntil(master, "SONG.MOD", 10s)) << "the main window never showed";
    ::close(master);  // the terminal goes away: reads of its input fail from now on

    EXPECT_EQ(program.waitForExit(10s), 1) << "the program kept waiting for input";
    EXPECT_EQ(program.errors(), "glintharbor: end of input\n");
}

}  // namespace
