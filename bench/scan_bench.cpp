// Runs the real scan pass headlessly on a file, every input box cancelled, and prints each
// found entry as the status label shows its hit. With --compare it also times a plain read()
// loop and the straightforward scan (one memmem per signature per chunk) on the same file.
//
// With --save DIR every input box is answered DIR/entryN instead (N counts the boxes shown),
// which saves every module found.
//
//   scan_bench FILE [--compare | --read-only-compare] [--threads N] [--portable] [--repeat N]
//   [--block CHUNKS] [--save DIR]
#include <fcntl.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/host.hpp"
#include "scan/extract.hpp"
#include "scan/scan_pass.hpp"

namespace {

class HeadlessHost : public core::Host {
  public:
    core::Answer messageBox(std::string_view text, std::string_view title,
                            core::Buttons b) override {
        std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(title.size()), title.data(),
                     static_cast<int>(text.size()), text.data());
        return b == core::Buttons::OK ? core::Answer::OK : core::Answer::Ignore;
    }
    std::string inputBox(std::string_view, std::string_view) override {
        return saveDir.empty() ? std::string() : saveDir + "/entry" + std::to_string(++boxes);
    }
    void setProgressText(std::string_view) override {}
    void setStatusText(std::string_view text) override {
        // Hit texts are the status texts of the form "KIND ID "..." found at N".
        if (text.size() > 8 && text.substr(3, 5) == " ID \"") hits.emplace_back(text);
    }
    core::ScanOptions scanOptions() override { return core::ScanOptions::all(); }
    void runCommand(const std::string&, const std::string&) override {}

    std::vector<std::string> hits;
    std::string saveDir;
    int boxes = 0;
};

double seconds(auto&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

std::int64_t plainRead(const char* path) {
    const int fd = ::open(path, O_RDONLY);
    constexpr std::size_t kBuffer = 1 << 20;
    std::unique_ptr<char, FreeDeleter> buf(static_cast<char*>(std::aligned_alloc(64, kBuffer)));
    std::int64_t total = 0;
    for (ssize_t n; (n = ::read(fd, buf.get(), kBuffer)) > 0;) total += n;
    ::close(fd);
    return total;
}

// The straightforward scan: every 32000-byte chunk searched once per signature with `found`
// (true when the signature occurs in the chunk); counts the first occurrences.
template <typename Found>
std::int64_t searchEachSignature(const char* path, Found&& found) {
    const int fd = ::open(path, O_RDONLY);
    std::vector<char> chunk(scan::kChunkSize);
    std::int64_t hits = 0;
    for (ssize_t n; (n = ::read(fd, chunk.data(), chunk.size())) > 0;)
        for (const scan::Signature& sig : scan::kSignatures)
            hits += found(std::string_view(chunk.data(), static_cast<std::size_t>(n)), sig.bytes);
    ::close(fd);
    return hits;
}

// One memmem per signature per chunk.
std::int64_t straightforwardScan(const char* path) {
    return searchEachSignature(path, [](std::string_view chunk, std::string_view sig) {
        return ::memmem(chunk.data(), chunk.size(), sig.data(), sig.size()) != nullptr;
    });
}

// The same with a plain byte-by-byte search (std::search with its default searcher): how a
// first-occurrence search is written without a tuned library behind it.
std::int64_t naiveScan(const char* path) {
    return searchEachSignature(path, [](std::string_view chunk, std::string_view sig) {
        return std::search(chunk.begin(), chunk.end(), sig.begin(), sig.end()) != chunk.end();
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s FILE [--compare | --read-only-compare] [--threads N] [--portable] "
                     "[--repeat N] [--block "
                     "CHUNKS] [--save DIR]\n",
                     argv[0]);
        return 2;
    }
    const char* path = argv[1];
    bool compare = false;
    bool skipSlow = false;  // compare with the read() loop only
    std::string saveDir;
    int repeat = 3;
    scan::EngineConfig config;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--compare")
            compare = true;
        else if (a == "--read-only-compare")
            compare = skipSlow = true;
        else if (a == "--portable")
            config.matcher = scan::MatcherPath::Portable;
        else if (a == "--threads" && i + 1 < argc)
            config.threads = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (a == "--repeat" && i + 1 < argc)
            repeat = std::atoi(argv[++i]);
        else if (a == "--block" && i + 1 < argc)
            config.chunksPerBlock = std::atoi(argv[++i]);
        else if (a == "--save" && i + 1 < argc)
            saveDir = argv[++i];
    }

    HeadlessHost host;
    host.saveDir = saveDir;
    os::Channels channels;
    std::vector<scan::FoundModule> found;
    double scanTime = 1e9;
    for (int r = 0; r < (compare ? repeat : 1); ++r) {
        host.hits.clear();
        channels.closeAll();
        scanTime = std::min(scanTime,
                            seconds([&] { scan::ScanPass(host, channels, path, found, config); }));
    }
    const double extractTime = seconds([&] { scan::ExtractModules(host, channels, path, found); });
    for (const std::string& h : host.hits) std::printf("%s\n", h.c_str());

    if (compare) {
        double readTime = 1e9, plainTime = 1e9, naiveTime = 1e9;
        std::int64_t bytes = 0, plainHits = 0;
        for (int r = 0; r < repeat; ++r) {
            readTime = std::min(readTime, seconds([&] { bytes = plainRead(path); }));
            if (!skipSlow)
                plainTime =
                    std::min(plainTime, seconds([&] { plainHits = straightforwardScan(path); }));
        }
        if (!skipSlow) naiveTime = seconds([&] { plainHits += naiveScan(path); });
        rusage ru{};
        ::getrusage(RUSAGE_SELF, &ru);
        const double mib = static_cast<double>(bytes) / (1 << 20);
        std::fprintf(stderr,
                     "file %.0f MiB, %zu entries, workers %u\n"
                     "read() loop, 1 MiB buffer: %8.3f s  %7.0f MiB/s\n"
                     "scan pass:                 %8.3f s  %7.0f MiB/s  %.2fx read\n",
                     mib, found.size(),
                     config.threads ? config.threads : scan::ChunkPipeline::defaultThreads(),
                     readTime, mib / readTime, scanTime, mib / scanTime, scanTime / readTime);
        if (!skipSlow)
            std::fprintf(
                stderr,
                "straightforward scan:      %8.3f s  %7.0f MiB/s  %.2fx read, %.1fx scan pass\n"
                "byte-by-byte scan:         %8.3f s  %7.0f MiB/s  %.2fx read, %.1fx scan pass\n"
                "(first-occurrence hits seen by the straightforward scans: %lld)\n",
                plainTime, mib / plainTime, plainTime / readTime, plainTime / scanTime, naiveTime,
                mib / naiveTime, naiveTime / readTime, naiveTime / scanTime,
                static_cast<long long>(plainHits));
        std::fprintf(stderr, "extraction (all cancelled): %7.3f s\npeak RSS: %.1f MiB\n",
                     extractTime, static_cast<double>(ru.ru_maxrss) / 1024);
    }
    return 0;
}
