// The module's exported functions: the factory, and the load and unload calls of each system.
// The plug-in's CLAP entry stays initialised from the first of them to the unload.
#include <mutex>

#include "formats/vst3/factory.h"
#include "framework/clap/clap.h"

extern "C" const clap_plugin_entry_t clap_entry;

#ifdef _WIN32
#define TOVIK_VST3_EXPORT __declspec(dllexport)
#else
#define TOVIK_VST3_EXPORT __attribute__((visibility("default")))
#endif

namespace {

std::mutex gEntryLock;
bool gEntryHeld = false;

bool holdEntry() {
  std::lock_guard<std::mutex> lock(gEntryLock);
  if (!gEntryHeld) gEntryHeld = clap_entry.init("");
  return gEntryHeld;
}

bool releaseEntry() {
  std::lock_guard<std::mutex> lock(gEntryLock);
  if (gEntryHeld) clap_entry.deinit();
  gEntryHeld = false;
  return true;
}

}  // namespace

extern "C" {

TOVIK_VST3_EXPORT void* GetPluginFactory() { return holdEntry() ? tovik::vst3::pluginFactory() : nullptr; }

#ifdef _WIN32
TOVIK_VST3_EXPORT bool InitDll() { return holdEntry(); }
TOVIK_VST3_EXPORT bool ExitDll() { return releaseEntry(); }
#else
TOVIK_VST3_EXPORT bool ModuleEntry(void*) { return holdEntry(); }
TOVIK_VST3_EXPORT bool ModuleExit() { return releaseEntry(); }
#endif

}  // extern "C"
