// The program's unit of file access: the scan pass reads, and extraction and Custom Rip copy, in
// blocks of at most this many bytes.
#pragma once

#include <cstdint>

namespace core {

inline constexpr std::int64_t kBlockSize = 32000;

}  // namespace core
