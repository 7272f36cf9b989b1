#include "support/amiga2_fixtures.hpp"

#include <vector>

#include "support/byte_writer.hpp"
#include "support/module_fixtures.hpp"

namespace fixtures {

std::string emodModule(std::string_view title, bool twoPatterns) {
    struct Pattern {
        unsigned number, rows;
    };
    const std::vector<Pattern> patterns =
        twoPatterns ? std::vector<Pattern>{{0, 64}, {5, 32}} : std::vector<Pattern>{{0, 64}};
    const std::vector<unsigned> sampleWords =
        twoPatterns ? std::vector<unsigned>{16, 9} : std::vector<unsigned>{16};
    ByteWriter emic;
    emic.u16be(1).text(title, 20).text("COMPOSER", 20).u8(125).u8(sampleWords.size());
    for (std::size_t i = 0; i < sampleWords.size(); ++i)
        emic.u8(i + 1)
            .u8(64)
            .u16be(sampleWords[i])
            .text("SAMPLE", 20)
            .u8(0)
            .u8(0)
            .u16be(0)
            .u16be(1)
            .u32be(0);
    emic.u8(0).u8(patterns.size());
    for (const Pattern& p : patterns) emic.u8(p.number).u8(p.rows - 1).text("PATTERN", 20).u32be(0);
    emic.u8(patterns.size());
    for (const Pattern& p : patterns) emic.u8(p.number);

    ByteWriter patt;
    for (const Pattern& p : patterns)
        for (unsigned row = 0; row < p.rows; ++row)
            for (unsigned channel = 0; channel < 4; ++channel) {
                // Sample 1, note 12, no effect, on the first row of channel 1.
                if (row == 0 && channel == 0)
                    patt.u8(1).u8(12).u8(0).u8(0);
                else
                    patt.u32be(0);
            }
    ByteWriter smp;
    for (const unsigned words : sampleWords)
        for (unsigned i = 0; i < words * 2; ++i) smp.u8(i * 16);
    // An odd 8SMP: one pad byte keeps the FORM even.
    if (twoPatterns) smp.u8(0x40);

    ByteWriter body;
    body.text("EMOD").text("EMIC").u32be(emic.size()).text(emic.bytes());
    body.text("PATT").u32be(patt.size()).text(patt.bytes());
    body.text("8SMP").u32be(smp.size()).text(smp.bytes());
    if (body.size() % 2 != 0) body.u8(0);
    ByteWriter out;
    out.text("FORM").u32be(body.size()).text(body.bytes());
    return out.bytes();
}

std::string pt36Module(std::string_view title, bool comment, bool headerInPtdtSize) {
    const std::string mod = modModule("PTDT MODULE");
    ByteWriter body;
    body.text("MODL");
    // VERS: its size counts its header and "MODL".
    body.text("VERS").u32be(8 + 4 + 10).u32be(0).text("PT3.6", 6);
    ByteWriter info;
    info.text(title, 32).u16be(31).u16be(1).u16be(1).u16be(64).u16be(125).u16be(0);
    info.u16be(21).u16be(12).u16be(126).u16be(12).u16be(0).u16be(0);  // date 21.12.2026
    info.u16be(0).u16be(0).u16be(4).u16be(0);                         // playing time
    body.text("INFO").u32be(8 + info.size()).text(info.bytes());
    if (comment) {
        const std::string text = "UNNAMED AUTHOR";
        body.text("CMNT").u32be(8 + 32).text(text, 32);
    }
    body.text("PTDT").u32be(mod.size() + (headerInPtdtSize ? 8 : 0)).text(mod);
    ByteWriter out;
    out.text("FORM").u32be(body.size()).text(body.bytes());
    return out.bytes();
}

}  // namespace fixtures
