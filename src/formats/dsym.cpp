// Digital Symphony: an 8-byte magic, the version (0 or 1), 1-8 channels, the order and track
// counts (up to 4096 each) and the length of the song text (24 bits), then 63 sample entries (a
// name length byte whose top bit marks an unused slot, else a 24-bit length in words), the song
// name (a length byte and its bytes), 8 bytes of allowed effects, the sequence (orders x
// channels track numbers of 16 bits) and the tracks (256 bytes each, in chunks of at most 2000),
// each chunk a packing byte then the bytes stored or an LZW stream; then per sample its name, its
// loop, volume and finetune, and the data behind a packing byte (u-law or 8-bit: the length in
// bytes; 16-bit: twice that; LZW and sigma-delta streams), and last the song text as a chunk.
// Stored parts end where their sizes say. A packed stream has no size of its own: it ends where
// its decoder stops reading (LZW: the end code, or the code read once the data is whole;
// sigma-delta: the last point, or a widening past 9 bits), rounded up to 4 bytes. The module ends
// after the song text, or the last sample when there is none.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct DsymHeader : Layout<17> {
    static constexpr auto magic = tag(0, "\x02\x01\x13\x13\x14\x12\x01\x0B");
    static constexpr auto version = u8(8), channels = u8(9);
    static constexpr auto orders = u16le(10), tracks = u16le(12);
    static constexpr std::size_t textLength = 14;  // 24 bits
};

constexpr unsigned kSamples = 63, kMaxChannels = 8, kMaxOrders = 4096, kMaxTracks = 4096;
constexpr unsigned kTracksPerChunk = 2000, kTrackSize = 256, kEmptyTrack = 0x1000;
constexpr unsigned kUnused = 0x80, kNameLength = 0x3F;

// Bits read from the least significant up, a byte fetched only when the bits in hand run out.
class BitCursor {
  public:
    BitCursor(const Source& source, std::uint64_t start, std::uint64_t offset)
        : bytes_(source, start, offset),
          from_(offset),
          limit_(source.size() > start ? source.size() - start : 0) {}
    unsigned bits(unsigned n) {
        while (held_ < n) {
            if (bytes_.offset() >= limit_) past_ = true;
            buffer_ |= static_cast<std::uint32_t>(bytes_.u8()) << held_;
            held_ += 8;
        }
        const unsigned v = buffer_ & ((1u << n) - 1);
        buffer_ >>= n;
        held_ -= n;
        return v;
    }
    // Whether a byte past the input's end was needed: the stream is cut there.
    [[nodiscard]] bool pastEnd() const { return past_; }
    // Where the stream ends: the bytes fetched, rounded up to 4 from its first.
    [[nodiscard]] std::uint64_t end() const {
        return from_ + ((bytes_.offset() - from_ + 3) & ~std::uint64_t{3});
    }

  private:
    Cursor bytes_;
    std::uint64_t from_, limit_;
    std::uint32_t buffer_ = 0;
    unsigned held_ = 0;
    bool past_ = false;
};

// The end of an LZW stream (9 to 13 bits a code; 256 resets, 257 ends) that unpacks to `size`
// bytes. Only the lengths of the dictionary's strings are kept: they decide when the data is
// whole. Every code takes 9 bits or more, and the walk ends at the input's end.
std::uint64_t lzwEnd(const Source& source, std::uint64_t start, std::uint64_t at,
                     std::uint64_t size, bool& cut) {
    constexpr unsigned kMaxBits = 13, kNodes = 1u << kMaxBits, kReset = 256, kEnd = 257;
    BitCursor in(source, start, at);
    std::vector<std::uint32_t> length(kNodes, 1);
    unsigned codeSize = 9, previous = 0, next = 257;
    std::uint64_t out = 0;
    while (!source.cut()) {
        const unsigned code = in.bits(codeSize);
        if (in.pastEnd()) break;
        if (code == kEnd || code > next || out >= size) break;
        if (code == kReset) {
            codeSize = 9;
            previous = 0;
            next = 257;
            continue;
        }
        out += code < next ? length[code] : length[previous] + 1;
        if (next < kNodes) {
            if (out >= size) continue;
            length[next] = length[previous] + 1;
            ++next;
            if (next != kNodes && next == (1u << codeSize)) ++codeSize;
        }
        previous = code;
    }
    cut = in.pastEnd();
    return in.end();
}

// The end of a sigma-delta stream of `size` points: a run length byte, the first point in 8 bits,
// then each point a difference of 1 to 9 bits, 0 widening the next ones.
std::uint64_t sigmaDeltaEnd(const Source& source, std::uint64_t start, std::uint64_t at,
                            std::uint64_t size, bool& cut) {
    const unsigned maxRun = std::max(Block(source, start, at, 1).u8(0), 1u);
    BitCursor in(source, start, at + 1);
    unsigned run = maxRun, bits = 8;
    in.bits(bits);
    for (std::uint64_t points = 1; points < size && !in.pastEnd() && !source.cut();) {
        const unsigned value = in.bits(bits);
        if (value == 0) {
            if (bits >= 9) break;
            ++bits;
            run = maxRun;
            continue;
        }
        ++points;
        if ((value >> (bits - 1)) != 0) {
            run = maxRun;
            continue;
        }
        if (--run == 0) {
            if (bits > 1) --bits;
            run = maxRun;
        }
    }
    cut = in.pastEnd();
    return in.end();
}

// A chunk: its packing byte, then `size` bytes stored (0) or an LZW stream (1). The offset after
// it, or the reason it makes no sense.
struct Walk {
    std::uint64_t end = 0;
    bool cut = false;  // a stream ran past the input's end
    std::optional<std::string> reason;
};

Walk chunk(const Source& source, std::uint64_t start, std::uint64_t at, std::uint64_t size,
           std::string_view what) {
    const unsigned packing = Block(source, start, at, 1).u8(0);
    if (packing == 0) return {at + 1 + size, false, std::nullopt};
    if (packing != 1) return {0, false, std::string(what) + " packing " + std::to_string(packing)};
    Walk w;
    w.end = lzwEnd(source, start, at + 1, size, w.cut);
    return w;
}

}  // namespace

Examination examineDsym(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, DsymHeader::size);
    if (!h.has(DsymHeader::magic)) return implausible("no Digital Symphony magic at 0");
    if (auto r = requireRange("version", h.get(DsymHeader::version), 0, 1)) return implausible(*r);
    const unsigned channels = h.get(DsymHeader::channels);
    const unsigned orders = h.get(DsymHeader::orders), tracks = h.get(DsymHeader::tracks);
    if (auto r = requireRange("channel count", channels, 1, kMaxChannels)) return implausible(*r);
    if (auto r = requireRange("order count", orders, 0, kMaxOrders)) return implausible(*r);
    if (auto r = requireRange("track count", tracks, 0, kMaxTracks)) return implausible(*r);
    const std::uint32_t textLength =
        h.u16le(DsymHeader::textLength) | std::uint32_t{h.u8(DsymHeader::textLength + 2)} << 16;

    Cursor c(source, start, DsymHeader::size);
    std::array<unsigned, kSamples> names{};
    std::array<std::uint64_t, kSamples> lengths{};
    for (unsigned i = 0; i < kSamples; ++i) {
        names[i] = c.u8();
        if (!(names[i] & kUnused)) lengths[i] = std::uint64_t{c.u8() | c.u16le() << 8} * 2;
    }
    const unsigned titleLength = c.u8();
    std::string title;
    for (unsigned i = 0; i < titleLength; ++i) title += static_cast<char>(c.u8());
    title = cleanTitle(title);
    c.skip(8);  // the effects the song allows

    std::uint64_t at = c.offset();
    const auto fail = [&](const Walk& w) { return implausible(*w.reason, title); };
    if (orders > 0) {
        const std::uint64_t size = std::uint64_t{orders} * channels * 2;
        if (Block(source, start, at, 1).u8(0) == 0) {
            // Stored: each entry names a track or the empty one.
            Cursor s(source, start, at + 1);
            for (std::uint64_t i = 0; i < size / 2; ++i) {
                const unsigned track = s.u16le();
                if (track >= tracks && track != kEmptyTrack)
                    return implausible(withNumber("order ", i / channels, " names track ") +
                                           std::to_string(track) + " of " + std::to_string(tracks),
                                       title);
            }
        }
        const Walk w = chunk(source, start, at, size, "sequence");
        if (w.reason) return fail(w);
        if (w.cut) return measured(source, start, w.end, std::move(title), Bound::AtLeast);
        at = w.end;
    }
    for (unsigned first = 0; first < tracks; first += kTracksPerChunk) {
        const unsigned n = std::min(tracks - first, kTracksPerChunk);
        const Walk w = chunk(source, start, at, std::uint64_t{n} * kTrackSize, "track chunk");
        if (w.reason) return fail(w);
        if (w.cut) return measured(source, start, w.end, std::move(title), Bound::AtLeast);
        at = w.end;
    }
    for (unsigned i = 0; i < kSamples && !source.cut(); ++i) {
        at += names[i] & kNameLength;
        if (names[i] & kUnused) continue;
        at += 3 + 3 + 1 + 1;  // loop start, loop length, volume, finetune
        if (lengths[i] == 0) continue;
        const unsigned packing = Block(source, start, at, 1).u8(0);
        bool cut = false;
        switch (packing) {
            case 0:  // u-law
            case 2:  // 8-bit
                at += 1 + lengths[i];
                break;
            case 3:  // 16-bit
                at += 1 + 2 * lengths[i];
                break;
            case 1:
                at = lzwEnd(source, start, at + 1, lengths[i], cut);
                break;
            case 4:
            case 5:
                at = sigmaDeltaEnd(source, start, at + 1, lengths[i], cut);
                break;
            default:
                return implausible(
                    withNumber("sample ", i + 1, " packing ") + std::to_string(packing), title);
        }
        if (cut) return measured(source, start, at, std::move(title), Bound::AtLeast);
    }
    if (textLength > 0) {
        const Walk w = chunk(source, start, at, textLength, "song text");
        if (w.reason) return fail(w);
        if (w.cut) return measured(source, start, w.end, std::move(title), Bound::AtLeast);
        at = w.end;
    }
    return measured(source, start, at, std::move(title));
}

}  // namespace formats
