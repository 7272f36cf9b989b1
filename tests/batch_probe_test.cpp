// `--probe` and `--playable`: every module the batch command finds handed to libopenmpt from
// the bytes it would save. The real binary on modules of every kind built byte by byte, on
// broken ones, on the game data packages' modules (compared with openmpt123) and on the fuzz
// corpora.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/record.hpp"
#include "support/extra_module_fixtures.hpp"
#include "support/module_fixtures.hpp"
#include "support/run_command.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::CommandResult;
using testing_support::TempDir;

CommandResult glint(std::vector<std::string> args, const std::string& cwd) {
    args.insert(args.begin(), GLINT_BINARY);
    return testing_support::runCommand({args, {}, cwd});
}

std::vector<json> jsonLines(const std::string& out) {
    std::vector<json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A module as libopenmpt must read it: its sample and pattern counts as the builder made them,
// and the channels where the format or the builder fixes them.
struct Expected {
    std::string name;
    std::string module;
    std::string kind;
    int channels;
    int patterns;
    int samples;
};

std::vector<Expected> everyKind() {
    return {
        // MOD and STM headers have 31 sample slots whatever is used.
        {"M.K. MOD", fixtures::modModule(), "MOD", 4, 1, 31},
        {"M!K! MOD", fixtures::modModule("MANY", "M!K!"), "MOD", 4, 1, 31},
        {"FLT4 MOD", fixtures::modModule("FOUR", "FLT4"), "MOD", 4, 1, 31},
        {"6CHN MOD", fixtures::modModule("SIX", "6CHN"), "MOD", 6, 1, 31},
        {"FLT8 MOD", fixtures::modModule("EIGHT", "FLT8"), "MOD", 8, 1, 31},
        {"S3M", fixtures::s3mModule(), "S3M", 4, 1, 1},
        {"STM", fixtures::stmModule(), "STM", 4, 1, 31},
        {"BMOD2STM STM", fixtures::stmModule("CONVERTED", "BMOD2STM"), "STM", 4, 1, 31},
        // A 669 always has 8 channels; this one 3 patterns and samples of 1000 and 2000 bytes.
        {"669", fixtures::module669(), "669", 8, 3, 2},
        {"MTM", fixtures::mtmModule(), "MTM", 4, 1, 1},
        {"FAR", fixtures::farModule(), "FAR", 16, 1, 1},  // always 16 channels
        {"ULT", fixtures::ultModule(), "ULT", 4, 1, 1},
        {"AMF 1.0", fixtures::amfModule("V10", 10, true), "AMF", 4, 1, 1},
        {"AMF 1.0 full headers", fixtures::amfModule("V10", 10), "AMF", 4, 1, 1},
        {"AMF 1.1", fixtures::amfModule("V11", 11), "AMF", 4, 1, 1},
        {"AMF 1.2", fixtures::amfModule("V12", 12), "AMF", 4, 1, 1},
        {"AMF 1.3", fixtures::amfModule("V13", 13), "AMF", 4, 1, 1},
        {"AMF 1.4", fixtures::amfModule(), "AMF", 4, 1, 1},
        {"old PSM", fixtures::psmModule(), "PSM", 4, 1, 1},
        {"chunked PSM", fixtures::psmChunkModule(), "PSM", 4, 1, 1},
        {"XM", fixtures::xmModule(), "XM", 4, 1, 1},
        // IT: the channels the patterns use (one note in channel 1).
        {"IT", fixtures::itModule(), "IT", 1, 1, 1},
        {"compressed IT", fixtures::itModule("PACKED", true), "IT", 1, 1, 1},
        // Oktalyzer's sample table has 36 entries.
        {"OKT", fixtures::oktModule(), "OKT", 4, 1, 36},
        {"DBM", fixtures::dbmModule(), "DBM", 4, 1, 1},
        {"DSM", fixtures::dsmModule(), "DSM", 4, 1, 1},
        {"PTM", fixtures::ptmModule(), "PTM", 4, 1, 1},
        {"GDM", fixtures::gdmModule(), "GDM", 4, 1, 1},
        {"IMF", fixtures::imfModule(), "IMF", 4, 1, 1},
        {"MED", fixtures::medModule(), "MED", 4, 1, 1},
        {"UMX", fixtures::umxPackage(fixtures::s3mModule("IN UMX")), "UMX", 4, 1, 1},
        {"J2B", fixtures::j2bModule(), "J2B", 4, 1, 0},  // the fixture has no samples
        {"MO3 v5", fixtures::mo3Module(), "MO3", 4, 1, 1},
        {"MO3 v4", fixtures::mo3Module("OLD MO3", 4), "MO3", 4, 1, 1},
    };
}

// An XM cut inside its header (truncated) and a 669 cut in half: libopenmpt loads neither.
std::string brokenXm() {
    return fixtures::xmModule().substr(0, 76);
}
std::string broken669() {
    const std::string m = fixtures::module669();
    return m.substr(0, m.size() / 2);
}

// A MOD whose song length is 0: the length check calls it implausible, while libopenmpt's
// header check accepts it.
std::string modWithoutSong() {
    std::string m = fixtures::modModule("NO SONG");
    m[950] = '\0';
    return m;
}

// A MED whose one sample is marked synthesised (type -1, at 1622 after its length): libopenmpt
// loads it and logs a warning that it cannot make the sound.
std::string synthMed() {
    std::string m = fixtures::medModule("SYNTH");
    m[1622] = m[1623] = '\xFF';
    return m;
}

TEST(BatchProbe, EveryKindPlaysWithTheCountsItWasBuiltWith) {
    TempDir d;
    std::vector<std::pair<std::string, std::string>> planted;
    for (const Expected& e : everyKind()) planted.emplace_back(e.kind, e.module);
    // In junk, so the bytes handed over must be those at the module's offset.
    const fixtures::Container c = fixtures::embed(planted);
    d.write("all.bin", c.bytes);
    const auto r = glint({"list", "--probe", "--json", "-q", "all.bin"}, d.path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto lines = jsonLines(r.out);
    const auto expected = everyKind();
    ASSERT_EQ(lines.size(), expected.size()) << r.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const json& l = lines[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name + ": " + l.dump());
        EXPECT_EQ(l["kind"], e.kind);
        EXPECT_EQ(l["plays"], true);
        EXPECT_EQ(l["channels"], e.channels);
        EXPECT_EQ(l["patterns"], e.patterns);
        EXPECT_EQ(l["samples"], e.samples);
        EXPECT_TRUE(l["instruments"].is_number_integer());
        EXPECT_GT(l["duration"].get<double>(), 0.0);
        EXPECT_FALSE(l["type"].get<std::string>().empty());
        EXPECT_TRUE(l["tracker"].is_string());
    }
}

TEST(BatchProbe, ABrokenModuleDoesNotPlayAndNothingReachesStandardError) {
    TempDir d;
    d.write("xm.bin", brokenXm());
    d.write("669.bin", broken669());
    const auto r =
        glint({"list", "--probe", "--json", "-q", "669.bin", "xm.bin"}, d.path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 2U) << r.out;
    for (const json& l : lines) {
        EXPECT_EQ(l["verdict"], "truncated") << l;
        EXPECT_EQ(l["plays"], false) << l;
        for (const char* key :
             {"duration", "channels", "patterns", "samples", "instruments", "tracker", "type"})
            EXPECT_TRUE(l[key].is_null()) << key << ": " << l;
    }
    // Without -q only the summary: no word from the library.
    const auto shown = glint({"list", "--probe", "669.bin", "xm.bin"}, d.path().string());
    ASSERT_EQ(shown.status, 0) << shown.err;
    for (const std::string& line : linesOf(shown.err))
        EXPECT_FALSE(contains(line, ".bin")) << shown.err;
    EXPECT_TRUE(contains(shown.err, "2 modules, 0 play")) << shown.err;
}

TEST(BatchProbe, VerboseTellsWhereTheLibraryAndTheLengthCheckDisagree) {
    TempDir d;
    d.write("broken.bin", fixtures::filler(500) + brokenXm());
    d.write("nosong.bin", fixtures::filler(300) + modWithoutSong() + fixtures::filler(300, 2));
    d.write("good.bin", fixtures::s3mModule());
    const std::vector<std::string> inputs = {"broken.bin", "good.bin", "nosong.bin"};
    auto run = [&](std::vector<std::string> options) {
        options.insert(options.begin(), "list");
        options.insert(options.end(), inputs.begin(), inputs.end());
        return glint(options, d.path().string());
    };
    const auto verbose = run({"--probe", "-v"});
    ASSERT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_TRUE(contains(verbose.err,
                         "broken.bin: 000001F4 XM disagreement: truncated, but "
                         "libopenmpt does not load it"))
        << verbose.err;
    EXPECT_TRUE(contains(verbose.err,
                         "nosong.bin: 0000012C MOD disagreement: implausible (song "
                         "length 0 not in 1-128), but libopenmpt's header check "
                         "accepts it"))
        << verbose.err;
    EXPECT_FALSE(contains(verbose.err, "good.bin")) << verbose.err;
    // Every line on stderr is the program's own.
    for (const std::string& line : linesOf(verbose.err))
        EXPECT_EQ(line.rfind("glintharbor: ", 0), 0U) << line;
    // Neither without -v, nor with -v alone (nothing is probed then).
    for (const auto& options : {std::vector<std::string>{"--probe"}, {"-v"}}) {
        const auto r = run(options);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(contains(r.err, "disagreement")) << options[0] << ": " << r.err;
    }
}

TEST(BatchProbe, TheLibrarysLogGoesNowhereUnlessVerbose) {
    TempDir d;
    d.write("synth.bin", fixtures::filler(64) + synthMed());
    const auto quiet = glint({"list", "--probe", "--json", "synth.bin"}, d.path().string());
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_FALSE(contains(quiet.err, "synth.bin")) << quiet.err;
    EXPECT_FALSE(contains(quiet.err, "libopenmpt")) << quiet.err;
    const auto lines = jsonLines(quiet.out);
    ASSERT_EQ(lines.size(), 1U) << quiet.out;
    EXPECT_EQ(lines[0]["plays"], true);
    const auto verbose = glint({"list", "--probe", "-v", "synth.bin"}, d.path().string());
    ASSERT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_TRUE(contains(verbose.err, "glintharbor: synth.bin: 00000040 MED libopenmpt: "))
        << verbose.err;
    // It plays: no disagreement.
    EXPECT_FALSE(contains(verbose.err, "disagreement")) << verbose.err;
}

TEST(BatchProbe, PlayableKeepsOnlyModulesThatLoad) {
    TempDir d;
    const std::string good = fixtures::itModule("GOOD");
    d.write("a.bin", fixtures::filler(100) + good + fixtures::filler(100, 3) + brokenXm());
    const auto r =
        glint({"rip", "--playable", "--json", "-v", "-o", "out", "a.bin"}, d.path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1U) << r.out;
    EXPECT_EQ(lines[0]["kind"], "IT");
    EXPECT_EQ(lines[0]["plays"], true);
    EXPECT_EQ(testing_support::readFile(d.file(lines[0]["output"].get<std::string>())), good);
    const std::uint64_t xmAt = 100 + good.size() + 100;
    char at[16];
    std::snprintf(at, sizeof at, "%08llX", static_cast<unsigned long long>(xmAt));
    EXPECT_TRUE(
        contains(r.err, std::string("a.bin: ") + at + " XM not kept: libopenmpt does not load it"))
        << r.err;
    EXPECT_TRUE(contains(r.err, "1 module, 1 saved, 1 of those saved play")) << r.err;
    EXPECT_TRUE(contains(r.err, "1 not playable")) << r.err;
    std::size_t outputs = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(d.path() / "out")) ++outputs;
    EXPECT_EQ(outputs, 1U);
    // An implausible hit is never loaded: it cannot be kept as one that plays.
    EXPECT_EQ(glint({"list", "--playable", "--all", "a.bin"}, d.path().string()).status, 2);
}

// Probes are made by every worker, while the library's first set-up holds some of them: whatever
// the number of workers, the same modules are kept, in input order, with the notes in their places.
TEST(BatchProbe, WhatPlaysAndTheNotesAreTheSameWhateverTheWorkers) {
    TempDir d;
    constexpr int kFiles = 40;
    for (int i = 0; i < kFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02d.bin", i);
        d.write(name, fixtures::itModule("IT " + std::to_string(i)) + fixtures::filler(100, 3) +
                          brokenXm());
    }
    const auto one =
        glint({"list", "--playable", "--json", "-v", "-j", "1", "."}, d.path().string());
    ASSERT_EQ(one.status, 0) << one.err;
    const auto lines = jsonLines(one.out);
    ASSERT_EQ(lines.size(), std::size_t{kFiles}) << one.out;
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(lines[i]["title"], "IT " + std::to_string(i));
        EXPECT_EQ(lines[i]["plays"], true);
    }
    std::size_t notes = 0;
    for (const std::string& line : linesOf(one.err))
        if (contains(line, "XM not kept: libopenmpt does not load it")) {
            char name[16];
            std::snprintf(name, sizeof name, "f%02zu.bin", notes++);
            EXPECT_TRUE(contains(line, name)) << line;
        }
    EXPECT_EQ(notes, std::size_t{kFiles}) << one.err;
    for (const char* jobs : {"2", "6"}) {
        const auto many =
            glint({"list", "--playable", "--json", "-v", "-j", jobs, "."}, d.path().string());
        EXPECT_EQ(many.out, one.out) << jobs;
        EXPECT_EQ(many.err, one.err) << jobs;
    }
}

TEST(BatchProbe, TheTableGainsADurationColumnAndTheSummaryCountsWhatPlays) {
    TempDir d;
    d.write("a.bin", fixtures::s3mModule("PLAYS") + fixtures::filler(64) + broken669());
    const auto r = glint({"list", "--probe", "a.bin"}, d.path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = linesOf(r.out);
    ASSERT_EQ(rows.size(), 3U) << r.out;
    EXPECT_EQ(rows[0].rfind("OFFSET   KIND     LENGTH VERDICT     DURATION TITLE", 0), 0U)
        << rows[0];
    // The duration in minutes and seconds, rounded, its column ending one blank before the title.
    const auto json =
        jsonLines(glint({"list", "--probe", "--json", "a.bin"}, d.path().string()).out);
    ASSERT_EQ(json.size(), 2U);
    const auto seconds = std::lround(json[0]["duration"].get<double>());
    char shown[16];
    std::snprintf(shown, sizeof shown, "%8s PLAYS",
                  (std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") +
                   std::to_string(seconds % 60))
                      .c_str());
    const std::size_t title = rows[0].find("TITLE");
    EXPECT_EQ(rows[1].substr(title - 9, 9 + 5), shown) << rows[1];
    EXPECT_EQ(rows[2].substr(title - 9, 9), "   fails ") << rows[2];
    EXPECT_TRUE(contains(r.err, "2 modules, 1 play")) << r.err;
    // Without --probe the table and summary are as they always were.
    const auto plain = glint({"list", "a.bin"}, d.path().string());
    EXPECT_FALSE(contains(plain.out, "DURATION")) << plain.out;
    EXPECT_TRUE(contains(plain.err, "2 modules\n")) << plain.err;
}

TEST(BatchProbe, AModuleOverTheLimitIsNotProbedAndSaysSo) {
    TempDir d;
    // An IT whose one sample is 257 MiB long (at 358, its pointer), almost all of it a hole.
    std::string it = fixtures::itModule("HUGE");
    constexpr std::uint32_t kSampleLength = 257U << 20;
    for (int i = 0; i < 4; ++i) it[250 + i] = static_cast<char>(kSampleLength >> (8 * i));
    const std::string path = d.write("big.bin", it);
    ASSERT_EQ(::truncate(path.c_str(), off_t{358} + kSampleLength), 0);
    const auto r = glint({"list", "--probe", "--json", "big.bin"}, d.path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1U) << r.out;
    EXPECT_EQ(lines[0]["length"], 358 + kSampleLength);
    EXPECT_TRUE(lines[0]["plays"].is_null()) << lines[0];
    EXPECT_TRUE(contains(r.err,
                         "big.bin: 00000000 IT not probed: 269484390 bytes, over the "
                         "256 MiB limit"))
        << r.err;
    EXPECT_TRUE(contains(r.err, "1 module, 0 play")) << r.err;
    const auto table = glint({"list", "--probe", "-q", "big.bin"}, d.path().string());
    EXPECT_TRUE(contains(table.out, " too big ")) << table.out;
}

// A file that is no library where the dynamic loader looks first for libopenmpt: only a run that
// probes needs it, and that run says so and ends before it scans or makes anything.
TEST(BatchProbe, WithoutTheLibraryOnlyARunThatProbesFails) {
    TempDir d;
    fs::create_directory(d.path() / "lib");
    d.write("lib/libopenmpt.so.0", "not a library\n");
    d.write("a.bin", fixtures::filler(64) + fixtures::s3mModule("FOUND"));
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"/usr/bin/env", "LD_LIBRARY_PATH=" + (d.path() / "lib").string(),
                                   GLINT_BINARY});
        return testing_support::runCommand({args, {}, d.path().string()});
    };
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"list", "--probe", "a.bin"},
                                               {"list", "--playable", "-v", "a.bin"},
                                               {"rip", "--probe", "-o", "probed", "a.bin"}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const auto r = run(args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "glintharbor: --probe needs libopenmpt, which cannot be loaded: " +
                             (d.path() / "lib" / "libopenmpt.so.0").string() +
                             ": file too short\n");
        EXPECT_FALSE(contains(r.out, "FOUND")) << r.out;
    }
    EXPECT_FALSE(fs::exists(d.path() / "probed"));
    // With --json the error is also a record, as any error of a run.
    const auto json = jsonLines(run({"list", "--probe", "--json", "a.bin"}).out);
    ASSERT_EQ(json.size(), 1U);
    EXPECT_TRUE(json[0]["input"].is_null()) << json[0];
    EXPECT_TRUE(contains(json[0]["error"].get<std::string>(), "--probe needs libopenmpt"));
    // Every other run, verbose too, finds the module as ever.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"list", "a.bin"}, {"list", "-v", "--json", "a.bin"}, {"rip", "-o", "out", "a.bin"}}) {
        SCOPED_TRACE(args[1]);
        const auto r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(contains(r.err, "libopenmpt")) << r.err;
    }
    EXPECT_TRUE(contains(run({"list", "a.bin"}).out, "FOUND"));
    EXPECT_EQ(testing_support::readFile(d.file("out/a.bin_00000040.s3m")),
              fixtures::s3mModule("FOUND"));
}

TEST(BatchProbe, DurationsShowRoundedToTheSecondWithHoursWhenThereAreAny) {
    const std::vector<std::pair<double, std::string>> cases = {
        {0.0, "0:00"},       {0.49, "0:00"},          {0.5, "0:01"},     {59.5, "1:00"},
        {61.44, "1:01"},     {599.6, "10:00"},        {3599.4, "59:59"}, {3599.5, "1:00:00"},
        {3725.0, "1:02:05"}, {360000.0, "100:00:00"}, {-1.0, "?"},       {NAN, "?"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(cli::durationText(seconds), text) << seconds;
}

// openmpt123's Duration line, "mm:ss.fff" (hours in front when there are any), in seconds, and
// the resolution it is printed at.
std::pair<double, double> printedDuration(const std::string& text) {
    double seconds = 0;
    std::size_t decimals = 0;
    std::string part;
    for (const char ch : text) {
        if (ch == ':') {
            seconds = seconds * 60 + std::stod(part);
            part.clear();
        } else {
            part += ch;
        }
    }
    seconds = seconds * 60 + std::stod(part);
    if (const auto dot = part.find('.'); dot != std::string::npos) decimals = part.size() - dot - 1;
    return {seconds, std::pow(10.0, -static_cast<double>(decimals))};
}

// openmpt123 --info's "Label...: value" lines.
std::map<std::string, std::string> openmptInfo(const std::string& file) {
    std::map<std::string, std::string> fields;
    const auto r = testing_support::runCommand(
        {{"/bin/sh", "-c", "exec openmpt123 --info -- \"$1\"", "sh", file}, {}, {}});
    for (const std::string& line : linesOf(r.out)) {
        const auto colon = line.find(": ");
        if (colon == std::string::npos) continue;
        std::string label = line.substr(0, colon);
        while (!label.empty() && label.back() == '.') label.pop_back();
        fields[label] = line.substr(colon + 2);
    }
    return fields;
}

TEST(BatchProbe, GameDataModulesPlayAsLongAsOpenmpt123Says) {
    const fs::path games = "/usr/share/games";
    if (!fs::is_directory(games)) GTEST_SKIP() << "no game data packages installed";
    if (testing_support::runCommand({{"/bin/sh", "-c", "command -v openmpt123"}, {}, {}}).status !=
        0)
        GTEST_SKIP() << "openmpt123 is not installed";
    const auto r = glint({"list", "--probe", "--json", "-q", games.string()}, "/");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::size_t compared = 0;
    for (const json& l : jsonLines(r.out)) {
        const std::string input = l["input"];
        SCOPED_TRACE(l.dump());
        EXPECT_EQ(l["plays"], true);
        // Only a module that is the whole file is what openmpt123 reads.
        if (l["offset"] != 0 || l["length"] != fs::file_size(input) || !l["duplicate_of"].is_null())
            continue;
        const auto info = openmptInfo(input);
        ASSERT_EQ(info.count("Duration"), 1U);
        const auto [duration, resolution] = printedDuration(info.at("Duration"));
        EXPECT_NEAR(l["duration"].get<double>(), duration, resolution) << info.at("Duration");
        EXPECT_EQ(std::to_string(l["channels"].get<int>()), info.at("Channels"));
        EXPECT_EQ(std::to_string(l["patterns"].get<int>()), info.at("Patterns"));
        EXPECT_EQ(std::to_string(l["samples"].get<int>()), info.at("Samples"));
        EXPECT_EQ(std::to_string(l["instruments"].get<int>()), info.at("Instruments"));
        EXPECT_EQ(l["tracker"], info.at("Tracker"));
        ++compared;
    }
    if (compared == 0) GTEST_SKIP() << "no module files under " << games;
}

TEST(BatchProbe, HostileDataFromTheFuzzCorporaIsOnlyEverAResult) {
    const fs::path corpora = fs::path(GLINT_GOLDEN_DIR) / ".." / ".." / "fuzz" / "corpus";
    ASSERT_TRUE(fs::is_directory(corpora)) << corpora;
    // Every hit kept, broken or not, and every module loaded: the status says every input was
    // read, and the library never speaks on stderr.
    const auto r = glint({"list", "--probe", "--all", "--json", "-q", corpora.string()}, "/");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::size_t loaded = 0, refused = 0;
    for (const json& l : jsonLines(r.out)) {
        if (l["verdict"] == "implausible") {
            EXPECT_TRUE(l["plays"].is_null()) << l;
            continue;
        }
        ++(l["plays"].get<bool>() ? loaded : refused);
    }
    EXPECT_GT(loaded, 0U);
    EXPECT_GT(refused, 0U);
    // With -v the library's log and the disagreements are the program's own lines.
    const auto v = glint({"list", "--probe", "-v", corpora.string()}, "/");
    EXPECT_EQ(v.status, 0) << v.err;
    for (const std::string& line : linesOf(v.err))
        EXPECT_EQ(line.rfind("glintharbor: ", 0), 0U) << line;
}

}  // namespace
