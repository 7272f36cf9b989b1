// Times the Custom Rip copy of a large range and the extraction of a module that runs to the
// end of the file against cp(1) of a file of the same size, and reports the peak memory of the
// process.
//
// Usage: rip_bench [directory] [MiB]   (defaults: /tmp, 1024)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/host.hpp"
#include "os/channels.hpp"
#include "rip/custom_rip.hpp"
#include "scan/extract.hpp"

namespace {

class QuietHost : public core::Host {
  public:
    core::Answer messageBox(std::string_view text, std::string_view, core::Buttons) override {
        std::fprintf(stderr, "unexpected message: %.*s\n", static_cast<int>(text.size()),
                     text.data());
        std::exit(1);
    }
    std::string inputBox(std::string_view, std::string_view) override { return answer; }
    void setProgressText(std::string_view text) override { caption = std::string(text); }
    void setStatusText(std::string_view text) override { caption = std::string(text); }
    core::ScanOptions scanOptions() override { return core::ScanOptions::none(); }
    void runCommand(const std::string&, const std::string&) override {}

    std::string caption;
    std::string answer;  // the name every input box is answered with
};

double seconds(auto&& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Before each timed copy: every output written so far leaves the page cache (written back
// first), and the source is read into it, so each copy starts from a cached source whatever
// the memory pressure of the machine, and none pays for the write-back of another.
void settle(const std::string& source, const std::vector<std::string>& outputs) {
    ::sync();
    for (const std::string& path : outputs) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) continue;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    const int fd = ::open(source.c_str(), O_RDONLY);
    std::vector<char> block(1 << 20);
    while (::read(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

void writeSource(const std::string& path, std::size_t mib) {
    std::vector<char> block(1 << 20);
    std::ofstream out(path, std::ios::binary);
    for (std::size_t i = 0; i < mib; ++i) {
        for (std::size_t j = 0; j < block.size(); ++j) block[j] = static_cast<char>(i * 7 + j);
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : "/tmp";
    const std::size_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
    const std::string source = (dir / "rip_bench_source.bin").string();
    const std::string viaCp = (dir / "rip_bench_cp.bin").string();
    const std::string viaRip = (dir / "rip_bench_rip.bin").string();
    const std::string viaExtract = (dir / "rip_bench_extract.mod").string();
    writeSource(source, mib);
    const std::string last = std::to_string(mib * (1u << 20) - 1);

    std::string cp = "cp '";
    cp.append(source).append("' '").append(viaCp).append("'");
    // Best of five rounds.
    double bestCp = 1e9, bestRip = 1e9, bestExtract = 1e9;
    for (int round = 0; round < 5; ++round) {
        for (const std::string& p : {viaCp, viaRip, viaExtract}) std::filesystem::remove(p);
        settle(source, {viaCp, viaRip, viaExtract});
        bestCp = std::min(bestCp, seconds([&] {
                              if (std::system(cp.c_str()) != 0) std::exit(1);
                          }));
        settle(source, {viaCp, viaRip, viaExtract});
        QuietHost host;
        os::Channels channels;
        bestRip = std::min(
            bestRip, seconds([&] { rip::customRip(host, channels, viaRip, "0", last, source); }));
        if (host.caption.empty()) return 1;
        settle(source, {viaCp, viaRip, viaExtract});
        // A MOD found at the file's start: the extraction copies the whole file.
        host.answer = viaExtract;
        host.caption.clear();
        bestExtract = std::min(bestExtract, seconds([&] {
                                   channels.openBinary(os::Channel::Input, source);
                                   scan::ExtractModules(host, channels, source, {{"MOD", 0}});
                               }));
        if (host.caption != "Done" || std::filesystem::file_size(viaExtract) != mib << 20) return 1;
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "range %zu MiB: cp %.3f s, custom rip %.3f s (%.2fx cp), extraction %.3f s (%.2fx "
        "cp), peak RSS %ld KiB\n",
        mib, bestCp, bestRip, bestRip / bestCp, bestExtract, bestExtract / bestCp, usage.ru_maxrss);
    std::filesystem::remove(source);
    std::filesystem::remove(viaCp);
    std::filesystem::remove(viaRip);
    std::filesystem::remove(viaExtract);
    return 0;
}
