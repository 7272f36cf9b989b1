// One input of the batch command: a regular file opened read-only, read with pread, and the
// formats library's random access over it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/format.hpp"
#include "os/unique_fd.hpp"

namespace cli {

using os::UniqueFd;

// A failed system call on a named file; what() is "PATH: reason".
class FileError : public std::runtime_error {
  public:
    FileError(const std::string& path, int err);
};

// An input that grew shorter while it was read: what was read of it no longer holds together.
class InputChanged : public std::runtime_error {
  public:
    explicit InputChanged(const std::string& path)
        : std::runtime_error(path + ": changed while it was read") {}
};

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& id) const {
        return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.inode) * 31U +
                                          static_cast<std::uint64_t>(id.device));
    }
};

struct FoundFile;

class InputFile {
  public:
    // Throws FileError when the file cannot be opened or is not a regular file (a block device
    // named by the user, a root of the walk, is read as one).
    explicit InputFile(const std::string& path);
    // A file the walk found, opened relative to its directory.
    explicit InputFile(const FoundFile& file);

    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] std::uint64_t size() const { return size_; }
    [[nodiscard]] FileIdentity identity() const { return identity_; }
    [[nodiscard]] int descriptor() const { return fd_.get(); }
    // The size now, which may differ from size() once the file has been changed.
    [[nodiscard]] std::uint64_t currentSize() const;

    // Reads up to out.size() bytes at `offset`; returns how many were read (short at the end).
    // Throws FileError on a read failure.
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) const;

  private:
    std::string path_;
    UniqueFd fd_;
    std::uint64_t size_ = 0;
    FileIdentity identity_;
    bool blockDevice_ = false;  // named as a root: a disk read as one file
};

// Random access for the format examiners. Reads that fall inside the block the scan holds are
// served from it, others from the file; bytes past the end read as zero. A read that finds the
// file shorter than it was when opened throws InputChanged. Small reads from the file go
// through a cache of kCacheSize bytes from the offset read: an examination reads its first
// fields in several small pieces (a signature, counts, the header), and a false hit's pieces
// then cost one system call, not one each. Like the block, the cache gives bytes as they were
// when read. Not for use by two threads at once.
class FileSource final : public formats::Source {
  public:
    // What a read outside the block in hand costs of the work allowance, in bytes of work, the
    // same whether the cache serves it or not (so the allowance runs out where it always did).
    static constexpr std::uint64_t kFileReadCost = 1024;
    static constexpr std::size_t kCacheSize = 4096;

    explicit FileSource(const InputFile& file) : file_(file) {}

    // The bytes of [offset, offset + bytes.size()) as the scan currently holds them.
    void setWindow(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
        windowStart_ = offset;
        window_ = bytes;
    }

    [[nodiscard]] std::uint64_t size() const override { return file_.size(); }
    void read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

  private:
    const InputFile& file_;
    std::uint64_t windowStart_ = 0;
    std::span<const std::uint8_t> window_;
    mutable std::vector<std::uint8_t> cache_;  // allocated at the first small read from the file
    mutable std::uint64_t cacheStart_ = 0;
    mutable std::size_t cached_ = 0;  // bytes of the file from cacheStart_ held in cache_
};

}  // namespace cli
