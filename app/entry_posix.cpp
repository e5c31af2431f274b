// The Linux program's entry: its arguments are not read.
#include <csignal>

#include "app/session.h"
#include "platform/win32_api.h"

int main() {
    // The diagnostic lines are a by-product: a reader that went away (`| head`) must cost only
    // those lines, never the rest of the cleanup and its summary. A failed write then returns
    // EPIPE, which the line writer ignores as it ignores a full disk.
    std::signal(SIGPIPE, SIG_IGN);
    use_platform(&native_platform());
    return run_session();
}
