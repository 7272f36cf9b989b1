/*
 * Takes an extraction from typed positions to a finished output file. The range is checked before
 * the output name is opened, so a refused range leaves that file alone. The copy then relies on
 * state left in the channels: Input already placed at the first byte, and Output open.
 */
#include "rip/custom_rip.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "core/block_copy.hpp"
#include "core/number_text.hpp"
#include "core/steps.hpp"
#include "rip/read_number.hpp"

namespace rip {
namespace {

using os::Channel;

constexpr const char* kOutOfRange = "Parameters are out of range, or input file is blank.";

// The range check on the typed positions alone; the file's length is checked separately.
bool positionsOutOfRange(const std::optional<std::int64_t>& start,
                         const std::optional<std::int64_t>& end) {
    // An end one below the start is an empty range: 5 to 4 passes with a count of 0, while 5 to 3
    // is refused.
    return !start || !end || *start < 1 || *end < *start - 1;
}

}  // namespace

After customRip(core::Host& host, os::Channels& channels, const std::string& outputName,
                const std::string& startText, const std::string& endText,
                const std::string& sourcePath) {
    core::Steps step(host);
    if (outputName.empty()) return After::StayOpen;

    const std::optional<std::int64_t> start = typedPosition(startText);
    const std::optional<std::int64_t> end = typedPosition(endText);
    step([&] { channels.openBinary(Channel::Input, sourcePath); });

    // Past this check both positions are known and the byte count is 0 or more.
    bool outOfRange = positionsOutOfRange(start, end);
    if (!outOfRange) {
        step([&] {
            const std::int64_t length = channels.length(Channel::Input);
            // The end counts from 1, so it may equal the length. An empty file needs its own test,
            // since 1 to 0 would otherwise pass.
            outOfRange = length < *end || length == 0;
        });
    }
    if (outOfRange) {
        host.messageBox(kOutOfRange, "", core::Buttons::OK);
        channels.close(Channel::Input);
        return After::Hide;
    }
    // Positions 11 to 20 seek to 10 and give a count of 10.
    step([&] { channels.seek(Channel::Input, *start - 1); });
    const std::int64_t count = *end - *start + 1;
    step([&] {
        os::refuseSameFile(outputName, sourcePath);
        channels.openOutput(Channel::Output, outputName);
        channels.close(Channel::Output);
        channels.openBinary(Channel::Output, outputName);
    });
    core::copyBlocks(step, channels, count);

    step([&] {
        host.setStatusText(
            core::copyStatus(step, 0, "Done extracting" + core::numberText(count) + " bytes"));
    });
    // Both channels are open by now, whereas the refused range above had only Input to close.
    channels.closeAll();
    return After::Hide;
}

}  // namespace rip
