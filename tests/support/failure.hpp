// The message of the os::Error that a call throws, or "no failure".
#pragma once

#include <string>

#include "os/error.hpp"

namespace testing_support {

template <typename Fn>
std::string failureOf(Fn&& fn) {
    try {
        fn();
    } catch (const os::Error& e) {
        return e.what();
    }
    return "no failure";
}

}  // namespace testing_support
