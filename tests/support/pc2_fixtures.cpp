#include "support/pc2_fixtures.hpp"

#include "support/byte_writer.hpp"

namespace fixtures {
namespace {

// Sample bytes of a soft saw wave, `size` of them.
std::string wave(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 5) & 0x3F);
    return data;
}

}  // namespace

std::string asylumModule(unsigned patterns, unsigned samples) {
    ByteWriter w;
    w.text(std::string_view("ASYLUM Music Format V1.0\0", 25), 32);
    w.u8(6).u8(125).u8(samples).u8(patterns).u8(patterns).u8(0);
    for (unsigned p = 0; p < 256; ++p) w.u8(p < patterns ? p : 0);
    for (unsigned s = 0; s < 64; ++s) {
        if (s >= samples) {
            w.zeros(37);
            continue;
        }
        // Name, finetune, volume, transpose, length, loop start, loop length.
        w.text("ASYLUM SAMPLE", 22).u8(0).u8(64).u8(0).u32le(1000 + 200 * s).u32le(0).u32le(0);
    }
    for (unsigned p = 0; p < patterns; ++p) {
        // Row 0, channel 1: a note of sample 1 (note, sample, effect, parameter); the rest empty.
        w.u8(37 + p).u8(1).u8(0).u8(0).zeros(64 * 8 * 4 - 4);
    }
    for (unsigned s = 0; s < samples; ++s) w.text(wave(1000 + 200 * s));
    return w.bytes();
}

}  // namespace fixtures
