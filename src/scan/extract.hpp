// The second half of the Scan command: offers every found module to be saved as a file.
#pragma once

#include <string>
#include <vector>

#include "core/host.hpp"
#include "os/channels.hpp"
#include "scan/found_module.hpp"

namespace scan {

// Walks `found` in order with the input, `sourcePath`, open on channel 1; closes all files at
// the end. An output name that names the source file is refused.
void ExtractModules(core::Host& host, os::Channels& channels, const std::string& sourcePath,
                    const std::vector<FoundModule>& found);

}  // namespace scan
