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
// Kinds of the PC trackers.
Examination examineDtm(const Source& source, std::uint64_t start);
bool mayBeDtm(const Source& source, std::uint64_t start);
Examination examineMdl(const Source& source, std::uint64_t start);
Examination examineStx(const Source& source, std::uint64_t start);
bool mayBeStx(const Source& source, std::uint64_t start);
Examination examineRtm(const Source& source, std::uint64_t start);
Examination examineFnk(const Source& source, std::uint64_t start);
bool mayBeFnk(const Source& source, std::uint64_t start);
Examination examineLiq(const Source& source, std::uint64_t start);
bool mayBeLiq(const Source& source, std::uint64_t start);
// Amiga kinds: Ice Tracker / Soundtracker 2.6.
Examination examineIce(const Source& source, std::uint64_t start);
bool mayBeIce(const Source& source, std::uint64_t start);
// SoundFX 1.x and 2.0.
Examination examineSfx(const Source& source, std::uint64_t start);
bool mayBeSfx(const Source& source, std::uint64_t start);
// DigiBooster 1.x.
Examination examineDigi(const Source& source, std::uint64_t start);
// Digital Symphony.
Examination examineDsym(const Source& source, std::uint64_t start);
// AMOS music banks.
Examination examineAbk(const Source& source, std::uint64_t start);
bool mayBeAbk(const Source& source, std::uint64_t start);
Examination examineAsylum(const Source& source, std::uint64_t start);
Examination examineAms(const Source& source, std::uint64_t start);
bool mayBeAms(const Source& source, std::uint64_t start);
Examination examineDmf(const Source& source, std::uint64_t start);
bool mayBeDmf(const Source& source, std::uint64_t start);
Examination examineMt2(const Source& source, std::uint64_t start);
bool mayBeMt2(const Source& source, std::uint64_t start);
Examination examinePlm(const Source& source, std::uint64_t start);
bool mayBePlm(const Source& source, std::uint64_t start);
bool mayBeMdl(const Source& source, std::uint64_t start);
bool mayBeRtm(const Source& source, std::uint64_t start);
// IFF FORM modules of the Amiga: Quadra Composer (EMOD) and ProTracker 3.6 (MODL).
Examination examineEmod(const Source& source, std::uint64_t start);
bool mayBeEmod(const Source& source, std::uint64_t start);
Examination examinePt36(const Source& source, std::uint64_t start);
bool mayBePt36(const Source& source, std::uint64_t start);
// The MED files before MMD: MED2, MED3, MED4.
Examination examineMedOld(const Source& source, std::uint64_t start);
Examination examineMgt(const Source& source, std::uint64_t start);
bool mayBeMgt(const Source& source, std::uint64_t start);
Examination examineSymmod(const Source& source, std::uint64_t start);
Examination examineMusx(const Source& source, std::uint64_t start);
Examination examineFuchs(const Source& source, std::uint64_t start);
bool mayBeFuchs(const Source& source, std::uint64_t start);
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
// The Player 4.0A, 4.0B and 4.1A, their tag at 0.
Examination examineP4x(const Source& source, std::uint64_t start);
bool mayBeP4x(const Source& source, std::uint64_t start);
// Images Music System, found by its structure: the offset of the sample data at 1080.
Examination examineIms(const Source& source, std::uint64_t start);
std::size_t nextIms(const std::uint8_t* data, std::size_t from, std::size_t to);
inline constexpr StructureFinder kImsStructure{1084, nextIms};

}  // namespace formats
