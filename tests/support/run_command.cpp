/*
 * Forks and executes one command, with its standard streams redirected, and gathers what it prints
 * and how it ended. Pipes, and a pseudo-terminal when asked for, are set up before the fork; the
 * child then rewires descriptors 0 to 2, adjusts directory and user, and executes the program. The
 * parent drops its copies of the child's ends, then a single poll loop feeds input and drains both
 * outputs, so a full output pipe does not stall the child. The child is reaped once both outputs
 * are closed.
 */
#include "support/run_command.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "os/unique_fd.hpp"

namespace testing_support {

CommandResult runCommand(const ChildCommand& command) {
    int in[2], out[2], err[2];
    // Close-on-exec removes the child's spare pipe ends, while the dup2 copies on 0 to 2 stay
    // open. Otherwise the program would hold the write end of its own input and never see it end.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // The terminal's input is typed before the program starts; the line discipline keeps it.
    // Ctrl+D at the start of a line ends the input (a second one after an unfinished line).
    os::UniqueFd master, slave;
    if (command.inputTerminal) {
        master.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!master.valid() || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0)
            throw std::runtime_error("no pseudo-terminal");
        slave.reset(::open(::ptsname(master.get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!slave.valid()) throw std::runtime_error("no pseudo-terminal");
        std::string typed = command.input;
        if (!typed.empty() && typed.back() != '\n') typed += '\x04';
        typed += '\x04';
        if (::write(master.get(), typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
            throw std::runtime_error("typing at the pseudo-terminal failed");
    }
    std::vector<char*> argv;
    for (const auto& a : command.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(command.inputTerminal ? slave.get() : in[0], 0);
        // With an output file, nothing keeps the pipe's write end open after exec, so the parent
        // reads end of file and `out` stays empty.
        if (command.outputFile.empty()) {
            ::dup2(out[1], 1);
        } else {
            // Opened before the chdir below, so a relative name is taken from the test's own
            // directory.
            const int file = ::open(command.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (file < 0) ::_exit(125);
            ::dup2(file, 1);
        }
        ::dup2(err[1], 2);
        // The test program ignores SIGPIPE for its own writes; the child starts as from a shell.
        ::signal(SIGPIPE, SIG_DFL);
        if (!command.cwd.empty() && ::chdir(command.cwd.c_str()) != 0) ::_exit(125);
        if (command.asNobody && ::geteuid() == 0) {
            // The user id goes last: once it is given up, the process may no longer change its
            // groups.
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(125);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    CommandResult r;
    std::size_t written = 0;
    slave.reset();
    int inFd = in[1];
    if (command.input.empty() || command.inputTerminal) {
        ::close(inFd);
        inFd = -1;
    }
    ::signal(SIGPIPE, SIG_IGN);
    int readFds[2] = {out[0], err[0]};
    if (command.closeOutputAfter == std::size_t{0}) {
        // The child's copy of the read end closes at exec: from then on nobody reads.
        ::close(readFds[0]);
        readFds[0] = -1;
    }
    while (readFds[0] >= 0 || readFds[1] >= 0) {
        // A closed stream is kept as -1, which poll skips, leaving its revents at 0.
        pollfd fds[3] = {{readFds[0], POLLIN, 0}, {readFds[1], POLLIN, 0}, {inFd, POLLOUT, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        char buf[65536];
        for (int i = 0; i < 2; ++i) {
            if (readFds[i] < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            std::size_t want = sizeof buf;
            // Never reads past the limit: with a limit of 10 and 4 bytes collected, at most 6 are
            // requested.
            if (i == 0 && command.closeOutputAfter)
                want = std::min(want, *command.closeOutputAfter - r.out.size());
            const ssize_t n = want == 0 ? 0 : ::read(readFds[i], buf, want);
            if (n > 0) {
                (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(readFds[i]);
                readFds[i] = -1;
            }
            if (i == 0 && readFds[0] >= 0 && command.closeOutputAfter &&
                r.out.size() >= *command.closeOutputAfter) {
                ::close(readFds[0]);
                readFds[0] = -1;
            }
        }
        if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t n =
                ::write(inFd, command.input.data() + written, command.input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // With SIGPIPE ignored, a child that closed its input shows up here as a failed write,
            // which just ends the feeding.
            if (n < 0 || written == command.input.size()) {
                ::close(inFd);
                inFd = -1;
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // As a shell reports it: death by SIGPIPE (13) gives 141.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

}  // namespace testing_support
