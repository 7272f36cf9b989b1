// SoundFX: the byte lengths of the samples (15 u32be in 1.x, 31 in 2.0), the tag ("SONG" at 60,
// "SO31" at 124), the tempo delay and 14 bytes, 30 bytes per sample (name, finetune, volume,
// loop), the song length, restart byte and 128 orders (2.0: 4 more bytes), then the patterns
// (4 channels of 64 rows, 4 bytes a cell) up to the highest that the song's orders name, and the
// sample data. No title. The module ends after those patterns and the sample lengths.
#include <algorithm>
#include <array>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct SfxSample : Layout<30> {
    static constexpr auto volume = u8(25);  // after the name, a length word and the finetune
};

// The parts after the sample lengths and the tag, as offsets from the tag.
struct SfxSong : Layout<2 + 128> {
    static constexpr auto songLength = u8(0);  // then the restart byte
    static constexpr std::size_t orders = 2, orderCount = 128;
};

// The two versions: where the tag stands (after the sample lengths), how many samples there are,
// and the bytes between the order list and the patterns.
struct SfxVersion {
    std::string_view tag;
    unsigned samples;
    std::size_t afterOrders;
    [[nodiscard]] constexpr std::size_t tagAt() const { return 4 * std::size_t{samples}; }
    [[nodiscard]] constexpr std::size_t delayAt() const { return tagAt() + 4; }
    [[nodiscard]] constexpr std::size_t sampleHeaders() const { return delayAt() + 2 + 14; }
    [[nodiscard]] constexpr std::size_t song() const {
        return sampleHeaders() + samples * SfxSample::size;
    }
    [[nodiscard]] constexpr std::size_t patterns() const {
        return song() + SfxSong::size + afterOrders;
    }
};
constexpr SfxVersion kVersion1{"SONG", 15, 0}, kVersion2{"SO31", 31, 4};
static_assert(kVersion1.tagAt() == 60 && kVersion2.tagAt() == 124 && kVersion1.patterns() == 660 &&
              kVersion2.patterns() == 1208);

constexpr std::uint32_t kMaxSampleBytes = 131072;  // 64K words, the Amiga's limit
constexpr unsigned kMinDelay = 178, kMaxVolume = 64, kMaxPattern = 127;
constexpr std::uint64_t kPatternSize = std::uint64_t{4} * 4 * 64;

// The version whose tag stands where its sample lengths end.
const SfxVersion* versionAt(const Block& h) {
    for (const SfxVersion* v : {&kVersion1, &kVersion2})
        if (h.matches(v->tagAt(), v->tag)) return v;
    return nullptr;
}

}  // namespace

// "SONG" is a common word: the last four sample lengths before it and the delay after it tell
// most hits from a few bytes.
bool mayBeSfx(const Source& source, std::uint64_t start) {
    constexpr std::size_t kLengths = std::size_t{4} * 4;
    for (const SfxVersion* v : {&kVersion1, &kVersion2}) {
        const auto tag = peek<4>(source, start, v->tagAt());
        if (!std::equal(tag.begin(), tag.end(), v->tag.begin(),
                        [](std::uint8_t x, char c) { return static_cast<std::uint8_t>(c) == x; }))
            continue;
        const auto b = peek<kLengths + 6>(source, start, v->tagAt() - kLengths);
        for (std::size_t i = 0; i < kLengths; i += 4) {
            const std::uint32_t n = std::uint32_t{b[i]} << 24 | std::uint32_t{b[i + 1]} << 16 |
                                    std::uint32_t{b[i + 2]} << 8 | b[i + 3];
            if (n > kMaxSampleBytes) return false;
        }
        return (unsigned{b[kLengths + 4]} << 8 | b[kLengths + 5]) >= kMinDelay;
    }
    return false;
}

Examination examineSfx(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kVersion2.patterns());
    const SfxVersion* v = versionAt(h);
    if (v == nullptr) return implausible("no \"SONG\" at 60 nor \"SO31\" at 124");
    std::uint64_t sampleBytes = 0;
    for (unsigned i = 0; i < v->samples; ++i) {
        const std::uint32_t length = h.u32be(4 * std::size_t{i});
        if (auto r = requireRange("length", length, 0, kMaxSampleBytes))
            return implausible(withNumber("sample ", i + 1, " ") + *r);
        sampleBytes += length;
    }
    if (auto r = requireRange("tempo delay", h.u16be(v->delayAt()), kMinDelay, 0xFFFF))
        return implausible(*r);
    for (unsigned i = 0; i < v->samples; ++i) {
        const std::size_t at = v->sampleHeaders() + i * SfxSample::size;
        if (auto r = requireRange("volume", h.get(SfxSample::volume, at), 0, kMaxVolume))
            return implausible(withNumber("sample ", i + 1, " ") + *r);
    }
    const unsigned songLength = h.get(SfxSong::songLength, v->song());
    if (auto r = requireRange("song length", songLength, 1, SfxSong::orderCount))
        return implausible(*r);
    unsigned patterns = 0;
    for (unsigned i = 0; i < songLength; ++i) {
        const unsigned order = h.u8(v->song() + SfxSong::orders + i);
        if (order > kMaxPattern)
            return implausible(withNumber("order ", i, " names pattern ") + std::to_string(order));
        patterns = std::max(patterns, order + 1);
    }
    return measured(source, start, v->patterns() + patterns * kPatternSize + sampleBytes, {});
}

}  // namespace formats
