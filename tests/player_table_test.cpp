/*
 * Checks how comma-separated rows of three fields fill the player table, and what is left when the
 * input is bad. Each load case writes its bytes to a temporary file, loads it into a new table
 * through new channels, and compares the error text, the filled slots and the state of the input
 * channel. Two further tests cover the loaded() rule and a missing file.
 */
#include "app/player_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/error.hpp"
#include "support/temp_dir.hpp"

namespace {

using testing_support::TempDir;

struct Row {
    std::string extension, command, extra;
    bool operator==(const Row&) const = default;
};

// Skips a slot only if all three fields are empty, so a row that lacks just its extension is still
// seen. Slot numbers are lost: a gap between rows would not show.
std::vector<Row> filledRows(const app::PlayerTable& table) {
    std::vector<Row> rows;
    for (std::size_t i = 1; i < table.slots.size(); ++i) {
        const app::PlayerEntry& e = table.slots[i];
        if (!e.extension.empty() || !e.command.empty() || !e.extra.empty())
            rows.push_back({e.extension, e.command, e.extra});
    }
    return rows;
}

// For a count of 2 the text is "E1,play1 %F,x" and "E2,play2 %F,x", each ended by CR LF.
std::string rowsText(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "E" + std::to_string(i) + ",play" + std::to_string(i) + " %F,x\r\n";
    return text;
}

struct LoadCase {
    const char* name;
    std::string bytes;
    std::vector<Row> rows;
    const char* failure;  // nullptr when the file loads
};

TEST(LoadPlayerTable, FillsSlotsInFileOrderOrFailsOnBadInput) {
    std::vector<Row> sixteen;
    for (int i = 1; i <= 16; ++i)
        sixteen.push_back({"E" + std::to_string(i), "play" + std::to_string(i) + " %F", "x"});

    // A line end separates fields as a comma does, so a row may span lines, and 0x1A ends the
    // input. Failing cases expect no rows at all, even after a good first row. The seventeenth row
    // is not kept but is still read, so its missing third field fails the load.
    const std::vector<LoadCase> cases = {
        {"three CR LF lines",
         "MOD,mp %F,a\r\nS3M,sp %F,b\r\nSTM,st,c\r\n",
         {{"MOD", "mp %F", "a"}, {"S3M", "sp %F", "b"}, {"STM", "st", "c"}},
         nullptr},
        {"no line end after the last row",
         "MOD,mp %F,a\r\nS3M,sp,b",
         {{"MOD", "mp %F", "a"}, {"S3M", "sp", "b"}},
         nullptr},
        {"row spread over two lines", "MOD\r\nmp %F,a\r\n", {{"MOD", "mp %F", "a"}}, nullptr},
        {"0x1A after the last row", "MOD,mp,a\r\n\x1A junk", {{"MOD", "mp", "a"}}, nullptr},
        {"empty file", "", {}, nullptr},
        {"only 0x1A", "\x1A", {}, nullptr},
        {"empty first field",
         ",mp,a\r\nMOD,mp,b\r\n",
         {{"", "mp", "a"}, {"MOD", "mp", "b"}},
         nullptr},
        {"seventeen rows keep sixteen", rowsText(17), sixteen, nullptr},
        {"empty line at the end", "MOD,mp,a\r\n\r\n", {}, "Input past end of file"},
        {"line of spaces at the end", "MOD,mp,a\r\n   ", {}, "Input past end of file"},
        {"LF line ends", "MOD,mp,a\nS3M,sp,b\n", {}, "Input past end of file"},
        {"malformed seventeenth row", rowsText(16) + "E17,play\r\n", {}, "Input past end of file"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.write("GLINTHB.CFG", c.bytes);
        os::Channels channels;
        app::PlayerTable table;
        std::string failure;
        try {
            app::LoadPlayerTable(channels, path, table);
        } catch (const os::Error& e) {
            failure = e.what();
        }
        // A null pointer cannot be compared with a std::string, so it becomes the empty text that
        // a load without an error leaves.
        EXPECT_EQ(failure, c.failure ? c.failure : "");
        EXPECT_EQ(filledRows(table), c.rows);
        // The channel must be closed after a failed load too, not just after a good one.
        EXPECT_FALSE(channels.isOpen(os::Channel::Input));
    }
}

TEST(LoadPlayerTable, LoadedOnlyWithAFirstExtension) {
    app::PlayerTable table;
    EXPECT_FALSE(table.loaded());
    table.slots[2].extension = "MOD";
    EXPECT_FALSE(table.loaded());
    table.slots[1].extension = "S3M";
    EXPECT_TRUE(table.loaded());
}

TEST(LoadPlayerTable, MissingFileFails) {
    TempDir dir;
    os::Channels channels;
    app::PlayerTable table;
    try {
        app::LoadPlayerTable(channels, dir.file("GLINTHB.CFG"), table);
        // Without this a load that throws nothing would pass the test.
        ADD_FAILURE() << "loaded a missing file";
    } catch (const os::Error& e) {
        EXPECT_STREQ(e.what(), "File not found");
    }
}

}  // namespace
