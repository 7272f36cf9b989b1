// The player table read from GLINTHB.CFG: which command plays a file of which extension.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "os/channels.hpp"

namespace app {

struct PlayerEntry {
    std::string extension;  // compared exactly with a file's extension
    std::string command;    // "%F" stands for the file's full path
    std::string extra;      // read and kept; nothing uses it
};

// Slots 1 to 16 hold the rows in file order; slot 0 is never used.
struct PlayerTable {
    static constexpr std::size_t kRows = 16;
    std::array<PlayerEntry, kRows + 1> slots;

    // The configuration counts as loaded when the first row has an extension.
    [[nodiscard]] bool loaded() const { return !slots[1].extension.empty(); }
};

// Reads `path` for sequential input on channel 1, three fields to a row until the end, then
// closes it. Rows after the sixteenth are read, so a malformed tail still fails, but not stored.
// Throws os::Error ("Input past end of file" when the fields do not make whole rows); the table
// is left unchanged then.
void LoadPlayerTable(os::Channels& channels, const std::string& path, PlayerTable& table);

// True when the text of a GLINTHB.CFG (up to its end mark 0x1A) ends a line with LF alone, as
// files written on Linux do: such lines run into each other.
bool endsLinesWithLfAlone(std::string_view bytes);

}  // namespace app
