// The scan pass on any bytes against the straightforward scan (one search per signature per
// 32000-byte chunk): the same found list and the same label texts in the same order. The first
// four input bytes choose the scan options, the worker setup and how far into the file the rest
// of the input starts (up to two chunks of zeros in front), so hits fall on chunk and block
// boundaries too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/channels.hpp"
#include "scan/scan_pass.hpp"
#include "scan/signatures.hpp"
#include "support/memory_file.hpp"
#include "support/recording_host.hpp"
#include "support/scan_reference.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    fuzzing::RecordingHost host;
    // One bit per option; a zero byte leaves them all on, so most runs look for everything.
    const unsigned bits = data[0] | (data[1] & 0x1Fu) << 8;
    if (bits != 0)
        for (std::size_t i = 0; i < core::kScanOptionCount; ++i)
            host.options.set(static_cast<core::ScanOption>(i), (bits >> i) & 1u);
    const scan::EngineConfig config{
        1u + data[2] % 3u, 1 + data[2] / 3 % 3,
        data[1] & 0x80 ? scan::MatcherPath::Portable : scan::MatcherPath::Best};
    const std::size_t lead = std::size_t{data[3]} * 251;  // up to 64005 bytes
    const std::string file =
        std::string(lead, '\0') + std::string(reinterpret_cast<const char*>(data) + 4, size - 4);

    fuzzing::MemoryFile input(file);
    os::Channels channels;
    std::vector<scan::FoundModule> found;
    const bool any = scan::ScanPass(host, channels, input.path(), found, config);
    const testing_support::ReferenceScan want =
        testing_support::referenceScan(file, scan::enabledSignatures(host.options));
    if (found != want.found || host.labels != want.labels) std::abort();
    if (any != !found.empty() || channels.isOpen(os::Channel::Input) != any) std::abort();
    return 0;
}
