// The batch command: `glintharbor list|rip [OPTIONS] PATH...`.
#pragma once

#include <span>
#include <string>

namespace cli {

// Runs the command line `args` (without the program name); returns the exit status: 0 when
// every input was read and every module written, 1 when something failed, 2 for a usage error,
// 130 when interrupted.
int runBatch(std::span<const std::string> args);

}  // namespace cli
