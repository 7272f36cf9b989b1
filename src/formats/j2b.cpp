// Jazz Jackrabbit 2 music (J2B): a 24-byte header ("MUSE", DE AD BE AF or DE AD BA BE, the file
// length, a CRC-32 of the packed data, the packed and unpacked lengths) and a zlib stream of a
// RIFF AM/AMFF module. The length is the header's own; the checksum decides whether to believe it.
// The title lies inside the packed data and is not read.
#include <algorithm>
#include <string>

#include "formats/block.hpp"
#include "formats/crc32.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct J2bHeader : Layout<24> {
    static constexpr auto signature = tag(0, "MUSE");
    static constexpr auto magic = tag(4, "\xDE\xAD\xBE\xAF"),
                          otherMagic = tag(4, "\xDE\xAD\xBA\xBE");
    static constexpr auto fileLength = u32le(8), crc = u32le(12);
    static constexpr auto packedLength = u32le(16), unpackedLength = u32le(20);
};

constexpr std::uint64_t kHeaderSize = J2bHeader::size;
// The first bytes of the zlib stream after the header: its CMF and FLG bytes, then the first
// deflate block's header.
constexpr std::size_t kCmf = J2bHeader::size, kFlg = kCmf + 1, kFirstBlock = kCmf + 2;

}  // namespace

Examination examineJ2b(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kHeaderSize + 3);
    if (!h.has(J2bHeader::signature) || !(h.has(J2bHeader::magic) || h.has(J2bHeader::otherMagic)))
        return implausible("no \"MUSE\" and DE AD BE AF or DE AD BA BE");
    // Cut inside the header: only its first fields can be told.
    if (pastEnd(source, start, 0, kHeaderSize + 2))
        return measured(
            source, start, std::max<std::uint64_t>(h.get(J2bHeader::fileLength), kHeaderSize + 2),
            {},
            pastEnd(source, start, 0, J2bHeader::fileLength.end()) ? Bound::AtLeast : Bound::Known);
    const std::uint64_t length = h.get(J2bHeader::fileLength),
                        packed = h.get(J2bHeader::packedLength),
                        unpacked = h.get(J2bHeader::unpackedLength);
    const std::uint32_t stored = h.get(J2bHeader::crc);
    if (packed == 0 || unpacked == 0) return implausible("packed or unpacked length 0");
    if (length != kHeaderSize + packed)
        return implausible("file length " + std::to_string(length) + " != 24 + packed length " +
                           std::to_string(packed));
    // A zlib stream: deflate with a window of at most 32 KiB, header check bits right.
    const unsigned cmf = h.u8(kCmf), flg = h.u8(kFlg);
    if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0)
        return implausible("packed data is no zlib stream");
    // The first deflate block's type (bits 1-2 after its last-block bit): 3 is no block type.
    if (packed > 2 && ((h.u8(kFirstBlock) >> 1) & 3) == 3)
        return implausible("packed data's first deflate block has the reserved type 3");
    Examination result = measured(source, start, length, {});
    if (result.verdict != Verdict::Exact) return result;  // the checksum needs all the bytes
    // The checksum is the costly part: it is charged to the work allowance as it goes.
    const std::uint32_t actual = crc32(source, offsetAdd(start, kHeaderSize), packed);
    if (actual != stored) return implausible("CRC-32 " + hex(actual) + " != stored " + hex(stored));
    return result;
}

}  // namespace formats
