// The Information command: the selected file's size, type and title in one message box.
#pragma once

#include <string>

#include "core/host.hpp"
#include "os/channels.hpp"

namespace info {

// Reports on the file at `path` (the selected file path, already built; the caller has checked
// that a file is selected). Every step runs under the error prompt; an ignored step leaves its
// part of the report out. Ends with one message box titled " " + path + " ". `titleBuffer` is the
// main window's title buffer and keeps the last title read.
void showInformation(core::Host& host, os::Channels& channels, const std::string& path,
                     std::string& titleBuffer);

}  // namespace info
