// Counts what the formats library makes of every signature hit in the files under some
// directories: by kind, how many hits are exact, truncated or implausible. On trees that hold no
// modules (binaries, libraries, documentation) every plausible hit is a false positive, and each
// one is listed so it can be looked at.
//
//   format_hits [--kinds umx,med,...] DIR...
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "formats/format.hpp"
#include "formats/memory_source.hpp"

namespace {

// Lists the regular files under the given directories on one thread, then lets a pool of threads
// draw them from a shared counter, map each one and search it for the signatures of the chosen
// formats. A hit is turned back into the start of its would-be module and passed to the format's
// examine(), whose verdict decides what is counted. Threads gather results locally and merge them
// under one mutex; the report is printed after they are joined.
struct Counts {
    std::uint64_t exact = 0, truncated = 0, implausible = 0;
};

// A file's bytes, mapped read-only for the time of one look.
class Mapped {
  public:
    // On any failure, and for an empty or non-regular file, data_ stays null and size_ 0, so the
    // caller sees a file without bytes and finds no hits in it. The descriptor can be closed at
    // once because a mapping outlives it.
    explicit Mapped(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE,
                             fd, 0);
            if (p != MAP_FAILED) {
                data_ = static_cast<const std::uint8_t*>(p);
                size_ = static_cast<std::size_t>(st.st_size);
            }
        }
        ::close(fd);
    }
    ~Mapped() {
        if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    }
    // A copy would unmap the same range a second time.
    Mapped(const Mapped&) = delete;
    Mapped& operator=(const Mapped&) = delete;
    [[nodiscard]] std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

  private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Picks the formats whose lower-cased name stands in the comma-separated list; an empty list picks
// all. Both sides are wrapped in commas so that only whole names match: "umx,med" becomes
// ",umx,med,", which holds ",med," but not ",me,". The list itself is not lower-cased, so it must
// be given in lower case and without spaces.
std::vector<const formats::Format*> chosen(std::string_view list) {
    std::vector<const formats::Format*> out;
    for (const formats::Format& f : formats::allFormats()) {
        std::string lower(f.name);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (list.empty() ||
            ("," + std::string(list) + ",").find("," + lower + ",") != std::string::npos)
            out.push_back(&f);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string kinds;
    std::vector<std::string> roots;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--kinds" && i + 1 < argc)
            kinds = argv[++i];
        else
            roots.emplace_back(arg);
    }
    if (roots.empty()) {
        std::fprintf(stderr, "usage: format_hits [--kinds umx,med,...] DIR...\n");
        return 2;
    }
    const auto formats = chosen(kinds);
    std::vector<std::string> files;
    for (const auto& root : roots) {
        std::error_code ec;
        // The error_code overloads keep the walk from throwing: an error in opening or advancing
        // ends this root and keeps the files found so far. Symlinks are left out because
        // is_regular_file() follows them.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 root, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec) && !it->is_symlink(ec))
                files.push_back(it->path().string());
    }

    std::mutex lock;
    std::map<std::string, Counts> byKind;
    std::vector<std::string> plausible;
    std::atomic<std::size_t> next{0};
    std::atomic<std::uint64_t> bytes{0};
    const auto work = [&] {
        // Each index goes to exactly one thread, and a thread ends at its first index past the
        // last file.
        for (std::size_t i = next++; i < files.size(); i = next++) {
            const Mapped file(files[i]);
            const auto data = file.bytes();
            bytes += data.size();
            const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
            const formats::MemorySource source(data);
            for (const formats::Format* f : formats) {
                Counts counts;
                std::vector<std::string> found;
                for (const formats::Signature& sig : f->signatures) {
                    // The search resumes one byte after the hit, not after the signature, so
                    // overlapping occurrences count too: "aa" in "aaa" hits at 0 and 1.
                    for (std::size_t at = text.find(sig.bytes); at != std::string_view::npos;
                         at = text.find(sig.bytes, at + 1)) {
                        // The signature lies headerOffset bytes into the module. With an offset of
                        // 1080, a hit at 1100 gives start 20, while one at 1000 would start before
                        // the file and is counted nowhere.
                        if (static_cast<std::int64_t>(at) < sig.headerOffset) continue;
                        const std::uint64_t start =
                            at - static_cast<std::uint64_t>(sig.headerOffset);
                        const auto e = f->examine(source, start);
                        if (e.verdict == formats::Verdict::Implausible) {
                            ++counts.implausible;
                            continue;
                        }
                        ++(e.verdict == formats::Verdict::Exact ? counts.exact : counts.truncated);
                        found.push_back(files[i] + " @" + std::to_string(start) + " " +
                                        std::string(f->name) + " " +
                                        std::string(formats::verdictName(e.verdict)) + " " +
                                        std::to_string(e.length) + " " + e.reason);
                    }
                }
                // Taken once per file and format, so searching and examining run outside the lock.
                const std::lock_guard guard(lock);
                Counts& total = byKind[std::string(f->name)];
                total.exact += counts.exact;
                total.truncated += counts.truncated;
                total.implausible += counts.implausible;
                plausible.insert(plausible.end(), found.begin(), found.end());
            }
        }
    };
    std::vector<std::thread> threads;
    // hardware_concurrency() may return 0 when the number is unknown; one thread still runs then.
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        threads.emplace_back(work);
    for (auto& t : threads) t.join();

    // Threads append in whatever order they finish; sorting makes the listing repeatable. Offsets
    // compare as text, so "@10" comes before "@9".
    std::sort(plausible.begin(), plausible.end());
    for (const auto& line : plausible) std::printf("plausible: %s\n", line.c_str());
    std::printf("%zu files, %llu bytes\n%-5s %10s %10s %12s\n", files.size(),
                static_cast<unsigned long long>(bytes.load()), "kind", "exact", "truncated",
                "implausible");
    for (const formats::Format* f : formats) {
        // A kind without an entry, as when no file was found, is created here with zero counts.
        const Counts& c = byKind[std::string(f->name)];
        std::printf("%-5s %10llu %10llu %12llu\n", std::string(f->name).c_str(),
                    static_cast<unsigned long long>(c.exact),
                    static_cast<unsigned long long>(c.truncated),
                    static_cast<unsigned long long>(c.implausible));
    }
    return 0;
}
