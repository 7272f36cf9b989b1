// How one module found is shown: a JSON Lines object or a row of the table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/file_scan.hpp"

namespace cli {

struct FirstCopy {
    std::string input;
    std::uint64_t offset = 0;
};

struct Record {
    const std::string& input;
    const Found& found;
    const std::optional<FirstCopy>& duplicateOf;
    const std::optional<std::string>& output;
    bool saving = false;        // a rip: a module without output failed to save
    bool alreadySaved = false;  // the output was there with these bytes before the run
    bool probing = false;       // --probe: the table has a duration column
};

std::string jsonLine(const Record& record);
// An error as a JSON object: {"input": PATH or null, "error": MESSAGE}.
std::string errorLine(const std::optional<std::string>& input, std::string_view message);

// A duration for the table: "0:35", "12:04", "1:02:03" (rounded to the second).
std::string durationText(double seconds);

// An offset as the table and the messages show it: "0000016C".
std::string hexOffset(std::uint64_t offset);

std::string tableHeader(bool probing = false);
std::string tableRow(const Record& record);

}  // namespace cli
