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
#include "cli/probe.hpp"
#include "cli/sha256.hpp"
#include "formats/format.hpp"
#include "os/io.hpp"

namespace scan {
class LiteralMatcher;
}

namespace cli {

struct ScanSettings {
    std::vector<formats::Kind> kinds;  // searched for; empty means none
    bool all = false;                  // keep implausible hits too
    std::uint64_t minSize = 0;         // on the bytes that would be saved
    std::uint64_t maxSize = std::numeric_limits<std::uint64_t>::max();
    bool verbose = false;   // keep a note of every hit that is not kept
    bool probe = false;     // hand every module to the player library
    bool playable = false;  // keep only modules the library loads (with `probe`)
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
    std::uint64_t extent = 0;  // of the hit itself inside the input (a container's own length)
    Digest sha256{};
    // With ScanSettings::probe, for an exact or truncated module: what the library made of the
    // saved bytes (its log only with `verbose`).
    std::optional<ProbeResult> probe;
    // With `probe` and `verbose`, for an implausible hit: the library's header check accepts it.
    bool headerAccepted = false;
};

// The format of the bytes saved: the module inside a container, or the module itself.
inline const formats::Format& savedFormat(const Found& f) {
    return f.examination.inner ? formats::formatOf(f.examination.inner->kind) : *f.format;
}

struct FileTally {
    std::uint64_t implausibleDropped = 0;  // hits whose header makes no sense
    std::uint64_t insideModules = 0;       // hits inside a module accepted before them
    std::uint64_t outsideSizeRange = 0;    // modules left out by --min-size/--max-size
    std::uint64_t notPlaying = 0;          // modules left out by --playable
};

// A hit that was not kept, and why (collected with ScanSettings::verbose).
struct Dropped {
    enum class Why { Implausible, InsideModule, OutsideSizeRange, NotPlaying };
    std::uint64_t start = 0;
    const formats::Format* format = nullptr;
    Why why = Why::Implausible;
    std::string reason;       // the examiner's, for an implausible hit
    std::uint64_t other = 0;  // the module it lies inside, or the size it has
    formats::Verdict verdict = formats::Verdict::Implausible;  // NotPlaying: the examiner's
    bool headerAccepted = false;       // implausible, yet the library's header check accepts it
    std::optional<ProbeResult> probe;  // NotPlaying: what the library said
};

struct FileScan {
    std::vector<Found> found;      // by start, then kind
    std::vector<Dropped> dropped;  // by start, with ScanSettings::verbose only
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
    // The whole of a module to probe, hashed from the same bytes; `size` at most kProbeLimit.
    std::uint8_t* module(std::size_t size);
    // Gives back a module buffer grown far beyond what most modules need.
    void trimModule();

    using Buffer = os::AlignedBuffer;

  private:
    Buffer block_;
    std::size_t blockSize_ = 0;
    Buffer hash_;
    Buffer module_;
    std::size_t moduleSize_ = 0;
};

// A signature hit as the start of a module it may belong to.
struct Candidate {
    std::uint64_t start = 0;
    std::uint32_t literal = 0;      // in Scanner's table
    std::uint32_t formatOrder = 0;  // the kind's place in the registry
};

// The hits of one range of an input, found by any thread, before any of them is decided.
struct RangeHits {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;  // hits at positions [begin, end) were looked for
    std::vector<Candidate> candidates;
    std::uint64_t droppedEarly = 0;    // hits that their first fields showed to be no module
    std::vector<Dropped> dropped;      // with ScanSettings::verbose
    std::optional<std::string> error;  // a failed read: the range and the rest are not scanned
    bool interrupted = false;
};

class Scanner;
class StructureSearch;

// The decisions of one input: its ranges' hits, taken strictly in order of position, become
// modules in order of their start, exactly as in a scan of the whole input by one thread.
class FileDecider {
  public:
    FileDecider(const Scanner& scanner, const InputFile& file, const std::atomic<bool>& stop);
    ~FileDecider();
    FileDecider(const FileDecider&) = delete;
    FileDecider& operator=(const FileDecider&) = delete;

    // Decides what the hits of `hits` (the range after the ones given before) settle; at the
    // input's end, everything left. Returns what was found or dropped meanwhile. Any thread may
    // call it, one at a time, with its own buffers.
    FileScan decide(RangeHits hits, ScanBuffers& buffers);

  private:
    class State;
    std::unique_ptr<State> state_;
};

// The signatures of the chosen kinds and the matcher over them; shared by every worker.
class Scanner {
  public:
    // Bytes read per block; blocks overlap by the longest signature less one byte.
    static constexpr std::size_t kBlockSize = std::size_t{256} << 10;
    // Hits a range keeps waiting for their decision; a flood of hits ends the range early, and
    // the rest of it is searched as a range of its own.
    static constexpr std::size_t kMaxCandidates = std::size_t{1} << 16;
    // With `all` or `verbose` each hit may become a row or a note, some hundreds of bytes kept
    // until it is shown: a range then holds fewer, so that a flood's rows stay a few MiB.
    static constexpr std::size_t kMaxKeptCandidates = std::size_t{1} << 10;
    // The bytes of one range: a larger input is searched a range at a time, by any thread.
    static constexpr std::uint64_t kRangeSize = std::uint64_t{4} << 20;

    explicit Scanner(ScanSettings settings);
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    // The hits at positions [begin, end) of `file` (reading up to the longest signature past
    // `end`). Ends early, with a smaller `end`, after kMaxCandidates hits. `bytesDone` grows by
    // the bytes read; `stop` ends the search between blocks.
    RangeHits search(const InputFile& file, std::uint64_t begin, std::uint64_t end,
                     ScanBuffers& buffers, std::atomic<std::uint64_t>& bytesDone,
                     const std::atomic<bool>& stop) const;

    // The hits a range holds before it ends early.
    [[nodiscard]] std::size_t maxCandidates() const {
        return settings_.all || settings_.verbose ? kMaxKeptCandidates : kMaxCandidates;
    }

    // The whole input in one thread: its ranges searched and decided in turn.
    FileScan scan(const InputFile& file, ScanBuffers& buffers,
                  std::atomic<std::uint64_t>& bytesDone, const std::atomic<bool>& stop) const;

    struct Literal {
        const formats::Format* format;
        std::string_view bytes;
        std::int64_t headerOffset;
        // Which of the distinct header offsets this is: the queue of waiting candidates keeps
        // one lane for each.
        std::size_t lane = 0;
    };

  private:
    friend class FileDecider;

    ScanSettings settings_;
    std::vector<Literal> literals_;
    std::unique_ptr<scan::LiteralMatcher> matcher_;
    // The kinds found by their structure (their literals come last, with no bytes); none when
    // no such kind is asked for.
    std::unique_ptr<StructureSearch> structure_;
    std::uint64_t maxHeaderOffset_ = 0;
    std::size_t lanes_ = 0;  // distinct header offsets
};

}  // namespace cli
