#pragma once
// Test fixture: the module is initialised around every test, as a host would.

#include <gtest/gtest.h>

#include "fake_host.h"

extern "C" const clap_plugin_entry_t clap_entry;

namespace tovik::test {

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(clap_entry.init("")); }
  void TearDown() override { clap_entry.deinit(); }
};

}  // namespace tovik::test
