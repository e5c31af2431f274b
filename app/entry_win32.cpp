// The Windows program entry: the real Win32 backend, then the run. Its arguments are not used.
#include "app/session.h"
#include "platform/win32_api.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Two runs at once would work on the same files: a second start waits until the first has
    // ended. The mutex belongs to the user's session, and Windows releases it however the first
    // run ends (an abandoned mutex is then this run's). Without one the run goes on as before.
    if (const HANDLE first_run = CreateMutexW(nullptr, FALSE, L"Local\\Tivalde Cleanup Tool run"))
        WaitForSingleObject(first_run, INFINITE);
    use_platform(&native_platform());
    return run_session();
}
