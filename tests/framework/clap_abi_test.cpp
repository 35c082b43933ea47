// The record layouts are pinned by static_asserts in the headers; this test checks the
// ids and constants a host compares byte for byte, where a typo would compile silently.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/clap/clap.h"

// Each pair is compared character by character with EXPECT_STREQ, so only the text counts, not
// which literal the macro points at; a host looks extensions up by exactly this text, so one wrong
// character leaves that extension unused.
TEST(ClapAbi, ExtensionIdsAreTheStandardOnes) {
  struct Case {
    const char* ours;
    const char* expected;
  };
  // Port types and the X11 window API are strings matched the same way, so they sit in the same
  // table as the extension ids.
  const Case cases[] = {
      {CLAP_PLUGIN_FACTORY_ID, "clap.plugin-factory"},
      {CLAP_EXT_STATE, "clap.state"},
      {CLAP_EXT_RENDER, "clap.render"},
      {CLAP_EXT_LATENCY, "clap.latency"},
      {CLAP_EXT_AUDIO_PORTS, "clap.audio-ports"},
      {CLAP_EXT_AUDIO_PORTS_CONFIG, "clap.audio-ports-config"},
      {CLAP_EXT_PARAMS, "clap.params"},
      {CLAP_EXT_GUI, "clap.gui"},
      {CLAP_EXT_TAIL, "clap.tail"},
      {CLAP_EXT_TIMER_SUPPORT, "clap.timer-support"},
      {CLAP_EXT_POSIX_FD_SUPPORT, "clap.posix-fd-support"},
      {CLAP_EXT_LOG, "clap.log"},
      {CLAP_EXT_THREAD_CHECK, "clap.thread-check"},
      {CLAP_EXT_TRACK_INFO, "clap.track-info/1"},
      {CLAP_EXT_TRACK_INFO_COMPAT, "clap.track-info.draft/1"},
      {CLAP_PORT_MONO, "mono"},
      {CLAP_PORT_STEREO, "stereo"},
      {CLAP_WINDOW_API_X11, "x11"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.ours, c.expected);
}

// Each number is one the CLAP standard fixes and a host compares directly; a wrong event type or
// flag bit would be misread rather than rejected.
TEST(ClapAbi, ConstantsHaveTheirStandardValues) {
  EXPECT_EQ(CLAP_VERSION.major, 1u);
  EXPECT_EQ(CLAP_VERSION.minor, 2u);
  EXPECT_EQ(CLAP_VERSION.revision, 10u);
  // The all-ones 32-bit value is the standard's marker for "no id".
  EXPECT_EQ(CLAP_INVALID_ID, 0xFFFFFFFFu);
  EXPECT_EQ(CLAP_EVENT_PARAM_VALUE, 5);
  EXPECT_EQ(CLAP_EVENT_PARAM_GESTURE_BEGIN, 7);
  EXPECT_EQ(CLAP_EVENT_PARAM_GESTURE_END, 8);
  EXPECT_EQ(CLAP_EVENT_MIDI2, 12);
  EXPECT_EQ(CLAP_PROCESS_CONTINUE_IF_NOT_QUIET, 2);
  EXPECT_EQ(CLAP_PROCESS_TAIL, 3);
  EXPECT_EQ(CLAP_LOG_HOST_MISBEHAVING, 5);
  EXPECT_EQ(CLAP_PARAM_REQUIRES_PROCESS, 0x8000u);
  EXPECT_EQ(CLAP_PARAM_IS_AUTOMATABLE, 0x20u);
  EXPECT_EQ(CLAP_RENDER_OFFLINE, 1);
  EXPECT_EQ(CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE, 8u);
  EXPECT_EQ(CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL, 4u);
  // Compatibility here needs a major version of at least 1, so 0.9.0 is refused while the current
  // version is accepted.
  EXPECT_TRUE(clap_version_is_compatible(CLAP_VERSION));
  EXPECT_FALSE(clap_version_is_compatible(clap_version_t{0, 9, 0}));
}
