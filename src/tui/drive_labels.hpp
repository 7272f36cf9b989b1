// How the drive list names its drives in its few columns: so that no two look the same.
#pragma once

#include <string>
#include <vector>

namespace tui {

// A name for each of `drives` (UTF-8 paths, all different), at most `cells` cells wide. A path
// that fits is shown whole. A longer one shows its end behind a leading "…", where the mount's
// own name is; when two such ends are alike, both show their start and their end around the
// "…", with as much of the start as it takes to tell them apart.
std::vector<std::string> driveLabels(const std::vector<std::string>& drives, int cells);

}  // namespace tui
