// A name clash in a move: the target name is taken. Only an existing file (or link) may be
// replaced, only on Yes, and never silently: the file in the way goes to the trash first, and
// comes back when the entry then fails. A file in the way that is the entry's own whole copy,
// as a killed move leaves it, completes the move with the source sent to the trash.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/posix/move/move_job.h"
#include "platform/posix/trash/trash.h"

namespace posix {

// How often an entry meets a taken name before it fails: someone keeps putting files there.
constexpr int clash_tries = 3;

enum class clash_answer {
    replace,  // Yes: the file in the way goes to the trash, then the entry goes in
    skip,     // No or Cancel (the job says which)
    failed,   // the job holds why
    gone,     // nothing is in the way any more
    arrived,  // what is in the way is the entry's own copy, whole: the source went to the trash
};

// Settles one clash: the user is asked, unless FOF_NOCONFIRMATION says Yes; but a file that is
// the entry's own copy (same size, time and bytes) is kept and the source goes to the trash
// instead. `source` is the status of `name` in `from`, the entry itself.
clash_answer settle_clash(move_job& job, const place& from, const std::string& name, const struct stat& source,
                          const place& to, const std::string& to_name);

// Sends the file in the way to the trash. 0, or the errno.
int displace(const place& to, const std::string& to_name, std::optional<trashed_item>& where);
// An entry that did not arrive: the file it was to replace comes back from the trash.
void put_back(const place& to, const std::string& to_name, std::optional<trashed_item>& where);

enum class placing {
    placed,      // the entry bears its new name
    across,      // `put` answered EXDEV: the entry is to be copied (the job has not failed)
    arrived,     // its own whole copy was in the way: the source went to the trash
    not_placed,  // skipped or failed (the job says which); a file it displaced is back
};

// Puts an entry at `to_name` by `put` (a rename or a link that never replaces: 0 or the errno),
// settling each clash on the way, at most `clash_tries` of them. `replace` is a Yes already
// given, whose file in the way goes first. After a Yes the file in the way goes to the trash
// (`displaced` says where) and `put` goes again; when yet another file took the name meanwhile,
// the one sent to the trash before stays there, listed with its place, since it cannot come
// back over the new one. `source` is the entry's status when known, else it is looked at when
// a clash comes.
placing place_settling_clashes(move_job& job, const place& from, const std::string& name, const struct stat* source,
                               const place& to, const std::string& to_name, bool replace,
                               std::optional<trashed_item>& displaced, const std::function<int()>& put);

}  // namespace posix
