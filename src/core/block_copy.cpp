#include "core/block_copy.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "os/copy_range.hpp"
#include "os/io.hpp"

namespace core {
namespace {

using os::Channel;

// One direction of the copy, reads or writes: remembers the failure the user ignored last, so
// that the same failure on a later block is not asked about again.
class CopySide {
  public:
    explicit CopySide(Steps& step) : step_(step) {}

    template <typename Fn>
    bool run(Fn&& fn) {
        if (step_.passingOver(ignored_, std::forward<Fn>(fn))) return true;
        ignored_ = step_.lastIgnored();
        return false;
    }

  private:
    Steps& step_;
    std::string ignored_;
};

// Where a channel stands, or 0 when it is not open (its reads or writes then fail as such).
std::int64_t startOf(const os::Channels& channels, Channel ch) {
    return channels.isOpen(ch) ? channels.position(ch) : 0;
}

}  // namespace

void copyBlocks(Steps& step, os::Channels& channels, std::int64_t count) {
    const std::int64_t from = startOf(channels, Channel::Input);
    const std::int64_t to = startOf(channels, Channel::Output);
    // The kernel copies what it can in large steps. From the block in which it stopped, on a
    // failure or at the input's end with zeros still to write, the blocks are copied one by
    // one, each read and write a step of its own, so the user is asked about the failing block
    // and Retry and Ignore act on it.
    std::int64_t copied = 0;
    if (count > 0 && channels.canRead(Channel::Input) && channels.canWrite(Channel::Output))
        copied = os::copyRange(channels.descriptor(Channel::Input), from,
                               channels.descriptor(Channel::Output), to, count);
    std::int64_t done = copied / kBlockSize * kBlockSize;

    if (done < count) {
        // Page-aligned: the kernel copies into an aligned buffer markedly faster.
        constexpr std::size_t kAlign = 4096;
        constexpr std::size_t kRounded = (kBlockSize + kAlign - 1) / kAlign * kAlign;
        std::unique_ptr<char, os::FreeDeleter> buffer;
        step([&] {
            buffer.reset(static_cast<char*>(std::aligned_alloc(kAlign, kRounded)));
            if (!buffer) throw std::bad_alloc();
        });
        if (!buffer) return;

        CopySide reads(step);
        CopySide writes(step);
        while (done < count) {
            const auto block = static_cast<std::size_t>(std::min(count - done, kBlockSize));
            const std::span<char> bytes(buffer.get(), block);
            const bool read = reads.run([&] {
                channels.seek(Channel::Input, from + done);
                channels.read(Channel::Input, bytes);
            });
            if (!read) std::fill(bytes.begin(), bytes.end(), '\0');
            writes.run([&] {
                channels.seek(Channel::Output, to + done);
                channels.write(Channel::Output, bytes);
            });
            done += static_cast<std::int64_t>(block);
        }
    }
    const std::int64_t end = std::max<std::int64_t>(count, 0);
    if (channels.isOpen(Channel::Input)) channels.seek(Channel::Input, from + end);
    if (channels.isOpen(Channel::Output)) channels.seek(Channel::Output, to + end);
}

std::string copyStatus(const Steps& step, int ignoredBefore, std::string text) {
    if (step.ignoredCount() > ignoredBefore) text += " (with errors)";
    return text;
}

}  // namespace core
