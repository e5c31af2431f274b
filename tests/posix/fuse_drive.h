// An external drive as Linux mounts one through FUSE: an exFAT image on a loop device
// (exfat-fuse, made by exfatprogs' mkfs.exfat) or an NTFS image file (ntfs-3g and its mkntfs),
// mounted in the test's own private mount namespace, so nothing outside the test sees it. And a
// FUSE view of a folder (bindfs): the same files under another device and other inodes.
#pragma once

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

enum class drive_kind { exfat, ntfs };

const char* drive_name(drive_kind kind);

// Why this test cannot make drives at all (not root, or no /dev/fuse), or "" when it can. A
// missing tool is no such reason: the drive then fails to mount, naming its package.
std::string why_no_drives();

struct fuse_drive {
    drive_kind kind;
    fs::path image;
    fs::path root;      // where it is mounted
    std::string error;  // why it is not mounted, naming the package to install; "" when it is
    fuse_drive(drive_kind k, const fs::path& image_file, const fs::path& mount_point);
    ~fuse_drive();
    fuse_drive(const fuse_drive&) = delete;
    fuse_drive& operator=(const fuse_drive&) = delete;
};

// `folder` seen again at `mount_point` through bindfs, in the same private mount namespace.
struct fuse_view {
    fs::path root;      // where the view is mounted
    std::string error;  // why it is not mounted, naming the package to install; "" when it is
    fuse_view(const fs::path& folder, const fs::path& mount_point);
    ~fuse_view();
    fuse_view(const fuse_view&) = delete;
    fuse_view& operator=(const fuse_view&) = delete;
};
