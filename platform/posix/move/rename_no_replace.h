// A rename that never replaces what stands under the new name. Where the file system has no
// renameat2(RENAME_NOREPLACE) (FUSE drives answer EINVAL, older kernels ENOSYS):
//   - a hard link under the new name, which the kernel refuses when the name is taken, then the
//     old name removed: nothing can be replaced, not even a file that appears meanwhile;
//   - where there are no links (exFAT, and folders everywhere): a look, then a rename, both under
//     an exclusive lock on the target folder. Every run of this program takes that lock there,
//     so no run replaces what another put there; another program's file that appears between
//     the look and the rename is the one case left, as with `mv -n` on such a drive.
#pragma once

namespace posix {

// What the target's file system lacks, learnt at a first rename and kept by a caller that makes
// many, so that later renames go straight to what works there.
struct rename_support {
    bool no_replace_missing = false;  // renameat2(RENAME_NOREPLACE) answered EINVAL or ENOSYS
    bool links_missing = false;       // linkat refused: no hard links there
};

// Whether linkat's errno says that the file system, or the kind of file, has no hard links.
bool no_links_here(int error);

// 0, or the errno (EEXIST: the new name is taken). `open_file`, when given, is a descriptor of
// the file being renamed: where the rename goes by link, it is closed (and set to -1) before the
// old name goes, since FUSE file systems keep the removed name of a file still open as a hidden
// file until it is closed; the old name then goes only while it still stands for that file.
int rename_no_replace(int from_fd, const char* from, int to_fd, const char* to, rename_support* learnt = nullptr,
                      int* open_file = nullptr);

}  // namespace posix
