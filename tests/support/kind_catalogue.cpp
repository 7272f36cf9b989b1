#include "support/kind_catalogue.hpp"

#include "support/amiga1_fixtures.hpp"
#include "support/amiga2_fixtures.hpp"
#include "support/extra_module_fixtures.hpp"
#include "support/module_fixtures.hpp"
#include "support/packers_fixtures.hpp"
#include "support/pc1_fixtures.hpp"
#include "support/pc2_fixtures.hpp"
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
        // xmp recognises no S3M without instruments.
        {"s3m pannings last", Kind::S3M, s3mPanningsLastModule(), "S3M PANNINGS", "s3m", 4, 1, 0,
         false},
        {"s3m 16-bit stereo last", Kind::S3M, s3mStereoModule(), "S3M STEREO", "s3m", 4, 2, 2},
        {"s3m packed rows last", Kind::S3M, s3mStereoModule("S3M ROWS", true), "S3M ROWS", "s3m", 4,
         2, 2},
        {"stm", Kind::STM, stmModule(), "STM FIXTURE", "stm", 4, 1, 31},
        {"stm converted", Kind::STM, stmModule("CONVERTED", "BMOD2STM"), "CONVERTED", "stm", 4, 1,
         31},
        // A 669 always has 8 channels.
        {"669", Kind::F669, module669(), "DEMO 669 SONG", "669", 8, 3, 2},
        {"mtm", Kind::MTM, mtmModule(), "Tracker Tune", "mtm", 4, 1, 1},
        {"far", Kind::FAR, farModule(), "FAR FIXTURE", "far", 16, 1, 1},  // always 16 channels
        {"ult", Kind::ULT, ultModule(), "ULT FIXTURE", "ult", 4, 1, 1},
        {"ult 16-bit", Kind::ULT, ultSixteenBitModule(), "ULT SIXTEEN", "ult", 4, 2, 2},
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
        {"xm adpcm 16-bit stereo", Kind::XM, xmSampleKindsModule(), "XM KINDS", "xm", 4, 2, 3},
        // IT: the channels the patterns use (one note in channel 1), or those the song properties
        // give.
        {"it", Kind::IT, itModule(), "IT FIXTURE", "it", 1, 1, 1},
        {"it compressed", Kind::IT, itModule("PACKED", true), "PACKED", "it", 1, 1, 1},
        {"it extensions", Kind::IT, itModule("EXT IT") + trackerExtensions(0, false), "EXT IT",
         "it", 4, 1, 1},
        {"it message last", Kind::IT, itStereoMessageModule(), "IT MESSAGE", "it", 2, 2, 2},
        {"it compressed stereo last", Kind::IT, itStereoMessageModule("IT STEREO", false),
         "IT STEREO", "it", 2, 2, 2},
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
        {"ptm two patterns", Kind::PTM, ptmTwoPatternsModule(), "PTM TWO", "ptm", 4, 2, 2},
        {"gdm", Kind::GDM, gdmModule(), "GDM FIXTURE", "gdm", 4, 1, 1},
        {"gdm message last", Kind::GDM, gdmTextsModule(GdmText::Message), "GDM TEXTS", "gdm", 4, 2,
         2},
        {"gdm scrolly last", Kind::GDM, gdmTextsModule(GdmText::Scrolly), "GDM TEXTS", "gdm", 4, 2,
         2},
        {"gdm graphic last", Kind::GDM, gdmTextsModule(GdmText::Graphic), "GDM TEXTS", "gdm", 4, 2,
         2},
        {"imf", Kind::IMF, imfModule(), "IMF FIXTURE", "imf", 4, 1, 1},
        {"mo3", Kind::MO3, mo3Module(), "MO3 FIXTURE", "mo3", 4, 1, 1, false},
        {"mo3 version 4", Kind::MO3, mo3Module("OLD MO3", 4), "OLD MO3", "mo3", 4, 1, 1, false},
        {"mo3 packed samples", Kind::MO3, mo3PackedSamplesModule(), "MO3 PACKED", "mo3", 4, 2, 2,
         false},
        // Group pc1: the PC trackers' kinds.
        {"dtm 2.04", Kind::DTM, dtmModule(), "DTM FIXTURE", "dtm", 4, 1, 1},
        {"dtm protracker patterns", Kind::DTM, dtmModule("DTM PT", DtmPatterns::ProTracker, 2),
         "DTM PT", "dtm", 4, 2, 1},
        {"mdl", Kind::MDL, mdlModule(), "MDL FIXTURE", "mdl", 4, 1, 1},
        {"mdl packed sample", Kind::MDL, mdlModule("MDL PACKED", MdlShape::Packed), "MDL PACKED",
         "mdl", 4, 1, 1},
        {"stx", Kind::STX, stxModule(), "STX FIXTURE", "stx", 4, 1, 1},
        {"stx pattern lengths", Kind::STX, stxModule("STX LENGTHS", true), "STX LENGTHS", "stx", 4,
         1, 1},
        // The openmpt123 of Debian 12 reads no Real Tracker module.
        {"rtm 1.12", Kind::RTM, rtmModule(), "RTM FIXTURE", ""},
        {"rtm 1.10 16-bit sample", Kind::RTM, rtmModule("RTM 1.10", 0x110, true), "RTM 1.10", ""},
        // Nor any Funktracker module.
        {"fnk gold", Kind::FNK, fnkModule(), "", ""},
        {"fnk older release", Kind::FNK, fnkModule("Fk**"), "", ""},
        // Nor any Liquid Tracker module.
        {"liq 1.00", Kind::LIQ, liqModule(), "LIQ FIXTURE", ""},
        {"liq 0.00", Kind::LIQ, liqModule("LIQ OLD", true), "LIQ OLD", ""},
        {"liq no", Kind::LIQ, liqNoModule(), "LIQ NO FIXTURE", ""},
        {"mdl 0.0", Kind::MDL, mdlModule("MDL OLD", MdlShape::Old), "MDL OLD", "mdl", 4, 1, 1},
        // Group amiga1. Ice Tracker and Soundtracker 2.6: one pattern per order, 31 sample slots.
        {"ice", Kind::ICE, iceModule(), "ICE FIXTURE", "ice", 4, 1, 31},
        {"ice soundtracker 2.6", Kind::ICE,
         iceModule("ST26 FIXTURE", std::string_view("MTN\0", 4), 3, 300), "ST26 FIXTURE", "st26", 4,
         3, 31},
        // SoundFX: 15 or 31 sample slots; no title. The xmp of Debian 12 reads 1.x alone.
        {"sfx", Kind::SFX, sfxModule(), "", "sfx", 4, 1, 15},
        {"sfx two patterns", Kind::SFX, sfxModule(15, 3, 2, 600), "", "sfx", 4, 2, 15},
        {"sfx 2.0", Kind::SFX, sfxModule(31, 2, 2), "", "sfx2", 4, 2, 31, false},
        // DigiBooster: 31 sample slots; patterns packed or not.
        {"digi", Kind::DIGI, digiModule(), "DIGI FIXTURE", "digi", 4, 1, 31},
        {"digi unpacked", Kind::DIGI, digiModule("UNPACKED", false, 8, 2), "UNPACKED", "digi", 8, 2,
         31},
        {"digi packed, two patterns", Kind::DIGI, digiModule("TWO", true, 6, 2), "TWO", "digi", 6,
         2, 31},
        // Digital Symphony: 63 sample slots; stored, or tracks and sample packed by LZW (the song
        // text
        // after them is where both players read it only if the streams end where the examiner
        // says).
        {"dsym", Kind::DSYM, dsymModule(), "DSYM FIXTURE", "dsym", 4, 1, 63},
        {"dsym packed", Kind::DSYM, dsymModule("PACKED", true, "Packed, then a song text.\n"),
         "PACKED", "dsym", 4, 1, 63},
        {"dsym song text", Kind::DSYM, dsymModule("TEXT", false, "A song text.\n"), "TEXT", "dsym",
         4, 1, 63},
        // AMOS music banks: the Debian 12 openmpt123 reads none.
        {"abk", Kind::ABK, abkModule(), "ABK FIXTURE", ""},
        {"abk three orders", Kind::ABK, abkModule("THREE", 3), "THREE", ""},
        // Group pc2. ASYLUM always has 8 channels and no title.
        {"asylum", Kind::ASYLUM, asylumModule(), "", "amf", 8, 1, 1},
        {"asylum 3 patterns 2 samples", Kind::ASYLUM, asylumModule(3, 2), "", "amf", 8, 3, 2},
        // AMS: xmp reads neither layout. Velvet Studio always has 32 channels; the shadow
        // instrument's sample counts.
        {"ams extreme", Kind::AMS, amsExtremeModule(), "AMS FIXTURE", "ams", 4, 1, 2, false},
        {"ams extreme packed 16-bit", Kind::AMS, amsExtremeModule("PACKED", true), "PACKED", "ams",
         4, 1, 2, false},
        {"ams velvet 2.02", Kind::AMS, amsVelvetModule(), "VELVET FIXTURE", "ams", 32, 1, 2, false},
        {"ams velvet 2.01", Kind::AMS, amsVelvetModule("V201", 1), "V201", "ams", 32, 1, 2, false},
        {"ams velvet 2.0", Kind::AMS, amsVelvetModule("V200", 0), "V200", "ams", 32, 1, 2, false},
        // DMF: the player adds a channel for the global track; the xmp of Debian 12 reads no DMF.
        {"dmf 8", Kind::DMF, dmfModule(), "DMF FIXTURE", "dmf", 5, 1, 1, false},
        {"dmf 10 unclosed", Kind::DMF, dmfModule("DMF TEN", 10, false), "DMF TEN", "dmf", 5, 1, 1,
         false},
        {"dmf 4 packed", Kind::DMF, dmfModule("DMF FOUR", 4, false), "DMF FOUR", "dmf", 5, 1, 1,
         false},
        {"dmf 3", Kind::DMF, dmfModule("DMF THREE", 3), "DMF THREE", "dmf", 5, 1, 1, false},
        {"dmf 1", Kind::DMF, dmfModule("DMF ONE", 1), "DMF ONE", "dmf", 5, 1, 1, false},
        // MT2: the drum data adds 8 channels; the xmp of Debian 12 reads no MT2.
        {"mt2", Kind::MT2, mt2Module(), "MT2 FIXTURE", "mt2", 4, 1, 1, false},
        {"mt2 drums automation", Kind::MT2, mt2Module("FULL", true), "FULL", "mt2", 12, 1, 2,
         false},
        // PLM: the player adds a channel for pattern breaks; the xmp of Debian 12 reads no PLM.
        {"plm", Kind::PLM, plmModule(), "PLM FIXTURE", "plm", 5, 1, 1, false},
        {"plm reordered", Kind::PLM, plmModule("REORDERED", true), "REORDERED", "plm", 5, 2, 1,
         false},
        // Group amiga2: the Amiga's IFF FORM modules.
        {"emod", Kind::EMOD, emodModule(), "EMOD FIXTURE", "", 4, 1, 1},
        {"emod two patterns", Kind::EMOD, emodModule("EMOD TWO", true), "EMOD TWO", "", 4, 2, 2},
        {"pt36", Kind::PT36, pt36Module(), "PT36 FIXTURE", "mod", 4, 1, 31},
        {"pt36 without comment", Kind::PT36, pt36Module("NO CMNT", false), "NO CMNT", "mod", 4, 1,
         31},
        // The xmp of Debian 12 reads PTDT's size with its header counted, as the other chunks'.
        {"pt36 PTDT size without header", Kind::PT36, pt36Module("PTDT BODY", true, false),
         "PTDT BODY", "mod", 4, 1, 31, false},
        // The MED files before MMD, which the openmpt123 of Debian 12 does not read; a MED2's
        // samples are files of their own.
        {"med2", Kind::OLDMED, med2Module(), "", ""},
        {"med3", Kind::OLDMED, med3Module(), "", ""},
        {"med4", Kind::OLDMED, med4Module(), "", ""},
        {"med4 without MEDV", Kind::OLDMED, med4Module(false), "", ""},
        // Megatracker, which the openmpt123 of Debian 12 does not read.
        {"mgt", Kind::MGT, mgtModule(), "MGT FIXTURE", ""},
        // Symphonie, which the xmp of Debian 12 does not read.
        {"symmod", Kind::SYMMOD, symmodModule(), "", "symmod", 4, 1, 1, false},
        {"symmod pro packed", Kind::SYMMOD, symmodModule(true), "", "symmod", 4, 1, 1, false},
        // Archimedes Tracker, which the openmpt123 of Debian 12 does not read.
        {"musx", Kind::MUSX, musxModule(), "MUSX FIXTURE", ""},
        {"musx two patterns", Kind::MUSX, musxModule("MUSX TWO", true), "MUSX TWO", ""},
        // Fuchs Tracker, which the openmpt123 of Debian 12 does not read.
        {"fuchs", Kind::FUCHS, fuchsModule(), "FUCHS TUNE", ""},
        {"fuchs two patterns", Kind::FUCHS, fuchsModule("FUCHS TWO", true), "FUCHS TWO", ""},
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
        // Group packers. The Player 4.x has no title; openmpt123 0.6.9 does not load it, xmp
        // unpacks it.
        {"p40a", Kind::P4X, p4xModule(), "", ""},
        {"p40b two positions", Kind::P4X, p4xModule({.tag = "P40B", .positions = 2, .samples = 2}),
         "", ""},
        {"p41a three positions", Kind::P4X,
         p4xModule({.tag = "P41A", .positions = 3, .samples = 3}), "", ""},
        // Images Music System, found by its structure: openmpt123 0.6.9 does not load it, xmp does.
        {"ims", Kind::IMS, imsModule(), "IMS FIXTURE", ""},
        {"ims three patterns", Kind::IMS, imsModule({.title = "THREE", .patterns = 3}), "THREE",
         ""},
        {"ims looped sample", Kind::IMS,
         imsModule({.title = "LOOPED", .patterns = 2, .loops = true}), "LOOPED", ""},
    };
}

}  // namespace fixtures
