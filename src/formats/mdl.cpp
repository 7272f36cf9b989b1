// Digitrakker MDL: "DMDL" and a version byte (0x00 for 0.0, 0x10 and 0x11 for the later ones),
// then chunks of a two-letter id and a little-endian 32-bit body size, each id at most once: IN
// (title, order count, channel setup, the orders; always first), ME (message), PA (patterns:
// each names a track per channel), PN (pattern names), TR (tracks, each with its own length), II
// (instruments), VE, PE and FE (envelopes), IS (sample headers: length, loop, flags with the
// packing method) and SA (the sample data: each sample stored as is, or packed after a 32-bit
// packed length). The module ends after the last of its chunks.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct MdlHeader : Layout<5> {
    static constexpr auto signature = tag(0, "DMDL");
    static constexpr auto version = u8(4);
};

struct MdlChunkHeader : Layout<6> {
    static constexpr auto id = text<2>(0);
    static constexpr auto length = u32le(2);
};

struct MdlInfo : Layout<91> {
    static constexpr auto title = text<32>(0);
    static constexpr auto orders = u16le(52), restart = u16le(54);
    // The 32 channels' setup from 59.
};

// A pattern of the later versions: channel count, last row, name, then a track per channel.
struct MdlPattern : Layout<18> {};

// A sample header of IS: 59 bytes from version 1.0 on, 57 in 0.0 (a 16-bit rate).
struct MdlSample : Layout<59> {
    // The sample's number at 0.
    static constexpr std::size_t lengthAt = 45;  // 43 in 0.0
};

constexpr std::array<std::string_view, 11> kIds{"IN", "ME", "PA", "PN", "TR", "II",
                                                "VE", "PE", "FE", "IS", "SA"};
constexpr unsigned kMaxOrders = 256, kMaxChannels = 32, kMaxVersion = 0x1F;
constexpr std::uint64_t kChunkHeader = MdlChunkHeader::size;

struct MdlChunk {
    std::size_t id;  // index in kIds
    std::uint64_t body = 0, size = 0;
    [[nodiscard]] std::uint64_t end() const { return body + size; }
};

// Chunks from the header's end for as long as their ids are Digitrakker's and new: a foreign or
// repeated id ends the module. A chunk that runs past the input's end is the last one.
std::vector<MdlChunk> walk(const Source& source, std::uint64_t start) {
    std::vector<MdlChunk> chunks;
    std::array<bool, kIds.size()> seen{};
    std::uint64_t at = MdlHeader::size;
    while (chunks.size() < kIds.size() && !source.cut()) {
        if (offsetAdd(start, offsetAdd(at, kChunkHeader)) > source.size()) break;
        const Block h(source, start, at, kChunkHeader);
        const std::string id = h.get(MdlChunkHeader::id);
        std::size_t i = 0;
        while (i < kIds.size() && kIds[i] != id) ++i;
        if (i == kIds.size() || seen[i]) break;
        seen[i] = true;
        chunks.push_back({i, at + kChunkHeader, h.get(MdlChunkHeader::length)});
        at = chunks.back().end();
        if (offsetAdd(start, at) > source.size()) break;
    }
    return chunks;
}

// Whether the input ends less than a chunk header after `end`, in bytes that begin a known id:
// the header of one more chunk, cut.
bool cutHeaderAt(const Source& source, std::uint64_t start, std::uint64_t end) {
    const std::uint64_t at = offsetAdd(start, end);
    if (at >= source.size() || source.size() - at >= kChunkHeader) return false;
    const std::size_t left =
        static_cast<std::size_t>(std::min<std::uint64_t>(source.size() - at, 2));
    const std::string bytes = Block(source, start, end, left).text(0, left);
    for (const std::string_view id : kIds)
        if (id.substr(0, left) == bytes) return true;
    return false;
}

const MdlChunk* find(const std::vector<MdlChunk>& chunks, std::string_view id) {
    for (const MdlChunk& c : chunks)
        if (kIds[c.id] == id) return &c;
    return nullptr;
}

}  // namespace

// A flood of "DMDL" makes a hit every four bytes: the version byte after it tells them.
bool mayBeMdl(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, MdlHeader::size);
    return h.has(MdlHeader::signature) && h.get(MdlHeader::version) <= kMaxVersion;
}

Examination examineMdl(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, MdlHeader::size);
    if (!h.has(MdlHeader::signature)) return implausible("no \"DMDL\"");
    const unsigned version = h.get(MdlHeader::version);
    if (version > kMaxVersion)
        return implausible("version " + hex(version) + " is not 0.0 to 1.15");
    const bool old = version < 0x10;
    const auto chunks = walk(source, start);
    const std::uint64_t end = chunks.empty() ? MdlHeader::size : chunks.back().end();
    const MdlChunk* info = find(chunks, "IN");
    // What the chunks read below name, so that a cut between two chunks is told from the end.
    if (chunks.empty() || chunks.front().id != 0) {
        if (pastEnd(source, start, end, kChunkHeader))
            return measured(source, start, end + kChunkHeader, {}, Bound::AtLeast);
        return implausible("no IN chunk first");
    }
    // A chunk cut by the input's end is not judged by its contents: past the end they read as
    // zeros. The module is then truncated, whatever those contents would have said.
    const auto whole = [&](const MdlChunk* c) { return !pastEnd(source, start, 0, c->end()); };
    if (!whole(info)) return measured(source, start, end, {}, Bound::AtLeast);
    const Block in(source, start, info->body, MdlInfo::size);
    std::string title = cleanTitle(in.get(MdlInfo::title));
    const unsigned orders = in.get(MdlInfo::orders);
    if (auto bad = requireRange("song length", orders, 0, kMaxOrders))
        return implausible(*bad, title);
    if (auto bad = requireRange("restart position", in.get(MdlInfo::restart), 0, 255))
        return implausible(*bad, title);
    if (info->size < MdlInfo::size + orders)
        return implausible(withNumber("IN size ", info->size, " too small for its orders"), title);
    bool missing = false;

    // Patterns name tracks, which TR must hold.
    unsigned highestTrack = 0;
    if (const MdlChunk* pa = find(chunks, "PA"); pa != nullptr && whole(pa)) {
        const unsigned patterns = Block(source, start, pa->body, 1).u8(0);
        Cursor c(source, start, pa->body + 1);
        for (unsigned p = 0; p < patterns && c.offset() <= pa->end(); ++p) {
            unsigned channels = kMaxChannels;
            if (!old) {
                channels = c.u8();
                if (auto bad = requireRange("pattern channel count", channels, 0, kMaxChannels))
                    return implausible(*bad, title);
                c.skip(MdlPattern::size - 1);
            }
            for (unsigned i = 0; i < channels; ++i)
                highestTrack = std::max(highestTrack, c.u16le());
        }
        if (c.offset() > pa->end())
            return implausible(withNumber("PA size ", pa->size, " too small for its patterns"),
                               title);
        const MdlChunk* tr = find(chunks, "TR");
        if (tr == nullptr && highestTrack > 0) missing = true;
        if (tr != nullptr && whole(tr)) {
            const unsigned tracks = Block(source, start, tr->body, 2).u16le(0);
            if (highestTrack > tracks)
                return implausible("a pattern names track " + std::to_string(highestTrack) +
                                       " of " + std::to_string(tracks),
                                   title);
            Cursor t(source, start, tr->body + 2);
            for (unsigned i = 0; i < tracks && t.offset() <= tr->end(); ++i) t.skip(t.u16le());
            if (t.offset() > tr->end())
                return implausible(withNumber("TR size ", tr->size, " too small for its tracks"),
                                   title);
        }
    }

    if (const MdlChunk* is = find(chunks, "IS"); is != nullptr && whole(is)) {
        const unsigned samples = Block(source, start, is->body, 1).u8(0);
        const std::size_t each = old ? MdlSample::size - 2 : MdlSample::size;
        const std::size_t lengthAt = old ? MdlSample::lengthAt - 2 : MdlSample::lengthAt;
        if (is->size < 1 + std::uint64_t{samples} * each)
            return implausible(withNumber("IS size ", is->size, " too small for ") +
                                   std::to_string(samples) + " samples",
                               title);
        const Block s(source, start, is->body + 1, samples * each);
        std::vector<std::pair<std::uint32_t, unsigned>> stored;  // length, packing
        for (unsigned i = 0; i < samples; ++i) {
            const std::size_t at = i * each;
            const std::uint32_t length = s.u32le(at + lengthAt), loop = s.u32le(at + lengthAt + 4),
                                loopLength = s.u32le(at + lengthAt + 8);
            const unsigned packing = (s.u8(at + lengthAt + 13) >> 2) & 3;
            const std::string which = "sample " + std::to_string(i + 1);
            if (s.u8(at) == 0) return implausible(which + " numbered 0", title);
            if (loop > length || loopLength > length - loop)
                return implausible(which + " loop past its end", title);
            if (packing == 3) return implausible(which + " packing method 3", title);
            if (length != 0) stored.emplace_back(length, packing);
        }
        const MdlChunk* sa = find(chunks, "SA");
        if (sa == nullptr && !stored.empty()) missing = true;
        if (sa != nullptr && whole(sa)) {
            // Each sample as is, or a packed length and that many bytes.
            Cursor d(source, start, sa->body);
            for (const auto& [length, packing] : stored) {
                if (d.offset() > sa->end()) break;
                d.skip(packing == 0 ? length : d.u32le());
            }
            if (d.offset() > sa->end())
                return implausible(withNumber("SA size ", sa->size, " too small for its samples"),
                                   title);
        }
    }
    if (pastEnd(source, start, 0, end))
        return measured(source, start, end, std::move(title),
                        missing ? Bound::AtLeast : Bound::Known);
    if ((missing && pastEnd(source, start, end, kChunkHeader)) || cutHeaderAt(source, start, end))
        return measured(source, start, end + kChunkHeader, std::move(title), Bound::AtLeast);
    return measured(source, start, end, std::move(title));
}

}  // namespace formats
