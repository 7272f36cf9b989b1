// A player command whose "%F" placeholders refer to the file's path as the interpreter's first
// parameter, so that no file name is ever read as shell text.
#pragma once

#include <string>
#include <string_view>

namespace app {

// The interpreter's reference to the path, as one word wherever it stands.
inline constexpr std::string_view kPathReference = "\"${1}\"";

// `command` with each "%F" replaced by a reference to "$1" that stays one word in the quoting
// that surrounds it: "${1}" outside quotes, ${1} inside double quotes, '"${1}"' inside single
// quotes. Quotes of the row's own that stand right around "%F" ("%F" or '%F') give way to the
// reference, and so does a backslash that escapes the placeholder. Command substitutions $(...)
// and `...` start a fresh quoting of their own. The path itself is passed to the interpreter
// as its first parameter (os::runInterpreter).
std::string withPathParameter(std::string_view command);

}  // namespace app
