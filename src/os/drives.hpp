// The "drives" of the file browser: the mount points of the real file systems.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace os {

// The mount points of real (non-pseudo) file systems from /proc/self/mounts: "/" always first,
// the rest sorted, no duplicates. A mount point that cannot be looked at is still listed (the
// error shows when it is chosen); one that is a file (a bind mount of a single file) is not.
std::vector<std::string> listDrives();

// The same, from the text of a mounts table (one "device mountpoint type options ..." line per
// mount, with spaces and the like written as octal escapes such as "\040").
std::vector<std::string> drivesFromMounts(std::string_view mountsTable);

// The drive that holds `dir`: the longest of `drives` that equals it or is its prefix at a "/"
// boundary; "/" when none is.
std::string driveOf(const std::string& dir, const std::vector<std::string>& drives);

}  // namespace os
