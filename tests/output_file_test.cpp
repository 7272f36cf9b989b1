// Saving a range of an input: holes kept, the digest of the scan checked against what was
// copied, and an input that changed under the scan reported instead of read as zeros.
#include "cli/output_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "cli/file_scan.hpp"
#include "support/module_fixtures.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempDir;

cli::Digest digestOf(std::string_view bytes) {
    cli::Sha256 sha;
    sha.update({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    return sha.finish();
}

const auto kIgnore = [](const cli::FileIdentity&) {};

// 4 KiB of data, a 64 MiB hole, 4 KiB of data.
TEST(SaveRange, HolesOfTheInputStayHolesAndTheBytesAreTheSame) {
    TempDir d;
    const std::string path = d.file("sparse.img");
    const std::string head = fixtures::filler(4096, 7);
    const std::string tail = fixtures::filler(4096, 9);
    constexpr std::uint64_t kHole = 64U << 20;
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), 4096);
        ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), 4096 + kHole), 4096);
        ::close(fd);
    }
    struct stat in {};
    ASSERT_EQ(::stat(path.c_str(), &in), 0);
    if (in.st_blocks * 512 > (1 << 20)) GTEST_SKIP() << "this file system stores no holes";

    const std::string whole = head + std::string(kHole, '\0') + tail;
    const cli::InputFile input(path);
    const cli::OutputDir out(d.file("out"));
    const std::atomic<bool> stop{false};
    // From inside the first data run to inside the last, and a range wholly inside the hole.
    struct Case {
        std::uint64_t start, length;
    };
    for (const Case c : {Case{100, whole.size() - 200}, Case{8192, 1U << 20}}) {
        const std::string name = "r" + std::to_string(c.start);
        const std::string_view expected = std::string_view(whole).substr(c.start, c.length);
        const std::string saved =
            cli::saveRange(input, out,
                           {c.start, c.length, name, cli::Replace::Never, digestOf(expected)},
                           kIgnore, kIgnore, stop)
                .path;
        EXPECT_EQ(saved, d.file("out") + "/" + name);
        struct stat st {};
        ASSERT_EQ(::stat(saved.c_str(), &st), 0);
        EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), c.length);
        EXPECT_LT(st.st_blocks * 512, 64 << 10) << name;
        EXPECT_TRUE(readFile(saved) == expected) << name;
    }
}

// Bytes that no longer match what the scan hashed (the input was rewritten in place) are not
// kept under the final name, and nothing else is left behind.
TEST(SaveRange, ACopyThatDiffersFromTheScannedBytesIsNotKept) {
    TempDir d;
    const std::string bytes = fixtures::filler(5000, 3);
    const std::string path = d.write("in.bin", bytes);
    const cli::InputFile input(path);
    const cli::OutputDir out(d.file("out"));
    const std::atomic<bool> stop{false};
    std::string rewritten = bytes;
    rewritten[4000] ^= 1;
    try {
        cli::saveRange(input, out, {0, 5000, "x.bin", cli::Replace::Never, digestOf(rewritten)},
                       kIgnore, kIgnore, stop);
        ADD_FAILURE() << "saved";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), path + ": changed while it was read");
    }
    EXPECT_TRUE(fs::is_empty(d.file("out")));
}

// An input cut short after it was opened: every read past the new end is an error of that
// input, never zeros taken for its bytes, whether the scan, an examination or a copy meets it.
TEST(InputChanged, AnInputThatShrankIsReportedNotReadAsZeros) {
    TempDir d;
    const std::string mod = fixtures::modModule("Shrinks");
    const std::string bytes = fixtures::filler(300000) + mod + fixtures::filler(1000);
    struct Case {
        std::size_t cutTo;  // the input's size once opened
        const char* what;
    };
    for (const Case c : {Case{100000, "the scan's block"}, Case{300000 + 1100, "the module"}}) {
        const std::string path = d.write("in.bin", bytes);
        const cli::InputFile input(path);
        fs::resize_file(path, c.cutTo);
        std::vector<formats::Kind> kinds;
        for (const auto& f : formats::allFormats()) kinds.push_back(f.kind);
        const cli::Scanner scanner({kinds});
        std::atomic<std::uint64_t> done{0};
        const std::atomic<bool> stop{false};
        cli::ScanBuffers buffers;
        const cli::FileScan scan = scanner.scan(input, buffers, done, stop);
        EXPECT_EQ(scan.error, path + ": changed while it was read") << c.what;
        EXPECT_TRUE(scan.found.empty()) << c.what;

        const cli::OutputDir out(d.file("out"));
        EXPECT_THROW(
            cli::saveRange(input, out, {300000, mod.size(), "m.mod", cli::Replace::Never, {}},
                           kIgnore, kIgnore, stop),
            std::runtime_error);
        EXPECT_TRUE(fs::is_empty(d.file("out")));
    }
}

}  // namespace
