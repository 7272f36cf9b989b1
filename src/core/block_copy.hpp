// Copies bytes from the input channel to the output channel in blocks of at most 32000 bytes,
// each read and each write one step under the error prompt.
#pragma once

#include <cstdint>

#include "core/steps.hpp"
#include "os/channels.hpp"

namespace core {

inline constexpr std::int64_t kBlockSize = 32000;

// Copies `count` bytes (0 or more) from channel 1's position to channel 2's. Bytes past the
// input's end read as zeros, and so does a block whose read was given up on (Ignore), so the
// output keeps its length.
void copyBlocks(Steps& step, os::Channels& channels, std::int64_t count);

}  // namespace core
