// Channel I/O text parsing.
#include "framework/io_configs.h"

#include <gtest/gtest.h>

#include <string>

namespace tovik {
namespace {

// Each space-separated entry becomes one configuration named by its own text; find(n) gives the
// index of the entry for n channels, or -1 when none has it.
TEST(IoConfigs, ParsesNamesAndChannels) {
  IoConfigs io;
  ASSERT_TRUE(io.parse("1-1 2-2"));
  ASSERT_EQ(io.count, 2);
  EXPECT_STREQ(io.configs[0].name, "1-1");
  EXPECT_STREQ(io.configs[1].name, "2-2");
  EXPECT_EQ(io.find(1), 0);
  EXPECT_EQ(io.find(2), 1);
  EXPECT_EQ(io.find(6), -1);

  // A dot splits the input side into ports: "2.1" gives two input ports, the second with one
  // channel.
  ASSERT_TRUE(io.parse("2.1-2"));
  EXPECT_STREQ(io.configs[0].name, "2.1-2");
  EXPECT_EQ(io.configs[0].inputPorts, 2);
  EXPECT_EQ(io.configs[0].inputChannels[1], 1);
  clap_audio_port_info_t info;
  ASSERT_TRUE(io.portInfo(1, true, info));
  EXPECT_EQ(info.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);  // only the first port is main
  EXPECT_EQ(info.port_type, std::string("mono"));

  // Each of these is rejected as a whole.
  for (const char* bad : {"", "1", "1-", "-1", "a-b", "1-1x", "1.1.1-1"})
    EXPECT_FALSE(io.parse(bad)) << bad;
}

}  // namespace
}  // namespace tovik
