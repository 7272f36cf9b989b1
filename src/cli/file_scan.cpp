#include "cli/file_scan.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "scan/literal_matcher.hpp"

namespace cli {
namespace {

constexpr std::size_t kHashPiece = std::size_t{256} << 10;

ScanBuffers::Buffer alignedBuffer(std::size_t size) {
    const std::size_t rounded = (size + 63) / 64 * 64;
    auto* p = static_cast<std::uint8_t*>(std::aligned_alloc(64, rounded));
    if (p == nullptr) throw std::bad_alloc();
    return ScanBuffers::Buffer(p);
}

struct Candidate {
    std::uint64_t start;
    std::size_t literal;
    std::size_t formatOrder;
};

struct LaterStart {
    bool operator()(const Candidate& a, const Candidate& b) const {
        if (a.start != b.start) return a.start > b.start;
        return a.formatOrder > b.formatOrder;
    }
};

// The candidates waiting to be decided, earliest start (then kind) first. Hits arrive by
// position, so the candidates of one header offset arrive in start order but for the few that a
// block boundary delays: each header offset keeps a queue of its own, and the earliest candidate
// is the least of a handful of fronts. A hit flood costs a few steps a hit, not a heap's walk.
class CandidateQueue {
  public:
    explicit CandidateQueue(const std::vector<Scanner::Literal>& literals) {
        std::vector<std::int64_t> offsets;
        for (const Scanner::Literal& lit : literals) {
            auto it = std::find(offsets.begin(), offsets.end(), lit.headerOffset);
            if (it == offsets.end()) it = offsets.insert(offsets.end(), lit.headerOffset);
            laneOf_.push_back(static_cast<std::size_t>(it - offsets.begin()));
        }
        lanes_.resize(offsets.size());
    }

    [[nodiscard]] bool empty() const { return size_ == 0; }

    void push(const Candidate& c) {
        std::deque<Candidate>& lane = lanes_[laneOf_[c.literal]];
        auto at = lane.end();
        while (at != lane.begin() && LaterStart()(*(at - 1), c)) --at;
        lane.insert(at, c);
        ++size_;
        earliest_ = earliest();
    }

    [[nodiscard]] const Candidate& top() const { return lanes_[earliest_].front(); }

    void pop() {
        lanes_[earliest_].pop_front();
        --size_;
        earliest_ = earliest();
    }

  private:
    [[nodiscard]] std::size_t earliest() const {
        std::size_t best = lanes_.size();
        for (std::size_t i = 0; i < lanes_.size(); ++i)
            if (!lanes_[i].empty() &&
                (best == lanes_.size() || LaterStart()(lanes_[best].front(), lanes_[i].front())))
                best = i;
        return best;
    }

    std::vector<std::size_t> laneOf_;  // by literal
    std::vector<std::deque<Candidate>> lanes_;
    std::size_t size_ = 0;
    std::size_t earliest_ = 0;  // the lane whose front is top()
};

}  // namespace

void ScanBuffers::Free::operator()(std::uint8_t* p) const {
    std::free(p);
}

std::uint8_t* ScanBuffers::block(std::size_t size) {
    if (blockSize_ < size) {
        block_ = alignedBuffer(size);
        blockSize_ = size;
    }
    return block_.get();
}

std::uint8_t* ScanBuffers::hash() {
    if (!hash_) hash_ = alignedBuffer(kHashPiece);
    return hash_.get();
}

// The state of one file's scan: the pending candidates and the end of the last module accepted.
class Scanner::Pass {
  public:
    // The examinations of the file share one work allowance, which also sees the stop flag.
    Pass(const Scanner& scanner, const InputFile& file, ScanBuffers& buffers,
         const std::atomic<bool>& stop)
        : scanner_(scanner),
          file_(file),
          buffers_(buffers),
          source_(file),
          work_(formats::Work::allowanceFor(file.size()), &stop),
          pending_(scanner.literals_) {
        source_.setWork(&work_);
    }

    void run(std::atomic<std::uint64_t>& bytesDone, const std::atomic<bool>& stop) {
        walk(bytesDone, stop);
        result_.workSpent = work_.cut() && !stop.load(std::memory_order_relaxed);
        // A stop seen inside an examination leaves that hit and the later ones undecided.
        if (stop.load(std::memory_order_relaxed)) result_.interrupted = true;
    }

    FileScan take() { return std::move(result_); }

  private:
    // Reads the file block by block, finding hits and deciding every candidate that no later hit
    // can precede.
    void walk(std::atomic<std::uint64_t>& bytesDone, const std::atomic<bool>& stop) {
        if (scanner_.literals_.empty()) return;
        const std::size_t overlap = scanner_.matcher_->longest() - 1;
        const std::size_t lead = (overlap + 63) / 64 * 64;
        std::uint8_t* const buffer =
            buffers_.block(lead + kBlockSize + scan::LiteralMatcher::kPadding);
        std::uint64_t offset = 0;  // of the next byte to read
        std::size_t carried = 0;   // bytes kept from the previous block in front of the new ones
        while (offset < file_.size()) {
            if (stop.load(std::memory_order_relaxed)) {
                result_.interrupted = true;
                return;
            }
            const std::size_t n = file_.readAt(offset, {buffer + lead, kBlockSize});
            if (n == 0) break;  // the file shrank while it was read
            std::uint8_t* data = buffer + lead - carried;
            const std::size_t length = carried + n;
            const std::uint64_t dataStart = offset - carried;
            std::memset(data + length, 0, scan::LiteralMatcher::kPadding);
            source_.setWindow(dataStart, {data, length});
            scanner_.matcher_->forEach(
                reinterpret_cast<const char*>(data), length,
                [&](std::size_t pos, std::size_t literal) {
                    // A hit wholly inside the carried bytes was seen in the previous block.
                    if (pos + scanner_.literals_[literal].bytes.size() <= carried) return;
                    addCandidate(dataStart + pos, literal);
                    // Hits come by position, and none of a later block lies more than the
                    // overlap before this one: candidates far enough behind are decided now,
                    // so few wait at any time however many hits a block holds.
                    const std::uint64_t back = overlap + scanner_.maxHeaderOffset_;
                    if (dataStart + pos > back) decideBefore(dataStart + pos - back);
                });
            offset += n;
            bytesDone.fetch_add(n, std::memory_order_relaxed);
            // Later hits begin at offset - overlap or after, so their modules cannot start
            // before this mark: every candidate before it can be decided now.
            const std::uint64_t nextHit = offset - std::min<std::uint64_t>(offset, overlap);
            const std::uint64_t mark =
                nextHit - std::min<std::uint64_t>(nextHit, scanner_.maxHeaderOffset_);
            decideBefore(mark);
            carried = std::min(overlap, length);
            std::memmove(buffer + lead - carried, data + length - carried, carried);
        }
        source_.setWindow(0, {});
        decideBefore(std::numeric_limits<std::uint64_t>::max());
    }

    void addCandidate(std::uint64_t hitAt, std::size_t literal) {
        const Literal& lit = scanner_.literals_[literal];
        if (lit.headerOffset > 0 && hitAt < static_cast<std::uint64_t>(lit.headerOffset)) return;
        const std::uint64_t start = hitAt - static_cast<std::uint64_t>(lit.headerOffset);
        if (start >= file_.size()) return;
        // A hit that a few bytes tell is no module is dropped at once (unless implausible hits
        // are kept): a flood of one signature then costs a few reads a hit.
        if (!scanner_.settings_.all && lit.format->mayBeModule != nullptr &&
            !lit.format->mayBeModule(source_, start)) {
            ++result_.tally.implausibleDropped;
            return;
        }
        pending_.push({start, literal, static_cast<std::size_t>(lit.format->kind)});
    }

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
    }

    void decide(const Candidate& c) {
        FileTally& tally = result_.tally;
        if (c.start < acceptedEnd_) {
            ++tally.insideModules;
            return;
        }
        const Literal& lit = scanner_.literals_[c.literal];
        Found f;
        f.start = c.start;
        f.format = lit.format;
        f.signature = lit.bytes;
        f.examination = formats::examine(*lit.format, source_, c.start);
        const std::uint64_t extent = std::min(f.examination.length, file_.size() - c.start);
        f.dataStart = c.start;
        f.saved = extent;
        if (const auto& inner = f.examination.inner; inner && inner->offset < extent) {
            f.dataStart = c.start + inner->offset;
            f.saved = std::min(inner->length, extent - inner->offset);
        }
        if (f.examination.verdict != formats::Verdict::Implausible) {
            // A container's whole extent is taken: the module inside it is not found again.
            acceptedEnd_ = std::max(acceptedEnd_, c.start + extent);
        } else if (!scanner_.settings_.all) {
            ++tally.implausibleDropped;
            return;
        }
        if (f.saved < scanner_.settings_.minSize || f.saved > scanner_.settings_.maxSize) {
            ++tally.outsideSizeRange;
            return;
        }
        f.sha256 = hash(f.dataStart, f.saved);
        result_.found.push_back(std::move(f));
    }

    Digest hash(std::uint64_t start, std::uint64_t length) {
        std::uint8_t* const buffer = buffers_.hash();
        Sha256 sha;
        for (std::uint64_t done = 0; done < length;) {
            const auto piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(kHashPiece, length - done));
            const std::size_t n = file_.readAt(start + done, {buffer, piece});
            if (n == 0) break;
            sha.update({buffer, n});
            done += n;
        }
        return sha.finish();
    }

    const Scanner& scanner_;
    const InputFile& file_;
    ScanBuffers& buffers_;
    FileSource source_;
    formats::Work work_;
    CandidateQueue pending_;
    std::uint64_t acceptedEnd_ = 0;
    FileScan result_;
};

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
}

Scanner::~Scanner() = default;

FileScan Scanner::scan(const InputFile& file, ScanBuffers& buffers,
                       std::atomic<std::uint64_t>& bytesDone, const std::atomic<bool>& stop) const {
    Pass pass(*this, file, buffers, stop);
    try {
        pass.run(bytesDone, stop);
    } catch (const FileError& e) {
        FileScan partial = pass.take();
        partial.error = e.what();
        return partial;
    }
    return pass.take();
}

}  // namespace cli
