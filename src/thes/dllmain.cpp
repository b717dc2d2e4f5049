// The module's load-time entry on Windows. It only turns off the thread start and end
// notifications, which the module has no use for; every reason is answered with success, and
// nothing is set up or released here.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(module);
    return TRUE;
}
