// The every-occurrence scan of one input: each signature hit becomes a candidate module start,
// candidates are examined in order of their start, and what a user asked for is kept.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/input_file.hpp"
#include "cli/sha256.hpp"
#include "formats/format.hpp"

namespace scan {
class LiteralMatcher;
}

namespace cli {

struct ScanSettings {
    std::vector<formats::Kind> kinds;  // searched for; empty means none
    bool all = false;                  // keep implausible hits too
    std::uint64_t minSize = 0;         // on the bytes that would be saved
    std::uint64_t maxSize = std::numeric_limits<std::uint64_t>::max();
};

// A module (or, with `all`, an implausible hit) found in an input.
struct Found {
    std::uint64_t start = 0;
    const formats::Format* format = nullptr;
    std::string_view signature;
    formats::Examination examination;
    // The bytes to save: the module itself, or for a container (UMX) the module inside it,
    // from `dataStart` for `saved` bytes (the computed length, cut at the input's end).
    std::uint64_t dataStart = 0;
    std::uint64_t saved = 0;
    Digest sha256{};
};

// The format of the bytes saved: the module inside a container, or the module itself.
inline const formats::Format& savedFormat(const Found& f) {
    return f.examination.inner ? formats::formatOf(f.examination.inner->kind) : *f.format;
}

struct FileTally {
    std::uint64_t implausibleDropped = 0;  // hits whose header makes no sense
    std::uint64_t insideModules = 0;       // hits inside a module accepted before them
    std::uint64_t outsideSizeRange = 0;    // modules left out by --min-size/--max-size
};

struct FileScan {
    std::vector<Found> found;  // by start, then kind
    FileTally tally;
    std::optional<std::string> error;  // why the scan stopped early
    bool interrupted = false;
    // The work allowed for the input's examinations ran out: the hits from then on were not
    // examined in full and count as implausible.
    bool workSpent = false;
};

// The working memory of one scanning thread, kept from file to file: buffers this large would
// otherwise be mapped and unmapped again for every small file of a tree.
class ScanBuffers {
  public:
    std::uint8_t* block(std::size_t size);  // 64-byte aligned
    std::uint8_t* hash();

    struct Free {
        void operator()(std::uint8_t* p) const;
    };
    using Buffer = std::unique_ptr<std::uint8_t[], Free>;

  private:
    Buffer block_;
    std::size_t blockSize_ = 0;
    Buffer hash_;
};

// The signatures of the chosen kinds and the matcher over them; shared by every worker.
class Scanner {
  public:
    // Bytes read per block; blocks overlap by the longest signature less one byte.
    static constexpr std::size_t kBlockSize = std::size_t{256} << 10;

    explicit Scanner(ScanSettings settings);
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    // `bytesDone` grows by each block read; `stop` ends the scan between blocks.
    FileScan scan(const InputFile& file, ScanBuffers& buffers,
                  std::atomic<std::uint64_t>& bytesDone, const std::atomic<bool>& stop) const;

    struct Literal {
        const formats::Format* format;
        std::string_view bytes;
        std::int64_t headerOffset;
    };

  private:
    class Pass;

    ScanSettings settings_;
    std::vector<Literal> literals_;
    std::unique_ptr<scan::LiteralMatcher> matcher_;
    std::uint64_t maxHeaderOffset_ = 0;
};

}  // namespace cli
