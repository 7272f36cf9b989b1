// ProRunner 2, a MOD packed for games and demos: "SNT!", the offset of the sample data (from
// the module's start), 31 sample headers of 8 bytes (length in words, finetune, volume, loop
// start, loop length), the song length, a byte, 128 orders; from 770 the patterns, 256 cells
// each, packed: 0x80 an empty cell and 0xC0 the channel's cell of the row before (one byte
// each), else three bytes (the note's index in the period table and a sample bit, then the
// other sample bits and the effect, then its parameter). The sample data follows at its offset;
// the module ends after the last sample.
#include <algorithm>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct Pru2Sample : Layout<8> {
    static constexpr auto length = u16be(0);  // in words
    static constexpr auto finetune = u8(2), volume = u8(3);
};

struct Pru2Header : Layout<770> {
    static constexpr auto signature = tag(0, "SNT!");
    static constexpr auto sampleData = u32be(4);
    static constexpr std::size_t samples = 8, sampleCount = 31;
    static constexpr auto songLength = u8(256);
    static constexpr std::size_t orders = 258, orderCount = 128;
};
static_assert(Pru2Header::samples + Pru2Header::sampleCount * Pru2Sample::size ==
              Pru2Header::songLength.at);

constexpr unsigned kMaxFinetune = 15, kMaxVolume = 64, kMaxOrder = 127;
constexpr unsigned kEmpty = 0x80, kRepeat = 0xC0;
// The first byte of a full cell: a note index of 0-36 (0 for none) shifted left, and a bit.
constexpr unsigned kMaxFirstByte = 36 << 1 | 1;
constexpr std::size_t kCells = std::size_t{64} * 4, kFullCell = 3;

}  // namespace

bool mayBePru2(const Source& source, std::uint64_t start) {
    const auto first = peek<2>(source, start, Pru2Header::samples + Pru2Sample::finetune.at);
    return first[0] <= kMaxFinetune && first[1] <= kMaxVolume;
}

Examination examinePru2(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, Pru2Header::size);
    if (!h.has(Pru2Header::signature)) return implausible("no \"SNT!\" at 0");
    std::uint64_t sampleBytes = 0;
    for (std::size_t i = 0; i < Pru2Header::sampleCount; ++i) {
        const std::size_t at = Pru2Header::samples + i * Pru2Sample::size;
        auto reason = requireRange("finetune", h.get(Pru2Sample::finetune, at), 0, kMaxFinetune);
        if (!reason) reason = requireRange("volume", h.get(Pru2Sample::volume, at), 0, kMaxVolume);
        if (reason) return implausible(withNumber("sample ", i + 1, " ") + *reason);
        sampleBytes += 2 * std::uint64_t{h.get(Pru2Sample::length, at)};
    }
    if (auto reason =
            requireRange("song length", h.get(Pru2Header::songLength), 1, Pru2Header::orderCount))
        return implausible(std::move(*reason));
    OrderTable orders = readOrders(h, Pru2Header::orders, Pru2Header::orderCount, kMaxOrder);
    if (orders.bad) return implausible(std::move(*orders.bad));
    const unsigned patterns = orders.patterns;
    // The packed patterns, cell by cell: each must unpack, and all must end by the samples.
    const std::uint64_t samplesAt = h.get(Pru2Header::sampleData);
    std::uint64_t at = Pru2Header::size;
    for (unsigned p = 0; p < patterns; ++p) {
        if (pastEnd(source, start, at, 1)) break;  // cut by the input's end: the walk stops
        const Block cells(source, start, at, kCells * kFullCell);
        std::size_t c = 0;
        for (std::size_t cell = 0; cell < kCells; ++cell) {
            const unsigned first = cells.u8(c);
            if (first == kEmpty || first == kRepeat) {
                ++c;
                continue;
            }
            if (first > kMaxFirstByte)
                return implausible(withNumber("pattern ", p, " cell with first byte ") +
                                   hex(first));
            c += kFullCell;
        }
        at += c;
    }
    // A walk that ran past the input's end read zeros there, which are no sign of anything.
    if (samplesAt < at && !pastEnd(source, start, 0, at))
        return implausible(withNumber("sample data at ", samplesAt, " inside the patterns"));
    return measured(source, start, samplesAt + sampleBytes, "");
}

}  // namespace formats
