// Writes the inputs the batch benchmarks are measured on, the same on every run of one machine:
//   make_bench_data file OUT SIZE [FROM]   OUT: the regular files under FROM (default /usr), in
//                                          path order, joined until SIZE bytes (K, M, G suffixes;
//                                          FROM read again from its start if it holds less)
//   make_bench_data tree DIR SOURCE [COUNT [MAX]]
//                                          DIR: COUNT files (default 100000) of 0..MAX bytes
//                                          (default 4096), each a slice of SOURCE at an offset
//                                          drawn from a fixed seed, 1000 to a subdirectory
// e.g. make_bench_data file /tmp/usr1g.bin 1G && make_bench_data tree /tmp/tree100k /tmp/usr1g.bin
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "os/io.hpp"
#include "os/unique_fd.hpp"

namespace {

namespace fs = std::filesystem;

// Builds benchmark inputs from files already on the machine. main() checks the number of arguments
// and chooses between joinFiles(), which appends files in path order to one output, and
// sliceTree(), which cuts many small files out of one source with a fixed-seed generator. Both
// write through create() and writeAll(). Failures that cannot be skipped end in die(), which exits
// with status 1 and leaves on disk what was already written.
[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "make_bench_data: %s\n", why.c_str());
    std::exit(1);
}

// Reads decimal digits and at most one upper-case suffix in powers of 1024: "16K" gives 16 << 10 =
// 16384. Text without a leading digit, or with anything else after the digits, such as "1GB", ends
// the program.
std::uint64_t parseSize(std::string_view text) {
    std::uint64_t value = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (i == 0) die("not a size: " + std::string(text));
    const std::string_view suffix = text.substr(i);
    if (suffix.empty()) return value;
    if (suffix == "K") return value << 10;
    if (suffix == "M") return value << 20;
    if (suffix == "G") return value << 30;
    die("not a size: " + std::string(text));
}

os::UniqueFd create(const fs::path& path) {
    os::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.valid()) die(path.string() + ": " + std::system_category().message(errno));
    return fd;
}

void writeAll(const os::UniqueFd& fd, const std::uint8_t* data, std::size_t size,
              const fs::path& path) {
    const os::IoResult r = os::writeFully(fd.get(), {data, size});
    if (r.done != size) die(path.string() + ": " + std::system_category().message(r.error));
}

// Directory order depends on the file system, so the paths are sorted to make the joined output
// repeatable. A walk that fails returns what it had found, which is nothing for a missing
// directory.
std::vector<fs::path> regularFiles(const fs::path& from) {
    std::vector<fs::path> paths;
    std::error_code ec;
    const auto options = fs::directory_options::skip_permission_denied;
    for (fs::recursive_directory_iterator it(from, options, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) && !it->is_symlink(typeError))
            paths.push_back(it->path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

void joinFiles(const fs::path& out, std::uint64_t size, const fs::path& from) {
    // Listed before the output is created, so an empty FROM ends the program without touching OUT,
    // and a new OUT inside FROM is not read as its own input.
    const std::vector<fs::path> paths = regularFiles(from);
    if (paths.empty()) die("no files under " + from.string());
    const os::UniqueFd target = create(out);
    std::vector<std::uint8_t> buffer(1 << 20);
    std::uint64_t written = 0;
    // Passes over the files until SIZE bytes are written; a pass that reads nothing ends it.
    while (written < size) {
        const std::uint64_t before = written;
        for (const fs::path& path : paths) {
            if (written >= size) break;
            const os::UniqueFd source(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
            if (!source.valid()) continue;
            // Reads whole buffers until one comes back short, which ends the file: 2.5 MiB takes
            // reads at 0, 1 and 2 MiB, the last half full.
            for (std::uint64_t at = 0; written < size; at += buffer.size()) {
                const os::IoResult got = os::readFullyAt(source.get(), at, buffer);
                // Cuts the last piece to fit: with 600K of 1M written and 700K read, 424K is
                // taken.
                const auto take =
                    static_cast<std::size_t>(std::min<std::uint64_t>(got.done, size - written));
                writeAll(target, buffer.data(), take, out);
                written += take;
                if (got.done < buffer.size()) break;
            }
        }
        // Without this, files that are all empty or unreadable would keep the outer loop running
        // forever.
        if (written == before) die("nothing readable under " + from.string());
    }
}

void sliceTree(const fs::path& dir, const fs::path& sourcePath, std::uint64_t count,
               std::uint64_t most) {
    const os::UniqueFd source(::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!source.valid() || ::fstat(source.get(), &st) != 0)
        die(sourcePath.string() + ": " + std::system_category().message(errno));
    const auto sourceSize = static_cast<std::uint64_t>(st.st_size);
    // Keeps the subtraction below from wrapping and every slice inside the source: with 10000
    // bytes and a maximum of 4096, offsets reach 5904, and 5904 + 4096 = 10000.
    if (sourceSize <= most) die(sourcePath.string() + " is smaller than one file of the tree");
    std::mt19937_64 random(20261221);
    // The standard fixes the generator's sequence but not how a distribution maps it, so another
    // standard library may produce a different tree.
    std::uniform_int_distribution<std::uint64_t> sizes(0, most);
    std::uniform_int_distribution<std::uint64_t> offsets(0, sourceSize - most);
    std::vector<std::uint8_t> buffer(most);
    for (std::uint64_t i = 0; i < count; ++i) {
        const fs::path sub = dir / std::to_string(i / 1000);
        // Indices rise by one, so the first file of each thousand makes the directory for the
        // rest: file 2345 goes to 2/2345.bin.
        if (i % 1000 == 0) fs::create_directories(sub);
        // Size is drawn before offset for each file; swapping the two draws would change the tree.
        // A larger count only adds files after the same first ones.
        const std::uint64_t size = sizes(random);
        const std::uint64_t offset = offsets(random);
        // A short read must not pass, since the rest of the buffer may still hold bytes of an
        // earlier slice.
        if (os::readFullyAt(source.get(), offset, {buffer.data(), size}).done != size)
            die(sourcePath.string() + ": short read");
        const fs::path path = sub / (std::to_string(i) + ".bin");
        writeAll(create(path), buffer.data(), size, path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() >= 3 && args.size() <= 4 && args[0] == "file") {
        joinFiles(args[1], parseSize(args[2]), args.size() == 4 ? args[3] : "/usr");
    } else if (args.size() >= 3 && args.size() <= 5 && args[0] == "tree") {
        // COUNT takes the size suffixes too, so "100K" means 102400 files, not 100000.
        sliceTree(args[1], args[2], args.size() >= 4 ? parseSize(args[3]) : 100000,
                  args.size() == 5 ? parseSize(args[4]) : 4096);
    } else {
        std::fprintf(stderr,
                     "usage: make_bench_data file OUT SIZE [FROM]\n"
                     "       make_bench_data tree DIR SOURCE [COUNT [MAX]]\n");
        return 2;
    }
    return 0;
}
