// ProTracker MOD and its multi-channel relatives: a 1084-byte header (title, 31 sample headers,
// song length, order table, tag at 1080), the patterns, then the sample data. The tag names the
// channels and the quirks (mod_tags.hpp).
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/mod_tags.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

constexpr std::size_t kHeaderSize = 1084;
constexpr std::size_t kSampleHeaders = 20, kSampleHeaderSize = 30, kSamples = 31;
constexpr std::size_t kSongLength = 950, kRestart = 951, kOrders = 952, kOrderCount = 128;
constexpr std::size_t kTag = 1080;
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
        : tag(peek<4>(source, start, kTag)), sample(peek<2>(source, start, kSampleHeaders + 24)) {}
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

// An "M.K." module saved by a PC tracker that converted 669 songs to 8 channels: its samples keep
// the default finetune 0 and volume 64, its restart byte is 0, and only its size tells. Alone in
// the input, the input's size (rounded down to even: a few have one byte more) fits 8-channel
// patterns, not 4. Inside other data, only where the 8-channel reading ends exactly at the
// input's end; anywhere else the bytes that follow cannot tell, and it keeps its tag's 4.
bool savedWithEightChannels(const Source& source, std::uint64_t start, const Block& h,
                            unsigned patterns, std::uint64_t sampleBytes) {
    if (h.u8(kRestart) != 0) return false;
    for (std::size_t i = 0; i < kSamples; ++i) {
        const std::size_t at = kSampleHeaders + i * kSampleHeaderSize;
        if (h.u16be(at + 22) != 0 && (h.u8(at + 24) != 0 || h.u8(at + 25) != kMaxVolume))
            return false;
    }
    const std::uint64_t eight = kHeaderSize + std::uint64_t{patterns} * 8 * 256 + sampleBytes;
    if (start == 0) return (source.size() & ~std::uint64_t{1}) == eight;
    return offsetAdd(start, eight) == source.size();
}

}  // namespace

bool mayBeMod(const Source& source, std::uint64_t start) {
    return FirstBytes(source, start).fit();
}

Examination examineMod(const Source& source, std::uint64_t start) {
    if (const FirstBytes first(source, start); !first.fit()) return implausible(*first.reason());

    const Block h(source, start, 0, kHeaderSize);
    std::string title = cleanTitle(h.text(0, 20));
    const std::string tagText = h.text(kTag, 4);
    const ModTag* tag = findModTag(tagText);
    if (tag == nullptr) return implausible("unknown tag \"" + printable(tagText) + "\"", title);

    std::uint64_t sampleBytes = 0;
    for (std::size_t i = 0; i < kSamples; ++i) {
        const std::size_t at = kSampleHeaders + i * kSampleHeaderSize;
        auto reason = finetuneReason(*tag, h.u8(at + 24));
        if (!reason) reason = requireRange("volume", h.u8(at + 25), 0, kMaxVolume);
        if (reason) return implausible(withNumber("sample ", i + 1, " ") + *reason, title);
        sampleBytes += std::uint64_t{h.u16be(at + 22)} * 2;
    }

    const unsigned songLength = h.u8(kSongLength);
    if (auto reason = requireRange("song length", songLength, 1, kOrderCount))
        return implausible(std::move(*reason), title);
    // Every entry of the table counts, as ProTracker saves every pattern it names; entries past
    // the song length may hold garbage >= 128, which names no pattern.
    unsigned patterns = 0;
    for (std::size_t i = 0; i < kOrderCount; ++i) {
        const unsigned order = h.u8(kOrders + i);
        if (order >= 128) {
            if (i < songLength) return implausible("order " + hex(order) + " >= 128", title);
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
