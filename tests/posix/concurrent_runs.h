// A move of the real layer run in a child process and held at a chosen call, so that a test can
// start other moves over the same folders meanwhile, let it go on, or have it killed there.
#pragma once

#include <sys/types.h>

#include <string>

enum class hold_point {
    sync,  // the first sync of the target's file system: every copy of the batch is written
    copy,  // the first call that copies bytes: the copy is open and still empty
    removal,  // the first unlink: a source's, its copy in place and the source just looked at
    end,   // never: the run goes to its end at once
};

struct run_options {
    hold_point at = hold_point::end;
    bool killed = false;     // killed at that call (as by SIGKILL) instead of held
    bool across = false;     // the first rename answers EXDEV, as between two file systems
    bool no_tmpfile = false; // O_TMPFILE answers EOPNOTSUPP, as on FUSE, vfat or NFS
    long abort_at = 0;       // killed at this system call of the run instead; 0: not
    unsigned short flags = 0x5280;  // the sound-bank move's
};

struct move_paths {
    std::string from_folder;  // every entry of it moves ("\*.*")
    std::string to_folder;
    std::string no_terminal;  // a path where no terminal is: every clash box counts as Cancel
};

struct concurrent_run {
    pid_t pid = -1;
    int held = -1;  // the child writes a byte here when it is held, and its result at the end
    int go = -1;
    int result = -1;  // SHFileOperationW's return, -1 when it did not finish
    long calls = 0;   // the layer's system calls of the run, clock reads left out
    bool killed = false;
};

concurrent_run start_run(const move_paths& paths, const run_options& options);
// Whether the run is now held at its call; false when it ended or died before it, or did
// neither within the deadline (it is then killed).
bool wait_until_held(concurrent_run& r);
void let_go(concurrent_run& r);
// Waits for the run to end and collects its result; a run that has not ended within the
// deadline is killed, and its result stays -1.
void finish(concurrent_run& r);
