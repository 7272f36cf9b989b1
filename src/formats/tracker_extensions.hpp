// Data that ModPlug Tracker and OpenMPT append to XM and IT modules after the last sample: for
// XM a song message, MIDI configuration, pattern and channel names and plugin chunks (a 4-letter
// id and a 32-bit length each), then for both extended instrument properties ("XTPM": per field
// a 4-letter code, a 16-bit size and that many bytes for each instrument) and extended song
// properties ("STPM": per field a code, a 16-bit size and the bytes).
#pragma once

#include <cstdint>

#include "formats/format.hpp"

namespace formats {

// Where the appended data that starts at `end` ends (`end` itself when there is none). A chunk
// or a field of a known code that the input's end cuts makes the module end past the input. The
// property lists, which have no length of their own, end after their last field with a code the
// trackers write, whatever follows; fields of other codes count only when they end the input.
std::uint64_t trackerExtensionsEnd(const Source& source, std::uint64_t start, std::uint64_t end,
                                   unsigned instruments, bool xmChunks);

}  // namespace formats
