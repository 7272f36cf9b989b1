#include "os/drives.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

namespace os {
namespace {

// File systems that hold no user files.
constexpr std::string_view kPseudoTypes[] = {
    "proc", "sysfs", "cgroup", "cgroup2", "devpts", "mqueue", "debugfs", "tracefs", "securityfs",
    "pstore", "bpf", "configfs", "fusectl", "hugetlbfs", "autofs", "binfmt_misc", "rpc_pipefs",
    "nsfs", "efivarfs", "selinuxfs", "devtmpfs",
    "ramfs",  // the system's own secrets and scratch (/run/credentials)
    // Desktop plumbing: the file manager's and the sandbox portals' views of other places,
    // and container helpers.
    "fuse.gvfsd-fuse", "fuse.gvfs-fuse-daemon", "fuse.portal", "fuse.xdg-document-portal",
    "fuse.lxcfs", "fuse.snapfuse"};

bool under(std::string_view path, std::string_view top) {
    return path.size() > top.size() && path.starts_with(top) && path[top.size()] == '/';
}

// The places where a user mounts things to browse them.
bool userPlace(std::string_view mountPoint) {
    return under(mountPoint, "/mnt") || under(mountPoint, "/media") ||
           under(mountPoint, "/run/media");
}

bool isRealFileSystem(std::string_view type, std::string_view mountPoint) {
    // tmpfs is mostly the system's own scratch space (/dev/shm, /run); squashfs mostly snap
    // packages (/snap/...) and overlay mostly container layers (/var/lib/docker/...). Only
    // where a user keeps or mounts files do they count.
    if (type == "tmpfs") return mountPoint == "/tmp" || userPlace(mountPoint);
    if (type == "squashfs" || type == "overlay") return userPlace(mountPoint);
    if (under(mountPoint, "/run/credentials") || under(mountPoint, "/run/user")) return false;
    return std::find(std::begin(kPseudoTypes), std::end(kPseudoTypes), type) ==
           std::end(kPseudoTypes);
}

// Undoes the octal escapes ("\040" for a space) of a mounts table field.
std::string unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(),
                            [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 +
                                         (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
        if (end > start) out.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// A mount point we can stat and that is not a directory is a bind-mounted single file.
bool isFileMount(const std::string& mountPoint) {
    struct stat st {};
    return ::stat(mountPoint.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

std::vector<std::string> drivesFromMounts(std::string_view mountsTable) {
    std::vector<std::string> drives;
    std::size_t start = 0;
    while (start < mountsTable.size()) {
        const std::size_t end = std::min(mountsTable.find('\n', start), mountsTable.size());
        const std::vector<std::string_view> f = fields(mountsTable.substr(start, end - start));
        start = end + 1;
        if (f.size() < 3) continue;
        std::string mountPoint = unescape(f[1]);
        if (mountPoint.empty() || mountPoint[0] != '/' || mountPoint == "/") continue;
        if (!isRealFileSystem(f[2], mountPoint) || isFileMount(mountPoint)) continue;
        drives.push_back(std::move(mountPoint));
    }
    std::sort(drives.begin(), drives.end());
    drives.erase(std::unique(drives.begin(), drives.end()), drives.end());
    drives.insert(drives.begin(), "/");
    return drives;
}

std::vector<std::string> listDrives() {
    std::ifstream in("/proc/self/mounts", std::ios::binary);
    const std::string table{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return drivesFromMounts(table);
}

std::string driveOf(const std::string& dir, const std::vector<std::string>& drives) {
    std::string best = "/";
    for (const std::string& drive : drives) {
        if (drive.size() > best.size() && (dir == drive || under(dir, drive))) best = drive;
    }
    return best;
}

}  // namespace os
