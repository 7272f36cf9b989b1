/*
 * Reads the whole configuration into memory, splits it into rows of three fields and replaces the
 * caller's table only once everything has been parsed.
 */
#include "app/player_table.hpp"

#include "os/field_reader.hpp"

namespace app {

void LoadPlayerTable(os::Channels& channels, const std::string& path, PlayerTable& table) {
    channels.openInput(os::Channel::Input, path);
    std::string bytes;
    try {
        bytes = channels.readRest(os::Channel::Input);
    } catch (...) {
        // Closed on failure too, so the channel is free for the next open.
        channels.close(os::Channel::Input);
        throw;
    }
    channels.close(os::Channel::Input);

    os::FieldReader reader(std::move(bytes));
    PlayerTable loaded;
    for (std::size_t row = 1; !reader.atEnd(); ++row) {
        PlayerEntry entry;
        entry.extension = reader.readField();
        entry.command = reader.readField();
        entry.extra = reader.readField();
        if (row <= PlayerTable::kRows) loaded.slots[row] = std::move(entry);
    }
    table = std::move(loaded);
}

bool endsLinesWithLfAlone(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\x1A'));
    // In "a\r\nb\n" the first LF follows a CR and passes; the second follows "b", so the result is
    // true.
    for (std::size_t i = bytes.find('\n'); i != std::string_view::npos; i = bytes.find('\n', i + 1))
        if (i == 0 || bytes[i - 1] != '\r') return true;
    return false;
}

}  // namespace app
