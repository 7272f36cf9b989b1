#include "app/player_table.hpp"

#include "os/field_reader.hpp"

namespace app {

void LoadPlayerTable(os::Channels& channels, const std::string& path, PlayerTable& table) {
    channels.openInput(os::Channel::Input, path);
    std::string bytes;
    try {
        bytes = channels.readRest(os::Channel::Input);
    } catch (...) {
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

}  // namespace app
