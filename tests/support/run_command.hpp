// Runs a program as a user would from a shell: arguments, standard input, working directory,
// SIGPIPE at its default; collects its standard output, standard error and exit status.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct CommandResult {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

struct ChildCommand {
    std::vector<std::string> args;  // args[0] is the program
    std::string input;              // written to its standard input, which is then closed
    std::string cwd;                // empty: the test's own
    bool asNobody = false;          // when the tests run as root: as user and group 65534
    // Standard output goes to this file (e.g. /dev/full) instead of being collected.
    std::string outputFile = {};
    // The collected standard output's pipe is closed once this many bytes have been read, as
    // `| head -c N` does; with 0, before the program has written anything.
    std::optional<std::size_t> closeOutputAfter = {};
    // Standard input is a terminal instead of a pipe: `input` is typed at it, then Ctrl+D.
    bool inputTerminal = false;
};

CommandResult runCommand(const ChildCommand& command);

}  // namespace testing_support
