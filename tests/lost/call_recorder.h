// Records, in the process that runs the layer, every change its system calls make to the disk:
// the table's entries are wrapped by ones that note what each call names (the folder and the
// name, resolved through its descriptor; the file behind a descriptor; the file system a
// syncfs reaches) and pass the call on to the entry they replaced.
#pragma once

#include <string>
#include <vector>

#include "tests/lost/crash_states.h"

namespace lost {

// Wraps the table in force. Each call is numbered as the fault sweeps number it: among every
// real call since the counts were last reset.
void record_disk_calls();
const std::vector<disk_call>& recorded_disk_calls();

// The calls as bytes, to cross from the child to the parent, and back.
std::string encode_disk_calls(const std::vector<disk_call>& calls);
std::vector<disk_call> decode_disk_calls(const std::string& bytes);

}  // namespace lost
