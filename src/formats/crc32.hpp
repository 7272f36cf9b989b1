// CRC-32 (the polynomial of zlib, PNG and Ethernet) of a byte range of a Source.
#pragma once

#include <cstdint>

#include "formats/format.hpp"

namespace formats {

std::uint32_t crc32(const Source& source, std::uint64_t offset, std::uint64_t size);

}  // namespace formats
