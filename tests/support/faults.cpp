#include "support/faults.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace testing_support {

OpenFileLimit::OpenFileLimit() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    // The lowest free descriptor is the one the next open would get.
    const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(next);
    rlimit limit = saved_;
    limit.rlim_cur = static_cast<rlim_t>(next);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace testing_support
