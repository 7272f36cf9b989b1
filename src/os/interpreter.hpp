// Running a command line through the command interpreter and waiting for it to end.
#pragma once

#include <string>
#include <vector>

namespace os {

// Runs `commandLine` through $COMSPEC (when set and not empty) or /bin/sh as
// `interpreter -c commandLine interpreter parameters...`, so that the line finds `parameters`
// as "$1", "$2" ... without their text being parsed; or starts the interpreter with no
// arguments when `commandLine` is empty. Waits for it to end and ignores how it ended. The child
// starts with default signal dispositions and an empty signal mask; while it runs, this process
// ignores SIGINT and SIGQUIT so that Ctrl+C reaches the command only, and passes SIGTERM and SIGHUP
// on to the command, taking them itself (as it would have) once the command has ended. Throws
// os::Error "Out of memory" when there is no memory to start it, else "Illegal function call" when
// it cannot be started.
void runInterpreter(const std::string& commandLine,
                    const std::vector<std::string>& parameters = {});

}  // namespace os
