// File-name wildcard patterns as the file list takes them: "*.MOD;*.S3M".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace os {

// One or more patterns separated by ";". In each, "*" matches any run of characters and "?"
// any one character (a whole UTF-8 sequence); every other character stands for itself, and
// letters match without regard to case (ASCII). A pattern ending in ".*" also matches names
// that contain no dot ("*.*" matches "README"). An empty list, and an empty item between ";",
// match nothing.
class PatternList {
  public:
    explicit PatternList(std::string_view patterns);

    [[nodiscard]] bool matches(std::string_view name) const;

  private:
    struct Item {
        std::string pattern;  // lower-cased
        bool dotStarTail;     // ends in ".*", so it also matches names without a dot
    };
    std::vector<Item> items_;
};

}  // namespace os
