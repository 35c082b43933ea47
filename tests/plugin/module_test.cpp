// The built Tovik.clap as a host loads it: only the two CLAP records are exported, and the
// module works when reached through them alone.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "fake_host.h"

namespace tovik::test {
namespace {

std::set<std::string> exportedSymbols(const char* path) {
  std::set<std::string> names;
  const std::string command = std::string("nm -D --defined-only '") + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) names.insert(name);
  }
  pclose(pipe);
  return names;
}

TEST(Module, ExportsOnlyTheEntryAndTheFactory) {
  EXPECT_EQ(exportedSymbols(TOVIK_CLAP_PATH),
            (std::set<std::string>{"clap_entry", "clap_factory"}));
}

TEST(Module, LoadsAndRunsThroughTheEntry) {
  // Kept mapped after dlclose, as hosts do: unmapping the module and the libraries only it
  // loaded would hide their static data from the leak checker and report it as leaked.
  void* module = dlopen(TOVIK_CLAP_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(module, nullptr) << dlerror();
  const auto* entry = static_cast<const clap_plugin_entry_t*>(dlsym(module, "clap_entry"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(dlsym(module, "_ZN5tovik5Param3setEd"), nullptr);  // internals stay inside
  ASSERT_TRUE(entry->init(TOVIK_CLAP_PATH));
  const auto* factory =
      static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(static_cast<const void*>(factory), dlsym(module, "clap_factory"));
  {
    FakeHost host;
    Instance in(host, factory);
    const clap_plugin_t* plugin = in.plugin;
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->activate(plugin, 44100.0, 1, 128));
    AudioBlock block(2, 128);
    block.in64[0][3] = 1.0;
    EXPECT_EQ(plugin->process(plugin, &block.process), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    double energy = 0.0;
    for (double v : block.out64[0]) energy += v * v;
    EXPECT_GT(energy, 0.0);
    EXPECT_EQ(saveState(in).size(), 80u);
    in.destroy();  // while active
  }
  entry->deinit();
  dlclose(module);
}

}  // namespace
}  // namespace tovik::test
