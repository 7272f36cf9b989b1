// Running the players that check the module builders (openmpt123 --info, xmp --load-only) and
// reading what they print.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace testing_support {

// The command's standard output and error, or nothing when it cannot be run.
inline std::string runForOutput(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>&1").c_str(), "r"), ::pclose);
    std::string out;
    if (!pipe) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe.get())) out += buf;
    return out;
}

inline bool installed(const std::string& program) {
    return !runForOutput("command -v " + program).empty();
}

// The rest of the line after `label` in `out`, trailing blanks removed.
inline std::string infoField(const std::string& out, const std::string& label) {
    const auto at = out.find(label);
    if (at == std::string::npos) return "<no " + label + ">";
    const auto from = at + label.size();
    std::string value = out.substr(from, out.find('\n', from) - from);
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
}

}  // namespace testing_support
