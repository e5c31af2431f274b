// Records, in the process that runs the layer, every change its system calls make to the disk:
// the table's entries are wrapped by ones that note what each call names (the folder and the
// name, resolved through its descriptor; the file behind a descriptor; the file system a
// syncfs reaches, and whether that is a FUSE drive) and pass the call on to the entry they
// replaced. The one place that wraps the table for the power-cut judgements, in a test's own
// process and in a run's child alike.
#pragma once

#include <string>
#include <vector>

#include "tests/posix/disk_calls.h"

namespace power_cut {

// Wraps the table in force, from a fresh record. Each call is numbered as the fault sweeps
// number it: among every real call since the counts were last reset.
void record_disk_calls();
// Puts back the entries the recording ones replaced.
void stop_recording_disk_calls();
const std::vector<disk_call>& recorded_disk_calls();

// Records from construction to destruction, for a test that runs the layer in its own process.
struct disk_call_recording {
    disk_call_recording() { record_disk_calls(); }
    ~disk_call_recording() { stop_recording_disk_calls(); }
    disk_call_recording(const disk_call_recording&) = delete;
    disk_call_recording& operator=(const disk_call_recording&) = delete;
    const std::vector<disk_call>& calls() const { return recorded_disk_calls(); }
};

// The calls as bytes, to cross from the child to the parent, and back.
std::string encode_disk_calls(const std::vector<disk_call>& calls);
std::vector<disk_call> decode_disk_calls(const std::string& bytes);

}  // namespace power_cut
