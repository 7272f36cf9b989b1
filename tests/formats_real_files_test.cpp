// The formats library on real modules that Debian packages ship: each file's own module ends at
// the file's end, or is followed by padding only, and is exact; inside other data and cut short
// it keeps its length. A directory that is not installed is skipped with the package to install.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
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
};

const Shipped kShipped[] = {
    {formats::Kind::MOD, "ironseed-data", "/usr/share/games/ironseed/sound", ".MOD"},
    {formats::Kind::S3M, "gl-117-data", "/usr/share/games/gl-117/music", ".s3m", true},
    {formats::Kind::XM, "heroes-sound-tracks", "/usr/share/games/heroes/mod", ".xm"},
    {formats::Kind::IT, "biniax2-data", "/usr/share/games/biniax2/music", ".it"},
};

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
    // The smallest file of the set keeps the test quick.
    const fs::path path = *std::min_element(files.begin(), files.end(), [](auto& a, auto& b) {
        return fs::file_size(a) < fs::file_size(b);
    });
    const std::string module = contents(path);
    const auto alone = formats::formatOf(s.kind).examine(formats::MemorySource(module), 0);
    ASSERT_EQ(alone.verdict, formats::Verdict::Exact) << path;

    const std::string junk = fixtures::filler(4321, 17);
    const std::string inside = junk + module + junk;
    const auto e = formats::formatOf(s.kind).examine(formats::MemorySource(inside), junk.size());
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

INSTANTIATE_TEST_SUITE_P(Installed, RealModules, ::testing::ValuesIn(kShipped),
                         [](const auto& info) {
                             return std::string(formats::formatOf(info.param.kind).name);
                         });

}  // namespace
