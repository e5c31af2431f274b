// The state of one FO_MOVE and the pieces that both of its ways of moving an entry share: a
// rename within one file system, and a copy across file systems (cross_move.h).
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/posix/move/file_copy.h"
#include "platform/posix/move/move_progress.h"
#include "platform/posix/move/rename_no_replace.h"
#include "platform/win32_api.h"

namespace posix {

struct move_job {
    FILEOP_FLAGS flags = 0;
    const char16_t* title = nullptr;
    bool aborted = false;
    bool cancelled = false;
    int error = 0;  // the first failure: an errno, or a move_error_* value
    move_progress progress;
    copy_methods copying;
    // What the target's kernel and file system offer, learnt at the first try and kept for the
    // rest of the move.
    bool no_tmpfile = false;
    bool link_through_proc = false;
    rename_support renames;  // for the copies' renames into place
    std::optional<mode_t> umask;
};

// Keeps the first failure of the move.
inline void fail(move_job& job, int error) {
    if (!job.error) job.error = error;
}

// Where an entry goes: an open folder and the path that names it (for the trash and the box).
struct place {
    int dir_fd;
    const std::string& dir_path;
};

}  // namespace posix
