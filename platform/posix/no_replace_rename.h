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

// 0, or the errno (EEXIST: the new name is taken).
int rename_no_replace(int from_fd, const char* from, int to_fd, const char* to);

}  // namespace posix
