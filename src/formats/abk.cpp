// AMOS music banks: the bank header ("AmBk", the bank number 1-15, the memory type 0 or 1, the
// bank's length in its low 28 bits, counting the 8-byte name "Music   " and the data after it),
// then the music: three offsets from the data's start to the instruments (a count and 32 bytes
// each: the sample's offset from that section, its loop, its length in words and its name), the
// songs (a count and offsets from that section to each song: four playlist offsets, the tempo and
// the name) and the patterns (a count and four channel offsets each), then the sample data. The
// bank's length decides the end; the tables are checked to lie inside it.
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct AbkHeader : Layout<32> {
    static constexpr auto magic = tag(0, "AmBk");
    static constexpr auto bank = u16be(4), memory = u16be(6);
    static constexpr auto length = u32be(8);
    static constexpr auto name = tag(12, "Music   ");
    // The music's sections, as offsets from the data's start (20).
    static constexpr auto instruments = u32be(20), songs = u32be(24), patterns = u32be(28);
};
constexpr std::uint64_t kData = 20, kNamed = 12;  // the data's start; the bytes before the name
constexpr std::uint32_t kLengthBits = 0x0FFFFFFF;

struct AbkInstrument : Layout<32> {
    static constexpr auto sampleAt = u32be(0);  // from the instruments section; then the loop's
    // The length in words, the loop's end, the volume, the length again; the name (16 bytes).
    static constexpr auto length = u16be(8), fullLength = u16be(14);
};
constexpr unsigned kMaxInstruments = 255;

struct AbkSong : Layout<28> {
    static constexpr auto title = text<16>(12);  // after four playlist offsets, tempo and a word
};

}  // namespace

bool mayBeAbk(const Source& source, std::uint64_t start) {
    return peekIs(source, start, AbkHeader::name.at, "Music   ");
}

Examination examineAbk(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, AbkHeader::size);
    if (!h.has(AbkHeader::magic)) return implausible("no \"AmBk\" at 0");
    if (!h.has(AbkHeader::name)) return implausible("bank name is not \"Music   \"");
    if (auto r = requireRange("bank number", h.get(AbkHeader::bank), 1, 15)) return implausible(*r);
    if (auto r = requireRange("memory type", h.get(AbkHeader::memory), 0, 1))
        return implausible(*r);
    const std::uint64_t length = h.get(AbkHeader::length) & kLengthBits;
    if (length < kData - kNamed + 12)
        return implausible(withNumber("bank length ", length, " leaves no room for the music"));
    const std::uint64_t size = length - (kData - kNamed);  // the music's bytes
    const auto outside = [&](std::string_view what, std::uint64_t at) {
        return implausible(std::string(what) + " at " + std::to_string(at) +
                           " outside the bank's " + std::to_string(size) + " bytes");
    };
    const std::uint64_t instruments = h.get(AbkHeader::instruments),
                        songs = h.get(AbkHeader::songs), patterns = h.get(AbkHeader::patterns);
    for (const auto& [what, at] :
         {std::pair{"instruments", instruments}, {"songs", songs}, {"patterns", patterns}})
        if (at < 12 || at + 2 > size) return outside(what, at);

    const unsigned count = Block(source, start, kData + instruments, 2).u16be(0);
    if (auto r = requireRange("instrument count", count, 1, kMaxInstruments))
        return implausible(*r);
    if (instruments + 2 + std::uint64_t{count} * AbkInstrument::size > size)
        return outside("the instrument table", instruments);
    const Block table(source, start, kData + instruments + 2, count * AbkInstrument::size);
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t at = i * AbkInstrument::size;
        const unsigned full = table.get(AbkInstrument::fullLength, at);
        // Some converters leave the second length field empty: the first then holds it.
        const std::uint64_t words = full > 4 ? full : table.get(AbkInstrument::length, at);
        const std::uint64_t end = instruments + table.get(AbkInstrument::sampleAt, at) + 2 * words;
        if (end > size)
            return implausible(withNumber("instrument ", i + 1, " sample ends at ") +
                               std::to_string(end) + ", outside the bank's " +
                               std::to_string(size) + " bytes");
    }

    const Block s(source, start, kData + songs, 6);
    if (s.u16be(0) == 0) return implausible("song count 0");
    const std::uint64_t song = songs + s.u32be(2);
    if (song + AbkSong::size > size) return outside("song 1", song);
    std::string title =
        cleanTitle(Block(source, start, kData + song, AbkSong::size).get(AbkSong::title));

    const unsigned patternCount = Block(source, start, kData + patterns, 2).u16be(0);
    if (patterns + 2 + std::uint64_t{patternCount} * 8 > size)
        return implausible(withNumber("pattern count ", patternCount, " overruns the bank"), title);
    return measured(source, start, kNamed + length, std::move(title));
}

}  // namespace formats
