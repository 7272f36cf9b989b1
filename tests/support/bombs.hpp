// Small inputs that cost a careless examiner far more work than their size: headers repeated
// through a file, each sending its examination through unpacking, checksums or walks over the
// rest of the file, and floods of one signature. For the tests and the bomb benchmark.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fixtures {

// MO3 headers of 32 bytes, each claiming 16 MiB of music data that one back-reference of the
// packed stream makes, all of it zeros (no channels).
std::string mo3Bomb(std::size_t size);
// IT headers of 640 bytes, each with a compressed stereo sample of 2^32-1 frames whose blocks
// (2^18 of them, all a module may have) are walked over 512 KiB of zeros after the headers,
// two bytes a block, and a second compressed sample, one block too many.
std::string itBomb(std::size_t size);
// UMX headers of 36 bytes with 16384 names, imports and exports, all sharing one name table of
// 16384 names of 255 letters that fills the rest of the file.
std::string umxBomb(std::size_t size);
// J2B headers every 4 KiB, each claiming the rest of the file as its packed data, with a CRC-32
// that does not match.
std::string j2bBomb(std::size_t size);
// `signature` over and over.
std::string signatureFlood(std::string_view signature, std::size_t size);

struct Bomb {
    std::string name;
    std::string bytes;
};
// Every bomb above at about `size` bytes, and floods of "if" (669) and "M.K." (MOD).
std::vector<Bomb> allBombs(std::size_t size);

}  // namespace fixtures
