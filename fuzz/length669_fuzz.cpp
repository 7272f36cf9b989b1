// The 669 length on any bytes, from any start offset in the file, against the formula worked out
// directly on the bytes: 497, plus each sample's length and 25, plus 1536 per pattern, in
// wrapping signed 32-bit sums, with bytes past the end reading as zero. The first two input bytes
// give the start offset; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "os/channels.hpp"
#include "scan/scan.hpp"
#include "support/memory_file.hpp"
#include "support/recording_host.hpp"

namespace {

std::int32_t reference(const std::string& file, std::size_t start) {
    const auto byte = [&](std::size_t at) -> std::uint32_t {
        return at < file.size() ? static_cast<unsigned char>(file[at]) : 0;
    };
    std::uint32_t length = 497;
    for (std::size_t i = 0; i < byte(start + 110); ++i) {
        const std::size_t at = start + 497 + i * 25 + 13;
        length += byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24;
        length += 25;
    }
    length += 1536 * byte(start + 111);
    return static_cast<std::int32_t>(length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t start = data[0] | std::size_t{data[1]} << 8;
    const std::string file(reinterpret_cast<const char*>(data) + 2, size - 2);
    fuzzing::MemoryFile input(file);
    fuzzing::RecordingHost host;
    os::Channels channels;
    channels.openBinary(os::Channel::Input, input.path());
    channels.seek(os::Channel::Input, static_cast<std::int64_t>(start));
    if (scan::Get669Length(host, channels, 1) != reference(file, start)) std::abort();
    return 0;
}
