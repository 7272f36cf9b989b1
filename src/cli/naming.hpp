// Output names from a template such as "{input}_{offset}.{ext}", and the names a run has used.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace cli {

struct NameFields {
    std::string_view input;  // the input's base name
    std::string_view dir;    // the input's directory as named ("" for none)
    std::uint64_t offset = 0;
    std::string_view kind;    // "MOD"
    std::string_view ext;     // "mod"
    std::string_view title;   // as stored (CP437)
    std::uint64_t index = 0;  // 1-based, in the run's output order
};

// Why a template cannot name files, or nothing when it can.
std::optional<std::string> templateProblem(std::string_view tmpl);

// The template with its fields filled in. The template must have passed templateProblem.
std::string expandName(std::string_view tmpl, const NameFields& fields);

// A title as a piece of a file name: letters, digits, '-', '_' and '.', with every other run of
// bytes as one '_', no '.' or '_' at either end, at most 64 bytes; "untitled" when nothing is
// left.
std::string safeTitle(std::string_view title);
// The same rule with another name for what is left empty ({input}).
std::string safePart(std::string_view text, std::string_view fallback);
// A directory as a relative path of safe parts: "" and "." parts left out, ".." as "up", "."
// when nothing is left ({dir}).
std::string safeDirectory(std::string_view dir);

// The names given out in one run. A name given out before gets "-2", "-3", ... in front of
// its extension.
class NameBook {
  public:
    std::string claim(const std::string& name);

  private:
    std::unordered_map<std::string, unsigned> uses_;
};

}  // namespace cli
