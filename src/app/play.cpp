/*
 * Turns a selected file into a player command and runs it. playFile warns if no table is loaded,
 * has playCommandLine look up the extension, then checks the length and hands command and path
 * separately to the host.
 */
#include "app/play.hpp"

#include "app/path_parameter.hpp"
#include "core/steps.hpp"
#include "os/error.hpp"

namespace app {

void ReplaceAll(std::string& text, std::string_view pattern, std::string_view replacement) {
    // An empty pattern matches at any position, so the loop below would never reach the end of the
    // text.
    if (pattern.empty()) return;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t at = text.find(pattern, start);
        if (at == std::string::npos) return;
        text.replace(at, pattern.size(), replacement);
        start = at + replacement.size();
    }
}

PlayLine playCommandLine(const PlayerTable& table, const std::string& dirPath,
                         const std::string& fileName) {
    // The first dot counts, not the last: "a.b.mod" has the extension "b.mod".
    const std::size_t dot = fileName.find('.');
    const bool rooted = !dirPath.empty() && dirPath.back() == '/';
    const std::string fullPath = dirPath + (rooted ? "" : "/") + fileName;
    if (dot == std::string::npos) return {};

    const std::string extension = fileName.substr(dot + 1);
    for (std::size_t i = 1; i <= PlayerTable::kRows; ++i) {
        if (table.slots[i].extension != extension) continue;
        const std::string& command = table.slots[i].command;
        std::string asTyped = command;
        ReplaceAll(asTyped, "%F", fullPath);
        // The length is that of the text with the path filled in: "play %F" with "/m/a.mod" counts
        // 5 + 8 = 13, whatever the length of the reference.
        return {true, withPathParameter(command), fullPath, asTyped.size()};
    }
    return {};
}

void playFile(core::Host& host, const PlayerTable& table, const std::string& dirPath,
              const std::string& fileName) {
    core::Steps step(host);
    step([&] {
        if (!table.loaded())
            host.messageBox("Cannot play; configuration file is not in current directory",
                            "Warning", core::Buttons::OK);
    });
    PlayLine line;
    step([&] { line = playCommandLine(table, dirPath, fileName); });
    if (!line.found) return;
    step([&] {
        // Thrown inside the step, so the error prompt handles it and the command does not run; 124
        // characters still pass.
        if (line.length > kMaxCommandLine) throw os::Error(os::msg::kIllegalFunctionCall);
        host.runCommand(line.commandLine, line.path);
    });
}

}  // namespace app
