// A private X server for the editor tests (windows never appear on a developer's screen), and
// a bounded wait that keeps the plug-in's timers and descriptors serviced meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "host/lib/x_server.h"

namespace tovik::test {

class PrivateXServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    unsetenv("DISPLAY");
    // Room for the largest editor at screen scale 2 (4200 x 2100).
    server_ = std::make_unique<host::PrivateXServer>(4300, 2200);
  }
  void TearDown() override { server_.reset(); }

 private:
  std::unique_ptr<host::PrivateXServer> server_;
};

}  // namespace tovik::test
