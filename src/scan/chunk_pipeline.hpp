// Reads a file ahead in large blocks on worker threads and searches its chunks there.
//
// Block b holds chunks b*C .. b*C+C-1 (C chunks of kChunkSize bytes, the last one shorter),
// so chunk boundaries fall at known places inside the blocks. Workers take blocks in order,
// each into its own aligned buffer, and publish per-chunk hits into a ring of result slots;
// a block is taken only while it lies less than the ring's size ahead of the block the consumer
// is on (a worker waits while none does), which bounds memory whatever the file's size. The
// consumer (the scan pass on the main thread) takes the results strictly in chunk order. Rather
// than sleep while the block it needs is still being searched, it takes the next free block of the
// ring and searches that itself: the scan pass's thread is one of the searching threads, so N
// threads keep N cores busy without a thread that only waits and wakes on top of them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "scan/chunk_matcher.hpp"

namespace scan {

// What a worker found for one chunk: its hits, and the file's length as asked just before the
// chunk was read (-1 when that failed).
struct ChunkResult {
    ChunkHits hits;
    std::int64_t fileLength = -1;
};

struct EngineConfig {
    // Threads that search, the scan pass's own included; 0: the CPUs this process may run on,
    // capped.
    unsigned threads = 0;
    std::int64_t chunksPerBlock = 32;  // 32 chunks = 1,024,000 bytes, a whole number of pages
    MatcherPath matcher = MatcherPath::Best;
};

class ChunkPipeline {
  public:
    // Scans the first `length` bytes of `fd`.
    ChunkPipeline(int fd, std::int64_t length, const ChunkMatcher& matcher,
                  const EngineConfig& config);
    ~ChunkPipeline();
    ChunkPipeline(const ChunkPipeline&) = delete;
    ChunkPipeline& operator=(const ChunkPipeline&) = delete;

    // The result of chunk `index` (0-based), waiting for it when needed; nullptr when the read
    // of its block failed. Indexes must not go down.
    const ChunkResult* chunk(std::int64_t index);

    // The threads that search, the scan pass's own included.
    [[nodiscard]] unsigned workers() const { return static_cast<unsigned>(threads_.size()) + 1; }

    static unsigned defaultThreads();

  private:
    struct Slot {
        std::atomic<std::int64_t> block{-1};  // the block whose results the slot holds
        bool failed = false;
        std::vector<ChunkResult> chunks;
    };

    // A thread's own read buffer and descriptor.
    class Reader;

    void work();
    // Takes the next block if it lies inside the ring; false when there is none to take.
    bool takeBlock(std::int64_t& block);
    void scanBlock(Reader& reader, std::int64_t block);

    int fd_;
    std::int64_t length_;
    const ChunkMatcher& matcher_;
    std::int64_t chunksPerBlock_;
    std::int64_t blocks_;
    std::vector<Slot> slots_;
    std::atomic<std::int64_t> nextBlock_{0};
    std::atomic<std::int64_t> consumerBlock_{0};  // the block the consumer is on
    std::atomic<unsigned> sleepers_{0};           // workers waiting for it to move on
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
    std::unique_ptr<Reader> own_;  // the consumer's, made when it first searches a block
};

}  // namespace scan
