// The first half of the Scan command: reads the file in chunks, records every hit.
#pragma once

#include <string>
#include <vector>

#include "core/host.hpp"
#include "os/channels.hpp"
#include "scan/chunk_pipeline.hpp"
#include "scan/found_module.hpp"

namespace scan {

// Scans `path` and fills `found`. True when something was found: the input then stays open on
// channel 1 for the extraction. Otherwise the status reads "No music files found!" and all
// files are closed.
bool ScanPass(core::Host& host, os::Channels& channels, const std::string& path,
              std::vector<FoundModule>& found, const EngineConfig& config = {});

}  // namespace scan
