#include "tests/posix/fuse_drive.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "tests/posix/run_command.h"

namespace {

constexpr const char* image_size = "48M";

bool private_mount_namespace() {
    static bool made = false;
    // A new namespace can still share mount events with the old one, so the whole tree is made
    // private as well. Done once per process; after a failure the next drive tries again.
    if (!made) made = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return made;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

bool have(const char* tool) { return run_command(std::string("command -v ") + tool).status == 0; }

// Runs a setup command; false with `error` set to what it said.
bool step(const std::string& command, std::string& error) {
    const command_result r = run_command(command);
    if (r.status == 0) return true;
    error = command + ": " + r.output;
    return false;
}

}  // namespace

const char* drive_name(drive_kind kind) { return kind == drive_kind::exfat ? "exFAT" : "NTFS"; }

std::string why_no_drives() {
    if (geteuid() != 0) return "needs root for a private mount namespace and a loop device";
    if (access("/dev/fuse", R_OK | W_OK) != 0) return "needs /dev/fuse";
    return "";
}

fuse_drive::fuse_drive(drive_kind k, const fs::path& image_file, const fs::path& mount_point)
    : kind(k), image(image_file), root(mount_point) {
    const bool exfat = kind == drive_kind::exfat;
    const char* make = exfat ? "mkfs.exfat" : "mkntfs";
    const char* mounter = exfat ? "mount.exfat-fuse" : "ntfs-3g";
    const char* package = exfat ? "exfatprogs and exfat-fuse" : "ntfs-3g";
    if (!have(make) || !have(mounter) || !have("losetup")) {
        error = std::string("missing ") + make + " or " + mounter + ": install " + package +
                " (scripts/install-deps.sh)";
        return;
    }
    if (!private_mount_namespace()) {
        error = "no private mount namespace";
        return;
    }
    fs::create_directories(root);
    if (!step("truncate -s " + std::string(image_size) + " " + quoted(image), error)) return;
    if (exfat) {
        if (!step("mkfs.exfat " + quoted(image), error)) return;
        const command_result attached = run_command("losetup -f --show " + quoted(image));
        if (attached.status != 0) {
            error = "losetup: " + attached.output;
            return;
        }
        // losetup prints the device's path and a newline; the newline would split the commands
        // built from it.
        const std::string loop = attached.output.substr(0, attached.output.find('\n'));
        const bool mounted = step("mount.exfat-fuse " + loop + " " + quoted(root), error);
        // Detached at once: the kernel lets it go when the drive's last user closes it.
        run_command("losetup -d " + loop);
        if (!mounted) return;
    } else {
        if (!step("mkntfs -F -Q -q " + quoted(image), error)) return;
        if (!step("ntfs-3g " + quoted(image) + " " + quoted(root), error)) return;
    }
}

fuse_drive::~fuse_drive() {
    // A plain unmount fails while something still uses the drive; MNT_DETACH then takes it out of
    // the tree at once and finishes when the last user is gone.
    if (error.empty() && umount2(root.c_str(), 0) != 0) umount2(root.c_str(), MNT_DETACH);
    std::error_code ec;
    fs::remove(image, ec);
}

fuse_view::fuse_view(const fs::path& folder, const fs::path& mount_point) : root(mount_point) {
    if (!have("bindfs")) {
        error = "missing bindfs: install bindfs (scripts/install-deps.sh)";
        return;
    }
    if (!private_mount_namespace()) {
        error = "no private mount namespace";
        return;
    }
    fs::create_directories(root);
    step("bindfs " + quoted(folder) + " " + quoted(root), error);
}

fuse_view::~fuse_view() {
    if (error.empty() && umount2(root.c_str(), 0) != 0) umount2(root.c_str(), MNT_DETACH);
}
