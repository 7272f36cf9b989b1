// Writing one output: into a temporary file beside its final name, renamed into place only when
// complete, so that an interrupted or failed write never leaves a partial file under that name.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "cli/input_file.hpp"
#include "cli/unique_fd.hpp"

namespace cli {

enum class Replace { Never, Allowed };

// A temporary file, removed when it goes out of scope without having been committed.
class TempFile {
  public:
    // Creates ".glintharbor-XXXXXX" in `dir`; throws FileError.
    explicit TempFile(const std::string& dir);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    [[nodiscard]] int descriptor() const { return fd_.get(); }
    [[nodiscard]] FileIdentity identity() const { return identity_; }
    void write(const std::uint8_t* data, std::size_t size);

    // Closes the file and gives it `finalPath`. An existing file there is first shown to
    // `checkExisting` (which throws to keep it); with Replace::Never it then stays as it is and
    // the commit fails with EEXIST. Throws FileError.
    void commit(const std::string& finalPath, Replace replace,
                const std::function<void(const FileIdentity&)>& checkExisting);

  private:
    std::string path_;
    UniqueFd fd_;
    FileIdentity identity_;
    bool committed_ = false;
};

// Copies `length` bytes of `input` from `start` into a new file at `finalPath`, creating the
// directories on the way. `onCreated` learns the new file's identity before any byte is written
// (so a walk of the same tree can leave it out). Stops with an error once `stop` is set. Throws
// FileError or std::runtime_error with a message naming the file.
void saveRange(const InputFile& input, std::uint64_t start, std::uint64_t length,
               const std::string& finalPath, Replace replace,
               const std::function<void(const FileIdentity&)>& onCreated,
               const std::function<void(const FileIdentity&)>& checkExisting,
               const std::atomic<bool>& stop);

// The permission bits new files get (0666 less the umask); read once at start-up.
void captureCreationMode();

}  // namespace cli
