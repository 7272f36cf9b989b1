// The batch command as a user runs it: the real binary on directories of files with modules
// planted in junk, its standard output parsed (JSON Lines by a JSON parser), the files it wrote
// compared byte for byte, and its exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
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
    const std::set<std::string> keys = {"input",     "offset", "kind",   "inner_kind",
                                        "signature", "title",  "length", "verdict",
                                        "reason",    "output", "sha256", "duplicate_of"};
    for (const auto& line : lines) {
        std::set<std::string> got;
        for (const auto& [k, v] : line.items()) got.insert(k);
        EXPECT_EQ(got, keys) << line;
        EXPECT_EQ(line["verdict"], "exact") << line;
        EXPECT_EQ(line["reason"], "") << line;
        EXPECT_TRUE(line["output"].is_null());
        EXPECT_TRUE(line["duplicate_of"].is_null());
        EXPECT_EQ(line["sha256"].get<std::string>().size(), 64U);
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
    EXPECT_NE(r.err.find("1 hit inside modules"), std::string::npos) << r.err;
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
    }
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
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0]["input"], "game/data/LEVEL1.BIN");
    EXPECT_NE(r.err.find("2 errors"), std::string::npos) << r.err;
}

TEST(BatchCommand, OutputDirectoryThatCannotBeWrittenFailsEachModule) {
    Collection c;
    // A regular file where the output directory should be: no user can write into it.
    c.dir.write("out", "not a directory");
    const auto r = glint({"rip", "--json", "-o", "out", "game/data"}, c.dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("out"), std::string::npos) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_TRUE(lines[0]["output"].is_null());
    EXPECT_EQ(readFile(c.dir.file("out")), "not a directory");
    EXPECT_NE(r.err.find("0 saved"), std::string::npos) << r.err;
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
    EXPECT_NE(r.err.find("ro: Permission denied"), std::string::npos) << r.err;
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
    // The output's name holds the same bytes.
    const auto rip = glint({"rip", "--json", "-o", "out", "."}, d.path().string());
    ASSERT_EQ(rip.status, 0) << rip.err;
    const auto saved = jsonLines(rip.out);
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_EQ(saved[0]["output"], "out/bad\uFFFDname.bin_00000014.s3m");
    EXPECT_EQ(saved[0]["output_hex"], json_text::hex("out/bad\xFFname.bin_00000014.s3m"));
    EXPECT_TRUE(fs::exists(d.path() / "out/bad\xFFname.bin_00000014.s3m"));
    // The table shows no raw control byte.
    const auto table = glint({"list", "."}, d.path().string());
    EXPECT_EQ(table.out.find('\x01'), std::string::npos);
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
