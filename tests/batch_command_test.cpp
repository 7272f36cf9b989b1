// The batch command as a user runs it: the real binary on directories of files with modules
// planted in junk, its standard output parsed (JSON Lines by a JSON parser), the files it wrote
// compared byte for byte, and its exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "cli/json.hpp"
#include "formats/mod_tags.hpp"
#include "support/deep_tree.hpp"
#include "support/extra_module_fixtures.hpp"
#include "support/module_fixtures.hpp"
#include "support/run_command.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::CommandResult;
using testing_support::readFile;
using testing_support::TempDir;
namespace json_text = cli::json;

CommandResult glint(std::vector<std::string> args, const std::string& cwd,
                    const std::string& input = {}, bool asNobody = false) {
    args.insert(args.begin(), GLINT_BINARY);
    return testing_support::runCommand({args, input, cwd, asNobody});
}

std::vector<json> jsonLines(const std::string& out) {
    std::vector<json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
}

std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) names.insert(fs::relative(e.path(), dir).string());
    return names;
}

std::string hexOffset(std::int64_t offset) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%08llX", static_cast<unsigned long long>(offset));
    return buf;
}

// A game's data: one archive with five kinds in junk, another file with one more, and junk.
struct Collection {
    TempDir dir;
    fixtures::Container archive;
    fixtures::Container level;

    Collection() {
        archive = fixtures::embed({{"MOD", fixtures::modModule("Title Tune")},
                                   {"S3M", fixtures::s3mModule("Battle")},
                                   {"669", fixtures::module669("Composer")},
                                   {"XM", fixtures::xmModule("Ending")},
                                   {"IT", fixtures::itModule("Credits")}});
        level = fixtures::embed({{"IT", fixtures::itModule("Level One")}}, 4096);
        fs::create_directories(dir.path() / "game" / "data");
        dir.write("game/MUSIC.DAT", archive.bytes);
        dir.write("game/data/LEVEL1.BIN", level.bytes);
        dir.write("game/data/README.TXT", "if the game does not start, see the manual\n");
    }
};

TEST(BatchCommand, RipSavesEveryPlantedModuleAtItsExactLength) {
    Collection c;
    const auto r = glint({"rip", "-o", "out", "game"}, c.dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> expected;
    for (const auto& [container, name] :
         {std::pair{&c.archive, "MUSIC.DAT"}, std::pair{&c.level, "LEVEL1.BIN"}}) {
        for (const auto& m : container->modules) {
            std::string ext = m.kind;
            for (char& ch : ext) ch = static_cast<char>(std::tolower(ch));
            const std::string out = std::string(name) + "_" + hexOffset(m.start) + "." + ext;
            expected.insert(out);
            EXPECT_EQ(readFile(c.dir.file("out/" + out)), container->bytes.substr(m.start, m.size))
                << out;
        }
    }
    EXPECT_EQ(filesIn(c.dir.path() / "out"), expected);
    EXPECT_NE(r.err.find("3 files"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("6 modules"), std::string::npos) << r.err;
}

TEST(BatchCommand, JsonLinesDescribeEachModule) {
    Collection c;
    const auto r = glint({"list", "--json", "game"}, c.dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 6U) << r.out;
    const std::set<std::string> keys = {
        "input", "offset", "length", "end", "kind", "inner_kind", "container", "signature", "title",
        "verdict", "length_bound", "reason", "output", "sha256", "duplicate_of",
        // What libopenmpt said, null without --probe.
        "plays", "duration", "channels", "patterns", "samples", "instruments", "tracker", "type"};
    for (const auto& line : lines) {
        std::set<std::string> got;
        for (const auto& [k, v] : line.items()) got.insert(k);
        EXPECT_EQ(got, keys) << line;
        EXPECT_EQ(line["end"],
                  line["offset"].get<std::uint64_t>() + line["length"].get<std::uint64_t>());
        EXPECT_TRUE(line["container"].is_null());
        EXPECT_EQ(line["length_bound"], "known");
        EXPECT_EQ(line["verdict"], "exact") << line;
        EXPECT_EQ(line["reason"], "") << line;
        EXPECT_TRUE(line["output"].is_null());
        EXPECT_TRUE(line["duplicate_of"].is_null());
        EXPECT_EQ(line["sha256"].get<std::string>().size(), 64U);
        for (const char* key : {"plays", "duration", "channels", "patterns", "samples",
                                "instruments", "tracker", "type"})
            EXPECT_TRUE(line[key].is_null()) << key << ": " << line;
    }
    // Input order, then offset order; the walk is in name order.
    for (std::size_t i = 0; i < c.archive.modules.size(); ++i) {
        const auto& m = c.archive.modules[i];
        EXPECT_EQ(lines[i]["input"], "game/MUSIC.DAT");
        EXPECT_EQ(lines[i]["offset"], m.start);
        EXPECT_EQ(lines[i]["length"], m.size);
        EXPECT_EQ(lines[i]["kind"], m.kind);
    }
    EXPECT_EQ(lines[0]["title"], "Title Tune");
    EXPECT_EQ(lines[0]["signature"], "M.K.");
    EXPECT_EQ(lines[3]["signature"], "Extended Module: ");
    EXPECT_EQ(lines[5]["input"], "game/data/LEVEL1.BIN");
    EXPECT_EQ(lines[5]["title"], "Level One");
    EXPECT_EQ(lines[5]["offset"], c.level.modules[0].start);
}

TEST(BatchCommand, AModuleOfEachModTagIsListedExactInJunk) {
    std::vector<std::pair<std::string, std::string>> modules;
    modules.reserve(std::size(formats::kModTags));
    for (const formats::ModTag& row : formats::kModTags)
        modules.emplace_back("MOD", fixtures::modModule("TAG " + std::string(row.tag), row.tag));
    const fixtures::Container junk = fixtures::embed(modules);
    TempDir d;
    d.write("tags.bin", junk.bytes);
    const auto r = glint({"list", "--json", "tags.bin"}, d.path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), formats::kModTags.size()) << r.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string tag(formats::kModTags[i].tag);
        EXPECT_EQ(lines[i]["kind"], "MOD") << tag;
        EXPECT_EQ(lines[i]["signature"], tag);
        EXPECT_EQ(lines[i]["verdict"], "exact") << tag << ": " << lines[i];
        EXPECT_EQ(lines[i]["offset"], junk.modules[i].start) << tag;
        EXPECT_EQ(lines[i]["length"], junk.modules[i].size) << tag;
        EXPECT_EQ(lines[i]["title"], "TAG " + tag);
    }
}

TEST(BatchCommand, TruncatedModuleIsSavedToTheInputsEndAndMarked) {
    TempDir d;
    const std::string mod = fixtures::modModule("Cut Short");
    const std::string junk = fixtures::filler(3000);
    d.write("cut.bin", junk + mod.substr(0, mod.size() - 400));
    const auto r = glint({"rip", "--json", "-o", "out", "cut.bin"}, d.path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0]["verdict"], "truncated");
    EXPECT_NE(lines[0]["reason"].get<std::string>(), "");
    EXPECT_EQ(lines[0]["length"], mod.size() - 400);
    EXPECT_EQ(lines[0]["output"], "out/cut.bin_00000BB8.mod");
    EXPECT_EQ(readFile(d.file("out/cut.bin_00000BB8.mod")), mod.substr(0, mod.size() - 400));
}

TEST(BatchCommand, IdenticalModulesAreSavedOnceAndListedAsDuplicates) {
    TempDir d;
    const std::string s3m = fixtures::s3mModule("Same Song");
    d.write("a.dat", fixtures::filler(100) + s3m);
    d.write("b.dat", fixtures::filler(900, 7) + s3m + fixtures::filler(50) + s3m);
    const auto r = glint({"rip", "--json", "-o", "out", "a.dat", "b.dat"}, d.path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0]["output"], "out/a.dat_00000064.s3m");
    for (const std::size_t i : {1U, 2U}) {
        EXPECT_EQ(lines[i]["input"], "b.dat");
        EXPECT_TRUE(lines[i]["output"].is_null());
        EXPECT_EQ(lines[i]["duplicate_of"], json({{"offset", 100}, {"input", "a.dat"}}));
        EXPECT_EQ(lines[i]["sha256"], lines[0]["sha256"]);
    }
    EXPECT_EQ(filesIn(d.path() / "out"), std::set<std::string>{"a.dat_00000064.s3m"});
    EXPECT_NE(r.err.find("2 duplicates"), std::string::npos) << r.err;
}

TEST(BatchCommand, HitsInsideAnAcceptedModuleAreNotModulesOfTheirOwn) {
    TempDir d;
    // A MOD whose sample data happens to hold "SCRM" at the place an S3M header has it.
    std::string mod = fixtures::modModule("Host Song");
    const std::size_t sampleAt = mod.size() - 1000;
    mod.replace(sampleAt + 44, 4, "SCRM");
    d.write("x.bin", fixtures::filler(500) + mod + fixtures::filler(500));
    const auto r = glint({"list", "--all", "--json", "x.bin"}, d.path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1U) << r.out;
    EXPECT_EQ(lines[0]["kind"], "MOD");
    EXPECT_EQ(lines[0]["length"], mod.size());
    // "SCRM" there is a hit of S3M (at 44 of its header) and of STX (at 60).
    EXPECT_NE(r.err.find("2 hits inside modules"), std::string::npos) << r.err;
}

TEST(BatchCommand, ImplausibleHitsAreDroppedUnlessAllIsAsked) {
    TempDir d;
    d.write("text.txt", "if this were a module, if it were, it would say so\n");
    const auto plain = glint({"list", "--json", "text.txt"}, d.path().string());
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "");
    EXPECT_NE(plain.err.find("2 implausible hits dropped"), std::string::npos) << plain.err;
    const auto all = glint({"list", "--json", "--all", "text.txt"}, d.path().string());
    const auto lines = jsonLines(all.out);
    ASSERT_EQ(lines.size(), 2U) << all.out;
    for (const auto& line : lines) {
        EXPECT_EQ(line["verdict"], "implausible");
        EXPECT_NE(line["reason"].get<std::string>(), "");
        // Nothing of an implausible hit was examined: no digest, so no duplicate either.
        EXPECT_TRUE(line["sha256"].is_null());
        EXPECT_TRUE(line["duplicate_of"].is_null());
        EXPECT_EQ(line["length"], 0);
    }
    const auto rip = glint({"rip", "--json", "--all", "-o", "out", "text.txt"}, d.path().string());
    EXPECT_EQ(rip.status, 0) << rip.err;
    EXPECT_EQ(jsonLines(rip.out).size(), 2U);
    EXPECT_TRUE(filesIn(d.path() / "out").empty());
}

// A second run over the same inputs (after an interruption, or for new inputs) finds the
// modules of the first already saved: said so, status 0. A different file at a name is still
// a conflict.
TEST(BatchCommand, ARunAgainFindsItsModulesAlreadySaved) {
    Collection c;
    const auto first = glint({"rip", "--json", "-o", "out", "game"}, c.dir.path());
    ASSERT_EQ(first.status, 0) << first.err;
    for (const auto& line : jsonLines(first.out)) EXPECT_EQ(line.at("already_saved"), false);
    const auto saved = filesIn(c.dir.path() / "out");
    const std::string victim = *saved.begin();
    c.dir.write("out/" + victim, "changed by hand");
    const auto again = glint({"rip", "--json", "-o", "out", "game"}, c.dir.path());
    EXPECT_EQ(again.status, 1) << again.err;
    EXPECT_NE(again.err.find(victim + ": File exists"), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("0 saved, 5 already saved"), std::string::npos) << again.err;
    std::size_t already = 0, errors = 0;
    for (const auto& line : jsonLines(again.out)) {
        if (line.contains("error")) {
            ++errors;
            EXPECT_NE(line["error"].get<std::string>().find(victim + ": File exists"),
                      std::string::npos);
        } else {
            already += line.at("already_saved").get<bool>() ? 1 : 0;
        }
    }
    EXPECT_EQ(already, saved.size() - 1);
    EXPECT_EQ(errors, 1U);
    EXPECT_EQ(filesIn(c.dir.path() / "out"), saved);
    EXPECT_EQ(readFile(c.dir.file("out/" + victim)), "changed by hand");

    fs::remove(c.dir.path() / "out" / victim);
    const auto table = glint({"rip", "-o", "out", "game"}, c.dir.path());
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("(already saved)"), std::string::npos) << table.out;
    EXPECT_NE(table.err.find("1 saved, 5 already saved"), std::string::npos) << table.err;
}

// -v tells every hit that is not kept and why; -q leaves only errors on standard error.
TEST(BatchCommand, VerboseTellsEveryHitNotKeptAndQuietOnlyErrors) {
    TempDir d;
    // A MOD whose sample data holds the start of an S3M header, the same MOD again, and a line
    // of text with a 669 signature in it.
    std::string mod = fixtures::modModule("Host Song");
    mod.replace(mod.size() - 1000, 200, fixtures::s3mModule("Inner").substr(0, 200));
    d.write("a.bin", fixtures::filler(500) + mod + fixtures::filler(500) + mod +
                         "if this were a module it would say so");
    const std::size_t second = 500 + mod.size() + 500;
    const auto verbose = glint({"rip", "-v", "-o", "out", "a.bin"}, d.path().string());
    ASSERT_EQ(verbose.status, 0) << verbose.err;
    for (const std::string& expected :
         {"a.bin: " + hexOffset(500 + mod.size() - 1000) + " S3M not kept: inside the module at " +
              hexOffset(500),
          "a.bin: " + hexOffset(second) + " MOD not saved: the same bytes as a.bin at " +
              hexOffset(500),
          "a.bin: " + hexOffset(second + mod.size()) + " 669 not kept: implausible ("})
        EXPECT_NE(verbose.err.find("glintharbor: " + expected), std::string::npos)
            << expected << "\n"
            << verbose.err;
    const auto plain = glint({"list", "a.bin"}, d.path().string());
    EXPECT_EQ(plain.err.find("not kept"), std::string::npos) << plain.err;

    const auto quiet = glint({"list", "-q", "a.bin", "missing.bin"}, d.path().string());
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.err, "glintharbor: missing.bin: No such file or directory\n");
    EXPECT_EQ(quiet.out, plain.out);
    EXPECT_EQ(glint({"list", "-q", "-v", "a.bin"}, d.path().string()).status, 2);
}

// Notes on stderr are gathered while it is no terminal, and still come between the rows where
// they belong when both streams go to one file.
TEST(BatchCommand, NotesAndRowsSharingOneFileKeepTheirOrder) {
    TempDir d;
    const std::string mod = fixtures::modModule("First");
    const std::string s3m = fixtures::s3mModule("Second");
    const std::string text = "if this were a module it would say so";
    d.write("a.bin", fixtures::filler(300) + mod + text + fixtures::filler(300) + s3m + text);
    const std::string command = std::string(GLINT_BINARY) + " list -v a.bin >both.txt 2>&1";
    ASSERT_EQ(
        testing_support::runCommand({{"/bin/sh", "-c", command}, {}, d.path().string()}).status, 0);
    std::vector<std::string> lines;
    std::istringstream in(testing_support::readFile(d.file("both.txt")));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const auto at = [&](const std::string& part) {
        const auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos;
        });
        EXPECT_NE(it, lines.end()) << part;
        return it - lines.begin();
    };
    const auto first = at(" First"), second = at(" Second"), summary = at("glintharbor: 1 file");
    const auto note1 = at(hexOffset(300 + mod.size()) + " 669 not kept");
    const auto note2 =
        at(hexOffset(300 + mod.size() + text.size() + 300 + s3m.size()) + " 669 not kept");
    EXPECT_LT(first, note1);
    EXPECT_LT(note1, second);
    EXPECT_LT(second, note2);
    EXPECT_LT(note2, summary);
}

// A dry run shows the names rip would write, and writes nothing.
TEST(BatchCommand, ADryRunShowsTheNamesRipWouldWrite) {
    Collection c;
    const auto rip = glint({"rip", "--json", "-o", "out", "--name", "{kind}/{title}.{ext}", "game"},
                           c.dir.path());
    ASSERT_EQ(rip.status, 0) << rip.err;
    std::vector<std::string> written;
    for (const auto& line : jsonLines(rip.out)) written.push_back(line["output"]);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"list", "-o", "dry"}, {"rip", "--dry-run", "-o", "dry"}}) {
        std::vector<std::string> full = args;
        for (const std::string a : {"--json", "--name", "{kind}/{title}.{ext}", "game"})
            full.push_back(a);
        const auto r = glint(full, c.dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> named;
        for (const auto& line : jsonLines(r.out)) {
            named.push_back(line["output"]);
            EXPECT_EQ(line.count("already_saved"), 0U);
        }
        ASSERT_EQ(named.size(), written.size());
        for (std::size_t i = 0; i < named.size(); ++i)
            EXPECT_EQ(named[i], "dry" + written[i].substr(3)) << args[0];
        EXPECT_FALSE(fs::exists(c.dir.path() / "dry"));
    }
    EXPECT_EQ(glint({"list", "--dry-run", "game"}, c.dir.path()).status, 2);
}

TEST(BatchCommand, KindsAndSizeLimitsNarrowTheResults) {
    Collection c;
    const auto kinds = glint({"list", "--json", "--kinds", "it,S3M", "game"}, c.dir.path());
    ASSERT_EQ(kinds.status, 0) << kinds.err;
    std::multiset<std::string> got;
    for (const auto& line : jsonLines(kinds.out)) got.insert(line["kind"]);
    EXPECT_EQ(got, (std::multiset<std::string>{"IT", "IT", "S3M"}));

    const std::int64_t s3mSize = c.archive.modules[1].size;
    const auto sized = glint({"list", "--json", "--min-size", std::to_string(s3mSize), "--max-size",
                              std::to_string(s3mSize), "game/MUSIC.DAT"},
                             c.dir.path());
    const auto lines = jsonLines(sized.out);
    ASSERT_EQ(lines.size(), 1U) << sized.out;
    EXPECT_EQ(lines[0]["kind"], "S3M");
}

TEST(BatchCommand, PathsFromStandardInputNulOrNewlineSeparated) {
    Collection c;
    const std::string nul = std::string("game/data/LEVEL1.BIN") + '\0' + "game/MUSIC.DAT" + '\0';
    const auto a = glint({"list", "--json", "-"}, c.dir.path(), nul);
    ASSERT_EQ(a.status, 0) << a.err;
    auto lines = jsonLines(a.out);
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_EQ(lines[0]["input"], "game/data/LEVEL1.BIN");
    EXPECT_EQ(lines[1]["input"], "game/MUSIC.DAT");

    // No PATH at all reads the list too; newline-separated, names may hold spaces.
    fs::rename(c.dir.path() / "game/MUSIC.DAT", c.dir.path() / "game/MUSIC 2.DAT");
    const auto b = glint({"list", "--json"}, c.dir.path(), "game/MUSIC 2.DAT\n");
    ASSERT_EQ(b.status, 0) << b.err;
    lines = jsonLines(b.out);
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_EQ(lines[0]["input"], "game/MUSIC 2.DAT");
}

TEST(BatchCommand, PathsTooLongOnStandardInputAreErrorsAndTheListGoesOn) {
    Collection c;
    // The same file by a path of any length: "game////...////MUSIC.DAT".
    const auto padded = [](std::size_t length) {
        return "game" + std::string(length - 13, '/') + "MUSIC.DAT";
    };
    const std::string huge(10 << 20, 'a');
    struct Case {
        const char* what;
        std::string list;
        int status;
        std::size_t modules;
        std::string message;  // empty: none
    };
    const std::vector<Case> cases = {
        {"a 10 MB line, then a path", huge + "\ngame/data/LEVEL1.BIN\n", 1, 1,
         "standard input, line 1: " + std::string(40, 'a') + "...: File name too long"},
        {"NUL-separated", huge + '\0' + "game/data/LEVEL1.BIN" + '\0', 1, 1,
         "standard input, entry 1: " + std::string(40, 'a') + "...: File name too long"},
        {"the last path, with no separator after it", "game/data/LEVEL1.BIN\n\n" + huge, 1, 1,
         "standard input, line 3: " + std::string(40, 'a') + "...: File name too long"},
        {"the longest path the system takes", padded(PATH_MAX - 1) + "\n", 0, 5, ""},
        {"one byte longer", padded(PATH_MAX) + "\ngame/data/LEVEL1.BIN", 1, 1,
         "standard input, line 1: game" + std::string(36, '/') + "...: File name too long"},
    };
    for (const Case& k : cases) {
        const auto r = glint({"list", "--json", "-"}, c.dir.path(), k.list);
        EXPECT_EQ(r.status, k.status) << k.what;
        std::size_t modules = 0, errors = 0;
        for (const auto& line : jsonLines(r.out)) ++(line.contains("error") ? errors : modules);
        EXPECT_EQ(modules, k.modules) << k.what;
        EXPECT_EQ(errors, k.message.empty() ? 0U : 1U) << k.what;
        // Only the start of a path too long is shown.
        EXPECT_LT(r.err.size(), 1000U) << k.what;
        if (!k.message.empty()) {
            EXPECT_NE(r.err.find("glintharbor: " + k.message + "\n"), std::string::npos)
                << k.what << "\n"
                << r.err.substr(0, 1000);
        }
    }
}

// Standard input a terminal: without a PATH the run would wait for paths typed there, so it is
// a usage error that says how to give them; "-" still reads the terminal, and a PATH ignores it.
TEST(BatchCommand, NoPathWithATerminalOnStandardInputIsAUsageError) {
    TempDir d;
    d.write("a.bin", fixtures::filler(30) + fixtures::modModule("Typed"));
    struct Case {
        std::vector<std::string> args;
        std::string typed;  // at the terminal, then Ctrl+D
        int status;
        std::string out;  // a part of standard output
    };
    for (const Case& c : std::vector<Case>{{{"list"}, "", 2, ""},
                                           {{"list", "-j", "1"}, "a.bin\n", 2, ""},
                                           {{"rip", "-o", "out"}, "a.bin\n", 2, ""},
                                           {{"list", "-"}, "a.bin\n", 0, "\"title\":\"Typed\""},
                                           {{"list", "a.bin"}, "", 0, "\"title\":\"Typed\""}}) {
        std::vector<std::string> args = {GLINT_BINARY, c.args[0], "--json"};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        testing_support::ChildCommand command{args, c.typed, d.path().string()};
        command.inputTerminal = true;
        const auto r = testing_support::runCommand(command);
        const std::string name = c.args.back();
        EXPECT_EQ(r.status, c.status) << name << "\n" << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << name << "\n" << r.out;
        if (c.status == 2) {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err,
                      "glintharbor: no PATH given: name files or directories, or pipe a "
                      "list of paths in (find DIR | glintharbor " +
                          c.args[0] + " -)\nTry 'glintharbor --help' for more information.\n")
                << name;
        }
    }
    EXPECT_FALSE(fs::exists(d.path() / "out"));
}

TEST(BatchCommand, SymlinksInsideTreesAreNotFollowedAndSpecialFilesAreSkipped) {
    Collection c;
    fs::create_symlink(c.dir.file("game/MUSIC.DAT"), c.dir.path() / "game/data/link.dat");
    ASSERT_EQ(::mkfifo(c.dir.file("game/data/pipe").c_str(), 0644), 0);
    const auto r = glint({"list", "--json", "game"}, c.dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(jsonLines(r.out).size(), 6U);
    EXPECT_NE(r.err.find("game/data/pipe: not a regular file, skipped"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("link.dat"), std::string::npos) << r.err;
}

// 60 levels of 80-byte names: the bottom is some 4,900 bytes of path down.
TEST(BatchCommand, TreesDeeperThanThePathLimitAreWalkedToTheBottom) {
    TempDir d;
    const testing_support::DeepChain chain(d.path().string(), "deep", 60, std::string(80, 'd'));
    ASSERT_GT(chain.path(60).size(), static_cast<std::size_t>(PATH_MAX));
    const std::string deep = fixtures::modModule("Deep Down");
    const std::string near = fixtures::s3mModule("Near The Top");
    chain.write(60, "bottom.bin", fixtures::filler(100) + deep);
    chain.write(1, "zz.bin", near);  // after level 2 in name order: found on the way back up

    const auto list = glint({"list", "--json", "deep"}, d.path());
    ASSERT_EQ(list.status, 0) << list.err.substr(0, 1000);
    const auto lines = jsonLines(list.out);
    ASSERT_EQ(lines.size(), 2U) << list.out;
    EXPECT_EQ(lines[0]["input"], chain.path(60) + "/bottom.bin");
    EXPECT_EQ(lines[0]["kind"], "MOD");
    EXPECT_EQ(lines[0]["offset"], 100);
    EXPECT_EQ(lines[1]["input"], chain.path(1) + "/zz.bin");

    const auto rip = glint({"rip", "-o", "out", "deep"}, d.path());
    ASSERT_EQ(rip.status, 0) << rip.err.substr(0, 1000);
    EXPECT_EQ(filesIn(d.path() / "out"),
              (std::set<std::string>{"bottom.bin_00000064.mod", "zz.bin_00000000.s3m"}));
    EXPECT_EQ(readFile(d.file("out/bottom.bin_00000064.mod")), deep);
    EXPECT_EQ(readFile(d.file("out/zz.bin_00000000.s3m")), near);
}

// A directory mounted inside itself: walked once, the mount inside skipped. The mount is made in
// a mount namespace of the run's own, so nothing outlives it.
TEST(BatchCommand, ADirectoryMountedInsideItselfIsWalkedOnce) {
    TempDir d;
    fs::create_directories(d.path() / "loop/a/b");
    d.write("loop/x.bin", fixtures::filler(10) + fixtures::modModule("Once"));
    const auto r = testing_support::runCommand(
        {{"/usr/bin/unshare", "-m", "sh", "-c",
          "mount --bind loop loop/a/b 2>/dev/null || exit 77; exec \"$0\" list --json loop",
          GLINT_BINARY},
         {},
         d.path().string()});
    if (r.status == 77 || r.status == 127) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 1000);
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1U) << r.out.substr(0, 1000);
    EXPECT_EQ(lines[0]["input"], "loop/x.bin");
    EXPECT_NE(r.err.find("glintharbor: loop/a/b: a directory the walk is already in, skipped\n"),
              std::string::npos)
        << r.err.substr(0, 1000);
}

// File names in messages cannot colour the terminal, move its cursor or forge a line of their
// own: control characters and bytes that are not UTF-8 show as '?'.
TEST(BatchCommand, MessagesShowNamesWithoutControlCharacters) {
    TempDir d;
    struct Case {
        std::string name;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"\x1b[31mred\x1b[0m", "?[31mred?[0m"},
        {"two\nglintharbor: forged", "two?glintharbor: forged"},
        {"bell\a tab\t del\x7f", "bell? tab? del?"},
        {"csi\xc2\x9b"
         "2J",
         "csi?2J"},  // U+009B, a C1 control
        {"bad\xff\xfe utf8", "bad?? utf8"},
        {"cut\xe2\x82", "cut??"},
        {"caf\xc3\xa9 \xe2\x99\xab", "caf\xc3\xa9 \xe2\x99\xab"},  // UTF-8 stays
    };
    fs::create_directory(d.path() / "in");
    std::vector<std::string> args = {"list"};
    for (const Case& c : cases) {
        ASSERT_EQ(::mkfifo(d.file("in/" + c.name).c_str(), 0644), 0) << c.shown;
        args.push_back("missing " + c.name);
    }
    args.push_back("in");
    const auto r = glint(args, d.path());
    EXPECT_EQ(r.status, 1);
    for (const Case& c : cases) {
        EXPECT_NE(r.err.find("glintharbor: missing " + c.shown + ": No such file or directory\n"),
                  std::string::npos)
            << c.shown << "\n"
            << r.err;
        EXPECT_NE(r.err.find("glintharbor: in/" + c.shown + ": not a regular file, skipped\n"),
                  std::string::npos)
            << c.shown << "\n"
            << r.err;
    }
    // A usage error quotes the argument.
    const auto usage = glint({"list", "--\x1b]0;title\a"}, d.path());
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("glintharbor: unknown option '--?]0;title?'\n"), std::string::npos)
        << usage.err;
    for (const std::string& err : {r.err, usage.err}) {
        EXPECT_TRUE(json_text::validUtf8(err)) << err;
        EXPECT_EQ(err.find_first_of(std::string("\x1b\a\t\x7f", 4)), std::string::npos) << err;
        EXPECT_EQ(err.find("\xc2\x9b"), std::string::npos) << err;
        EXPECT_EQ(err.find("\nglintharbor: forged"), std::string::npos) << err;
    }
}

TEST(BatchCommand, UnreadableInputIsNamedAndTheRunGoesOn) {
    Collection c;
    fs::permissions(c.dir.path(), fs::perms::all);
    for (const auto& e : fs::recursive_directory_iterator(c.dir.path()))
        fs::permissions(e.path(), e.is_directory() ? fs::perms::all
                                                   : fs::perms::owner_read | fs::perms::group_read |
                                                         fs::perms::others_read);
    fs::permissions(c.dir.path() / "game/MUSIC.DAT", fs::perms::none);
    const auto r = glint({"list", "--json", "game", "missing.dat"}, c.dir.path(), {}, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("game/MUSIC.DAT: Permission denied"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("missing.dat: No such file or directory"), std::string::npos) << r.err;
    // The errors are records too, each in its place among the inputs.
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0]["input"], "game/MUSIC.DAT");
    EXPECT_EQ(lines[0]["error"], "game/MUSIC.DAT: Permission denied");
    EXPECT_EQ(lines[1]["input"], "game/data/LEVEL1.BIN");
    EXPECT_EQ(lines[1]["kind"], "IT");
    EXPECT_TRUE(lines[2]["input"].is_null());
    EXPECT_EQ(lines[2]["error"], "missing.dat: No such file or directory");
    EXPECT_NE(r.err.find("2 errors"), std::string::npos) << r.err;
}

TEST(BatchCommand, OutputDirectoryThatIsNoDirectoryIsOneErrorBeforeTheScan) {
    Collection c;
    // A regular file where the output directory should be: no user can write into it.
    c.dir.write("out", "not a directory");
    const auto r = glint({"rip", "--json", "-o", "out", "game"}, c.dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "glintharbor: out: Not a directory\n");
    EXPECT_EQ(r.out, "{\"input\":null,\"error\":\"out: Not a directory\"}\n");
    EXPECT_EQ(readFile(c.dir.file("out")), "not a directory");
}

TEST(BatchCommand, ReadOnlyOutputDirectoryFailsAndLeavesNothing) {
    Collection c;
    fs::permissions(c.dir.path(), fs::perms::all);
    fs::create_directory(c.dir.path() / "ro");
    fs::permissions(c.dir.path() / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                             fs::perms::others_read | fs::perms::others_exec);
    for (const auto& e : fs::recursive_directory_iterator(c.dir.path() / "game"))
        fs::permissions(e.path(), fs::perms::all);
    fs::permissions(c.dir.path() / "game", fs::perms::all);
    const auto r = glint({"rip", "-o", "ro", "game"}, c.dir.path(), {}, true);
    EXPECT_EQ(r.status, 1);
    // One message, before anything is scanned.
    EXPECT_EQ(r.err, "glintharbor: ro: Permission denied\n");
    EXPECT_TRUE(filesIn(c.dir.path() / "ro").empty());
}

TEST(BatchCommand, NameCollisionsGetNumberedNames) {
    TempDir d;
    d.write("songs.bin", fixtures::filler(10) + fixtures::modModule("One") + fixtures::filler(10) +
                             fixtures::modModule("Two") + fixtures::filler(10) +
                             fixtures::modModule("Three"));
    const auto r = glint({"rip", "--json", "-o", "out", "--name", "{kind}.{ext}", "songs.bin"},
                         d.path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0]["output"], "out/MOD.mod");
    EXPECT_EQ(lines[1]["output"], "out/MOD-2.mod");
    EXPECT_EQ(lines[2]["output"], "out/MOD-3.mod");
    EXPECT_EQ(readFile(d.file("out/MOD-2.mod")), fixtures::modModule("Two"));
    EXPECT_EQ(readFile(d.file("out/MOD-3.mod")), fixtures::modModule("Three"));
}

TEST(BatchCommand, TemplateFieldsTitleAndIndex) {
    TempDir d;
    d.write("t.bin", fixtures::filler(10) + fixtures::s3mModule("Boss: \"Final\"/Phase 2") +
                         fixtures::filler(10) + fixtures::xmModule(""));
    const auto r = glint({"rip", "--json", "-o", "out", "--name", "{index}-{title}.{ext}", "t.bin"},
                         d.path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0]["output"], "out/1-Boss_Final_Phase_2.s3m");
    EXPECT_EQ(lines[1]["output"], "out/2-untitled.xm");
}

TEST(BatchCommand, ExistingOutputIsNeverOverwrittenWithoutForce) {
    TempDir d;
    const std::string mod = fixtures::modModule("Keep");
    d.write("in.bin", mod);
    fs::create_directory(d.path() / "out");
    d.write("out/in.bin_00000000.mod", "precious");
    const auto r = glint({"rip", "-o", "out", "in.bin"}, d.path().string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("out/in.bin_00000000.mod: File exists"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(d.file("out/in.bin_00000000.mod")), "precious");
    EXPECT_EQ(filesIn(d.path() / "out"), std::set<std::string>{"in.bin_00000000.mod"});

    const auto forced = glint({"rip", "--force", "-o", "out", "in.bin"}, d.path().string());
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(readFile(d.file("out/in.bin_00000000.mod")), mod);
}

TEST(BatchCommand, AnOutputNeverReplacesAnInput) {
    TempDir d;
    const std::string content = fixtures::filler(64) + fixtures::itModule("Inside");
    d.write("song.it", content);
    for (const bool force : {false, true}) {
        std::vector<std::string> args = {"rip", "-o", ".", "--name", "{input}"};
        if (force) args.push_back("--force");
        args.push_back("song.it");
        const auto r = glint(args, d.path().string());
        EXPECT_EQ(r.status, 1) << force;
        EXPECT_NE(r.err.find("song.it: is an input of this run, not replaced"), std::string::npos)
            << r.err;
        EXPECT_EQ(readFile(d.file("song.it")), content);
        EXPECT_EQ(filesIn(d.path()), std::set<std::string>{"song.it"});
    }
    // The same file under another name (a hard link) is the same input.
    fs::create_hard_link(d.file("song.it"), d.path() / "alias.it");
    const auto r =
        glint({"rip", "-o", ".", "--force", "--name", "alias.it", "song.it"}, d.path().string());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readFile(d.file("song.it")), content);
}

// An input reached late in the walk is protected as well as the one being ripped: with
// --force the first module would otherwise replace z.bin before it is scanned (the files in
// between keep it out of the inputs opened ahead).
TEST(BatchCommand, ForceNeverReplacesAnInputNotReachedYet) {
    TempDir d;
    fs::create_directory(d.path() / "in");
    const std::string later = fixtures::filler(64) + fixtures::s3mModule("Later");
    d.write("in/a.bin", fixtures::filler(64) + fixtures::modModule("First"));
    for (int i = 10; i < 40; ++i) d.write("in/b" + std::to_string(i), fixtures::filler(100));
    d.write("in/z.bin", later);
    // The same files listed on standard input: the list is known whole before anything is
    // replaced.
    std::string list;
    for (const std::string& name : filesIn(d.path() / "in")) list += "in/" + name + "\n";
    struct Case {
        const char* jobs;
        const char* input;
    };
    for (const Case c : {Case{"1", "in"}, Case{"4", "in"}, Case{"1", "-"}}) {
        const auto r = glint(
            {"rip", "--json", "--force", "-j", c.jobs, "-o", "in", "--name", "z.bin", c.input},
            d.path().string(), c.input == std::string("-") ? list : "");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("in/z.bin: is an input of this run, not replaced"), std::string::npos)
            << r.err;
        EXPECT_EQ(readFile(d.file("in/z.bin")), later);
        std::set<std::string> kinds;
        for (const auto& line : jsonLines(r.out))
            if (!line.contains("error")) kinds.insert(line["kind"].get<std::string>());
        EXPECT_EQ(kinds, (std::set<std::string>{"MOD", "S3M"})) << r.out;
        fs::remove(d.path() / "in/z-2.bin");
    }
}

// Directories that a name enters must be real directories inside the output directory: a
// symbolic link planted there is not followed, with or without --force.
TEST(BatchCommand, NamesNeverLeaveTheOutputDirectoryThroughALink) {
    TempDir d;
    const std::string mod = fixtures::filler(32) + fixtures::modModule("Planted");
    d.write("in.bin", mod);
    fs::create_directories(d.path() / "out");
    fs::create_directories(d.path() / "victim");
    d.write("victim/in.bin_00000020.mod", "precious");
    fs::create_directory_symlink("../victim", d.path() / "out/MOD");
    fs::create_directories(d.path() / "out/deep");
    fs::create_directory_symlink("../../victim", d.path() / "out/deep/MOD");
    for (const std::string tmpl : {"{kind}/{input}_{offset}.{ext}", "deep/{kind}/x.{ext}"}) {
        for (const bool force : {false, true}) {
            std::vector<std::string> args = {"rip", "-o", "out", "--name", tmpl};
            if (force) args.push_back("--force");
            args.push_back("in.bin");
            const auto r = glint(args, d.path().string());
            EXPECT_EQ(r.status, 1) << tmpl << force;
            EXPECT_NE(r.err.find("/MOD: Not a directory"), std::string::npos) << r.err;
            EXPECT_EQ(filesIn(d.path() / "victim"), std::set<std::string>{"in.bin_00000020.mod"});
            EXPECT_EQ(readFile(d.file("victim/in.bin_00000020.mod")), "precious");
        }
    }
    // Real subdirectories are made and entered as before.
    const auto r = glint({"rip", "-o", "out", "--name", "new/{kind}/{input}.{ext}", "in.bin"},
                         d.path().string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(d.file("out/new/MOD/in.bin.mod")), mod.substr(32));
}

// Far more jobs than descriptors: the jobs and the inputs held open are bounded by what the
// process may open, so every input is still scanned.
TEST(BatchCommand, ManyJobsNeverRunOutOfDescriptors) {
    TempDir d;
    fs::create_directory(d.path() / "tree");
    const std::string mod = fixtures::modModule("Many");
    for (int i = 0; i < 200; ++i)
        d.write("tree/f" + std::to_string(1000 + i), fixtures::filler(10 + i) + mod);
    const std::string command =
        "ulimit -n 40 && exec " + std::string(GLINT_BINARY) + " list --json -j 1024 tree";
    const auto r = testing_support::runCommand({{"/bin/sh", "-c", command}, {}, d.path(), false});
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
    EXPECT_EQ(r.err.find("Too many open files"), std::string::npos);
    EXPECT_EQ(jsonLines(r.out).size(), 200U);
}

// A disk named on the command line is read as one large file; a pipe named there is an error,
// not a silent skip.
TEST(BatchCommand, ABlockDeviceNamedIsScannedAndAPipeNamedIsAnError) {
    TempDir d;
    const std::string mod = fixtures::modModule("On Disk");
    std::string image = fixtures::filler(1 << 20) + mod;
    image.resize(4U << 20, '\0');
    d.write("disk.img", image);
    ASSERT_EQ(::mkfifo(d.file("pipe").c_str(), 0600), 0);
    const auto piped = glint({"list", "pipe"}, d.path().string());
    EXPECT_EQ(piped.status, 1);
    EXPECT_NE(piped.err.find("pipe: not a regular file or block device"), std::string::npos)
        << piped.err;

    const auto attach = testing_support::runCommand(
        {{"/sbin/losetup", "--show", "-f", "-r", d.file("disk.img")}, {}, d.path(), false});
    if (attach.status != 0) GTEST_SKIP() << "no loop device: " << attach.err;
    const std::string device = attach.out.substr(0, attach.out.find('\n'));
    const auto r = glint({"rip", "--json", "-o", "out", device}, d.path().string());
    testing_support::runCommand({{"/sbin/losetup", "-d", device}, {}, d.path(), false});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1U) << r.out;
    EXPECT_EQ(lines[0]["offset"], 1 << 20);
    EXPECT_EQ(lines[0]["length"], mod.size());
    EXPECT_EQ(readFile(d.file(lines[0]["output"].get<std::string>())), mod);
}

// The output directory inside a walked tree is not walked: a second run finds the modules of
// the first already saved and rips nothing of its own files.
TEST(BatchCommand, ASecondRunIntoTheWalkedTreeFindsItsModulesSaved) {
    Collection c;
    const auto first = glint({"rip", "-o", "game/out", "game"}, c.dir.path());
    ASSERT_EQ(first.status, 0) << first.err;
    const auto saved = filesIn(c.dir.path() / "game/out");
    ASSERT_EQ(saved.size(), 6U);
    const auto again = glint({"rip", "-j", "2", "-o", "game/out", "game"}, c.dir.path());
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("6 modules, 0 saved, 6 already saved"), std::string::npos)
        << again.err;
    EXPECT_EQ(filesIn(c.dir.path() / "game/out"), saved);
    // Outputs into a walked root itself: its temporary files are never taken for inputs.
    for (int round = 0; round < 5; ++round) {
        TempDir t;
        for (int i = 0; i < 20; ++i)
            t.write("f" + std::to_string(i), fixtures::filler(64, static_cast<unsigned>(i)) +
                                                 fixtures::modModule("R" + std::to_string(i)));
        const auto r = glint({"rip", "-j", "2", "."}, t.path().string());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(filesIn(t.path()).size(), 40U);
    }
}

// However many jobs run, the records, the summary and the files written are the same: output
// order, duplicates, name collisions and {index} are decided in input order.
TEST(BatchCommand, OneJobAndManyGiveTheSameRun) {
    TempDir d;
    const std::vector<std::string> modules = {
        fixtures::modModule("A"), fixtures::s3mModule("B"),
        fixtures::xmModule("C"),  fixtures::itModule("D"),
        fixtures::module669("E"), fixtures::mtmModule("F"),
        fixtures::farModule("G"), fixtures::ultModule("H"),
        fixtures::amfModule("I"), fixtures::psmModule("J"),
        fixtures::oktModule(),    fixtures::dbmModule("K"),
        fixtures::dsmModule("L"), fixtures::ptmModule("M"),
        fixtures::gdmModule("N"), fixtures::imfModule("O"),
        fixtures::medModule("P"), fixtures::j2bModule("Q"),
        fixtures::mo3Module("R"), fixtures::umxPackage(fixtures::s3mModule("S"), "S"),
        fixtures::itModule("D")};  // the last a duplicate
    fs::create_directories(d.path() / "tree/sub");
    for (std::size_t f = 0; f < 24; ++f) {
        std::string bytes;
        // Small files and files whose modules lie across the scan's block edges.
        const std::size_t gap = f % 3 == 0 ? (256U << 10) - 700 : 100 + 37 * f;
        for (std::size_t m = f % 5; m < modules.size(); m += 3)
            bytes += fixtures::filler(gap, static_cast<unsigned>(f * 31 + m)) + modules[m];
        d.write((f % 2 == 0 ? "tree/" : "tree/sub/") + std::to_string(f) + ".dat", bytes);
    }
    // Inputs of several ranges, which the workers search at once: modules across the ranges'
    // edges, and a flood of hits that ends a range early.
    std::string big;
    const auto place = [&](std::uint64_t at, const std::string& module) {
        big += fixtures::filler(at - big.size(), static_cast<unsigned>(at));
        big += module;
    };
    for (const std::uint64_t edge : {std::uint64_t{4} << 20, std::uint64_t{8} << 20}) {
        // One ending just before the edge, an XM whose signature lies across it, and a MOD whose
        // tag (1080 bytes into it) lies across the next megabyte.
        place(edge - 1002 - modules[1].size(), modules[1]);
        place(edge - 2, modules[2]);
        place(edge + (1U << 20) - 1082, modules[0]);
    }
    d.write("tree/big.dat", big);
    std::string flood;
    while (flood.size() < (5U << 20)) flood += "if";
    d.write("tree/flood.dat", flood + fixtures::filler(333) + fixtures::module669("Flood"));
    std::string firstOut, firstErr;
    std::set<std::string> firstFiles;
    for (const std::string jobs : {"1", "3", "8"}) {
        const std::string out = "out" + jobs;
        const auto r = glint({"rip", "--json", "-j", jobs, "-o", out, "--name",
                              "{kind}/{index}-{title}.{ext}", "tree"},
                             d.path().string());
        ASSERT_EQ(r.status, 0) << r.err;
        std::string records = r.out;
        // The output directory's own name is the only difference.
        for (std::size_t at; (at = records.find("\"" + out + "/")) != std::string::npos;)
            records.replace(at + 1, out.size(), "OUT");
        if (jobs == "1") {
            firstOut = records;
            firstErr = r.err;
            firstFiles = filesIn(d.path() / out);
            EXPECT_GT(jsonLines(r.out).size(), 40U);
            continue;
        }
        EXPECT_EQ(records, firstOut) << jobs;
        EXPECT_EQ(r.err, firstErr) << jobs;
        EXPECT_EQ(filesIn(d.path() / out), firstFiles) << jobs;
        for (const std::string& name : firstFiles)
            EXPECT_EQ(readFile(d.file(out + "/" + name)), readFile(d.file("out1/" + name))) << name;
    }
}

TEST(BatchCommand, OutputsInsideTheWalkedTreeAreNotScannedAgain) {
    Collection c;
    const auto r = glint({"rip", "--json", "-j", "1", "-o", "game/zz-out", "game"}, c.dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(jsonLines(r.out).size(), 6U) << r.out;
    EXPECT_EQ(filesIn(c.dir.path() / "game/zz-out").size(), 6U);
}

TEST(BatchCommand, UsageErrorsExitWithTwo) {
    TempDir d;
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"scan", "x"},
                                               {"list", "--bogus"},
                                               {"list", "--kinds", "mod,wav"},
                                               {"list", "--min-size", "12Q"},
                                               {"list", "--jobs", "0"},
                                               {"rip", "--name", "{nope}.mod"},
                                               {"rip", "--name", "../escape.mod"},
                                               {"rip", "-o"},
                                               {"list", "--json=yes"}}) {
        const auto r = glint(args, d.path().string());
        EXPECT_EQ(r.status, 2) << args[1];
        EXPECT_NE(r.err.find("glintharbor --help"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// One input with far more modules than a pipe holds lines for: 2000 MODs with titles of their
// own, so each is saved.
constexpr int kManyModules = 2000;
std::string manyModules() {
    std::string bytes;
    for (int i = 0; i < kManyModules; ++i) {
        char title[16];
        std::snprintf(title, sizeof title, "Song %04d", i);
        bytes += fixtures::filler(16, static_cast<std::uint32_t>(i)) + fixtures::modModule(title);
    }
    return bytes;
}

// `glintharbor ... | head`: once the reader has gone the run ends at once, says nothing more
// (no summary either) and exits with the status it had: 1 only for an input it had failed.
TEST(BatchCommand, ClosedPipeEndsTheRunQuietlyWithTheStatusSoFar) {
    TempDir d;
    d.write("many.bin", manyModules());
    d.write("one.bin", fixtures::filler(40) + fixtures::modModule("Only"));
    struct Case {
        std::vector<std::string> args;
        std::size_t readBeforeClosing;  // 0: closed before the program writes anything
        int status;
        std::string err;
    };
    for (const Case& c :
         std::vector<Case>{{{"list", "many.bin"}, 100, 0, ""},
                           {{"list", "--json", "many.bin"}, 100, 0, ""},
                           {{"list", "missing.dat", "many.bin"},
                            100,
                            1,
                            "glintharbor: missing.dat: No such file or directory\n"},
                           {{"rip", "-o", "out", "many.bin"}, 100, 0, ""},
                           {{"list", "one.bin"}, 0, 0, ""},
                           {{"--help"}, 0, 0, ""},
                           {{"--version"}, 0, 0, ""}}) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), GLINT_BINARY);
        testing_support::ChildCommand command{args, {}, d.path().string()};
        command.closeOutputAfter = c.readBeforeClosing;
        const auto r = testing_support::runCommand(command);
        const std::string name = c.args.back();
        EXPECT_EQ(r.status, c.status) << name << "\n" << r.err;
        EXPECT_EQ(r.err, c.err) << name;
        EXPECT_EQ(r.out.size(), c.readBeforeClosing) << name;
    }
    // The rip stopped with the pipe: far fewer modules saved than the input holds.
    ASSERT_TRUE(fs::exists(d.path() / "out"));
    EXPECT_LT(filesIn(d.path() / "out").size(), static_cast<std::size_t>(kManyModules / 2));
}

// Any other failure to write standard output (here a full disk) is named on standard error,
// the summary still comes, and the status is 1: for a table that fails at the last flush, for
// JSON Lines that fail while the run goes on, after a record waiting in the buffer when an
// input's error is reported, and for --help and --version.
TEST(BatchCommand, StandardOutputThatCannotBeWrittenIsReported) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempDir d;
    fs::permissions(d.path(), fs::perms::all);
    d.write("one.bin", fixtures::filler(40) + fixtures::modModule("Only"));
    d.write("many.bin", manyModules());
    d.write("locked.bin", fixtures::modModule("Locked"));
    fs::permissions(d.path() / "locked.bin", fs::perms::none);
    const std::string full = "glintharbor: standard output: " + std::string(std::strerror(ENOSPC));
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> said;  // on standard error besides the failure
    };
    for (const Case& c : std::vector<Case>{
             {{"list", "one.bin"}, {"1 file,"}},
             {{"list", "--json", "many.bin"}, {}},
             {{"list", "-j", "1", "one.bin", "locked.bin"}, {"locked.bin: Permission denied"}},
             {{"--help"}, {}},
             {{"--version"}, {}}}) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), GLINT_BINARY);
        testing_support::ChildCommand command{args, {}, d.path().string(), true};
        command.outputFile = "/dev/full";
        const auto r = testing_support::runCommand(command);
        EXPECT_EQ(r.status, 1) << c.args.back() << "\n" << r.err;
        EXPECT_NE(r.err.find(full + "\n"), std::string::npos) << c.args.back() << "\n" << r.err;
        for (const auto& text : c.said)
            EXPECT_NE(r.err.find(text), std::string::npos) << c.args.back() << "\n" << r.err;
    }
}

TEST(BatchCommand, HelpFitsEightyColumnsAndNeedsNoConfiguration) {
    TempDir d;
    // A player table that the interactive program would refuse: the batch command never reads it.
    d.write("GLINTHB.CFG", "MOD,\"x\"\n");
    const auto help = glint({"--help"}, d.path().string());
    ASSERT_EQ(help.status, 0);
    std::istringstream in(help.out);
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) EXPECT_LE(line.size(), 80U) << line;
    EXPECT_GT(lines, 10);
    d.write("a.bin", fixtures::modModule());
    EXPECT_EQ(glint({"list", "a.bin"}, d.path().string()).status, 0);
    const auto version = glint({"--version"}, d.path().string());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("glintharbor ", 0), 0U);
}

// The exit statuses the batch command can end with, as --help and the man page must list them.
TEST(BatchCommand, HelpAndManPageListEveryExitStatusAndTheVersion) {
    TempDir d;
    const auto help = glint({"--help"}, d.path().string());
    ASSERT_EQ(help.status, 0);
    const std::size_t from = help.out.find("Exit status:");
    ASSERT_NE(from, std::string::npos) << help.out;
    std::string helpStatuses = help.out.substr(from, help.out.find("\n\n", from) - from);
    std::replace(helpStatuses.begin(), helpStatuses.end(), '\n', ' ');
    const std::vector<std::string> codes = {"0", "1", "2", "130"};
    for (const auto& code : codes)
        EXPECT_TRUE(std::regex_search(helpStatuses, std::regex("[:,] " + code + " (when|for) ")))
            << code << " in: " << helpStatuses;

    // The man page a user opens in the source tree is the one installed.
    const std::string man = readFile(GLINT_MAN_PAGE);
    ASSERT_FALSE(man.empty());
    // ".TH GLINTHARBOR 1 DATE SOURCE MANUAL": the source names the version that CMake gives.
    const std::string title = man.substr(0, man.find('\n'));
    EXPECT_NE(title.find(" \"Glintharbor " GLINT_VERSION "\" "), std::string::npos) << title;
    const auto version = glint({"--version"}, d.path().string());
    EXPECT_EQ(version.out, "glintharbor " GLINT_VERSION "\n");

    const std::size_t section = man.find(".SH EXIT STATUS\n");
    ASSERT_NE(section, std::string::npos);
    const std::string exitStatus = man.substr(section, man.find("\n.SH ", section + 1) - section);
    const std::size_t batch = exitStatus.find(".SS The batch command\n");
    ASSERT_NE(batch, std::string::npos) << exitStatus;
    const std::string manStatuses = exitStatus.substr(batch);
    for (const auto& code : codes)
        EXPECT_NE(manStatuses.find("\n.B " + code + "\n"), std::string::npos) << code;
    // Each mode's statuses once, each under its own heading.
    const std::string interactive = exitStatus.substr(0, batch);
    EXPECT_NE(interactive.find(".SS The full-screen program\n"), std::string::npos) << exitStatus;
    for (const std::string phrase : {"after File, Exit", "terminal's input ends"}) {
        EXPECT_NE(interactive.find(phrase), std::string::npos) << phrase;
        EXPECT_EQ(exitStatus.find(phrase), exitStatus.rfind(phrase)) << phrase;
        EXPECT_EQ(manStatuses.find(phrase), std::string::npos) << phrase;
    }
}

TEST(BatchCommand, TitlesAndNamesWithAnyBytesStayValidJson) {
    TempDir d;
    // CP437 bytes, a quote, a backslash and a control byte in the title; a file name that is
    // not UTF-8.
    const std::string title = std::string("\x80\xB0 \"q\" \\ \x01", 10);
    d.write("bad\xFFname.bin", fixtures::filler(20) + fixtures::s3mModule(title));
    const auto r = glint({"list", "--json", "."}, d.path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = jsonLines(r.out);  // throws on invalid JSON or invalid UTF-8
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0]["title"], "Ç░ \"q\" \\ ☺");
    EXPECT_EQ(lines[0]["input"], "./bad\uFFFDname.bin");
    EXPECT_EQ(lines[0]["input_hex"], "2e2f626164ff6e616d652e62696e");
    // The name made for the output is safe text; an output directory named with bytes that are
    // not UTF-8 keeps them, and the record gives them in hex.
    const auto rip = glint({"rip", "--json", "-o", "o\xFFut", "."}, d.path().string());
    ASSERT_EQ(rip.status, 0) << rip.err;
    const auto saved = jsonLines(rip.out);
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_EQ(saved[0]["output"], "o\uFFFDut/bad_name.bin_00000014.s3m");
    EXPECT_EQ(saved[0]["output_hex"], json_text::hex("o\xFFut/bad_name.bin_00000014.s3m"));
    EXPECT_TRUE(fs::exists(d.path() / "o\xFFut/bad_name.bin_00000014.s3m"));
    // The table shows no raw control byte.
    const auto table = glint({"list", "."}, d.path().string());
    EXPECT_EQ(table.out.find('\x01'), std::string::npos);
    // Nor a byte that is not UTF-8, nor a C1 control (U+009B starts an escape sequence).
    d.write(
        "c1\xC2\x9B"
        "31m.bin",
        fixtures::s3mModule("C1"));
    const auto rows = glint({"list", "."}, d.path().string());
    EXPECT_EQ(rows.out.find('\xFF'), std::string::npos) << rows.out;
    EXPECT_EQ(rows.out.find("\xC2\x9B"), std::string::npos) << rows.out;
    EXPECT_NE(rows.out.find("./bad?name.bin"), std::string::npos) << rows.out;
}

TEST(BatchCommand, TableHasAHeaderAndOneAlignedRowPerModule) {
    Collection c;
    const auto r = glint({"list", "game/MUSIC.DAT"}, c.dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 6U) << r.out;
    EXPECT_EQ(rows[0].rfind("OFFSET", 0), 0U);
    const std::size_t inputColumn = rows[0].find("INPUT");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].find("game/MUSIC.DAT"), inputColumn) << rows[i];
        EXPECT_EQ(rows[i].substr(0, 8), hexOffset(c.archive.modules[i - 1].start));
    }
}

}  // namespace

namespace {

// Ctrl+C while the run waits for more paths on standard input: it stops at once with 130, the
// module it had finished stays, and no temporary file is left.
TEST(BatchCommand, InterruptStopsCleanly) {
    TempDir d;
    const std::string mod = fixtures::modModule("First");
    d.write("first.bin", fixtures::filler(100) + mod);
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    const std::string errPath = d.file("stderr.txt");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::close(in[1]);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, 2);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        if (::chdir(d.path().c_str()) != 0) ::_exit(125);
        ::execl(GLINT_BINARY, GLINT_BINARY, "rip", "-o", "out", "-", nullptr);
        ::_exit(127);
    }
    ::close(in[0]);
    const std::string list = "first.bin\n";
    ASSERT_EQ(::write(in[1], list.data(), list.size()), static_cast<ssize_t>(list.size()));
    const std::string saved = d.file("out/first.bin_00000064.mod");
    for (int i = 0; i < 1000 && !fs::exists(saved); ++i) ::usleep(10000);
    ASSERT_TRUE(fs::exists(saved));
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(in[1]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_NE(readFile(errPath).find("interrupted"), std::string::npos) << readFile(errPath);
    EXPECT_EQ(filesIn(d.path() / "out"), std::set<std::string>{"first.bin_00000064.mod"});
    EXPECT_EQ(readFile(saved), mod);
}

}  // namespace
