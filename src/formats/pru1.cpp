// ProRunner 1, a MOD packed for games and demos: ProTracker's 1084-byte header (title, 31
// sample headers, song length, the byte 0x7F, 128 orders) with "SNT." where the MOD tag stands,
// then 4-channel patterns of 1024 bytes whose cells hold the sample, a note's index in the
// period table (0 for none), the effect and its parameter; then the samples' data. As many
// patterns as the highest order names plus one; the module ends after the last sample.
#include <algorithm>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct Pru1Sample : Layout<30> {
    static constexpr auto length = u16be(22);  // in words
    static constexpr auto finetune = u8(24), volume = u8(25);
};

struct Pru1Header : Layout<1084> {
    static constexpr auto title = text<20>(0);
    static constexpr std::size_t samples = 20, sampleCount = 31;
    static constexpr auto songLength = u8(950), marker = u8(951);
    static constexpr std::size_t orders = 952, orderCount = 128;
    static constexpr auto signature = tag(1080, "SNT.");
};
static_assert(Pru1Header::samples + Pru1Header::sampleCount * Pru1Sample::size ==
                  Pru1Header::songLength.at &&
              Pru1Header::orders + Pru1Header::orderCount == Pru1Header::signature.at);

constexpr unsigned kMarker = 0x7F, kMaxFinetune = 15, kMaxVolume = 64, kMaxOrder = 127;
constexpr std::size_t kPatternSize = std::size_t{64} * 4 * 4;
// A cell's note is an index into the 36 periods of three octaves, 0 for none.
constexpr unsigned kMaxNote = 36, kMaxSample = 31, kMaxEffect = 15;

}  // namespace

bool mayBePru1(const Source& source, std::uint64_t start) {
    return peek<1>(source, start, Pru1Header::marker.at)[0] == kMarker;
}

Examination examinePru1(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, Pru1Header::size);
    std::string title = cleanTitle(h.get(Pru1Header::title));
    if (!h.has(Pru1Header::signature)) return implausible("no \"SNT.\" at 1080", title);
    if (auto reason = requireRange("byte 951", h.get(Pru1Header::marker), kMarker, kMarker))
        return implausible(std::move(*reason), title);
    std::uint64_t sampleBytes = 0;
    for (std::size_t i = 0; i < Pru1Header::sampleCount; ++i) {
        const std::size_t at = Pru1Header::samples + i * Pru1Sample::size;
        auto reason = requireRange("finetune", h.get(Pru1Sample::finetune, at), 0, kMaxFinetune);
        if (!reason) reason = requireRange("volume", h.get(Pru1Sample::volume, at), 0, kMaxVolume);
        if (reason) return implausible(withNumber("sample ", i + 1, " ") + *reason, title);
        sampleBytes += 2 * std::uint64_t{h.get(Pru1Sample::length, at)};
    }
    if (auto reason =
            requireRange("song length", h.get(Pru1Header::songLength), 1, Pru1Header::orderCount))
        return implausible(std::move(*reason), title);
    OrderTable orders = readOrders(h, Pru1Header::orders, Pru1Header::orderCount, kMaxOrder);
    if (orders.bad) return implausible(std::move(*orders.bad));
    const unsigned patterns = orders.patterns;
    // Every cell must unpack to a ProTracker cell: the depackers refuse any other.
    for (unsigned p = 0; p < patterns; ++p) {
        const Block cells(source, start, Pru1Header::size + std::uint64_t{p} * kPatternSize,
                          kPatternSize);
        for (std::size_t c = 0; c < kPatternSize; c += 4) {
            auto r = requireRange("sample", cells.u8(c), 0, kMaxSample);
            if (!r) r = requireRange("note", cells.u8(c + 1), 0, kMaxNote);
            if (!r) r = requireRange("effect", cells.u8(c + 2), 0, kMaxEffect);
            if (r) return implausible(withNumber("pattern ", p, " cell ") + *r, title);
        }
    }
    return measured(source, start,
                    Pru1Header::size + std::uint64_t{patterns} * kPatternSize + sampleBytes,
                    std::move(title));
}

}  // namespace formats
