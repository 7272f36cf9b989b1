// The program's two file channels: 1 for the input file, 2 for an output file.
//
// Semantics the commands rely on:
//  - openInput: sequential input; fails with "File not found" when the file is missing.
//  - openOutput: creates the file or empties it.
//  - openBinary: positioned access; the input channel is read-only, the output channel
//    read-write (created when missing).
//  - a read past the end yields zero bytes for the missing part; a move before the first byte
//    fails.
//  - opening a file that is already open on the other channel fails with "File already open",
//    before anything is created or emptied, so an output name can never destroy the input file.
//  - the output channel takes regular files and the null device only: a FIFO, socket or other
//    device fails with "Path/File access error" before anything can block on it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace os {

enum class Channel { Input = 1, Output = 2 };

class Channels {
  public:
    Channels() = default;
    Channels(const Channels&) = delete;
    Channels& operator=(const Channels&) = delete;
    ~Channels();

    void openInput(Channel ch, const std::string& path);
    void openOutput(Channel ch, const std::string& path);
    void openBinary(Channel ch, const std::string& path);
    void close(Channel ch);
    void closeAll();

    [[nodiscard]] bool isOpen(Channel ch) const;
    [[nodiscard]] std::int64_t length(Channel ch) const;
    [[nodiscard]] std::int64_t position(Channel ch) const;  // 0-based
    void seek(Channel ch, std::int64_t offset);             // 0-based; negative fails

    // Reads at the current position and moves it on by the size asked for; bytes past the end
    // of the file read as zero.
    void read(Channel ch, std::span<char> into);
    std::string read(Channel ch, std::size_t count);
    // Every byte of a file opened for sequential input, from the current position to the end.
    std::string readRest(Channel ch);

    void write(Channel ch, std::span<const char> bytes);

    // Whether read (write) on the channel would get as far as the file.
    [[nodiscard]] bool canRead(Channel ch) const;
    [[nodiscard]] bool canWrite(Channel ch) const;

    // The descriptor of an open channel, for bulk readers that use pread themselves.
    [[nodiscard]] int descriptor(Channel ch) const;

  private:
    enum class Mode { Closed, Input, Output, Binary };
    struct Slot {
        int fd = -1;
        Mode mode = Mode::Closed;
        std::int64_t pos = 0;
        dev_t dev = 0;
        ino_t ino = 0;
    };

    Slot& slot(Channel ch);
    const Slot& slot(Channel ch) const;
    const Slot& openSlot(Channel ch) const;
    void open(Channel ch, const std::string& path, Mode mode);

    Slot slots_[2];
};

// Fails with "File already open" when `output` names the file `source` names (the same device
// and inode, through any link), whether or not that file could be opened. Checked before an
// output is created, so a source that failed to open is not emptied either.
void refuseSameFile(const std::string& output, const std::string& source);

// Reads `into.size()` bytes at `offset` from `fd`, zero-filling what lies past the end.
void readAt(int fd, std::int64_t offset, std::span<char> into);

}  // namespace os
