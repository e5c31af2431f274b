// Copies under temporary names, where the target's file system has no O_TMPFILE (FUSE drives,
// vfat, NFS). Two rules keep runs from harming each other's copies and let a later run clear
// what a killed one left:
//   - a run holds an exclusive lock (flock) on each copy it makes for as long as it works on it,
//     so a copy that no one can lock belongs to no living run (FUSE drives without locks of
//     their own are still locked in the kernel); where there are no locks at all, no copy is
//     ever taken for a leftover;
//   - until its last byte is in, a copy bears an access time no real file has by chance, which
//     marks it as unfinished on drives that keep no permission bits.
#pragma once

#include <sys/stat.h>

#include <set>
#include <string>

namespace posix {

// A name made of the source's own identity, so that a later run that copies the same file meets
// what an interrupted run left of it; `n` > 0 gives the numbered names beside it.
std::string temporary_name(const struct stat& source, int n);

// Makes an empty copy under `name` (mode 0600), locked and marked as unfinished; `made` is its
// status. The descriptor, or -1 with errno (EEXIST: the name is taken; EAGAIN: another run is
// removing it). Another run may still remove it in the moment before the lock: so a copy is
// renamed into place only after a look that the name still stands for it.
int make_temporary(int dir_fd, const std::string& name, struct stat& made);

// Whether `name` in the folder still stands for the open file `fd`, or for the file `made`.
bool names_this_file(int dir_fd, const std::string& name, int fd);
bool names_this_file(int dir_fd, const std::string& name, const struct stat& made);

// Removes what an interrupted run left under `name`, the temporary name of `source`; true when
// it went. Only a file that no living run holds, that the name still stands for, and that bears
// a mark of an unfinished copy: another name of it still stands (a kill inside a rename by
// link), it is empty, it bears the mark, or it is no larger than the source. A name in
// `arrived` was put there by this move and is someone's file, whatever it holds.
bool remove_leftover(int dir_fd, const std::string& name, const struct stat& source,
                     const std::set<std::string>& arrived);

// Removes every unfinished copy that a killed run left in the folder, whichever source it was
// for (a source since renamed, replaced or moved by another run): only files under a temporary
// name that no living run holds and that are empty, marked, or have another name.
void remove_unfinished_copies(int dir_fd, const std::set<std::string>& arrived);

}  // namespace posix
