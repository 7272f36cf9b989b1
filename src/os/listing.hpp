// Directory listings for the file browser, and the path rules it builds on.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "os/wildcard.hpp"

namespace os {

// Failures throw os::Error: a missing directory (or one that vanished while it was read) gives
// "Path not found", one that cannot be read "Permission denied".

// The entries of a directory that the browser shows, each list sorted for display: its
// subdirectories and its regular files (symlinks followed), leaving out names that begin with
// "." (hidden).
struct Listing {
    std::vector<std::string> subdirectories;
    std::vector<std::string> files;
};
Listing readListing(const std::string& dir);

// The names among `names` that match `patterns`, in their order.
std::vector<std::string> matching(const std::vector<std::string>& names,
                                  const PatternList& patterns);

// Names of the subdirectories of `dir` (symlinks followed), leaving out names that begin with
// ".", sorted for display.
std::vector<std::string> listSubdirectories(const std::string& dir);

// Names of the ordinary files in `dir` that match `patterns`: regular files only (symlinks
// followed), leaving out names that begin with "." (hidden), sorted for display.
std::vector<std::string> listFiles(const std::string& dir, const PatternList& patterns);

// True when `path` names an existing regular file whose name does not begin with ".".
bool isOrdinaryFile(const std::string& path);

// Display order: without regard to (ASCII) case, then bytewise so that the order is total.
bool displayLess(const std::string& a, const std::string& b);

// `dir` and `name` with a "/" between them unless `dir` already ends in "/".
std::string joinPath(const std::string& dir, const std::string& name);

// The parent of an absolute directory path: "/a/b" -> "/a", "/a" -> "/", "/" -> "/".
std::string parentOf(const std::string& dir);

// The directories from "/" down to the absolute path `dir`: "/a/b" -> {"/", "/a", "/a/b"}.
// Empty components (doubled or trailing "/") are skipped.
std::vector<std::string> pathChain(const std::string& dir);

// What changes when entries are added to, removed from or renamed in a directory.
struct DirectoryStamp {
    bool valid = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    nlink_t links = 0;  // and the size: two changes within one clock tick rarely keep both
    off_t size = 0;
    friend bool operator==(const DirectoryStamp&, const DirectoryStamp&) = default;
};
// The stamp of `dir` now; not valid when it cannot be looked at.
DirectoryStamp directoryStamp(const std::string& dir);

// The directory read last, kept while its stamp stays the same: the directory list, the file
// list and every keystroke in the pattern field ask for the same directory, and a large one
// takes a good part of a second to read. One browser owns one and shares it between its lists.
class ListingCache {
  public:
    // The listing of `dir`, read again only when the directory changed (throws os::Error).
    const Listing& of(const std::string& dir);

  private:
    std::string dir_;
    DirectoryStamp stamp_;
    Listing listing_;
};

}  // namespace os
