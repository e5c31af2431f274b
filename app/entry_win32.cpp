// The Windows program entry: the real Win32 backend, then the run. Its arguments are not used.
#include "app/session.h"
#include "platform/win32_api.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    use_platform(&native_platform());
    return run_session();
}
