// The entry record, the factory and the descriptor as a host sees them.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_host.h"

// Declared extern "C" so the test links to the plug-in's exported entry record by its unmangled
// name.
extern "C" const clap_plugin_entry_t clap_entry;

namespace tovik::test {
namespace {

// Looks up the standard factory by its id and casts the void pointer. The tests call this before
// init too, so the factory must exist without init.
const clap_plugin_factory_t* factory() {
  return static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
}

TEST(Entry, VersionAndFactoryLookup) {
  EXPECT_EQ(clap_entry.clap_version.major, 1u);
  EXPECT_EQ(clap_entry.clap_version.minor, 2u);
  EXPECT_EQ(clap_entry.clap_version.revision, 10u);
  ASSERT_NE(factory(), nullptr);  // does not depend on init
  // The factory is matched by exact string only: a trailing space, different case, a versioned
  // suffix, the empty string and a bare prefix are all refused, and a null id gives null.
  EXPECT_EQ(clap_entry.get_factory("clap.plugin-factory"), factory());
  for (const char* other : {"clap.plugin-factory ", "clap.preset-discovery-factory/2",
                            "CLAP.plugin-factory", "", "clap.plugin"})
    EXPECT_EQ(clap_entry.get_factory(other), nullptr) << other;
  EXPECT_EQ(clap_entry.get_factory(nullptr), nullptr);
}

TEST(Entry, DescriptorExistsOnlyBetweenInitAndDeinit) {
  const clap_plugin_factory_t* f = factory();
  EXPECT_EQ(f->get_plugin_count(f), 1u);
  // The count is already 1 before init, while the descriptor is still null and create_plugin is
  // refused.
  EXPECT_EQ(f->get_plugin_descriptor(f, 0), nullptr);
  FakeHost host;
  EXPECT_EQ(f->create_plugin(f, host.clapHost(), "org.Velmora.Tovik"), nullptr);

  ASSERT_TRUE(clap_entry.init("/somewhere/Tovik.clap"));
  EXPECT_EQ(f->get_plugin_count(f), 1u);
  const clap_plugin_descriptor_t* d = f->get_plugin_descriptor(f, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(f->get_plugin_descriptor(f, 1), nullptr);
  EXPECT_EQ(f->get_plugin_descriptor(f, 0xFFFFFFFFu), nullptr);

  // Init and deinit are counted: the descriptor lives until the last deinit, so a second
  // loader of the library cannot pull it from under the first one's instances.
  ASSERT_TRUE(clap_entry.init(""));
  EXPECT_EQ(f->get_plugin_descriptor(f, 0), d);
  const clap_plugin_t* p = f->create_plugin(f, host.clapHost(), "org.Velmora.Tovik");
  ASSERT_NE(p, nullptr);
  // The count goes from two down to one, so the descriptor stays at the same address and the
  // instance made in between can still read its desc.
  clap_entry.deinit();
  EXPECT_EQ(f->get_plugin_descriptor(f, 0), d);
  EXPECT_STREQ(p->desc->id, "org.Velmora.Tovik");
  p->destroy(p);

  clap_entry.deinit();
  EXPECT_EQ(f->get_plugin_descriptor(f, 0), nullptr);
  EXPECT_EQ(f->create_plugin(f, host.clapHost(), "org.Velmora.Tovik"), nullptr);
  // The count stops at zero, so a later init still starts cleanly.
  clap_entry.deinit();  // one too many: harmless
  EXPECT_EQ(f->get_plugin_descriptor(f, 0), nullptr);
}

TEST(Entry, DescriptorFields) {
  // The count is process-wide and shared with the other tests, so each test pairs its init with
  // exactly one deinit.
  ASSERT_TRUE(clap_entry.init(""));
  const clap_plugin_factory_t* f = factory();
  const clap_plugin_descriptor_t* d = f->get_plugin_descriptor(f, 0);
  EXPECT_EQ(d->clap_version.major, 1u);
  EXPECT_EQ(d->clap_version.minor, 2u);
  EXPECT_EQ(d->clap_version.revision, 10u);
  EXPECT_STREQ(d->id, "org.Velmora.Tovik");
  EXPECT_STREQ(d->name, "Tovik");
  EXPECT_STREQ(d->vendor, "Velmora");
  ASSERT_NE(d->url, nullptr);
  ASSERT_NE(d->manual_url, nullptr);
  ASSERT_NE(d->support_url, nullptr);
  // The URL fields must be non-null empty strings, not null pointers.
  EXPECT_STREQ(d->url, "");
  EXPECT_STREQ(d->manual_url, "");
  EXPECT_STREQ(d->support_url, "");
  EXPECT_STREQ(d->version, "2.0.0");
  EXPECT_STREQ(d->description,
               "Tovik experimental bus saturator - hold DELTA to audition the aligned difference");
  const char* expected[] = {"audio-effect", "distortion", "stereo", "mono"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(d->features[i], nullptr);
    EXPECT_STREQ(d->features[i], expected[i]);
  }
  // The feature list is null-terminated: four entries, then null.
  EXPECT_EQ(d->features[4], nullptr);
  clap_entry.deinit();
}

TEST(Entry, CreatePluginMatchesTheIdExactly) {
  ASSERT_TRUE(clap_entry.init(""));
  const clap_plugin_factory_t* f = factory();
  FakeHost host;
  for (const char* wrong :
       {"org.velmora.tovik", "org.Velmora.Tovik2", "org.Velmora.Tovik ", "org.Velmora.Tovi", ""})
    EXPECT_EQ(f->create_plugin(f, host.clapHost(), wrong), nullptr) << wrong;
  // A null id or a null host is refused just like a wrong id.
  EXPECT_EQ(f->create_plugin(f, host.clapHost(), nullptr), nullptr);
  EXPECT_EQ(f->create_plugin(f, nullptr, "org.Velmora.Tovik"), nullptr);

  const clap_plugin_t* p = f->create_plugin(f, host.clapHost(), "org.Velmora.Tovik");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->desc, f->get_plugin_descriptor(f, 0));
  EXPECT_NE(p->plugin_data, nullptr);
  // plugin_data is 64-byte aligned: its address modulo 64 is zero.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p->plugin_data) % 64, 0u);
  // Every lifecycle function pointer in the plug-in record must be filled in.
  for (auto fn : {(void*)p->init, (void*)p->destroy, (void*)p->activate, (void*)p->deactivate,
                  (void*)p->start_processing, (void*)p->stop_processing, (void*)p->reset,
                  (void*)p->process, (void*)p->get_extension, (void*)p->on_main_thread})
    EXPECT_NE(fn, nullptr);
  p->destroy(p);
  clap_entry.deinit();
}

}  // namespace
}  // namespace tovik::test
