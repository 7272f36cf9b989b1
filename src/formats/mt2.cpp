// MadTracker 2: a 126-byte header ("MT20", version 2.xx, song name, order, pattern, channel,
// instrument and sample counts, flags), 256 orders, the drum data (274 bytes when its 16-bit
// mark is not 0), the extra data (a 32-bit size, then chunks of an id and a 32-bit size), the
// patterns (rows, a 32-bit size rounded up to even, the data), the drum patterns (32 bytes a
// row), the automation envelopes (with their flag), 255 instrument and 256 sample headers (a
// 32-byte name and a 32-bit size each, then that many bytes), each stored instrument's sample
// groups (8 bytes each), then the samples' data, or the file name of one kept on disk. The
// module ends after the last sample's data.
#include <string>
#include <vector>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct Mt2Header : Layout<126> {
    static constexpr auto signature = tag(0, "MT20");
    static constexpr auto version = u16le(8);
    static constexpr auto title = text<64>(42);
    static constexpr auto orders = u16le(106);
    static constexpr auto patterns = u16le(110);
    static constexpr auto channels = u16le(112);
    static constexpr auto flags = u32le(118);
    static constexpr auto instruments = u16le(122);
    static constexpr auto samples = u16le(124);
};

struct Mt2DrumData : Layout<274> {
    static constexpr auto patterns = u16le(0);
};

// A sample's header, after its name and size.
struct Mt2Sample : Layout<26> {
    static constexpr auto length = u32le(0);                                // in bytes
    static constexpr auto depth = u8(8), channels = u8(9), flags = u8(10);  // flags 5: on disk
};

constexpr std::uint64_t kOrderList = Mt2Header::size, kOrderSlots = 256;
constexpr unsigned kFirstVersion = 0x200, kLastVersion = 0x2FF, kMaxChannels = 64,
                   kMaxPatterns = 1024, kMaxRows = 1024, kInstrumentSlots = 255, kSampleSlots = 256,
                   kDrumChannels = 8, kMaxVst = 256, kMaxGroups = 256;
constexpr std::uint32_t kMaxPatternSize = kMaxRows * kMaxChannels * 10, kMaxRecord = 4096,
                        kMaxSampleLength = 256u << 20, kMaxExtraData = 64u << 20;
// Header flags.
constexpr std::uint32_t kAutomation = 0x02, kDrumsAutomation = 0x08, kMasterAutomation = 0x10;

}  // namespace

// "MT20" is four bytes that data may hold: the version and counts tell most of those.
bool mayBeMt2(const Source& source, std::uint64_t start) {
    const unsigned version = le16(peek<2>(source, start, Mt2Header::version.at), 0);
    // The counts, from the order count to the sample count.
    constexpr std::size_t from = Mt2Header::orders.at;
    const auto b = peek<Mt2Header::size - from>(source, start, from);
    const unsigned channels = le16(b, Mt2Header::channels.at - from);
    return version >= kFirstVersion && version <= kLastVersion && channels >= 1 &&
           channels <= kMaxChannels && le16(b, Mt2Header::orders.at - from) <= kOrderSlots &&
           le16(b, Mt2Header::instruments.at - from) <= kInstrumentSlots &&
           le16(b, Mt2Header::samples.at - from) <= kSampleSlots;
}

Examination examineMt2(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, Mt2Header::size);
    std::string title = cleanTitle(h.get(Mt2Header::title));
    if (!h.has(Mt2Header::signature)) return implausible("no \"MT20\"", title);
    const unsigned version = h.get(Mt2Header::version);
    if (version < kFirstVersion || version > kLastVersion)
        return implausible("version " + hex(version) + " is not 2.xx", title);
    const unsigned channels = h.get(Mt2Header::channels), orders = h.get(Mt2Header::orders),
                   instruments = h.get(Mt2Header::instruments), samples = h.get(Mt2Header::samples),
                   patterns = h.get(Mt2Header::patterns);
    if (auto r = requireRange("channel count", channels, 1, kMaxChannels))
        return implausible(*r, title);
    if (auto r = requireRange("song length", orders, 0, kOrderSlots)) return implausible(*r, title);
    if (auto r = requireRange("instrument count", instruments, 0, kInstrumentSlots))
        return implausible(*r, title);
    if (auto r = requireRange("sample count", samples, 0, kSampleSlots))
        return implausible(*r, title);
    if (auto r = requireRange("pattern count", patterns, 0, kMaxPatterns))
        return implausible(*r, title);
    const std::uint32_t flags = h.get(Mt2Header::flags);

    Cursor c(source, start, kOrderList + kOrderSlots);
    const bool drums = c.u16le() != 0;
    const std::uint64_t drumAt = c.offset();
    if (drums) c.skip(Mt2DrumData::size);
    const std::uint32_t extraSize = c.u32le();
    if (auto r = requireRange("extra data size", extraSize, 0, kMaxExtraData))
        return implausible(*r, title);
    // The extra data's chunks: only the plugin count matters to the layout after them.
    const std::uint64_t extraEnd = c.offset() + extraSize;
    unsigned vst = 0;
    for (unsigned n = 0; c.offset() + 8 <= extraEnd && n < 4096 && !source.cut(); ++n) {
        const std::uint32_t id = c.u32le(), size = c.u32le();
        const std::uint64_t body = c.offset();
        if (id == 0x32545356 && size >= 4) {  // "VST2"
            vst = c.u32le();
            if (auto r = requireRange("plugin count", vst, 0, kMaxVst))
                return implausible(*r, title);
        }
        c.seek(body + size);
    }
    c.seek(extraEnd);

    for (unsigned p = 0; p < patterns && !source.cut(); ++p) {
        const unsigned rows = c.u16le();
        const std::uint32_t size = c.u32le();
        if (auto r = requireRange("pattern " + std::to_string(p) + " rows", rows, 0, kMaxRows))
            return implausible(*r, title);
        if (auto r =
                requireRange("pattern " + std::to_string(p) + " size", size, 0, kMaxPatternSize))
            return implausible(*r, title);
        c.skip((std::uint64_t{size} + 1) & ~std::uint64_t{1});
    }
    if (drums) {
        const unsigned drumPatterns =
            Block(source, start, drumAt, Mt2DrumData::size).get(Mt2DrumData::patterns);
        if (auto r = requireRange("drum pattern count", drumPatterns, 0, 256))
            return implausible(*r, title);
        for (unsigned p = 0; p < drumPatterns && !source.cut(); ++p) {
            const unsigned rows = c.u16le();
            if (auto r =
                    requireRange("drum pattern " + std::to_string(p) + " rows", rows, 0, kMaxRows))
                return implausible(*r, title);
            c.skip(std::uint64_t{rows} * 32);
        }
    }
    if (flags & kAutomation) {
        const unsigned envelopes =
            ((flags & kDrumsAutomation) && drums ? channels + kDrumChannels : channels) +
            (version >= 0x250 ? vst : 0) + ((flags & kMasterAutomation) ? 1 : 0);
        for (unsigned p = 0; p < patterns && !source.cut(); ++p) {
            for (unsigned e = 0; e < envelopes; ++e) {
                std::uint32_t mask = version >= 0x203 ? c.u32le() : c.u16le();
                c.skip(version >= 0x203 ? 4 : 2);
                // Each envelope the mask names: 4 bytes and 64 points of 4 bytes.
                for (; mask != 0; mask >>= 1)
                    if (mask & 1) c.skip(4 + 64 * 4);
            }
        }
    }

    // The instrument headers; the sample count of each stored one says how many groups it has.
    std::uint64_t groups = 0;
    for (unsigned i = 0; i < kInstrumentSlots && !source.cut(); ++i) {
        c.skip(32);  // the name
        std::uint32_t size = c.u32le();
        if (size == 32) size += 108 + 4 * 72;  // the older writer's short count
        if (auto r =
                requireRange("instrument " + std::to_string(i + 1) + " size", size, 0, kMaxRecord))
            return implausible(*r, title);
        if (version > 0x201 && size != 0) size += 4;
        const std::uint64_t body = c.offset();
        if (size != 0 && i < instruments) {
            const unsigned count = Block(source, start, body, 2).u16le(0);
            if (auto r = requireRange("instrument " + std::to_string(i + 1) + " sample count",
                                      count, 0, kMaxGroups))
                return implausible(*r, title);
            groups += count;
        }
        c.seek(body + size);
    }
    std::vector<std::uint64_t> data;  // what each sample stores, in order
    std::vector<bool> onDisk;
    for (unsigned i = 0; i < kSampleSlots && !source.cut(); ++i) {
        c.skip(32);
        const std::uint32_t size = c.u32le();
        if (auto r = requireRange("sample " + std::to_string(i + 1) + " size", size, 0, kMaxRecord))
            return implausible(*r, title);
        const std::uint64_t body = c.offset();
        if (size != 0 && i < samples) {
            const Block s(source, start, body, Mt2Sample::size);
            const std::uint32_t length = s.get(Mt2Sample::length);
            if (auto r = requireRange("sample " + std::to_string(i + 1) + " length", length, 0,
                                      kMaxSampleLength))
                return implausible(*r, title);
            // Whole frames of the depth and channels stored.
            const unsigned frameBytes =
                (s.get(Mt2Sample::depth) > 1 ? 2 : 1) * (s.get(Mt2Sample::channels) > 1 ? 2 : 1);
            data.push_back(std::uint64_t{length / frameBytes} * frameBytes);
            onDisk.push_back((s.get(Mt2Sample::flags) & 5) != 0);
        } else if (i < samples) {
            data.push_back(0);
            onDisk.push_back(false);
        }
        c.seek(body + size);
    }
    c.skip(groups * 8);
    std::uint64_t fieldsEnd = c.offset();  // the end of the last header read
    for (std::size_t i = 0; i < data.size() && !source.cut(); ++i) {
        if (onDisk[i]) {
            // The file name's size, 12 reserved bytes, the name.
            const std::uint32_t name = c.u32le();
            if (auto r = requireRange("sample " + std::to_string(i + 1) + " file name size", name,
                                      0, kMaxRecord))
                return implausible(*r, title);
            c.skip(12 + std::uint64_t{name});
            fieldsEnd = c.offset();
        } else {
            c.skip(data[i]);
        }
    }
    // Headers past the input's end read as zero: the length is then a minimum.
    return measured(source, start, c.offset(), std::move(title),
                    pastEnd(source, start, 0, fieldsEnd) ? Bound::AtLeast : Bound::Known);
}

}  // namespace formats
