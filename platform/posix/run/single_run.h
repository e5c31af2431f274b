// One run at a time over a home folder: a second start waits, before its welcome box, until the
// first has ended. The lock is an flock on an open descriptor of the home folder itself, so no
// file is made in the user's folders, and it goes with the process however that ends.
#pragma once

namespace posix {

// Takes the lock, waiting for a run that holds it, and keeps it until the process ends. True
// when the run may go on: it holds the lock, or the home folder or its file system offers none
// (the run then goes on as before); false when the run was asked to stop while it waited.
bool wait_for_other_runs();

}  // namespace posix
