// The errors a move carries inside the layer: errno values, and a few of the layer's own where
// no errno says what happened. They become Win32 codes once, where SHFileOperationW returns.
#pragma once

namespace posix {

// Above every errno value, so that the two never meet.
inline constexpr int move_error_cancelled = 0x10001;       // the user answered No or Cancel
inline constexpr int move_error_same_file = 0x10002;       // source and target are one file
inline constexpr int move_error_invalid_name = 0x10003;    // a path that names nothing to move
inline constexpr int move_error_source_changed = 0x10004;  // written to while it was copied

// The Win32 code SHFileOperationW returns for a move's error.
int win32_error_from_move(int error);

}  // namespace posix
