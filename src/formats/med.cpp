// MED and OctaMED ("MMD0" to "MMD3"): a 52-byte big-endian header that holds the module's length
// and the offsets of the song, the block (pattern) pointer array, the sample pointer array and
// the expansion data. The length is the header's own; the offsets decide whether to believe it.
// Some writers leave the length 0: the module then ends where the last part its offsets name
// ends.
#include <algorithm>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct MedHeader : Layout<52> {
    static constexpr auto signature = tag(0, "MMD");
    static constexpr auto version = u8(3);    // '0' to '3'
    static constexpr auto length = u32be(4);  // 0: the offsets tell the end
    static constexpr auto songAt = u32be(8), blocksAt = u32be(16), samplesAt = u32be(24),
                          expansionAt = u32be(32);
};

// The song: 63 sample settings of 8 bytes, then the song proper.
struct MedSong : Layout<63 * 8 + 284> {
    static constexpr std::size_t proper = std::size_t{63} * 8;
    // MMD2 and MMD3: the play sequences, sections and track settings in tables of their own.
    static constexpr auto sections = u16be(506);
    static constexpr auto sequenceTable = u32be(508), sectionTable = u32be(512),
                          trackVolumes = u32be(516);
    static constexpr auto tracks = u16be(520), sequences = u16be(522);
    static constexpr auto trackPans = u32be(524);
};

// The song proper, read on its own.
struct MedSongProper : Layout<MedSong::size - MedSong::proper> {
    static constexpr auto blocks = u16be(0);
    static constexpr auto samples = u8(283);
};

// A play sequence: name, command table offset, reserved, length, block numbers.
struct MedSequence : Layout<42> {
    static constexpr auto length = u16be(40);  // block numbers of 2 bytes
};

// A block's header: MMD0's bytes, later versions' words and an offset of the block's info.
struct MedBlock0 : Layout<2> {
    static constexpr auto tracks = u8(0), lastLine = u8(1);
};
struct MedBlock : Layout<8> {
    static constexpr auto tracks = u16be(0), lastLine = u16be(2);
    static constexpr auto infoAt = u32be(4);
};
struct MedBlockInfo : Layout<36> {
    static constexpr auto nameAt = u32be(4), nameLength = u32be(8);
    static constexpr auto pagesAt = u32be(12);  // command pages: a count, then offsets
};

// A sample's header; a negative type is a synthetic (-1) or hybrid (-2) instrument.
struct MedSample : Layout<6> {
    static constexpr auto length = u32be(0);
    static constexpr auto type = u16be(4);
};
struct MedSynth : Layout<278> {
    static constexpr auto waveforms = u16be(20);  // their offsets follow the header
};

struct MedExpansion : Layout<80> {
    static constexpr auto extrasAt = u32be(4);  // instrument extras
    static constexpr auto extras = u16be(8), extraSize = u16be(10);
    static constexpr auto annotationAt = u32be(12), annotationLength = u32be(16);
    static constexpr auto namesAt = u32be(20);  // instrument names
    static constexpr auto names = u16be(24), nameSize = u16be(26);
    static constexpr auto notationAt = u32be(40);
    static constexpr auto songNameAt = u32be(44), songNameLength = u32be(48);
    static constexpr auto dumpsAt = u32be(52);  // MIDI dumps
    static constexpr auto infoAt = u32be(56);   // song information records
};

constexpr std::uint64_t kHeaderSize = MedHeader::size;
constexpr std::uint64_t kSongSize = MedSong::size;
constexpr std::uint64_t kExpSize = MedExpansion::size;
constexpr std::uint64_t kMaxLength = 256u << 20;  // far beyond any real module
constexpr unsigned kMaxBlocks = 0x7FFF, kMaxSamples = 63;
constexpr std::size_t kMaxTitle = 256;
// Bounds on the lists a walk follows, far above what the editor writes; with the block count's
// they bound the reads a hostile header costs.
constexpr unsigned kMaxTableEntries = 4096, kMaxPages = 64, kMaxChain = 256;

// The end of the parts a module's offsets name, for a module whose length field is 0. A part
// is read only when it lies inside the cap.
class PartsEnd {
  public:
    PartsEnd(const Source& source, std::uint64_t start) : source_(source), start_(start) {}

    // The part at `at` of `size` bytes (none when `at` is 0) belongs to the module. One that
    // lies in the header or past the cap makes the hit implausible.
    void cover(std::uint64_t at, std::uint64_t size) {
        if (at == 0) return;
        if (at < kHeaderSize || at + size > kMaxLength) {
            if (stray_ == 0) stray_ = at;
            return;
        }
        end_ = std::max(end_, at + size);
    }
    // The `size` bytes at `at`, or nothing when they lie past the input's end: what they would
    // name is unknown, so the end found is then a minimum.
    bool read(std::uint64_t at, std::size_t size, Block& out) {
        cover(at, size);
        if (at == 0 || at < kHeaderSize || at + size > kMaxLength) return false;
        if (pastEnd(source_, start_, at, size)) {
            blind_ = true;
            return false;
        }
        out = Block(source_, start_, at, size);
        return true;
    }
    [[nodiscard]] std::uint64_t end() const { return end_; }
    [[nodiscard]] bool blind() const { return blind_; }
    // The first part that lies outside the module's possible extent, or 0.
    [[nodiscard]] std::uint64_t stray() const { return stray_; }

  private:
    const Source& source_;
    std::uint64_t start_;
    std::uint64_t end_ = kHeaderSize;
    std::uint64_t stray_ = 0;
    bool blind_ = false;
};

// MMD2 and MMD3 keep the play sequences, sections and track settings in tables of their own.
void coverSongTables(PartsEnd& parts, const Block& song) {
    const std::uint64_t numSections = song.get(MedSong::sections),
                        tracks = song.get(MedSong::tracks);
    const unsigned sequences = std::min(song.get(MedSong::sequences), kMaxTableEntries);
    parts.cover(song.get(MedSong::sectionTable), 2 * numSections);
    parts.cover(song.get(MedSong::trackVolumes), tracks);
    parts.cover(song.get(MedSong::trackPans), tracks);
    Block table;
    if (!parts.read(song.get(MedSong::sequenceTable), std::size_t{4} * sequences, table)) return;
    for (unsigned i = 0; i < sequences; ++i) {
        Block seq;
        const std::uint64_t at = table.u32be(std::size_t{4} * i);
        if (parts.read(at, MedSequence::size, seq))
            parts.cover(at, MedSequence::size + std::uint64_t{2} * seq.get(MedSequence::length));
    }
}

void coverBlocks(PartsEnd& parts, std::uint64_t blocksAt, unsigned blocks, bool mmd0) {
    Block array;
    if (!parts.read(blocksAt, std::size_t{4} * blocks, array)) return;
    for (unsigned i = 0; i < blocks; ++i) {
        const std::uint64_t at = array.u32be(std::size_t{4} * i);
        Block b;
        const std::size_t header = mmd0 ? MedBlock0::size : MedBlock::size;
        if (!parts.read(at, header, b)) continue;
        // MMD0 notes take 3 bytes, later ones 4; the line count is stored less one.
        const std::uint64_t tracks = mmd0 ? b.get(MedBlock0::tracks) : b.get(MedBlock::tracks);
        const std::uint64_t lines =
            (mmd0 ? b.get(MedBlock0::lastLine) : b.get(MedBlock::lastLine)) + 1;
        parts.cover(at, header + tracks * lines * (mmd0 ? 3 : 4));
        Block info;
        if (mmd0 || !parts.read(b.get(MedBlock::infoAt), MedBlockInfo::size, info)) continue;
        parts.cover(info.get(MedBlockInfo::nameAt), info.get(MedBlockInfo::nameLength));
        // Command pages: a count, then offsets of pages of 2 bytes per note.
        const std::uint64_t pagesAt = info.get(MedBlockInfo::pagesAt);
        Block pages;
        if (!parts.read(pagesAt, 4, pages)) continue;
        const unsigned count = std::min(pages.u16be(0), kMaxPages);
        Block pageArray;
        if (!parts.read(pagesAt + 4, std::size_t{4} * count, pageArray)) continue;
        for (unsigned p = 0; p < count; ++p)
            parts.cover(pageArray.u32be(std::size_t{4} * p), 2 * tracks * lines);
    }
}

void coverSamples(PartsEnd& parts, std::uint64_t samplesAt, unsigned samples) {
    enum : unsigned { kStereo = 0x20 };
    Block array;
    if (!parts.read(samplesAt, std::size_t{4} * samples, array)) return;
    for (unsigned i = 0; i < samples; ++i) {
        const std::uint64_t at = array.u32be(std::size_t{4} * i);
        Block s;
        if (!parts.read(at, MedSample::size, s)) continue;
        const std::uint64_t length = s.get(MedSample::length);
        const auto type = static_cast<std::int16_t>(s.get(MedSample::type));
        if (type >= 0) {
            // The length is that of one channel.
            parts.cover(at, MedSample::size + length * (type & kStereo ? 2 : 1));
            continue;
        }
        // A synthetic or hybrid instrument: its tables, then waveform offsets counted from
        // its start; a hybrid's first waveform is a sample with a header of its own.
        Block synth, offsets;
        if (!parts.read(at, MedSynth::size, synth)) continue;
        const unsigned forms = std::min(synth.get(MedSynth::waveforms), 64u);
        if (!parts.read(at + MedSynth::size, std::size_t{4} * forms, offsets)) continue;
        for (unsigned w = 0; w < forms; ++w) {
            const std::uint64_t form = at + offsets.u32be(std::size_t{4} * w);
            Block f;
            const bool sample = type == -2 && w == 0;
            // A waveform: its length in words, then its data.
            if (!parts.read(form, sample ? MedSample::size : 2, f)) continue;
            parts.cover(form, sample ? MedSample::size + std::uint64_t{f.get(MedSample::length)}
                                     : 2 + 2 * std::uint64_t{f.u16be(0)});
        }
    }
}

void coverExpansion(PartsEnd& parts, std::uint64_t expAt) {
    Block exp;
    if (!parts.read(expAt, kExpSize, exp)) return;
    using E = MedExpansion;
    parts.cover(exp.get(E::extrasAt), std::uint64_t{exp.get(E::extras)} * exp.get(E::extraSize));
    parts.cover(exp.get(E::annotationAt), exp.get(E::annotationLength));
    parts.cover(exp.get(E::namesAt), std::uint64_t{exp.get(E::names)} * exp.get(E::nameSize));
    parts.cover(exp.get(E::notationAt), 108);
    parts.cover(exp.get(E::songNameAt), exp.get(E::songNameLength));
    // MIDI dumps: a count and offsets of dumps, each its length, data offset and extension.
    Block dumps;
    if (parts.read(exp.get(E::dumpsAt), 8, dumps)) {
        const unsigned count = std::min(dumps.u16be(0), kMaxTableEntries);
        Block array;
        if (parts.read(exp.get(E::dumpsAt) + 8, std::size_t{4} * count, array)) {
            for (unsigned i = 0; i < count; ++i) {
                const std::uint64_t at = array.u32be(std::size_t{4} * i);
                Block d;
                if (!parts.read(at, 10, d)) continue;
                parts.cover(at, 10 + std::uint64_t{d.u16be(8)});
                parts.cover(d.u32be(4), d.u32be(0));
            }
        }
    }
    // Song information: a chain of records, each with its length.
    std::uint64_t info = exp.get(E::infoAt);
    for (unsigned i = 0; i < kMaxChain && info != 0; ++i) {
        Block record;
        if (!parts.read(info, 12, record)) break;
        parts.cover(info, 12 + std::uint64_t{record.u32be(8)});
        info = record.u32be(0);
    }
}

}  // namespace

// A signature that data may repeat makes a hit every few bytes: the first fields that the
// examiner checks tell most of them before the hit is queued.
bool mayBeMed(const Source& source, std::uint64_t start) {
    const auto h = peek<MedHeader::length.end()>(source, start, 0);
    constexpr std::size_t l = MedHeader::length.at, v = MedHeader::version.at;
    const std::uint64_t length =
        std::uint64_t{h[l]} << 24 | h[l + 1] << 16 | h[l + 2] << 8 | h[l + 3];
    // A length of 0 is a module whose end its offsets tell.
    return h[0] == 'M' && h[1] == 'M' && h[2] == 'D' && h[v] >= '0' && h[v] <= '3' &&
           (length == 0 || (length > kHeaderSize && length <= kMaxLength));
}

Examination examineMed(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kHeaderSize);
    const unsigned version = h.get(MedHeader::version);
    if (!h.has(MedHeader::signature) || version < '0' || version > '3')
        return implausible("no \"MMD0\" to \"MMD3\"");
    const std::uint64_t length = h.get(MedHeader::length), songAt = h.get(MedHeader::songAt),
                        blocksAt = h.get(MedHeader::blocksAt),
                        samplesAt = h.get(MedHeader::samplesAt),
                        expAt = h.get(MedHeader::expansionAt);
    // Without a length, the offsets may name anything up to the cap.
    const bool stated = length != 0;
    const std::uint64_t limit = stated ? length : kMaxLength;
    const auto outside = [&](std::uint64_t at, std::uint64_t size) {
        return at < kHeaderSize || at + size > limit;
    };
    const auto where = [](std::string_view what, std::uint64_t at) {
        return std::string(what) + " at " + std::to_string(at) + " outside the module";
    };
    if (stated && (length <= kHeaderSize || length > kMaxLength))
        return implausible("module length " + std::to_string(length) + " is not 0 or 53-256M");
    if (outside(songAt, kSongSize)) return implausible(where("song", songAt));
    if (outside(blocksAt, 4)) return implausible(where("block array", blocksAt));
    if (samplesAt != 0 && outside(samplesAt, 4))
        return implausible(where("sample array", samplesAt));
    if (expAt != 0 && outside(expAt, kExpSize)) return implausible(where("expansion data", expAt));
    // A cut header or song leaves only the length to go by; tables past the end go unchecked.
    if (pastEnd(source, start, 0, kHeaderSize) ||
        pastEnd(source, start, songAt + MedSong::proper, MedSongProper::size))
        return stated ? measured(source, start, length, {})
                      : measured(source, start, std::max(kHeaderSize, songAt + kSongSize), {},
                                 Bound::AtLeast);

    std::string title;
    if (expAt != 0) {
        const Block exp(source, start, expAt, kExpSize);
        const std::uint64_t nameAt = exp.get(MedExpansion::songNameAt),
                            nameLength = exp.get(MedExpansion::songNameLength);
        if (nameAt != 0 && nameLength != 0 && !outside(nameAt, nameLength))
            title = cleanTitle(Block(source, start, nameAt, kMaxTitle)
                                   .text(0, std::min<std::uint64_t>(nameLength, kMaxTitle)));
    }

    const Block song(source, start, songAt + MedSong::proper, MedSongProper::size);
    const unsigned blocks = song.get(MedSongProper::blocks),
                   samples = song.get(MedSongProper::samples);
    if (auto reason = requireRange("block count", blocks, 1, kMaxBlocks))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("sample count", samples, 0, kMaxSamples))
        return implausible(std::move(*reason), title);
    if (outside(blocksAt, 4 * std::uint64_t{blocks}))
        return implausible(where("block array", blocksAt), title);
    const Block blockArray(source, start, blocksAt, std::size_t{4} * blocks);
    for (unsigned i = 0; i < blocks && !pastEnd(source, start, blocksAt, std::size_t{4} * (i + 1));
         ++i) {
        const std::uint64_t at = blockArray.u32be(std::size_t{4} * i);
        if (at != 0 && outside(at, 2))
            return implausible(where("block " + std::to_string(i), at), title);
    }
    if (samples > 0 && samplesAt == 0) return implausible("samples but no sample array", title);
    if (samples > 0) {
        if (outside(samplesAt, 4 * std::uint64_t{samples}))
            return implausible(where("sample array", samplesAt), title);
        const Block sampleArray(source, start, samplesAt, std::size_t{4} * samples);
        for (unsigned i = 0;
             i < samples && !pastEnd(source, start, samplesAt, std::size_t{4} * (i + 1)); ++i) {
            const std::uint64_t at = sampleArray.u32be(std::size_t{4} * i);
            if (at != 0 && outside(at, 6))
                return implausible(where("sample " + std::to_string(i + 1), at), title);
        }
    }
    if (stated) return measured(source, start, length, std::move(title));

    PartsEnd parts(source, start);
    parts.cover(songAt, kSongSize);
    const bool mmd0 = version == '0';
    if (version >= '2') coverSongTables(parts, Block(source, start, songAt, kSongSize));
    coverBlocks(parts, blocksAt, blocks, mmd0);
    if (samples > 0) coverSamples(parts, samplesAt, samples);
    coverExpansion(parts, expAt);
    if (parts.stray() != 0) return implausible(where("part", parts.stray()), std::move(title));
    const std::uint64_t end = parts.end();
    return measured(source, start, end, std::move(title),
                    parts.blind() ? Bound::AtLeast : Bound::Known);
}

}  // namespace formats
