// Copies a byte range from one descriptor to another inside the kernel where it can.
#pragma once

#include <cstdint>

namespace os {

// Copies up to `count` bytes from `in` at `inOffset` to `out` at `outOffset`: through
// copy_file_range in large steps, or through pread/pwrite and one bounded buffer where the file
// systems do not support that. Stops at the input's end or at the first failure, never throws,
// and returns how many bytes of the range's start are known to be copied.
std::int64_t copyRange(int in, std::int64_t inOffset, int out, std::int64_t outOffset,
                       std::int64_t count);

}  // namespace os
