// The system calls every layer makes alike: whole reads and writes through EINTR and short
// counts, buffers aligned for the kernel's copies, and the cores this process may run on.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace os {

// How far a whole read or write got: `done` bytes, then `error` (an errno, or 0 when a read
// met the end of the file).
struct IoResult {
    std::size_t done = 0;
    int error = 0;
};

// pread until `out` is full, the file ends or a call fails (EINTR is retried).
IoResult readFullyAt(int fd, std::uint64_t offset, std::span<std::uint8_t> out);
// pwrite until all of `bytes` is written or a call fails.
IoResult writeFullyAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes);
// write(2) of all of `bytes` at the descriptor's position; a call that writes nothing is EIO.
IoResult writeFully(int fd, std::span<const std::uint8_t> bytes);

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using AlignedBuffer = std::unique_ptr<std::uint8_t[], FreeDeleter>;

// `size` bytes (rounded up to the alignment) at an `alignment`-byte boundary; throws
// std::bad_alloc.
AlignedBuffer alignedBuffer(std::size_t size, std::size_t alignment = 64);

// The cores this process may run on (taskset narrows them), not all the machine has; at least 1.
unsigned usableCores();

// Where the calling thread runs: the place of its CPU among the cores it may use (0 when not
// known).
unsigned currentCoreSlot();

// Moves the calling thread at once onto the core at `slot` (counted round the cores it may use),
// then lets it run on any of them again. A new thread starts on its creator's core and may wait
// there, sharing it, until the scheduler balances the load (10-20 ms seen): a worker moved to a
// core of its own first runs beside its creator from the start.
void startOnCoreSlot(unsigned slot);

}  // namespace os
