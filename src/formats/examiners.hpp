// One examiner per format, each in a file of its own; the registry binds them to their kinds.
#pragma once

#include <cstdint>

#include "formats/format.hpp"

namespace formats {

Examination examineMod(const Source& source, std::uint64_t start);
Examination examineS3m(const Source& source, std::uint64_t start);
Examination examineStm(const Source& source, std::uint64_t start);
Examination examine669(const Source& source, std::uint64_t start);
Examination examineMtm(const Source& source, std::uint64_t start);
Examination examineFar(const Source& source, std::uint64_t start);
Examination examineUlt(const Source& source, std::uint64_t start);
Examination examineAmf(const Source& source, std::uint64_t start);
Examination examinePsm(const Source& source, std::uint64_t start);
Examination examineXm(const Source& source, std::uint64_t start);
Examination examineIt(const Source& source, std::uint64_t start);

}  // namespace formats
