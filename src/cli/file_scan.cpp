#include "cli/file_scan.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cli/structure_scan.hpp"
#include "scan/literal_matcher.hpp"

namespace cli {
namespace {

constexpr std::size_t kHashPiece = std::size_t{256} << 10;
// A module buffer larger than this is given back after the file that needed it.
constexpr std::size_t kKeptModuleBuffer = std::size_t{16} << 20;

struct LaterStart {
    bool operator()(const Candidate& a, const Candidate& b) const {
        if (a.start != b.start) return a.start > b.start;
        return a.formatOrder > b.formatOrder;
    }
};

// The candidates waiting to be decided, earliest start (then kind) first. Hits arrive by
// position, so the candidates of one header offset arrive in start order: each header offset
// keeps a queue of its own, and the earliest candidate is the least of a handful of fronts. A
// hit flood costs a few steps a hit, not a heap's walk.
class CandidateQueue {
  public:
    // `lanes`: the distinct header offsets of `literals`, each literal's lane its own.
    CandidateQueue(const std::vector<Scanner::Literal>& literals, std::size_t lanes)
        : literals_(literals), lanes_(lanes) {}

    [[nodiscard]] bool empty() const { return size_ == 0; }

    void push(const Candidate& c) {
        Lane& lane = lanes_[literals_[c.literal].lane];
        const auto first = lane.items.begin() + static_cast<std::ptrdiff_t>(lane.head);
        auto at = lane.items.end();
        while (at != first && LaterStart()(*(at - 1), c)) --at;
        lane.items.insert(at, c);
        ++size_;
        earliest_ = earliest();
    }

    [[nodiscard]] const Candidate& top() const { return lanes_[earliest_].front(); }

    void pop() {
        Lane& lane = lanes_[earliest_];
        if (++lane.head == lane.items.size()) {
            lane.items.clear();
            lane.head = 0;
        } else if (lane.head >= kCompactFrom && 2 * lane.head >= lane.items.size()) {
            // A flood that never empties the lane: the taken front is dropped now and then.
            lane.items.erase(lane.items.begin(),
                             lane.items.begin() + static_cast<std::ptrdiff_t>(lane.head));
            lane.head = 0;
        }
        --size_;
        earliest_ = earliest();
    }

  private:
    // A header offset's candidates from `head` on; those before it are taken. Empty, it holds
    // no memory: most inputs have no hit for most offsets (a deque allocates when made).
    static constexpr std::size_t kCompactFrom = 4096;
    struct Lane {
        std::vector<Candidate> items;
        std::size_t head = 0;
        [[nodiscard]] bool empty() const { return head == items.size(); }
        [[nodiscard]] const Candidate& front() const { return items[head]; }
    };

    [[nodiscard]] std::size_t earliest() const {
        std::size_t best = lanes_.size();
        for (std::size_t i = 0; i < lanes_.size(); ++i)
            if (!lanes_[i].empty() &&
                (best == lanes_.size() || LaterStart()(lanes_[best].front(), lanes_[i].front())))
                best = i;
        return best;
    }

    const std::vector<Scanner::Literal>& literals_;
    std::vector<Lane> lanes_;
    std::size_t size_ = 0;
    std::size_t earliest_ = 0;  // the lane whose front is top()
};

}  // namespace

std::uint8_t* ScanBuffers::block(std::size_t size) {
    if (blockSize_ < size) {
        block_ = os::alignedBuffer(size);
        blockSize_ = size;
    }
    return block_.get();
}

std::uint8_t* ScanBuffers::hash() {
    if (!hash_) hash_ = os::alignedBuffer(kHashPiece);
    return hash_.get();
}

std::uint8_t* ScanBuffers::module(std::size_t size) {
    if (moduleSize_ < size) {
        module_.reset();
        moduleSize_ = 0;
        // Grown in steps, so a tree of ever larger modules does not allocate for each one.
        const std::size_t grown = std::max(size, std::min<std::size_t>(2 * size, kProbeLimit));
        module_ = os::alignedBuffer(grown);
        moduleSize_ = grown;
    }
    return module_.get();
}

void ScanBuffers::trimModule() {
    if (moduleSize_ > kKeptModuleBuffer) {
        module_.reset();
        moduleSize_ = 0;
    }
}

RangeHits Scanner::search(const InputFile& file, std::uint64_t begin, std::uint64_t end,
                          ScanBuffers& buffers, std::atomic<std::uint64_t>& bytesDone,
                          const std::atomic<bool>& stop) const {
    RangeHits hits;
    hits.begin = begin;
    hits.end = end;
    if (literals_.empty()) return hits;
    const std::size_t overlap =
        std::max<std::size_t>({matcher_->longest(), structure_ ? structure_->span() : 0, 1}) - 1;
    const std::size_t lead = (overlap + 63) / 64 * 64;
    std::uint8_t* const buffer = buffers.block(lead + kBlockSize + scan::LiteralMatcher::kPadding);
    // A hit at the range's last positions is read whole: the reads go on past `end` by the
    // overlap, and hits there belong to the next range.
    const std::uint64_t readEnd = std::min<std::uint64_t>(file.size(), end + overlap);
    std::uint64_t offset = begin;  // of the next byte to read
    std::size_t carried = 0;       // bytes kept from the previous block in front of the new ones
    // The first fields of a hit are read from the block in hand where they lie in it.
    FileSource source(file);
    std::uint64_t structureFrom = begin;  // the next start for the kinds found by structure
    const std::size_t most = maxCandidates();
    try {
        while (offset < readEnd) {
            if (stop.load(std::memory_order_relaxed)) {
                hits.interrupted = true;
                return hits;
            }
            const auto wanted =
                static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, readEnd - offset));
            const std::size_t n = file.readAt(offset, {buffer + lead, wanted});
            if (n < wanted) throw InputChanged(file.path());
            std::uint8_t* data = buffer + lead - carried;
            const std::size_t length = carried + n;
            const std::uint64_t dataStart = offset - carried;
            std::memset(data + length, 0, scan::LiteralMatcher::kPadding);
            source.setWindow(dataStart, {data, length});
            if (structure_)
                structureFrom = structure_->searchBlock(source, data, length, dataStart,
                                                        structureFrom, most, hits);
            bool full = false;
            std::uint64_t fullAt = 0;
            matcher_->forEach(
                reinterpret_cast<const char*>(data), length,
                [&](std::size_t pos, std::size_t literal) -> bool {
                    const std::uint64_t at = dataStart + pos;
                    // A hit wholly inside the carried bytes was seen in the previous block; one
                    // at or past `end` is the next range's, as are all after it.
                    if (pos + literals_[literal].bytes.size() <= carried) return true;
                    if (at >= hits.end) return false;
                    const Literal& lit = literals_[literal];
                    if (lit.headerOffset > 0 && at < static_cast<std::uint64_t>(lit.headerOffset))
                        return true;
                    const std::uint64_t start = at - static_cast<std::uint64_t>(lit.headerOffset);
                    if (start >= file.size()) return true;
                    // Enough waiting (with -v, the notes of hits dropped at once count too):
                    // the rest of the range is a range of its own.
                    if (hits.candidates.size() + hits.dropped.size() >= most && at > begin) {
                        full = true;
                        fullAt = at;
                        return false;
                    }
                    // A hit that a few bytes tell is no module is dropped at once (unless
                    // implausible hits are kept): a flood of one signature then costs a few
                    // reads a hit.
                    if (!settings_.all && lit.format->mayBeModule != nullptr &&
                        !lit.format->mayBeModule(source, start)) {
                        ++hits.droppedEarly;
                        if (settings_.verbose) {
                            Dropped d;
                            d.start = start;
                            d.format = lit.format;
                            d.reason = "its first fields";
                            hits.dropped.push_back(std::move(d));
                        }
                        return true;
                    }
                    hits.candidates.push_back({start, static_cast<std::uint32_t>(literal),
                                               static_cast<std::uint32_t>(lit.format->kind)});
                    return true;
                });
            if (full) {
                hits.end = fullAt;
                if (structure_) structure_->dropFrom(hits, fullAt);
            }
            if (hits.end < end) break;
            offset += n;
            carried = std::min(overlap, length);
            std::memmove(buffer + lead - carried, data + length - carried, carried);
        }
    } catch (const std::runtime_error& e) {  // FileError, InputChanged
        hits.error = e.what();
        return hits;
    }
    bytesDone.fetch_add(hits.end - begin, std::memory_order_relaxed);
    return hits;
}

// The pending candidates and the end of the last module accepted, across the ranges of a file.
class FileDecider::State {
  public:
    // The examinations of the input share one work allowance, which also sees the stop flag.
    State(const Scanner& scanner, const InputFile& file, const std::atomic<bool>& stop)
        : scanner_(scanner),
          file_(file),
          source_(file),
          work_(formats::Work::allowanceFor(file.size()), &stop),
          pending_(scanner.literals_, scanner.lanes_) {
        source_.setWork(&work_);
    }

    FileScan decide(RangeHits hits, ScanBuffers& buffers) {
        result_ = {};
        buffers_ = &buffers;
        try {
            for (const Candidate& c : hits.candidates) pending_.push(c);
            hits.candidates = {};
            result_.tally.implausibleDropped += hits.droppedEarly;
            result_.dropped = std::move(hits.dropped);
            if (hits.error) {
                result_.error = std::move(hits.error);
                return std::move(result_);
            }
            if (hits.interrupted) {
                result_.interrupted = true;
                return std::move(result_);
            }
            // Later hits lie at `end` or after, so their modules cannot start before this mark:
            // every candidate before it can be decided now.
            const bool last = hits.end >= file_.size();
            const std::uint64_t mark =
                last ? std::numeric_limits<std::uint64_t>::max()
                     : hits.end - std::min<std::uint64_t>(hits.end, scanner_.maxHeaderOffset_);
            decideBefore(mark);
            // Told once, where the allowance ran out.
            if (work_.cut() && !work_.stopRequested() && !spentTold_) {
                result_.workSpent = true;
                spentTold_ = true;
            }
            // A stop seen inside an examination leaves that hit and the later ones undecided.
            if (work_.stopRequested()) result_.interrupted = true;
        } catch (const std::runtime_error& e) {  // FileError, InputChanged
            result_.error = e.what();
        }
        // The notes of the range's search and of its decisions, in order of start.
        std::stable_sort(result_.dropped.begin(), result_.dropped.end(),
                         [](const Dropped& a, const Dropped& b) { return a.start < b.start; });
        return std::move(result_);
    }

  private:
    void decideBefore(std::uint64_t mark) {
        while (!pending_.empty() && pending_.top().start < mark && !work_.stopRequested()) {
            Candidate c = pending_.top();
            pending_.pop();
            // Several signatures of one kind at one start ("if" and "if  "): the longest names it.
            while (!pending_.empty() && pending_.top().start == c.start &&
                   pending_.top().formatOrder == c.formatOrder) {
                if (scanner_.literals_[pending_.top().literal].bytes.size() >
                    scanner_.literals_[c.literal].bytes.size())
                    c.literal = pending_.top().literal;
                pending_.pop();
            }
            decide(c);
        }
        // No later hit can start inside the module left open: it is complete.
        if (open_ && openEnd_ <= mark) keepOpen();
    }

    // A hit inside an exact module is part of it and is not examined. A module that is not
    // exact (its end was not found inside the input) claims its extent only provisionally:
    // hits inside it are still examined, and an exact module found there cuts it.
    void decide(const Candidate& c) {
        FileTally& tally = result_.tally;
        const Scanner::Literal& lit = scanner_.literals_[c.literal];
        if (c.start < acceptedEnd_) {
            ++tally.insideModules;
            note(c.start, lit.format, Dropped::Why::InsideModule, {}, acceptedStart_);
            return;
        }
        if (open_ && c.start >= openEnd_) keepOpen();
        Found f;
        f.start = c.start;
        f.format = lit.format;
        f.signature = lit.bytes;
        f.examination = formats::examine(*lit.format, source_, c.start);
        if (lit.format->structure != nullptr) {
            std::string& reason = f.examination.reason;
            reason = "found by its structure" + (reason.empty() ? "" : "; " + reason);
        }
        const std::uint64_t extent = std::min(f.examination.length, file_.size() - c.start);
        f.dataStart = c.start;
        f.saved = extent;
        f.extent = extent;
        if (const auto& inner = f.examination.inner; inner && inner->offset < extent) {
            f.dataStart = c.start + inner->offset;
            f.saved = std::min(inner->length, extent - inner->offset);
        }
        const formats::Verdict verdict = f.examination.verdict;
        if (open_) {
            if (verdict != formats::Verdict::Exact) {
                ++tally.insideModules;
                note(c.start, lit.format, Dropped::Why::InsideModule, {}, open_->start);
                return;
            }
            cutOpen(f);
            keepOpen();
        }
        switch (verdict) {
            case formats::Verdict::Exact:
                // A container's whole extent is taken: the module inside it is not found again.
                acceptedStart_ = c.start;
                acceptedEnd_ = std::max(acceptedEnd_, c.start + extent);
                placeStructures(c.start + extent);
                break;
            case formats::Verdict::Truncated:
                openEnd_ = c.start + extent;
                open_ = std::move(f);
                return;
            case formats::Verdict::Implausible:
                if (!scanner_.settings_.all) {
                    ++tally.implausibleDropped;
                    note(c.start, lit.format, Dropped::Why::Implausible,
                         std::move(f.examination.reason), 0, checkHeader(c.start));
                    return;
                }
                f.saved = 0;  // nothing of it is a module
                break;
        }
        keep(std::move(f));
    }

    // Where a module may well begin: the kinds found by structure are examined in full there,
    // and each one found becomes a candidate like a signature hit.
    void placeStructures(std::uint64_t start) {
        if (scanner_.structure_)
            for (const Candidate& c : scanner_.structure_->atPlace(source_, start))
                pending_.push(c);
    }

    void note(std::uint64_t start, const formats::Format* format, Dropped::Why why,
              std::string reason, std::uint64_t other, bool headerAccepted = false,
              std::optional<ProbeResult> probe = std::nullopt,
              formats::Verdict verdict = formats::Verdict::Implausible) {
        if (scanner_.settings_.verbose)
            result_.dropped.push_back({start, format, why, std::move(reason), other, verdict,
                                       headerAccepted, std::move(probe)});
    }

    // Whether the library's header check accepts an implausible hit: asked only when a
    // disagreement would be told (probing and verbose).
    bool checkHeader(std::uint64_t start) {
        if (!scanner_.settings_.probe || !scanner_.settings_.verbose) return false;
        const auto wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::min(probeHeaderSize(), kHashPiece), file_.size() - start));
        std::uint8_t* const buffer = buffers_->hash();
        const std::size_t n = file_.readAt(start, {buffer, wanted});
        return headerAccepted({buffer, n}, file_.size() - start);
    }

    // The module left open ends where the exact module `next` begins.
    void cutOpen(const Found& next) {
        Found& o = *open_;
        const std::uint64_t end = std::max(next.start, o.dataStart);
        o.saved = std::min(o.saved, end - o.dataStart);
        o.extent = std::min(o.extent, next.start - o.start);
        std::string& reason = o.examination.reason;
        reason += (reason.empty() ? "" : "; ") + std::string("cut at ") +
                  std::to_string(next.start) + " by the " + std::string(next.format->name) +
                  " module that begins there";
    }

    void keepOpen() {
        Found f = std::move(*open_);
        open_.reset();
        keep(std::move(f));
    }

    void keep(Found f) {
        if (f.saved < scanner_.settings_.minSize || f.saved > scanner_.settings_.maxSize) {
            ++result_.tally.outsideSizeRange;
            note(f.start, f.format, Dropped::Why::OutsideSizeRange, {}, f.saved);
            return;
        }
        // An implausible hit (kept with --all) has no extent: nothing to hash or probe.
        if (f.examination.verdict == formats::Verdict::Implausible) {
            f.headerAccepted = checkHeader(f.start);
        } else if (!scanner_.settings_.probe) {
            f.sha256 = hash(f.dataStart, f.saved);
        } else {
            probeAndHash(f);
            if (scanner_.settings_.playable && !f.probe->plays()) {
                ++result_.tally.notPlaying;
                note(f.start, f.format, Dropped::Why::NotPlaying, {}, f.saved, false,
                     std::move(f.probe), f.examination.verdict);
                return;
            }
        }
        result_.found.push_back(std::move(f));
    }

    // The saved bytes are read once: hashed and handed to the library from the same buffer.
    void probeAndHash(Found& f) {
        if (f.saved > kProbeLimit) {
            f.sha256 = hash(f.dataStart, f.saved);
            f.probe = ProbeResult{};
            f.probe->outcome = ProbeResult::Outcome::TooLarge;
            return;
        }
        const auto size = static_cast<std::size_t>(f.saved);
        std::uint8_t* const buffer = size <= kHashPiece ? buffers_->hash() : buffers_->module(size);
        Sha256 sha;
        for (std::size_t done = 0; done < size;) {
            const std::size_t piece = std::min(kHashPiece, size - done);
            const std::size_t n = file_.readAt(f.dataStart + done, {buffer + done, piece});
            if (n < piece) throw InputChanged(file_.path());
            sha.update({buffer + done, n});
            done += n;
        }
        f.sha256 = sha.finish();
        f.probe = probeModule({buffer, size}, scanner_.settings_.verbose);
    }

    Digest hash(std::uint64_t start, std::uint64_t length) {
        std::uint8_t* const buffer = buffers_->hash();
        Sha256 sha;
        for (std::uint64_t done = 0; done < length;) {
            const auto piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(kHashPiece, length - done));
            const std::size_t n = file_.readAt(start + done, {buffer, piece});
            if (n < piece) throw InputChanged(file_.path());
            sha.update({buffer, n});
            done += n;
        }
        return sha.finish();
    }

    const Scanner& scanner_;
    const InputFile& file_;
    ScanBuffers* buffers_ = nullptr;  // the deciding thread's
    FileSource source_;
    formats::Work work_;
    CandidateQueue pending_;
    bool spentTold_ = false;
    std::uint64_t acceptedStart_ = 0, acceptedEnd_ = 0;  // of the last exact module
    std::optional<Found> open_;  // a module that is not exact, until no hit can cut it
    std::uint64_t openEnd_ = 0;
    FileScan result_;
};

FileDecider::FileDecider(const Scanner& scanner, const InputFile& file,
                         const std::atomic<bool>& stop)
    : state_(std::make_unique<State>(scanner, file, stop)) {}

FileDecider::~FileDecider() = default;

FileScan FileDecider::decide(RangeHits hits, ScanBuffers& buffers) {
    return state_->decide(std::move(hits), buffers);
}

Scanner::Scanner(ScanSettings settings) : settings_(std::move(settings)) {
    std::vector<std::string> bytes;
    for (const formats::Format& format : formats::allFormats()) {
        if (std::find(settings_.kinds.begin(), settings_.kinds.end(), format.kind) ==
            settings_.kinds.end())
            continue;
        for (const formats::Signature& sig : format.signatures) {
            literals_.push_back({&format, sig.bytes, sig.headerOffset});
            bytes.emplace_back(sig.bytes);
            if (sig.headerOffset > 0)
                maxHeaderOffset_ =
                    std::max(maxHeaderOffset_, static_cast<std::uint64_t>(sig.headerOffset));
        }
    }
    matcher_ = std::make_unique<scan::LiteralMatcher>(std::move(bytes));
    // The kinds found by structure: literals with no bytes, after every signature.
    for (const formats::Format& format : formats::allFormats()) {
        if (format.structure == nullptr || std::find(settings_.kinds.begin(), settings_.kinds.end(),
                                                     format.kind) == settings_.kinds.end())
            continue;
        if (!structure_) structure_ = std::make_unique<StructureSearch>();
        structure_->add(format, static_cast<std::uint32_t>(literals_.size()));
        literals_.push_back({&format, {}, 0});
    }
    std::vector<std::int64_t> offsets;
    for (Literal& lit : literals_) {
        auto it = std::find(offsets.begin(), offsets.end(), lit.headerOffset);
        if (it == offsets.end()) it = offsets.insert(offsets.end(), lit.headerOffset);
        lit.lane = static_cast<std::size_t>(it - offsets.begin());
    }
    lanes_ = offsets.size();
}

Scanner::~Scanner() = default;

FileScan Scanner::scan(const InputFile& file, ScanBuffers& buffers,
                       std::atomic<std::uint64_t>& bytesDone, const std::atomic<bool>& stop) const {
    FileDecider decider(*this, file, stop);
    FileScan all;
    const auto append = [&](FileScan part) {
        all.found.insert(all.found.end(), std::make_move_iterator(part.found.begin()),
                         std::make_move_iterator(part.found.end()));
        all.dropped.insert(all.dropped.end(), std::make_move_iterator(part.dropped.begin()),
                           std::make_move_iterator(part.dropped.end()));
        all.tally.implausibleDropped += part.tally.implausibleDropped;
        all.tally.insideModules += part.tally.insideModules;
        all.tally.outsideSizeRange += part.tally.outsideSizeRange;
        all.tally.notPlaying += part.tally.notPlaying;
        if (part.error) all.error = std::move(part.error);
        all.workSpent = all.workSpent || part.workSpent;
        all.interrupted = all.interrupted || part.interrupted;
    };
    std::uint64_t at = 0;
    do {
        const std::uint64_t end = std::min(file.size(), at + kRangeSize);
        RangeHits hits = search(file, at, end, buffers, bytesDone, stop);
        at = hits.end;
        const bool ended = hits.error || hits.interrupted;
        append(decider.decide(std::move(hits), buffers));
        if (ended || all.error) break;
    } while (at < file.size());
    buffers.trimModule();
    return all;
}

}  // namespace cli
