// The module builders make modules that real players load: openmpt123 --info names the kind,
// the title and a song that lasts, and xmp --load-only recognises it. A builder that drifts
// from its format fails here before any length test can mislead. Skipped when a player is not
// installed (Debian packages openmpt123 and xmp).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "formats/mod_tags.hpp"
#include "support/extra_module_fixtures.hpp"
#include "support/module_fixtures.hpp"
#include "support/players.hpp"
#include "support/temp_dir.hpp"

namespace {

using testing_support::TempDir;

struct Built {
    std::string name;  // file name, its extension tells the players the kind
    std::string module;
    std::string openmptType;  // the word openmpt123 gives as "Type"
    std::string title;
    bool xmpReadsIt = true;
};

std::vector<Built> builtModules() {
    return {
        {"m.mod", fixtures::modModule(), "mod", "TEST SONG"},
        {"flt8.mod", fixtures::modModule("EIGHT", "FLT8"), "mod", "EIGHT"},
        {"m.s3m", fixtures::s3mModule(), "s3m", "S3M FIXTURE"},
        {"padded.s3m", fixtures::s3mModule("PADDED", true), "s3m", "PADDED"},
        {"m.stm", fixtures::stmModule(), "stm", "STM FIXTURE"},
        {"m.669", fixtures::module669(), "669", "DEMO 669 SONG"},
        {"m.mtm", fixtures::mtmModule(), "mtm", "Tracker Tune"},
        {"m.far", fixtures::farModule(), "far", "FAR FIXTURE"},
        {"m.ult", fixtures::ultModule(), "ult", "ULT FIXTURE"},
        // xmp reads DSMI AMF from version 1.0 on.
        {"v8.amf", fixtures::amfModule("V8", 8), "amf", "V8", false},
        {"v9.amf", fixtures::amfModule("V9", 9), "amf", "V9", false},
        {"v10.amf", fixtures::amfModule("V10", 10), "amf", "V10"},
        {"v10c.amf", fixtures::amfModule("V10C", 10, true), "amf", "V10C"},
        {"v11.amf", fixtures::amfModule("V11", 11), "amf", "V11"},
        // xmp reads 16 channel pannings in version 1.2 files, libopenmpt 32.
        {"v12.amf", fixtures::amfModule("V12", 12), "amf", "V12", false},
        {"v13.amf", fixtures::amfModule("V13", 13), "amf", "V13"},
        {"v14.amf", fixtures::amfModule(), "amf", "DSMI Tune"},
        {"old.psm", fixtures::psmModule(), "psm", "PSM FIXTURE"},
        {"new.psm", fixtures::psmChunkModule(), "psm", "PSM CHUNKS"},
        {"m.xm", fixtures::xmModule(), "xm", "XM FIXTURE"},
        // Cut after its only stored instrument of three.
        {"missing.xm", fixtures::xmModule("MISSING", 3), "xm", "MISSING"},
        {"nolength.med", fixtures::medModule("NO LENGTH", false), "med", "NO LENGTH"},
        {"synth.med", fixtures::medSynthModule(), "med", "MED SYNTH"},
        // xmp refuses an IMF whose instruments run past the end of the file.
        {"missing.imf", fixtures::imfModule("MISSING", 2), "imf", "MISSING", false},
        {"m.it", fixtures::itModule(), "it", "IT FIXTURE"},
        {"ext.xm", fixtures::xmModule("EXT XM") + fixtures::trackerExtensions(1, true), "xm",
         "EXT XM"},
        {"ext.it", fixtures::itModule("EXT IT") + fixtures::trackerExtensions(0, false), "it",
         "EXT IT"},
    };
}

using testing_support::infoField;
using testing_support::installed;
using testing_support::runForOutput;

TEST(ModuleFixturesPlayers, OpenmptLoadsEachWithItsKindTitleAndLength) {
    if (!installed("openmpt123")) GTEST_SKIP() << "openmpt123 is not installed";
    TempDir dir;
    for (const Built& b : builtModules()) {
        const std::string out =
            runForOutput("openmpt123 --info '" + dir.write(b.name, b.module) + "'");
        EXPECT_EQ(out.find("error"), std::string::npos) << b.name << ":\n" << out;
        EXPECT_EQ(infoField(out, "Type.......: ").substr(0, b.openmptType.size() + 2),
                  b.openmptType + " (")
            << b.name;
        EXPECT_EQ(infoField(out, "Title......: "), b.title) << b.name;
        EXPECT_NE(infoField(out, "Duration...: "), "00:00.000") << b.name;
        EXPECT_NE(infoField(out, "Samples....: "), "0") << b.name;
    }
}

// A MOD of each tag of the table: openmpt123 plays it with the channels the table gives, so a
// wrong count in the table (which the builder and the examiner share) shows here.
TEST(ModuleFixturesPlayers, OpenmptPlaysEachModTagWithTheChannelsOfTheTable) {
    if (!installed("openmpt123")) GTEST_SKIP() << "openmpt123 is not installed";
    TempDir dir;
    for (const formats::ModTag& row : formats::kModTags) {
        const std::string tag(row.tag);
        const std::string path = dir.write("tag.mod", fixtures::modModule("TAG " + tag, tag));
        const std::string out = runForOutput("openmpt123 --info '" + path + "'");
        EXPECT_EQ(out.find("error"), std::string::npos) << tag << ":\n" << out;
        EXPECT_EQ(infoField(out, "Type.......: ").substr(0, 5), "mod (") << tag;
        EXPECT_EQ(infoField(out, "Title......: "), "TAG " + tag);
        EXPECT_EQ(infoField(out, "Channels...: "), std::to_string(row.channels)) << tag;
        EXPECT_NE(infoField(out, "Duration...: "), "00:00.000") << tag;
    }
    // The 8-channel "M.K.": the players tell it by the file's size, as the examiner does alone.
    const std::string out = runForOutput(
        "openmpt123 --info '" + dir.write("wow.mod", fixtures::modEightChannelsTaggedMk()) + "'");
    EXPECT_EQ(infoField(out, "Channels...: "), "8") << out;
    EXPECT_EQ(infoField(out, "Patterns...: "), "2") << out;
}

TEST(ModuleFixturesPlayers, XmpRecognisesEach) {
    if (!installed("xmp")) GTEST_SKIP() << "xmp is not installed";
    TempDir dir;
    for (const Built& b : builtModules()) {
        if (!b.xmpReadsIt) continue;
        const std::string out =
            runForOutput("xmp --load-only '" + dir.write(b.name, b.module) + "'");
        EXPECT_NE(out.find("Module type"), std::string::npos) << b.name << ":\n" << out;
        EXPECT_EQ(out.find("rror"), std::string::npos) << b.name << ":\n" << out;
    }
}

}  // namespace
