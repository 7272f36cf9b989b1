// One examiner per format, each in a file of its own; the registry binds them to their kinds.
#pragma once

#include <cstddef>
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
// A few cheap checks on the first bytes that most false hits fail: false means that the
// examiner would find the hit implausible.
bool mayBeMod(const Source& source, std::uint64_t start);
bool mayBe669(const Source& source, std::uint64_t start);
bool mayBeMtm(const Source& source, std::uint64_t start);
bool mayBeAmf(const Source& source, std::uint64_t start);
bool mayBeMo3(const Source& source, std::uint64_t start);
bool mayBeDsm(const Source& source, std::uint64_t start);
bool mayBeS3m(const Source& source, std::uint64_t start);
bool mayBeFar(const Source& source, std::uint64_t start);
bool mayBeGdm(const Source& source, std::uint64_t start);
bool mayBePtm(const Source& source, std::uint64_t start);
bool mayBeImf(const Source& source, std::uint64_t start);
bool mayBePsm(const Source& source, std::uint64_t start);
bool mayBeIt(const Source& source, std::uint64_t start);
bool mayBeMed(const Source& source, std::uint64_t start);
bool mayBeUmx(const Source& source, std::uint64_t start);
// Kinds the batch command alone looks for.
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
// Found by structure: Soundtracker's 15-sample module.
Examination examineM15(const Source& source, std::uint64_t start);
// The pre-check of its 600-byte header (StructureFinder::next).
std::size_t nextM15(const std::uint8_t* data, std::size_t from, std::size_t to);
inline constexpr StructureFinder kM15Structure{600, nextM15};
// ProRunner 1, "SNT." at 1080.
Examination examinePru1(const Source& source, std::uint64_t start);
bool mayBePru1(const Source& source, std::uint64_t start);
// ProRunner 2, "SNT!" at 0.
Examination examinePru2(const Source& source, std::uint64_t start);
bool mayBePru2(const Source& source, std::uint64_t start);

}  // namespace formats
