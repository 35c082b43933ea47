// The host's version text, packed like a plug-in version for the binding's bookkeeping.
#include <gtest/gtest.h>

#include "framework/host_identity.h"

namespace tovik {
namespace {

TEST(HostIdentity, PacksThreeNumbersOrNothing) {
  const struct {
    const char* text;
    int packed;
  } cases[] = {
      {"1.2.3", 65536 + 2 * 256 + 3},
      {"2.0.0", 131072},
      {"8.1.12-beta", 8 * 65536 + 256 + 12},  // anything after the third number is ignored
      {"10.4", 0},                           // fewer than three numbers
      {"v1.2.3", 0},
      {"", 0},
      {nullptr, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(packVersionText(c.text), c.packed) << (c.text ? c.text : "null");
}

TEST(HostIdentity, ReadsNameAndVersionFromTheHostRecord) {
  clap_host_t host{};
  host.name = "Bench Host";
  host.version = "3.1.4";
  const HostIdentity identity = readHostIdentity(&host);
  EXPECT_EQ(identity.name, "Bench Host");
  EXPECT_EQ(identity.version, 3 * 65536 + 256 + 4);

  host.name = nullptr;
  host.version = nullptr;
  EXPECT_EQ(readHostIdentity(&host).name, "");
  EXPECT_EQ(readHostIdentity(&host).version, 0);
  EXPECT_EQ(readHostIdentity(nullptr).version, 0);
}

}  // namespace
}  // namespace tovik
