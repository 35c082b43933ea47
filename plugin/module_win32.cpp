// Windows: the library's load notification, which records the module handle.
#include <windows.h>

#include "plugin/module_handle.h"

namespace {

// Written by the loader notification, which Windows serialises, before any other call into
// the library; read afterwards on the host's threads.
HINSTANCE gModule = nullptr;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/) {
  gModule = instance;  // on attach and detach alike
  return TRUE;
}

namespace tovik {

const void* moduleHandle() { return gModule; }

}  // namespace tovik
