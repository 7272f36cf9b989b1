// Real Tracker RTM: a sequence of objects, each with a 42-byte object header (id, 0x20, name,
// 0x1A, version, the size of the header that follows). The module's RTMM header holds the
// counts and the size of the extra data after it (the order list, track names); then one RTND
// per pattern with the size of its packed data, then one RTIN per instrument, each followed by
// one RTSM per sample with its data (length in bytes). The module ends after the last sample's
// data, or the last object when there are none.
#include <algorithm>
#include <string>
#include <string_view>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct RtmObject : Layout<42> {
    static constexpr auto id = text<4>(0);
    static constexpr auto space = u8(4);  // 0x20
    static constexpr auto name = text<32>(5);
    static constexpr auto eof = u8(37);  // 0x1A
    static constexpr auto version = u16le(38);
    static constexpr auto headerSize = u16le(40);
};

// The module header after its object header (98 bytes; 130 from version 1.12 on, with the
// original file name).
struct RtmModule : Layout<98> {
    static constexpr auto tracks = u8(54), instruments = u8(55);
    static constexpr auto positions = u16le(56), patterns = u16le(58);
    static constexpr auto extraData = u32le(94);
};

struct RtmPattern : Layout<9> {
    static constexpr auto tracks = u8(2);
    static constexpr auto rows = u16le(3);
    static constexpr auto dataSize = u32le(5);
};

struct RtmInstrument : Layout<124> {
    static constexpr auto samples = u8(0);
    static constexpr auto volumePoints = u8(123);  // the volume envelope's point count
};

struct RtmSample : Layout<8> {
    static constexpr auto length = u32le(4);  // bytes
};

constexpr std::uint64_t kObject = RtmObject::size;
constexpr unsigned kMaxTracks = 32, kMaxPositions = 255, kMaxPatterns = 255, kMaxRows = 256,
                   kMaxSamplesPerInstrument = 120, kMaxPoints = 11;
constexpr unsigned kFirstVersion = 0x100, kLastVersion = 0x1FF;

// The object header at `at`: its header size, or a reason why it is no `id` object.
struct Object {
    unsigned headerSize = 0;
    std::string problem;
};

Object readObject(const Source& source, std::uint64_t start, std::uint64_t at,
                  std::string_view id) {
    const Block o(source, start, at, kObject);
    Object result;
    if (o.get(RtmObject::id) != id || o.get(RtmObject::space) != 0x20 ||
        o.get(RtmObject::eof) != 0x1A)
        result.problem = "no " + std::string(id) + " object at " + std::to_string(at);
    result.headerSize = o.get(RtmObject::headerSize);
    return result;
}

}  // namespace

// A flood of "RTMM" makes a hit every four bytes: the fixed bytes and the version tell them.
bool mayBeRtm(const Source& source, std::uint64_t start) {
    const Block o(source, start, 0, kObject);
    const unsigned version = o.get(RtmObject::version);
    return o.get(RtmObject::id) == "RTMM" && o.get(RtmObject::space) == 0x20 &&
           o.get(RtmObject::eof) == 0x1A && version >= kFirstVersion && version <= kLastVersion;
}

Examination examineRtm(const Source& source, std::uint64_t start) {
    const Block o(source, start, 0, kObject);
    std::string title = cleanTitle(o.get(RtmObject::name));
    if (o.get(RtmObject::id) != "RTMM") return implausible("no \"RTMM\"", title);
    if (o.get(RtmObject::space) != 0x20 || o.get(RtmObject::eof) != 0x1A)
        return implausible("bytes 4 and 37 are not 0x20 and 0x1A", title);
    const unsigned version = o.get(RtmObject::version);
    if (version < kFirstVersion || version > kLastVersion)
        return implausible("version " + hex(version) + " is not 1.x", title);
    const unsigned headerSize = o.get(RtmObject::headerSize);
    const unsigned needed = RtmModule::size + (version >= 0x112 ? 32 : 0);
    if (headerSize < needed)
        return implausible(withNumber("header size ", headerSize, " < ") + std::to_string(needed),
                           title);
    const Block h(source, start, kObject, RtmModule::size);
    const unsigned tracks = h.get(RtmModule::tracks), instruments = h.get(RtmModule::instruments),
                   positions = h.get(RtmModule::positions), patterns = h.get(RtmModule::patterns);
    if (auto bad = requireRange("track count", tracks, 0, kMaxTracks))
        return implausible(*bad, title);
    if (auto bad = requireRange("position count", positions, 0, kMaxPositions))
        return implausible(*bad, title);
    if (auto bad = requireRange("pattern count", patterns, 0, kMaxPatterns))
        return implausible(*bad, title);
    const std::uint64_t extra = h.get(RtmModule::extraData);
    if (extra < 2 * std::uint64_t{positions})
        return implausible(withNumber("extra data size ", extra, " too small for the orders"),
                           title);
    const std::uint64_t orderList = kObject + headerSize;
    const Block order(source, start, orderList, std::size_t{2} * positions);
    for (unsigned i = 0; i < positions; ++i)
        if (order.u16le(std::size_t{2} * i) >= patterns)
            return implausible("order " + std::to_string(i) + " names pattern " +
                                   std::to_string(order.u16le(std::size_t{2} * i)) + " of " +
                                   std::to_string(patterns),
                               title);

    std::uint64_t at = orderList + extra;
    // An object whose header runs past the input's end reads as zeros: the module is then
    // truncated, at least as long as the objects walked so far and that header.
    const auto cutAt = [&](std::uint64_t offset, std::uint64_t fields) {
        return pastEnd(source, start, offset, kObject + fields);
    };
    for (unsigned i = 0; i < patterns && !source.cut(); ++i) {
        if (cutAt(at, RtmPattern::size))
            return measured(source, start, at + kObject + RtmPattern::size, std::move(title),
                            Bound::AtLeast);
        const Object p = readObject(source, start, at, "RTND");
        if (!p.problem.empty()) return implausible(p.problem, title);
        const Block b(source, start, at + kObject, RtmPattern::size);
        if (p.headerSize < RtmPattern::size)
            return implausible("pattern " + std::to_string(i) + " header size " +
                                   std::to_string(p.headerSize) + " < 9",
                               title);
        if (b.get(RtmPattern::tracks) > tracks)
            return implausible("pattern " + std::to_string(i) + " has " +
                                   std::to_string(b.get(RtmPattern::tracks)) + " tracks of " +
                                   std::to_string(tracks),
                               title);
        if (auto bad = requireRange("pattern rows", b.get(RtmPattern::rows), 0, kMaxRows))
            return implausible(*bad, title);
        at += kObject + p.headerSize + b.get(RtmPattern::dataSize);
    }
    for (unsigned i = 0; i < instruments && !source.cut(); ++i) {
        if (cutAt(at, 0))
            return measured(source, start, at + kObject, std::move(title), Bound::AtLeast);
        const std::string which = "instrument " + std::to_string(i + 1);
        const Object in = readObject(source, start, at, "RTIN");
        if (!in.problem.empty()) return implausible(in.problem, title);
        if (in.headerSize == 0) {  // an empty instrument
            at += kObject;
            continue;
        }
        if (cutAt(at, RtmInstrument::size))
            return measured(source, start, at + kObject + RtmInstrument::size, std::move(title),
                            Bound::AtLeast);
        const Block b(source, start, at + kObject, RtmInstrument::size);
        at += kObject + in.headerSize;
        if (in.headerSize < RtmInstrument::size)
            return implausible(which + " header size " + std::to_string(in.headerSize), title);
        const unsigned samples = b.get(RtmInstrument::samples);
        if (samples > kMaxSamplesPerInstrument)
            return implausible(which + " has " + std::to_string(samples) + " samples", title);
        if (b.get(RtmInstrument::volumePoints) > kMaxPoints)
            return implausible(which + " volume envelope of " +
                                   std::to_string(b.get(RtmInstrument::volumePoints)) + " points",
                               title);
        for (unsigned s = 0; s < samples && !source.cut(); ++s) {
            if (cutAt(at, RtmSample::size))
                return measured(source, start, at + kObject + RtmSample::size, std::move(title),
                                Bound::AtLeast);
            const Object smp = readObject(source, start, at, "RTSM");
            if (!smp.problem.empty()) return implausible(smp.problem, title);
            if (smp.headerSize < RtmSample::size)
                return implausible(which + " sample header size " + std::to_string(smp.headerSize),
                                   title);
            const Block sh(source, start, at + kObject, RtmSample::size);
            at += kObject + smp.headerSize + sh.get(RtmSample::length);
        }
    }
    return measured(source, start, at, std::move(title));
}

}  // namespace formats
