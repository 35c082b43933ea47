/*
 * Builds the single CLAP descriptor on the heap. Its fields point at string literals, the version
 * text and a static feature list, so only the struct itself is freed.
 */
#include "plugin/descriptor.h"

#include <new>

#include "tovik_version.h"

namespace tovik {
namespace {

// The list ends with a null pointer, which is how CLAP marks the end of the features array.
const char* const kFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_DISTORTION,
                                 CLAP_PLUGIN_FEATURE_STEREO, CLAP_PLUGIN_FEATURE_MONO, nullptr};

}  // namespace

clap_plugin_descriptor_t* makeDescriptor() {
  // Allocating with nothrow returns null on exhaustion instead of throwing out through the C entry
  // point.
  auto* d = new (std::nothrow) clap_plugin_descriptor_t{};
  if (d == nullptr) return nullptr;
  d->clap_version = CLAP_VERSION;
  d->id = kPluginId;
  d->name = "Tovik";
  d->vendor = "Velmora";
  d->url = "";
  d->manual_url = "";
  d->support_url = "";
  d->version = kVersionText;
  d->description =
      "Tovik experimental bus saturator - hold DELTA to audition the aligned difference";
  d->features = kFeatures;
  return d;
}

// Deleting a null pointer does nothing.
void freeDescriptor(const clap_plugin_descriptor_t* descriptor) { delete descriptor; }

}  // namespace tovik
