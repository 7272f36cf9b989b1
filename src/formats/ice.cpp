// Ice Tracker and Soundtracker 2.6: a MOD-like 1468-byte header (title, 31 sample headers, song
// length, track count, a table of 128 orders of four track numbers, the tag "IT10" or "MTN\0" at
// 1464), then the tracks (64 rows of one channel, 4 bytes a row) and the sample data. A pattern
// is four tracks named by its order entry, so the module ends after the stored tracks and the
// sample lengths.
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct IceSample : Layout<30> {
    static constexpr auto length = u16be(22);  // in 16-bit words
    static constexpr auto finetune = u8(24), volume = u8(25);
};

struct IceHeader : Layout<1468> {
    static constexpr auto title = text<20>(0);
    static constexpr std::size_t samples = 20, sampleCount = 31;
    static constexpr auto songLength = u8(950), tracks = u8(951);
    static constexpr std::size_t orders = 952, orderCount = 128;  // four track numbers each
    static constexpr auto tag = text<4>(1464);
};
static_assert(IceHeader::samples + IceHeader::sampleCount * IceSample::size ==
                  IceHeader::songLength.at &&
              IceHeader::orders + 4 * IceHeader::orderCount == IceHeader::tag.at);

constexpr std::uint64_t kTrackSize = std::uint64_t{64} * 4;
constexpr unsigned kMaxFinetune = 15, kMaxVolume = 64;

}  // namespace

// A four-byte tag that data may repeat: the song length, the track count and the first order's
// track numbers tell most stray hits.
bool mayBeIce(const Source& source, std::uint64_t start) {
    const auto b = peek<6>(source, start, IceHeader::songLength.at);
    if (b[0] == 0 || b[0] > IceHeader::orderCount || b[1] == 0) return false;
    for (std::size_t i = 2; i < 6; ++i)
        if (b[i] >= b[1]) return false;
    return true;
}

Examination examineIce(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, IceHeader::size);
    std::string title = cleanTitle(h.get(IceHeader::title));
    const std::string tag = h.get(IceHeader::tag);
    if (tag != std::string_view("IT10") && tag != std::string_view("MTN\0", 4))
        return implausible("unknown tag \"" + printable(tag) + "\" at 1464", title);
    const unsigned songLength = h.get(IceHeader::songLength), tracks = h.get(IceHeader::tracks);
    if (auto r = requireRange("song length", songLength, 1, IceHeader::orderCount))
        return implausible(*r, title);
    if (auto r = requireRange("track count", tracks, 1, 255)) return implausible(*r, title);
    for (unsigned i = 0; i < 4 * songLength; ++i) {
        const unsigned track = h.u8(IceHeader::orders + i);
        if (track >= tracks)
            return implausible(withNumber("order ", i / 4, " names track ") +
                                   std::to_string(track) + " of " + std::to_string(tracks),
                               title);
    }
    std::uint64_t sampleBytes = 0;
    for (std::size_t i = 0; i < IceHeader::sampleCount; ++i) {
        const std::size_t at = IceHeader::samples + i * IceSample::size;
        const std::string which = withNumber("sample ", i + 1, " ");
        if (auto r = requireRange("finetune", h.get(IceSample::finetune, at), 0, kMaxFinetune))
            return implausible(which + *r, title);
        if (auto r = requireRange("volume", h.get(IceSample::volume, at), 0, kMaxVolume))
            return implausible(which + *r, title);
        sampleBytes += 2 * std::uint64_t{h.get(IceSample::length, at)};
    }
    return measured(source, start, IceHeader::size + tracks * kTrackSize + sampleBytes,
                    std::move(title));
}

}  // namespace formats
