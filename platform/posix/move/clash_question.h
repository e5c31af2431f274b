// The question a move asks when a file of the entry's name is already at the target: it names
// the file and shows both files' size and modification time, so that the user can tell which
// one to keep. No (keep both, skip this one) is the default, since Yes sends the existing file
// to the trash.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/win32_api.h"

namespace posix {

// The box's text, with "\r\n" line ends as MessageBoxW takes it.
std::u16string clash_question_text(const std::string& name, const struct stat& existing, const struct stat& moved);

// IDYES, IDNO or IDCANCEL; 0 where no box can show. `title` is the move's progress title.
int ask_clash_question(const char16_t* title, const std::string& name, const struct stat& existing,
                       const struct stat& moved);

}  // namespace posix
