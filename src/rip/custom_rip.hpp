// The Custom Rip command: copies a byte range of the selected file into a file the user names.
#pragma once

#include <string>

#include "core/host.hpp"
#include "os/channels.hpp"

namespace rip {

// What the dialog does once Extract has run.
enum class After { StayOpen, Hide };

// Custom Rip's Extract. `outputName`, `startText` and `endText` are the dialog's three text boxes,
// `sourcePath` the selected file's full path. Copies the bytes from the first to the last
// offset, both included, under the error prompt, and reports "Done extracting <n> bytes" in the
// main window's status line. A range that is not in the file, a last offset more than one below the
// first, or an empty source file shows the out-of-range message and writes nothing.
After customRip(core::Host& host, os::Channels& channels, const std::string& outputName,
                const std::string& startText, const std::string& endText,
                const std::string& sourcePath);

}  // namespace rip
