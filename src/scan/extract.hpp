// The second half of the Scan command: offers every found module to be saved as a file.
#pragma once

#include <vector>

#include "core/host.hpp"
#include "os/channels.hpp"
#include "scan/found_module.hpp"

namespace scan {

// Walks `found` in order with the input open on channel 1; closes all files at the end.
void ExtractModules(core::Host& host, os::Channels& channels,
                    const std::vector<FoundModule>& found);

}  // namespace scan
