#include "scan/chunk_pipeline.hpp"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "os/channels.hpp"
#include "os/error.hpp"

namespace scan {
namespace {

constexpr unsigned kMaxThreads = 8;
constexpr std::int64_t kSlotsPerThread = 4;

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

}  // namespace

unsigned ChunkPipeline::defaultThreads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int cpus = 0;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
    if (cpus <= 0) cpus = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(static_cast<unsigned>(cpus), 1u, kMaxThreads);
}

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
    for (Slot& s : slots_) s.hits.resize(static_cast<std::size_t>(chunksPerBlock_));
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ChunkPipeline::~ChunkPipeline() {
    stop_ = true;
    consumerBlock_.store(blocks_ + static_cast<std::int64_t>(slots_.size()));
    consumerBlock_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void ChunkPipeline::work() {
    const std::size_t blockBytes = static_cast<std::size_t>(chunksPerBlock_ * kChunkSize);
    // 64-byte aligned, with the matcher's padding behind the block, zeroed once.
    const std::size_t bufferBytes = (blockBytes + ChunkMatcher::kPadding + 63) / 64 * 64;
    std::unique_ptr<char, FreeDeleter> buffer(
        static_cast<char*>(std::aligned_alloc(64, bufferBytes)));
    // Without a buffer the worker's blocks count as failed reads: the consumer reads them
    // again itself, under the error prompt.
    if (buffer) std::memset(buffer.get(), 0, bufferBytes);
    const auto ring = static_cast<std::int64_t>(slots_.size());
    while (!stop_) {
        const std::int64_t block = nextBlock_.fetch_add(1);
        if (block >= blocks_) return;
        for (std::int64_t on = consumerBlock_.load(); block >= on + ring;
             on = consumerBlock_.load())
            consumerBlock_.wait(on);
        if (stop_) return;
        Slot& slot = slots_[static_cast<std::size_t>(block % ring)];
        scanBlock(block, buffer.get(), slot);
        slot.block.store(block, std::memory_order_release);
        slot.block.notify_all();
    }
}

void ChunkPipeline::scanBlock(std::int64_t block, char* buffer, Slot& slot) {
    const std::int64_t begin = block * chunksPerBlock_ * kChunkSize;
    const std::int64_t bytes = std::min(chunksPerBlock_ * kChunkSize, length_ - begin);
    slot.failed = buffer == nullptr;
    if (slot.failed) return;
    try {
        os::readAt(fd_, begin, {buffer, static_cast<std::size_t>(bytes)});
    } catch (const os::Error&) {
        slot.failed = true;  // the consumer reads these chunks again itself, under the prompt
        return;
    }
    for (std::int64_t c = 0; c < chunksPerBlock_; ++c) {
        const std::int64_t offset = c * kChunkSize;
        const std::int64_t len = std::min(kChunkSize, bytes - offset);
        slot.hits[static_cast<std::size_t>(c)] =
            len > 0 ? matcher_.find(buffer + offset, static_cast<std::size_t>(len)) : ChunkHits{};
    }
}

const ChunkHits* ChunkPipeline::chunk(std::int64_t index) {
    const std::int64_t block = index / chunksPerBlock_;
    if (block >= blocks_) return nullptr;
    if (consumerBlock_.load() != block) {
        consumerBlock_.store(block);
        consumerBlock_.notify_all();
    }
    Slot& slot = slots_[static_cast<std::size_t>(block % static_cast<std::int64_t>(slots_.size()))];
    for (std::int64_t b = slot.block.load(std::memory_order_acquire); b != block;
         b = slot.block.load(std::memory_order_acquire))
        slot.block.wait(b);
    if (slot.failed) return nullptr;
    return &slot.hits[static_cast<std::size_t>(index % chunksPerBlock_)];
}

}  // namespace scan
