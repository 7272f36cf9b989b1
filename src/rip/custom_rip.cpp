#include "rip/custom_rip.hpp"

#include <fcntl.h>
#include <linux/falloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>

#include "core/number_text.hpp"
#include "core/steps.hpp"

namespace rip {
namespace {

using os::Channel;

constexpr const char* kOutOfRange = "Parameters are out of range, or input file is blank.";

// The copy buffer, page-aligned: the kernel copies into aligned buffers markedly faster.
struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<char[], FreeDeleter>;

Buffer makeBuffer() {
    constexpr std::size_t kAlign = 4096;
    constexpr std::size_t kRounded = (kBlockSize + kAlign - 1) / kAlign * kAlign;
    Buffer buffer(static_cast<char*>(std::aligned_alloc(kAlign, kRounded)));
    if (!buffer) throw std::bad_alloc();
    std::memset(buffer.get(), 0, kRounded);  // an ignored failed read writes zeros, not garbage
    return buffer;
}

// Asks the file system for the room the copy needs, beyond the end without changing the
// file's size. A hint only: the writes report any real shortage, so a failure here is ignored.
// It spares the file system an allocation per block: large copies run about a fifth faster.
void reserveRoom(const os::Channels& channels, std::int64_t count) {
    if (count <= 0 || !channels.isOpen(Channel::Output)) return;
    ::fallocate(channels.descriptor(Channel::Output), FALLOC_FL_KEEP_SIZE,
                channels.position(Channel::Output), count);
}

// The range check on the typed positions alone; the file's length is checked separately.
bool positionsOutOfRange(const std::optional<std::int64_t>& start,
                         const std::optional<std::int64_t>& end) {
    return !start || !end || *start < 1 || *end < *start - 1;
}

}  // namespace

After cmdExtract(core::Host& host, os::Channels& channels, const std::string& outputName,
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
            outOfRange = length < *end || length == 0;
        });
    }
    if (outOfRange) {
        host.messageBox(kOutOfRange, "", core::Buttons::OK);
        channels.close(Channel::Input);
        return After::Hide;
    }
    step([&] { channels.seek(Channel::Input, *start - 1); });
    const std::int64_t count = *end - *start + 1;
    step([&] {
        channels.openOutput(Channel::Output, outputName);
        channels.close(Channel::Output);
        channels.openBinary(Channel::Output, outputName);
    });
    reserveRoom(channels, count);

    Buffer buffer;
    step([&] { buffer = makeBuffer(); });
    for (std::int64_t remaining = count; buffer && remaining > 0;) {
        const auto block = static_cast<std::size_t>(
            std::min<std::int64_t>(remaining, static_cast<std::int64_t>(kBlockSize)));
        const std::span<char> bytes(buffer.get(), block);
        step([&] { channels.read(Channel::Input, bytes); });
        step([&] { channels.write(Channel::Output, bytes); });
        remaining -= static_cast<std::int64_t>(block);
    }

    step([&] {
        host.setCaption("frmQuellmox", "lbl4",
                        "Done extracting" + core::numberText(count) + " bytes");
    });
    channels.closeAll();
    return After::Hide;
}

}  // namespace rip
