// Copies bytes from the input channel to the output channel: inside the kernel where it can,
// and in blocks of at most kBlockSize bytes, each read and each write one step under the error
// prompt, from the block in which a failure lies on.
#pragma once

#include <cstdint>
#include <string>

#include "core/block_size.hpp"
#include "core/steps.hpp"
#include "os/channels.hpp"

namespace core {

// Copies `count` bytes (0 or more) from channel 1's position to channel 2's, and leaves both
// positions at the end of the range.
//  - Each block is read from and written to its own offset in the range, so a block that was
//    given up on never moves the ones after it.
//  - Bytes past the input's end read as zeros, and so does a block whose read was given up on
//    (Ignore), so the output keeps its layout.
//  - Once the user has ignored a failed read (or write), the same failure on a later read (or
//    write) of this copy is given up on without asking again.
//  - Nothing is allocated in the output ahead of the writes, and memory stays bounded whatever
//    the range's size.
void copyBlocks(Steps& step, os::Channels& channels, std::int64_t count);

// The status text of a command that wrote an output: `text`, with " (with errors)" appended
// when a failure was given up on after `ignoredBefore` (the step's count at the command's
// start), so the label never claims a clean copy that was not.
std::string copyStatus(const Steps& step, int ignoredBefore, std::string text);

}  // namespace core
