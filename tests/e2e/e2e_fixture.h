// The built Tovik.clap, loaded afresh for each test, on the private X server of the editor tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dsp/param_index.h"
#include "session.h"
#include "x_server_env.h"

namespace tovik::e2e {

class E2eTest : public ::testing::Test {
 protected:
  Session& open(host::EditorWindowOptions options = {}) {
    sessions.push_back(std::make_unique<Session>(module, options));
    return *sessions.back();
  }
  void TearDown() override { sessions.clear(); }

  host::PluginModule module{TOVIK_CLAP_PATH};
  std::vector<std::unique_ptr<Session>> sessions;
};

}  // namespace tovik::e2e
