// FastTracker 2 XM: a 60-byte preamble, a header of stated size (counts, order table), then
// patterns (each a header of stated size and its packed data) and instruments (a header of stated
// size, the sample headers, then the samples' data). Versions before 1.04 store every instrument
// header first and the patterns and all sample data after them; the length is the same walk.
#include <algorithm>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"
#include "formats/tracker_extensions.hpp"

namespace formats {
namespace {

// The preamble and the fixed part of the header after it.
struct XmHeader : Layout<80> {
    static constexpr auto signature = tag(0, "Extended Module: ");
    static constexpr auto title = text<20>(17);
    static constexpr auto version = u16le(58);
    static constexpr auto headerSize = u32le(60);  // counted from here
    static constexpr auto songLength = u16le(64), channels = u16le(68);
    static constexpr auto patterns = u16le(70), instruments = u16le(72);
};

// The old 1.02 pattern header stores one byte fewer: rows - 1 in a byte at 5, packed size at 6.
struct XmPattern : Layout<9> {
    static constexpr auto headerLength = u32le(0);
    static constexpr auto packing = u8(4);
    static constexpr auto rows = u16le(5), packedSize = u16le(7);
    static constexpr auto oldRows = u8(5);
    static constexpr auto oldPackedSize = u16le(6);
};

// Size, name, type, sample count, then the sample header size when there are samples.
struct XmInstrument : Layout<33> {
    static constexpr std::size_t withoutSamples = 29;
    static constexpr auto headerSize = u32le(0);
    static constexpr auto samples = u16le(27);
    static constexpr auto sampleHeaderSize = u32le(29);
};

struct XmSample : Layout<40> {
    static constexpr auto length = u32le(0);
    static constexpr auto type = u8(14);
    static constexpr auto packing = u8(17);  // 0xAD: ModPlug's 4-bit ADPCM
};

constexpr std::size_t kPreamble = 60, kFixedHeader = XmHeader::size;
constexpr unsigned kMaxChannels = 128, kMaxPatterns = 256, kMaxInstruments = 255;
constexpr unsigned kMaxSamplesPerInstrument = 32, kMaxRows = 256;
constexpr std::uint32_t kDefaultSampleHeader = XmSample::size;
constexpr std::size_t kInstrumentFixed = XmInstrument::size;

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
        if (w.stopsAt(source, start, XmPattern::size)) return;
        const Block p(source, start, w.at, XmPattern::size);
        const std::uint32_t headerLength = p.get(XmPattern::headerLength);
        const bool old = version == 0x0102;
        const unsigned rows = old ? p.get(XmPattern::oldRows) + 1 : p.get(XmPattern::rows);
        const unsigned packed =
            old ? p.get(XmPattern::oldPackedSize) : p.get(XmPattern::packedSize);
        if (headerLength < (old ? 8u : 9u) || headerLength > 256)
            w.error =
                "pattern " + std::to_string(i) + " header length " + std::to_string(headerLength);
        else if (p.get(XmPattern::packing) != 0)
            w.error = "pattern " + std::to_string(i) + " packing type " +
                      std::to_string(p.get(XmPattern::packing));
        else if (auto reason = requireRange("rows", rows, 1, kMaxRows))
            w.error = withNumber("pattern ", i, " ") + *reason;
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
        // An input that ends in the count's high byte still tells an instrument without
        // samples: a count is at most 32, so the low byte in the input is all of it.
        const Block ins(source, start, w.at, kInstrumentFixed);
        const std::uint32_t size = ins.get(XmInstrument::headerSize);
        const unsigned samples = ins.get(XmInstrument::samples);
        const bool countCut = pastEnd(source, start, w.at, XmInstrument::samples.at + 1);
        if ((countCut || samples != 0) && w.stopsAt(source, start, XmInstrument::withoutSamples))
            return;
        const std::string number = std::to_string(i + 1);
        if (auto reason = requireRange("sample count", samples, 0, kMaxSamplesPerInstrument)) {
            w.error = "instrument " + number + " " + *reason;
            return;
        }
        if (size > 0x10000) {
            w.error = "instrument " + number + " header size " + std::to_string(size);
            return;
        }
        if (samples != 0 && w.stopsAt(source, start, kInstrumentFixed)) return;
        w.at += size != 0 ? size : XmInstrument::withoutSamples;
        if (samples == 0) continue;
        const std::uint32_t stated = ins.get(XmInstrument::sampleHeaderSize);
        const std::uint32_t headerSize = stated != 0 ? stated : kDefaultSampleHeader;
        if (headerSize < kDefaultSampleHeader || headerSize > 256) {
            w.error = "instrument " + number + " sample header size " + std::to_string(headerSize);
            return;
        }
        std::uint64_t data = 0;
        for (unsigned s = 0; s < samples; ++s) {
            // The length, type and packing byte decide the size of the data: a header that the
            // input's end cuts after them, in its name, still tells it.
            if (pastEnd(source, start, w.at, XmSample::packing.end())) {
                w.stopsAt(source, start, kDefaultSampleHeader);
                break;
            }
            const Block smp(source, start, w.at, kDefaultSampleHeader);
            const std::uint32_t length = smp.get(XmSample::length);
            // ModPlug's 4-bit ADPCM: half the bytes and a 16-byte table.
            const bool adpcm =
                smp.get(XmSample::packing) == 0xAD && (smp.get(XmSample::type) & 0x30) == 0;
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
    std::string title = cleanTitle(h.get(XmHeader::title));
    if (!h.has(XmHeader::signature)) return implausible("no \"Extended Module: \"", title);
    const unsigned version = h.get(XmHeader::version);
    if (version < 0x0102 || version > 0x0104)
        return implausible("version " + hex(version) + " not in 0x0102-0x0104", title);
    const std::uint32_t headerSize = h.get(XmHeader::headerSize);
    const unsigned songLength = h.get(XmHeader::songLength), channels = h.get(XmHeader::channels);
    const unsigned patterns = h.get(XmHeader::patterns), instruments = h.get(XmHeader::instruments);
    if (headerSize < 20 || headerSize > 0x10000)
        return implausible("header size " + std::to_string(headerSize), title);
    if (auto reason = requireRange("song length", songLength, 0, 256))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("channel count", channels, 1, kMaxChannels))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("pattern count", patterns, 0, kMaxPatterns))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("instrument count", instruments, 0, kMaxInstruments))
        return implausible(std::move(*reason), title);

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
