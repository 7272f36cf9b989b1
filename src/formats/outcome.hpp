// The ways an examination ends, shared by the format files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/format.hpp"

namespace formats {

// The header failed a sanity check.
Examination implausible(std::string reason, std::string title = {});
// The header makes sense and gives `length`: exact when the module lies inside the input,
// truncated (saying by how many bytes) when it ends past the input's end.
Examination measured(const Source& source, std::uint64_t start, std::uint64_t length,
                     std::string title);
// A stored title: cut at the first NUL, trailing blanks removed.
std::string cleanTitle(std::string_view raw);
// "0x91"
std::string hex(std::uint64_t value);

}  // namespace formats
