/*
 * Reaches the factory of the plugin linked into the test binary through clap_entry, and makes
 * Instance use it by default.
 */
#include "fake_host.h"

extern "C" const clap_plugin_entry_t clap_entry;

namespace tovik::test {

const clap_plugin_factory_t* linkedFactory() {
  return static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
}

Instance::Instance(FakeHost& host, bool init) : Instance(host, linkedFactory(), init) {}

}  // namespace tovik::test
