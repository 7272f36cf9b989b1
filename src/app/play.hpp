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

// What plays `fileName` in `dirPath`: the first of slots 1 to 16 whose extension equals the text
// after the name's first ".". `found` is false when the name has no "." or no slot matches:
// nothing runs then.
struct PlayLine {
    bool found = false;
    // The slot's command with each "%F" a reference to the interpreter's first parameter.
    std::string commandLine;
    // The file's full path: that parameter.
    std::string path;
    // The length of the command line the row stands for, each "%F" replaced by the path
    // itself; the interpreter takes at most kMaxCommandLine.
    std::size_t length = 0;
};
PlayLine playCommandLine(const PlayerTable& table, const std::string& dirPath,
                         const std::string& fileName);

// Play (the button, or a double click in the file list). `dirPath` is the file list's path,
// `fileName` its selected name (empty when none). Warns when no configuration is loaded, then runs
// the player through host.runCommand, all under the error prompt.
void playFile(core::Host& host, const PlayerTable& table, const std::string& dirPath,
              const std::string& fileName);

}  // namespace app
