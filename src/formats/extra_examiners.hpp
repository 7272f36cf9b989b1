// Examiners of the formats that only the batch command looks for (the interactive scan keeps its
// own fixed signature table), each in a file of its own.
#pragma once

#include <cstdint>

#include "formats/format.hpp"

namespace formats {

Examination examineUmx(const Source& source, std::uint64_t start);
Examination examineJ2b(const Source& source, std::uint64_t start);
Examination examineMed(const Source& source, std::uint64_t start);
Examination examineOkt(const Source& source, std::uint64_t start);
Examination examineDbm(const Source& source, std::uint64_t start);
Examination examineDsm(const Source& source, std::uint64_t start);
Examination examinePtm(const Source& source, std::uint64_t start);
Examination examineGdm(const Source& source, std::uint64_t start);
Examination examineImf(const Source& source, std::uint64_t start);
Examination examineMo3(const Source& source, std::uint64_t start);

}  // namespace formats
