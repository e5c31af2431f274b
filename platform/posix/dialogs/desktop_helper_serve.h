// The desktop helper's side (desktop_helper.h): in the child just forked, GTK loaded and the
// display opened, then the requests on the socket served from GTK's main loop until the
// program closes its end. Never returns.
#pragma once

#include <sys/types.h>

namespace posix {

[[noreturn]] void serve_desktop(int fd, pid_t program);

}  // namespace posix
