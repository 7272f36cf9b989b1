// ProTracker MOD and its multi-channel relatives: a 1084-byte header (title, 31 sample headers,
// song length, order table, tag at 1080), the patterns, then the sample data.
#include <array>
#include <string>
#include <string_view>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

constexpr std::size_t kHeaderSize = 1084;
constexpr std::size_t kSampleHeaders = 20, kSampleHeaderSize = 30, kSamples = 31;
constexpr std::size_t kSongLength = 950, kOrders = 952, kOrderCount = 128, kTag = 1080;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Channels per pattern row as the tag says; 0 for a tag that is not one of a MOD.
unsigned channelsOf(std::string_view tag) {
    if (tag == "M.K." || tag == "M!K!" || tag == "M&K!" || tag == "N.T." || tag == "FLT4") return 4;
    if (tag == "FLT8" || tag == "CD81" || tag == "OKTA" || tag == "OCTA") return 8;
    if (isDigit(tag[0]) && tag.substr(1) == "CHN") return static_cast<unsigned>(tag[0] - '0');
    if (isDigit(tag[0]) && isDigit(tag[1]) && tag.substr(2) == "CH")
        return static_cast<unsigned>((tag[0] - '0') * 10 + (tag[1] - '0'));
    return 0;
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
    [[nodiscard]] bool fit() const {
        const unsigned channels = channelsOf(tagText());
        return channels >= 1 && channels <= 32 && sample[0] <= 15 && sample[1] <= 64;
    }
};

}  // namespace

bool mayBeMod(const Source& source, std::uint64_t start) {
    return FirstBytes(source, start).fit();
}

Examination examineMod(const Source& source, std::uint64_t start) {
    if (const FirstBytes first(source, start); !first.fit()) {
        const unsigned channels = channelsOf(first.tagText());
        if (channels == 0 || channels > 32)
            return implausible("unknown tag \"" + printable(first.tagText()) + "\"");
        if (first.sample[0] > 15)
            return implausible(withNumber("sample 1 finetune ", first.sample[0], " > 15"));
        return implausible(withNumber("sample 1 volume ", first.sample[1], " > 64"));
    }

    const Block h(source, start, 0, kHeaderSize);
    std::string title = cleanTitle(h.text(0, 20));
    const std::string tag = h.text(kTag, 4);
    const unsigned channels = channelsOf(tag);
    if (channels == 0 || channels > 32)
        return implausible("unknown tag \"" + printable(tag) + "\"", title);

    std::uint64_t sampleBytes = 0;
    for (std::size_t i = 0; i < kSamples; ++i) {
        const std::size_t at = kSampleHeaders + i * kSampleHeaderSize;
        const std::string number = std::to_string(i + 1);
        if (h.u8(at + 24) > 15)
            return implausible(
                "sample " + number + " finetune " + std::to_string(h.u8(at + 24)) + " > 15", title);
        if (h.u8(at + 25) > 64)
            return implausible(
                "sample " + number + " volume " + std::to_string(h.u8(at + 25)) + " > 64", title);
        sampleBytes += std::uint64_t{h.u16be(at + 22)} * 2;
    }

    const unsigned songLength = h.u8(kSongLength);
    if (songLength < 1 || songLength > kOrderCount)
        return implausible("song length " + std::to_string(songLength) + " not in 1-128", title);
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
    // FLT8 stores each 8-channel pattern as two 4-channel halves, and its orders name the first.
    const std::uint64_t patternBytes = tag == "FLT8" ? std::uint64_t{patterns + 1} * 4 * 256
                                                     : std::uint64_t{patterns} * channels * 256;
    return measured(source, start, kHeaderSize + patternBytes + sampleBytes, std::move(title));
}

}  // namespace formats
