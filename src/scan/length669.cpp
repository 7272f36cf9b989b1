#include <new>

#include "core/steps.hpp"
#include "os/error.hpp"
#include "scan/scan.hpp"

namespace scan {
namespace {

using os::Channel;

constexpr std::int64_t kCountsOffset = 110;   // number of samples, then number of patterns
constexpr std::int64_t kRecordsOffset = 497;  // everything before the first sample record
constexpr std::uint32_t kRecordSize = 25;
constexpr std::size_t kSampleLengthAt = 13;  // signed 32-bit little-endian, within a record
constexpr std::uint32_t kPatternSize = 1536;

std::int32_t readLength(os::Channels& channels) {
    const std::int64_t start = channels.position(Channel::Input);
    channels.seek(Channel::Input, start + kCountsOffset);
    const std::string counts = channels.read(Channel::Input, 2);
    const auto samples = static_cast<unsigned char>(counts[0]);
    const auto patterns = static_cast<unsigned char>(counts[1]);

    // The format's sums are signed 32-bit and wrap; unsigned arithmetic gives the same bits.
    std::uint32_t length = kRecordsOffset;
    channels.seek(Channel::Input, start + kRecordsOffset);
    const std::string records = channels.read(Channel::Input, samples * std::size_t{kRecordSize});
    for (unsigned i = 0; i < samples; ++i) {
        const auto* b = reinterpret_cast<const unsigned char*>(
            records.data() + std::size_t{i} * kRecordSize + kSampleLengthAt);
        length += b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24);
        length += kRecordSize;
    }
    // 22 patterns and more overflow 16 bits but fit 32: such modules get their full length.
    length += kPatternSize * patterns;
    return static_cast<std::int32_t>(length);
}

}  // namespace

std::int32_t Get669Length(core::Host& host, os::Channels& channels, std::int64_t entryNumber) {
    try {
        return readLength(channels);
    } catch (const os::Error&) {
    } catch (const std::bad_alloc&) {
    }
    host.messageBox("Too large to extract or not a valid 669.",
                    "669 File #" + std::to_string(entryNumber), core::Buttons::OK);
    return 0;
}

}  // namespace scan
