/*
 * Checks how a mount table becomes the list of drives and how a directory is matched to one of
 * them. Most checks pass in made-up tables and lists, so they do not depend on the machine; one
 * reads the real system and can therefore test only order, uniqueness and the absence of /proc.
 */
#include "os/drives.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

using Names = std::vector<std::string>;

namespace {

TEST(Drives, RealFileSystemsRootFirstThenSortedOnce) {
    testing_support::TempDir dir;
    // A bind mount can have a plain file as its target. Such an entry is no directory to browse
    // and is dropped, while a mount point that does not exist is kept.
    const std::string file = dir.write("bound-file", "x");
    const std::string missing = dir.file("missing");
    const std::string table =
        "proc /proc proc rw 0 0\n"
        "sysfs /sys sysfs rw 0 0\n"
        "/dev/sdb1 /mnt/usb vfat rw 0 0\n"
        "tmpfs /dev/shm tmpfs rw 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n"
        "tmpfs /media/ram tmpfs rw 0 0\n"
        "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
        "devtmpfs /dev devtmpfs rw 0 0\n"
        "/dev/sda2 /home ext4 rw 0 0\n"
        "/dev/sda2 /home ext4 rw 0 0\n"
        "/dev/sda1 / ext4 rw 0 0\n"
        "/dev/sdc1 /mnt/my\\040disk ext4 rw 0 0\n"
        "/dev/sda2 " +
        file +
        " ext4 rw,bind 0 0\n"
        "server:/x " +
        missing +
        " nfs rw 0 0\n"
        "garbage\n"
        "\n";
    Names expected = {"/home", "/media/ram", "/mnt/my disk", "/mnt/usb", "/tmp", missing};
    // Where the temporary path sorts depends on the system, so the order is computed; "/" goes in
    // front afterwards.
    std::sort(expected.begin(), expected.end());
    expected.insert(expected.begin(), "/");
    EXPECT_EQ(os::drivesFromMounts(table), expected);
    EXPECT_EQ(os::drivesFromMounts(""), Names{"/"});
}

TEST(Drives, ThisSystemListsRootFirst) {
    const Names drives = os::listDrives();
    // The lines below use the first element and begin() + 1, which need a list that is not empty.
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives.front(), "/");
    EXPECT_TRUE(std::is_sorted(drives.begin() + 1, drives.end()));
    EXPECT_EQ(std::adjacent_find(drives.begin(), drives.end()), drives.end());
    EXPECT_EQ(std::count(drives.begin(), drives.end(), "/proc"), 0);
}

// A match must end at a slash or at the end of the path: /homework is not on /home. Among several
// matches the longest wins, and with no drives given the answer is "/".
TEST(Drives, DriveOfIsTheLongestMountAtAComponentBoundary) {
    const Names drives = {"/", "/home", "/home/user/data", "/mnt/usb"};
    const struct {
        std::string dir, expected;
    } cases[] = {{"/", "/"},
                 {"/etc", "/"},
                 {"/home", "/home"},
                 {"/home/user", "/home"},
                 {"/homework", "/"},
                 {"/home/user/data", "/home/user/data"},
                 {"/home/user/data/x", "/home/user/data"},
                 {"/home/user/database", "/home"},
                 {"/mnt/usb/songs", "/mnt/usb"}};
    for (const auto& c : cases) EXPECT_EQ(os::driveOf(c.dir, drives), c.expected) << c.dir;
    EXPECT_EQ(os::driveOf("/home/x", {}), "/");
}

}  // namespace
