// Counts the verdicts of every signature occurrence in trees of files: on trees that hold no
// modules every hit is a false positive, so the plausible ones show where the checks are too
// weak; in module trees each file's own module (a hit at its start whose kind matches its
// extension) must come out exact, at the file's size or with only zero padding after it.
//
//   verdict_census [--modules DIR]... [DIR]...
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/format.hpp"
#include "scan/literal_matcher.hpp"

namespace {

namespace fs = std::filesystem;

// pread on a descriptor of its own; bytes past the end (or unreadable) read as zero.
class FileSource final : public formats::Source {
  public:
    explicit FileSource(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st {};
        // The size is taken once, at opening. A failed open or fstat leaves it 0, so read() then
        // never calls pread and returns only zeros.
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0) size_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~FileSource() override {
        if (fd_ >= 0) ::close(fd_);
    }
    // The object owns its descriptor, so a copy would close the same descriptor a second time.
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    [[nodiscard]] bool ok() const { return fd_ >= 0; }
    [[nodiscard]] std::uint64_t size() const override { return size_; }
    // The whole output is zeroed first, so whatever pread doesn't fill stays zero. With size 100,
    // a read of 8 bytes at offset 96 gives 4 bytes from the file and 4 zeros. The loop is there
    // because pread may return fewer bytes than asked.
    void read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        std::size_t done = 0;
        while (done < out.size() && offset + done < size_) {
            const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                                      static_cast<off_t>(offset + done));
            // An error, or an end that comes before the recorded size, stops the read and leaves
            // the remaining bytes zero; the caller isn't told.
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
    }

  private:
    int fd_;
    std::uint64_t size_ = 0;
};

// What a matcher index stands for: the kind whose signature matched, and how far that signature
// lies from the module's start.
struct Literal {
    formats::Kind kind;
    std::int64_t headerOffset;
};

struct Counts {
    // Indexed by the numeric value of the verdict: 0 exact, 1 truncated, 2 implausible, the order
    // printCounts relies on. A further verdict value would need a longer array.
    std::array<std::uint64_t, 3> byVerdict{};
};

// Totals for one group of trees. falseHits takes every hit that isn't a file's own module, in
// module trees too; realModules takes at most one hit per file.
struct Census {
    std::map<std::string, Counts> falseHits;  // by kind name
    std::map<std::string, Counts> realModules;
    std::uint64_t files = 0, bytes = 0, realAtSize = 0, realPadded = 0;
    std::vector<std::string> plausibleFalse, badReal;
};

std::string lower(std::string s) {
    // tolower is undefined for negative values other than EOF, so the character goes through
    // unsigned char first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Bytes [from, size) are padding: all 0x00, or all 0x80 (silence in unsigned samples).
bool paddingFrom(const FileSource& f, std::uint64_t from) {
    std::vector<std::uint8_t> buf(65536);
    std::uint8_t pad = 0;
    for (std::uint64_t at = from; at < f.size(); at += buf.size()) {
        const auto n = std::min<std::uint64_t>(buf.size(), f.size() - at);
        f.read(at, {buf.data(), static_cast<std::size_t>(n)});
        // The first byte after the module chooses the padding value for the whole tail, across
        // blocks. A tail of 0x00 that later turns to 0x80 is therefore rejected. If `from` is at
        // or past the size, the loop never runs and the answer is true.
        if (at == from) pad = buf[0];
        if ((pad != 0x00 && pad != 0x80) ||
            std::any_of(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n),
                        [pad](std::uint8_t b) { return b != pad; }))
            return false;
    }
    return true;
}

void examineFile(const fs::path& path, bool moduleTree, const scan::LiteralMatcher& matcher,
                 const std::vector<Literal>& literals, Census& census) {
    const FileSource file(path);
    // Unopenable and empty files are left out of the file count as well as the byte count.
    if (!file.ok() || file.size() == 0) return;
    ++census.files;
    census.bytes += file.size();
    const std::string ext = lower(path.extension().string());
    bool ownFound = false;

    constexpr std::size_t kBuffer = 1 << 20;
    // One byte less than the longest literal is enough: a literal starting on the last byte before
    // kBuffer still fits entirely in the buffer.
    const std::size_t overlap = matcher.longest() - 1;
    // The extra kPadding bytes are room behind the searched data for the matcher; they are not
    // part of the length passed to forEach.
    std::vector<char> buf(kBuffer + overlap + scan::LiteralMatcher::kPadding);
    // Steps by kBuffer, not by the amount read, so consecutive buffers share `overlap` bytes.
    for (std::uint64_t at = 0; at < file.size(); at += kBuffer) {
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBuffer + overlap, file.size() - at));
        file.read(at, {reinterpret_cast<std::uint8_t*>(buf.data()), n});
        matcher.forEach(buf.data(), n, [&](std::size_t pos, std::size_t index) {
            // An occurrence starting in the overlap belongs to the next buffer.
            if (pos >= kBuffer && at + kBuffer < file.size()) return;
            const Literal& l = literals[index];
            const std::uint64_t hit = at + pos;
            // The header would begin before the file. Without this test the unsigned subtraction
            // below would wrap to a huge offset.
            if (hit < static_cast<std::uint64_t>(l.headerOffset)) return;
            // The start may lie in an earlier buffer: a hit at 1048600 with headerOffset 44 gives
            // 1048556, before the second buffer's first byte at 1048576. This works because the
            // examiner reads through `file`, not through `buf`.
            const std::uint64_t start = hit - static_cast<std::uint64_t>(l.headerOffset);
            const formats::Format& format = formats::formatOf(l.kind);
            const formats::Examination e = format.examine(file, start);
            const auto v = static_cast<std::size_t>(e.verdict);
            // A file's own module starts at its start and has the kind its name says, or is
            // plausible anyway (a module saved under another kind's extension).
            const bool own = moduleTree && start == 0 && !ownFound &&
                             (ext == "." + std::string(format.ext) ||
                              e.verdict != formats::Verdict::Implausible);
            if (own) {
                // Only the first qualifying hit is taken as the file's own; later hits at start 0
                // are counted with the other hits.
                ownFound = true;
                ++census.realModules[std::string(format.name)].byVerdict[v];
                const bool atSize = e.verdict == formats::Verdict::Exact && e.length == file.size();
                const bool padded =
                    e.verdict == formats::Verdict::Exact && !atSize && paddingFrom(file, e.length);
                // Adds 0 or 1. `padded` requires !atSize, so a file enters at most one of the two
                // sums.
                census.realAtSize += atSize;
                census.realPadded += padded;
                if (!atSize && !padded)
                    census.badReal.push_back(path.string() + " " + std::string(format.name) + " " +
                                             std::string(formats::verdictName(e.verdict)) +
                                             " length " + std::to_string(e.length) + " of " +
                                             std::to_string(file.size()) + " (" + e.reason + ")");
                return;
            }
            ++census.falseHits[std::string(format.name)].byVerdict[v];
            // Only the first 40 examples are kept for printing; the counts above continue past
            // that.
            if (e.verdict != formats::Verdict::Implausible && census.plausibleFalse.size() < 40)
                census.plausibleFalse.push_back(
                    path.string() + " @" + std::to_string(start) + " " + std::string(format.name) +
                    " " + std::string(formats::verdictName(e.verdict)) + " length " +
                    std::to_string(e.length) + " \"" + e.title + "\"");
        });
    }
}

void walk(const fs::path& root, bool moduleTree, const scan::LiteralMatcher& matcher,
          const std::vector<Literal>& literals, Census& census) {
    std::error_code ec;
    // symlink_status doesn't follow links, so only a root that is itself a regular file is
    // examined directly.
    if (fs::is_regular_file(fs::symlink_status(root, ec))) {
        examineFile(root, moduleTree, matcher, literals, census);
        return;
    }
    for (fs::recursive_directory_iterator
             it(root, fs::directory_options::skip_permission_denied, ec),
         end;
         it != end; it.increment(ec)) {
        if (ec) break;
        // is_regular_file follows links, hence the separate symlink test: a linked file isn't
        // counted again under its link's name.
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            examineFile(it->path(), moduleTree, matcher, literals, census);
    }
}

void printCounts(const char* heading, const std::map<std::string, Counts>& counts) {
    std::printf("%s\n  %-5s %12s %12s %12s\n", heading, "kind", "implausible", "truncated",
                "exact");
    // Goes through the registry rather than the map, so rows come in registry order; kinds without
    // hits get no row.
    for (const formats::Format& f : formats::allFormats()) {
        const auto it = counts.find(std::string(f.name));
        if (it == counts.end()) continue;
        const auto& c = it->second.byVerdict;
        std::printf("  %-5s %12llu %12llu %12llu\n", std::string(f.name).c_str(),
                    static_cast<unsigned long long>(c[2]), static_cast<unsigned long long>(c[1]),
                    static_cast<unsigned long long>(c[0]));
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<fs::path, bool>> roots;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The flag covers only the one directory after it; other arguments are plain trees.
        if (arg == "--modules" && i + 1 < argc)
            roots.emplace_back(argv[++i], true);
        else
            roots.emplace_back(arg, false);
    }
    if (roots.empty()) {
        std::fprintf(stderr, "usage: %s [--modules DIR]... [DIR]...\n", argv[0]);
        return 2;
    }
    std::vector<std::string> bytes;
    std::vector<Literal> literals;
    // Both vectors grow together, so the index the matcher reports for a literal in `bytes` also
    // finds its entry in `literals`.
    for (const formats::Format& f : formats::allFormats())
        for (const formats::Signature& s : f.signatures) {
            bytes.emplace_back(s.bytes);
            literals.push_back({f.kind, s.headerOffset});
        }
    const scan::LiteralMatcher matcher(bytes);

    // Kept apart because a hit in a plain tree is false by definition, while module trees also
    // hold real ones.
    Census plain, modules;
    for (const auto& [root, moduleTree] : roots)
        walk(root, moduleTree, matcher, literals, moduleTree ? modules : plain);

    std::printf("non-module trees: %llu files, %llu bytes\n",
                static_cast<unsigned long long>(plain.files),
                static_cast<unsigned long long>(plain.bytes));
    printCounts("false positives (every hit):", plain.falseHits);
    for (const std::string& s : plain.plausibleFalse) std::printf("  plausible: %s\n", s.c_str());
    // Skipped when no module file was counted, whether or not --modules was given.
    if (modules.files != 0) {
        std::printf("module trees: %llu files, %llu bytes\n",
                    static_cast<unsigned long long>(modules.files),
                    static_cast<unsigned long long>(modules.bytes));
        printCounts("true positives (each file's own module):", modules.realModules);
        std::printf("  at the file's size: %llu, followed by padding only: %llu\n",
                    static_cast<unsigned long long>(modules.realAtSize),
                    static_cast<unsigned long long>(modules.realPadded));
        for (const std::string& s : modules.badReal) std::printf("  not exact: %s\n", s.c_str());
        printCounts("other hits inside module files:", modules.falseHits);
        for (const std::string& s : modules.plausibleFalse)
            std::printf("  plausible: %s\n", s.c_str());
    }
    return 0;
}
