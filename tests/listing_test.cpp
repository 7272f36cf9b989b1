/*
 * Runs the directory lists, the path helpers and the listing cache against real directories made
 * for each test. The fixture builds one directory of mixed entries, and its tests ask which of
 * them count as files or subdirectories and in what order. The cache test changes its directories
 * between calls and stamps a new time after each change, before it asks again. The error tests
 * make a call fail and compare the message that failureOf returns, while the path tests work on
 * strings alone.
 */
#include "os/listing.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "os/error.hpp"
#include "support/failure.hpp"
#include "support/temp_dir.hpp"

using testing_support::failureOf;
using testing_support::TempDir;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// A directory with every kind of entry the lists must tell apart.
class Listing : public ::testing::Test {
  protected:
    // The names mix upper and lower case so that a plain byte sort would show up. Several entries
    // match "*.mod" and must still be left out: the hidden file, the dangling link and the pipe. A
    // fatal failure here keeps the test body from running on a half-built directory.
    void SetUp() override {
        for (const char* name : {"b.mod", "A.MOD", "c.s3m", "readme", ".hidden.mod"})
            dir_.write(name, "x");
        fs::create_directory(dir_.path() / "sub");
        fs::create_directory(dir_.path() / "Zed");
        fs::create_directory(dir_.path() / ".git");
        // Link targets are relative to the directory that holds the link, so this one reaches the
        // b.mod written above, while missing.mod is never created.
        fs::create_symlink("b.mod", dir_.path() / "link.mod");
        fs::create_symlink("missing.mod", dir_.path() / "dangling.mod");
        fs::create_directory_symlink("sub", dir_.path() / "subLink");
        ASSERT_EQ(::mkfifo(dir_.file("pipe.mod").c_str(), 0600), 0);
    }
    std::string path() const { return dir_.path().string(); }

    TempDir dir_;
};

TEST_F(Listing, FilesAreOrdinaryVisibleMatchingAndSorted) {
    struct Case {
        std::string patterns;
        Names expected;
    };
    // Case is ignored in patterns, "*.*" also takes a name without a dot (readme), and a name that
    // matches two patterns is listed once: b.mod fits both halves of "*.mod;b*". An empty pattern
    // list matches nothing.
    const Case cases[] = {
        {"*.*", {"A.MOD", "b.mod", "c.s3m", "link.mod", "readme"}},
        {"*.MOD", {"A.MOD", "b.mod", "link.mod"}},
        {"*.MOD;*.S3M", {"A.MOD", "b.mod", "c.s3m", "link.mod"}},
        {"*.mod;b*", {"A.MOD", "b.mod", "link.mod"}},
        {"*.XM", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::listFiles(path(), os::PatternList(c.patterns)), c.expected) << c.patterns;
}

TEST_F(Listing, SubdirectoriesAreVisibleAndSorted) {
    // A link to a directory counts as a directory. Zed comes last because case is ignored; by
    // bytes its capital would put it first.
    EXPECT_EQ(os::listSubdirectories(path()), (Names{"sub", "subLink", "Zed"}));
    EXPECT_EQ(os::listSubdirectories(path() + "/"), (Names{"sub", "subLink", "Zed"}));
}

TEST_F(Listing, OrdinaryFileIsAVisibleRegularFile) {
    // Links are followed: link.mod is judged by the file it leads to, and dangling.mod leads to
    // none.
    const struct {
        std::string name;
        bool expected;
    } cases[] = {{"b.mod", true},        {"link.mod", true}, {"sub", false},
                 {".hidden.mod", false}, {"missing", false}, {"dangling.mod", false},
                 {"pipe.mod", false}};
    for (const auto& c : cases)
        EXPECT_EQ(os::isOrdinaryFile(dir_.file(c.name)), c.expected) << c.name;
}

TEST(ListingNames, OddNamesAreListedAsTheyAre) {
    TempDir dir;
    // The names stand in the order the list must return, from the control byte 1 up to the byte
    // 0xC3, so the comparison checks the order as well as the unchanged bytes.
    const Names names = {"\001ctl.mod", "my song.mod", "new\nline.mod", "tab\tname.mod",
                         "\303\274nic\303\266de.mod"};
    for (const std::string& n : names) dir.write(n, "x");
    EXPECT_EQ(os::listFiles(dir.path().string(), os::PatternList("*.MOD")), names);
}

TEST(ListingNames, DisplayOrderIgnoresCaseThenTakesBytes) {
    Names names = {"b", "\xC3\xA9", "B", "a", "Z", "_x", "A", "ab", "Ab"};
    std::sort(names.begin(), names.end(), os::displayLess);
    // "_" (0x5F) comes before the letters, which holds when they are compared in lower case ("a"
    // is 0x61) but not in upper case ("Z" is 0x5A). Equal names fall back to bytes, so "A"
    // precedes "a". The byte 0xC3 comes last, as an unsigned value.
    EXPECT_EQ(names, (Names{"_x", "A", "a", "Ab", "ab", "B", "b", "Z", "\xC3\xA9"}));
}

// A change within one tick of the file system's clock can keep the directory's times; giving
// each change a time of its own makes the test independent of that.
void touched(const fs::path& dir, int step) {
    // Call it after the change, which sets the directory's time itself, and with a new step for
    // each change to the same directory.
    fs::last_write_time(dir, fs::file_time_type(std::chrono::seconds(1'000'000 + step)));
}

TEST(ListingCache, ReadsAgainWhenTheDirectoryChangesAndServesEachDirectoryAsked) {
    TempDir a, b;
    a.write("one.mod", "x");
    b.write("two.mod", "x");
    os::ListingCache cache;
    EXPECT_EQ(cache.of(a.path().string()).files, Names{"one.mod"});
    a.write("Zz.mod", "x");
    touched(a.path(), 1);
    EXPECT_EQ(cache.of(a.path().string()).files, (Names{"one.mod", "Zz.mod"}));
    // One file goes and one directory comes before the cache is asked again, so both lists must
    // come from the new read.
    fs::remove(a.path() / "one.mod");
    fs::create_directory(a.path() / "new");
    touched(a.path(), 2);
    const os::Listing& now = cache.of(a.path().string());
    EXPECT_EQ(now.files, Names{"Zz.mod"});
    EXPECT_EQ(now.subdirectories, Names{"new"});
    EXPECT_EQ(cache.of(b.path().string()).files, Names{"two.mod"});
    // A directory that cannot be read throws and leaves the cache answering for the others.
    EXPECT_EQ(failureOf([&] { cache.of(b.file("missing")); }), "Path not found");
    EXPECT_EQ(cache.of(b.path().string()).files, Names{"two.mod"});
    EXPECT_EQ(cache.of(a.path().string()).files, Names{"Zz.mod"});
}

TEST(ListingErrors, MissingOrNonDirectoryPathIsPathNotFound) {
    TempDir dir;
    const std::string file = dir.write("plain", "x");
    // A missing name, a path below a missing one, an ordinary file and an empty path all have to
    // give the same message.
    for (const std::string& p :
         {dir.file("missing"), dir.file("missing/deeper"), file, std::string()}) {
        EXPECT_EQ(failureOf([&] { os::listFiles(p, os::PatternList("*.*")); }), "Path not found")
            << p;
        EXPECT_EQ(failureOf([&] { os::listSubdirectories(p); }), "Path not found") << p;
    }
}

TEST(ListingErrors, DirectoryRemovedWhileOpenIsPathNotFound) {
    TempDir dir;
    const std::string gone = dir.file("gone");
    fs::create_directory(gone);
    // The descriptor has to be open before the directory is removed. On Linux the path through it
    // can still be opened, and the error comes from reading the entries.
    const int fd = ::open(gone.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    fs::remove(gone);
    // The descriptor keeps the removed directory reachable by a path.
    const std::string viaFd = "/proc/self/fd/" + std::to_string(fd);
    EXPECT_EQ(failureOf([&] { os::listFiles(viaFd, os::PatternList("*.*")); }), "Path not found");
    EXPECT_EQ(failureOf([&] { os::listSubdirectories(viaFd); }), "Path not found");
    ::close(fd);
}

// The child gives up its group before its user, since it could not change the group afterwards.
// Exit code 2 marks a failed switch, which the expected code 0 turns into a test failure. Both
// messages go to the standard error output, where the pattern looks for them.
TEST(ListingErrors, UnreadableDirectoryIsPermissionDenied) {
    TempDir dir;
    const std::string locked = dir.file("locked");
    fs::create_directory(locked);
    ::chmod(locked.c_str(), 0);
    // Run as an unprivileged user in a child, since root reads any directory.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
            std::cerr << failureOf([&] { os::listSubdirectories(locked); }) << "|"
                      << failureOf([&] { os::listFiles(locked, os::PatternList("*.*")); });
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "Permission denied\\|Permission denied");
    ::chmod(locked.c_str(), 0700);
}

TEST(PathRules, JoinPutsOneSlashBetween) {
    // A slash is added where the directory does not end in one, so "/" and "/music/" keep theirs
    // and "/music" gains one.
    const struct {
        std::string dir, name, expected;
    } cases[] = {{"/", "SONG.MOD", "/SONG.MOD"},
                 {"/music", "SONG.MOD", "/music/SONG.MOD"},
                 {"/music/", "SONG.MOD", "/music/SONG.MOD"},
                 {"/my music", "a b.mod", "/my music/a b.mod"}};
    for (const auto& c : cases) EXPECT_EQ(os::joinPath(c.dir, c.name), c.expected) << c.dir;
}

TEST(PathRules, ChainRunsFromRootAndParentIsOneUp) {
    // Doubled and trailing slashes vanish from the results: "/a//b/" gives the same chain and
    // parent as "/a/b". The root is its own parent, so going up from it stays there.
    const struct {
        std::string dir;
        Names chain;
        std::string parent;
    } cases[] = {{"/", {"/"}, "/"},
                 {"/a", {"/", "/a"}, "/"},
                 {"/a/b", {"/", "/a", "/a/b"}, "/a"},
                 {"/a//b/", {"/", "/a", "/a/b"}, "/a"},
                 {"/my dir/sub", {"/", "/my dir", "/my dir/sub"}, "/my dir"}};
    for (const auto& c : cases) {
        EXPECT_EQ(os::pathChain(c.dir), c.chain) << c.dir;
        EXPECT_EQ(os::parentOf(c.dir), c.parent) << c.dir;
    }
}

}  // namespace
