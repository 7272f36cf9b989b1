#include "core/block_copy.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace core {
namespace {

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

}  // namespace

void copyBlocks(Steps& step, os::Channels& channels, std::int64_t count) {
    // Page-aligned: the kernel copies into an aligned buffer markedly faster.
    constexpr std::size_t kAlign = 4096;
    constexpr std::size_t kRounded = (kBlockSize + kAlign - 1) / kAlign * kAlign;
    std::unique_ptr<char, FreeDeleter> buffer;
    step([&] {
        buffer.reset(static_cast<char*>(std::aligned_alloc(kAlign, kRounded)));
        if (!buffer) throw std::bad_alloc();
    });
    if (!buffer) return;
    channels.reserve(os::Channel::Output, count);
    for (std::int64_t remaining = count; remaining > 0;) {
        const auto block = static_cast<std::size_t>(std::min(remaining, kBlockSize));
        const std::span<char> bytes(buffer.get(), block);
        if (!step([&] { channels.read(os::Channel::Input, bytes); }))
            std::fill(bytes.begin(), bytes.end(), '\0');
        step([&] { channels.write(os::Channel::Output, bytes); });
        remaining -= static_cast<std::int64_t>(block);
    }
}

}  // namespace core
