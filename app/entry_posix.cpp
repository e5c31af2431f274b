// The Linux program's entry: its arguments are not read.
#include "app/session.h"
#include "platform/win32_api.h"

int main() {
    use_platform(&native_platform());
    return run_session();
}
