// MO3: "MO3", a version (0 to 5), the unpacked size of the music data and, from version 5, its
// packed size; then the packed music data and the samples' data, one after another. The music
// data (title, message, a 422-byte header, orders, tracks, instrument and sample headers) is
// unpacked to learn each sample's stored size: the module ends after the last sample.
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/memory_source.hpp"
#include "formats/mo3_unpack.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

// The file header; the packed size only from version 5.
struct Mo3Header : Layout<12> {
    static constexpr auto signature = tag(0, "MO3");
    static constexpr auto version = u8(3);
    static constexpr auto musicSize = u32le(4);  // unpacked
    static constexpr auto packedSize = u32le(8);
    static constexpr std::size_t oldSize = 8;  // before version 5
};

// The music data's header after its texts.
struct Mo3MusicHeader : Layout<422> {
    static constexpr auto channels = u8(0);
    static constexpr auto orders = u16le(1), restart = u16le(3), patterns = u16le(5),
                          tracks = u16le(7), instruments = u16le(9), samples = u16le(11);
};

// A sample header after its texts.
struct Mo3Sample : Layout<41> {
    static constexpr auto length = u32le(8);  // frames
    static constexpr auto flags = u16le(20);
    static constexpr auto packedSize = u32le(35);  // signed: 0 for data stored as is
};

constexpr std::uint64_t kMusicHeaderSize = Mo3MusicHeader::size;
constexpr std::uint64_t kMaxMusicSize = 0x20000000;  // far beyond any real module's music data
constexpr std::uint64_t kMaxUnpacked = 16u << 20;    // what this examiner is willing to unpack
// The music data is unpacked in pieces growing fourfold from this size, which holds the header
// after texts of up to 600 bytes.
constexpr std::size_t kFirstPiece = 1024;
constexpr std::uint64_t kInstrumentSize = 826, kSampleSize = Mo3Sample::size;
constexpr std::uint32_t kMaxTrack = 0x200000;

enum : unsigned { k16Bit = 0x01, kStereo = 0x400, kCompression = 0x7000, kSharedOgg = 0x7000 };

// Skips a NUL-terminated text; false when the data ends first.
bool skipText(Cursor& c, std::uint64_t size) {
    while (c.offset() < size)
        if (c.u8() == 0) return true;
    return false;
}

// The bytes of sample data that follow the packed music data, from the unpacked headers; or
// why the headers make no sense.
struct SampleBytes {
    std::uint64_t total = 0;
    std::string title;
    std::string problem;
    bool needMore = false;  // the first bytes unpacked so far do not tell yet
};

// Over all of the music data, or (`complete` false) over the first bytes unpacked so far: then
// only the texts and the header are judged, and `needMore` says when they are not all there.
SampleBytes sampleBytes(const std::vector<std::uint8_t>& music, unsigned version, bool complete) {
    const MemorySource source(music);
    const std::uint64_t size = music.size();
    Cursor c(source, 0, 0);
    SampleBytes result;
    const std::uint64_t titleAt = c.offset();
    if (!skipText(c, size) || !skipText(c, size)) {
        if (!complete) return {0, {}, {}, true};
        return {0, {}, "music data ends inside its texts"};
    }
    if (!complete && c.offset() + kMusicHeaderSize > size) return {0, {}, {}, true};
    result.title = cleanTitle(Block(source, 0, titleAt, 255).text(0, 255));
    const Block h(source, 0, c.offset(), kMusicHeaderSize);
    c.skip(kMusicHeaderSize);
    using M = Mo3MusicHeader;
    const unsigned channels = h.get(M::channels), orders = h.get(M::orders),
                   restart = h.get(M::restart), patterns = h.get(M::patterns),
                   tracks = h.get(M::tracks), instruments = h.get(M::instruments),
                   samples = h.get(M::samples);
    if (auto reason = requireRange("channel count", channels, 1, 64))
        return {0, {}, std::move(*reason)};
    if (restart > orders)
        return {0,
                {},
                "restart position " + std::to_string(restart) + " > order count " +
                    std::to_string(orders)};
    if (auto reason = requireRange("instrument count", instruments, 0, 255))
        return {0, {}, std::move(*reason)};
    if (auto reason = requireRange("sample count", samples, 0, 4000))
        return {0, {}, std::move(*reason)};
    if (!complete) return {0, {}, {}, true};
    c.skip(orders + std::uint64_t{patterns} * channels * 2 + std::uint64_t{patterns} * 2);
    for (unsigned i = 0; i < tracks && c.offset() < size; ++i) {
        const std::uint32_t length = c.u32le();
        if (length >= kMaxTrack)
            return {0, {}, "track " + std::to_string(i) + " length " + std::to_string(length)};
        c.skip(length);
    }
    for (unsigned i = 0; i < instruments && c.offset() < size; ++i) {
        if (!skipText(c, size) || (version >= 5 && !skipText(c, size))) break;
        c.skip(kInstrumentSize);
    }
    for (unsigned i = 0; i < samples && c.offset() < size; ++i) {
        if (!skipText(c, size) || (version >= 5 && !skipText(c, size))) break;
        const Block s(source, 0, c.offset(), kSampleSize);
        c.skip(kSampleSize);
        const unsigned flags = s.get(Mo3Sample::flags);
        const auto packed = static_cast<std::int32_t>(s.get(Mo3Sample::packedSize));
        if (version >= 5 && (flags & kCompression) == kSharedOgg) c.skip(2);
        if ((flags & kCompression) == 0 && packed == 0)
            result.total += std::uint64_t{s.get(Mo3Sample::length)} * (flags & k16Bit ? 2 : 1) *
                            (flags & kStereo ? 2 : 1);
        else if (packed > 0)
            result.total += static_cast<std::uint64_t>(packed);
    }
    if (c.offset() > size) return {0, {}, "music data ends inside its tables"};
    return result;
}

}  // namespace

// Three letters make a hit every three bytes of some data: the version and the music data size
// tell most of them.
bool mayBeMo3(const Source& source, std::uint64_t start) {
    const auto b = peek<Mo3Header::musicSize.end()>(source, start, 0);
    constexpr std::size_t m = Mo3Header::musicSize.at;
    const std::uint64_t music =
        b[m] | b[m + 1] << 8 | b[m + 2] << 16 | std::uint64_t{b[m + 3]} << 24;
    return b[0] == 'M' && b[1] == 'O' && b[2] == '3' && b[Mo3Header::version.at] <= 5 &&
           music > kMusicHeaderSize && music < kMaxMusicSize;
}

Examination examineMo3(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, Mo3Header::size);
    if (!h.has(Mo3Header::signature)) return implausible("no \"MO3\"");
    const unsigned version = h.get(Mo3Header::version);
    if (auto reason = requireRange("version", version, 0, 5))
        return implausible(std::move(*reason));
    const std::uint64_t music = h.get(Mo3Header::musicSize);
    if (music <= kMusicHeaderSize || music >= kMaxMusicSize)
        return implausible("music data size " + std::to_string(music) + " is not 423-512M");
    const std::uint64_t rest = source.size() > start ? source.size() - start : 0;
    std::uint64_t packedAt = Mo3Header::oldSize, packedEnd = rest;
    if (version >= 5) {
        if (pastEnd(source, start, 0, Mo3Header::size))
            return measured(source, start, Mo3Header::size, {}, Bound::AtLeast);
        const std::uint64_t packed = h.get(Mo3Header::packedSize);
        if (auto reason = requireRange("packed music size", packed, 1, 2 * music))
            return implausible(std::move(*reason));
        packedAt = Mo3Header::size;
        packedEnd = Mo3Header::size + packed;
        if (packedEnd > rest) return measured(source, start, packedEnd, {});
    }
    if (music > kMaxUnpacked)
        // Its end is not computed: never exact, and the modules found inside what it claims
        // still cut it.
        return {rest,
                Verdict::Truncated,
                "compressed: music data of " + std::to_string(music) +
                    " bytes is not unpacked; its end is not known, the length runs to the end of "
                    "the input",
                {},
                {},
                Bound::Unknown};
    // The texts and the header come first: they are judged on the first bytes unpacked, so
    // junk that claims a large music data is told before all of it is unpacked.
    Mo3Unpacker unpacker(source, start, packedAt, packedEnd, static_cast<std::size_t>(music));
    SampleBytes samples;
    for (std::size_t wanted = kFirstPiece;; wanted *= 4) {
        const bool all = wanted >= music;
        const Mo3Unpacker::Status status = unpacker.unpackTo(all ? music : wanted);
        // Before version 5 the packed data may run into the input's end: the module goes on
        // past it.
        if (status == Mo3Unpacker::Status::RanOut && version < 5)
            return measured(source, start, rest + 1, {}, Bound::AtLeast);
        if (status == Mo3Unpacker::Status::Cut) return implausible("unpacking was cut short");
        if (status != Mo3Unpacker::Status::Done && status != Mo3Unpacker::Status::Partial)
            return implausible("packed music data does not unpack to " + std::to_string(music) +
                               " bytes");
        samples = sampleBytes(unpacker.bytes(), version, status == Mo3Unpacker::Status::Done);
        if (!samples.problem.empty()) return implausible(std::move(samples.problem));
        if (!samples.needMore) break;
    }
    const std::uint64_t musicEnd = version >= 5 ? packedEnd : unpacker.packedEnd();
    return measured(source, start, musicEnd + samples.total, std::move(samples.title));
}

}  // namespace formats
