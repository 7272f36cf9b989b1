#include "support/bombs.hpp"

#include <algorithm>
#include <cstdint>

#include "support/byte_writer.hpp"

namespace fixtures {
namespace {

// The MO3 packed stream as its unpacker reads it: control bits eight to a byte, high bit first,
// each control byte standing where the first of its bits is needed, whole bytes between them.
class PackedBits {
  public:
    void byte(unsigned v) { bytes_ += static_cast<char>(v & 0xFF); }
    void bit(unsigned b) {
        if (left_ == 0) {
            controlAt_ = bytes_.size();
            bytes_ += '\0';
            left_ = 8;
        }
        --left_;
        if (b) bytes_[controlAt_] = static_cast<char>(bytes_[controlAt_] | (1 << left_));
    }
    // `value`'s bits after its leading 1, each followed by whether another comes.
    void gamma(std::uint32_t value) {
        int top = 31;
        while (!(value >> top & 1)) --top;
        for (int i = top - 1; i >= 0; --i) {
            bit(value >> i & 1);
            bit(i > 0 ? 1 : 0);
        }
    }
    [[nodiscard]] const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
    std::size_t controlAt_ = 0;
    int left_ = 0;
};

std::string repeated(const std::string& unit, std::size_t size) {
    std::string out;
    out.reserve(size + unit.size());
    while (out.size() < size) out += unit;
    out.resize(std::max(size, unit.size()));
    return out;
}

}  // namespace

std::string mo3Bomb(std::size_t size) {
    constexpr std::uint32_t kMusic = 16u << 20;
    // One literal zero, then a back-reference at distance 1 that copies it to the stated size.
    PackedBits p;
    p.byte(0);
    p.bit(1);    // a back-reference
    p.gamma(3);  // a new distance: its high part 0 ...
    p.byte(0);   // ... and low byte 0: distance -1, one byte added to the length
    p.bit(0);
    p.bit(0);                 // the length follows as a number
    p.gamma(kMusic - 1 - 3);  // plus 2 plus the one added: all but the literal
    ByteWriter w;
    w.text("MO3").u8(4).u32le(kMusic).text(p.bytes()).padTo(32);
    return repeated(w.bytes(), size);
}

std::string itBomb(std::size_t size) {
    // Headers of 640 bytes, then 512 KiB of zeros that the first sample of every header walks
    // as 2^18 empty blocks, using up the blocks a module may have, so that the second sample's
    // one block is one too many: each hit walks the whole budget, then is implausible.
    constexpr std::size_t kPeriod = 640, kZeros = std::size_t{2} << 18;
    constexpr std::uint32_t kSamplesAt = 192 + 1 + 8;
    const std::size_t headers =
        std::max<std::size_t>(1, (size > kZeros ? size - kZeros : 0) / kPeriod);
    ByteWriter w;
    for (std::size_t i = 0; i < headers; ++i) {
        const auto dataAt = static_cast<std::uint32_t>((headers - i) * kPeriod);
        w.text("IMPM").text("BOMB", 26).u16le(0).u16le(1).u16le(0).u16le(2).u16le(0);
        w.u16le(0x0214).u16le(0x0214).u16le(1).u16le(0).u8(128).u8(48).u8(6).u8(125).u8(128);
        w.u8(0).u16le(0).u32le(0).u32le(0).fill(64, 32).fill(64, 64);
        w.u8(0xFF).u32le(kSamplesAt).u32le(kSamplesAt + 80);
        // Present, compressed, stereo, 8-bit: the most frames a header can state, then one.
        for (const std::uint32_t frames : {0xFFFFFFFFu, 1u}) {
            w.text("IMPS").zeros(12).u8(0).u8(64).u8(0x01 | 0x04 | 0x08).u8(64).zeros(26);
            w.u8(1).u8(32).u32le(frames).u32le(0).u32le(0).u32le(8363).u32le(0).u32le(0);
            w.u32le(dataAt).u32le(0);
        }
        w.padTo((i + 1) * kPeriod);
    }
    w.zeros(kZeros);
    return w.bytes();
}

std::string umxBomb(std::size_t size) {
    constexpr std::size_t kEntry = 255 + 1 + 4;  // a name, its NUL and its flags
    const std::uint32_t names =
        static_cast<std::uint32_t>(std::min<std::size_t>(16384, size / 2 / kEntry + 1));
    const std::size_t table = std::size_t{names} * kEntry;
    const std::size_t headers = std::max<std::size_t>(1, (size > table ? size - table : 0) / 36);
    ByteWriter w;
    for (std::size_t i = 0; i < headers; ++i) {
        // Every table of every header is the one name table after the headers.
        const auto at = static_cast<std::uint32_t>(headers * 36 - i * 36);
        w.u8(0xC1).u8(0x83).u8(0x2A).u8(0x9E).u16le(61).u16le(0).u32le(0);
        w.u32le(names).u32le(at).u32le(names).u32le(at).u32le(names).u32le(at);
    }
    for (std::uint32_t i = 0; i < names; ++i) w.fill(255, 'A').u8(0).u32le(0);
    return w.bytes();
}

std::string j2bBomb(std::size_t size) {
    constexpr std::size_t kPeriod = 4096;
    ByteWriter w;
    for (std::size_t at = 0; at + 27 <= size; at += kPeriod) {
        const auto rest = static_cast<std::uint32_t>(size - at);
        w.text("MUSE").u8(0xDE).u8(0xAD).u8(0xBE).u8(0xAF);
        w.u32le(rest).u32le(0x12345678u).u32le(rest - 24).u32le(2 * (rest - 24));
        w.u8(0x78).u8(0x9C).u8(0x01);  // zlib, deflate: a last stored block
        w.padTo(std::min(size, at + kPeriod));
    }
    w.padTo(size);
    return w.bytes();
}

std::string signatureFlood(std::string_view signature, std::size_t size) {
    return repeated(std::string(signature), size);
}

std::vector<Bomb> allBombs(std::size_t size) {
    return {
        {"mo3", mo3Bomb(size)},
        {"it", itBomb(size)},
        {"umx", umxBomb(size)},
        {"j2b", j2bBomb(size)},
        {"669 flood", signatureFlood("if", size)},
        {"mod flood", signatureFlood("M.K.", size)},
    };
}

}  // namespace fixtures
