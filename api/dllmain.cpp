// Load-time entry of ZefCalc.dll. The runtime's initialisers run before it;
// it does no model work and only asks not to be told of threads starting
// and ending, which the library has no use for.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}
