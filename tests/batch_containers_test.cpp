// The batch command on containers: an Unreal package is listed once, as UMX with the kind of the
// module inside it, and what is saved is that module, byte for byte, under its own extension.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "support/extra_module_fixtures.hpp"
#include "support/module_fixtures.hpp"
#include "support/run_command.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

testing_support::CommandResult glint(std::vector<std::string> args, const std::string& cwd) {
    args.insert(args.begin(), GLINT_BINARY);
    return testing_support::runCommand({args, {}, cwd, false});
}

std::vector<json> jsonLines(const std::string& out) {
    std::vector<json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
}

// A level file: junk, a package whose music is an S3M, junk, a MOD after it.
struct Level {
    testing_support::TempDir dir;
    std::string s3m = fixtures::s3mModule("Inner Tune");
    std::string package = fixtures::umxPackage(s3m, "Mech8");
    std::string mod = fixtures::modModule("After");
    std::size_t packageAt = 3000;
    std::size_t modAt = 0;

    Level() {
        std::string bytes = fixtures::filler(packageAt, 9) + package + fixtures::filler(5000, 10);
        modAt = bytes.size();
        bytes += mod + fixtures::filler(100, 11);
        dir.write("LEVEL.UNR", bytes);
    }
};

TEST(BatchContainers, APackageIsListedOnceWithTheKindOfItsModule) {
    Level l;
    const auto r = glint({"list", "--json", "LEVEL.UNR"}, l.dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0]["kind"], "UMX");
    EXPECT_EQ(lines[0]["inner_kind"], "S3M");
    // offset and length name the bytes saved, the module inside; the package has its own.
    EXPECT_EQ(lines[0]["offset"], l.packageAt + fixtures::umxModuleOffset(l.s3m, "Mech8"));
    EXPECT_EQ(lines[0]["length"], l.s3m.size());
    EXPECT_EQ(lines[0]["end"], lines[0]["offset"].get<std::size_t>() + l.s3m.size());
    EXPECT_EQ(lines[0]["container"],
              json({{"kind", "UMX"}, {"offset", l.packageAt}, {"length", l.package.size()}}));
    // The package's magic number is no text: its bytes are escaped.
    EXPECT_EQ(lines[0]["signature"], "\\xC1\\x83*\\x9E");
    EXPECT_EQ(lines[0]["title"], "Mech8");
    EXPECT_EQ(lines[0]["verdict"], "exact");
    // The module after the package is still found; the S3M inside it is not listed again.
    EXPECT_EQ(lines[1]["kind"], "MOD");
    EXPECT_TRUE(lines[1]["inner_kind"].is_null());
    EXPECT_EQ(lines[1]["offset"], l.modAt);
}

TEST(BatchContainers, RipSavesTheModuleInsideUnderItsOwnExtension) {
    Level l;
    const auto r =
        glint({"rip", "-o", "out", "--name", "{kind}_{title}.{ext}", "LEVEL.UNR"}, l.dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testing_support::readFile(l.dir.file("out/UMX_Mech8.s3m")), l.s3m);
    EXPECT_EQ(testing_support::readFile(l.dir.file("out/MOD_After.mod")), l.mod);
    // The table names the module inside.
    const auto table = glint({"list", "LEVEL.UNR"}, l.dir.path());
    EXPECT_NE(table.out.find("(S3M inside)"), std::string::npos) << table.out;
}

TEST(BatchContainers, WithoutUmxAmongTheKindsTheModuleInsideIsFoundAsItself) {
    Level l;
    const auto r = glint({"list", "--json", "--kinds", "s3m", "LEVEL.UNR"}, l.dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0]["kind"], "S3M");
    EXPECT_EQ(lines[0]["offset"], l.packageAt + fixtures::umxModuleOffset(l.s3m, "Mech8"));
    EXPECT_EQ(lines[0]["length"], l.s3m.size());
}

}  // namespace
