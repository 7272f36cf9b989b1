// The Play command: runs the player that GLINTHB.CFG names for the selected file's extension.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/player_table.hpp"
#include "core/host.hpp"

namespace app {

// The longest command line the interpreter takes.
inline constexpr std::size_t kMaxCommandLine = 124;

// Replaces every occurrence of `pattern` in `text`, left to right; text that a replacement
// brings in is not searched again. An empty pattern changes nothing.
void ReplaceAll(std::string& text, std::string_view pattern, std::string_view replacement);

// `path` as one word for the POSIX shell: in single quotes, each ' written as '\''.
std::string shellQuote(std::string_view path);

// The command line that plays `fileName` in `dirPath`: the first of slots 1 to 16 whose
// extension equals the text after the name's first ".", with each "%F" replaced by the quoted
// full path. `found` is false when the name has no "." or no slot matches: nothing runs then.
struct PlayLine {
    bool found = false;
    std::string commandLine;
};
PlayLine playCommandLine(const PlayerTable& table, const std::string& dirPath,
                         const std::string& fileName);

// cmdPlay_Click and filBox_DblClick. `dirPath` is the file list's path, `fileName` its selected
// name (empty when none). Warns when no configuration is loaded, then runs the player through
// host.runCommand, all under the error prompt.
void cmdPlay(core::Host& host, const PlayerTable& table, const std::string& dirPath,
             const std::string& fileName);

}  // namespace app
