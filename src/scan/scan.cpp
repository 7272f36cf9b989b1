/*
 * Extraction runs only if the scan pass found something, because only then is the input still
 * open.
 */
#include "scan/scan.hpp"

#include "scan/extract.hpp"
#include "scan/scan_pass.hpp"

namespace scan {

void ScanAndExtract(core::Host& host, os::Channels& channels, const std::string& path,
                    std::vector<FoundModule>& found) {
    if (ScanPass(host, channels, path, found)) ExtractModules(host, channels, path, found);
}

}  // namespace scan
