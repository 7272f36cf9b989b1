// ASYLUM Music Format: a 38-byte header (the signature padded to 32 bytes, speed, tempo and the
// sample, pattern and order counts), a 256-byte order list, 64 sample headers of 37 bytes each
// whatever the count, then the patterns (64 rows of 8 four-byte cells) and the samples' 8-bit
// data in order. Nothing follows: the module ends after the last sample's data.
#include <string>
#include <string_view>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

constexpr std::string_view kSignature{"ASYLUM Music Format V1.0\0", 25};

struct AsylumHeader : Layout<38> {
    static constexpr auto signature = tag(0, kSignature);
    static constexpr auto samples = u8(34), patterns = u8(35), orders = u8(36);
};

struct AsylumSample : Layout<37> {
    static constexpr auto finetune = u8(22), volume = u8(23);
    static constexpr auto length = u32le(25);
};

constexpr std::size_t kOrderList = AsylumHeader::size, kOrderSlots = 256;
constexpr std::size_t kSampleSlots = 64;
constexpr std::uint64_t kSampleTable = kOrderList + kOrderSlots;
constexpr std::uint64_t kPatterns = kSampleTable + kSampleSlots * AsylumSample::size;
constexpr std::uint64_t kPatternSize = std::uint64_t{64} * 8 * 4;
// The converter's samples come from 8-bit tracker modules: far below this.
constexpr std::uint32_t kMaxSampleLength = 16u << 20;

}  // namespace

Examination examineAsylum(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kPatterns);
    if (!h.has(AsylumHeader::signature)) return implausible("no ASYLUM signature");
    const unsigned samples = h.get(AsylumHeader::samples), patterns = h.get(AsylumHeader::patterns),
                   orders = h.get(AsylumHeader::orders);
    if (auto r = requireRange("sample count", samples, 0, kSampleSlots)) return implausible(*r);
    if (auto r = requireRange("pattern count", patterns, 1, 255)) return implausible(*r);
    if (auto r = requireRange("song length", orders, 1, 255)) return implausible(*r);
    for (unsigned i = 0; i < orders; ++i)
        if (h.u8(kOrderList + i) >= patterns)
            return implausible("order " + std::to_string(i) + " names pattern " +
                               std::to_string(h.u8(kOrderList + i)) + " of " +
                               std::to_string(patterns));

    std::uint64_t end = kPatterns + patterns * kPatternSize;
    for (unsigned i = 0; i < samples; ++i) {
        const std::size_t at = kSampleTable + i * AsylumSample::size;
        const std::string which = "sample " + std::to_string(i + 1);
        if (auto r = requireRange(which + " finetune", h.get(AsylumSample::finetune, at), 0, 15))
            return implausible(*r);
        if (auto r = requireRange(which + " volume", h.get(AsylumSample::volume, at), 0, 64))
            return implausible(*r);
        const std::uint32_t length = h.get(AsylumSample::length, at);
        if (auto r = requireRange(which + " length", length, 0, kMaxSampleLength))
            return implausible(*r);
        end += length;
    }
    // With the sample table past the input's end, its lengths read as zero: a minimum.
    return measured(source, start, end, {},
                    pastEnd(source, start, 0, kPatterns) ? Bound::AtLeast : Bound::Known);
}

}  // namespace formats
