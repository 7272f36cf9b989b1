#include "cli/batch.hpp"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "cli/console.hpp"
#include "cli/file_scan.hpp"
#include "cli/input_file.hpp"
#include "cli/naming.hpp"
#include "cli/options.hpp"
#include "cli/output_file.hpp"
#include "cli/record.hpp"
#include "cli/signals.hpp"
#include "cli/walk.hpp"
#include "os/io.hpp"

namespace cli {
namespace {

using namespace std::chrono_literals;

// An input to scan, or a failure of the walk, which is told in its place among the inputs.
struct Job {
    std::uint64_t seq;
    FoundFile file;
    std::optional<std::string> walkError;
};

// An input on its way through the workers. The first worker to take it opens it; one larger
// than a range is then searched a range at a time by any worker, and each range's hits are
// decided, in order of position, by whichever worker finds the next one ready.
struct InputWork {
    enum class State { Waiting, Opening, Open };

    explicit InputWork(Job j) : job(std::move(j)) {}

    Job job;
    // Under the run's mutex.
    State state = State::Waiting;
    std::shared_ptr<const InputFile> file;
    std::uint64_t nextRange = 0;                                // the next range to hand out
    std::vector<std::pair<std::uint64_t, std::uint64_t>> rest;  // ranges handed back, first
    unsigned inFlight = 0;   // ranges handed out and not yet shown
    unsigned searching = 0;  // ranges handed out and not yet searched (one may hand back a rest)
    bool failed = false;     // a range could not be read: no more are handed out
    bool finished = false;   // under decideMutex: its last outcome is out

    [[nodiscard]] bool rangesLeft() const {
        return !failed && (!rest.empty() || (file && nextRange < file->size()));
    }

    // Between the workers that search its ranges.
    std::mutex decideMutex;
    std::map<std::uint64_t, RangeHits> ready;  // searched, by begin
    std::uint64_t decidedTo = 0;
    bool deciding = false;
    std::unique_ptr<FileDecider> decider;
};

// One thing for a worker to do: open an input (and search it, when it is small), or search
// a range of one already open.
struct Task {
    std::shared_ptr<InputWork> input;
    bool open = false;
    std::uint64_t begin = 0, end = 0;
};

// What the workers learnt about one range of an input (or all of a small one), handed to the
// main thread in input order, then in order of position.
struct Outcome {
    std::string path;
    std::shared_ptr<const InputFile> file;  // null when it could not be opened
    std::optional<std::string> error;
    bool ownOutput = false;            // a file this run wrote: not an input
    bool walkError = false;            // `error` is a failure of the walk, not of an input
    std::uint64_t begin = 0, end = 0;  // the positions whose hits were decided
    bool last = true;                  // the input's last outcome
    FileScan scan;
    std::shared_ptr<InputWork> input;  // whose range it was, null for a walk's failure
};

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a hit lies, as the notes on stderr begin: "PATH: 0000016C MOD".
std::string hitPlace(const std::string& path, std::uint64_t offset, const formats::Format* format) {
    return path + ": " + hexOffset(offset) + " " + std::string(format->name);
}

std::string plural(std::uint64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// One object per run: its members stay grouped by the threads that share them, not by size.
class Run {  // NOLINT(clang-analyzer-optin.performance.Padding)
  public:
    Run(const Options& options, Console& console)
        : options_(options),
          console_(console),
          scanner_({options.kinds, options.all, options.minSize, options.maxSize, options.verbose,
                    options.probe, options.playable}),
          stop_(StopOnSignals::flag()) {
        // Each outcome waiting for its turn keeps its input open, so the jobs and the window of
        // inputs in flight are bounded by the descriptors the process may open.
        const std::uint64_t budget = descriptorBudget();
        jobs_ = static_cast<unsigned>(
            std::min<std::uint64_t>(options.jobs, std::max<std::uint64_t>(1, budget / 2)));
        // A wide window lets a tree of small files be handed out in batches.
        window_ = std::max<std::uint64_t>(
            1, std::min<std::uint64_t>(32 * std::uint64_t{jobs_} + 2, budget - jobs_));
    }

    int execute() {
        // A run that probes cannot do without the library: it is opened before anything is
        // made or scanned, and it builds its tables beside the scan.
        std::jthread warmUp;
        if (options_.probe) {
            const std::string why = openPlayerLibrary();
            if (!why.empty()) {
                fail(std::nullopt, "--probe needs libopenmpt, which cannot be loaded: " + why);
                return 1;
            }
            warmUp = warmUpPlayerLibrary();
        }
        if (options_.command == Command::Rip) {
            // Checked once, before anything is scanned: a directory that cannot take the
            // outputs is one message, not one per module.
            try {
                outputDir_.emplace(options_.outputDir);
            } catch (const std::exception& e) {
                fail(std::nullopt, e.what());
                return 1;
            }
        }
        roots_ = options_.paths;
        if (options_.force && !knowAllRoots()) return 1;
        std::thread walker;
        std::vector<std::thread> workers;
        std::thread counter;
        std::thread census;
        // However the main thread leaves, every thread is told to stop and is joined first.
        struct Joiner {
            Run& run;
            std::thread& walker;
            std::vector<std::thread>& workers;
            std::thread& counter;
            std::thread& census;
            ~Joiner() {
                {
                    const std::lock_guard lock(run.mutex_);
                    if (!run.walkDone_ || run.nextSeq_ != run.queued_) run.stop_.store(true);
                    run.spaceFreed_.notify_all();
                    run.workReady_.notify_all();
                }
                if (walker.joinable()) walker.join();
                for (auto& w : workers) w.join();
                if (counter.joinable()) counter.join();
                if (census.joinable()) census.join();
            }
        };
        try {
            const Joiner joiner{*this, walker, workers, counter, census};
            if (options_.force) census = std::thread([this] { takeCensus(); });
            walker = std::thread([this] { walk(); });
            startWorkers(workers);
            // The time left is a nicety: without its thread the bar shows none.
            if (console_.showsProgress()) {
                try {
                    counter = std::thread([this] { countTotal(); });
                } catch (const std::system_error&) {
                }
            }
            emitAll();
        } catch (const std::exception& e) {
            fail(std::nullopt, fatalText(e));
        }
        const OutputEnd output = console_.finish();
        // Whoever read the records has all it wanted (`| head`): end without a word, with the
        // status the run had so far.
        if (output == OutputEnd::ReaderGone && !StopOnSignals::bySignal())
            return errors_ > 0 ? 1 : 0;
        if (output == OutputEnd::Failed) console_.message(console_.outputFailure());
        summary();
        if (StopOnSignals::bySignal()) {
            console_.message("interrupted");
            return 130;
        }
        return errors_ > 0 || output != OutputEnd::Complete ? 1 : 0;
    }

  private:
    bool stopped() const { return stop_.load(std::memory_order_relaxed); }

    // The descriptors this run may hold open for inputs: the soft limit, raised to the hard
    // one, less a reserve for the walk, the outputs and the standard streams.
    static std::uint64_t descriptorBudget() {
        constexpr std::uint64_t kReserve = 64;
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 16;
        if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < limit.rlim_max) {
            rlimit raised = limit;
            raised.rlim_cur = limit.rlim_max;
            if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
        }
        const std::uint64_t open = limit.rlim_cur == RLIM_INFINITY
                                       ? std::uint64_t{1} << 20
                                       : static_cast<std::uint64_t>(limit.rlim_cur);
        if (open > 2 * kReserve) return open - kReserve;
        return std::max<std::uint64_t>(1, open / 2);
    }

    // An error of the run: on standard error, and with --json also as a record, so that a
    // pipeline reading the records sees it.
    void fail(const std::optional<std::string>& input, const std::string& message) {
        console_.message(message);
        ++errors_;
        if (options_.json) record_(errorLine(input, message));
    }

    // What is no error: left out with --quiet.
    void note(const std::string& text) {
        if (!options_.quiet) console_.message(text);
    }

    static std::string fatalText(const std::exception& e) {
        if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return "out of memory";
        return e.what();
    }

    // As many of the workers asked for as the system lets start; at least one, or the run
    // cannot go on.
    void startWorkers(std::vector<std::thread>& workers) {
        // Each worker on a core of its own from the start, beginning with the main thread's,
        // which mostly waits for outcomes.
        const unsigned mainSlot = os::currentCoreSlot();
        for (unsigned i = 0; i < jobs_; ++i) {
            try {
                workers.emplace_back([this, slot = mainSlot + i] {
                    os::startOnCoreSlot(slot);
                    work();
                });
            } catch (const std::system_error& e) {
                if (workers.empty()) throw;
                note("could start only " + std::to_string(workers.size()) + " of " +
                     std::to_string(jobs_) + " jobs: " + e.what());
                break;
            }
        }
    }

    // --force replaces only files that are no input of the run, so every input must be known
    // before the first replacement: a list on standard input is read whole first, so that the
    // census and the walk can both go through it.
    bool knowAllRoots() {
        if (std::find(roots_.begin(), roots_.end(), "-") == roots_.end()) return true;
        std::vector<std::string> roots;
        bool failed = false;
        for (const std::string& root : options_.paths) {
            if (root != "-") {
                roots.push_back(root);
                continue;
            }
            readPathList(
                0,
                // A listed file named "-" is that file, not standard input again.
                [&](std::string path) {
                    if (path == "-") path = "./-";
                    roots.push_back(std::move(path));
                },
                [&](const std::string& message) {
                    fail(std::nullopt, message);
                    failed = failed || message.rfind("standard input: ", 0) == 0;
                },
                stop_);
        }
        roots_ = std::move(roots);
        return !failed && !stopped();
    }

    // The identity of every input of the run, walked apart from the scan's own walk (which
    // keeps only a window of inputs ahead).
    void takeCensus() {
        walkQuietly(roots_, [this](const struct stat& st) {
            const std::lock_guard lock(identities_);
            inputs_.insert({st.st_dev, st.st_ino});
        });
        const std::lock_guard lock(mutex_);
        censusDone_ = true;
        resultReady_.notify_all();
    }

    // Walks `roots` beside the scan's own walk, handing `found` the status of each file; the
    // walk's messages are the scan's walk's to tell.
    void walkQuietly(const std::vector<std::string>& roots,
                     const std::function<void(const struct stat&)>& found) {
        WalkHandlers handlers;
        handlers.file = [&](const FoundFile& file) {
            struct stat st {};
            if (::fstatat(file.dirFd(), file.name.c_str(), &st,
                          file.followLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0)
                found(st);
        };
        handlers.error = [](const std::string&) {};
        handlers.skipped = [](const std::string&) {};
        walkRoots(roots, handlers);
    }

    // A walk of the run; a failure of the walk itself ends the run as failed.
    void walkRoots(const std::vector<std::string>& roots, WalkHandlers& handlers) {
        handlers.leaveOut = [this](dev_t device, ino_t inode) {
            return isOutputDir(device, inode);
        };
        try {
            walkInputs(roots, handlers, stop_);
        } catch (const std::exception& e) {
            fail(std::nullopt, fatalText(e));
            stop_.store(true);
        }
    }

    // The output directory inside a walked tree holds the run's own files: not walked.
    bool isOutputDir(dev_t device, ino_t inode) const {
        return outputDir_ && outputDir_->identity() == FileIdentity{device, inode};
    }

    // A file this run wrote, or its temporary file (which may be renamed before a worker could
    // open it), where the output directory is itself a walked root. An entry gone since its
    // directory was read is passed over too, as the temporary files are.
    bool ownOutput(const FoundFile& file) {
        if (!outputDir_ || !file.dir) return false;
        struct stat st {};
        if (::fstatat(file.dirFd(), file.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        const std::lock_guard lock(identities_);
        return written_.count({st.st_dev, st.st_ino}) != 0;
    }

    void enqueue(Job job) {
        std::unique_lock lock(mutex_);
        spaceFreed_.wait(lock,
                         [&] { return waiting_.size() + open_.size() < window_ || stopped(); });
        job.seq = queued_++;
        waiting_.push_back(std::make_shared<InputWork>(std::move(job)));
        if (idle_ > 0) workReady_.notify_one();
    }

    void walk() {
        WalkHandlers handlers;
        handlers.file = [this](FoundFile file) {
            if (!ownOutput(file)) enqueue({0, std::move(file), std::nullopt});
        };
        handlers.error = [this](const std::string& message) { enqueue({0, {}, message}); };
        handlers.skipped = [this](const std::string& message) { note(message); };
        walkRoots(roots_, handlers);
        const std::lock_guard lock(mutex_);
        walkDone_ = true;
        workReady_.notify_all();
        resultReady_.notify_one();
    }

    // Adds up the sizes of the inputs for the progress bar's time left; a list read from
    // standard input cannot be read twice, so then the total stays unknown.
    void countTotal() {
        std::vector<std::string> roots;
        for (const auto& p : roots_)
            if (p != "-") roots.push_back(p);
        walkQuietly(roots, [this](const struct stat& st) {
            countedBytes_.fetch_add(static_cast<std::uint64_t>(st.st_size));
        });
        totalKnown_ = roots.size() == roots_.size();
    }

    // Ranges of one input handed out and not yet shown: they bound the memory an input takes
    // however large it is.
    [[nodiscard]] unsigned rangesAhead() const { return 2 * jobs_ + 2; }

    // Under mutex_: the next tasks for a worker, or none yet. Ranges of inputs already open
    // come first (they are earlier in the output); inputs not yet opened are taken a few at a
    // time when many wait, so that a tree of small files is handed out in batches.
    std::vector<Task> takeTasks() {
        std::vector<Task> tasks;
        for (const auto& input : open_) {
            if (input->job.seq >= nextSeq_ + window_) break;
            // A rest handed back goes first, the earliest of them. Past the bound on ranges in
            // flight it is taken only when everything before it has been shown: the output
            // waits for it. (A flood of hits cuts every range into rests; were they all taken,
            // the ranges searched and decided ahead of the output would grow without bound.)
            const auto earliest = std::min_element(input->rest.begin(), input->rest.end());
            const bool needed = earliest != input->rest.end() && input->job.seq == nextSeq_ &&
                                earliest->first <= nextBegin_;
            if (input->rangesLeft() && (input->inFlight < rangesAhead() || needed)) {
                Task t{input, false, 0, 0};
                if (earliest != input->rest.end()) {
                    std::tie(t.begin, t.end) = *earliest;
                    input->rest.erase(earliest);
                } else {
                    t.begin = input->nextRange;
                    t.end = std::min(input->file->size(), t.begin + Scanner::kRangeSize);
                    input->nextRange = t.end;
                }
                ++input->inFlight;
                ++input->searching;
                tasks.push_back(std::move(t));
                break;
            }
        }
        if (tasks.empty()) {
            // With --probe a file that holds a module costs a millisecond or more, a hundred
            // times one that holds none: files are then handed out one at a time, so that the
            // modules of one directory are probed by every worker, not by the one whose batch
            // they fell in.
            const std::size_t most = options_.probe ? 1 : 32;
            const std::size_t batch =
                std::clamp<std::size_t>(waiting_.size() / (std::size_t{2} * jobs_), 1, most);
            while (tasks.size() < batch && !waiting_.empty() &&
                   waiting_.front()->job.seq < nextSeq_ + window_) {
                const std::shared_ptr<InputWork> input = std::move(waiting_.front());
                waiting_.pop_front();
                input->state = InputWork::State::Opening;
                ++input->inFlight;
                ++input->searching;
                ++opening_;
                tasks.push_back({input, true, 0, 0});
            }
            if (!tasks.empty()) spaceFreed_.notify_one();
        }
        // Inputs with nothing more to hand out leave (their tasks keep them), once no range of
        // theirs being searched can hand back a rest.
        const auto before = open_.size();
        std::erase_if(open_, [](const std::shared_ptr<InputWork>& input) {
            return !input->rangesLeft() && input->searching == 0;
        });
        if (open_.size() != before) spaceFreed_.notify_one();
        return tasks;
    }

    // Under mutex_: nothing is left to hand out, nor can anything come.
    [[nodiscard]] bool allHandedOut() const {
        return walkDone_ && waiting_.empty() && open_.empty() && opening_ == 0;
    }

    void work() {
        ScanBuffers buffers;
        while (true) {
            std::vector<Task> tasks;
            {
                std::unique_lock lock(mutex_);
                // Counted while it may wait, so that nobody wakes a worker that is busy.
                ++idle_;
                workReady_.wait(lock, [&] {
                    if (stopped()) return true;
                    tasks = takeTasks();  // also drops the inputs with nothing left to hand out
                    return !tasks.empty() || allHandedOut();
                });
                --idle_;
                if (tasks.empty()) return;
            }
            std::vector<std::pair<std::uint64_t, Outcome>> outcomes;
            for (Task& task : tasks) {
                if (stopped()) break;
                try {
                    run(task, buffers, outcomes);
                } catch (const std::exception& e) {
                    // Only opening an input fails here: a range's failures are its outcome.
                    Outcome o;
                    o.path = task.input->job.file.path;
                    o.error = o.path + ": " + fatalText(e);
                    o.input = task.input;
                    {
                        const std::lock_guard lock(mutex_);
                        task.input->failed = true;
                        if (task.open) {
                            task.input->state = InputWork::State::Open;
                            --task.input->searching;
                            --opening_;
                        }
                    }
                    outcomes.emplace_back(task.input->job.seq, std::move(o));
                }
            }
            // A module probed whole may have grown the buffer far beyond what the next needs.
            buffers.trimModule();
            if (!post(outcomes)) return;
        }
    }

    // Hands the outcomes to the main thread; false when the run has to end.
    bool post(std::vector<std::pair<std::uint64_t, Outcome>>& outcomes) {
        if (outcomes.empty()) return true;
        try {
            const std::lock_guard lock(mutex_);
            for (auto& [seq, o] : outcomes) {
                const std::uint64_t begin = o.begin;
                done_.emplace(std::pair(seq, begin), std::move(o));
            }
            resultReady_.notify_one();
        } catch (const std::exception& e) {
            // The main thread would wait for these outcomes for ever: end the run.
            fail(std::nullopt, fatalText(e));
            stop_.store(true);
            return false;
        }
        outcomes.clear();
        return true;
    }

    void markFailed(InputWork& input) {
        const std::lock_guard lock(mutex_);
        input.failed = true;
    }

    void run(Task& task, ScanBuffers& buffers,
             std::vector<std::pair<std::uint64_t, Outcome>>& outcomes) {
        InputWork& input = *task.input;
        const std::uint64_t seq = input.job.seq;
        if (!task.open) {
            RangeHits hits;
            try {
                hits =
                    scanner_.search(*input.file, task.begin, task.end, buffers, bytesDone_, stop_);
            } catch (const std::exception& e) {
                hits = {};
                hits.begin = task.begin;
                hits.end = task.end;
                hits.error = input.job.file.path + ": " + fatalText(e);
            }
            {
                const std::lock_guard lock(mutex_);
                --input.searching;
                if (hits.end < task.end && !hits.error && !hits.interrupted) {
                    // A flood of hits ended the range early: the rest is a range of its own,
                    // the next to be handed out.
                    input.rest.emplace_back(hits.end, task.end);
                    workReady_.notify_one();
                } else if (walkDone_ && input.searching == 0) {
                    workReady_.notify_all();  // the idle workers may end
                }
            }
            decideReady(task.input, std::move(hits), buffers, outcomes);
            return;
        }
        Outcome o;
        o.path = input.job.file.path;
        o.input = task.input;
        // An input that is not scanned: its one outcome says why.
        const auto alone = [&] {
            {
                const std::lock_guard lock(mutex_);
                input.state = InputWork::State::Open;  // with no file: nothing to hand out
                --input.searching;
                --opening_;
                if (allHandedOut()) workReady_.notify_all();  // the idle workers may end
            }
            outcomes.emplace_back(seq, std::move(o));
        };
        if (input.job.walkError) {
            o.walkError = true;
            o.error = std::move(input.job.walkError);
            alone();
            return;
        }
        std::shared_ptr<InputFile> file;
        try {
            file = std::make_shared<InputFile>(input.job.file);
        } catch (const std::exception& e) {
            o.error = e.what();
            alone();
            return;
        }
        {
            const std::lock_guard lock(identities_);
            if (written_.count(file->identity()) != 0) {
                o.ownOutput = true;
                alone();
                return;
            }
            // Opened through another name than the walk saw (a path that changed since).
            if (options_.force) inputs_.insert(file->identity());
        }
        input.decider = std::make_unique<FileDecider>(scanner_, *file, stop_);
        const std::uint64_t first = std::min(file->size(), Scanner::kRangeSize);
        {
            const std::lock_guard lock(mutex_);
            input.file = file;
            input.nextRange = first;
            input.state = InputWork::State::Open;
            --opening_;
            if (input.rangesLeft()) {
                // The other ranges of a large input are for every worker, in input order.
                const auto at = std::upper_bound(
                    open_.begin(), open_.end(), input.job.seq,
                    [](std::uint64_t seq, const std::shared_ptr<InputWork>& other) {
                        return seq < other->job.seq;
                    });
                open_.insert(at, task.input);
                workReady_.notify_all();
            } else if (allHandedOut()) {
                workReady_.notify_all();  // the idle workers may end
            }
        }
        task.open = false;
        task.begin = 0;
        task.end = first;
        run(task, buffers, outcomes);
    }

    // Takes `hits` into the input's decisions, and decides every range that is ready in order,
    // unless another worker is doing so: it then decides these too.
    void decideReady(const std::shared_ptr<InputWork>& work, RangeHits hits, ScanBuffers& buffers,
                     std::vector<std::pair<std::uint64_t, Outcome>>& outcomes) {
        InputWork& input = *work;
        std::unique_lock lock(input.decideMutex);
        if (input.finished) return;  // a range after a failed one
        input.ready.emplace(hits.begin, std::move(hits));
        if (input.deciding) return;
        input.deciding = true;
        while (true) {
            const auto next = input.ready.find(input.decidedTo);
            if (next == input.ready.end()) break;
            RangeHits range = std::move(next->second);
            input.ready.erase(next);
            lock.unlock();
            Outcome o;
            o.path = input.job.file.path;
            o.file = input.file;
            o.begin = range.begin;
            o.end = range.end;
            o.input = work;
            const bool failed = range.error.has_value() || range.interrupted;
            try {
                o.scan = input.decider->decide(std::move(range), buffers);
            } catch (const std::exception& e) {
                o.scan = {};
                o.scan.error = o.path + ": " + fatalText(e);
            }
            o.last = failed || o.scan.error || o.end >= input.file->size();
            // No more of its ranges are handed out once one could not be read.
            if (failed || o.scan.error) markFailed(input);
            const std::uint64_t end = o.end;
            const bool last = o.last;
            outcomes.emplace_back(input.job.seq, std::move(o));
            // A large input's range is shown as soon as it is decided, not when its last range
            // is; a small input's outcome goes with the rest of the worker's batch.
            if (input.file->size() > Scanner::kRangeSize && !post(outcomes)) return;
            lock.lock();
            input.decidedTo = end;
            if (last) {
                input.finished = true;
                input.ready.clear();  // ranges after a failed one are not shown
                break;
            }
        }
        input.deciding = false;
    }

    // Ranges shown: as many more of their inputs' ranges may be handed out.
    void releaseRanges(const std::vector<Outcome>& shown) {
        const std::lock_guard lock(mutex_);
        bool released = false;
        for (const Outcome& o : shown) {
            if (!o.input) continue;
            --o.input->inFlight;
            released = true;
        }
        if (released && idle_ > 0) workReady_.notify_one();
    }

    // The main thread: takes the outcomes in input order, saves and shows what they found.
    void emitAll() {
        std::vector<Outcome> batch;
        while (true) {
            batch.clear();
            {
                std::unique_lock lock(mutex_);
                const auto key = [&] { return std::pair(nextSeq_, nextBegin_); };
                // A signal sets the stop flag and cannot wake this wait: it looks often.
                const bool ready = resultReady_.wait_for(lock, 10ms, [&] {
                    return stopped() || done_.count(key()) != 0 ||
                           (walkDone_ && nextSeq_ == queued_);
                });
                if (stopped()) return;
                if (ready && done_.count(key()) == 0) return;  // every input has been shown
                // Every outcome that is next in order, taken at once.
                for (auto it = done_.find(key()); it != done_.end(); it = done_.find(key())) {
                    batch.push_back(std::move(it->second));
                    done_.erase(it);
                    if (batch.back().last) {
                        ++nextSeq_;
                        nextBegin_ = 0;
                    } else {
                        nextBegin_ = batch.back().end;
                    }
                }
                // The window moved on: an input that waited outside it may be taken.
                if (!batch.empty() && idle_ > 0) workReady_.notify_one();
            }
            for (Outcome& o : batch) {
                if (stopped()) return;
                emit(o);
            }
            releaseRanges(batch);
            console_.flushMessages();
            console_.progress(bytesDone_.load(), totalKnown_.load()
                                                     ? std::optional(countedBytes_.load())
                                                     : std::nullopt);
        }
    }

    void emit(Outcome& o) {
        if (o.ownOutput) return;
        if (!o.file) {
            fail(o.walkError ? std::nullopt : std::optional(o.path), *o.error);
            return;
        }
        if (o.scan.interrupted) return;
        if (o.begin == 0) {
            ++files_;
            bytes_ += o.file->size();
        }
        tally_.implausibleDropped += o.scan.tally.implausibleDropped;
        tally_.insideModules += o.scan.tally.insideModules;
        tally_.outsideSizeRange += o.scan.tally.outsideSizeRange;
        tally_.notPlaying += o.scan.tally.notPlaying;
        // With --verbose the hits not kept are told among the modules, in order of start.
        auto dropped = o.scan.dropped.begin();
        for (const Found& f : o.scan.found) {
            if (stopped()) return;
            for (; dropped != o.scan.dropped.end() && dropped->start <= f.start; ++dropped)
                noteDropped(o.path, *dropped);
            noteProbe(o.path, f);
            show(o, f);
        }
        for (; dropped != o.scan.dropped.end(); ++dropped) noteDropped(o.path, *dropped);
        if (o.scan.workSpent)
            console_.message(o.path +
                             ": the work allowed for this input ran out; later hits were not "
                             "examined in full");
        if (o.scan.error) {
            fail(o.path, *o.scan.error);
        }
    }

    // What the library said of a module, on stderr: with -v its log lines and where it
    // disagrees with the length check; always when the module was too large to hand over.
    void noteProbe(const std::string& path, const Found& f) {
        const std::string at = hitPlace(path, f.start, f.format);
        const formats::Verdict verdict = f.examination.verdict;
        if (f.probe && f.probe->outcome == ProbeResult::Outcome::TooLarge) {
            note(at + " not probed: " + std::to_string(f.saved) + " bytes, over the " +
                 byteText(kProbeLimit) + " limit");
            return;
        }
        if (!options_.verbose) return;
        if (f.probe) noteLibrary(at, verdict, *f.probe);
        if (verdict == formats::Verdict::Implausible && f.headerAccepted)
            noteHeaderAccepted(at, f.examination.reason);
    }

    void noteHeaderAccepted(const std::string& at, const std::string& reason) {
        note(at + " disagreement: implausible (" + reason +
             "), but libopenmpt's header check accepts it");
    }

    void noteLibrary(const std::string& at, formats::Verdict verdict, const ProbeResult& probe) {
        const std::string from = at + " libopenmpt: ";
        for (const std::string& line : probe.log) note(from + line);
        if (probe.outcome == ProbeResult::Outcome::DoesNotLoad)
            note(at + " disagreement: " + std::string(formats::verdictName(verdict)) +
                 ", but libopenmpt does not load it" +
                 (probe.error.empty() ? "" : " (" + probe.error + ")"));
    }

    void noteDropped(const std::string& path, const Dropped& d) {
        note(droppedText(path, d));
        const std::string at = hitPlace(path, d.start, d.format);
        if (d.why == Dropped::Why::NotPlaying && d.probe &&
            d.probe->outcome == ProbeResult::Outcome::DoesNotLoad)
            noteLibrary(at, d.verdict, *d.probe);
        if (d.why == Dropped::Why::Implausible && d.headerAccepted)
            noteHeaderAccepted(at, d.reason);
    }

    void show(const Outcome& o, const Found& f) {
        const std::string key(reinterpret_cast<const char*>(f.sha256.data()), f.sha256.size());
        std::optional<FirstCopy> duplicateOf;
        std::optional<std::string> output;
        bool alreadySaved = false;
        if (f.examination.verdict == formats::Verdict::Implausible) {
            // Shown with --all only; it has no extent, so it is neither compared nor saved.
            ++implausibleShown_;
            ++index_;
        } else if (const auto [first, isFirst] =
                       firstCopies_.try_emplace(key, FirstCopy{o.path, f.dataStart});
                   !isFirst) {
            duplicateOf = first->second;
            ++duplicates_;
            if (options_.verbose)
                note(hitPlace(o.path, f.dataStart, f.format) + " not saved: the same bytes as " +
                     first->second.input + " at " + hexOffset(first->second.offset));
        } else {
            ++byKind_[f.format->kind];
            ++index_;
            const bool plays = f.probe && f.probe->plays();
            if (options_.command == Command::Rip) {
                output = save(o, f, alreadySaved);
                if (output && plays) ++playing_;
            } else if (plays) {
                ++playing_;
            }
            if (options_.command != Command::Rip && options_.outputGiven) {
                // A dry run: the name this module would be saved under.
                output = outputPath(options_.outputDir, outputName(o, f));
            }
        }
        if (stopped()) return;
        const Record record{
            o.path,        f, duplicateOf, output, options_.command == Command::Rip, alreadySaved,
            options_.probe};
        if (!options_.json && !headerShown_) {
            headerShown_ = true;
            record_(tableHeader(options_.probe));
        }
        record_(options_.json ? jsonLine(record) : tableRow(record));
    }

    void record_(const std::string& line) {
        // Standard output failed or nobody reads it any more: end the run.
        if (!console_.record(line)) stop_.store(true);
    }

    std::string outputName(const Outcome& o, const Found& f) {
        const std::string input = baseName(o.path);
        const std::size_t slash = o.path.rfind('/');
        const std::string dir = slash == std::string::npos ? "" : o.path.substr(0, slash);
        return names_.claim(
            expandName(options_.nameTemplate, {input, dir, f.start, f.format->name,
                                               savedFormat(f).ext, f.examination.title, index_}));
    }

    static std::string droppedText(const std::string& input, const Dropped& d) {
        std::string text = hitPlace(input, d.start, d.format);
        switch (d.why) {
            case Dropped::Why::Implausible:
                return text + " not kept: implausible (" + d.reason + ")";
            case Dropped::Why::InsideModule:
                return text + " not kept: inside the module at " + hexOffset(d.other);
            case Dropped::Why::OutsideSizeRange:
                return text + " not kept: " + std::to_string(d.other) +
                       " bytes, outside the size range";
            case Dropped::Why::NotPlaying:
                if (d.probe && d.probe->outcome == ProbeResult::Outcome::TooLarge)
                    return text + " not kept: " + std::to_string(d.other) +
                           " bytes, too large to probe";
                return text + " not kept: libopenmpt does not load it";
        }
        return text;
    }

    std::optional<std::string> save(const Outcome& o, const Found& f, bool& alreadySaved) {
        const std::string name = outputName(o, f);
        const FileIdentity inputId = o.file->identity();
        const std::string shown = outputDir_->shown(name);
        SaveRequest request{f.dataStart, f.saved, name,
                            options_.force ? Replace::Allowed : Replace::Never, f.sha256};
        try {
            const SaveResult result = saveRange(
                *o.file, *outputDir_, request,
                [this](const FileIdentity& id) {
                    const std::lock_guard lock(identities_);
                    written_.insert(id);
                },
                [&](const FileIdentity& existing) { keepIfInput(existing, inputId, shown); },
                stop_);
            alreadySaved = result.how == Saved::AlreadyThere;
            ++(alreadySaved ? alreadySaved_ : saved_);
            return result.path;
        } catch (const std::exception& e) {
            if (!stopped()) {
                fail(o.path,
                     std::string(e.what()) + (e.what() == shown + ": " + std::strerror(EEXIST)
                                                  ? " (not replaced; --force replaces it)"
                                                  : ""));
            }
            return std::nullopt;
        }
    }

    // Throws when the file about to be replaced is an input of the run, reached yet or not.
    void keepIfInput(const FileIdentity& existing, const FileIdentity& current,
                     const std::string& shown) {
        bool isInput = existing == current;
        if (!isInput && options_.force) {
            {
                std::unique_lock lock(mutex_);
                resultReady_.wait(lock, [&] { return censusDone_ || stopped(); });
            }
            if (stopped()) throw std::runtime_error(shown + ": interrupted");
            const std::lock_guard lock(identities_);
            isInput = inputs_.count(existing) != 0;
        }
        if (isInput) throw std::runtime_error(shown + ": is an input of this run, not replaced");
    }

    // A few short lines, each within 80 columns for the usual counts.
    void summary() {
        note(plural(files_, "file", "files") + ", " + byteText(bytes_) + ", " +
             plural(errors_.load(), "error", "errors"));
        std::uint64_t modules = 0;
        std::string kinds;
        for (const auto& format : formats::allFormats()) {
            const auto it = byKind_.find(format.kind);
            if (it == byKind_.end()) continue;
            modules += it->second;
            kinds += (kinds.empty() ? "by kind: " : ", ") + std::string(format.name) + " " +
                     std::to_string(it->second);
        }
        std::string found = plural(modules, "module", "modules");
        if (options_.command == Command::Rip) {
            found += ", " + std::to_string(saved_) + " saved";
            if (alreadySaved_ > 0) found += ", " + std::to_string(alreadySaved_) + " already saved";
        }
        if (options_.probe)
            found += ", " + std::to_string(playing_) +
                     (options_.command == Command::Rip ? " of those saved play" : " play");
        if (implausibleShown_ > 0)
            found +=
                ", " + plural(implausibleShown_, "implausible hit", "implausible hits") + " shown";
        note(found);
        if (!kinds.empty()) note(kinds);
        std::string dropped =
            plural(duplicates_, "duplicate", "duplicates") + ", " +
            plural(tally_.implausibleDropped, "implausible hit", "implausible hits") +
            " dropped, " + plural(tally_.insideModules, "hit", "hits") + " inside modules";
        if (tally_.outsideSizeRange > 0)
            dropped += ", " + std::to_string(tally_.outsideSizeRange) + " outside the size range";
        if (tally_.notPlaying > 0)
            dropped += ", " + std::to_string(tally_.notPlaying) + " not playable";
        note(dropped);
    }

    const Options& options_;
    Console& console_;
    Scanner scanner_;
    std::atomic<bool>& stop_;
    unsigned jobs_ = 1;
    std::uint64_t window_ = 1;
    unsigned idle_ = 0;  // under mutex_: workers that may be waiting for work

    // Between the walker, the workers and the main thread.
    std::mutex mutex_;
    std::condition_variable spaceFreed_;              // the walker waits for room in the queue
    std::condition_variable workReady_;               // workers wait for an input within the window
    std::condition_variable resultReady_;             // the main thread waits for the next outcome
    std::deque<std::shared_ptr<InputWork>> waiting_;  // inputs not yet opened, in input order
    std::vector<std::shared_ptr<InputWork>> open_;    // large inputs with ranges left, in order
    unsigned opening_ = 0;                            // inputs being opened
    std::uint64_t queued_ = 0;
    bool walkDone_ = false;
    std::map<std::pair<std::uint64_t, std::uint64_t>, Outcome> done_;  // by input, position
    std::uint64_t nextSeq_ = 0, nextBegin_ = 0;                        // the outcome to show next

    std::mutex identities_;
    std::unordered_set<FileIdentity, FileIdentityHash> written_;
    std::unordered_set<FileIdentity, FileIdentityHash> inputs_;  // kept with --force only
    bool censusDone_ = false;             // under mutex_: every input of the run is in inputs_
    std::vector<std::string> roots_;      // the paths to walk
    std::optional<OutputDir> outputDir_;  // rip only

    std::atomic<std::uint64_t> bytesDone_{0};
    std::atomic<std::uint64_t> countedBytes_{0};
    std::atomic<bool> totalKnown_{false};
    std::atomic<std::uint64_t> errors_{0};

    // The main thread's own.
    std::unordered_map<std::string, FirstCopy> firstCopies_;  // by SHA-256
    NameBook names_;
    std::map<formats::Kind, std::uint64_t> byKind_;
    FileTally tally_;
    std::uint64_t files_ = 0, bytes_ = 0, duplicates_ = 0, implausibleShown_ = 0;
    std::uint64_t index_ = 0, saved_ = 0, alreadySaved_ = 0;
    std::uint64_t playing_ = 0;  // listed, or saved (rip), modules the library loads
    bool headerShown_ = false;
};

}  // namespace

int runBatch(std::span<const std::string> args) {
    Options options;
    try {
        options = parseOptions(
            args, ::isatty(0) == 1 ? StandardInput::Terminal : StandardInput::NotTerminal);
    } catch (const UsageError& e) {
        // The message may quote an argument, which may be a file name holding anything.
        std::fprintf(stderr, "glintharbor: %s\nTry 'glintharbor --help' for more information.\n",
                     terminalText(e.what()).c_str());
        return 2;
    }
    if (options.command == Command::Help || options.command == Command::Version) {
        const std::string text = options.command == Command::Help
                                     ? helpText()
                                     : std::string("glintharbor ") + GLINT_VERSION + "\n";
        // A closed pipe shows as EPIPE, as in a run, rather than ending the process.
        std::signal(SIGPIPE, SIG_IGN);
        errno = 0;
        std::fwrite(text.data(), 1, text.size(), stdout);
        if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
        if (errno == EPIPE) return 0;  // the reader has gone, as with the records of a run
        std::fprintf(stderr, "glintharbor: standard output: %s\n",
                     std::strerror(errno != 0 ? errno : EIO));
        return 1;
    }
    const StopOnSignals signals;
    // Paths typed at the terminal would be mixed up with the bar's redrawing.
    const bool typedPaths =
        std::find(options.paths.begin(), options.paths.end(), "-") != options.paths.end() &&
        ::isatty(0) == 1;
    try {
        Console console(stdout, stderr, !typedPaths && !options.quiet);
        Run run(options, console);
        return run.execute();
    } catch (const std::exception& e) {
        // Nothing escapes as an uncaught exception (which would abort without a word).
        std::fprintf(
            stderr, "glintharbor: %s\n",
            dynamic_cast<const std::bad_alloc*>(&e) != nullptr ? "out of memory" : e.what());
        return 1;
    }
}

}  // namespace cli
