// The Player 4.0A, 4.0B and 4.1A, a MOD packed for games and demos: "P40A", "P40B" or "P41A",
// the count of patterns stored, the song length, the sample count, a byte, then three 32-bit
// addresses (track data, track table, sample data; each names the byte 4 before the part), then
// a 16-byte header per sample (its address, length in words, loop address, loop length, and the
// finetune times 74 and the volume, in that order in 4.0, the other way round in 4.1). The track
// table follows at 20 + 16 per sample: four 16-bit track offsets per song position, then 0xFFFF;
// then the packed tracks, then the sample data. Addresses are those of the module in memory
// when it was saved (most often 0 for its start, then all are offsets): the track table's shows
// where it was. The module ends after the furthest sample, counted from the first sample's
// address.
#include <algorithm>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct P4xHeader : Layout<20> {
    static constexpr auto songLength = u8(5), sampleCount = u8(6);
    static constexpr auto trackData = u32be(8), trackTable = u32be(12), sampleData = u32be(16);
};

struct P4xSample : Layout<16> {
    static constexpr auto address = u32be(0);
    static constexpr auto length = u16be(4);  // in words
    static constexpr auto loopAddress = u32be(6);
    // 4.0A and 4.0B: the finetune, then a zero byte and the volume; 4.1A the other way round.
    static constexpr auto finetune40 = u16be(12), volume40 = u16be(14);
    static constexpr auto volume41 = u16be(12), finetune41 = u16be(14);
};

constexpr unsigned kMaxSongLength = 127, kMaxSamples = 31, kMaxVolume = 64;
constexpr unsigned kFinetuneStep = 74, kMaxFinetune = 15 * kFinetuneStep;
constexpr unsigned kMaxLength = 0x7FFF;    // in words
constexpr std::uint64_t kAddressBase = 4;  // addresses name the byte 4 before their part
constexpr unsigned kTableEnd = 0xFFFF;
constexpr std::size_t kTrackOffsetSize = 2, kTracksPerPosition = 4;

}  // namespace

bool mayBeP4x(const Source& source, std::uint64_t start) {
    const auto b = peek<3>(source, start, P4xHeader::songLength.at);
    return b[0] >= 1 && b[0] <= kMaxSongLength && b[1] >= 1 && b[1] <= kMaxSamples;
}

Examination examineP4x(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, P4xHeader::size + kMaxSamples * P4xSample::size);
    const bool v41 = h.matches(0, "P41A");
    if (!h.matches(0, "P40A") && !h.matches(0, "P40B") && !v41)
        return implausible("no \"P40A\", \"P40B\" or \"P41A\" at 0");
    const unsigned songLength = h.get(P4xHeader::songLength);
    if (auto r = requireRange("song length", songLength, 1, kMaxSongLength))
        return implausible(std::move(*r));
    const unsigned samples = h.get(P4xHeader::sampleCount);
    if (auto r = requireRange("sample count", samples, 1, kMaxSamples))
        return implausible(std::move(*r));

    // The track table stands right after the sample headers: its address tells where the
    // module lay when the addresses were written, and the other two are taken from there.
    const std::uint64_t tableAt = P4xHeader::size + std::uint64_t{samples} * P4xSample::size;
    const std::uint64_t tableAddress = h.get(P4xHeader::trackTable);
    if (tableAddress + kAddressBase < tableAt)
        return implausible(withNumber("track table address ", tableAddress, " inside the header"));
    const std::uint64_t base = tableAddress + kAddressBase - tableAt;
    const std::uint64_t tableSize = songLength * kTracksPerPosition * kTrackOffsetSize;
    const std::uint64_t trackDataAddress = h.get(P4xHeader::trackData);
    if (trackDataAddress + kAddressBase < base + tableAt + tableSize + kTrackOffsetSize)
        return implausible(
            withNumber("track data address ", trackDataAddress, " inside the track table"));
    const std::uint64_t tracksAt = trackDataAddress + kAddressBase - base;
    const std::uint64_t sampleDataAddress = h.get(P4xHeader::sampleData);
    if (sampleDataAddress < trackDataAddress)
        return implausible(
            withNumber("sample data address ", sampleDataAddress, " before the track data"));
    const std::uint64_t samplesAt = sampleDataAddress + kAddressBase - base;

    const Block table(source, start, tableAt, tableSize + kTrackOffsetSize);
    if (table.u16be(tableSize) != kTableEnd)
        return implausible(
            withNumber("no 0xFFFF after the track table at ", tableAt + tableSize, ""));
    for (std::size_t i = 0; i < tableSize; i += kTrackOffsetSize) {
        const std::uint64_t trackAt = tracksAt + table.u16be(i);
        if (trackAt >= samplesAt)
            return implausible(
                withNumber("track ", i / kTrackOffsetSize, " inside the sample data"));
    }

    const std::uint32_t firstAddress = h.get(P4xSample::address, P4xHeader::size);
    std::uint64_t sampleEnd = 0;
    for (unsigned i = 0; i < samples; ++i) {
        const std::size_t at = P4xHeader::size + std::size_t{i} * P4xSample::size;
        const std::uint32_t address = h.get(P4xSample::address, at);
        const unsigned length = h.get(P4xSample::length, at);
        const unsigned finetune = h.get(v41 ? P4xSample::finetune41 : P4xSample::finetune40, at);
        const unsigned volume = h.get(v41 ? P4xSample::volume41 : P4xSample::volume40, at);
        const std::string which = withNumber("sample ", i + 1, " ");
        if (auto r = requireRange("volume", volume, 0, kMaxVolume)) return implausible(which + *r);
        if (finetune % kFinetuneStep != 0)
            return implausible(which + withNumber("finetune ", finetune, " not a multiple of 74"));
        if (auto r = requireRange("finetune", finetune, 0, kMaxFinetune))
            return implausible(which + *r);
        if (auto r = requireRange("length", length, 0, kMaxLength)) return implausible(which + *r);
        if (address < firstAddress) return implausible(which + "stored before the first sample");
        if (h.get(P4xSample::loopAddress, at) < address)
            return implausible(which + "loop before the sample");
        sampleEnd =
            std::max(sampleEnd, std::uint64_t{address - firstAddress} + std::uint64_t{2} * length);
    }
    return measured(source, start, samplesAt + sampleEnd, "");
}

}  // namespace formats
