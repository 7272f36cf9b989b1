// The Scan command: the scan pass over the selected file, then the extraction of every module
// found, with the 669 length rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/host.hpp"
#include "os/channels.hpp"
#include "scan/found_module.hpp"

namespace scan {

// cmdScan_Click once a file is selected: the scan pass, then the extraction phase, all under
// the error prompt. `found` (the main window's found-module list) is cleared and filled.
void ScanAndExtract(core::Host& host, os::Channels& channels, const std::string& path,
                    std::vector<FoundModule>& found);

// The length of the 669 module that starts at channel 1's current position, in the format's
// own signed 32-bit wrapping arithmetic; 0 after a failure, which it reports itself in a box
// titled "669 File #" and the entry number.
std::int32_t Get669Length(core::Host& host, os::Channels& channels, std::int64_t entryNumber);

}  // namespace scan
