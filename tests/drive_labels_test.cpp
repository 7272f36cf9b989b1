// The drive list on a typical desktop: which mounts it offers, and names that tell them apart in
// its few columns.
#include "tui/drive_labels.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/drives.hpp"
#include "tui/file_lists.hpp"
#include "tui/form.hpp"
#include "tui/painter.hpp"

using Names = std::vector<std::string>;

namespace {

// /proc/self/mounts of a desktop with snaps, docker, the file manager's gvfs, a sandbox portal,
// systemd credentials and three USB sticks, two of them named alike.
constexpr const char* kDesktopMounts =
    "sysfs /sys sysfs rw,nosuid,nodev,noexec,relatime 0 0\n"
    "proc /proc proc rw,nosuid,nodev,noexec,relatime 0 0\n"
    "udev /dev devtmpfs rw,nosuid,relatime,size=8010000k,mode=755 0 0\n"
    "devpts /dev/pts devpts rw,nosuid,noexec,relatime,gid=5,mode=620 0 0\n"
    "tmpfs /run tmpfs rw,nosuid,nodev,noexec,relatime,size=1609000k,mode=755 0 0\n"
    "/dev/nvme0n1p2 / ext4 rw,relatime,errors=remount-ro 0 0\n"
    "securityfs /sys/kernel/security securityfs rw,nosuid,nodev,noexec,relatime 0 0\n"
    "tmpfs /dev/shm tmpfs rw,nosuid,nodev 0 0\n"
    "tmpfs /run/lock tmpfs rw,nosuid,nodev,noexec,relatime,size=5120k 0 0\n"
    "cgroup2 /sys/fs/cgroup cgroup2 rw,nosuid,nodev,noexec,relatime 0 0\n"
    "pstore /sys/fs/pstore pstore rw,nosuid,nodev,noexec,relatime 0 0\n"
    "efivarfs /sys/firmware/efi/efivars efivarfs rw,nosuid,nodev,noexec,relatime 0 0\n"
    "bpf /sys/fs/bpf bpf rw,nosuid,nodev,noexec,relatime,mode=700 0 0\n"
    "systemd-1 /proc/sys/fs/binfmt_misc autofs rw,relatime,fd=29,pgrp=1 0 0\n"
    "hugetlbfs /dev/hugepages hugetlbfs rw,relatime,pagesize=2M 0 0\n"
    "mqueue /dev/mqueue mqueue rw,nosuid,nodev,noexec,relatime 0 0\n"
    "debugfs /sys/kernel/debug debugfs rw,nosuid,nodev,noexec,relatime 0 0\n"
    "tracefs /sys/kernel/tracing tracefs rw,nosuid,nodev,noexec,relatime 0 0\n"
    "fusectl /sys/fs/fuse/connections fusectl rw,nosuid,nodev,noexec,relatime 0 0\n"
    "configfs /sys/kernel/config configfs rw,nosuid,nodev,noexec,relatime 0 0\n"
    "ramfs /run/credentials/systemd-sysusers.service ramfs ro,nosuid,nodev,noexec,mode=700 0 0\n"
    "tmpfs /run/credentials/systemd-journald.service tmpfs ro,nosuid,nodev,noexec,mode=700 0 0\n"
    "/dev/loop0 /snap/bare/5 squashfs ro,nodev,relatime,errors=continue 0 0\n"
    "/dev/loop1 /snap/core22/1380 squashfs ro,nodev,relatime,errors=continue 0 0\n"
    "/dev/loop2 /snap/firefox/4336 squashfs ro,nodev,relatime,errors=continue 0 0\n"
    "/dev/loop3 /snap/gnome-42-2204/176 squashfs ro,nodev,relatime,errors=continue 0 0\n"
    "/dev/nvme0n1p1 /boot/efi vfat rw,relatime,fmask=0077,dmask=0077 0 0\n"
    "/dev/nvme0n1p3 /home ext4 rw,relatime 0 0\n"
    "binfmt_misc /proc/sys/fs/binfmt_misc binfmt_misc rw,nosuid,nodev,noexec,relatime 0 0\n"
    "tmpfs /run/snapd/ns tmpfs rw,nosuid,nodev,noexec,relatime,size=1609000k,mode=755 0 0\n"
    "nsfs /run/snapd/ns/firefox.mnt nsfs rw 0 0\n"
    "overlay /var/lib/docker/overlay2/3f1ca9e0b7d2/merged overlay "
    "rw,relatime,lowerdir=/var/lib/docker/overlay2/l/ABC:/var/lib/docker/overlay2/l/DEF 0 0\n"
    "shm /var/lib/docker/containers/ab12cd34/mounts/shm tmpfs rw,nosuid,nodev,noexec 0 0\n"
    "nsfs /run/docker/netns/1a2b3c4d nsfs rw 0 0\n"
    "tmpfs /run/user/1000 tmpfs rw,nosuid,nodev,relatime,size=1609000k,mode=700,uid=1000 0 0\n"
    "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw,nosuid,nodev,relatime,user_id=1000 0 0\n"
    "portal /run/user/1000/doc fuse.portal rw,nosuid,nodev,relatime,user_id=1000 0 0\n"
    "/dev/sdb1 /media/me/USB\\040STICK vfat rw,nosuid,nodev,relatime,uid=1000 0 0\n"
    "/dev/sdc1 /media/me/USB\\040STICK1 vfat rw,nosuid,nodev,relatime,uid=1000 0 0\n"
    "/dev/sdd1 /media/me/Photos\\040Backup\\0402019 exfat rw,nosuid,nodev,relatime 0 0\n";

// Only six paths survive from the whole table. Kernel file systems, snap images, docker's overlay
// and whatever is mounted under /run drop out, while /boot/efi, a vfat partition, stays. The
// result is sorted and not in mount order, so Photos comes before USB STICK although its stick is
// mounted last. The \040 in the table is how the mount list writes a blank, and it has to be
// decoded before the path can be opened.
TEST(DesktopDrives, OnlyTheMountsUsersBrowse) {
    EXPECT_EQ(os::drivesFromMounts(kDesktopMounts),
              (Names{"/", "/boot/efi", "/home", "/media/me/Photos Backup 2019",
                     "/media/me/USB STICK", "/media/me/USB STICK1"}));
}

// The file system type alone must not decide: squashfs and overlay are dropped in the desktop
// table but kept here, because /mnt/image and /media/me/merged lie where a user mounts things. The
// overlay under /var/lib/containers is still left out. The text has no line for the root, yet "/"
// heads the result.
TEST(DesktopDrives, SquashfsAndOverlayCountWhereAUserMountsThem) {
    EXPECT_EQ(os::drivesFromMounts("/dev/loop7 /mnt/image squashfs ro 0 0\n"
                                   "overlay /media/me/merged overlay rw 0 0\n"
                                   "overlay /var/lib/containers/x/merged overlay rw 0 0\n"),
              (Names{"/", "/media/me/merged", "/mnt/image"}));
}

// A label has at most 18 cells. A longer path loses its start, because mounts under one parent
// differ at their end: /media/me/USB STICK has 19 cells, so its last 17 are kept behind a one-cell
// ellipsis. Cutting the end instead would leave both sticks with the same label.
TEST(DriveLabels, EntriesThatLookAlikeInTheirStartDiffer) {
    // Two rows show where the plain rule stops. A path of exactly 18 cells stays whole, and one of
    // 19 loses two characters, since the ellipsis takes a cell too. The two /srv paths share their
    // last 17 cells, "-long-shared-name", so the cut moves to the middle: 6 cells of start, the
    // ellipsis and 11 cells of end make 18. The last row counts cells and not bytes; a cut by
    // bytes could split a character such as ü.
    const struct {
        const char* name;
        Names drives;
        Names labels;
    } cases[] = {
        {"a typical desktop",
         os::drivesFromMounts(kDesktopMounts),
         {"/", "/boot/efi", "/home", "…hotos Backup 2019", "…edia/me/USB STICK",
          "…dia/me/USB STICK1"}},
        {"three mounts under one long parent",
         {"/media/someone/disk-a", "/media/someone/disk-b", "/media/someone/disk-c"},
         {"…ia/someone/disk-a", "…ia/someone/disk-b", "…ia/someone/disk-c"}},
        {"exactly as wide as the list, and one more",
         {"/mnt/18-cells-long", "/mnt/19-cells-long!"},
         {"/mnt/18-cells-long", "…nt/19-cells-long!"}},
        {"alike ends take in their start",
         {"/srv/a/a-very-long-shared-name", "/srv/b/a-very-long-shared-name"},
         {"/srv/a…shared-name", "/srv/b…shared-name"}},
        {"names of several bytes a cell", {"/media/me/Müsik-Sammlung-Ω"}, {"…/Müsik-Sammlung-Ω"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Names the row in a failure message, since the rows share one assertion.
        EXPECT_EQ(tui::driveLabels(c.drives, 18), c.labels);
    }
}

// The drive list shows the labels, closed and dropped down.
TEST(DriveLabels, TheDriveListShowsThem) {
    const Names drives{"/", "/media/me/USB STICK", "/media/me/USB STICK1"};
    tui::Form form("frmTest", "Test", tui::Rect{0, 0, 25, 80});
    // The width of 20 leaves 18 cells for a label, both inside the open list's two borders and in
    // the closed field, which gives up two cells for a blank and the arrow. That is the width the
    // cases above use.
    auto& list = form.add<tui::DriveList>("drvBox", tui::Rect{2, 2, 1, 20}, 0, drives,
                                          "/media/me/USB STICK1");
    form.setFocus(&list);
    list.key(tui::Event::of(tui::Key::Down));
    // Without an open list the searches for bordered rows below could not succeed, so the test
    // stops here.
    ASSERT_TRUE(list.dropped());
    tui::ScreenBuffer buffer;
    tui::Painter painter(buffer, tui::Rect{0, 0, 25, 80});
    form.draw(painter, true, tui::Attr{tui::Color::White, tui::Color::Blue});
    const std::string text = buffer.text();
    // The closed field shows the current drive, shortened like the entries. The two checks after
    // it include the borders, so they match only rows of the open list.
    EXPECT_NE(text.find("…dia/me/USB STICK1 ↓"), std::string::npos) << text;
    EXPECT_NE(text.find("│…edia/me/USB STICK│"), std::string::npos) << text;
    EXPECT_NE(text.find("│…dia/me/USB STICK1│"), std::string::npos) << text;
}

}  // namespace
