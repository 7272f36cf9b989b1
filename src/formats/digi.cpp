// DigiBooster 1.x: a 1572-byte header ("DIGI Booster module" and a NUL, the version, 1-8
// channels, whether patterns are packed, the last pattern's and the last order's index, 128
// orders, the lengths, loops, volumes and finetunes of 31 samples, the title, 31 sample names),
// then the patterns and the sample data. A packed pattern is a 16-bit size and that many bytes
// (64 row masks of one bit per channel, then the 4-byte cells the masks name); an unpacked one is
// 64 rows of 4-byte cells for every channel. The module ends after the patterns and the sample
// lengths.
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct DigiHeader : Layout<1572> {
    static constexpr auto magic = tag(0, std::string_view("DIGI Booster module\0", 20));
    static constexpr auto channels = u8(25), packed = u8(26);
    static constexpr auto lastPattern = u8(46), lastOrder = u8(47);
    static constexpr std::size_t orders = 48, orderCount = 128;
    static constexpr std::size_t lengths = 176, volumes = 548, sampleCount = 31;  // u32be, u8
    static constexpr auto title = text<32>(610);
    static constexpr std::size_t names = 642, nameSize = 30;
};
static_assert(DigiHeader::orders + DigiHeader::orderCount == DigiHeader::lengths &&
              DigiHeader::lengths + std::size_t{3} * 4 * DigiHeader::sampleCount ==
                  DigiHeader::volumes &&
              DigiHeader::volumes + 2 * DigiHeader::sampleCount == DigiHeader::title.at &&
              DigiHeader::names + DigiHeader::sampleCount * DigiHeader::nameSize ==
                  DigiHeader::size);

constexpr unsigned kRows = 64, kMaxChannels = 8, kMaxVolume = 64;
constexpr unsigned kCell = 4;
// A packed pattern: the row masks, then at most one cell per channel and row.
constexpr unsigned kMasks = kRows, kMaxPacked = kMasks + kRows * kMaxChannels * kCell;

}  // namespace

Examination examineDigi(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, DigiHeader::size);
    std::string title = cleanTitle(h.get(DigiHeader::title));
    if (!h.has(DigiHeader::magic))
        return implausible("no \"DIGI Booster module\" and a NUL at 0", title);
    const unsigned channels = h.get(DigiHeader::channels);
    if (auto r = requireRange("channel count", channels, 1, kMaxChannels))
        return implausible(*r, title);
    const unsigned patterns = h.get(DigiHeader::lastPattern) + 1,
                   orders = h.get(DigiHeader::lastOrder) + 1;
    if (auto r = requireRange("order count", orders, 1, DigiHeader::orderCount))
        return implausible(*r, title);
    for (unsigned i = 0; i < orders; ++i) {
        const unsigned order = h.u8(DigiHeader::orders + i);
        if (order >= patterns)
            return implausible(withNumber("order ", i, " names pattern ") + std::to_string(order) +
                                   " of " + std::to_string(patterns),
                               title);
    }
    std::uint64_t sampleBytes = 0;
    for (std::size_t i = 0; i < DigiHeader::sampleCount; ++i) {
        if (auto r = requireRange("volume", h.u8(DigiHeader::volumes + i), 0, kMaxVolume))
            return implausible(withNumber("sample ", i + 1, " ") + *r, title);
        sampleBytes += h.u32be(DigiHeader::lengths + 4 * i);
    }

    std::uint64_t end = DigiHeader::size;
    if (h.get(DigiHeader::packed) == 0) {
        end += std::uint64_t{patterns} * kRows * channels * kCell;
    } else {
        for (unsigned i = 0; i < patterns && !source.cut(); ++i) {
            const unsigned size = Block(source, start, end, 2).u16be(0);
            if (size < kMasks || size > kMaxPacked || (size - kMasks) % kCell != 0)
                return implausible(withNumber("pattern ", i, " packed size ") +
                                       std::to_string(size) + " is not 64 and 4-byte cells",
                                   title);
            end += 2 + size;
        }
    }
    return measured(source, start, end + sampleBytes, std::move(title));
}

}  // namespace formats
