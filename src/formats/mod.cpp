// ProTracker MOD and its multi-channel relatives: a 1084-byte header (title, 31 sample headers,
// song length, order table, tag at 1080), the patterns, then the sample data. The tag names the
// channels and the quirks (mod_tags.hpp).
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/mod_tags.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct ModSample : Layout<30> {
    static constexpr auto length = u16be(22);  // in 16-bit words
    static constexpr auto finetune = u8(24), volume = u8(25);
};

struct ModHeader : Layout<1084> {
    static constexpr auto title = text<20>(0);
    static constexpr std::size_t samples = 20, sampleCount = 31;  // the sample headers' table
    static constexpr auto songLength = u8(950), restart = u8(951);
    static constexpr std::size_t orders = 952, orderCount = 128;  // the order table
    static constexpr auto tag = text<4>(1080);
};
static_assert(ModHeader::samples + ModHeader::sampleCount * ModSample::size ==
                  ModHeader::songLength.at &&
              ModHeader::orders + ModHeader::orderCount == ModHeader::tag.at);

constexpr std::size_t kHeaderSize = ModHeader::size;
constexpr std::size_t kSamples = ModHeader::sampleCount, kOrderCount = ModHeader::orderCount;
constexpr unsigned kPatternLimit = 128;  // order entries from here name no pattern
constexpr unsigned kMaxFinetune = 15, kMaxVolume = 64;

// The sample header's finetune: checked unless the tag says the byte holds other data.
std::optional<std::string> finetuneReason(const ModTag& tag, unsigned finetune) {
    if (tag.quirk == ModQuirk::FinetuneIsData) return std::nullopt;
    return requireRange("finetune", finetune, 0, kMaxFinetune);
}

// A tag that some data repeats makes a hit every few bytes: the tag and the first sample's
// finetune and volume tell most of them before the header is read.
struct FirstBytes {
    std::array<std::uint8_t, 4> tag;
    std::array<std::uint8_t, 2> sample;  // finetune, volume

    FirstBytes(const Source& source, std::uint64_t start)
        : tag(peek<4>(source, start, ModHeader::tag.at)),
          sample(peek<2>(source, start, ModHeader::samples + ModSample::finetune.at)) {}
    [[nodiscard]] std::string_view tagText() const {
        return {reinterpret_cast<const char*>(tag.data()), tag.size()};
    }
    // Why the hit is no MOD, or none when these bytes allow one.
    [[nodiscard]] std::optional<std::string> reason() const {
        const ModTag* row = findModTag(tagText());
        if (row == nullptr) return "unknown tag \"" + printable(tagText()) + "\"";
        if (auto r = finetuneReason(*row, sample[0])) return "sample 1 " + *r;
        if (auto r = requireRange("volume", sample[1], 0, kMaxVolume)) return "sample 1 " + *r;
        return std::nullopt;
    }
    [[nodiscard]] bool fit() const {
        const ModTag* row = findModTag(tagText());
        return row != nullptr &&
               (row->quirk == ModQuirk::FinetuneIsData || sample[0] <= kMaxFinetune) &&
               sample[1] <= kMaxVolume;
    }
};

// The periods of ProTracker's notes at finetune 0, which a converter writes.
constexpr std::array<std::uint16_t, 36> kPeriods{
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Whether `size` bytes at `offset` read as 4-byte pattern cells that a tracker wrote: each names
// a sample of 0-31 and plays no note or a note of the period table, and at least one plays a
// note. Sample data fails at once: any byte >= 0x20 where a cell's first byte stands, any period
// off the table.
bool holdsPatternCells(const Source& source, std::uint64_t start, std::uint64_t offset,
                       std::size_t size) {
    const Block cells(source, start, offset, size);
    bool note = false;
    for (std::size_t at = 0; at + 4 <= size; at += 4) {
        const unsigned first = cells.u8(at);
        if (first >= 0x20) return false;
        const unsigned period = (first & 0x0F) << 8 | cells.u8(at + 1);
        if (period == 0) continue;
        if (std::find(kPeriods.begin(), kPeriods.end(), period) == kPeriods.end()) return false;
        note = true;
    }
    return note;
}

// An "M.K." module saved by a PC tracker that converted 669 songs to 8 channels: its samples keep
// the default finetune 0 and volume 64, its restart byte is 0, and only its size tells. Alone in
// the input, the input's size (rounded down to even: a few have one byte more) fits 8-channel
// patterns, not 4; so does an 8-channel reading that ends exactly at the input's end. Anywhere
// else the bytes where a 4-channel reading puts the start of the sample data decide: 8 channels
// when they are pattern cells.
bool savedWithEightChannels(const Source& source, std::uint64_t start, const Block& h,
                            unsigned patterns, std::uint64_t sampleBytes) {
    if (h.get(ModHeader::restart) != 0) return false;
    for (std::size_t i = 0; i < kSamples; ++i) {
        const std::size_t at = ModHeader::samples + i * ModSample::size;
        if (h.get(ModSample::length, at) != 0 &&
            (h.get(ModSample::finetune, at) != 0 || h.get(ModSample::volume, at) != kMaxVolume))
            return false;
    }
    const std::uint64_t four = std::uint64_t{patterns} * 4 * 256;
    const std::uint64_t eight = kHeaderSize + 2 * four + sampleBytes;
    if (start == 0 && (source.size() & ~std::uint64_t{1}) == eight) return true;
    if (offsetAdd(start, eight) == source.size()) return true;
    if (start == 0 && (source.size() & ~std::uint64_t{1}) == kHeaderSize + four + sampleBytes)
        return false;
    return holdsPatternCells(source, start, kHeaderSize + four, static_cast<std::size_t>(four));
}

}  // namespace

bool mayBeMod(const Source& source, std::uint64_t start) {
    return FirstBytes(source, start).fit();
}

Examination examineMod(const Source& source, std::uint64_t start) {
    if (const FirstBytes first(source, start); !first.fit()) return implausible(*first.reason());

    const Block h(source, start, 0, kHeaderSize);
    std::string title = cleanTitle(h.get(ModHeader::title));
    const std::string tagText = h.get(ModHeader::tag);
    const ModTag* tag = findModTag(tagText);
    if (tag == nullptr) return implausible("unknown tag \"" + printable(tagText) + "\"", title);

    std::uint64_t sampleBytes = 0;
    for (std::size_t i = 0; i < kSamples; ++i) {
        const std::size_t at = ModHeader::samples + i * ModSample::size;
        auto reason = finetuneReason(*tag, h.get(ModSample::finetune, at));
        if (!reason) reason = requireRange("volume", h.get(ModSample::volume, at), 0, kMaxVolume);
        if (reason) return implausible(withNumber("sample ", i + 1, " ") + *reason, title);
        sampleBytes += std::uint64_t{h.get(ModSample::length, at)} * 2;
    }

    const unsigned songLength = h.get(ModHeader::songLength);
    if (auto reason = requireRange("song length", songLength, 1, kOrderCount))
        return implausible(std::move(*reason), title);
    // Every entry of the table counts, as ProTracker saves every pattern it names; entries past
    // the song length may hold garbage >= 128, which names no pattern.
    unsigned patterns = 0;
    for (std::size_t i = 0; i < kOrderCount; ++i) {
        const unsigned order = h.u8(ModHeader::orders + i);
        if (order >= kPatternLimit) {
            if (i < songLength)
                return implausible("order " + hex(order) + " >= " + std::to_string(kPatternLimit),
                                   title);
            continue;
        }
        if (order + 1 > patterns) patterns = order + 1;
    }
    unsigned channels = tag->channels;
    std::uint64_t patternsAt = kHeaderSize;
    std::uint64_t patternBytes = std::uint64_t{patterns} * channels * 256;
    switch (tag->quirk) {
        case ModQuirk::SplitPatterns:
            // The orders name the first of each pattern's two 4-channel halves.
            patternBytes = std::uint64_t{patterns + 1} * 4 * 256;
            break;
        case ModQuirk::ExtraHeaderWord:
            patternsAt += 4;
            break;
        case ModQuirk::MaybeEightChannels:
            if (savedWithEightChannels(source, start, h, patterns, sampleBytes)) channels = 8;
            patternBytes = std::uint64_t{patterns} * channels * 256;
            break;
        case ModQuirk::None:
        case ModQuirk::FinetuneIsData:
            break;
    }
    return measured(source, start, patternsAt + patternBytes + sampleBytes, std::move(title));
}

}  // namespace formats
