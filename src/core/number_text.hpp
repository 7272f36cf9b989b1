// Numbers in messages and labels: a sign position (blank or "-") followed by the digits.
#pragma once

#include <cstdint>
#include <string>

namespace core {

inline std::string numberText(std::int64_t n) {
    return n < 0 ? std::to_string(n) : " " + std::to_string(n);
}

}  // namespace core
