// Writing one output: into a temporary file beside its final name, renamed into place only when
// complete, so that an interrupted or failed write never leaves a partial file under that name.
// Every name is resolved beneath the output directory, one directory at a time and without
// following symbolic links, so nothing planted inside that directory can send a file elsewhere.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/input_file.hpp"
#include "cli/sha256.hpp"
#include "os/unique_fd.hpp"

namespace cli {

using os::UniqueFd;

enum class Replace { Never, Allowed };

// `name` inside the output directory `dir`, as the user sees it.
std::string outputPath(std::string_view dir, std::string_view name);

// The output directory of a run, opened once.
class OutputDir {
  public:
    // Creates `path` (and its parents) when missing and opens it. Throws FileError when it is
    // not a directory, cannot be written to, or lies on a file system with no space left.
    explicit OutputDir(std::string path);

    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] FileIdentity identity() const { return identity_; }
    // `name` as the user sees it: the output directory's path joined with it.
    [[nodiscard]] std::string shown(std::string_view name) const;
    // The directory that holds `name` (a relative path of components without "." or ".."),
    // created as needed. Throws FileError naming the component that is not a real directory.
    [[nodiscard]] UniqueFd parentOf(std::string_view name) const;

  private:
    std::string path_;
    UniqueFd fd_;
    FileIdentity identity_;
};

// A temporary file, removed when it goes out of scope without having been committed.
class TempFile {
  public:
    // Creates ".glintharbor-XXXXXX" in the directory `dirFd`, shown to the user as `finalPath`
    // (every error names the file being written, not the temporary one). Throws FileError.
    TempFile(int dirFd, std::string finalPath);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    [[nodiscard]] int descriptor() const { return fd_.get(); }
    [[nodiscard]] FileIdentity identity() const { return identity_; }
    void writeAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size);
    void resize(std::uint64_t size);

    // Closes the file and gives it `finalName` in its directory. An existing file there is
    // first shown to `checkExisting` (which throws to keep it); with Replace::Never it then
    // stays as it is and the commit fails with EEXIST. Throws FileError.
    void commit(std::string_view finalName, Replace replace,
                const std::function<void(const FileIdentity&)>& checkExisting);

  private:
    int dirFd_;
    std::string finalPath_;
    std::string name_;
    UniqueFd fd_;
    FileIdentity identity_;
    bool committed_ = false;
};

struct SaveRequest {
    std::uint64_t start = 0;  // in the input
    std::uint64_t length = 0;
    std::string name;  // relative to the output directory
    Replace replace = Replace::Never;
    // The digest the bytes had when they were scanned: a copy that differs is not kept.
    std::optional<Digest> expected;
};

enum class Saved { Written, AlreadyThere };

struct SaveResult {
    std::string path;  // as shown to the user
    Saved how = Saved::Written;
};

// Copies a range of `input` into a new file of `dir`, creating the directories on the way and
// leaving holes where the input has them. `onCreated` learns the new file's identity before any
// byte is written (so a walk of the same tree can leave it out). Stops with an error once `stop`
// is set. A file already at the name with exactly the expected bytes is that module saved by an
// earlier run: it is left as it is. Throws FileError or std::runtime_error with a message naming
// the file.
SaveResult saveRange(const InputFile& input, const OutputDir& dir, const SaveRequest& request,
                     const std::function<void(const FileIdentity&)>& onCreated,
                     const std::function<void(const FileIdentity&)>& checkExisting,
                     const std::atomic<bool>& stop);

}  // namespace cli
