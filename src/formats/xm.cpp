// FastTracker 2 XM: a 60-byte preamble, a header of stated size (counts, order table), then
// patterns (each a header of stated size and its packed data) and instruments (a header of stated
// size, the sample headers, then the samples' data). Versions before 1.04 store every instrument
// header first and the patterns and all sample data after them; the length is the same walk.
#include <algorithm>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/outcome.hpp"
#include "formats/tracker_extensions.hpp"

namespace formats {
namespace {

constexpr std::size_t kPreamble = 60, kFixedHeader = 80;
constexpr unsigned kMaxChannels = 128, kMaxPatterns = 256, kMaxInstruments = 255;
constexpr unsigned kMaxSamplesPerInstrument = 32, kMaxRows = 256;
constexpr std::uint32_t kDefaultSampleHeader = 40;
constexpr std::size_t kInstrumentFixed = 33;  // size, name, type, sample count, sample header size

struct Walk {
    std::uint64_t at;
    std::string error;   // empty while the header makes sense
    bool blind = false;  // the walk reached headers past the input's end and stopped there
    // Instruments walked whole, and where the one after them begins.
    unsigned instruments = 0;
    std::uint64_t instrumentsEnd = 0;

    [[nodiscard]] bool going(const Source& source) const {
        return error.empty() && !blind && !source.cut();
    }
    // Stops the walk at a header that runs past the input's end; the module ends past it.
    bool stopsAt(const Source& source, std::uint64_t start, std::uint64_t size) {
        blind = pastEnd(source, start, at, size);
        if (blind) at += size;
        return blind;
    }
};

void walkPatterns(const Source& source, std::uint64_t start, unsigned version, unsigned patterns,
                  Walk& w) {
    for (unsigned i = 0; i < patterns && w.going(source); ++i) {
        if (w.stopsAt(source, start, 9)) return;
        const Block p(source, start, w.at, 9);
        const std::uint32_t headerLength = p.u32le(0);
        const bool old = version == 0x0102;
        const unsigned rows = old ? p.u8(5) + 1 : p.u16le(5);
        const unsigned packed = p.u16le(old ? 6 : 7);
        if (headerLength < (old ? 8u : 9u) || headerLength > 256)
            w.error =
                "pattern " + std::to_string(i) + " header length " + std::to_string(headerLength);
        else if (p.u8(4) != 0)
            w.error = "pattern " + std::to_string(i) + " packing type " + std::to_string(p.u8(4));
        else if (rows == 0 || rows > kMaxRows)
            w.error =
                "pattern " + std::to_string(i) + " rows " + std::to_string(rows) + " not in 1-256";
        w.at += headerLength + packed;
    }
}

// Walks the instrument headers; adds each instrument's sample data to `sampleBytes`, and skips
// over it too when the data follows its instrument.
void walkInstruments(const Source& source, std::uint64_t start, unsigned instruments,
                     bool dataFollows, Walk& w, std::uint64_t& sampleBytes) {
    for (unsigned i = 0; i < instruments && w.going(source); ++i) {
        w.instruments = i;
        w.instrumentsEnd = w.at;
        // Size, name, type and sample count; the sample header size follows only when needed.
        if (w.stopsAt(source, start, 29)) return;
        const std::string number = std::to_string(i + 1);
        const Block ins(source, start, w.at, kInstrumentFixed);
        const std::uint32_t size = ins.u32le(0);
        const unsigned samples = ins.u16le(27);
        if (samples > kMaxSamplesPerInstrument) {
            w.error = "instrument " + number + " sample count " + std::to_string(samples) + " > 32";
            return;
        }
        if (size > 0x10000) {
            w.error = "instrument " + number + " header size " + std::to_string(size);
            return;
        }
        if (samples != 0 && w.stopsAt(source, start, kInstrumentFixed)) return;
        w.at += size != 0 ? size : 29;
        if (samples == 0) continue;
        const std::uint32_t headerSize = ins.u32le(29) != 0 ? ins.u32le(29) : kDefaultSampleHeader;
        if (headerSize < kDefaultSampleHeader || headerSize > 256) {
            w.error = "instrument " + number + " sample header size " + std::to_string(headerSize);
            return;
        }
        std::uint64_t data = 0;
        for (unsigned s = 0; s < samples; ++s) {
            if (w.stopsAt(source, start, kDefaultSampleHeader)) break;
            const Block smp(source, start, w.at, kDefaultSampleHeader);
            const std::uint32_t length = smp.u32le(0);
            // ModPlug's 4-bit ADPCM: half the bytes and a 16-byte table.
            const bool adpcm = smp.u8(17) == 0xAD && (smp.u8(14) & 0x30) == 0;
            data += adpcm ? (std::uint64_t{length} + 1) / 2 + 16 : length;
            w.at += headerSize;
        }
        sampleBytes += data;
        if (dataFollows) w.at += data;
    }
    if (w.going(source)) w.instruments = instruments;
}

}  // namespace

Examination examineXm(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kFixedHeader);
    std::string title = cleanTitle(h.text(17, 20));
    if (!h.matches(0, "Extended Module: ")) return implausible("no \"Extended Module: \"", title);
    const unsigned version = h.u16le(58);
    if (version < 0x0102 || version > 0x0104)
        return implausible("version " + hex(version) + " not in 0x0102-0x0104", title);
    const std::uint32_t headerSize = h.u32le(60);
    const unsigned songLength = h.u16le(64), channels = h.u16le(68);
    const unsigned patterns = h.u16le(70), instruments = h.u16le(72);
    if (headerSize < 20 || headerSize > 0x10000)
        return implausible("header size " + std::to_string(headerSize), title);
    if (songLength > 256)
        return implausible("song length " + std::to_string(songLength) + " > 256", title);
    if (channels == 0 || channels > kMaxChannels)
        return implausible("channel count " + std::to_string(channels) + " not in 1-128", title);
    if (patterns > kMaxPatterns)
        return implausible("pattern count " + std::to_string(patterns) + " > 256", title);
    if (instruments > kMaxInstruments)
        return implausible("instrument count " + std::to_string(instruments) + " > 255", title);

    Walk w{kPreamble + headerSize, {}};
    std::uint64_t sampleBytes = 0;
    if (version >= 0x0104) {
        walkPatterns(source, start, version, patterns, w);
        walkInstruments(source, start, instruments, true, w, sampleBytes);
    } else {
        walkInstruments(source, start, instruments, false, w, sampleBytes);
        walkPatterns(source, start, version, patterns, w);
        w.at += sampleBytes;
    }
    // A module cut after its last whole instrument, other data after it: when the data follows
    // each instrument, the instruments before the one that makes no sense are the module.
    if (!w.error.empty() && version >= 0x0104 && w.instruments > 0 && w.instruments < instruments)
        return missingInstruments(w.instrumentsEnd, w.instruments, instruments, std::move(title));
    if (!w.error.empty()) return implausible(std::move(w.error), title);
    if (w.blind) return measured(source, start, w.at, std::move(title), Bound::AtLeast);
    return measured(source, start, trackerExtensionsEnd(source, start, w.at, instruments, true),
                    std::move(title));
}

}  // namespace formats
