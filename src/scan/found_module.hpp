// An entry of the found-module list.
#pragma once

#include <cstdint>
#include <string>

namespace scan {

struct FoundModule {
    std::string kind;    // "MOD", "S3M", ...
    std::int64_t start;  // file offset of the module's first byte; negative before the file
    bool operator==(const FoundModule&) const = default;
};

}  // namespace scan
