#include "support/kind_catalogue.hpp"

#include "support/extra_module_fixtures.hpp"
#include "support/module_fixtures.hpp"
#include "support/st15_fixtures.hpp"

namespace fixtures {

std::vector<KindFixture> kindCatalogue() {
    using formats::Kind;
    return {
        // MOD and STM headers have 31 sample slots whatever is used.
        {"mod", Kind::MOD, modModule(), "TEST SONG", "mod", 4, 1, 31},
        {"mod flt8", Kind::MOD, modModule("EIGHT", "FLT8"), "EIGHT", "mod", 8, 1, 31},
        {"mod 8-channel M.K.", Kind::MOD, modEightChannelsTaggedMk(), "EIGHT MK", "mod", 8, 2, 31},
        {"s3m", Kind::S3M, s3mModule(), "S3M FIXTURE", "s3m", 4, 1, 1},
        {"s3m padded", Kind::S3M, s3mModule("PADDED", true), "PADDED", "s3m", 4, 1, 1},
        {"stm", Kind::STM, stmModule(), "STM FIXTURE", "stm", 4, 1, 31},
        {"stm converted", Kind::STM, stmModule("CONVERTED", "BMOD2STM"), "CONVERTED", "stm", 4, 1,
         31},
        // A 669 always has 8 channels.
        {"669", Kind::F669, module669(), "DEMO 669 SONG", "669", 8, 3, 2},
        {"mtm", Kind::MTM, mtmModule(), "Tracker Tune", "mtm", 4, 1, 1},
        {"far", Kind::FAR, farModule(), "FAR FIXTURE", "far", 16, 1, 1},  // always 16 channels
        {"ult", Kind::ULT, ultModule(), "ULT FIXTURE", "ult", 4, 1, 1},
        // xmp reads DSMI AMF from version 1.0 on, and 16 channel pannings in 1.2 (libopenmpt 32).
        {"amf 0.8", Kind::AMF, amfModule("V8", 8), "V8", "amf", 4, 1, 1, false},
        {"amf 0.9", Kind::AMF, amfModule("V9", 9), "V9", "amf", 4, 1, 1, false},
        {"amf 1.0", Kind::AMF, amfModule("V10", 10), "V10", "amf", 4, 1, 1},
        {"amf 1.0 short headers", Kind::AMF, amfModule("V10C", 10, true), "V10C", "amf", 4, 1, 1},
        {"amf 1.1", Kind::AMF, amfModule("V11", 11), "V11", "amf", 4, 1, 1},
        {"amf 1.2", Kind::AMF, amfModule("V12", 12), "V12", "amf", 4, 1, 1, false},
        {"amf 1.3", Kind::AMF, amfModule("V13", 13), "V13", "amf", 4, 1, 1},
        {"amf 1.4", Kind::AMF, amfModule(), "DSMI Tune", "amf", 4, 1, 1},
        {"psm", Kind::PSM, psmModule(), "PSM FIXTURE", "psm", 4, 1, 1},
        {"psm chunks", Kind::PSM, psmChunkModule(), "PSM CHUNKS", "psm", 4, 1, 1},
        {"xm", Kind::XM, xmModule(), "XM FIXTURE", "xm", 4, 1, 1},
        {"xm extensions", Kind::XM, xmModule("EXT XM") + trackerExtensions(1, true), "EXT XM", "xm",
         4, 1, 1},
        // IT: the channels the patterns use (one note in channel 1), or those the song properties
        // give.
        {"it", Kind::IT, itModule(), "IT FIXTURE", "it", 1, 1, 1},
        {"it compressed", Kind::IT, itModule("PACKED", true), "PACKED", "it", 1, 1, 1},
        {"it extensions", Kind::IT, itModule("EXT IT") + trackerExtensions(0, false), "EXT IT",
         "it", 4, 1, 1},
        // The player loads the module inside the package. The xmp of Debian 12 reads no UMX, J2B,
        // RIFF DSM or MO3.
        {"umx", Kind::UMX, umxPackage(s3mModule()), "TestSong", "s3m", 4, 1, 1, false},
        {"j2b", Kind::J2B, j2bModule(), "", "j2b", 4, 1, 0, false},  // no samples
        {"med", Kind::MED, medModule(), "MED FIXTURE", "med", 4, 1, 1},
        {"med without length", Kind::MED, medModule("NO LENGTH", false), "NO LENGTH", "med", 4, 1,
         1},
        {"med synth", Kind::MED, medSynthModule(), "MED SYNTH", "med"},
        // Oktalyzer's sample table has 36 entries.
        {"okt", Kind::OKT, oktModule(), "", "okt", 4, 1, 36},
        {"dbm", Kind::DBM, dbmModule(), "DBM FIXTURE", "dbm", 4, 1, 1},
        {"dsm", Kind::DSM, dsmModule(), "DSM FIXTURE", "dsm", 4, 1, 1, false},
        {"ptm", Kind::PTM, ptmModule(), "PTM FIXTURE", "ptm", 4, 1, 1},
        {"gdm", Kind::GDM, gdmModule(), "GDM FIXTURE", "gdm", 4, 1, 1},
        {"imf", Kind::IMF, imfModule(), "IMF FIXTURE", "imf", 4, 1, 1},
        {"mo3", Kind::MO3, mo3Module(), "MO3 FIXTURE", "mo3", 4, 1, 1, false},
        {"mo3 version 4", Kind::MO3, mo3Module("OLD MO3", 4), "OLD MO3", "mo3", 4, 1, 1, false},
        // Group st15: Soundtracker's 15-sample modules, found by their structure. The player
        // counts all 15 sample slots.
        {"m15", Kind::M15, m15Module(), "ST FIXTURE", "stk", 4, 1, 15},
        {"m15 three patterns", Kind::M15, m15Module({.title = "THREE", .patterns = 3}), "THREE",
         "stk", 4, 3, 15},
        {"m15 looped sample", Kind::M15, m15Module({.title = "LOOPED", .loops = true, .tempo = 0}),
         "LOOPED", "stk", 4, 1, 15},
        // ProRunner 1: openmpt123 0.6.9 does not load it, xmp unpacks it.
        {"pru1", Kind::PRU1, pru1Module(), "PRU1 FIXTURE", ""},
        {"pru1 two patterns", Kind::PRU1, pru1Module("TWO", 2), "TWO", ""},
        // ProRunner 2 has no title.
        {"pru2", Kind::PRU2, pru2Module(), "", ""},
        {"pru2 three patterns", Kind::PRU2, pru2Module(3), "", ""},
    };
}

}  // namespace fixtures
