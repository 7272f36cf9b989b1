// Names a file's kind from fixed bytes at its start and at a few fixed offsets further in, and
// locates its title for the formats that carry one.
#pragma once

#include <string>
#include <string_view>

#include "os/channels.hpp"

namespace info {

// The description of a 669 module, whose song message the Information report reads itself.
inline constexpr std::string_view kComposer669 = "Composer 669 music module";
// The answer for a file that no rule recognises.
inline constexpr std::string_view kUnknownType = "?";

// Identifies the file at `path`, opened for binary access on the input channel. Empties
// `titleBuffer` first; for a format with a title sets it to that many blanks and leaves the input
// channel positioned at the title's first byte. keepOpen=false closes the input channel before
// returning. A failure to open or read propagates as os::Error; after a failed read the input
// channel stays open when keepOpen is true (closed otherwise), and the title buffer is empty.
std::string GetFileType(os::Channels& channels, const std::string& path, bool keepOpen,
                        std::string& titleBuffer);

}  // namespace info
