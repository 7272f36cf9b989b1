#include "cli/batch.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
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

namespace cli {
namespace {

using namespace std::chrono_literals;

struct Job {
    std::uint64_t seq;
    std::string path;
};

// What a worker learnt about one input, handed to the main thread in input order.
struct Outcome {
    std::string path;
    std::unique_ptr<InputFile> file;  // null when it could not be opened
    std::optional<std::string> error;
    bool ownOutput = false;  // a file this run wrote: not an input
    FileScan scan;
};

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string plural(std::uint64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

class Run {
  public:
    Run(const Options& options, Console& console)
        : options_(options),
          console_(console),
          scanner_({options.kinds, options.all, options.minSize, options.maxSize}),
          stop_(StopOnSignals::flag()),
          window_(2 * static_cast<std::uint64_t>(options.jobs) + 2) {}

    int execute() {
        std::thread walker([this] { walk(); });
        std::vector<std::thread> workers;
        for (unsigned i = 0; i < options_.jobs; ++i) workers.emplace_back([this] { work(); });
        std::thread counter;
        if (console_.showsProgress()) counter = std::thread([this] { countTotal(); });

        emitAll();

        {
            const std::lock_guard lock(mutex_);
            spaceFreed_.notify_all();
            workReady_.notify_all();
        }
        walker.join();
        for (auto& w : workers) w.join();
        if (counter.joinable()) counter.join();
        if (!console_.finish()) outputFailed_ = true;
        summary();
        if (StopOnSignals::bySignal()) {
            console_.message("interrupted");
            return 130;
        }
        return errors_ > 0 || outputFailed_ ? 1 : 0;
    }

  private:
    bool stopped() const { return stop_.load(std::memory_order_relaxed); }

    void walk() {
        WalkHandlers handlers;
        handlers.file = [this](const std::string& path) {
            std::unique_lock lock(mutex_);
            spaceFreed_.wait(lock, [&] { return queue_.size() < window_ || stopped(); });
            queue_.push_back({queued_++, path});
            workReady_.notify_one();
        };
        handlers.error = [this](const std::string& message) {
            console_.message(message);
            ++errors_;
        };
        handlers.skipped = [this](const std::string& message) { console_.message(message); };
        walkInputs(options_.paths, handlers, stop_);
        const std::lock_guard lock(mutex_);
        walkDone_ = true;
        workReady_.notify_all();
        resultReady_.notify_one();
    }

    // Adds up the sizes of the inputs for the progress bar's time left; a list read from
    // standard input cannot be read twice, so then the total stays unknown.
    void countTotal() {
        std::vector<std::string> roots;
        for (const auto& p : options_.paths)
            if (p != "-") roots.push_back(p);
        WalkHandlers handlers;
        handlers.file = [this](const std::string& path) {
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0)
                countedBytes_.fetch_add(static_cast<std::uint64_t>(st.st_size));
        };
        handlers.error = [](const std::string&) {};
        handlers.skipped = [](const std::string&) {};
        walkInputs(roots, handlers, stop_);
        totalKnown_ = roots.size() == options_.paths.size();
    }

    void work() {
        ScanBuffers buffers;
        while (true) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                // A worker does not run further ahead of the output than the window, so the
                // outcomes waiting for their turn stay few.
                workReady_.wait(lock, [&] {
                    return stopped() || (walkDone_ && queue_.empty()) ||
                           (!queue_.empty() && queue_.front().seq < nextEmit_ + window_);
                });
                if (stopped() || queue_.empty()) return;
                job = std::move(queue_.front());
                queue_.pop_front();
                spaceFreed_.notify_one();
            }
            Outcome outcome = examine(job.path, buffers);
            const std::lock_guard lock(mutex_);
            done_.emplace(job.seq, std::move(outcome));
            resultReady_.notify_one();
        }
    }

    Outcome examine(const std::string& path, ScanBuffers& buffers) {
        Outcome o;
        o.path = path;
        try {
            o.file = std::make_unique<InputFile>(path);
        } catch (const std::exception& e) {
            o.error = e.what();
            return o;
        }
        {
            const std::lock_guard lock(identities_);
            if (written_.count(o.file->identity()) != 0) {
                o.ownOutput = true;
                return o;
            }
            if (options_.force) inputs_.insert(o.file->identity());
        }
        o.scan = scanner_.scan(*o.file, buffers, bytesDone_, stop_);
        return o;
    }

    // The main thread: takes the outcomes in input order, saves and shows what they found.
    void emitAll() {
        while (true) {
            std::optional<Outcome> next;
            {
                std::unique_lock lock(mutex_);
                const bool ready = resultReady_.wait_for(lock, 100ms, [&] {
                    return stopped() || done_.count(nextEmit_) != 0 ||
                           (walkDone_ && nextEmit_ == queued_);
                });
                if (stopped()) return;
                if (ready) {
                    const auto it = done_.find(nextEmit_);
                    if (it == done_.end()) return;  // every input has been shown
                    next = std::move(it->second);
                    done_.erase(it);
                    ++nextEmit_;
                    workReady_.notify_one();  // the window moved on by one input
                }
            }
            if (next) emit(*next);
            console_.progress(bytesDone_.load(), totalKnown_.load()
                                                     ? std::optional(countedBytes_.load())
                                                     : std::nullopt);
        }
    }

    void emit(Outcome& o) {
        if (o.ownOutput) return;
        if (!o.file) {
            console_.message(*o.error);
            ++errors_;
            return;
        }
        if (o.scan.interrupted) return;
        ++files_;
        bytes_ += o.file->size();
        tally_.implausibleDropped += o.scan.tally.implausibleDropped;
        tally_.insideModules += o.scan.tally.insideModules;
        tally_.outsideSizeRange += o.scan.tally.outsideSizeRange;
        for (const Found& f : o.scan.found) {
            if (stopped()) return;
            show(o, f);
        }
        if (o.scan.workSpent)
            console_.message(o.path +
                             ": the work allowed for this input ran out; later hits were not "
                             "examined in full");
        if (o.scan.error) {
            console_.message(*o.scan.error);
            ++errors_;
        }
    }

    void show(const Outcome& o, const Found& f) {
        const std::string key(reinterpret_cast<const char*>(f.sha256.data()), f.sha256.size());
        const auto [first, isFirst] = firstCopies_.try_emplace(key, FirstCopy{o.path, f.start});
        std::optional<FirstCopy> duplicateOf;
        std::optional<std::string> output;
        if (!isFirst) {
            duplicateOf = first->second;
            ++duplicates_;
        } else {
            if (f.examination.verdict == formats::Verdict::Implausible) {
                ++implausibleShown_;
            } else {
                ++byKind_[f.format->kind];
            }
            ++index_;
            if (options_.command == Command::Rip) output = save(o, f);
        }
        if (stopped()) return;
        const Record record{o.path, f, duplicateOf, output, options_.command == Command::Rip};
        if (!options_.json && !headerShown_) {
            headerShown_ = true;
            record_(tableHeader());
        }
        record_(options_.json ? jsonLine(record) : tableRow(record));
    }

    void record_(const std::string& line) {
        if (!console_.record(line)) {
            // Nobody reads the results any more (a closed pipe): end the run.
            outputFailed_ = true;
            stop_.store(true);
        }
    }

    std::optional<std::string> save(const Outcome& o, const Found& f) {
        const std::string input = baseName(o.path);
        const std::string name = names_.claim(expandName(
            options_.nameTemplate,
            {input, f.start, f.format->name, savedFormat(f).ext, f.examination.title, index_}));
        const std::string& dir = options_.outputDir;
        const std::string path = dir.back() == '/' ? dir + name : dir + "/" + name;
        const FileIdentity inputId = o.file->identity();
        try {
            saveRange(
                *o.file, f.dataStart, f.saved, path,
                options_.force ? Replace::Allowed : Replace::Never,
                [this](const FileIdentity& id) {
                    const std::lock_guard lock(identities_);
                    written_.insert(id);
                },
                [&](const FileIdentity& existing) {
                    bool isInput = existing == inputId;
                    if (!isInput && options_.force) {
                        const std::lock_guard lock(identities_);
                        isInput = inputs_.count(existing) != 0;
                    }
                    if (isInput)
                        throw std::runtime_error(path + ": is an input of this run, not replaced");
                },
                stop_);
            ++saved_;
            return path;
        } catch (const std::exception& e) {
            if (!stopped()) {
                console_.message(std::string(e.what()) +
                                 (e.what() == path + ": " + std::strerror(EEXIST)
                                      ? " (not replaced; --force replaces it)"
                                      : ""));
                ++errors_;
            }
            return std::nullopt;
        }
    }

    // A few short lines, each within 80 columns for the usual counts.
    void summary() {
        console_.message(plural(files_, "file", "files") + ", " + byteText(bytes_) + ", " +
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
        if (options_.command == Command::Rip) found += ", " + std::to_string(saved_) + " saved";
        if (implausibleShown_ > 0)
            found +=
                ", " + plural(implausibleShown_, "implausible hit", "implausible hits") + " shown";
        console_.message(found);
        if (!kinds.empty()) console_.message(kinds);
        std::string dropped =
            plural(duplicates_, "duplicate", "duplicates") + ", " +
            plural(tally_.implausibleDropped, "implausible hit", "implausible hits") +
            " dropped, " + plural(tally_.insideModules, "hit", "hits") + " inside modules";
        if (tally_.outsideSizeRange > 0)
            dropped += ", " + std::to_string(tally_.outsideSizeRange) + " outside the size range";
        console_.message(dropped);
    }

    const Options& options_;
    Console& console_;
    Scanner scanner_;
    std::atomic<bool>& stop_;
    const std::uint64_t window_;

    // Between the walker, the workers and the main thread.
    std::mutex mutex_;
    std::condition_variable spaceFreed_;   // the walker waits for room in the queue
    std::condition_variable workReady_;    // workers wait for an input within the window
    std::condition_variable resultReady_;  // the main thread waits for the next outcome
    std::deque<Job> queue_;
    std::uint64_t queued_ = 0;
    bool walkDone_ = false;
    std::map<std::uint64_t, Outcome> done_;
    std::uint64_t nextEmit_ = 0;

    std::mutex identities_;
    std::unordered_set<FileIdentity, FileIdentityHash> written_;
    std::unordered_set<FileIdentity, FileIdentityHash> inputs_;  // kept with --force only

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
    std::uint64_t index_ = 0, saved_ = 0;
    bool headerShown_ = false;
    bool outputFailed_ = false;
};

}  // namespace

int runBatch(std::span<const std::string> args) {
    Options options;
    try {
        options = parseOptions(args);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "glintharbor: %s\nTry 'glintharbor --help' for more information.\n",
                     e.what());
        return 2;
    }
    if (options.command == Command::Help) {
        const std::string help = helpText();
        std::fwrite(help.data(), 1, help.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (options.command == Command::Version) {
        std::printf("glintharbor %s\n", GLINT_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    captureCreationMode();
    const StopOnSignals signals;
    // Paths typed at the terminal would be mixed up with the bar's redrawing.
    const bool typedPaths =
        std::find(options.paths.begin(), options.paths.end(), "-") != options.paths.end() &&
        ::isatty(0) == 1;
    Console console(stdout, stderr, !typedPaths);
    Run run(options, console);
    return run.execute();
}

}  // namespace cli
