// The state of one FO_MOVE and the pieces that both of its ways of moving an entry share: a
// rename within one file system, and a copy across file systems (cross_move.h).
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/posix/move/file_copy.h"
#include "platform/posix/move/move_progress.h"
#include "platform/posix/move/no_replace_rename.h"
#include "platform/posix/trash/trash.h"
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

void fail(move_job& job, int error);

// Where an entry goes: an open folder and the path that names it (for the trash and the box).
struct place {
    int dir_fd;
    const std::string& dir_path;
};

enum class clash_answer {
    replace,  // Yes: the file in the way goes to the trash, then the entry goes in
    skip,     // No or Cancel (the job says which)
    failed,   // the job holds why
    gone,     // nothing is in the way any more
    arrived,  // what is in the way is the entry's own copy, whole: the source went to the trash
};

// The target name is taken. Only an existing file (or link) may be replaced, only on Yes: the
// user is asked, unless FOF_NOCONFIRMATION says Yes; but a file that is the entry's own copy
// (same size, time and bytes) is kept and the source goes to the trash instead. `source` is the
// status of `name` in `from`, the entry itself.
clash_answer settle_clash(move_job& job, const place& from, const std::string& name, const struct stat& source,
                          const place& to, const std::string& to_name);

// Sends the file in the way to the trash. 0, or the errno.
int displace(const place& to, const std::string& to_name, std::optional<trashed_item>& where);
// An entry that did not arrive: the file it was to replace comes back from the trash.
void put_back(const place& to, const std::string& to_name, std::optional<trashed_item>& where);

}  // namespace posix
