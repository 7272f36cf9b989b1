// The batch command's command line.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/format.hpp"

namespace cli {

enum class Command { List, Rip, Help, Version };

struct Options {
    Command command = Command::List;
    std::vector<std::string> paths;  // "-" reads a list of paths from standard input
    std::string outputDir = ".";
    bool outputGiven = false;  // -o named: `list` then shows the names `rip` would write
    std::string nameTemplate = "{input}_{offset}.{ext}";
    std::vector<formats::Kind> kinds;  // every kind unless --kinds narrows it
    bool all = false;
    bool json = false;
    bool force = false;
    bool verbose = false;   // every hit that is not kept, with why
    bool quiet = false;     // errors only on standard error
    bool probe = false;     // each module loaded by the player library too
    bool playable = false;  // only modules the library loads (implies probe)
    std::uint64_t minSize = 0;
    std::uint64_t maxSize = std::numeric_limits<std::uint64_t>::max();
    unsigned jobs = 1;
};

// A command line that cannot be run; what() says why.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What standard input is: a list of paths may be piped in, but one typed at a terminal is only
// read when "-" asks for it.
enum class StandardInput { Terminal, NotTerminal };

// Throws UsageError. `args` excludes the program name.
Options parseOptions(std::span<const std::string> args,
                     StandardInput input = StandardInput::NotTerminal);

// "12345", "64K", "1.5M" is not accepted; K, M and G are powers of 1024.
std::optional<std::uint64_t> parseByteSize(std::string_view text);

std::string helpText();

}  // namespace cli
