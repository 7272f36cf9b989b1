// Unreal packages: the package's own end, and the module inside its music export, which is what
// the batch command carves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "formats/examiners.hpp"
#include "formats/memory_source.hpp"
#include "support/extra_module_fixtures.hpp"
#include "support/module_fixtures.hpp"
#include "support/temp_dir.hpp"

namespace {

using formats::Kind;
using formats::Verdict;

TEST(Umx, TheMusicExportLeadsToTheModuleInsideWithItsKindAndTheExportsName) {
    const struct {
        std::string module;
        Kind kind;
    } cases[] = {{fixtures::s3mModule(), Kind::S3M},
                 {fixtures::modModule("INNER", "M.K."), Kind::MOD},
                 {fixtures::modModule("SIX", "6CHN"), Kind::MOD}};
    for (const auto& c : cases) {
        const std::string package = fixtures::umxPackage(c.module, "Mech8");
        // The 1234 bytes before and 99 after mean the package neither starts at 0 nor ends with
        // the input, so a length taken from the end of the source would come out 99 too large.
        const std::string input = fixtures::filler(1234, 2) + package + fixtures::filler(99, 3);
        const formats::MemorySource source(input);
        const auto e = formats::examineUmx(source, 1234);
        ASSERT_EQ(e.verdict, Verdict::Exact) << e.reason;
        EXPECT_EQ(e.length, package.size());
        EXPECT_EQ(e.title, "Mech8");
        ASSERT_TRUE(e.inner.has_value());
        EXPECT_EQ(e.inner->kind, c.kind);
        EXPECT_EQ(e.inner->offset, fixtures::umxModuleOffset(c.module, "Mech8"));
        EXPECT_EQ(e.inner->length, c.module.size());
        // The inner offset counts from the start of the package, not of the input, so the
        // package's own 1234 is added to reach the module.
        EXPECT_EQ(input.substr(1234 + e.inner->offset, e.inner->length), c.module);
    }
}

TEST(Umx, APackageWithoutAMusicModuleIsImplausible) {
    std::string noMusic = fixtures::umxPackage(fixtures::s3mModule());
    // Both names have five letters, so the replacement shifts no bytes and the offsets stored in
    // the package still hold.
    noMusic.replace(noMusic.find("Music"), 5, "Sound");  // the class the export belongs to
    // The export here is still a music one, but its 2000 bytes match no module format, so the
    // refusal has to come from looking inside it.
    std::string notAModule = fixtures::umxPackage(std::string(2000, 'x'));
    for (const auto& [package, reason] : {std::pair{noMusic, "no music export"},
                                          std::pair{notAModule, "holds no IT, XM, S3M or MOD"}}) {
        const formats::MemorySource source(package);
        const auto e = formats::examineUmx(source, 0);
        EXPECT_EQ(e.verdict, Verdict::Implausible);
        EXPECT_NE(e.reason.find(reason), std::string::npos) << e.reason;
        EXPECT_FALSE(e.inner.has_value());
    }
}

// Each row overwrites one little-endian header field of a good package: version at 4, name count
// at 12, name table offset at 16, export count at 20. The bytes 91 01 are 0x0191, or 401, one
// above the top of the range, and FF FF FF 7F is 2147483647, the largest signed 32-bit value.
TEST(Umx, HeaderCountsAndOffsetsOutOfRangeAreImplausible) {
    const std::string good = fixtures::umxPackage(fixtures::s3mModule());
    const struct {
        std::size_t at;
        // The rows pass an explicit length, because a string built from a bare literal would stop
        // at its first zero byte.
        std::string bytes;
        const char* reason;
    } cases[] = {
        {12, std::string("\0\0\0\0", 4), "name count 0 not in 1-16384"},
        {20, std::string("\xFF\xFF\xFF\x7F", 4), "export count 2147483647 not in 1-16384"},
        {16, std::string("\x04\0\0\0", 4), "name table at 4 inside the header"},
        {4, std::string("\0\0", 2), "package version 0 not in 1-400"},
        {4, std::string("\x91\x01", 2), "package version 401 not in 1-400"},
    };
    for (const auto& c : cases) {
        std::string package = good;
        package.replace(c.at, c.bytes.size(), c.bytes);
        const formats::MemorySource source(package);
        const auto e = formats::examineUmx(source, 0);
        EXPECT_EQ(e.verdict, Verdict::Implausible) << c.reason;
        EXPECT_EQ(e.reason, c.reason);
    }
}

TEST(Umx, PackedIndicesOfEveryWidthReadBack) {
    // The export's size and offset are packed indices; a module of 70000 bytes needs three bytes.
    const std::string big = fixtures::s3mModule() + std::string(70000, '\0');
    // The first byte of an index carries 6 bits of value and the next ones 7, so two bytes reach
    // 8191 and three reach 1048575.
    const std::string package = fixtures::umxPackage(big);
    const formats::MemorySource source(package);
    const auto e = formats::examineUmx(source, 0);
    ASSERT_TRUE(e.inner.has_value()) << e.reason;
    EXPECT_EQ(e.inner->length, big.size());
    // The top bit of the first byte is the sign, so -1 is 0x80 plus 1. For 64 the six value bits
    // are zero, 0x40 says another byte follows, and that byte's 1 counts for 64.
    EXPECT_EQ(fixtures::unrealIndex(-1), "\x81");
    EXPECT_EQ(fixtures::unrealIndex(64), std::string("\x40\x01", 2));
}

TEST(Umx, RealModulesWrappedInAPackageComeOutByteForByte) {
    // Modules that Debian's game data packages ship, each put in a package as Unreal games do.
    std::size_t wrapped = 0;
    for (const auto& [dir, ext, kind] :
         {std::tuple{"/usr/share/games/gl-117/music", ".s3m", Kind::S3M},
          std::tuple{"/usr/share/games/heroes/mod", ".xm", Kind::XM},
          std::tuple{"/usr/share/games/biniax2/music", ".it", Kind::IT}}) {
        std::error_code ec;
        // With the error code passed in, a directory that does not exist gives an empty range
        // instead of throwing, so the other directories are still tried.
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            if (entry.path().extension() != ext) continue;
            const std::string module = testing_support::readFile(entry.path().string());
            const std::string package = fixtures::umxPackage(module, "Song");
            const formats::MemorySource source(package);
            const auto e = formats::examineUmx(source, 0);
            ASSERT_EQ(e.verdict, Verdict::Exact) << entry.path() << ": " << e.reason;
            ASSERT_TRUE(e.inner.has_value()) << entry.path();
            EXPECT_EQ(e.inner->kind, kind) << entry.path();
            EXPECT_EQ(package.substr(e.inner->offset, e.inner->length), module) << entry.path();
            ++wrapped;
        }
    }
    // One module from any of the three directories is enough; with none, a plain pass would claim
    // a check that never ran.
    if (wrapped == 0) GTEST_SKIP() << "no game data packages with modules installed";
}

}  // namespace
