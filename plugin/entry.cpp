// The library's two exported records: the CLAP entry and the plug-in factory.
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "framework/clap/clap.h"
#include "plugin/descriptor.h"
#include "plugin/tovik.h"

// Windows: exported by Tovik.clap's module definition (exports.def), not by an attribute, so the
// other modules that link this code (Tovik.vst3) do not export the CLAP entry as well.
#ifdef _WIN32
#define TOVIK_EXPORT
#else
#define TOVIK_EXPORT __attribute__((visibility("default")))
#endif

namespace tovik {
namespace {

// The current descriptor: set by the first init, cleared by the matching last deinit.
// Counting the calls keeps the descriptor alive while any loader of the library still
// uses it: the same library opened twice shares these globals, and instances of the first
// opener point at the descriptor. create_plugin may come from any thread, hence the atomic.
std::atomic<const clap_plugin_descriptor_t*> gDescriptor{nullptr};
int gInitCount = 0;

std::mutex& creationLock() {
  static std::mutex lock;  // thread-safe one-time initialisation
  return lock;
}

bool entryInit(const char* /*pluginPath*/) {
  std::lock_guard<std::mutex> lock(creationLock());
  if (gInitCount == 0) {
    const clap_plugin_descriptor_t* fresh = makeDescriptor();
    if (fresh == nullptr) return false;
    gDescriptor.store(fresh);
  }
  ++gInitCount;
  return true;
}

void entryDeinit() {
  std::lock_guard<std::mutex> lock(creationLock());
  if (gInitCount == 0) return;  // unbalanced: nothing to release
  if (--gInitCount == 0) freeDescriptor(gDescriptor.exchange(nullptr));
}

uint32_t factoryCount(const clap_plugin_factory_t*) { return 1; }

const clap_plugin_descriptor_t* factoryDescriptor(const clap_plugin_factory_t*, uint32_t index) {
  return index == 0 ? gDescriptor.load() : nullptr;
}

const clap_plugin_t* factoryCreate(const clap_plugin_factory_t*, const clap_host_t* host,
                                   const char* pluginId) {
  const clap_plugin_descriptor_t* descriptor = gDescriptor.load();
  if (descriptor == nullptr || host == nullptr || pluginId == nullptr ||
      std::strcmp(pluginId, descriptor->id) != 0)
    return nullptr;
  std::lock_guard<std::mutex> lock(creationLock());
  try {
    // One allocation, 64-byte aligned (Tovik is alignas(64)): engine and buffers live inside.
    Tovik* instance = new (std::nothrow) Tovik(PluginPair{descriptor, host});
    return instance ? instance->clapPlugin() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

const void* entryGetFactory(const char* factoryId);

}  // namespace
}  // namespace tovik

extern "C" {

TOVIK_EXPORT extern const clap_plugin_factory_t clap_factory;
TOVIK_EXPORT extern const clap_plugin_entry_t clap_entry;

const clap_plugin_factory_t clap_factory = {
    tovik::factoryCount,
    tovik::factoryDescriptor,
    tovik::factoryCreate,
};

const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION,
    tovik::entryInit,
    tovik::entryDeinit,
    tovik::entryGetFactory,
};

}  // extern "C"

namespace tovik {
namespace {

const void* entryGetFactory(const char* factoryId) {
  if (factoryId != nullptr && std::strcmp(factoryId, CLAP_PLUGIN_FACTORY_ID) == 0)
    return &clap_factory;
  return nullptr;
}

}  // namespace
}  // namespace tovik
