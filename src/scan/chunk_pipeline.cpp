#include "scan/chunk_pipeline.hpp"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "os/channels.hpp"
#include "os/error.hpp"
#include "os/io.hpp"

namespace scan {
namespace {

constexpr unsigned kMaxThreads = 8;
constexpr std::int64_t kSlotsPerThread = 4;
// Chunks read at a time by a searching thread: 256,000 bytes, small enough to stay in the
// cache between the read and the search (fewer gave no gain: more reads).
constexpr std::int64_t kChunksPerRead = 8;

}  // namespace

unsigned ChunkPipeline::defaultThreads() {
    return std::clamp(os::usableCores(), 1u, kMaxThreads);
}

// 64-byte aligned, with the matcher's padding behind the last chunk, zeroed once. It holds a
// few chunks only, so that they are still in the cache when the matcher reads them.
class ChunkPipeline::Reader {
  public:
    explicit Reader(int fd)
        : buffer_(static_cast<char*>(std::aligned_alloc(64, kBufferBytes))),
          // A descriptor of its own, so that the threads' reads and the scan pass's length
          // queries do not all contend for one open file.
          ownFd_(::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC)),
          fd_(ownFd_ >= 0 ? ownFd_ : fd) {
        if (buffer_) std::memset(buffer_.get(), 0, kBufferBytes);
    }
    ~Reader() {
        if (ownFd_ >= 0) ::close(ownFd_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Null when it could not be had: the reader's blocks then count as failed reads, which
    // the consumer reads again itself, under the error prompt.
    [[nodiscard]] char* buffer() const { return buffer_.get(); }
    [[nodiscard]] int fd() const { return fd_; }

  private:
    static constexpr std::size_t kBufferBytes =
        (static_cast<std::size_t>(kChunksPerRead * kChunkSize) + ChunkMatcher::kPadding + 63) / 64 *
        64;
    std::unique_ptr<char, os::FreeDeleter> buffer_;
    int ownFd_;
    int fd_;
};

ChunkPipeline::ChunkPipeline(int fd, std::int64_t length, const ChunkMatcher& matcher,
                             const EngineConfig& config)
    : fd_(fd),
      length_(length),
      matcher_(matcher),
      chunksPerBlock_(std::max<std::int64_t>(1, config.chunksPerBlock)) {
    const std::int64_t blockBytes = chunksPerBlock_ * kChunkSize;
    blocks_ = (length + blockBytes - 1) / blockBytes;
    const unsigned threads = static_cast<unsigned>(std::clamp<std::int64_t>(
        config.threads ? config.threads : defaultThreads(), 1, std::max<std::int64_t>(1, blocks_)));
    slots_ = std::vector<Slot>(threads * kSlotsPerThread);
    for (Slot& s : slots_) s.chunks.resize(static_cast<std::size_t>(chunksPerBlock_));
    threads_.reserve(threads - 1);
    // Each worker on a core of its own beside the consumer's from its first block on.
    const unsigned consumerSlot = os::currentCoreSlot();
    for (unsigned i = 1; i < threads; ++i)
        threads_.emplace_back([this, slot = consumerSlot + i] {
            os::startOnCoreSlot(slot);
            work();
        });
}

ChunkPipeline::~ChunkPipeline() {
    stop_ = true;
    consumerBlock_.store(blocks_ + static_cast<std::int64_t>(slots_.size()));
    consumerBlock_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void ChunkPipeline::work() {
    Reader reader(fd_);
    while (!stop_) {
        // Read first: a consumer that moves on after this ends the wait below at once.
        const std::int64_t on = consumerBlock_.load();
        std::int64_t block = 0;
        if (takeBlock(block)) {
            scanBlock(reader, block);
            continue;
        }
        if (nextBlock_.load() >= blocks_) return;
        // Every block of the ring is taken: wait for the consumer to move on. A block is taken
        // only once it lies in the ring, so no block waits for a worker that sleeps, and the
        // consumer, whose own block never lies past the ring, can always take the next one.
        sleepers_.fetch_add(1);
        consumerBlock_.wait(on);
        sleepers_.fetch_sub(1);
    }
}

bool ChunkPipeline::takeBlock(std::int64_t& block) {
    const std::int64_t end =
        std::min(blocks_, consumerBlock_.load() + static_cast<std::int64_t>(slots_.size()));
    for (block = nextBlock_.load(); block < end;)
        if (nextBlock_.compare_exchange_weak(block, block + 1)) return true;
    return false;
}

void ChunkPipeline::scanBlock(Reader& reader, std::int64_t block) {
    Slot& slot = slots_[static_cast<std::size_t>(block % static_cast<std::int64_t>(slots_.size()))];
    char* const buffer = reader.buffer();
    const std::int64_t begin = block * chunksPerBlock_ * kChunkSize;
    const std::int64_t bytes = std::min(chunksPerBlock_ * kChunkSize, length_ - begin);
    slot.failed = buffer == nullptr;
    for (std::int64_t first = 0; !slot.failed && first < chunksPerBlock_; first += kChunksPerRead) {
        const std::int64_t offset = first * kChunkSize;
        const std::int64_t readBytes =
            std::clamp<std::int64_t>(bytes - offset, 0, kChunksPerRead * kChunkSize);
        // The length that the scan pass shows the progress of these chunks against, asked just
        // before they are read, as a scan that reads them one by one asks before each read.
        // Reads give their offsets, so no read depends on the descriptor's position.
        const std::int64_t fileLength = ::lseek(reader.fd(), 0, SEEK_END);
        try {
            if (readBytes > 0)
                os::readAt(reader.fd(), begin + offset,
                           {buffer, static_cast<std::size_t>(readBytes)});
        } catch (const os::Error&) {
            slot.failed = true;  // the consumer reads these chunks again itself, under the prompt
            break;
        }
        const std::int64_t last = std::min(chunksPerBlock_, first + kChunksPerRead);
        for (std::int64_t c = first; c < last; ++c) {
            const std::int64_t at = (c - first) * kChunkSize;
            const std::int64_t len = std::min(kChunkSize, readBytes - at);
            ChunkResult& result = slot.chunks[static_cast<std::size_t>(c)];
            result.hits =
                len > 0 ? matcher_.find(buffer + at, static_cast<std::size_t>(len)) : ChunkHits{};
            result.fileLength = fileLength;
        }
    }
    slot.block.store(block, std::memory_order_release);
    slot.block.notify_all();
}

const ChunkResult* ChunkPipeline::chunk(std::int64_t index) {
    const std::int64_t block = index / chunksPerBlock_;
    if (block >= blocks_) return nullptr;
    if (consumerBlock_.load() != block) {
        consumerBlock_.store(block);
        // Workers sleep while every block of the ring is taken; each step of the consumer frees
        // one more, for one of them. Asked only when one sleeps: a worker counts itself before
        // it waits, and its wait ends at once when the block has moved since it looked.
        if (sleepers_.load() > 0) consumerBlock_.notify_one();
    }
    Slot& slot = slots_[static_cast<std::size_t>(block % static_cast<std::int64_t>(slots_.size()))];
    for (std::int64_t b = slot.block.load(std::memory_order_acquire); b != block;
         b = slot.block.load(std::memory_order_acquire)) {
        // Search a block of the ring while this one is still being searched; sleep only when
        // every block of the ring has been taken.
        std::int64_t free = 0;
        if (takeBlock(free)) {
            if (!own_) own_ = std::make_unique<Reader>(fd_);
            scanBlock(*own_, free);
            continue;
        }
        slot.block.wait(b);
    }
    if (slot.failed) return nullptr;
    return &slot.chunks[static_cast<std::size_t>(index % chunksPerBlock_)];
}

}  // namespace scan
