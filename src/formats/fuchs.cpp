// Fuchs Tracker: a 200-byte big-endian header (a 10-byte title, the size of all sample data,
// 16 sample sizes, volumes and loop starts in bytes, the song length and 40 positions as
// words, "SONG" at 192 and the size of the pattern data), the patterns (1024 bytes each, as
// ProTracker stores them), "INST" and the samples' data. Writers give the pattern data's size
// or leave it 0, when the highest position gives the pattern count; "INST" after the patterns
// tells which. The module ends after the last sample.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct FuchsHeader : Layout<200> {
    static constexpr auto title = text<10>(0);
    static constexpr auto sampleData = u32be(10);
    static constexpr std::size_t sizes = 14, volumes = 46, loopStarts = 78, samples = 16;
    static constexpr auto songLength = u16be(110);
    static constexpr std::size_t positions = 112, positionCount = 40;
    static constexpr auto song = tag(192, "SONG");
    static constexpr auto patternData = u32be(196);
};

struct FuchsInst : Layout<4> {
    static constexpr auto signature = tag(0, "INST");
};

constexpr std::uint32_t kMaxSampleData = 65535 * 16;
constexpr unsigned kMaxVolume = 64, kMaxPosition = 40, kPatternSize = 1024;

// The few header fields most stray "SONG"s fail: the sample data's size, the song length, the
// volumes' high bytes.
std::optional<std::string> cheapReason(const Source& source, std::uint64_t start) {
    const auto total = peek<4>(source, start, FuchsHeader::sampleData.at);
    const std::uint32_t data =
        std::uint32_t{total[0]} << 24 | total[1] << 16 | total[2] << 8 | total[3];
    if (data <= 2 || data >= kMaxSampleData)
        return rangeReason("sample data size", data, 3, kMaxSampleData - 1);
    const auto length = peek<2>(source, start, FuchsHeader::songLength.at);
    if (auto reason = requireRange("song length", length[0] << 8 | length[1], 1, kMaxPosition))
        return reason;
    const auto volumes = peek<32>(source, start, FuchsHeader::volumes);
    for (std::size_t i = 0; i < FuchsHeader::samples; ++i)
        if (const unsigned v = volumes[2 * i] << 8 | volumes[2 * i + 1]; v > kMaxVolume)
            return withNumber("sample ", i + 1, " volume ") + withNumber("", v, " > 64");
    return std::nullopt;
}

}  // namespace

bool mayBeFuchs(const Source& source, std::uint64_t start) {
    return !cheapReason(source, start);
}

Examination examineFuchs(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, FuchsHeader::size);
    if (!h.has(FuchsHeader::song)) return implausible("no \"SONG\" at 192");
    if (auto reason = cheapReason(source, start)) return implausible(std::move(*reason));
    std::string title = cleanTitle(h.get(FuchsHeader::title));

    std::uint64_t sampleBytes = 0;
    for (std::size_t i = 0; i < FuchsHeader::samples; ++i) {
        const unsigned size = h.u16be(FuchsHeader::sizes + 2 * i);
        const unsigned loop = h.u16be(FuchsHeader::loopStarts + 2 * i);
        if (loop > size)
            return implausible(withNumber("sample ", i + 1, " loop start ") +
                                   withNumber("", loop, " past its size ") + std::to_string(size),
                               std::move(title));
        sampleBytes += size;
    }
    if (sampleBytes <= 2 || sampleBytes > h.get(FuchsHeader::sampleData))
        return implausible(withNumber("sample sizes add up to ", sampleBytes, ", not 3 to ") +
                               std::to_string(h.get(FuchsHeader::sampleData)),
                           std::move(title));
    unsigned highest = 0;
    for (std::size_t i = 0; i < FuchsHeader::positionCount; ++i) {
        const unsigned position = h.u16be(FuchsHeader::positions + 2 * i);
        if (position > kMaxPosition)
            return implausible(
                withNumber("position ", i, " names pattern ") + withNumber("", position, " > 40"),
                std::move(title));
        highest = std::max(highest, position);
    }

    // The pattern data: the size stored, or as many patterns as the positions name.
    const std::uint64_t counted = std::uint64_t{highest + 1} * kPatternSize;
    const std::uint64_t stored = h.get(FuchsHeader::patternData);
    std::uint64_t patterns = counted;
    const auto instAt = [&](std::uint64_t bytes) {
        return Block(source, start, FuchsHeader::size + bytes, FuchsInst::size)
            .has(FuchsInst::signature);
    };
    if (stored != 0 && stored != counted && stored % kPatternSize == 0 &&
        stored <= std::uint64_t{kMaxPosition + 1} * kPatternSize && instAt(stored))
        patterns = stored;
    const std::uint64_t inst = FuchsHeader::size + patterns;
    if (!instAt(patterns) && !pastEnd(source, start, inst, FuchsInst::size))
        return implausible(withNumber("no \"INST\" after the patterns at ", inst, ""),
                           std::move(title));
    return measured(source, start, inst + FuchsInst::size + sampleBytes, std::move(title));
}

}  // namespace formats
