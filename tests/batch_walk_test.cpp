// The batch command's walk over its inputs, called directly: trees deeper than the system's path
// limit, the files it hands over opened by what it gave, and directories moved while it is in
// them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/input_file.hpp"
#include "cli/walk.hpp"
#include "support/deep_tree.hpp"
#include "support/temp_dir.hpp"

namespace {

using testing_support::DeepChain;
using testing_support::TempDir;

struct Walked {
    std::vector<cli::FoundFile> files;
    std::vector<std::string> errors;
    std::vector<std::string> skipped;

    [[nodiscard]] std::vector<std::string> paths() const {
        std::vector<std::string> p;
        for (const auto& f : files) p.push_back(f.path);
        return p;
    }
};

// Walks `root`; `onFile` runs as each file is handed over, while the walk is at it.
Walked walk(const std::string& root,
            const std::function<void(const cli::FoundFile&)>& onFile = {}) {
    Walked w;
    cli::WalkHandlers handlers;
    handlers.file = [&](cli::FoundFile f) {
        if (onFile) onFile(f);
        w.files.push_back(std::move(f));
    };
    handlers.error = [&](const std::string& m) { w.errors.push_back(m); };
    handlers.skipped = [&](const std::string& m) { w.skipped.push_back(m); };
    const std::atomic<bool> stop{false};
    cli::walkInputs({root}, handlers, stop);
    return w;
}

std::string contents(const cli::FoundFile& found) {
    const cli::InputFile file(found);
    std::string bytes(file.size(), '\0');
    file.readAt(0, {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()});
    return bytes;
}

std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// 100 levels of 80-byte names: a path of some 8,100 bytes to the bottom, and far more levels
// than a walk keeps open.
constexpr std::size_t kLevels = 100;

TEST(BatchWalk, ATreeDeeperThanThePathLimitIsWalkedInNameOrderToTheBottom) {
    TempDir d;
    const DeepChain chain(d.path().string(), "deep", kLevels, std::string(80, 'd'));
    const std::string root = d.file("deep");
    const auto at = [&](std::size_t level, const std::string& name) {
        return d.path().string() + "/" + chain.path(level) + "/" + name;
    };
    ASSERT_GT(at(kLevels, "").size(), static_cast<std::size_t>(PATH_MAX));
    chain.write(kLevels, "a.bin", "bottom");
    ASSERT_EQ(::symlinkat("a.bin", chain.level(kLevels), "b.link"), 0);
    ASSERT_EQ(::symlinkat("..", chain.level(kLevels), "b.uplink"), 0);
    ASSERT_EQ(::mkfifoat(chain.level(kLevels), "c.pipe", 0644), 0);
    ASSERT_EQ(::mkdirat(chain.level(kLevels), "d", 0755), 0);
    chain.write(kLevels, "d/e.bin", "below the bottom");
    chain.write(20, "zz.bin", "level twenty");  // after level 21 in name order
    chain.write(0, "zz.bin", "top");

    // A walk keeps a bounded number of directories open, however deep it is.
    const std::size_t before = openDescriptors();
    std::size_t atTheBottom = 0;
    const Walked w = walk(root, [&](const cli::FoundFile& f) {
        if (f.name == "a.bin") atTheBottom = openDescriptors();
    });
    EXPECT_GT(atTheBottom, before);
    EXPECT_LT(atTheBottom, before + kLevels / 2);
    EXPECT_EQ(w.paths(), (std::vector<std::string>{at(kLevels, "a.bin"), at(kLevels, "d/e.bin"),
                                                   at(20, "zz.bin"), at(0, "zz.bin")}));
    EXPECT_EQ(w.skipped,
              std::vector<std::string>{at(kLevels, "c.pipe") + ": not a regular file, skipped"});
    EXPECT_TRUE(w.errors.empty()) << w.errors.front();
    // Each opens by what the walk handed over, also after the walk has left its directory.
    ASSERT_EQ(w.files.size(), 4U);
    EXPECT_EQ(contents(w.files[0]), "bottom");
    EXPECT_EQ(contents(w.files[1]), "below the bottom");
    EXPECT_EQ(contents(w.files[2]), "level twenty");
    EXPECT_EQ(contents(w.files[3]), "top");
}

// Directories moved while the walk is at the bottom: it carries on in the directories it entered,
// never in the ones that took their place or their new parents.
TEST(BatchWalk, DirectoriesMovedDuringTheWalkAreNotMistakenForOthers) {
    struct Case {
        const char* what;
        // Levels whose directory is moved into the top one, deepest first; a new empty
        // directory takes the place of the last.
        std::vector<std::size_t> moved;
        bool replaced;
        std::vector<std::size_t> errorLevels;
    };
    const std::vector<Case> cases = {
        {"a directory moved away: its parent is found again from the top", {30}, false, {}},
        {"the parent moved too and another put in its place", {30, 29}, true, {29}},
    };
    for (const Case& c : cases) {
        TempDir d;
        const DeepChain chain(d.path().string(), "deep", kLevels, std::string(80, 'd'));
        chain.write(kLevels, "a.bin", "bottom");
        chain.write(20, "zz.bin", "level twenty");
        const auto at = [&](std::size_t level) {
            return d.path().string() + "/" + chain.path(level);
        };
        int n = 0;
        const Walked w = walk(d.file("deep"), [&](const cli::FoundFile& f) {
            if (f.name != "a.bin") return;
            for (const std::size_t level : c.moved) {
                const std::string to = "moved" + std::to_string(++n);
                ASSERT_EQ(::renameat(chain.level(level - 1), chain.component().c_str(),
                                     chain.level(0), to.c_str()),
                          0);
            }
            if (c.replaced) {
                ASSERT_EQ(
                    ::mkdirat(chain.level(c.moved.back() - 1), chain.component().c_str(), 0755), 0);
            }
        });
        EXPECT_EQ(w.paths(), (std::vector<std::string>{at(kLevels) + "/a.bin", at(20) + "/zz.bin"}))
            << c.what;
        std::vector<std::string> errors;
        for (const std::size_t level : c.errorLevels)
            errors.push_back(at(level) + ": moved while it was walked");
        EXPECT_EQ(w.errors, errors) << c.what;
        ASSERT_EQ(w.files.size(), 2U) << c.what;
        EXPECT_EQ(contents(w.files[1]), "level twenty") << c.what;
    }
}

}  // namespace
