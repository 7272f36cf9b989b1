// A chain of directories deeper than the system's path limit, which no path reaches the bottom
// of: built, filled and removed by directory descriptors.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "os/unique_fd.hpp"

namespace testing_support {

// Removes `name` in the directory open as `dirFd`, with everything below it.
inline void removeTreeAt(int dirFd, const std::string& name) {
    os::UniqueFd fd(
        ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        ::unlinkat(dirFd, name.c_str(), 0);
        return;
    }
    std::vector<std::string> names;
    {
        struct Closer {
            void operator()(DIR* d) const { ::closedir(d); }
        };
        os::UniqueFd copy(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
        std::unique_ptr<DIR, Closer> d(copy.valid() ? ::fdopendir(copy.get()) : nullptr);
        if (!d) return;
        copy.release();  // the stream closes it
        while (const dirent* e = ::readdir(d.get())) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
    }
    for (const std::string& n : names) removeTreeAt(fd.get(), n);
    ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
}

class DeepChain {
  public:
    // `top` made in the directory `parent`, and below it `levels` directories each named
    // `component`: level 0 is `top`, level `levels` the bottom.
    DeepChain(const std::string& parent, const std::string& top, std::size_t levels,
              const std::string& component)
        : component_(component), top_(top) {
        parent_.reset(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!parent_.valid() || ::mkdirat(parent_.get(), top.c_str(), 0755) != 0)
            throw std::runtime_error("cannot make " + top);
        levels_.emplace_back(::openat(parent_.get(), top.c_str(), O_RDONLY | O_DIRECTORY));
        for (std::size_t i = 1; i <= levels; ++i) {
            const int above = levels_.back().get();
            if (::mkdirat(above, component.c_str(), 0755) != 0)
                throw std::runtime_error("cannot make level " + std::to_string(i));
            levels_.emplace_back(::openat(above, component.c_str(), O_RDONLY | O_DIRECTORY));
            if (!levels_.back().valid())
                throw std::runtime_error("cannot open level " + std::to_string(i));
        }
    }
    ~DeepChain() {
        levels_.clear();
        removeTreeAt(parent_.get(), top_);
    }
    DeepChain(const DeepChain&) = delete;
    DeepChain& operator=(const DeepChain&) = delete;

    // The directory of a level, open.
    [[nodiscard]] int level(std::size_t i) const { return levels_.at(i).get(); }
    [[nodiscard]] const std::string& component() const { return component_; }

    // The path of a level relative to the parent directory.
    [[nodiscard]] std::string path(std::size_t i) const {
        std::string p = top_;
        for (std::size_t k = 0; k < i; ++k) p += "/" + component_;
        return p;
    }

    void write(std::size_t i, const std::string& name, const std::string& bytes) const {
        const os::UniqueFd fd(
            ::openat(level(i), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!fd.valid() ||
            ::write(fd.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("cannot write " + name);
    }

  private:
    std::string component_;
    std::string top_;
    os::UniqueFd parent_;
    std::vector<os::UniqueFd> levels_;
};

}  // namespace testing_support
