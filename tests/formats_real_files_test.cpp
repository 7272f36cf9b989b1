// The formats library on real modules that Debian packages ship, written by several trackers
// (ProTracker and its 6- and 8-channel kin, Scream Tracker 3 and Impulse Tracker's S3M, ModPlug,
// MilkyTracker and rst's SoundTracker XM, Impulse Tracker and ModPlug IT): each file's own module
// ends at the file's end, or is followed by padding only (or by the bytes a package names), and
// is exact; inside other data and cut short it keeps its length. A directory that is not
// installed is skipped with the package to install.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "formats/format.hpp"
#include "formats/memory_source.hpp"
#include "support/module_fixtures.hpp"

namespace fs = std::filesystem;

namespace {

struct Shipped {
    formats::Kind kind;
    const char* package;
    const char* directory;  // every file in it with `extension` is a module of `kind`
    const char* extension;
    // The module runs to the file's end: what follows the last part is the tracker's padding.
    bool whole = false;
    // One file whose module is followed by other bytes, and how many: the module's header and
    // tables end it there, and the rest is no part of it.
    const char* trailedFile = nullptr;
    std::uint64_t trailer = 0;
};

const Shipped kShipped[] = {
    {formats::Kind::MOD, "ironseed-data", "/usr/share/games/ironseed/sound", ".MOD"},
    {formats::Kind::S3M, "gl-117-data", "/usr/share/games/gl-117/music", ".s3m", true},
    {formats::Kind::XM, "heroes-sound-tracks", "/usr/share/games/heroes/mod", ".xm"},
    {formats::Kind::IT, "biniax2-data", "/usr/share/games/biniax2/music", ".it"},
    // MilkyTracker.
    {formats::Kind::XM, "ballz-data", "/usr/share/games/ballz", ".xm", true},
    {formats::Kind::XM, "vor", "/usr/share/vor", ".xm", true},
    // rst's SoundTracker.
    {formats::Kind::XM, "dodgindiamond2", "/usr/share/games/dodgindiamond2", ".xm", true},
    // Scream Tracker 3.20.
    {formats::Kind::S3M, "vectoroids", "/usr/share/games/vectoroids/music", ".s3m", true},
    // One file carries 71 bytes after its last sample: 1084 header bytes, 29 patterns and the
    // sample lengths make 82518 of its 82589.
    {formats::Kind::MOD, "rockdodger", "/usr/share/rockdodger", ".mod", false, "getzznew.mod", 71},
};

// Failure messages name the package rather than the row's bytes.
void PrintTo(const Shipped& s, std::ostream* os) {
    *os << s.package;
}

std::vector<fs::path> filesOf(const Shipped& s) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(s.directory, ec))
        if (e.path().extension() == s.extension && e.is_regular_file(ec)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Trackers pad the end of a file with silence: a run of 0x00, or of 0x80 (unsigned samples).
bool onlyPadding(std::string_view rest) {
    return rest.empty() || ((rest[0] == '\0' || rest[0] == '\x80') &&
                            rest.find_first_not_of(rest[0]) == std::string_view::npos);
}

class RealModules : public ::testing::TestWithParam<Shipped> {};

TEST_P(RealModules, EachFileIsOneExactModule) {
    const Shipped& s = GetParam();
    const auto files = filesOf(s);
    if (files.empty())
        GTEST_SKIP() << "no " << s.extension << " files in " << s.directory << " (install "
                     << s.package << ")";
    for (const fs::path& path : files) {
        const std::string bytes = contents(path);
        const formats::MemorySource source(bytes);
        const auto e = formats::formatOf(s.kind).examine(source, 0);
        EXPECT_EQ(e.verdict, formats::Verdict::Exact) << path << ": " << e.reason;
        ASSERT_LE(e.length, bytes.size()) << path;
        if (s.trailedFile != nullptr && path.filename() == s.trailedFile) {
            EXPECT_EQ(e.length, bytes.size() - s.trailer) << path;
            continue;
        }
        EXPECT_TRUE(onlyPadding(std::string_view(bytes).substr(e.length)))
            << path << ": ends at " << e.length << " of " << bytes.size();
        EXPECT_LT(bytes.size() - e.length, 16u) << path;
        if (s.whole) {
            EXPECT_EQ(e.length, bytes.size()) << path;
        }
    }
}

TEST_P(RealModules, InsideOtherDataAndCutShortTheLengthStays) {
    const Shipped& s = GetParam();
    const auto files = filesOf(s);
    if (files.empty()) GTEST_SKIP() << "install " << s.package;
    // Every file: trackers end modules differently (an instrument without samples, a sample
    // header without data), and a cut in the last byte lands in whatever comes last.
    const std::string junk = fixtures::filler(4321, 17);
    for (const fs::path& path : files) {
        const std::string module = contents(path);
        const auto alone = formats::formatOf(s.kind).examine(formats::MemorySource(module), 0);
        ASSERT_EQ(alone.verdict, formats::Verdict::Exact) << path;

        const std::string inside = junk + module + junk;
        const auto e =
            formats::formatOf(s.kind).examine(formats::MemorySource(inside), junk.size());
        EXPECT_EQ(e.verdict, formats::Verdict::Exact) << path << ": " << e.reason;
        EXPECT_EQ(e.length, alone.length) << path;
        EXPECT_EQ(e.title, alone.title) << path;

        // Cut in its last byte, every header is still there.
        const std::string cut = junk + module.substr(0, alone.length - 1);
        const auto t = formats::formatOf(s.kind).examine(formats::MemorySource(cut), junk.size());
        EXPECT_EQ(t.verdict, formats::Verdict::Truncated) << path;
        EXPECT_EQ(t.length, alone.length) << path;
        EXPECT_EQ(t.reason, "ends 1 byte past the end of the input") << path;
    }
}

// Named by kind and package: MOD_ironseed_data.
INSTANTIATE_TEST_SUITE_P(
    Installed, RealModules, ::testing::ValuesIn(kShipped), [](const auto& info) {
        std::string name =
            std::string(formats::formatOf(info.param.kind).name) + "_" + info.param.package;
        std::replace_if(
            name.begin(), name.end(),
            [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
        return name;
    });

}  // namespace
